// The links of images with folders in the job file store: an image filed in at most one folder,
// an image standing for at most one folder, their events and the modified flag, and the links
// surviving a save and reopen.
#include "tests/filestore/images/imagefacetstest.h"

namespace {

using namespace gqvtest;

using Names = std::vector<std::string>;

class ImageFolders : public ImageFacetsTest {
protected:
    // Two folders and two images exist before each test body. The labels let expected events be
    // written with short names instead of ids created at run time.
    ImageFolders()
    {
        folderA = store().AddFolder(CString(), CString("A"), CDetailsValues());
        folderB = store().AddFolder(CString(), CString("B"), CDetailsValues());
        x = add("X");
        y = add("Y");
        facetEvents.labels[folderA] = "FA";
        facetEvents.labels[folderB] = "FB";
    }
    std::string name(const CString &folder) { return facetEvents.label(folder); }

    CString folderA, folderB, x, y;
};

TEST_F(ImageFolders, AnImageIsFiledInOneFolderAtATime)
{
    settle();
    store().SetImageFolder(x, folderA);
    store().SetImageFolder(y, folderA);
    store().SetImageFolder(x, folderB);
    EXPECT_EQ(store().GetImageFolder(x), folderB);
    EXPECT_EQ(store().GetFolderImagesList(folderA), IdList{y});
    EXPECT_EQ(store().GetFolderImagesList(folderB), IdList{x});
    EXPECT_TRUE(store().IsImageInFolder(x));
    // Three calls raise three events, so moving x from A to B counts once, not as a leaving and an
    // entering.
    EXPECT_EQ(facetEvents.names.size(), 3u);
    EXPECT_TRUE(store().IsModified());

    // An empty folder id takes the image out of whichever folder holds it.
    store().SetImageFolder(x, CString());
    EXPECT_FALSE(store().IsImageInFolder(x));
    EXPECT_TRUE(store().GetFolderImagesList(folderB).isEmpty());
}

TEST_F(ImageFolders, TakingAnImageOutOfNoFolderStillAnnouncesIt)
{
    settle();
    // x is in no folder, yet the call still raises its event and marks the job modified.
    // SetFolderImage differs: repeating the same image there is silent.
    store().SetImageFolder(x, CString());
    EXPECT_EQ(facetEvents.names, (Names{"ImageFolder:X:"}));
    EXPECT_TRUE(store().IsModified());
}

TEST_F(ImageFolders, GivingAFolderTheImageOfAnotherTakesItAway)
{
    store().SetFolderImage(folderB, x);
    store().SetFolderImage(folderA, y);
    settle();
    store().SetFolderImage(folderA, x);
    // Both events name folder A, first with the image it gives up and then with the one it gets.
    // Folder B loses its link to x without an event of its own.
    EXPECT_EQ(facetEvents.names,
              (Names{"ImageForFolder:" + name(folderA) + ":Y", "ImageForFolder:" + name(folderA) + ":X"}));
    EXPECT_EQ(store().GetImageForFolder(folderA), x);
    EXPECT_FALSE(store().HasFolderImageLink(folderB));
    EXPECT_EQ(store().GetFolderOfFolderImage(x), folderA);
    EXPECT_FALSE(store().IsImageForFolder(y));
    EXPECT_TRUE(store().IsModified());

    settle();
    // The link already stands, so neither an event nor the modified flag may follow.
    store().SetFolderImage(folderA, x);
    EXPECT_TRUE(facetEvents.names.empty());
    EXPECT_FALSE(store().IsModified());
}

TEST_F(ImageFolders, AnEmptyImageLeavesTheFolderWithoutOne)
{
    store().SetFolderImage(folderA, x);
    settle();
    store().SetFolderImage(folderA, CString());
    EXPECT_FALSE(store().HasFolderImageLink(folderA));
    EXPECT_FALSE(store().IsImageForFolder(x));
    EXPECT_EQ(facetEvents.names,
              (Names{"ImageForFolder:" + name(folderA) + ":X", "ImageForFolder:" + name(folderA) + ":"}));
}

TEST_F(ImageFolders, TheFolderListEndsWithItsOwnImageAndSurvivesAReopen)
{
    store().SetImageFolder(x, folderA);
    store().SetFolderImage(folderA, y);
    // x is filed in A while y only stands for it, yet the list holds both, the filed image first.
    EXPECT_EQ(store().GetFolderImagesList(folderA), (IdList{x, y}));
    ASSERT_TRUE(store().SaveJob());
    const CString copy = path("copy.gqv");
    ASSERT_TRUE(store().SaveCopyToFile(copy));
    // A second document reads the copy, so the links compared below come from the file and not
    // from the first store's memory.
    CTheDocument reopened(2);
    CTheDocumentImpl &other = *reopened.GetImplementation();
    ASSERT_TRUE(other.OpenJob(copy, 0));
    EXPECT_EQ(other.GetFolderImagesList(folderA), (IdList{x, y}));
    EXPECT_EQ(other.GetFolderOfFolderImage(y), folderA);
    ExpectSameJob(store(), other);
}

} // namespace
