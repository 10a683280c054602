// The import setup dialogs through their controls: what they load from the settings, the quarter
// turn by position (270 degrees is 3 though its id comes before 180's), an unknown LUT id, the
// sharpen controls' enabling (their values still stored), a database job's preview box, the LUT
// editor over the settings' own list (kept on Cancel), and Cancel.
#include "images/importsetupdlg.h"

#include "images/lutsdlg.h"

#include "imagesdlgtest.h"

#include <QComboBox>

namespace {

using namespace dialogtest;
using namespace imagestest;
using Disk = CImagesFromDiskSetupDlg;
using Hot = CImagesFromHotSetupDlg;

// Works the import setup dialogs while they are modal, then looks at the settings object each was
// given. The fixture fills the disk settings with two tables and deliberate values, the dialog
// shows them in its controls, and OK writes the controls back to the same object. The lambdas run
// inside the modal loop and have to end it by OK, Cancel or EndDialog. The LUT editor is reached
// through a button and changes the settings' list directly, apart from the OK or Cancel of the
// dialog around it.
class ImportSetupDlgTest : public ImagesDialogTest {
protected:
    void SetUp() override
    {
        ImagesDialogTest::SetUp();
        // The first text is the id that the settings store, and the second is the name that the
        // combo box shows.
        disk.LutList.Add(tabled(u"lutA", u"Warm", 100));
        disk.LutList.Add(tabled(u"lutB", u"Cool", 150));
        disk.LUT = u"lutB";
        // Counts quarter turns, so 2 is 180 degrees.
        disk.Rotate = 2;
        disk.FlipVertical = true;
        // The values are the switch, the number chosen in list 1825 and the number typed in field
        // 1826.
        disk.Sharpen = {true, 5, 80};
        disk.Reference = false;
        disk.KeepPath = false;
    }

    static bool enabled(QWidget &d, UINT id) { return ui::GetDlgItem(&d, id)->isEnabled(); }
    static bool ticked(QWidget &d, UINT id) { return checked(ui::GetDlgItem(&d, id)); }
    // The disk dialog's id is used for the hot source dialog as well, so both have to give their
    // LUT box the same id.
    static QComboBox *luts(QWidget &d) { return qobject_cast<QComboBox *>(ui::GetDlgItem(&d, Disk::IDC_LUT)); }
    static QStringList lutTexts(QWidget &d)
    {
        QStringList texts;
        for (int i = 0; i < luts(d)->count(); ++i)
            texts << luts(d)->itemText(i);
        return texts;
    }

    ImagesFromDiskSettings disk;
};

TEST_F(ImportSetupDlgTest, DiskControlsShowTheSettings)
{
    Disk dlg(disk, false, nullptr);
    run<Disk>(dlg, [](Disk &d) {
        EXPECT_EQ(d.windowTitle(), "Images From Disk Setup");
        ExpectControls(
            d, Disk::Template(),
            {{1622, is<QRadioButton>(), "&0°"},
             {1623, is<QRadioButton>(), "&90°"},
             {1625, is<QRadioButton>(), "&180°"},
             {1624, is<QRadioButton>(), "2&70°"},
             {1702, is<QCheckBox>(), "&Vertical"},
             {1703, is<QCheckBox>(), "&Horizontal"},
             {1813, is<QComboBox>(), nullptr},
             {1814, is<QPushButton>(), ""},
             {1824, is<QCheckBox>(), "&Sharpen"},
             {1825, is<CMenuList>(), nullptr},
             {1826, is<QLineEdit>(), "80"},
             {1827, is<QCheckBox>(), "Import preview only, when printing or exporting access &original file"},
             {3154, is<QRadioButton>(), "&Remember the actual path of each image"},
             {3155, is<QRadioButton>(), "&Discard the path and search for images when required"},
             {3156, is<QLabel>(), "(set the search path(s) for images in kqAdmin or Options)"},
             {IDOK, is<QPushButton>(), "OK"},
             {IDCANCEL, is<QPushButton>(), "Cancel"}});
        EXPECT_TRUE(ticked(d, 1625)); // Rotate 2: the third button
        EXPECT_TRUE(ticked(d, 1702));
        EXPECT_FALSE(ticked(d, 1703));
        EXPECT_EQ(lutTexts(d), (QStringList{"[none]", "Warm", "Cool"}));
        // Row 0 is "[none]", so entry 1 of the list, Cool, stands at row 2.
        EXPECT_EQ(luts(d)->currentIndex(), 2);
        EXPECT_TRUE(ticked(d, 1824));
        EXPECT_EQ(static_cast<CMenuList *>(d.GetDlgItem(1825))->GetSelectedInt(), 5);
        EXPECT_TRUE(enabled(d, 1825) && enabled(d, 1826));
        EXPECT_FALSE(ticked(d, 1827));
        // The path choice is shown even while it is disabled: it comes from KeepPath, and the
        // enabling follows box 1827.
        EXPECT_TRUE(ticked(d, 3155));
        for (UINT id : {3154u, 3155u, 3156u})
            EXPECT_FALSE(enabled(d, id)) << id;
        // Ticking the preview box frees the path controls at once, without waiting for OK.
        click(d.GetDlgItem(1827));
        for (UINT id : {3154u, 3155u, 3156u})
            EXPECT_TRUE(enabled(d, id)) << id;
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(ImportSetupDlgTest, OkWritesTheTurnByPositionAndTheSharpenValuesEvenWhenOff)
{
    // Ids and turns part ways at the end: counting from 1622 would give 3 for the 180 degree
    // button and 2 for the 270 degree one, where the settings need 2 and 3.
    const struct {
        UINT radio;
        int rotate;
    } turns[] = {{1622, 0}, {1623, 1}, {1625, 2}, {1624, 3}};
    // The passes share one settings object, so each dialog opens on what the pass before it
    // stored.
    for (const auto &t : turns) {
        SCOPED_TRACE(t.radio);
        Disk dlg(disk, false, nullptr);
        ASSERT_EQ(run<Disk>(dlg,
                            [&](Disk &d) {
                                click(d.GetDlgItem(t.radio));
                                click(d.GetDlgItem(1703));
                                // Row 1 is Warm, whose id lutA is what OK must store.
                                luts(d)->setCurrentIndex(1);
                                // Both sharpen values are changed while their controls are still
                                // enabled. Sharpening is switched off only afterwards.
                                static_cast<CMenuList *>(d.GetDlgItem(1825))->SelectValue(MenuListInt(7));
                                d.SetDlgItemText(1826, u"65");
                                click(d.GetDlgItem(1824)); // sharpen off
                                EXPECT_FALSE(enabled(d, 1825));
                                EXPECT_FALSE(enabled(d, 1826));
                                // The preview box has to be ticked first, since a disabled radio
                                // button would ignore the click that follows.
                                click(d.GetDlgItem(1827));
                                click(d.GetDlgItem(3154));
                                click(d.GetDlgItem(IDOK));
                            }),
                  IDOK);
        EXPECT_EQ(disk.Rotate, t.rotate);
        EXPECT_TRUE(disk.FlipHorizontal);
        EXPECT_EQ(disk.LUT, CString(u"lutA"));
        // Switching sharpening off clears the flag alone, and the 7 and 65 entered before it are
        // kept.
        EXPECT_EQ(disk.Sharpen, (SharpenValues{false, 7, 65}));
        EXPECT_TRUE(disk.Reference);
        EXPECT_TRUE(disk.KeepPath);
        // Back for the next turn.
        disk.FlipHorizontal = false;
        disk.Reference = false;
        // These boxes are clicked and not set, so each pass must find them in the same state: with
        // sharpening left off, the next click would turn it on. The LUT and the path choice need
        // no reset, as they are set outright.
        disk.Sharpen.On = true;
    }
}

TEST_F(ImportSetupDlgTest, AnUnknownLutShowsNoneAndOkClearsIt)
{
    disk.LUT = u"LUTB"; // compared with regard to case
    Disk dlg(disk, false, nullptr);
    ASSERT_EQ(run<Disk>(dlg,
                        [](Disk &d) {
                            EXPECT_EQ(luts(d)->currentIndex(), 0);
                            click(d.GetDlgItem(IDOK));
                        }),
              IDOK);
    // OK stores the id of the row shown, so the unknown id is lost even though the user never
    // touched the box.
    EXPECT_EQ(disk.LUT, CString());
}

TEST_F(ImportSetupDlgTest, ADatabaseJobTicksAndDisablesThePreviewBoxAndKeepsReference)
{
    // The second argument marks a database job.
    Disk dlg(disk, true, nullptr);
    ASSERT_EQ(run<Disk>(dlg,
                        [](Disk &d) {
                            EXPECT_TRUE(ticked(d, 1827));
                            EXPECT_FALSE(enabled(d, 1827));
                            for (UINT id : {3154u, 3155u, 3156u})
                                EXPECT_TRUE(enabled(d, id)) << id;
                            click(d.GetDlgItem(IDOK));
                        }),
              IDOK);
    // The tick was for show: the stored flag was false before and OK leaves it false.
    EXPECT_FALSE(disk.Reference);
}

TEST_F(ImportSetupDlgTest, CancelChangesNothingButWhatTheLutEditorDid)
{
    Disk dlg(disk, false, nullptr);
    ASSERT_EQ(run<Disk>(dlg,
                        [this](Disk &d) {
                            // This and the next click would change Rotate and FlipVertical if
                            // Cancel wrote anything.
                            click(d.GetDlgItem(1623));
                            click(d.GetDlgItem(1702));
                            // The handler must be in place before button 1814 is clicked, because
                            // that click returns only when the editor has closed.
                            onNextModal([](QWidget &editor) {
                                auto &luts = static_cast<CLUTsDlg &>(editor);
                                EXPECT_EQ(luts.Grid().GetFocusRow(), 2); // the selected Cool
                                click(luts.GetDlgItem(CLUTsDlg::IDC_NEW));
                                // The keys go to whatever has the focus, here the name editor that
                                // New opened. The Return ends that edit, and the editor dialog
                                // still needs its own OK.
                                QTest::keyClicks(QApplication::focusWidget(), "Night");
                                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                                click(luts.GetDlgItem(IDOK));
                            });
                            click(d.GetDlgItem(1814));
                            // The list filled again with the new entry selected.
                            EXPECT_EQ(lutTexts(d), (QStringList{"[none]", "Warm", "Cool", "Night"}));
                            EXPECT_EQ(luts(d)->currentIndex(), 3);
                            // The new entry is in the settings before the setup dialog has ended,
                            // which is why Cancel cannot take it back.
                            EXPECT_EQ(disk.LutList.GetCount(), 3u);
                            click(d.GetDlgItem(IDCANCEL));
                        }),
              IDCANCEL);
    EXPECT_EQ(disk.Rotate, 2);
    EXPECT_TRUE(disk.FlipVertical);
    // The box showed Night when the dialog was cancelled, but the chosen id is written only by OK.
    EXPECT_EQ(disk.LUT, CString(u"lutB"));
    ASSERT_EQ(disk.LutList.GetCount(), 3u);
    EXPECT_EQ(disk.LutList.GetAt(2).Name, CString(u"Night"));
}

TEST_F(ImportSetupDlgTest, TheHotSourceDialogEditsItsSettings)
{
    ImagesFromHotSettings hot;
    hot.LutList.Add(tabled(u"h1", u"Studio", 90));
    hot.Rotate = 5; // out of range: no button is chosen, and OK writes 0
    Hot dlg(hot, nullptr);
    ASSERT_EQ(run<Hot>(dlg,
                       [](Hot &d) {
                           EXPECT_EQ(d.windowTitle(), "Images From Hot Source Setup");
                           // A hot source has no preview box, so the lookup gives null.
                           EXPECT_EQ(d.GetDlgItem(1827), nullptr);
                           EXPECT_FALSE(ticked(d, 1824));
                           EXPECT_FALSE(enabled(d, 1825));
                           EXPECT_EQ(lutTexts(d), (QStringList{"[none]", "Studio"}));
                           luts(d)->setCurrentIndex(1);
                           click(d.GetDlgItem(1824));
                           EXPECT_TRUE(enabled(d, 1825));
                           click(d.GetDlgItem(IDOK));
                       }),
              IDOK);
    // The 5 matched no button and none was clicked, so OK stores 0 in its place.
    EXPECT_EQ(hot.Rotate, 0);
    EXPECT_EQ(hot.LUT, CString(u"h1"));
    // Only the switch was clicked. The 3 and the 100 were not entered here, they are what a dialog
    // over fresh settings gives back.
    EXPECT_EQ(hot.Sharpen, (SharpenValues{true, 3, 100}));
}

// Pictures of the three dialogs for a person to look at (ctest ImagesDialogsUnderXvfb writes them to
// build/screenshots/images).
class Screenshots : public ImportSetupDlgTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R ImagesDialogsUnderXvfb";
        ImportSetupDlgTest::SetUp();
    }
    // Ends the dialog by Cancel, so taking a picture leaves the shared settings as they were for
    // the next dialog.
    template <class D> void shoot(D &dialog, const char *name, const QStringList &texts)
    {
        run<D>(dialog, [name, texts](D &d) {
            Screenshot(d, name, texts);
            d.EndDialog(IDCANCEL);
        });
    }
};

TEST_F(Screenshots, TheThreeDialogs)
{
    CLUTsDlg luts(disk.LutList, false, u"lutB", nullptr);
    shoot(luts, "luts.png", {"Look Up Table (LUT) Editor", "New", "Remove", "Input table"});
    Disk setup(disk, false, nullptr);
    shoot(setup, "disk-setup.png", {"Images From Disk Setup", "Mirror:", "Sharpen", "Kernel", "Strength"});
    ImagesFromHotSettings hot;
    Hot hotSetup(hot, nullptr);
    shoot(hotSetup, "hot-setup.png", {"Images From Hot Source Setup", "Rotate", "Apply LUT"});
}

} // namespace
