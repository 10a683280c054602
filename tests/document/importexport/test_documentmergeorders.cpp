// The merge copies of pre-orders, print queues and orders between two job files: the pre-order
// modes with paid state, comment and retouch, several customers of one object, the queue placement
// by name and the entry filter, and the order copy with its key rules.
#include "document/merge/jobmerge.h"
#include "tests/document/importexport/importexporttest.h"

#include "model/orders/order.h"

using namespace importtest;

namespace {

class MergeOrders : public TwoJobs {
protected:
    MergeData data{1, 0, 0, MergeData::kEverything};
};

TEST_F(MergeOrders, PreOrderModesWithPaidStateCommentAndRetouch)
{
    struct Row {
        const char *what;
        int mode;
        bool targetHas;
        bool targetPaid, sourcePaid;
        const char *targetComment, *sourceComment;
        const char *packages; // the target's afterwards
        bool paid;
        const char *comment;
    };
    const Row rows[] = {
        {"1 replaces", 1, true, true, false, "t", "s", "A", false, "s"},
        {"1 into empty takes an empty comment", 1, false, false, true, "t", "", "A", true, ""},
        {"2 adds and stays paid", 2, true, true, false, "t", "s", "A,B", true, "t"},
        {"2 becomes paid", 2, true, false, true, "", "s", "A,B", true, ""},
        {"0 keeps the target's", 0, true, false, true, "", "s", "B", false, "s"},
        {"0 into empty", 0, false, true, false, "t", "s", "A", false, "t"},
        {"3 keeps the target's", 3, true, true, false, "t", "", "B", true, "t"},
        {"3 into empty", 3, false, false, true, "", "s", "A", true, "s"},
    };
    for (const Row &row : rows)
        for (const bool retouch : {false, true}) {
            SCOPED_TRACE(std::string(row.what) + (retouch ? " with retouch" : ""));
            const CObjectID from = subject(*source, sourceHome, "S");
            const CObjectID to = subject(*document, targetHome, "T");
            preOrder(*source, from, "A");
            source->SetPaidState(from, row.sourcePaid);
            source->SetPaymentComment(from, CString(row.sourceComment));
            source->SetRetouchPending(from, retouch);
            if (row.targetHas)
                preOrder(*document, to, "B");
            document->SetPaidState(to, row.targetPaid);
            document->SetPaymentComment(to, CString(row.targetComment));
            MergeOptions::Current().preOrderSetMode = row.mode;
            data.items[from.id] = to.id;

            MergeObjectPreOrders(*document, *source, from, data);

            EXPECT_EQ(packages(*document, to), row.packages);
            EXPECT_EQ(document->GetPaidState(to), row.paid);
            EXPECT_EQ(u8(document->GetPaymentComment(to)), row.comment);
            EXPECT_EQ(document->IsRetouchPending(to), retouch);
        }
}

TEST_F(MergeOrders, IntoEmptyModesPutTheCommentInTheSetThePreOrdersGoTo)
{
    const CString spring = document->AddPreOrderSet(CString("Spring"));
    for (const int mode : {0, 3}) {
        SCOPED_TRACE(mode);
        const CObjectID from = subject(*source, sourceHome, "S");
        const CObjectID to = subject(*document, targetHome, "T");
        preOrder(*source, from, "A");
        source->SetPaymentComment(from, CString("s"));
        MergeOptions::Current().preOrderSetMode = mode;
        data.items[from.id] = to.id;
        data.preOrderSets[CString()] = spring;

        MergeObjectPreOrders(*document, *source, from, data);

        EXPECT_EQ(packages(*document, to, CString(), spring), "A");
        // The job file store keeps one comment per object whatever the set, so only the set's is asked.
        EXPECT_EQ(u8(document->GetPaymentComment(to, spring)), "s");
    }
}

TEST_F(MergeOrders, ReplacingKeepsEveryCustomerOfTheSourceAndNotesTheNewKeys)
{
    const CObjectID from = subject(*source, sourceHome, "S");
    const CObjectID to = subject(*document, targetHome, "T");
    const CString first = preOrder(*source, from, "A", CString("C1"));
    const CString second = preOrder(*source, from, "B", CString("C2"));
    preOrder(*document, to, "OLD", CString("C1"));
    data.items[from.id] = to.id;
    data.type7[CString("C1")] = CString("D1");
    data.type7[CString("C2")] = CString("D2");
    MergeOptions::Current().preOrderSetMode = 1;

    MergeObjectPreOrders(*document, *source, from, data);

    EXPECT_EQ(packages(*document, to, CString("C1")), "");
    EXPECT_EQ(packages(*document, to, CString("D1")), "A");
    EXPECT_EQ(packages(*document, to, CString("D2")), "B");
    EXPECT_EQ(document->GetPreOrders(to, CString("D1"), CString()).count(data.orderMap[first]), 1u);
    EXPECT_EQ(document->GetPreOrders(to, CString("D2"), CString()).count(data.orderMap[second]), 1u);
}

TEST_F(MergeOrders, IntoEmptyModesTakeEveryCustomerOfAnObjectThatHadNone)
{
    const CObjectID from = subject(*source, sourceHome, "S");
    const CObjectID to = subject(*document, targetHome, "T");
    preOrder(*source, from, "A", CString("C1"));
    preOrder(*source, from, "B", CString("C2"));
    data.items[from.id] = to.id;
    data.type7[CString("C1")] = CString("C1");
    data.type7[CString("C2")] = CString("C2");
    MergeOptions::Current().preOrderSetMode = 0;

    MergeObjectPreOrders(*document, *source, from, data);

    EXPECT_EQ(packages(*document, to, CString("C1")), "A");
    EXPECT_EQ(packages(*document, to, CString("C2")), "B");
}

TEST_F(MergeOrders, NamedSetsGoToTheirMappedSetsWithReplace)
{
    const CObjectID from = subject(*source, sourceHome, "S");
    const CObjectID to = subject(*document, targetHome, "T");
    const CString sourceSet = source->AddPreOrderSet(CString("Spring"));
    preOrder(*source, from, "A", CString(), sourceSet);
    preOrder(*source, from, "D");
    const CString targetSet = document->AddPreOrderSet(CString("spring"));
    preOrder(*document, to, "OLD", CString(), targetSet);
    MergeOptions::Current().preOrderSetMode = 2;
    data.items[from.id] = to.id;

    MergePreOrderSets(*document, *source, data);
    MergeObjectPreOrders(*document, *source, from, data);

    EXPECT_EQ(u8(data.preOrderSets[sourceSet]), u8(targetSet));
    EXPECT_EQ(packages(*document, to, CString(), targetSet), "A");
    EXPECT_EQ(packages(*document, to), "D");
}

TEST_F(MergeOrders, NothingWithoutOrdersInScopeOrForAnObjectNotCopied)
{
    const CObjectID from = subject(*source, sourceHome, "S");
    const CObjectID to = subject(*document, targetHome, "T");
    preOrder(*source, from, "A");
    MergeData structureOnly(1, 0, 0, MergeData::kImages);
    structureOnly.items[from.id] = to.id;
    MergeObjectPreOrders(*document, *source, from, structureOnly);
    MergeObjectPreOrders(*document, *source, from, data); // not in `items`
    EXPECT_EQ(packages(*document, to), "");
}

TEST_F(MergeOrders, PreOrderSetStepOfAMergeAndOfACopy)
{
    struct Row {
        const char *what;
        BYTE matchExisting;
        int mode;
        bool useNamed;
        const char *name;
        const char *defaultSetName; // the set the empty key maps to; null: no entry
        int setsAfter;              // sets in the target afterwards (it has "Spring" and "Spring")
    };
    const Row rows[] = {
        {"merge, mode 0", 1, 0, false, "Extra", nullptr, 2},
        {"merge, named set found", 1, 0, true, "SPRING", "Spring", 2},
        {"merge, named set made", 1, 1, true, "Extra", "Extra", 3},
        {"merge, mode 3 makes a set even when one has the name", 1, 3, true, "Spring", "Spring", 3},
        {"copy", 0, 3, true, "Extra", nullptr, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(document->CloseJob());
        ASSERT_TRUE(document->CreateJob(std::nullopt, 0, {}, false));
        const CString first = document->AddPreOrderSet(CString("Spring"));
        document->AddPreOrderSet(CString("Spring"));
        ASSERT_TRUE(source->CloseJob());
        ASSERT_TRUE(source->CreateJob(std::nullopt, 0, {}, false));
        const CString sourceSet = source->AddPreOrderSet(CString("spring"));
        MergeOptions::Current().preOrderSetMode = row.mode;
        MergeOptions::Current().usePreOrderSet = row.useNamed;
        MergeOptions::Current().preOrderSetName = CString(row.name);
        MergeData run(row.matchExisting, 0, 0, MergeData::kEverything);

        MergePreOrderSets(*document, *source, run);

        EXPECT_EQ(document->GetPreOrderSets().size(), row.setsAfter);
        const auto defaultSet = run.preOrderSets.find(CString());
        ASSERT_EQ(defaultSet != run.preOrderSets.end(), row.defaultSetName != nullptr);
        if (row.defaultSetName) {
            EXPECT_EQ(u8(document->GetPreOrderSetName(defaultSet->second)), row.defaultSetName);
        }
        EXPECT_EQ(run.preOrderSets[sourceSet] == first, row.matchExisting == 1);
    }
}

// ---- Print queues ----

class MergeQueues : public MergeOrders {
protected:
    CQueueEntry entry(CTheDocument &doc, const CString &queue, const CObjectID &object)
    {
        CQueueEntry e;
        e.queueKey = queue;
        e.object = object;
        e.copies = 1;
        e.key = doc.AddQueueEntry(e);
        return e;
    }
    // "name:count" of each target queue in order.
    std::string queues()
    {
        std::string text;
        for (const CString &queue : document->GetQueueKeys())
            text += (text.empty() ? "" : " ") + u8(document->GetQueueName(queue)) + ":" +
                    std::to_string(document->FindQueuePages(queue).size());
        return text;
    }
};

TEST_F(MergeQueues, QueuesGoByNameAndTheFirstIntoTheFirst)
{
    const CObjectID from = subject(*source, sourceHome, "S");
    const CObjectID to = subject(*document, targetHome, "T");
    data.items[from.id] = to.id;
    document->AddQueue(CString("Other"), CString());
    document->AddQueue(CString("Extra"), CString());
    // The source's first queue is its "[default]", which goes into the target's first queue.
    entry(*source, source->GetQueueKeys().first(), from);
    for (const char *name : {"Main", "Extra", "Late", "Extra", "Main", "main"})
        entry(*source, source->AddQueue(CString(name), CString()), from);

    ::MergeQueues(*document, *source, data);

    EXPECT_EQ(queues(), "[default]:1 Other:0 Extra:2 Main:2 Late:1 main:1");
    for (const CString &queue : document->GetQueueKeys())
        for (const CString &page : document->FindQueuePages(queue)) {
            EXPECT_EQ(u8(document->GetQueueEntry(page).queueKey), u8(queue));
            EXPECT_EQ(document->GetQueueEntry(page).object, to);
        }
}

// A job file store that shows only the queues added after it was made, as a job without queues.
class StoreWithoutQueues : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    IdList GetQueueKeys() override { return m_added; }
    CString AddQueue(const CString &description, const CString &packSetKey) override
    {
        m_added.append(CTheDocumentGQV::AddQueue(description, packSetKey));
        return m_added.back();
    }

private:
    IdList m_added;
};

TEST_F(MergeQueues, ATargetWithoutQueuesGetsTheFirstSourceQueueFirst)
{
    const CTheDocument::StoreKind fileStore = CTheDocument::RegisterStoreKind(
        2, {[](CTheDocument *owner) { return std::make_unique<StoreWithoutQueues>(owner); }, {}});
    CTheDocument target(2);
    CTheDocument::RegisterStoreKind(2, fileStore);
    ASSERT_TRUE(target.CreateJob(std::nullopt, 0, {}, false));
    const CObjectID from = subject(*source, sourceHome, "S");
    data.items[from.id] = subject(target, target.AddFolder(CString(), CString("Home"), CDetailsValues()), "T").id;
    entry(*source, source->AddQueue(CString("Main"), CString()), from);
    entry(*source, source->AddQueue(CString("Main"), CString()), from);
    ASSERT_TRUE(target.GetQueueKeys().isEmpty());

    ::MergeQueues(target, *source, data);

    const IdList queues = target.GetQueueKeys();
    ASSERT_EQ(queues.size(), 2);
    EXPECT_EQ(u8(target.GetQueueName(queues[0])), "[default]");
    EXPECT_EQ(target.FindQueuePages(queues[0]).size(), 0);
    EXPECT_EQ(u8(target.GetQueueName(queues[1])), "Main");
    EXPECT_EQ(target.FindQueuePages(queues[1]).size(), 2);
}

TEST_F(MergeQueues, EntryFilter)
{
    struct Row {
        const char *what;
        bool orders; // orders in scope
        LONG source, outputKind, dpi, size1, size2;
        bool taken;
    };
    const Row rows[] = {
        {"orders: selection 1", true, 1, 1, 300, 5, 5, true},
        {"orders: selection 2", true, 2, 0, 0, 0, 0, false},
        {"plain", false, 2, 0, 0, 0, 0, true},
        {"kind 1 with a DPI", false, 1, 1, 300, 0, 0, false},
        {"kind 1 without a DPI", false, 1, 1, 0, 0, 0, true},
        {"kind 2 with no sizes", false, 1, 2, 0, -1, -1, false},
        {"kind 2 with one size", false, 1, 2, 0, -1, 5, true},
        {"both sizes given", false, 1, 0, 0, 5, 5, false},
        {"second size 0", false, 1, 0, 0, 5, 0, true},
    };
    const CObjectID from = subject(*source, sourceHome, "S");
    const CString sourceQueue = source->AddQueue(CString("Q"), CString());
    const CString targetQueue = document->AddQueue(CString("Q"), CString());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const CObjectID to = subject(*document, targetHome, "T");
        for (const CString &page : source->FindQueuePages(sourceQueue))
            source->RemoveQueuePage(page);
        CQueueEntry e;
        e.queueKey = sourceQueue;
        e.object = from;
        e.source = row.source;
        e.outputKind = row.outputKind;
        e.dpi = row.dpi;
        e.size1 = row.size1;
        e.size2 = row.size2;
        source->AddQueueEntry(e);
        MergeData run(1, 0, 0, row.orders ? MergeData::kEverything : MergeData::kImages);
        run.items[from.id] = to.id;
        const int before = document->FindQueuePages(targetQueue).size();

        ::MergeQueues(*document, *source, run);

        EXPECT_EQ(document->FindQueuePages(targetQueue).size(), before + (row.taken ? 1 : 0));
    }
}

TEST_F(MergeQueues, ObjectsAreTranslatedOrTheEntryDropped)
{
    struct Row {
        const char *what;
        std::function<void(CQueueEntry &, const CObjectID &from)> make;
        bool taken;
        std::function<void(const CQueueEntry &, const CObjectID &to)> check;
    };
    const Row rows[] = {
        {"copied subject", [](CQueueEntry &e, const CObjectID &from) { e.object = from; }, true,
         [](const CQueueEntry &e, const CObjectID &to) { EXPECT_EQ(e.object, to); }},
        {"owner of an older record (text)",
         [](CQueueEntry &e, const CObjectID &from) {
             e.object = from;
             e.owner = CObjectID(3, CString("Smith"));
         },
         true, [](const CQueueEntry &e, const CObjectID &) { EXPECT_EQ(e.owner, CObjectID(3, CString("Smith"))); }},
        {"ticket owner", [](CQueueEntry &e, const CObjectID &) { e.owner = CObjectID(5, CString("T1")); }, true,
         [](const CQueueEntry &e, const CObjectID &) { EXPECT_EQ(e.owner, CObjectID(5, CString("T1"))); }},
        {"owner not copied",
         [](CQueueEntry &e, const CObjectID &) { e.owner = CObjectID(2, CString("gone")); },
         false,
         {}},
        {"subject mapped", [](CQueueEntry &e, const CObjectID &from) { e.subject = from; }, true,
         [](const CQueueEntry &e, const CObjectID &to) { EXPECT_EQ(e.subject, to); }},
        {"page objects: the uncopied one dropped",
         [](CQueueEntry &e, const CObjectID &from) {
             e.objectsType = 2;
             e.objects = {from.id, CString("gone")};
         },
         true,
         [](const CQueueEntry &e, const CObjectID &to) {
             ASSERT_EQ(e.objects.size(), 1u);
             EXPECT_EQ(u8(e.objects[0]), u8(to.id));
         }},
        {"group page not merged",
         [](CQueueEntry &e, const CObjectID &) {
             e.kind = CQueueEntry::KindGroupPage;
             e.groupPage = CString("G");
         },
         false,
         {}},
        {"group page merged",
         [](CQueueEntry &e, const CObjectID &) {
             e.kind = CQueueEntry::KindGroupPage;
             e.groupPage = CString("G1");
         },
         true, [](const CQueueEntry &e, const CObjectID &) { EXPECT_EQ(u8(e.groupPage), "G2"); }},
        {"composite page merged",
         [](CQueueEntry &e, const CObjectID &) {
             e.kind = CQueueEntry::KindCompositePage;
             e.compositePage = CString("C1");
         },
         true, [](const CQueueEntry &e, const CObjectID &) { EXPECT_EQ(u8(e.compositePage), "C2"); }},
        {"composite page not merged",
         [](CQueueEntry &e, const CObjectID &) {
             e.kind = CQueueEntry::KindCompositePage;
             e.compositePage = CString("C9");
         },
         false,
         {}},
    };
    const CString sourceQueue = source->AddQueue(CString("Q"), CString());
    const CString targetQueue = document->AddQueue(CString("Q"), CString());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const CObjectID from = subject(*source, sourceHome, "S");
        const CObjectID to = subject(*document, targetHome, "T");
        for (const CString &page : source->FindQueuePages(sourceQueue))
            source->RemoveQueuePage(page);
        for (const CString &page : document->FindQueuePages(targetQueue))
            document->RemoveQueuePage(page);
        CQueueEntry e;
        e.queueKey = sourceQueue;
        row.make(e, from);
        source->AddQueueEntry(e);
        MergeData run(1, 0, 0, MergeData::kImages);
        run.items[from.id] = to.id;
        run.groupPages[CString("G1")] = CString("G2");
        run.queueType5[CString("C1")] = CString("C2");

        ::MergeQueues(*document, *source, run);

        const IdList pages = document->FindQueuePages(targetQueue);
        ASSERT_EQ(pages.size(), row.taken ? 1 : 0);
        if (row.taken)
            row.check(document->GetQueueEntry(pages.first()), to);
    }
}

// ---- Orders ----

class MergeOrderRecords : public MergeOrders {
protected:
    static COrder order(const char *key, const CString &preOrder = CString(), const CString &set = CString())
    {
        COrder o(0, 45000.0, CString(key), CString(), CObjectID());
        o.preOrderSet = set;
        COrderItem item;
        item.key = CString(key) + CString("-1");
        item.orderKey = CString(key);
        item.preOrder = preOrder;
        item.packageCode = CString("A");
        o.items.append(item);
        return o;
    }
};

TEST_F(MergeOrderRecords, ExistingKeysAreSkippedAlsoWithNewKeys)
{
    for (const INT32 newKeys : {0, 1}) {
        SCOPED_TRACE(newKeys ? "new keys" : "keys kept");
        ASSERT_TRUE(document->CloseJob());
        ASSERT_TRUE(document->CreateJob(std::nullopt, 0, {}, false));
        ASSERT_TRUE(source->CloseJob());
        ASSERT_TRUE(source->CreateJob(std::nullopt, 0, {}, false));
        source->ImportOrder(order("K1"));
        source->ImportOrder(order("K2"));
        document->ImportOrder(order("K1"));
        MergeData run(1, newKeys, 0, MergeData::kEverything);

        ::MergeOrders(*document, *source, run);

        IdList keys = document->GetOrderKeys();
        ASSERT_EQ(keys.size(), 2);
        ASSERT_TRUE(keys.removeOne(CString("K1")));
        const COrder copied = document->GetOrder(keys[0]);
        EXPECT_EQ(u8(copied.key) == "K2", newKeys == 0);
        ASSERT_EQ(copied.items.size(), 1);
        EXPECT_EQ(u8(copied.items[0].orderKey), u8(copied.key));
        EXPECT_EQ(u8(copied.items[0].key) == "K2-1", newKeys == 0);
    }
}

TEST_F(MergeOrderRecords, PreOrderKeysAndSetsAreTranslated)
{
    const CString mappedSet = document->AddPreOrderSet(CString("Spring"));
    source->ImportOrder(order("K1", CString("7"), CString("S1")));
    source->ImportOrder(order("K2", CString("8"), CString("S-unmapped")));
    data.preOrderSets[CString("S1")] = mappedSet;
    data.orderMap[CString("7")] = CString("70");

    ::MergeOrders(*document, *source, data);

    const COrder first = document->GetOrder(CString("K1"));
    EXPECT_EQ(u8(first.preOrderSet), u8(mappedSet));
    EXPECT_EQ(u8(first.items[0].preOrder), "70");
    const COrder second = document->GetOrder(CString("K2"));
    EXPECT_EQ(u8(second.preOrderSet), "");
    EXPECT_EQ(u8(second.items[0].preOrder), "");
}

TEST_F(MergeOrderRecords, ItemTargetsNameTheCopiesByTheirKeys)
{
    const CObjectID ann = subject(*source, sourceHome, "Ann");
    const CObjectID annCopy = subject(*document, targetHome, "Ann");
    const CString family = source->AddFamily(CString(), sourceHome, CString("Brown"), CDetailsValues());
    const CString familyCopy = document->AddFamily(CString(), targetHome, CString("Brown"), CDetailsValues());
    data.items[ann.id] = annCopy.id;
    data.folders[sourceHome] = targetHome;
    data.families[family] = familyCopy;
    const CString notCopied = source->AddItem(sourceHome, CString("Ben"), CDetailsValues());
    const struct {
        const char *what;
        LONG type;
        CString key, expected;
    } rows[] = {
        {"subject", 0, source->GetItemKey(ann.id), document->GetItemKey(annCopy.id)},
        {"folder", 1, source->EnsureFolderKey(sourceHome), CString()},
        {"family", 4, source->EnsureFamilyKey(family), CString()},
        {"a subject not copied keeps its key", 0, source->GetItemKey(notCopied), source->GetItemKey(notCopied)},
        {"an unknown key stays", 0, CString("nosuchkey"), CString("nosuchkey")},
        {"the job as target keeps its key", 3, CString("job"), CString("job")},
    };
    int n = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const std::string key = "T" + std::to_string(++n);
        COrder o = order(key.c_str());
        o.items[0].targetType = row.type;
        o.items[0].targetKey = row.key;
        source->ImportOrder(o);

        ::MergeOrders(*document, *source, data);

        const CString copied = document->GetOrder(CString(key.c_str())).items[0].targetKey;
        const CString expected = row.type == 1   ? document->GetFolderKey(targetHome)
                                 : row.type == 4 ? document->GetFamilyKey(familyCopy)
                                                 : row.expected;
        EXPECT_FALSE(copied.IsEmpty());
        EXPECT_EQ(u8(copied), u8(expected));
    }
    ASSERT_NE(u8(document->GetItemKey(annCopy.id)), u8(source->GetItemKey(ann.id)));
}

TEST_F(MergeOrderRecords, BackgroundsOfTheItemsImagesComeOnce)
{
    source->AddBackground(gqvtest::MakePicture(30, 20).get(), CString("BG1"), CString("BGKEY"));
    for (const char *key : {"K1", "K2"}) {
        COrder o = order(key);
        COrderComponent component;
        component.images.append({1, CString("IMG"), CString("BGKEY")});
        component.images.append({2, CString("IMG2"), CString("NOSUCH")});
        o.items[0].components.append(component);
        source->ImportOrder(o);
    }

    ::MergeOrders(*document, *source, data);

    const CString copied = document->FindBackgroundByKey(CString("BGKEY"));
    ASSERT_FALSE(copied.IsEmpty());
    EXPECT_EQ(u8(document->GetBackgroundCode(copied)), "BG1");
    EXPECT_EQ(document->GetBackgrounds().size(), 1u);
    EXPECT_EQ(u8(document->GetOrder(CString("K2")).items[0].components[0].images[0].backgroundKey), "BGKEY");
}

TEST_F(MergeOrderRecords, NothingWithoutOrdersInScope)
{
    source->ImportOrder(order("K1"));
    MergeData imagesOnly(1, 0, 0, MergeData::kImages);
    ::MergeOrders(*document, *source, imagesOnly);
    EXPECT_TRUE(document->GetOrderKeys().isEmpty());
}

} // namespace
