#include "storetest.h"

#include "imaging/include/hvz/imaging.h"
#include "platform/comclasses.h"

#include <deque>

namespace {

// The background's file is unreadable for the first `failures` calls, then the picture comes back.
class BackgroundStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    int failures = 0;
    HRESULT failure = HRESULT(0x80040202);
    IBitmapPtr picture;
    IBitmapPtr GetBackgroundFullImage(const CString &) override
    {
        if (failures > 0) {
            --failures;
            throw CMyException(failure, "background", __FILE__, __LINE__);
        }
        return picture;
    }
    CString GetBackgroundCode(const CString &) override { return u"SKY"; }
};

// Answers from a script and keeps the messages it was shown.
class ScriptedRetry : public OnError {
public:
    explicit ScriptedRetry(std::deque<bool> answers) : answers(std::move(answers)) {}
    bool OnErrorMessage(const CString &message) override
    {
        messages.push_back(message.qstring().toStdString());
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<bool> answers;
    std::vector<std::string> messages;
};

TEST(DocumentBackground, UnreadableFileAsksTheCallbackWhetherToTryAgain)
{
    RegisterImagingClasses();
    IBitmapPtr picture;
    ASSERT_EQ(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(picture.put())),
              S_OK);
    const struct {
        const char *what;
        int failures;
        HRESULT failure;
        std::deque<bool> answers;
        bool gotPicture;
        size_t asked;
    } cases[] = {
        {"readable at once", 0, HRESULT(0x80040202), {}, true, 0},
        {"no on the first failure", 1, HRESULT(0x80040202), {false}, false, 1},
        {"yes once, then readable", 1, HRESULT(0x80040203), {true}, true, 1},
        {"yes twice, then readable", 2, HRESULT(0x80040202), {true, true}, true, 2},
    };
    ScopedStoreKinds kinds(factoryOf<BackgroundStore>());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CTheDocument document(2);
        auto &store = static_cast<BackgroundStore &>(*document.GetImplementation());
        store.failures = c.failures;
        store.failure = c.failure;
        store.picture = picture;
        ScriptedRetry retry(c.answers);
        EXPECT_EQ(document.GetBackgroundPicture(u"b1", retry).get(), c.gotPicture ? picture.get() : nullptr);
        EXPECT_EQ(retry.messages.size(), c.asked);
        for (const std::string &message : retry.messages)
            EXPECT_EQ(message, "Cannot access background image file SKY");
    }
}

TEST(DocumentBackground, OtherFailuresPassOn)
{
    ScopedStoreKinds kinds(factoryOf<BackgroundStore>());
    CTheDocument document(2);
    auto &store = static_cast<BackgroundStore &>(*document.GetImplementation());
    store.failures = 1;
    store.failure = E_INVALIDARG;
    ScriptedRetry retry({});
    EXPECT_THROW(document.GetBackgroundPicture(u"b1", retry), CMyException);
    EXPECT_TRUE(retry.messages.empty());
}

TEST(DocumentBackground, IgnoreRecordsTheFailureAndNeverRetries)
{
    bool failed = false;
    OnErrorIgnore ignore(&failed);
    EXPECT_FALSE(ignore.OnErrorMessage(u"Cannot access background image file SKY"));
    EXPECT_TRUE(failed);
    OnErrorIgnore withoutFlag;
    EXPECT_FALSE(withoutFlag.OnErrorMessage(u"x"));
}

} // namespace
