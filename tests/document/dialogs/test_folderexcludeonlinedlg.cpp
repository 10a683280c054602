// The folder exclude-online dialog: its controls, what the boxes show for given flags, the enabling
// of the list boxes by "Everything", and the flags OK makes (255, other bits kept, bit 8).
#include "document/dialogs/folderexcludeonlinedlg.h"

#include "dialogstest.h"

namespace {

using namespace dialogtest;
using ExcludeDlg = CFolderExcludeOnlineDlg;

// The order ties each box to its flag bit: index 0 is bit 0, index 1 is bit 1, index 2 is bit 2
// and index 3 is bit 4. The cases below index into this array, so reordering it changes what they
// expect.
const UINT kLists[] = {ExcludeDlg::IDC_SUBJECT_FOLDERS, ExcludeDlg::IDC_FAMILY_FOLDERS, ExcludeDlg::IDC_FOLDER_LIST,
                       ExcludeDlg::IDC_FOLDER_IMAGES};

class FolderExcludeOnline : public DialogTest {
protected:
    // Opens the dialog on `flags`, clicks `clicks` in order and presses OK (or Cancel); the flags after.
    DWORD edit(DWORD flags, std::vector<UINT> clicks, bool ok = true)
    {
        // The dialog object outlives its modal run, so the flags can be read from it after the
        // window has closed.
        ExcludeDlg dlg(flags);
        const int result = run<ExcludeDlg>(dlg, [&](ExcludeDlg &d) {
            // The order of clicks matters, because "Everything" decides whether the list boxes are
            // enabled: starting from 255 it has to be unchecked before a list box can be used.
            for (UINT id : clicks)
                click(d.GetDlgItem(id));
            // The closing button comes last, since it ends the modal run and gives `result` its
            // value.
            click(d.GetDlgItem(ok ? IDOK : IDCANCEL));
        });
        EXPECT_EQ(result, ok ? IDOK : IDCANCEL);
        return dlg.GetFlags();
    }
};

TEST_F(FolderExcludeOnline, ControlsOfTheTemplate)
{
    ExcludeDlg dlg(0);
    // Builds the controls without a modal run, which is enough for reading captions and types.
    dlg.EnsureBuilt();
    EXPECT_EQ(dlg.windowTitle(), "Folder exclude online");
    ExpectControls(dlg, ExcludeDlg::Template(),
                   {{ExcludeDlg::IDC_EVERYTHING, is<QCheckBox>(), "&Everything"},
                    {ExcludeDlg::IDC_SUBJECT_FOLDERS, is<QCheckBox>(), "Identify &subject folder list"},
                    {ExcludeDlg::IDC_FAMILY_FOLDERS, is<QCheckBox>(), "Identify &family folder list"},
                    {ExcludeDlg::IDC_FOLDER_LIST, is<QCheckBox>(), "Identify folder &list"},
                    {ExcludeDlg::IDC_FOLDER_IMAGES, is<QCheckBox>(), "Browsing for folder &images"},
                    {ExcludeDlg::IDC_SUBFOLDERS, is<QCheckBox>(), "Similarly exclude &all subfolders"},
                    {4323, is<QLabel>(), "Exclude folder(s) from:"},
                    {IDOK, is<QPushButton>(), "OK"},
                    {IDCANCEL, is<QPushButton>(), "Cancel"}});
}

TEST_F(FolderExcludeOnline, OpeningShowsTheFlags)
{
    struct Case {
        const char *what;
        DWORD flags;
        bool everything;
        bool lists[4];
        bool subfolders;
    };
    // 0x1013 & ~0x2 is 0x1011, that is bits 0, 4 and 12; bit 12 has no box and must not disturb
    // the display. With a low byte of 255 the list boxes show unchecked although their bits are
    // set, because "Everything" stands for them.
    const Case cases[] = {
        {"nothing", 0, false, {false, false, false, false}, false},
        {"bits 0 and 4 with others", 0x1013 & ~0x2u, false, {true, false, false, true}, false},
        {"bits 1, 2 and 8", 0x106, false, {false, true, true, false}, true},
        {"low byte 255", 0xFF, true, {false, false, false, false}, false},
        {"low byte 255 and bit 8", 0x1FF, true, {false, false, false, false}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ExcludeDlg dlg(c.flags);
        run<ExcludeDlg>(dlg, [&](ExcludeDlg &d) {
            EXPECT_EQ(checked(d.GetDlgItem(ExcludeDlg::IDC_EVERYTHING)), c.everything);
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(checked(d.GetDlgItem(kLists[i])), c.lists[i]) << i;
                // Enabling depends on "Everything" alone, not on which list bits are set.
                EXPECT_EQ(d.GetDlgItem(kLists[i])->isEnabled(), !c.everything) << i;
            }
            EXPECT_EQ(checked(d.GetDlgItem(ExcludeDlg::IDC_SUBFOLDERS)), c.subfolders);
            d.EndDialog(IDCANCEL);
        });
    }
}

TEST_F(FolderExcludeOnline, EverythingEnablesTheListsAtOnce)
{
    // Bit 0 alone is not "Everything", so the list boxes start enabled and the first click has to
    // grey them.
    ExcludeDlg dlg(0x1);
    run<ExcludeDlg>(dlg, [&](ExcludeDlg &d) {
        click(d.GetDlgItem(ExcludeDlg::IDC_EVERYTHING));
        for (UINT id : kLists)
            EXPECT_FALSE(d.GetDlgItem(id)->isEnabled()) << id;
        // The second click unchecks the box in the same open dialog; the lists must come back
        // without OK or a reopening.
        click(d.GetDlgItem(ExcludeDlg::IDC_EVERYTHING));
        for (UINT id : kLists)
            EXPECT_TRUE(d.GetDlgItem(id)->isEnabled()) << id;
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(FolderExcludeOnline, OkMakesTheFlags)
{
    struct Case {
        const char *what;
        DWORD flags;
        std::vector<UINT> clicks;
        DWORD expected;
    };
    // Without "Everything", only bits 0, 1, 2, 4 and 8 are rewritten. 0xF0E9 has bit 0 set, so
    // clicking the first two boxes clears bit 0 and sets bit 1, giving 0xF0EA. From 0xFF,
    // unchecking "Everything" leaves the four lists unchecked (0xE8), and ticking the third adds
    // bit 2, giving 0xEC.
    const Case cases[] = {
        {"all four boxes give 255", 0, {kLists[0], kLists[1], kLists[2], kLists[3]}, 0xFF},
        {"all four boxes drop the other bits", 0x3008, {kLists[0], kLists[1], kLists[2], kLists[3]}, 0xFF},
        {"Everything drops the other bits", 0x3001, {ExcludeDlg::IDC_EVERYTHING}, 0xFF},
        {"Everything with subfolders", 0x2, {ExcludeDlg::IDC_EVERYTHING, ExcludeDlg::IDC_SUBFOLDERS}, 0x1FF},
        {"bits other than 0, 1, 2, 4, 8 are kept", 0xF0E9, {kLists[0], kLists[1]}, 0xF0EA},
        {"bit 4 set and bit 8 cleared", 0x1A100, {kLists[3], ExcludeDlg::IDC_SUBFOLDERS}, 0x1A010},
        {"255 unchecked keeps bits 3, 5, 6, 7", 0xFF, {ExcludeDlg::IDC_EVERYTHING, kLists[2]}, 0xEC},
        {"nothing clicked", 0x40012, {}, 0x40012},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(edit(c.flags, c.clicks), c.expected);
    }
}

TEST_F(FolderExcludeOnline, FourBoxesShowAsEverythingNextTime)
{
    // Four separate ticks store 0xFF, the same value "Everything" stores, so the next opening
    // can't tell the two apart.
    const DWORD stored = edit(0, {kLists[0], kLists[1], kLists[2], kLists[3]});
    ExcludeDlg dlg(stored);
    run<ExcludeDlg>(dlg, [](ExcludeDlg &d) {
        EXPECT_TRUE(checked(d.GetDlgItem(ExcludeDlg::IDC_EVERYTHING)));
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(FolderExcludeOnline, CancelKeepsTheFlags)
{
    // The same clicks with OK would give 0x1FF; Cancel must leave the 0x3 passed in.
    EXPECT_EQ(edit(0x3, {ExcludeDlg::IDC_EVERYTHING, ExcludeDlg::IDC_SUBFOLDERS}, false), 0x3u);
}

} // namespace
