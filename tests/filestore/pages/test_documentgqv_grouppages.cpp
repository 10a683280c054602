// Group pages in the job file: one per folder, their events, keys and names, images taken out of
// them, and the conversion of files in which several titled pages shared a folder.
#include "tests/filestore/pages/pagestest.h"

#include "foundation/errors/myexception.h"

namespace gqvtest {
namespace {

using GroupPagesTest = PagesTest;

// Inserting at the current count appends, so the entries keep the order given and an id given
// twice yields two entries, which the removal test relies on.
CGroupImages imagesOf(std::initializer_list<const char *> ids)
{
    CGroupImages images;
    for (const char *id : ids)
        images.Insert(images.GetCount(), CGroupImages::IMAGE{CString(id), CString(), CString()});
    return images;
}

// A folder has at most one group page. Creating a second page on it leaves the first page in the
// job but without a folder.
TEST_F(GroupPagesTest, CreatingTakesTheFolderFromItsEarlierPage)
{
    const CString folder = store().AddFolder(CString(), CString("Class 1"), CDetailsValues());
    const CString first =
        store().CreateGroupPage(folder, {CString("A"), CString()}, CGroupVersions(), CGroupCopies(), CGroupImages());
    // Drops the events of the first creation, so the list below is that of the second alone.
    pageEvents.names.clear();
    const CString second = store().CreateGroupPage(folder, {CString("B"), CString("s")}, CGroupVersions(),
                                                   CGroupCopies(), imagesOf({"i1"}));
    const std::string id = Text(second);
    // After AddGroup comes one GroupChanged for each part that is set. Three of the four are
    // followed by an event of their own, for name, versions and images, and one stands alone.
    // Every event names the new page; none tells that the earlier page lost its folder.
    EXPECT_EQ(pageEvents.names,
              (std::vector<std::string>{"AddGroup:" + id, "GroupChanged:" + id, "GroupNameChanged:" + id,
                                        "GroupChanged:" + id, "GroupVersionsChanged:" + id, "GroupChanged:" + id,
                                        "GroupChanged:" + id, "GroupImagesChanged:" + id}));
    EXPECT_EQ(store().GetFolderGroupPage(folder), second);
    EXPECT_TRUE(store().GetGroupPageFolder(first).IsEmpty());
    EXPECT_EQ(store().GetGroupPageFolder(second), folder);
    EXPECT_EQ(store().GetImageGroupPages(CString("i1")), IdList{second});
    EXPECT_TRUE(store().FolderHasGroupPage(folder));
    // Asking for the description of an unknown page throws, unlike the folder lookup above, which
    // answers with an empty id when there is none.
    EXPECT_THROW(store().GetGroupPageDescription(CString("unknown")), CMyException);
}

// A page starts without a key. The first EnsureGroupPageKey makes one of 8 characters and stores
// it, a second call returns the same, and RenewGroupPageKey puts a new one in its place.
TEST_F(GroupPagesTest, KeysAreMadeOnceAndRenewedKeysReplaceOldOnes)
{
    const CString page = store().CreateGroupPage(CString(), {}, CGroupVersions(), CGroupCopies(), CGroupImages());
    EXPECT_TRUE(store().GetGroupPageStoredKey(page).IsEmpty());
    pageEvents.names.clear();
    const CString key = store().EnsureGroupPageKey(page);
    EXPECT_EQ(store().EnsureGroupPageKey(page), key);
    EXPECT_EQ(key.GetLength(), 8);
    // One event for two calls: the second finds the key there and changes nothing.
    EXPECT_EQ(pageEvents.names, std::vector<std::string>{"GroupChanged:" + Text(page)});
    const CString renewed = store().RenewGroupPageKey(page);
    EXPECT_EQ(store().FindGroupPageByKey(renewed), page);
    // The old key must stop leading to the page, or a page could be reached by two keys.
    EXPECT_TRUE(store().FindGroupPageByKey(key).IsEmpty());
}

// The description wins, an empty one falls back to the folder's name, and with neither the name is
// empty.
TEST_F(GroupPagesTest, NamesComeFromTheDescriptionOrTheFolder)
{
    const CString folder = store().AddFolder(CString(), CString("Class 2"), CDetailsValues());
    struct Case {
        const char *what;
        CString folder;
        const char *description;
        const char *name;
    };
    // The first two cases use the same folder, so the second creation takes it from the first
    // page. Each name is checked before the next page is made.
    for (const Case &c : {Case{"described", folder, "Team", "Team"}, Case{"folder's", folder, "", "Class 2"},
                          Case{"neither", CString(), "", ""}}) {
        SCOPED_TRACE(c.what);
        const CString page = store().CreateGroupPage(c.folder, {CString(c.description), CString()}, CGroupVersions(),
                                                     CGroupCopies(), CGroupImages());
        EXPECT_EQ(Text(store().GetGroupPageName(page)), c.name);
    }
}

// Page a holds x twice, b once and c not at all, so the test covers repeated entries, a page left
// empty and a page that must stay untouched.
TEST_F(GroupPagesTest, RemovingAnImageTakesEveryEntryOfItOut)
{
    const CString a =
        store().CreateGroupPage(CString(), {}, CGroupVersions(), CGroupCopies(), imagesOf({"x", "y", "x"}));
    const CString b = store().CreateGroupPage(CString(), {}, CGroupVersions(), CGroupCopies(), imagesOf({"x"}));
    const CString c = store().CreateGroupPage(CString(), {}, CGroupVersions(), CGroupCopies(), imagesOf({"y"}));
    pageEvents.names.clear();
    store().RemoveImageFromGroupPages(CString("x"));
    EXPECT_EQ(store().GetGroupPageImages(a).GetImageIDs(), std::vector<CString>{CString("y")});
    EXPECT_EQ(store().GetGroupPageImages(b).GetCount(), 0);
    EXPECT_EQ(store().GetGroupPageImages(c).GetCount(), 1);
    // Counts the names that begin with the prefix. Two pages changed, so two events are due,
    // although three entries were taken out: page a reports once for both of its entries.
    EXPECT_EQ(std::count_if(pageEvents.names.begin(), pageEvents.names.end(),
                            [](const std::string &n) { return n.rfind("GroupImagesChanged:", 0) == 0; }),
              2);
    EXPECT_TRUE(store().GetImageGroupPages(CString("x")).isEmpty());
}

TEST_F(GroupPagesTest, DeletingAFolderOrAnImageReachesItsPages)
{
    const CString folder = store().AddFolder(CString(), CString("F"), CDetailsValues());
    // The image is a real one, unlike the invented ids used elsewhere, because it has to be
    // deleted through the store.
    const CString image = store().InsertImage(kIndividualImages, -1, ImageSource(MakePicture(8, 8).get()));
    const CString page =
        store().CreateGroupPage(folder, {}, CGroupVersions(), CGroupCopies(), imagesOf({Text(image).c_str()}));
    // The image goes first, while the page still exists to show that its entry went with it;
    // deleting the folder then removes the page itself.
    store().DeleteImage(image);
    EXPECT_EQ(store().GetGroupPageImages(page).GetCount(), 0);
    store().DeleteFolder(folder);
    EXPECT_TRUE(store().GetGroupPages().isEmpty());
    // The reopen shows that the removed page does not come back from the file.
    saveAndReopen();
    EXPECT_TRUE(store().GetGroupPages().isEmpty());
}

// Fills the job with a group page that has a key, a composite page, a background and a graphic,
// then opens the copy in a second document and compares the two.
TEST_F(GroupPagesTest, ACopyOfTheFileHoldsTheSamePagesAndPictures)
{
    const CString folder = store().AddFolder(CString(), CString("F"), CDetailsValues());
    const CString page = store().CreateGroupPage(folder, {CString("Team"), CString("t")}, CGroupVersions(),
                                                 CGroupCopies(), imagesOf({"a", "b"}));
    store().EnsureGroupPageKey(page);
    store().CreateCompositePage({CString("Class"), CString()}, CItemsSet(true), CCompositeVersions());
    store().AddBackground(MakePicture(20, 10).get(), CString("sky"));
    store().AddGraphic(CGraphicValue(MakePicture(10, 10).get(), CGraphicValue::Key{}), CString("logo.png"));
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().SaveCopyToFile(path("copy.gqv")));
    CTheDocument other(2);
    // The reference points into the document above and lives no longer than it does. The cast
    // holds as long as the document works on a job file of this kind.
    auto &second = static_cast<CTheDocumentGQV &>(*other.GetImplementation());
    ASSERT_TRUE(second.OpenJob(path("copy.gqv"), 0));
    ExpectSameJob(store(), second);
    // Keeps the comparison from passing on two jobs that both hold no pages.
    EXPECT_EQ(second.GetGroupPages().size(), 1);
}

// Builds an earlier file from a current one, since the store itself no longer puts two pages on
// one folder, and checks what the open makes of titles and shared folders, then that a second open
// leaves it alone.
TEST_F(GroupPagesTest, PagesOfTheEarlierModelAreConvertedOnce)
{
    const CString parent = store().AddFolder(CString(), CString("School"), CDetailsValues());
    const CString titled = store().AddFolder(parent, CString("Class A"), CDetailsValues());
    const CString plain = store().AddFolder(parent, CString("Class B"), CDetailsValues());
    const CString shared = store().AddFolder(parent, CString("Class C"), CDetailsValues());
    // The pages are made without a folder; their links are written by hand below.
    const auto page = [&](const char *title) {
        return store().CreateGroupPage(CString(), {CString(title), CString()}, CGroupVersions(), CGroupCopies(),
                                       CGroupImages());
    };
    const CString pageA = page("Choir"), pageB = page("GROUP"), pageC1 = page("Front"), pageC2 = page("Back");
    ASSERT_TRUE(store().SaveJob());
    // The job is closed before the tool reads its file.
    ASSERT_TRUE(store().CloseJob());
    // The earlier model: several pages on one folder, each titled, under store word 0x0100.
    QJsonArray links;
    for (const auto &[p, f] : {std::pair{pageA, titled}, {pageB, plain}, {pageC1, shared}, {pageC2, shared}})
        links.append(QJsonArray{p.qstring(), f.qstring()});
    const QString earlier = dir.filePath("earlier.gqv");
    // Copies the job file to the new path with the link stream of the group pages replaced by the
    // four pairs of page and folder.
    RunJobFileTool({"rebuild", earlier, jobPath().qstring()},
                   QJsonDocument(QJsonObject{{"@Details/@Folders/@Links#Groups",
                                              QJsonArray{V("word", 0x0100), V("links", links)}}})
                       .toJson());
    // Overwrites the first two bytes of the list. 00 01 in little-endian order is the word 0x0100,
    // which marks the file as one still to be converted.
    RunJobFileTool({"patch", earlier, "#Group/@List", "0", "0001"});

    ASSERT_TRUE(store().OpenJob(CString(earlier), 0));
    // The conversion is not a change by the user, so the job opens as unmodified.
    EXPECT_FALSE(store().IsModified());
    // A folder with a single titled page takes over the title, so "Class A" becomes "Choir". The
    // title "GROUP" does not count as one, and "Class B" keeps its name.
    EXPECT_EQ(Text(store().GetFolderName(titled)), "Choir");
    EXPECT_EQ(Text(store().GetFolderName(plain)), "Class B");
    // The two pages that shared "Class C" each need a folder of their own, named by the page's
    // title; the front one is checked to be new and to lie beside the shared folder under the same
    // parent.
    const CString front = store().GetGroupPageFolder(pageC1), back = store().GetGroupPageFolder(pageC2);
    ASSERT_FALSE(front.IsEmpty());
    ASSERT_FALSE(back.IsEmpty());
    EXPECT_NE(front, shared);
    EXPECT_EQ(Text(store().GetFolderName(front)), "Front");
    EXPECT_EQ(Text(store().GetFolderName(back)), "Back");
    EXPECT_EQ(store().GetFolderParent(front), parent);
    // The titles now live in the folder names, so no page may keep one; a title left behind would
    // hide a later renaming of the folder.
    for (const CString &p : store().GetGroupPages())
        EXPECT_TRUE(store().GetGroupPageDescription(p).first.IsEmpty());
    const int folders = store().GetFolders().size();

    // Saved once in the new model: the next open converts nothing.
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    const QJsonObject group =
        QJsonDocument::fromJson(RunJobFileTool({"pages", earlier})).object().value("#Group").toObject();
    // The saved list bears the word 0x0110, by which the next open knows that the folders are
    // already split.
    EXPECT_EQ(group.value("@List").toObject().value("store_word").toInt(), 0x0110);
    ASSERT_TRUE(store().OpenJob(CString(earlier), 0));
    // A second conversion would show as extra folders or as another folder for the front page.
    EXPECT_EQ(store().GetFolders().size(), folders);
    EXPECT_EQ(store().GetGroupPageFolder(pageC1), front);
}

} // namespace
} // namespace gqvtest
