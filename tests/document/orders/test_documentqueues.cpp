// The document's view of the print queues and packs of a job file, and the queue key event.
#include "tests/document/orders/orderstest.h"

using namespace doctest;

namespace {

// Records the queue key events of one document.
class QueueKeys : public EventSink {
public:
    int OnEvent(EventSource *, Event &e) override
    {
        // Events of other kinds pass by unrecorded. Shift goes in as an int, so one raised key is
        // a plain triple, such as {'A', 0, 1}, that compares in one step.
        if (auto *k = dynamic_cast<QueueKeyEvent *>(&e))
            keys.push_back({k->character, k->shift, k->count});
        return 0;
    }
    std::vector<std::array<int, 3>> keys;
};

TEST_F(DocumentOrders, QueueKeysAreRaisedUpperCased)
{
    QueueKeys sink;
    document->Attach(&sink);
    document->RaiseQueueKeyEvent(u'a', false, 1);
    document->RaiseQueueKeyEvent(u'Z', true, 1);
    document->RaiseQueueKeyEvent(u'7', true, 1);
    // Upper-casing reaches beyond ASCII: U+00E9 must arrive as U+00C9. The digit above has no
    // upper case and stays '7' even with shift.
    document->RaiseQueueKeyEvent(u'\u00e9', false, 1);
    // The sink is a local of this test, so it leaves the document before it goes out of scope.
    document->Detach(&sink);
    EXPECT_EQ(sink.keys, (std::vector<std::array<int, 3>>{{'A', 0, 1}, {'Z', 1, 1}, {'7', 1, 1}, {0xC9, 0, 1}}));
}

TEST_F(DocumentOrders, QueuesAndPacksAreTheStoresThroughTheDocument)
{
    IdList keys = document->GetQueueKeys(); // a new job has its queues already
    const CString first = document->AddQueue(CString("Prints"), CString());
    const CString second = document->AddQueue(CString("Lab"), CString());
    // The operator appends to keys itself, so the expectation is the queues the job started with,
    // then the two new ones in the order they were added.
    EXPECT_EQ(document->GetQueueKeys(), keys << first << second);
    CQueueEntry entry;
    entry.queueKey = second;
    entry.objectsType = 2;
    entry.objects = {CString("s1"), CString("s2")};
    entry.layout = CString("L1");
    entry.copies = 2;
    entry.kind = CQueueEntry::KindSheet;
    entry.sheetDesigns.Item = CString("cell design");
    // The entry names the second queue only, which is why the first one must still list no pages
    // below.
    const CString page = document->AddQueueEntry(entry);
    EXPECT_EQ(document->FindQueuePages(second), IdList{page});
    EXPECT_EQ(document->FindQueuePages(first), IdList());
    EXPECT_EQ(document->GetQueueEntry(page).copies, 2);
    EXPECT_EQ(document->GetQueueEntry(page).layout, CString("L1"));
    EXPECT_EQ(document->GetQueuePageSheetDesigns(page), entry.sheetDesigns);
    const PageObjects objects = document->GetQueuePageObjects(page);
    EXPECT_EQ(objects.objectType, 2);
    EXPECT_EQ(objects.ids, (IdList{CString("s1"), CString("s2")}));
    EXPECT_FALSE(document->IsQueuePageHeld(page));
    EXPECT_FALSE(document->IsQueuePagePrinted(page));
    document->SetQueuePageHeld(page, true);
    document->SetQueueEntryDone(page, true);
    EXPECT_TRUE(document->IsQueuePageHeld(page));
    EXPECT_TRUE(document->IsQueuePagePrinted(page));
    // Equal addresses show that both calls return a reference to one object and not a fresh copy.
    EXPECT_EQ(&document->GetPacks(), &document->GetPacks());
    EXPECT_FALSE(document->HasPackLayout(CString("L1")));
    // An empty plate id counts as present, whereas the layout "L1" is unknown to the packs
    // although a queue entry uses it.
    EXPECT_TRUE(document->HasPackPlate(CString()));
}

} // namespace
