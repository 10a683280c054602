// Group photographs by barcode, through the document over a job file: a folder named by a barcode
// made with its group page and found again through the cache, a name shared by two folders, a
// folder key, a lead image that must not be matched, and barcodes that name no folder; the group
// pages checked again after save and reopen.
#include "images/import/groupassign.h"

#include "foundation/graphics/bitmapobject.h"
#include "imaging/include/hvz/imaging.h"
#include "tests/filestore/gqvtest.h"

namespace {

class GroupAssignTest : public gqvtest::StoreTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    void SetUp() override
    {
        ASSERT_TRUE(document->CreateJob(path("groups.gqv"), 0, {}, false));
        // Two folders that share a name, and one found by its key.
        shared1 = document->AddFolder(CString(), u"Twins", CDetailsValues());
        shared2 = document->AddFolder(CString(), u"Twins", CDetailsValues());
        keyed = document->AddFolder(CString(), u"Keyed", CDetailsValues());
        document->AssignFolderKey(keyed, u"K42");
        assigner.LoadFolderNames(*document);
    }

    CString addImage()
    {
        const ComPtr<IBitmap> picture = CreateBitmapObject();
        EXPECT_EQ(picture->Create(16, 12, 24, 0), S_OK);
        return document->AddImageFromPicture(0, picture.get(), u"x.jpg", 0, ImageAdjustments());
    }

    // Folder name -> the ids of its group page's images, for every folder with a group page.
    std::map<std::string, std::vector<CString>> groupPages()
    {
        std::map<std::string, std::vector<CString>> pages;
        for (const CString &folder : document->GetFolders()) {
            if (!document->FolderHasGroupPage(folder))
                continue;
            const CString name = document->GetFolderName(folder) + u"/" + folder;
            pages[name.toUtf8()] = document->GetGroupPageImages(document->GetFolderGroupPage(folder)).GetImageIDs();
        }
        return pages;
    }

    CString folderNamed(const CString &name, const IdList &besides)
    {
        for (const CString &folder : document->GetFolders())
            if (document->GetFolderName(folder) == name && !besides.contains(folder))
                return folder;
        return CString();
    }

    GroupImageAssigner assigner;
    CString shared1, shared2, keyed;
};

TEST_F(GroupAssignTest, AssignsByBarcode)
{
    const CString a = addImage(), b = addImage(), c = addImage(), d = addImage(), e = addImage(), f = addImage(),
                  g = addImage();
    assigner.AssignGroupImage(*document, a, u"/%FClass 4A", false);
    const CString class4a = folderNamed(u"Class 4A", {});
    ASSERT_FALSE(class4a.IsEmpty());
    // The next picture finds the new folder through the cache: no second folder.
    assigner.AssignGroupImage(*document, b, u"/%fClass 4A", false);
    // Two folders share the name: a third one is made.
    assigner.AssignGroupImage(*document, c, u"/%FTwins", false);
    const CString twins3 = folderNamed(u"Twins", {shared1, shared2});
    ASSERT_FALSE(twins3.IsEmpty());
    assigner.AssignGroupImage(*document, d, u"/%kK42", false);
    // A lead image not to be matched: its folder and page are made, the image is not appended.
    assigner.AssignGroupImage(*document, e, u"/%FLead", true);
    const CString lead = folderNamed(u"Lead", {});
    ASSERT_FALSE(lead.IsEmpty());
    // Names of no folder.
    assigner.AssignGroupImage(*document, f, u"/%KNoSuchKey", false);
    assigner.AssignGroupImage(*document, g, u"/%SClass 4A", false);
    assigner.AssignGroupImage(*document, g, u"Class 4A", false);
    assigner.AssignGroupImage(*document, u"999999", u"/%FGhost", false); // no such image

    const std::map<std::string, std::vector<CString>> expected = {
        {(u"Class 4A/" + class4a).toUtf8(), {a, b}},
        {(u"Twins/" + twins3).toUtf8(), {c}},
        {(u"Keyed/" + keyed).toUtf8(), {d}},
        {(u"Lead/" + lead).toUtf8(), {}},
    };
    EXPECT_EQ(groupPages(), expected);
    EXPECT_EQ(folderNamed(u"Ghost", {}), CString());
    EXPECT_EQ(document->GetFolders().size(), 6);

    ASSERT_TRUE(document->SaveJob());
    const CString job = path("groups.gqv");
    ASSERT_TRUE(document->CloseJob());
    ASSERT_TRUE(document->OpenJob(job, 0));
    EXPECT_EQ(groupPages(), expected);
}

TEST_F(GroupAssignTest, StartForgetsTheCache)
{
    const CString a = addImage(), b = addImage();
    assigner.AssignGroupImage(*document, a, u"/%FNew", false);
    const CString first = folderNamed(u"New", {});
    // Another folder of that name appears; a new run sees two and makes a third.
    document->AddFolder(CString(), u"New", CDetailsValues());
    assigner.LoadFolderNames(*document);
    assigner.AssignGroupImage(*document, b, u"/%FNew", false);
    int named = 0;
    for (const CString &folder : document->GetFolders())
        named += document->GetFolderName(folder) == u"New";
    EXPECT_EQ(named, 3);
}

} // namespace
