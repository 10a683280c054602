// Print queues and their pages in a job file: the default queue, the operations with their events,
// the page look-ups, what "@Queues" holds (read by the python reader), the open-count rule, and the
// legacy "#Packs*" storage built by hand.
#include "tests/filestore/imagestest.h"

#include "foundation/errors/myexception.h"
#include "platform/settings/profile.h"

#include <QJsonArray>

namespace {

using namespace gqvtest;
using Names = std::vector<std::string>;

// Turns a CString into plain UTF-8 text, so that keys can be joined with literals and compared as
// std::string.
std::string t(const CString &s)
{
    return s.toUtf8();
}

// Names the queue events: "QueueAdd:queue:page", "QueuesAdded:key" ...
class QueueEvents : public EventSink {
public:
    // Each event becomes at most one entry in names. Events of other types add nothing, so a test
    // that compares the whole list checks the queue and pack set events alone.
    int OnEvent(EventSource *, Event &e) override
    {
        // Stays null when the event is none of the four page events, which sends it on to the
        // tests further down.
        const char *kind = dynamic_cast<QueueAddEvent *>(&e)      ? "QueueAdd"
                           : dynamic_cast<QueueChangeEvent *>(&e) ? "QueueChange"
                           : dynamic_cast<QueueRemoveEvent *>(&e) ? "QueueRemove"
                           : dynamic_cast<QueueStatusEvent *>(&e) ? "QueueStatus"
                                                                  : nullptr;
        if (kind) {
            // The static cast is reached only after one of the four casts above succeeded. Both
            // keys are read through the common QueueEvent type.
            auto &q = static_cast<QueueEvent &>(e);
            names.push_back(std::string(kind) + ":" + t(q.queueKey) + ":" + t(q.pageKey));
        } else if (auto *a = dynamic_cast<QueuesAddedEvent *>(&e)) {
            names.push_back("QueuesAdded:" + t(a->key));
        } else if (auto *s = dynamic_cast<QueuesSelectedEvent *>(&e)) {
            names.push_back("QueuesSelected:" + t(s->key));
        } else if (dynamic_cast<NewQueuesEvent *>(&e)) {
            names.push_back("NewQueues");
        } else if (dynamic_cast<QueueSortChangeEvent *>(&e)) {
            names.push_back("QueueSortChange");
        } else if (auto *p = dynamic_cast<PackSetSelectedEvent *>(&e)) {
            names.push_back("PackSetSelected:" + t(p->key));
        }
        return 0;
    }
    // In order of arrival. It grows until a test clears it, so tests clear it just before the step
    // they measure.
    std::vector<std::string> names;
};

// Makes an entry without a page key, as AddQueueEntry returns that one. Two copies is a value that
// the later changes to 5 and 7 can be told apart from.
CQueueEntry Page(const CString &queue, const CObjectID &object, const char *layout = "L1", const char *order = "")
{
    CQueueEntry entry;
    entry.queueKey = queue;
    entry.object = object;
    entry.copies = 2;
    entry.layout = CString(layout);
    entry.orderKey = CString(order);
    return entry;
}

// Reads the file on disk and not the open store, so the job must be saved first. Output that is no
// JSON object gives an empty object, and the checks of the caller then fail on their values.
QJsonObject DecodeQueues(const CString &file)
{
    return QJsonDocument::fromJson(RunJobFileTool({QStringLiteral("queues"), file.qstring()})).object();
}

class Queues : public StoreTest {
protected:
    // The checks here are EXPECT because a constructor cannot hold the return statement that
    // ASSERT expands to.
    Queues()
    {
        document->Attach(&queueEvents);
        EXPECT_TRUE(store().CreateJob(path("queues.gqv"), 0, {}, false));
        ann = store().AddItem(CString(), CString("Ann"), CDetailsValues());
        bob = store().AddItem(CString(), CString("Bob"), CDetailsValues());
        // Creating the job and adding the items may have raised events. Clearing comes last, so
        // each test starts with an empty list.
        queueEvents.names.clear();
    }
    // With no queues this gives an empty key instead of failing.
    CString defaultQueue() { return store().GetQueueKeys().value(0); }
    // The job saved and closed, rebuilt with the streams, and opened from the rebuilt file.
    void reopenChanged(const QJsonObject &streams)
    {
        // The open job is closed before Rebuild reads its file. Afterwards the store works on
        // changed.gqv, so later saves go there and queues.gqv stays as it was. A failed ASSERT
        // leaves just this helper, and the calling test runs on.
        const CString saved = path("queues.gqv"), changed = path("changed.gqv");
        ASSERT_TRUE(store().SaveJob());
        ASSERT_TRUE(store().CloseJob());
        Rebuild(changed, saved, streams);
        ASSERT_TRUE(store().OpenJob(changed, 0));
    }

    IsolatedSettings settings;
    QueueEvents queueEvents;
    CString ann, bob;
};

TEST_F(Queues, ANewJobHasTheDefaultQueueSelected)
{
    const IdList queues = store().GetQueueKeys();
    ASSERT_EQ(queues.size(), 1);
    EXPECT_EQ(queues[0].GetLength(), 22);
    EXPECT_EQ(store().GetQueueName(queues[0]), CString("[default]"));
    // The default queue names no pack set, which is why the selected pack set below is empty too.
    EXPECT_TRUE(store().GetQueuePackSet(queues[0]).IsEmpty());
    EXPECT_EQ(store().GetSelectedQueue(), queues[0]);
    EXPECT_TRUE(store().GetSelectedPackSet().IsEmpty());
}

TEST_F(Queues, OperationsRaiseTheirEventsAndMarkTheJobAsTheySay)
{
    const CString q = defaultQueue();
    // Added before the loop, because the page rows below all work on this one page.
    const CString page = store().AddQueueEntry(Page(q, CObjectID(2, ann)));
    struct Case {
        const char *what;
        std::function<void()> run;
        // The exact events in their order. An empty list means that the call must stay silent.
        Names events;
        bool modifies;
    };
    const std::string p = t(page), qs = t(q);
    // The rows run in order on the same page and build on each other: "held again" shows that
    // repeating a mark is silent and changes nothing because "held" ran just before it, and
    // "remove" must come last.
    const Case cases[] = {
        {"select queue", [&] { store().SelectQueue(q); }, {"QueuesSelected:" + qs}, false},
        {"select pack set", [&] { store().SelectPackSet(CString("S1")); }, {"PackSetSelected:S1"}, false},
        {"queues flag", [&] { store().SetQueuesFlag(3); }, {}, false},
        {"sort", [&] { store().SetQueueSort(CQueueSort()); }, {"QueueSortChange"}, true},
        {"copies", [&] { store().SetQueuePageCopies(page, 5); }, {"QueueChange:" + qs + ":" + p}, true},
        {"owner", [&] { store().ChangeInQueueObject(page, CObjectID(2, bob)); }, {"QueueChange:" + qs + ":" + p}, true},
        {"add object",
         [&] { store().AddQueueEntryObject(page, CObjectID(2, ann)); },
         {"QueueChange:" + qs + ":" + p},
         true},
        {"clear objects", [&] { store().ClearQueueEntryObjects(page); }, {"QueueChange:" + qs + ":" + p}, true},
        {"held", [&] { store().SetQueuePageHeld(page, true); }, {"QueueStatus:" + qs + ":" + p}, true},
        {"held again", [&] { store().SetQueuePageHeld(page, true); }, {}, false},
        {"done", [&] { store().SetQueueEntryDone(page, true); }, {"QueueStatus:" + qs + ":" + p}, true},
        {"not held", [&] { store().SetQueuePageHeld(page, false); }, {"QueueStatus:" + qs + ":" + p}, true},
        {"remove", [&] { store().RemoveQueuePage(page); }, {"QueueRemove:" + qs + ":" + p}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Saving clears the modified mark, so that IsModified below answers for this row alone.
        ASSERT_TRUE(store().SaveJob());
        // Cleared after the save, so that nothing raised by saving is counted for the row.
        queueEvents.names.clear();
        c.run();
        EXPECT_EQ(queueEvents.names, c.events);
        EXPECT_EQ(store().IsModified(), c.modifies);
    }
    // The flag and the pack set were set without marking the job as modified, yet they hold their
    // values through the saves of the later rows.
    EXPECT_EQ(store().GetQueuesFlag(), 3);
    EXPECT_EQ(store().GetSelectedPackSet(), CString("S1"));
    EXPECT_TRUE(store().GetAllQueuePages().isEmpty());

    queueEvents.names.clear();
    const CString added = store().AddQueue(CString("Rush"), CString("S2"));
    // One new queue raises two events, first the one with its key and then the general one. The
    // new queue goes behind the existing ones.
    EXPECT_EQ(queueEvents.names, (Names{"QueuesAdded:" + t(added), "NewQueues"}));
    EXPECT_EQ(store().GetQueueKeys(), (IdList{q, added}));
    EXPECT_EQ(store().GetQueuePackSet(added), CString("S2"));
}

TEST_F(Queues, PageChangesKeepTheEntryAndItsStatus)
{
    const CString q = defaultQueue();
    const CString page = store().AddQueueEntry(Page(q, CObjectID(2, ann)));
    store().SetQueuePageHeld(page, true);
    // The page has no linked objects yet, so this first one sets the type of the list to 4. The
    // next call passes type 2, and its key joins the list under type 4.
    store().AddQueueEntryObject(page, CObjectID(4, CString("fam1")));
    store().AddQueueEntryObject(page, CObjectID(2, CString("other type")));
    PageObjects objects = store().GetQueuePageObjects(page);
    EXPECT_EQ(objects.objectType, 4); // the first object's type stays
    EXPECT_EQ(objects.ids, (IdList{CString("fam1"), CString("other type")}));
    // Clearing empties the list but keeps its type, so 4 is still reported below.
    store().ClearQueueEntryObjects(page);
    objects = store().GetQueuePageObjects(page);
    EXPECT_EQ(objects.objectType, 4);
    EXPECT_TRUE(objects.ids.isEmpty());
    // Replaces type and list together, unlike AddQueueEntryObject, which keeps the type that is
    // there.
    store().SetQueuePageObjects(page, PageObjects{1, {CString("f1"), CString("f2")}});
    EXPECT_EQ(store().GetQueuePageObjects(page).ids.size(), 2);
    // "f2" is in the linked objects and is not the page's own object, so the look-up must cover
    // both.
    EXPECT_TRUE(store().IsObjectQueued(CObjectID(1, CString("f2"))));
    store().SetQueuePageCopies(page, 7);
    const CQueueEntry entry = store().GetQueueEntry(page);
    EXPECT_EQ(entry.copies, 7);
    EXPECT_EQ(entry.queueKey, q);
    // The mark was set before all these edits, so this shows that changing objects or copies does
    // not reset the status. Held does not count as printed.
    EXPECT_TRUE(store().IsQueuePageHeld(page));
    EXPECT_FALSE(store().IsQueuePagePrinted(page));
}

TEST_F(Queues, PageLookUpsFollowQueuesObjectsDesignsAndOrders)
{
    const CString q1 = defaultQueue(), q2 = store().AddQueue(CString("Second"), CString());
    // This page has layout "L1" as well as a group page, which lets the filter rows below tell a
    // match by kind from a match by layout.
    CQueueEntry group = Page(q1, CObjectID(2, ann), "L1", "O1");
    group.kind = CQueueEntry::KindGroupPage;
    group.groupPage = CString("G1");
    const CString p1 = store().AddQueueEntry(group);
    const CString p2 = store().AddQueueEntry(Page(q1, CObjectID(2, ann), "L2"));
    const CString p3 = store().AddQueueEntry(Page(q2, CObjectID(2, ann), "L1", "O1"));
    const CString p4 = store().AddQueueEntry(Page(q2, CObjectID(2, bob)));

    // The pages come queue by queue, and within a queue in the order they were added.
    EXPECT_EQ(store().GetAllQueuePages(), (IdList{p1, p2, p3, p4}));
    EXPECT_EQ(store().FindQueuePages(q2), (IdList{p3, p4}));
    EXPECT_EQ(store().FindOrderQueuePages(CString("O1")), (IdList{p1, p3}));
    // Order keys are matched with their case: "o1" does not find "O1".
    EXPECT_TRUE(store().FindOrderQueuePages(CString("o1")).isEmpty());
    struct Case {
        const char *what;
        CObjectID filter;
        IdList pages;
    };
    // The filter's type is a page kind and its key a group page or layout. With kind 0 or an empty
    // key nothing is filtered, so all three of Ann's pages come back. For layout "L1" just p3 is
    // left: p2 has "L2", and p1 has "L1" but is a group page. Bob's p4 is in no row.
    const Case cases[] = {
        {"no filter", CObjectID(), {p1, p2, p3}},
        {"kind 0 with a key", CObjectID(0, CString("G1")), {p1, p2, p3}},
        {"kind without a key", CObjectID(4, CString()), {p1, p2, p3}},
        {"the group page", CObjectID(4, CString("G1")), {p1}},
        {"another group page", CObjectID(4, CString("G2")), {}},
        {"a layout", CObjectID(DWORD(CQueueEntry::KindByObject), CString("L1")), {p3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(store().FindObjectPagesInQueues(CObjectID(2, ann), c.filter), c.pages);
    }
    EXPECT_TRUE(store().IsObjectQueued(CObjectID(2, bob)));
    EXPECT_FALSE(store().IsObjectQueued(CObjectID(2, CString("nobody"))));
    // A layout key that the job does not know gives this fixed text and no exception.
    EXPECT_EQ(store().GetQueueEntryLayoutName(p1), CString("unknown layout"));
}

TEST_F(Queues, UnknownPagesAndQueuesFailAndChangeNothing)
{
    const CString page = store().AddQueueEntry(Page(defaultQueue(), CObjectID(2, ann)));
    ASSERT_TRUE(store().SaveJob());
    queueEvents.names.clear();
    // Serves both as a page key and as a queue key, as it matches neither.
    const CString unknown("no-such-page");
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"entry", [&] { store().GetQueueEntry(unknown); }},
        {"remove", [&] { store().RemoveQueuePage(unknown); }},
        {"held", [&] { store().SetQueuePageHeld(unknown, true); }},
        {"copies", [&] { store().SetQueuePageCopies(unknown, 1); }},
        {"queue name", [&] { store().GetQueueName(unknown); }},
        {"queue pack set", [&] { store().GetQueuePackSet(unknown); }},
    };
    for (const auto &[what, run] : cases) {
        SCOPED_TRACE(what);
        // Caught by hand instead of with EXPECT_THROW, because the result code must be checked
        // too.
        try {
            run();
            // Does not end the test, so the remaining rows still run.
            ADD_FAILURE() << "no failure";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_INVALIDARG);
        }
    }
    // The failure must come before any event, change or modified mark: the one page is still there
    // and the job still counts as saved.
    EXPECT_TRUE(queueEvents.names.empty());
    EXPECT_FALSE(store().IsModified());
    EXPECT_EQ(store().GetAllQueuePages(), IdList{page});
}

TEST_F(Queues, QueuesPagesAndMarksSurviveSaveCloseAndReopen)
{
    const CString q1 = defaultQueue();
    const CString q2 = store().AddQueue(CString("Rush"), CString("S1"));
    const CString q3 = store().AddQueue(CString("Proofs"), CString());
    // Two pages in q2 and one in q3, while q1 stays empty. That covers a queue with several pages,
    // one with a single page and one with none.
    const CString held = store().AddQueueEntry(Page(q2, CObjectID(2, ann), "L1", "O1"));
    const CString done = store().AddQueueEntry(Page(q2, CObjectID(2, bob)));
    const CString plain = store().AddQueueEntry(Page(q3, CObjectID(2, bob)));
    store().SetQueuePageHeld(held, true);
    store().SetQueueEntryDone(done, true);
    // Replaces the linked objects of the page with two items, to check that a list keeps its order
    // in the file.
    store().SetQueuePageObjects(plain, PageObjects{2, {ann, bob}});
    // Selecting and setting the flag do not mark the job as modified, but a save made for other
    // changes writes both.
    store().SelectQueue(q2);
    store().SetQueuesFlag(5);
    ASSERT_TRUE(store().SaveJob());
    const CString copy = path("copy.gqv");
    ASSERT_TRUE(store().SaveCopyToFile(copy));

    // The python reader finds the definitions and every page with its marks.
    const QJsonObject decoded = DecodeQueues(path("queues.gqv"));
    const QJsonObject list = decoded["queues"].toObject()["@List"].toObject();
    // The list stores the open count of the job. On opening, a count that does not fit makes the
    // store ignore the saved queues.
    EXPECT_EQ(list["openCount"].toInt(), int(store().GetOpenCount()));
    EXPECT_EQ(list["flag"].toInt(), 5);
    EXPECT_EQ(list["selected"].toString(), q2.qstring());
    // One row per queue in queue order: key, name, pack set.
    EXPECT_EQ(list["queues"].toArray(),
              (QJsonArray{QJsonArray{q1.qstring(), "[default]", ""}, QJsonArray{q2.qstring(), "Rush", "S1"},
                          QJsonArray{q3.qstring(), "Proofs", ""}}));
    // The pages of a queue are in a stream named "-" followed by the queue's key.
    const QJsonArray pages2 = decoded["queues"].toObject()["-" + q2.qstring()].toObject()["entries"].toArray();
    ASSERT_EQ(pages2.size(), 2);
    EXPECT_EQ(pages2[0].toObject()["key"].toString(), held.qstring());
    // Status 1 is the held mark, and 2 below is the done mark.
    EXPECT_EQ(pages2[0].toObject()["status"].toInt(), 1);
    EXPECT_EQ(pages2[0].toObject()["orderKey"].toString(), "O1");
    EXPECT_EQ(pages2[0].toObject()["queueKey"].toString(), q2.qstring());
    EXPECT_EQ(pages2[1].toObject()["status"].toInt(), 2);
    const QJsonArray pages3 = decoded["queues"].toObject()["-" + q3.qstring()].toObject()["entries"].toArray();
    ASSERT_EQ(pages3.size(), 1);
    EXPECT_EQ(pages3[0].toObject()["objects"].toArray(), (QJsonArray{ann.qstring(), bob.qstring()}));
    EXPECT_TRUE(decoded["legacy"].toArray().isEmpty());

    // A second document opens the copy while the first job is still open. It then serves as the
    // fixed reference, before and after the first store closes and reopens its own file.
    CTheDocument other(2);
    auto &second = static_cast<CTheDocumentGQV &>(*other.GetImplementation());
    ASSERT_TRUE(second.OpenJob(copy, 0));
    ExpectSameJob(store(), second);
    ASSERT_TRUE(store().CloseJob());
    ASSERT_TRUE(store().OpenJob(path("queues.gqv"), 0));
    ExpectSameJob(store(), second);
    EXPECT_EQ(store().GetSelectedQueue(), q2);
    // The selected queue q2 has "S1", but the selection of the pack set is not restored from it.
    // Opening takes the set of the first queue, and the default queue has none.
    EXPECT_EQ(store().GetSelectedPackSet(), CString()); // the first queue's
    EXPECT_TRUE(store().IsQueuePageHeld(held));
    EXPECT_TRUE(store().IsQueuePagePrinted(done));

    // The storage, its "@List" and one stream per queue.
    EXPECT_EQ(DecodeQueues(path("queues.gqv"))["elements"].toArray().size(), 5);
}

TEST_F(Queues, QueuesSavedBeforeAnotherProgramSavedAreIgnored)
{
    store().AddQueue(CString("Rush"), CString());
    ASSERT_TRUE(store().SaveJob());
    // Read while the job is open, as it is the count that the save just wrote to the list.
    const UINT32 count = UINT32(store().GetOpenCount());
    ASSERT_TRUE(store().CloseJob());
    // A program that keeps no queues opened and saved the job: the header counts one more open.
    RunJobFileTool({QStringLiteral("patch"), path("queues.gqv").qstring(), QStringLiteral("@Queues/@List"),
                    QStringLiteral("2"), QString::number(count + 7, 16).rightJustified(2, '0') + "000000"});
    ASSERT_TRUE(store().OpenJob(path("queues.gqv"), 0));
    // The stale "Rush" queue is gone, and the job falls back to a fresh default queue as a new job
    // has it.
    ASSERT_EQ(store().GetQueueKeys().size(), 1);
    EXPECT_EQ(store().GetQueueName(store().GetQueueKeys()[0]), CString("[default]"));
    // The next save writes the queues again with the count that now holds.
    ASSERT_TRUE(store().SaveJob());
    EXPECT_EQ(DecodeQueues(path("queues.gqv"))["queues"].toObject()["@List"].toObject()["openCount"].toInt(),
              int(store().GetOpenCount()));
}

TEST_F(Queues, LegacyPacksStorageIsTakenOverWithItsRepairs)
{
    // Added and deleted again to get a key that no longer belongs to an item. Page p2 below refers
    // to it.
    const CString gone = store().AddItem(CString(), CString("Gone"), CDetailsValues());
    store().DeleteItem(gone);
    // Builds one stored entry of version 8. The rows differ just in key, object and status; the
    // other fields hold fixed values. The entry does not name its queue, which the store has to
    // fill in.
    const auto entry = [](const char *key, const QJsonArray &object, int status) {
        QJsonObject e{{"key", key},
                      {"storedKind", -1},
                      {"object", object},
                      {"pose", ""},
                      {"owner", QJsonArray{0, ""}},
                      {"objectsType", 0},
                      {"objects", QJsonArray()},
                      {"layout", "L1"},
                      {"item", ""},
                      {"copies", 3},
                      {"status", status},
                      {"compositePage", ""},
                      {"groupPage", ""},
                      {"subject", QJsonArray{0, ""}},
                      {"dpi", 0},
                      {"email", ""},
                      {"view", ""}};
        return V("queueentry", QJsonObject{{"version", 8}, {"entry", e}});
    };
    // The number 3 is the count of entries that follow, so it must change when an entry is added
    // or taken out here.
    QJsonArray first{V("schema", 0x0100), V("schema", 0x0100), V("dword", 3)};
    first.append(entry("p1", QJsonArray{2, ann.qstring()}, 1));
    first.append(entry("p2", QJsonArray{2, gone.qstring()}, 0));
    first.append(entry("p3", QJsonArray{0, ""}, 2));
    // The null value takes "@Queues" out of the rebuilt file. Otherwise the queues saved there
    // would win and the legacy storage would not be used.
    reopenChanged(QJsonObject{
        {"@Queues", QJsonValue()},
        {"#Packs*/@List",
         QJsonArray{V("schema", 0x0100), V("byte", 9), V("id", "Q2"),
                    V("queuedefs", QJsonArray{QJsonArray{"Q1", "Studio", "S1"}, QJsonArray{"Q2", "Lab", ""}})}},
        {"#Packs*/-Q1", first},
        // No stream for Q2: that queue opens empty.
    });
    EXPECT_EQ(store().GetQueueKeys(), (IdList{CString("Q1"), CString("Q2")}));
    EXPECT_EQ(store().GetSelectedQueue(), CString("Q2"));
    // From the first queue, Q1, although Q2 is the selected one.
    EXPECT_EQ(store().GetSelectedPackSet(), CString("S1"));
    EXPECT_EQ(store().GetQueuesFlag(), 9);
    // p2 is dropped because its item was deleted. p3 stays: it names no object at all, so there is
    // nothing that could be missing.
    EXPECT_EQ(store().FindQueuePages(CString("Q1")), (IdList{CString("p1"), CString("p3")}));
    EXPECT_TRUE(store().FindQueuePages(CString("Q2")).isEmpty());
    EXPECT_TRUE(store().IsQueuePageHeld(CString("p1")));
    // The stored entry has no queue key, so this one comes from the stream "-Q1" it was read from.
    EXPECT_EQ(store().GetQueueEntry(CString("p1")).queueKey, CString("Q1"));
    EXPECT_EQ(store().GetQueueEntry(CString("p1")).copies, 3);
    // Taking over the old storage and dropping p2 does not count as a change, so closing now would
    // not need a save.
    EXPECT_FALSE(store().IsModified());

    // Saving never writes the legacy storage back, and the saved queues win over it from then on.
    store().RemoveQueuePage(CString("p3"));
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().ReopenJob(0));
    EXPECT_EQ(store().FindQueuePages(CString("Q1")), IdList{CString("p1")});
    const QJsonObject decoded = DecodeQueues(path("changed.gqv"));
    EXPECT_EQ(decoded["legacy"].toArray().size(), 3); // "#Packs*", its "@List" and "-Q1" as they were
}

TEST_F(Queues, ABadLegacyQueueListFailsTheOpen)
{
    const CString saved = path("queues.gqv"), changed = path("changed.gqv");
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    // Calls Rebuild directly, because reopenChanged expects the open to succeed. The list has
    // schema 0x0200, where the test above opens with 0x0100.
    Rebuild(changed, saved,
            QJsonObject{{"@Queues", QJsonValue()}, {"#Packs*/@List", QJsonArray{V("schema", 0x0200), V("byte", 0)}}});
    EXPECT_THROW(store().OpenJob(changed, 0), CMyException);
    // The failed open must not leave a half-opened job behind.
    EXPECT_FALSE(store().IsOpen());
}

TEST_F(Queues, PackDefinitionsComeFromTheProfileOnce)
{
    // One pack set "S1" with one include, as the stored form has it.
    const QByteArray packs = QByteArray::fromHex("0001"
                                                 "01000000"
                                                 "0001"
                                                 "000102"
                                                 "5331"
                                                 "03"
                                                 "536574"
                                                 "01000000"
                                                 "000102"
                                                 "4c31"
                                                 "00"
                                                 "00");
    // Written before the first GetPacks call, since the store reads the definitions then and keeps
    // them.
    ASSERT_TRUE(WriteProfileBinary(u"General", u"Packs", reinterpret_cast<const BYTE *>(packs.constData()),
                                   UINT(packs.size())));
    // Calls GetPacks anew each time, so the second call below shows whether the store reads the
    // profile again. Each set must have at least one include, as at(0) does not allow an empty
    // list.
    const auto setKeys = [&] {
        std::vector<std::string> keys;
        for (const CPacks::CSet &set : store().GetPacks().GetData().sets)
            keys.push_back(t(set.key) + ":" + t(set.GetIncludes().at(0).layoutKey));
        return keys;
    };
    EXPECT_EQ(setKeys(), Names{"S1:L1"});
    WriteProfileBinary(u"General", u"Packs", nullptr, 0);
    EXPECT_EQ(setKeys(), Names{"S1:L1"}); // read once per store
}

// Uses ImagesTest for its images, so the test attaches its own event sink instead of sharing the
// one in Queues.
class QueuedImages : public ImagesTest {};

TEST_F(QueuedImages, RemovingAnImageRemovesItsPagesFromEveryQueue)
{
    QueueEvents queueEvents;
    document->Attach(&queueEvents);
    const CString image = add("a"), other = add("b");
    const CString q1 = store().GetQueueKeys().value(0), q2 = store().AddQueue(CString("Q"), CString());
    const CString p1 = store().AddQueueEntry(Page(q1, CObjectID(6, image)));
    CQueueEntry both = Page(q2, CObjectID(6, image));
    both.objectsType = 6;
    // The page's own object and its linked objects name the same image, yet the page must be
    // removed once, with one event.
    both.objects = {image}; // linked to the image twice
    const CString p2 = store().AddQueueEntry(both);
    const CString kept = store().AddQueueEntry(Page(q2, CObjectID(6, other)));
    // Drops the events of adding the queue and pages, so that just those of the deletion are
    // compared.
    queueEvents.names.clear();
    store().DeleteImage(image);
    // Pages go in queue order, first from q1 and then from q2. The page of the other image raises
    // nothing and stays.
    EXPECT_EQ(queueEvents.names, (Names{"QueueRemove:" + t(q1) + ":" + t(p1), "QueueRemove:" + t(q2) + ":" + t(p2)}));
    EXPECT_EQ(store().GetAllQueuePages(), IdList{kept});
}

} // namespace
