// The queued pages over a store double: a page key listed more than once is built as a page once,
// pages that share an identity have their images collected once, and laying a page out reads its
// picture once however many holes show it.
#include "tests/packs/packpagetest.h"

#include "packs/queues/queuedpages.h"
#include "tests/filestore/noisepicture.h"

#include <map>
#include <utility>
#include <vector>

namespace {

using namespace packstest;

// Queues by key in order, each listing page keys; the entry reads are counted by page key, the
// pose reads by subject and the picture reads by image. A subject "s" has the image "image-s" and, for any pose, "pose-s".
class QueueStore : public PageStore {
public:
    using PageStore::PageStore;
    IdList GetQueueKeys() override
    {
        IdList keys;
        for (const auto &queue : queues)
            keys.push_back(queue.first);
        return keys;
    }
    IdList FindQueuePages(const CString &queueKey) override
    {
        for (const auto &queue : queues)
            if (queue.first == queueKey)
                return queue.second;
        return {};
    }
    CQueueEntry GetQueueEntry(const CString &pageKey) override
    {
        ++reads[pageKey.toUtf8()];
        return PageStore::GetQueueEntry(pageKey);
    }
    CString GetItemImage(const CString &subjectId) override { return CString("image-") + subjectId; }
    CString GetItemHomeFolder(const CString &) override { return CString(); }
    IdList GetItemFamilies(const CString &) override { return {}; }
    PoseSet GetItemPoses(const CString &subjectId) override
    {
        ++posesRead[subjectId.toUtf8()];
        return {CString("A")};
    }
    CString GetItemImageForPose(const CString &subjectId, const CString &) override
    {
        return CString("pose-") + subjectId;
    }
    IBitmapPtr GetImagePicture(const CString &imageId, int mode) override
    {
        ++picturesRead[imageId.toUtf8()];
        return PageStore::GetImagePicture(imageId, mode);
    }

    std::vector<std::pair<CString, IdList>> queues;
    std::map<std::string, int> reads;
    std::map<std::string, int> posesRead;
    std::map<std::string, int> picturesRead;
};

class QueuedKeys : public PacksTest {
protected:
    void SetUp() override
    {
        PacksTest::SetUp();
        document = std::make_unique<CTheDocument>(2);
        store = static_cast<QueueStore *>(document->GetImplementation().data());
        store->designs = designs.get();
    }
    void TearDown() override
    {
        document.reset();
        PacksTest::TearDown();
    }

    // An entry of the kind for the object under the key.
    void AddEntry(const char *key, LONG kind, const CObjectID &object, const char *layout = "")
    {
        CQueueEntry entry;
        entry.key = CString(key);
        entry.kind = kind;
        entry.object = object;
        entry.layout = CString(layout);
        entry.size1 = entry.size2 = -1;
        store->entries[entry.key] = entry;
    }

    ScopedStoreKinds kinds{factoryOf<QueueStore>()};
    std::unique_ptr<CTheDocument> document;
    QueueStore *store = nullptr;
};

TEST_F(QueuedKeys, EachPageKeyIsBuiltOnce)
{
    for (const char *key : {"a", "b"})
        AddEntry(key, CQueueEntry::KindImagePage, {6, CString("image-") + key});
    store->queues = {{CString("q1"), {CString("a"), CString("b"), CString("a")}}, {CString("q2"), {CString("b")}}};
    for (bool layOut : {false, true}) {
        store->reads.clear();
        EXPECT_EQ(GetQueuedImages(*document, layOut), (ImageKeySet{CString("image-a"), CString("image-b")}));
        EXPECT_EQ(store->reads, (std::map<std::string, int>{{"a", 1}, {"b", 1}})) << layOut;
        store->reads.clear();
        EXPECT_TRUE(GetQueuedObjectKeys(*document, layOut).empty());
        EXPECT_EQ(store->reads, (std::map<std::string, int>{{"a", 1}, {"b", 1}})) << layOut;
    }
}

TEST_F(QueuedKeys, PagesOfOneIdentityHaveTheirImagesCollectedOnce)
{
    // The hole lists a pose, so collecting a subject page's images reads the subject's poses; not
    // laid out, nothing else does.
    PackHoleRecipe posed;
    posed.fill = 1;
    posed.poses = u"A";
    MakeTemplate("L", {0, {kInches, 4, 6, 0}, {posed}});
    store->packs = &Packs();
    AddEntry("ann-1", CQueueEntry::KindByObject, {2, CString("ann")}, "L");
    AddEntry("bob", CQueueEntry::KindByObject, {2, CString("bob")}, "L");
    AddEntry("ann-2", CQueueEntry::KindByObject, {2, CString("ann")}, "L");
    AddEntry("ann-3", CQueueEntry::KindByObject, {2, CString("ann")}, "L");
    store->queues = {{CString("q1"), {CString("ann-1"), CString("bob"), CString("ann-2")}},
                     {CString("q2"), {CString("ann-3")}}};
    EXPECT_EQ(GetQueuedImages(*document, false),
              (ImageKeySet{CString("image-ann"), CString("pose-ann"), CString("image-bob"), CString("pose-bob")}));
    EXPECT_EQ(store->posesRead, (std::map<std::string, int>{{"ann", 1}, {"bob", 1}}));
}

TEST_F(QueuedKeys, LayingOutReadsEachPagePictureOnce)
{
    // The plate and both holes of the layout show the subject's picture.
    PackHoleRecipe left, right;
    left.frame = {2, 0.25, 0.5, 0.4, 0.8, 0};
    left.fill = 1;
    right.frame = {2, 0.75, 0.5, 0.4, 0.8, 0};
    MakeTemplate("L", {0, {kInches, 4, 6, 0}, {left, right}});
    MakeTemplate("P", {1, {kInches, 3, 4, 0}, {PackHoleRecipe{}}});
    store->packs = &Packs();
    for (const char *subject : {"ann", "bob"}) {
        store->pictures[CString("image-") + subject] = gqvtest::MakeNoisePicture(20, 30);
        AddEntry(subject, CQueueEntry::KindByObject, {2, CString(subject)}, "L");
        store->entries[CString(subject)].item = CString("P");
    }
    store->queues = {{CString("q1"), {CString("ann"), CString("bob")}}};
    EXPECT_EQ(GetQueuedImages(*document, true), (ImageKeySet{CString("image-ann"), CString("image-bob")}));
    EXPECT_EQ(store->picturesRead, (std::map<std::string, int>{{"image-ann", 1}, {"image-bob", 1}}));
}

} // namespace
