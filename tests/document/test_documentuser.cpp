/*
 * Exercises the link between a document and its users from both ends. An event raised on the
 * document reaches the attached users, and whichever side is destroyed first, the other drops the
 * link.
 */
#include "document/documentuser.h"

#include "storetest.h"

#include <memory>

namespace {

// Counts the events that reach it.
class CountingUser : public CTheDocumentUser {
public:
    using CTheDocumentUser::CTheDocumentUser;
    int OnEvent(EventSource *, Event &) override
    {
        ++events;
        return 0;
    }
    int events = 0;
};

TEST(DocumentUser, ReceivesTheDocumentsEventsUntilDestroyed)
{
    CTheDocument document(0);
    auto user = std::make_unique<CountingUser>(&document);
    // Stays attached through both raises, so its count of 2 shows that one user's detaching leaves
    // delivery to the other intact.
    CountingUser other(&document);
    EXPECT_EQ(user->GetDocument(), &document);
    document.RaiseEvent(FileFreezeEvent());
    EXPECT_EQ(user->events, 1);
    user.reset(); // detaches: the next raise reaches only the other user
    document.RaiseEvent(FileFreezeEvent());
    EXPECT_EQ(other.events, 2);
}

TEST(DocumentUser, WithoutADocumentReceivesNothing)
{
    CTheDocument document(0);
    CountingUser user(nullptr);
    EXPECT_EQ(user.GetDocument(), nullptr);
    document.RaiseEvent(FileFreezeEvent());
    EXPECT_EQ(user.events, 0);
}

TEST(DocumentUser, OutlivingItsDocumentForgetsIt)
{
    auto document = std::make_unique<CTheDocument>(0);
    CountingUser user(document.get());
    // Ends the document while its user is still in scope, the reverse of the order the other tests
    // get from the stack.
    document.reset();
    EXPECT_EQ(user.GetDocument(), nullptr); // and its destructor detaches from nothing
}

} // namespace
