// What a job sent to a laboratory gathers beside its job file, over a job whose queued page and group
// page show images that no pre-order names, and whose pack layout draws a plate its entry does not
// name.
#include "print/filesend/sendfiles.h"

#include "tests/packs/packpageitemtest.h"

#include <vector>

namespace {

using namespace packpagetest;

class SendFiles : public PackPageTest {
protected:
    void SetUp() override
    {
        PackPageTest::SetUp();
        room = folder("Room 1");
        ann = subject("Ann", "Lee", room);
        bob = subject("Bob", "Ray", room);
        dee = subject("Dee", "Fox");
        red = Picture(1, "red");
        blue = Picture(2, "blue");
        lime = Picture(3, "lime");
        gold = Picture(4, "gold");
        document->MatchImageToItem(1, ann);
        document->MatchImageToItem(2, bob);
        document->MatchImageToItem(4, dee);
        HoleRecipe plain;
        plain.frame = {2, 0.25, 0.5, 0.5, 1, 0};
        HoleRecipe plate;
        plate.frame = {2, 0.75, 0.5, 0.5, 1, 0};
        plate.properties = {{u"fill", Short(2)}, {u"item", Variant(CString("P"))}};
        MakeTemplate("L", kLayoutTemplate, {kInches, 4, 2, 0}, {plain, plate});
        MakeTemplate("P", kPlateTemplate, {kInches, 3, 4, 0}, {HoleRecipe{}});
    }

    CString room, ann, bob, dee, red, blue, lime, gold;
};

TEST_F(SendFiles, ImagesInUseAreThoseOfQueuedPagesPreOrdersAndGroupPages)
{
    EXPECT_TRUE(CollectImagesInUse(*document).empty());

    Entry({2, ann}, "L"); // shows red; Ann has no pre-order
    CGroupImages images;
    images.Insert(0, {lime, CString(), CString()});
    document->CreateGroupPage(room, DescriptionPair(), CGroupVersions(), CGroupCopies(), images);
    PreOrderItem item;
    item.PackageCode = u"A";
    document->AddPreOrder(CObjectID(2, dee), {item}, CString(), CString());

    // Bob's blue is neither queued, pre-ordered nor on a group page.
    EXPECT_EQ(CollectImagesInUse(*document), (std::set<CString>{red, lime, gold}));
}

TEST_F(SendFiles, TheQueuedPagesSendThePlatesTheirPackPagesDraw)
{
    Entry({2, ann}, "L");
    Entry({2, bob}, "L"); // the same plate, sent once
    std::vector<std::string> names;
    for (const SendFile &file : CollectSendFiles(*document, CString("Job"), 2))
        names.push_back(file.innerName.toUtf8());
    EXPECT_EQ(names, (std::vector<std::string>{"Job#Templates\\L.tgt", "Job#Templates\\P.tgt"}));
}

} // namespace
