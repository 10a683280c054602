// The queued pages over a store double whose queues list page keys more than once: each key is
// built as a page once, whatever the number of places it is listed in.
#include "tests/packs/packpagetest.h"

#include "packs/queuedpages.h"

#include <map>

namespace {

using namespace packstest;

// Two queues, "q1" listing "a", "b", "a" and "q2" listing "b"; the entry reads are counted by key.
class QueueStore : public PageStore {
public:
    using PageStore::PageStore;
    IdList GetQueueKeys() override { return {CString("q1"), CString("q2")}; }
    IdList FindQueuePages(const CString &queueKey) override
    {
        if (queueKey == CString("q1"))
            return {CString("a"), CString("b"), CString("a")};
        return {CString("b")};
    }
    CQueueEntry GetQueueEntry(const CString &pageKey) override
    {
        ++reads[pageKey.toUtf8()];
        return PageStore::GetQueueEntry(pageKey);
    }
    std::map<std::string, int> reads;
};

class QueuedKeys : public PacksTest {
protected:
    void SetUp() override
    {
        PacksTest::SetUp();
        document = std::make_unique<CTheDocument>(2);
        store = static_cast<QueueStore *>(document->GetImplementation().data());
        store->designs = designs.get();
        for (const char *key : {"a", "b"}) {
            CQueueEntry entry;
            entry.key = CString(key);
            entry.kind = CQueueEntry::KindImagePage;
            entry.object = {6, CString("image-") + key};
            entry.size1 = entry.size2 = -1;
            store->entries[entry.key] = entry;
        }
    }
    void TearDown() override
    {
        document.reset();
        PacksTest::TearDown();
    }

    ScopedStoreKinds kinds{factoryOf<QueueStore>()};
    std::unique_ptr<CTheDocument> document;
    QueueStore *store = nullptr;
};

TEST_F(QueuedKeys, EachPageKeyIsBuiltOnce)
{
    for (bool layOut : {false, true}) {
        store->reads.clear();
        EXPECT_EQ(GetQueuedImages(*document, layOut), (ImageKeySet{CString("image-a"), CString("image-b")}));
        EXPECT_EQ(store->reads, (std::map<std::string, int>{{"a", 1}, {"b", 1}})) << layOut;
        store->reads.clear();
        EXPECT_TRUE(GetQueuedObjectKeys(*document, layOut).empty());
        EXPECT_EQ(store->reads, (std::map<std::string, int>{{"a", 1}, {"b", 1}})) << layOut;
    }
}

} // namespace
