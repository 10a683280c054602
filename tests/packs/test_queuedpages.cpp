// The images and pack-plate templates of a job's queued pages: every queued page built as a pack
// page once, the images equal to those of each page asked alone, entries that cannot be produced
// passed over without ending the run, and the templates of the first page of each identity.
#include "tests/packs/packpageitemtest.h"

#include "packs/packpages/packpage.h"
#include "packs/queues/queuedpages.h"

#include <algorithm>
#include <vector>

namespace {

using namespace packpagetest;

class QueuedPages : public PackPageTest {
protected:
    void SetUp() override
    {
        PackPageTest::SetUp();
        room = folder("Room 1");
        ann = subject("Ann", "Lee", room);
        bob = subject("Bob", "Ray", room);
        red = Picture(1, "red");
        blue = Picture(2, "blue");
        lime = Picture(3, "lime");
        document->MatchImageToItem(1, ann);
        document->MatchImageToItem(2, bob);
        HoleRecipe plain;
        plain.frame = {2, 0.25, 0.5, 0.5, 1, 0};
        HoleRecipe plate;
        plate.frame = {2, 0.75, 0.5, 0.5, 1, 0};
        plate.properties = {{u"fill", Short(2)}, {u"item", Variant(CString("P"))}};
        MakeTemplate("L", kLayoutTemplate, {kInches, 4, 2, 0}, {plain, plate});
        MakeTemplate("P", kPlateTemplate, {kInches, 3, 4, 0}, {HoleRecipe{}});
    }

    // An entry of the kind for the object in the queue; its key.
    CString KindEntry(const CString &queueKey, LONG kind, const CObjectID &object, const char *layout = "")
    {
        CQueueEntry entry;
        entry.queueKey = queueKey;
        entry.kind = kind;
        entry.object = object;
        entry.layout = CString(layout);
        entry.size1 = -1;
        entry.size2 = -1;
        entry.copies = 1;
        return document->AddQueueEntry(entry);
    }

    // The images of each listed page asked alone, together.
    ImageKeySet UnionAlone(const std::vector<CString> &keys, bool layOut)
    {
        ImageKeySet images;
        for (const CString &key : keys) {
            CPackPage page(document.get(), key, 0);
            if (layOut)
                page.GetComposition(0);
            const ImageKeySet own = page.GetUsedImages();
            images.insert(own.begin(), own.end());
        }
        return images;
    }

    CString room, ann, bob, red, blue, lime;
};

TEST_F(QueuedPages, TheImagesEqualThoseOfEachPageAskedAlone)
{
    const CString queue = document->GetQueueKeys().value(0);
    std::vector<CString> built = {
        Entry({2, ann}, "L"),
        Entry({2, bob}, "L"),
        Entry({6, lime}, "L"),
        // A layout the job lacks leaves its page invalid; the run goes on.
        Entry({2, bob}, "missing"),
        KindEntry(queue, CQueueEntry::KindImagePage, {6, lime}),
    };
    built.push_back(KindEntry(queue, CQueueEntry::KindCollage, {2, ann}, "L"));
    for (bool layOut : {false, true}) {
        const ImageKeySet images = GetQueuedImages(*document, layOut);
        EXPECT_EQ(images, UnionAlone(built, layOut)) << layOut;
        for (const CString &image : {red, blue, lime})
            EXPECT_EQ(images.count(image), 1u) << image.toUtf8() << " " << layOut;
    }
}

TEST_F(QueuedPages, ASecondQueueWithTheSameIdentityAddsNothingNew)
{
    Entry({2, ann}, "L");
    const CString second = document->AddQueue(CString("Second"), CString());
    KindEntry(second, CQueueEntry::KindByObject, {2, ann}, "L");
    const ImageKeySet images = GetQueuedImages(*document, true);
    EXPECT_EQ(images, UnionAlone({Entry({2, ann}, "L")}, true));
}

TEST_F(QueuedPages, ObjectKeysComeFromLaidOutPackPages)
{
    const CString queue = document->GetQueueKeys().value(0);
    const CString second = document->AddQueue(CString("Second"), CString());
    Entry({2, ann}, "L");
    KindEntry(second, CQueueEntry::KindByObject, {2, ann}, "L");
    KindEntry(queue, CQueueEntry::KindImagePage, {6, lime});
    KindEntry(queue, CQueueEntry::KindCollage, {2, ann}, "L");
    Entry({2, bob}, "missing");
    struct Case {
        bool prepare;
        std::set<CString, IdLess> keys;
    };
    for (const Case &c : {Case{false, {}}, Case{true, {CString("P")}}})
        EXPECT_EQ(GetQueuedObjectKeys(*document, c.prepare), c.keys) << c.prepare;
}

TEST_F(QueuedPages, LaidOutPagesKeepEveryImageOfThoseNotLaidOut)
{
    // Laid out, a page's own filling notes its images; it must not lose one that collecting the
    // images alone notes, such as the image of a pose the hole lists.
    const CString posed = Picture(4, "gold");
    document->MatchImageToItem(4, bob);
    document->SetImagePose(posed, CString(u"B"));
    HoleRecipe byPose;
    byPose.properties = {{u"fill", Short(1)}, {u"poses", Variant(CString(u"B"))}};
    MakeTemplate("Posed", kLayoutTemplate, {kInches, 4, 2, 0}, {byPose});
    Entry({2, bob}, "Posed", "", "", blue);
    Entry({2, ann}, "L");
    const ImageKeySet alone = GetQueuedImages(*document, false);
    const ImageKeySet laidOut = GetQueuedImages(*document, true);
    EXPECT_EQ(alone.count(posed), 1u);
    EXPECT_TRUE(std::includes(laidOut.begin(), laidOut.end(), alone.begin(), alone.end(), IdLess()));
}

TEST_F(QueuedPages, OfPagesWithOneIdentityOnlyTheFirstGivesItsTemplates)
{
    // The pose is no part of a subject page's identity, yet here it picks the plate the hole draws:
    // "P", the pose and the subject's last name.
    HoleRecipe byPose;
    byPose.properties = {{u"fill", Short(2)}, {u"item", Variant(CString("P@pose@Last"))}};
    MakeTemplate("T", kLayoutTemplate, {kInches, 4, 2, 0}, {byPose});
    for (const char *plate : {"PALee", "PBLee", "PARay", "PBRay"})
        MakeTemplate(plate, kPlateTemplate, {kInches, 3, 4, 0}, {HoleRecipe{}});
    Entry({2, ann}, "T", "", "A");
    Entry({2, ann}, "T", "", "B");
    Entry({2, bob}, "T", "", "B");
    Entry({2, bob}, "T", "", "A");
    EXPECT_EQ(GetQueuedObjectKeys(*document, true), (std::set<CString, IdLess>{CString("PALee"), CString("PBRay")}));
}

TEST_F(QueuedPages, AnEmptyJobHasNoQueuedImagesOrKeys)
{
    EXPECT_TRUE(GetQueuedImages(*document, true).empty());
    EXPECT_TRUE(GetQueuedObjectKeys(*document, true).empty());
}

} // namespace
