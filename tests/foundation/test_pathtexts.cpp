/*
 * Pins the text rules for splitting, joining, cleaning and classifying paths, with nearly every
 * test looping over a table of inputs and expected results. The tables mix Windows and Unix forms,
 * often in one path, because both separators count wherever a path is taken apart. The tests share
 * no state and may run in any order. A changed expectation in one table usually touches its
 * neighbours, since the splitting, trimming and joining rules have to agree on where a separator
 * belongs.
 */
#include "foundation/text/pathtexts.h"

#include <gtest/gtest.h>

TEST(PathTexts, NameAndFolderParts)
{
    struct Case {
        const char *path, *fileName, *title, *extension, *directory;
    } cases[] = {
        {"C:\\a\\b\\", "b\\", "", "", "C:\\a\\b"},
        {"file.txt", "file.txt", "file", "txt", ""},
        {"C:\\x.dir\\file", "file", "file", "", "C:\\x.dir"},
        {"a.b.c", "a.b.c", "a.b", "c", ""},
        {"C:\\x", "x", "x", "", "C:"},
        {"C:x.tif", "x.tif", "x", "tif", "C"},
        {"/home/u/.profile", ".profile", ".profile", "profile", "/home/u"},
        {"/home/u/pics/", "pics/", "", "", "/home/u/pics"},
        {"photos/2024\\img.JPG", "img.JPG", "img", "JPG", "photos/2024"},
        {"\\x", "x", "x", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetFileName(c.path), c.fileName);
        EXPECT_EQ(GetFileTitle(c.path), c.title);
        EXPECT_EQ(GetFileExtension(c.path), c.extension);
        EXPECT_EQ(GetDirectory(c.path), c.directory);
    }
}

// Unlike GetDirectory, the folder keeps its separator, so folder and name put together give the
// input back: C: and b.tif make C:b.tif.
TEST(PathTexts, SplitPath)
{
    struct Case {
        const char *path, *folder, *name;
    } cases[] = {
        {"C:\\a\\b.tif", "C:\\a\\", "b.tif"},
        {"C:b.tif", "C:", "b.tif"},
        {"/tmp/dir/", "/tmp/dir/", ""},
        {"b.tif", "", "b.tif"},
    };
    for (const Case &c : cases) {
        // The first argument is both the input and the folder result. The name starts as "old" so
        // that /tmp/dir/, which has none, proves it is emptied and not just left alone.
        CString folder = c.path, name = "old";
        SplitPath(folder, name);
        EXPECT_EQ(folder, c.folder) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

// The added separator follows the path's own style: C:\a gets a backslash, /tmp/a and a bare a get
// a slash. One already there is not doubled, and an empty path stays empty, as a lone separator
// would mean the root.
TEST(PathTexts, SeparatorsAddedAndRemoved)
{
    struct Case {
        const char *path, *added, *removed;
    } cases[] = {
        {"", "", ""},
        {"C:", "C:\\", "C:"},
        {"C:\\a", "C:\\a\\", "C:\\a"},
        {"C:\\a\\", "C:\\a\\", "C:\\a"},
        {"/tmp/a", "/tmp/a/", "/tmp/a"},
        {"/tmp/a/", "/tmp/a/", "/tmp/a"},
        {"a", "a/", "a"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AddTrailingBackslash(c.path), c.added) << c.path;
        EXPECT_EQ(RemoveTrailingBackslash(c.path), c.removed) << c.path;
    }
}

// The joint gets exactly one separator whether both sides, one or neither bring it. A bare drive
// is the exception: C: and \b give C:b, which stays relative to the drive.
TEST(PathTexts, CombinePath)
{
    struct Case {
        const char *first, *second, *combined;
    } cases[] = {
        {"C:\\a", "b", "C:\\a\\b"},
        {"C:\\a\\", "\\b", "C:\\a\\b"},
        {"C:\\a\\", "b", "C:\\a\\b"},
        {"C:\\a", "\\b", "C:\\a\\b"},
        {"C:", "\\b", "C:b"},
        {"C:", "b", "C:b"},
        {"", "b", "b"},
        {"C:\\a", "", "C:\\a"},
        {"/srv/jobs", "job.gqv", "/srv/jobs/job.gqv"},
        {"/srv/jobs/", "/job.gqv", "/srv/jobs/job.gqv"},
        {"jobs", "2024\\a.gqv", "jobs\\2024\\a.gqv"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CombinePath(c.first, c.second), c.combined) << c.first << " + " << c.second;
}

TEST(PathTexts, MakeValidFileName)
{
    EXPECT_EQ(MakeValidFileName("a\"b\\c/d:e|f>g<h?i*j.k"), "a_b_c_d_e_f_g_h_i_j.k");
    EXPECT_EQ(NativePath("C:\\a/b\\c"), "C:/a/b/c");
}

TEST(PathTexts, PathKinds)
{
    // The flags are separate answers: \\server is absolute and still incomplete, since a UNC path
    // needs a non-empty server and share. \photos\a.jpg gets none of them, for it names no drive.
    struct Case {
        const char *path;
        bool absolute, driveRelative, incompleteUnc;
    } cases[] = {
        {"C:\\photos\\a.jpg", true, false, false},
        {"C:/photos/a.jpg", true, false, false},
        {"C:\\", true, false, false},
        {"C:", false, true, false},
        {"C:a.jpg", false, true, false},
        {"\\\\server\\share\\a.jpg", true, false, false},
        {"//server/share/a.jpg", true, false, false},
        {"\\\\server", true, false, true},
        {"\\\\server\\\\share", true, false, true},
        {"\\\\server\\share", true, false, false},
        {"\\\\\\share", true, false, true},
        {"\\\\", false, false, true},
        {"/home/studio/a.jpg", true, false, false},
        {"/", true, false, false},
        {"\\photos\\a.jpg", false, false, false},
        {"photos\\a.jpg", false, false, false},
        {"a.jpg", false, false, false},
        {"", false, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsAbsolutePath(c.path), c.absolute);
        EXPECT_EQ(IsDriveRelativePath(c.path), c.driveRelative);
        EXPECT_EQ(IsIncompleteUncPath(c.path), c.incompleteUnc);
    }
}

TEST(PathTexts, StripCurrentFolderPrefix)
{
    struct Case {
        const char *path, *stripped;
    } cases[] = {
        {".\\\\a.jpg", "a.jpg"},
        {".\\photos\\a.jpg", "photos\\a.jpg"},
        {"./photos/a.jpg", "photos/a.jpg"},
        {".", ""},
        {"..\\a.jpg", "..\\a.jpg"},
        {".profile", ".profile"},
        {"a\\.\\b", "a\\.\\b"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        CString path = c.path;
        // The function edits its argument and returns a reference to it; equal addresses show that
        // no copy comes back.
        EXPECT_EQ(&StripCurrentFolderPrefix(path), &path);
        EXPECT_EQ(path, c.stripped);
    }
}
