// The file lists of the import from disk: a folder tree walked with its dot files and without
// looping through a linked folder, the numbers in names, the two sort orders, and the masked
// selection's example, number rule, limits and order.
#include "images/import/importfiles.h"
#include "images/import/maskedsearch.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace {

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

std::vector<std::string> names(const ImportFileEntries &list, const QString &root)
{
    std::vector<std::string> out;
    for (const ImportFileEntry &e : list)
        out.push_back((e.folder + e.name).qstring().mid(root.size()).toStdString());
    return out;
}

TEST(CollectFolderFiles, TakesEveryFileDepthFirstAndStopsAtALinkLoop)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    ASSERT_TRUE(QDir(root).mkpath("a/b"));
    touch(root + "1.jpg");
    touch(root + ".hidden.jpg");
    touch(root + "notes.txt");
    touch(root + "a/2.jpg");
    touch(root + "a/b/3.JPG");
    // A link back to the root inside the tree: without the guard the walk would never end.
    ASSERT_TRUE(QFile::link(root, root + "a/b/loop"));

    ImportFileEntries list;
    CollectFolderFiles(CString(dir.path()), list);
    std::vector<std::string> found = names(list, root);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{".hidden.jpg", "1.jpg", "a/2.jpg", "a/b/3.JPG", "notes.txt"}));
    for (const ImportFileEntry &e : list)
        EXPECT_TRUE(e.folder.qstring().endsWith('/'));
}

TEST(CollectFolderFiles, MissingFolderAddsNothing)
{
    ImportFileEntries list;
    CollectFolderFiles(CString("/nonexistent/folder/for/the/walk"), list);
    EXPECT_TRUE(list.empty());
}

TEST(FileNameNumber, ReadsTheFirstRunOfDigits)
{
    const struct {
        const char *name;
        int number;
    } cases[] = {
        {"IMG_0012.jpg", 12},
        {"a7b8.jpg", 7},
        {"photo.jpg", 0},
        {"0.jpg", 0},
        {"x99999999999999.jpg", INT_MAX},
        {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileNameNumber(CString(c.name)), c.number) << c.name;
}

TEST(SortImportFiles, FoldersThenNumbersOrNames)
{
    const ImportFileEntries list = {
        {u"img10.jpg", u"/b/"}, {u"img9.jpg", u"/B/"}, {u"IMG2.jpg", u"/a/"},
        {u"img10.jpg", u"/a/"}, {u"abc.jpg", u"/a/"},  {u"img1.jpg", u"/a/"},
    };
    const auto sorted = [&](int order) {
        ImportFileEntries copy = list;
        SortImportFiles(copy, order);
        std::vector<std::string> out;
        for (const ImportFileEntry &e : copy)
            out.push_back((e.folder + e.name).toUtf8());
        return out;
    };
    // Numeric: a name without a number counts as 0; folders compare without case.
    EXPECT_EQ(sorted(0), (std::vector<std::string>{"/a/abc.jpg", "/a/img1.jpg", "/a/IMG2.jpg", "/a/img10.jpg",
                                                   "/B/img9.jpg", "/b/img10.jpg"}));
    EXPECT_EQ(sorted(1), (std::vector<std::string>{"/a/abc.jpg", "/a/img1.jpg", "/a/img10.jpg", "/a/IMG2.jpg",
                                                   "/b/img10.jpg", "/B/img9.jpg"}));
}

TEST(MaskExample, JoinsThePartsAsTyped)
{
    const struct {
        const char *pre;
        int width;
        const char *post;
        const char *ext;
        const char *example;
    } cases[] = {
        {"IMG_", 4, "", "jpg", "IMG_0003.jpg"},
        {"a", 1, "b", "tif", "a3b.tif"},
        {"", 0, "_x", "png", "<xxx>_x.png"},
        // Typed format signs are plain text.
        {"%d%s", 2, "%n", "%%", "%d%s03%n.%%"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MaskExample(CString(c.pre), c.width, CString(c.post), CString(c.ext)), CString(c.example)) << c.pre;
}

class MaskedSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"IMG_0012.jpg", "img_0003.JPG", "IMG_0005.jpg", "IMG_0020.jpg", "IMG_0000.jpg",
                                 "IMG_x.jpg", ".IMG_0001.jpg", "IMG_0007.png", "other.jpg"})
            touch(dir.filePath(name));
        ASSERT_TRUE(QDir(dir.path()).mkdir("IMG_0004.jpg"));
    }
    std::vector<std::string> find(int width, int lowest, int highest, int order)
    {
        FileMask mask{CString(dir.path() + "/"), u"IMG_", width, CString(), u"jpg", lowest, highest};
        std::vector<std::string> out;
        for (const CString &name : FindMaskedFiles(mask, order))
            out.push_back(name.toUtf8());
        return out;
    }
    QTemporaryDir dir;
};

TEST_F(MaskedSearch, LimitsAndOrder)
{
    using Names = std::vector<std::string>;
    // Folders and dot files are passed over; case does not matter; a name without digits is 0.
    EXPECT_EQ(find(4, 0, 0, 0),
              (Names{"IMG_0000.jpg", "IMG_x.jpg", "img_0003.JPG", "IMG_0005.jpg", "IMG_0012.jpg", "IMG_0020.jpg"}));
    EXPECT_EQ(find(4, 0, 0, 1),
              (Names{"IMG_0000.jpg", "img_0003.JPG", "IMG_0005.jpg", "IMG_0012.jpg", "IMG_0020.jpg", "IMG_x.jpg"}));
    EXPECT_EQ(find(4, 0, 5, 0), (Names{"IMG_0000.jpg", "IMG_x.jpg", "img_0003.JPG", "IMG_0005.jpg"}));
    EXPECT_EQ(find(4, 5, 12, 0), (Names{"IMG_0005.jpg", "IMG_0012.jpg"}));
    EXPECT_EQ(find(4, 13, 0, 0), (Names{"IMG_0020.jpg"}));
    // Width 0: every name has the number 0, so a lower limit takes none.
    EXPECT_EQ(find(0, 10, 20, 0), Names{});
}

TEST(MaskedNameNumber, ParsesAtThePosition)
{
    EXPECT_EQ(MaskedNameNumber(u"IMG_0012.jpg", 4), 12);
    EXPECT_EQ(MaskedNameNumber(u"IMG_x.jpg", 4), 0);
    EXPECT_EQ(MaskedNameNumber(u"IMG_0012.jpg", -1), 0);
    EXPECT_EQ(MaskedNameNumber(u"IMG_", 4), 0);
}

} // namespace
