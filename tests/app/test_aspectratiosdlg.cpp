// The aspect-ratio guides dialog through the real grid: its controls and rows, a locked guide that
// is neither removed nor moved (and nothing moves above it) while its On box still changes, the trim
// box and OK, New with a typed description and Enter, number cells typed into, a cell that is not a
// whole number, the colour swatches and the colour dialog, the solid-lines choice in the settings
// file, the dialog reached through a job file's store, and a picture of it with a locked row.
#include "app/aspectratiosdlg.h"

#include "controls/options/options.h"
#include "platform/graphics/dc.h"
#include "platform/ui/window/keys.h"

#include "tests/document/dialogs/dialogstest.h"

#include <QApplication>
#include <QColorDialog>
#include <QTimer>

#include <functional>

namespace {

using namespace dialogtest;
using Dlg = CAspectRatiosDlg;
using Names = std::vector<std::string>;

// Colours are COLORREF values with red in the lowest byte: 0x000000FF is red and 0x00FF0000 is
// blue.
CAspectRatioGuide guide(const char *id, const char *description, LONG x, LONG y, COLORREF colour, bool on,
                        bool locked = false)
{
    CAspectRatioGuide g;
    g.Locked = locked;
    g.Id = CString(id);
    g.Description = CString(description);
    g.X = x;
    g.Y = y;
    g.Color = colour;
    g.IsOn = on;
    return g;
}

// A workspace's locked guide first, then three of the job's own; a trim and a changed head guide.
CAspectRatios sample()
{
    CAspectRatios r;
    // Row 0 of the grid holds the headings, so a guide at index n is shown in row n + 1: "Studio
    // 8:10" in row 1, "4:5" in row 2, "5:7" in row 3 and "2:3" in row 4. The tests below count on
    // this order.
    r.AddGuide(guide("W1", "Studio 8:10", 8, 10, 0x00FF0000, true, true));
    r.AddGuide(guide("J1", "4:5", 4, 5, 0x000000FF, true));
    r.AddGuide(guide("J2", "5:7", 5, 7, 0x0000FFFF, false));
    r.AddGuide(guide("J3", "2:3", 2, 3, 0x0040FF00, true));
    r.ImageTrim.IsOn = true;
    r.ImageTrim.X = 4;
    r.ImageTrim.Y = 5;
    r.HeadGuide.IsOn = true;
    r.HeadGuide.Top = 0.1f;
    return r;
}

// Gives the guides' order as one list, so a single comparison catches a guide that was moved, lost
// or added.
std::vector<CString> descriptions(const CAspectRatios &r)
{
    std::vector<CString> texts;
    for (const CAspectRatioGuide &g : r.Guides)
        texts.push_back(g.Description);
    return texts;
}

// The choice of line style lives in the global options and not in the guides, so each test starts
// from dotted and the earlier value is put back afterwards.
class AspectRatiosDlgTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        m_solid = GetOptions().record.SolidARLines;
        GetOptions().record.SolidARLines = false;
    }
    void TearDown() override { GetOptions().record.SolidARLines = m_solid; }

    static bool enabled(Dlg &d, UINT id) { return d.GetDlgItem(id)->isEnabled(); }
    // Moving the focus is what makes the dialog set Remove, Up and Down for a row. The tests read
    // the buttons straight after this call, so the dialog has to update them within it and not in
    // a later event.
    static void focusRow(Dlg &d, int row) { d.Grid().SetFocusCell(row, Dlg::ColDescription); }
    // Activates the dialog and opens the editor of a cell as a click does; false, with a failure,
    // when no editor opened.
    static bool editCell(Dlg &d, int row, int col)
    {
        // Qt reports a focus widget only while a window of the application is active, and
        // typeAndEnd sends its keys to that widget.
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        d.Grid().SetFocusCell(row, col);
        d.Grid().OnEditCell(row, col, VK_LBUTTON);
        if (d.Grid().IsEditorFocused())
            return true;
        ADD_FAILURE() << "no editor opened";
        return false;
    }
    // Types `keys` into the open editor and ends the edit with `end`.
    static void typeAndEnd(const char *keys, Qt::Key end)
    {
        // The keys go to whatever has the focus, so an editor must be open before this is called.
        // The focus is looked up again for the ending key, and the pending events are run so that
        // the edit is over when the caller checks the cell.
        QTest::keyClicks(QApplication::focusWidget(), keys);
        QTest::keyClick(QApplication::focusWidget(), end);
        QCoreApplication::processEvents();
    }

    // The dialog works on this object and OK writes its result back here. A test that runs several
    // cases from the sample makes its own copy instead.
    CAspectRatios ratios = sample();

private:
    bool m_solid = false;
};

TEST_F(AspectRatiosDlgTest, ControlsAndRows)
{
    Dlg dlg(ratios, nullptr);
    run<Dlg>(dlg, [](Dlg &d) {
        EXPECT_EQ(d.windowTitle(), "Aspect Ratio Guides");
        // The numbers are written out and not taken from the dialog's constants, so a changed
        // control id fails here. The two buttons with empty text show only an icon, which is
        // checked further down.
        ExpectControls(d, Dlg::Template(),
                       {{3468, is<QCheckBox>(), "&Trim images to an aspect ratio of"},
                        {3469, is<QLineEdit>(), "4"},
                        {3470, is<QLineEdit>(), "5"},
                        {3738, is<QRadioButton>(), "&dotted"},
                        {3739, is<QRadioButton>(), "&solid"},
                        {1105, is<CGridCtrl>(), nullptr},
                        {1102, is<QPushButton>(), ""},
                        {1103, is<QPushButton>(), ""},
                        {1106, is<QPushButton>(), "&New"},
                        {1107, is<QPushButton>(), "&Remove"},
                        {IDOK, is<QPushButton>(), "OK"},
                        {IDCANCEL, is<QPushButton>(), "Cancel"}});
        EXPECT_TRUE(checked(d.GetDlgItem(Dlg::IDC_DOTTED)));
        for (UINT id : {Dlg::IDC_UP, Dlg::IDC_DOWN})
            EXPECT_FALSE(qobject_cast<QPushButton *>(d.GetDlgItem(id))->icon().isNull());

        CGridCtrl &g = d.Grid();
        // Four guides and the heading row make 5 rows; the five headed columns follow column 0,
        // which makes 6.
        ASSERT_EQ(g.GetRowCount(false), 5);
        ASSERT_EQ(g.GetColumnCount(), 6);
        const char *headings[] = {"Description", "Width", "Height", "Color", "On"};
        for (int col = 1; col <= 5; ++col)
            EXPECT_EQ(g.GetItemText(0, col), CString(headings[col - 1]));
        EXPECT_EQ(g.GetItemText(3, Dlg::ColDescription), CString("5:7"));
        // Widths, heights and colours are held as int32_t values and the On cell as a bool, not as
        // text. Row 3 is "5:7", the guide in the sample that is off.
        EXPECT_EQ(g.GetItemValue(3, Dlg::ColWidth), Variant(int32_t(5)));
        EXPECT_EQ(g.GetItemValue(3, Dlg::ColHeight), Variant(int32_t(7)));
        EXPECT_EQ(g.GetItemValue(3, Dlg::ColColor), Variant(int32_t(0x0000FFFF)));
        EXPECT_EQ(g.GetItemValue(3, Dlg::ColOn), Variant(false));
        // Columns 0 to 4 are closed to editing in the locked row 1 but open in row 2, which shows
        // that the lock and not the column decides. The On column, number 5, is left out and stays
        // open in the locked row as well.
        for (int col = 0; col < 5; ++col) {
            SCOPED_TRACE(col);
            EXPECT_TRUE(g.IsItemReadOnly(1, col));
            EXPECT_FALSE(g.IsItemReadOnly(2, col));
        }
        EXPECT_FALSE(g.IsItemReadOnly(1, Dlg::ColOn));
        d.EndDialog(IDCANCEL);
    });
}

// The rows start as Studio 8:10, 4:5, 5:7, 2:3. Down on row 2 gives Studio 8:10, 5:7, 4:5, 2:3,
// and Remove on row 3 then leaves Studio 8:10, 5:7, 2:3.
TEST_F(AspectRatiosDlgTest, ALockedGuideStaysWhereItIsButItsOnBoxChanges)
{
    Dlg dlg(ratios, nullptr);
    // Copied before the dialog runs, because OK writes into the same object.
    const CHeadGuide head = ratios.HeadGuide;
    EXPECT_EQ(run<Dlg>(dlg,
                       [](Dlg &d) {
                           CGridCtrl &g = d.Grid();
                           focusRow(d, 1);
                           EXPECT_FALSE(enabled(d, Dlg::IDC_REMOVE));
                           EXPECT_FALSE(enabled(d, Dlg::IDC_UP));
                           EXPECT_FALSE(enabled(d, Dlg::IDC_DOWN));
                           // Nothing moves above the locked row.
                           focusRow(d, 2);
                           EXPECT_TRUE(enabled(d, Dlg::IDC_REMOVE));
                           EXPECT_FALSE(enabled(d, Dlg::IDC_UP));
                           EXPECT_TRUE(enabled(d, Dlg::IDC_DOWN));
                           // The focus travels with the moved guide to row 3, so the Remove below
                           // takes "4:5". Up becomes available there because the row above, "5:7",
                           // is not locked.
                           click(d.GetDlgItem(Dlg::IDC_DOWN));
                           EXPECT_EQ(g.GetItemText(3, Dlg::ColDescription), CString("4:5"));
                           EXPECT_EQ(g.GetFocusRow(), 3);
                           EXPECT_TRUE(enabled(d, Dlg::IDC_UP));
                           click(d.GetDlgItem(Dlg::IDC_REMOVE));
                           EXPECT_EQ(g.GetRowCount(false), 4);
                           // The locked guide's On box still changes.
                           g.OnEditCell(1, Dlg::ColOn, VK_LBUTTON);
                           // The guide starts switched on, so one click on its box gives false.
                           EXPECT_EQ(g.GetItemValue(1, Dlg::ColOn), Variant(false));
                           click(d.GetDlgItem(IDOK));
                       }),
              IDOK);
    EXPECT_EQ(descriptions(ratios), (std::vector<CString>{CString("Studio 8:10"), CString("5:7"), CString("2:3")}));
    EXPECT_TRUE(ratios.Guides[0].Locked);
    EXPECT_FALSE(ratios.Guides[0].IsOn);
    EXPECT_FALSE(ratios.Guides[1].Locked);
    // After OK no guide carries an Id, neither the locked one nor the job's own. The description
    // in the message tells which guide failed.
    for (const CAspectRatioGuide &g : ratios.Guides)
        EXPECT_TRUE(g.Id.IsEmpty()) << g.Description.qstring().toStdString();
    EXPECT_EQ(ratios.Guides[2].X, 2);
    EXPECT_EQ(ratios.Guides[2].Color, 0x0040FF00u);
    // The head guide has to come through OK byte for byte, although the guides beside it were
    // changed.
    EXPECT_EQ(std::memcmp(&ratios.HeadGuide, &head, sizeof head), 0);
}

TEST_F(AspectRatiosDlgTest, TheTrimBoxWithAnEmptyWidthDisablesOk)
{
    Dlg dlg(ratios, nullptr);
    EXPECT_EQ(run<Dlg>(dlg,
                       [](Dlg &d) {
                           EXPECT_TRUE(enabled(d, IDOK));
                           // The trim box is ticked in the sample, so its width is needed and
                           // clearing it has to disable OK at once.
                           qobject_cast<QLineEdit *>(d.GetDlgItem(Dlg::IDC_TRIM_X))->setText(QString());
                           EXPECT_FALSE(enabled(d, IDOK));
                           // Unticking the box means the sizes no longer count, so OK returns
                           // although the width is still empty.
                           click(d.GetDlgItem(Dlg::IDC_TRIM));
                           EXPECT_TRUE(enabled(d, IDOK));
                           EXPECT_FALSE(enabled(d, Dlg::IDC_TRIM_X));
                           EXPECT_FALSE(enabled(d, Dlg::IDC_TRIM_Y));
                           click(d.GetDlgItem(Dlg::IDC_SOLID));
                           click(d.GetDlgItem(IDOK));
                       }),
              IDOK);
    EXPECT_FALSE(ratios.ImageTrim.IsOn);
    // The empty width is stored as 0, while the height keeps its 5 even though trimming is now
    // off.
    EXPECT_EQ(ratios.ImageTrim.X, 0);
    EXPECT_EQ(ratios.ImageTrim.Y, 5);
    EXPECT_TRUE(GetOptions().record.SolidARLines);
}

TEST_F(AspectRatiosDlgTest, NewEditsItsDescriptionAndEnterEndsOnlyTheEdit)
{
    Dlg dlg(ratios, nullptr);
    EXPECT_EQ(run<Dlg>(dlg,
                       [](Dlg &d) {
                           CGridCtrl &g = d.Grid();
                           d.activateWindow();
                           EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
                           click(d.GetDlgItem(Dlg::IDC_NEW));
                           // The new guide is added below the others, as row 5, and takes the
                           // focus.
                           EXPECT_EQ(g.GetRowCount(false), 6);
                           EXPECT_EQ(g.GetFocusRow(), 5);
                           if (!g.IsEditorFocused()) {
                               ADD_FAILURE() << "New opened no editor";
                               // Without an editor the keys would go to some other control, so the
                               // dialog is ended here and the run returns IDCANCEL.
                               return d.EndDialog(IDCANCEL);
                           }
                           typeAndEnd("16:9", Qt::Key_Return);
                           EXPECT_TRUE(d.isVisible());
                           EXPECT_FALSE(g.IsEditorFocused());
                           EXPECT_EQ(g.GetItemText(5, Dlg::ColDescription), CString("16:9"));
                           // With no edit open, Enter presses OK.
                           QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                       }),
              IDOK);
    ASSERT_EQ(ratios.Guides.size(), 5u);
    // Only the description was typed, so the rest shows what a new guide starts with: 1 by 1,
    // black and switched on.
    const CAspectRatioGuide &added = ratios.Guides.back();
    EXPECT_EQ(added.Description, CString("16:9"));
    EXPECT_EQ(added.X, 1);
    EXPECT_EQ(added.Y, 1);
    EXPECT_EQ(added.Color, 0u);
    EXPECT_TRUE(added.IsOn);
}

// Typed into a number cell's editor and ended by Enter: only whole numbers are taken (anything else
// beeps and is dropped), and the Enter ends the edit, never the dialog.
TEST_F(AspectRatiosDlgTest, NumberCellsTakeWholeNumbersAndEnterEndsOnlyTheirEdit)
{
    // Rejected characters are dropped one at a time with a beep each, and the rest is kept. "1.5x"
    // loses the point and the x, giving 15 and 2 beeps; "e7" loses the e, giving 7 and 1 beep. A
    // minus sign is accepted, so negative numbers pass. What is typed replaces the old number: the
    // width 4 becomes 12, not 412.
    const struct Case {
        Dlg::Column col;
        const char *typed;
        int32_t value;
        int beeps;
    } cases[] = {
        {Dlg::ColWidth, "12", 12, 0},
        {Dlg::ColHeight, "1.5x", 15, 2},
        {Dlg::ColWidth, "-3", -3, 0},
        {Dlg::ColHeight, "e7", 7, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        CAspectRatios edited = sample();
        Dlg dlg(edited, nullptr);
        // The prompter belongs to the fixture and is shared by all the cases, so its count has to
        // start again for each.
        prompter.beeps = 0;
        EXPECT_EQ(run<Dlg>(dlg,
                           [&c](Dlg &d) {
                               CGridCtrl &g = d.Grid();
                               if (!editCell(d, 2, c.col))
                                   return d.EndDialog(IDCANCEL);
                               typeAndEnd(c.typed, Qt::Key_Return);
                               EXPECT_TRUE(d.isVisible());
                               EXPECT_FALSE(g.IsEditorFocused());
                               EXPECT_EQ(g.GetItemValue(2, c.col), Variant(c.value));
                               click(d.GetDlgItem(IDOK));
                           }),
                  IDOK);
        EXPECT_EQ(prompter.beeps, c.beeps);
        // Row 2 of the grid is the guide at index 1.
        const CAspectRatioGuide &g = edited.Guides[1];
        EXPECT_EQ(c.col == Dlg::ColWidth ? g.X : g.Y, c.value);
    }
}

// OK reads every row before it changes anything: a number cell without a whole number keeps the
// dialog open with the focus on that cell, and the guides as they were.
TEST_F(AspectRatiosDlgTest, ACellWithoutAWholeNumberKeepsTheDialogOpenAndTheGuides)
{
    // Each case spoils one cell and names the row and column where the focus must land when OK
    // refuses.
    const struct Case {
        const char *what;
        int row;
        Dlg::Column col;
        std::function<void(Dlg &)> spoil;
    } cases[] = {
        {"a width emptied in its editor", 4, Dlg::ColWidth,
         [](Dlg &d) {
             if (!editCell(d, 4, Dlg::ColWidth))
                 return;
             // Tab ends the edit with nothing in the cell, which then holds an empty Variant and
             // not 0. That is how OK can tell a missing number from a real zero.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
             typeAndEnd("", Qt::Key_Tab);
             EXPECT_EQ(d.Grid().GetItemValue(4, Dlg::ColWidth), Variant());
         }},
        {"a height holding text", 3, Dlg::ColHeight,
         [](Dlg &d) { d.Grid().SetItemValue(3, Dlg::ColHeight, Variant(CString("seven"))); }},
        {"a colour holding text", 2, Dlg::ColColor,
         [](Dlg &d) { d.Grid().SetItemValue(2, Dlg::ColColor, Variant(CString("red"))); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CAspectRatios edited = sample();
        Dlg dlg(edited, nullptr);
        EXPECT_EQ(run<Dlg>(dlg,
                           [&c](Dlg &d) {
                               CGridCtrl &g = d.Grid();
                               c.spoil(d);
                               // The focus is first moved to a cell that no case spoils, so
                               // finding it on the spoiled cell afterwards can only be the work of
                               // the refused OK.
                               g.SetFocusCell(1, Dlg::ColOn);
                               click(d.GetDlgItem(IDOK));
                               QCoreApplication::processEvents();
                               EXPECT_TRUE(d.isVisible());
                               EXPECT_EQ(g.GetFocusRow(), c.row);
                               EXPECT_EQ(g.GetFocusColumn(), int(c.col));
                               d.EndDialog(IDCANCEL);
                           }),
                  IDCANCEL);
        ASSERT_EQ(descriptions(edited), descriptions(sample()));
        // An accepted OK leaves the Ids empty, so an Id that is still "J1" shows that the guides
        // were not rewritten. The spoiled width of the last guide is likewise still 2.
        EXPECT_EQ(edited.Guides[1].Id, CString("J1"));
        EXPECT_EQ(edited.Guides[3].X, 2);
    }
}

TEST_F(AspectRatiosDlgTest, ColourCellsAreSwatchesEditedThroughTheColourDialog)
{
    Dlg dlg(ratios, nullptr);
    // This handler stands in for the user when the colour dialog comes up. The cast is unchecked,
    // so no other kind of dialog may open in this test.
    prompter.onDialog = [](QDialog &box) {
        static_cast<QColorDialog &>(box).setCurrentColor(QColor(0, 128, 255));
        box.accept();
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(run<Dlg>(dlg,
                       [](Dlg &d) {
                           CGridCtrl &g = d.Grid();
                           CRect cell;
                           ASSERT_TRUE(g.GetCellRect(2, Dlg::ColColor, cell));
                           const QImage shot = g.grab().toImage();
                           // The base units hold the width in the low word and the height in the
                           // high word; a dialog unit is a quarter of the one and an eighth of the
                           // other. The probes lie 1.1 units inside the cell, cut to whole pixels:
                           // with base units of 8 by 16 both offsets are int(2.2) = 2.
                           const long base = ui::GetDialogBaseUnits();
                           const int dx = int(1.1 * (base & 0xFFFF) / 4), dy = int(1.1 * ((base >> 16) & 0xFFFF) / 8);
                           const int midX = (cell.left + cell.right) / 2, midY = (cell.top + cell.bottom) / 2;
                           // The swatch fills the middle of the cell in the guide's red and leaves
                           // a white margin, probed at the left, top and right.
                           EXPECT_EQ(shot.pixelColor(midX, midY), QColor(255, 0, 0));
                           EXPECT_EQ(shot.pixelColor(cell.left + dx, midY), QColor(255, 255, 255));
                           EXPECT_EQ(shot.pixelColor(midX, cell.top + dy), QColor(255, 255, 255));
                           EXPECT_EQ(shot.pixelColor(cell.right - dx - 1, midY), QColor(255, 255, 255));

                           g.OnEditCell(2, Dlg::ColColor, VK_LBUTTON);
                           // RGB puts red lowest, so the picked colour is stored as 0x00FF8000.
                           EXPECT_EQ(g.GetItemValue(2, Dlg::ColColor), Variant(int32_t(RGB(0, 128, 255))));
                           click(d.GetDlgItem(IDOK));
                       }),
              IDOK);
    EXPECT_EQ(prompter.dialogs, 1);
    EXPECT_EQ(ratios.Guides[1].Color, RGB(0, 128, 255));
}

// The choice of solid lines as the settings file holds it, read by Python's json.
TEST_F(AspectRatiosDlgTest, SolidLinesAreStoredInTheSettingsFile)
{
    // The using line makes the inherited runPython callable from the test body.
    struct Profile : gqvtest::IsolatedSettings {
        using SettingsTest::runPython;
    } profile;
    // Solid comes first, so the dotted round starts from a stored 1 and has to replace it with 0;
    // a dialog that only ever switched the option on would fail there.
    for (const UINT choice : {Dlg::IDC_SOLID, Dlg::IDC_DOTTED}) {
        const bool solid = choice == Dlg::IDC_SOLID;
        SCOPED_TRACE(solid ? "solid" : "dotted");
        Dlg dlg(ratios, nullptr);
        EXPECT_EQ(run<Dlg>(dlg,
                           [choice](Dlg &d) {
                               click(d.GetDlgItem(choice));
                               click(d.GetDlgItem(IDOK));
                           }),
                  IDOK);
        // OK only puts the choice into the options in memory; the file read below is written by
        // this call.
        GetOptions().Save();
        // The %1 becomes 1 for solid and 0 for dotted. The script compares the whole entry, type
        // and data, and a failed assert ends Python with an error.
        EXPECT_TRUE(profile.runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
node = doc['roots']['HKEY_CURRENT_USER']
for part in ['Software', 'Brand', 'Product', 'Settings']:
    node = node['keys'][part]
value = node['values']['SolidARLines']
assert value == {'type': 'REG_DWORD', 'data': %1}, value
)")
                                          .arg(solid ? 1 : 0)));
    }
}

TEST_F(AspectRatiosDlgTest, HeadOvalSettingsStartAsTheViewsExpect)
{
    // No dialog has been opened here, so these are the starting values, and a change to one of
    // them has to be made here too.
    const HeadOvalSettings &s = GetHeadOvalSettings();
    EXPECT_EQ(s.OutlineStyle, 1);
    EXPECT_EQ(s.OutlineColor, 0xFFFFFFu);
    EXPECT_TRUE(s.Shading);
    EXPECT_EQ(s.ShadingPercent, 60);
}

// The dialog as the job file store reaches it: runs `act` on it once it shows.
class ThroughTheStore : public AspectRatiosDlgTest {
protected:
    void SetUp() override
    {
        AspectRatiosDlgTest::SetUp();
        host.aspectDialog = [](QWidget *parent, CAspectRatios &r) { return Dlg::Edit(r, parent); };
    }
    void whenShown(std::function<void(Dlg &)> act)
    {
        // EditAspectRatios does not return until the dialog closes, so the action has to be queued
        // before that call. The timer fires inside the dialog's own event loop, looks for a
        // visible dialog of this type and sets itself again every 10 ms until there is one.
        QTimer::singleShot(10, [this, act] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = dynamic_cast<Dlg *>(w); d && d->isVisible())
                    return act(*d);
            whenShown(act);
        });
    }
};

TEST_F(ThroughTheStore, OkChangesTheJobsGuidesOnce)
{
    // The same set of guides is read before and after. It must not be empty, because the action
    // clicks the On box in row 1.
    const size_t before = store().GetAspectRatios(-2).Guides.size();
    ASSERT_GT(before, 0u);
    whenShown([](Dlg &d) {
        d.Grid().OnEditCell(1, Dlg::ColOn, VK_LBUTTON);
        click(d.GetDlgItem(IDOK));
    });
    // Events from setting up the job are dropped, so the list below holds only what the edit
    // caused.
    events.names.clear();
    document->EditAspectRatios(nullptr);
    // The whole list is compared, so a second notice or one of another kind fails as well.
    EXPECT_EQ(events.names, (Names{"AspectRatiosChange"}));
    EXPECT_TRUE(store().IsModified());
    EXPECT_EQ(store().GetAspectRatios(-2).Guides.size(), before);
    EXPECT_FALSE(store().GetAspectRatios(-2).Guides[0].IsOn);

    ASSERT_TRUE(store().SaveJob());
    // The job file store's own tests' decoder of job files.
    QProcess python;
    // The saved file is decoded by a separate script, so the check does not lean on the store's
    // own reading of what it wrote.
    python.start("/usr/bin/python3",
                 {QString(TEST_SOURCE_DIR "/../filestore/jobfile.py"), "decode", path("dialogs.gqv").qstring()});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject decoded = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    const QJsonArray guides = decoded["@AspectRatios"]["settings"]["guides"].toArray();
    EXPECT_EQ(guides.size(), int(before));
}

TEST_F(ThroughTheStore, CancelLeavesTheJobUnmodified)
{
    // The same click as in the OK test, so the only difference between the two is the button that
    // ends the dialog.
    whenShown([](Dlg &d) {
        d.Grid().OnEditCell(1, Dlg::ColOn, VK_LBUTTON);
        click(d.GetDlgItem(IDCANCEL));
    });
    events.names.clear();
    document->EditAspectRatios(nullptr);
    EXPECT_TRUE(events.names.empty());
    EXPECT_FALSE(store().IsModified());
    EXPECT_TRUE(store().GetAspectRatios(-2).Guides[0].IsOn);
}

// A picture of the dialog for a person to look at (ctest AspectRatiosDialogUnderXvfb writes it to
// build/screenshots/dialogs67).
class AspectRatiosScreenshot : public DialogTest {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp before the base class has set anything up, and the test body does
        // not run.
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R AspectRatiosDialogUnderXvfb";
        DialogTest::SetUp();
    }
};

TEST_F(AspectRatiosScreenshot, WithALockedRow)
{
    CAspectRatios ratios;
    ratios.LoadDefaults();
    CAspectRatioGuide locked;
    locked.Locked = true;
    locked.Description = CString("Studio 8:10");
    locked.X = 8;
    locked.Y = 10;
    locked.Color = 0x00FF0000;
    // Placed in front of the default guides, the locked one becomes row 1 and the defaults follow
    // from row 2.
    ratios.Guides.insert(ratios.Guides.begin(), locked);
    CAspectRatiosDlg guides(ratios, nullptr);
    run<CAspectRatiosDlg>(guides, [&ratios](CAspectRatiosDlg &d) {
        Screenshot(d, "aspect-ratio-guides.png", {"Indicate the following guides:"});
        // Each guide's swatch in its colour, in the picture the X server shows.
        const QImage shot(qEnvironmentVariable("TESSALIN_SCREENSHOTS") + "/aspect-ratio-guides.png");
        CGridCtrl &grid = d.Grid();
        for (int row = 1; row < grid.GetRowCount(false); ++row) {
            SCOPED_TRACE(row);
            CRect cell;
            EXPECT_TRUE(grid.GetCellRect(row, CAspectRatiosDlg::ColColor, cell));
            // The cell's rectangle is relative to the grid's viewport while the picture shows the
            // whole dialog, so the point has to be mapped before its pixel is read.
            const QPoint middle = grid.viewport()->mapTo(&d, cell.toQRect().center());
            // The heading takes row 0, so row 1 is the locked guide at index 0.
            const COLORREF colour = ratios.Guides[size_t(row - 1)].Color;
            EXPECT_EQ(shot.pixelColor(middle), QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)));
        }
        d.EndDialog(IDCANCEL);
    });
}

} // namespace
