// The folder path settings: loaded from what Python writes into the settings file, saved so that
// Python reads them back with no stale entries, and compared as lists.
#include "controls/options/options.h"
#include "tests/controls/optionstest.h"

namespace {

// The lists and folders are globals that outlive a test, so TearDown empties them before the base
// class cleans up. A path setting added to these tests has to be cleared here too.
class PathSettings : public OptionsTest {
protected:
    void TearDown() override
    {
        // Each name is an array of two lists, and both slots are emptied because the tests fill
        // slot 1 as well as slot 0.
        for (FolderList *lists : {ImageFilePaths, GraphicFilePaths, BackgroundFilePaths, TemplateFilePaths})
            lists[0].clear(), lists[1].clear();
        DesignFilesFolder = DesignGraphicsFolder = ImageMasksFolder = CString();
        OptionsTest::TearDown();
    }
};

TEST_F(PathSettings, LoadingReadsEveryListAndFolderWithMissingEntriesEmpty)
{
    // Count alone decides the length: Count 3 without Path2 gives three entries with an empty one
    // in the middle, Count 2 drops the stored Path3, and Count -4 gives an empty list although
    // Path1 exists.
    ASSERT_TRUE(runPython(withSettings(R"(
store('Paths\\Images', {'Count': 3, 'Path1': '/srv/a', 'Path3': '/srv/c'})
store('Paths\\Graphics', {'Count': 1, 'Path1': '/srv/logo'})
store('Paths\\Backgrounds', {'Count': 2, 'Path1': '/bg/1', 'Path2': '/bg/2', 'Path3': '/bg/stale'})
store('Paths\\Designs', {'Count': -4, 'Path1': '/never'})
store('Paths', {'Design Files': '/designs', 'Image Masks': '/masks'})
)")));
    ImageFilePaths[1] = {u"/database"};
    // The old entry shows that loading replaces slot 0, even when the result is an empty list.
    TemplateFilePaths[0] = {u"/old"};
    LoadPathSettings();
    EXPECT_EQ(ImageFilePaths[0], (FolderList{u"/srv/a", u"", u"/srv/c"}));
    EXPECT_EQ(ImageFilePaths[1], (FolderList{u"/database"})); // the database store's slot is not loaded
    EXPECT_EQ(GraphicFilePaths[0], (FolderList{u"/srv/logo"}));
    EXPECT_EQ(BackgroundFilePaths[0], (FolderList{u"/bg/1", u"/bg/2"}));
    EXPECT_EQ(TemplateFilePaths[0], FolderList());
    EXPECT_EQ(DesignFilesFolder, CString(u"/designs"));
    EXPECT_EQ(DesignGraphicsFolder, CString());
    EXPECT_EQ(ImageMasksFolder, CString(u"/masks"));
}

TEST_F(PathSettings, SavingLeavesNoStaleEntriesAndRoundTrips)
{
    // Five entries are stored first and two are saved over them, so Path3 to Path5 must be gone
    // for the exact comparison below to hold.
    ASSERT_TRUE(runPython(withSettings(R"(
store('Paths\\Designs', {'Count': 5, 'Path1': 'a', 'Path2': 'b', 'Path3': 'c', 'Path4': 'd', 'Path5': 'e'})
)")));
    TemplateFilePaths[0] = {u"/d/one", u"/d/Zwei é"};
    ImageFilePaths[0] = {u"/i"};
    // Only slot 0 is saved, so this entry in slot 1 must leave the stored Graphics count at 0.
    GraphicFilePaths[1] = {u"/database only"};
    DesignGraphicsFolder = u"/dg";
    SavePathSettings();
    EXPECT_TRUE(runPython(withSettings(R"(
assert settings('Paths\\Designs') == {'Count': 2, 'Path1': '/d/one', 'Path2': '/d/Zwei \u00e9'}, settings('Paths\\Designs')
assert types('Paths\\Designs')['Count'] == 'REG_DWORD'
assert settings('Paths\\Images') == {'Count': 1, 'Path1': '/i'}, settings('Paths\\Images')
assert settings('Paths\\Graphics') == {'Count': 0}, settings('Paths\\Graphics')
assert settings('Paths\\Backgrounds') == {'Count': 0}
assert settings('Paths') == {'Design Files': '', 'Design Graphics': '/dg', 'Image Masks': ''}, settings('Paths')
)")));
    const FolderList designs = TemplateFilePaths[0];
    // Emptying the globals first proves that the values compared afterwards come from the settings
    // and not from memory.
    TemplateFilePaths[0].clear();
    DesignGraphicsFolder = CString();
    LoadPathSettings();
    EXPECT_EQ(TemplateFilePaths[0], designs);
    EXPECT_EQ(DesignGraphicsFolder, CString(u"/dg"));
}

TEST(PathListsEqual, ComparesInOrderWithCase)
{
    struct Case {
        FolderList a, b;
        bool equal;
    } cases[] = {
        {{}, {}, true},
        {{u"/a", u"/b"}, {u"/a", u"/b"}, true},
        {{u"/a", u"/b"}, {u"/A", u"/b"}, false},
        {{u"/a", u"/b"}, {u"/b", u"/a"}, false},
        {{u"/a"}, {u"/a", u"/b"}, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PathListsEqual(c.a, c.b), c.equal);
}

} // namespace
