// The look-up table editor dialog through the real grid and editor control: its controls, the row
// shown first, New with a typed name (Enter ends only the edit) and a curve drawn, Up, Down, Remove
// and OK rebuilding the list; Cancel after edits; OK with no row shown; the output flag of New.
#include "images/lutsdlg.h"

#include "imagesdlgtest.h"

namespace {

using namespace dialogtest;
using namespace imagestest;
using Dlg = CLUTsDlg;

// Checks that the LUT editor works on rows of its own and rebuilds the caller's list only on OK.
// The fixture's list holds two tables, focusRow() makes a grid row the one shown, and shown() asks
// the editor control for its table, so curves are checked as the user would see them. idsOf()
// reads a list's order for the check after OK. Typing goes to the widget with the focus, so a test
// that types must call activate() first and let New open the name editor.
std::vector<CString> idsOf(const LUTList &list)
{
    std::vector<CString> ids;
    for (const LUTEntry &entry : list.Entries())
        ids.push_back(entry.Id);
    return ids;
}

class LutsDlgTest : public ImagesDialogTest {
protected:
    void SetUp() override
    {
        ImagesDialogTest::SetUp();
        // The last number is the height of the curve's middle point: 100 gives {0, 0}, {128, 100},
        // {255, 255}.
        list.Add(tabled(u"idA", u"Alpha", 100));
        list.Add(tabled(u"idB", u"Beta", 160));
    }

    static bool enabled(Dlg &d, UINT id) { return d.GetDlgItem(id)->isEnabled(); }
    // Rows count from the heading, which is row 0, so entry 0 of the list is row 1.
    static void focusRow(Dlg &d, int row) { d.Grid().SetFocusCell(row, Dlg::ColName); }
    // The ComPtr holds the reference that GetLut hands out and releases it when the caller is
    // done. If the call fails, the failure is recorded and the pointer can be null.
    static ComPtr<ILut> shown(Dlg &d)
    {
        ComPtr<ILut> lut;
        EXPECT_EQ(d.Editor()->GetLut(lut.put()), S_OK);
        return lut;
    }
    // Without an active window Qt has no focus widget, and the key events of typeAndEnd() would
    // have no target.
    static void activate(Dlg &d)
    {
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
    }
    // The focus widget is looked up again for the Return, so the key follows if typing moved the
    // focus. Handling the waiting events lets the edit finish before the test goes on.
    static void typeAndEnd(const char *keys)
    {
        QTest::keyClicks(QApplication::focusWidget(), keys);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    LUTList list;
};

TEST_F(LutsDlgTest, ControlsAndTheRowShownFirst)
{
    // Kept so that the check below can compare pointers: the editor must show the list's own
    // object and not an equal one.
    const ComPtr<ILut> beta = list.GetAt(1).Lut;
    Dlg dlg(list, false, u"idB", nullptr);
    run<Dlg>(dlg, [&](Dlg &d) {
        EXPECT_EQ(d.windowTitle(), "Look Up Table (LUT) Editor");
        ExpectControls(d, Dlg::Template(),
                       {{Dlg::IDC_GRID, is<CGridCtrl>(), nullptr},
                        {Dlg::IDC_EDITOR, [](QWidget *w) { return w->findChild<imaging::LutCurveView *>(); }, nullptr},
                        {Dlg::IDC_NEW, is<QPushButton>(), "&New"},
                        {Dlg::IDC_REMOVE, is<QPushButton>(), "&Remove"},
                        {Dlg::IDC_UP, is<QPushButton>(), ""},
                        {Dlg::IDC_DOWN, is<QPushButton>(), ""},
                        {IDOK, is<QPushButton>(), "OK"},
                        {IDCANCEL, is<QPushButton>(), "Cancel"}});
        CGridCtrl &g = d.Grid();
        EXPECT_EQ(g.GetItemText(0, Dlg::ColName), CString("Description"));
        EXPECT_EQ(g.GetItemText(1, Dlg::ColName), CString("Alpha"));
        EXPECT_EQ(g.GetItemText(2, Dlg::ColName), CString("Beta"));
        // The id passed to the constructor picks the starting row: idB is entry 1 and so row 2.
        EXPECT_EQ(g.GetFocusRow(), 2);
        EXPECT_EQ(shown(d), beta);
        EXPECT_TRUE(enabled(d, Dlg::IDC_REMOVE));
        // Beta is the last row, so it can move up but not down. Alpha, the first, has it the other
        // way round.
        EXPECT_TRUE(enabled(d, Dlg::IDC_UP));
        EXPECT_FALSE(enabled(d, Dlg::IDC_DOWN));
        EXPECT_TRUE(enabled(d, Dlg::IDC_EDITOR));
        focusRow(d, 1);
        EXPECT_EQ(masterOf(shown(d).get()), (Points{{0, 0}, {128, 100}, {255, 255}}));
        EXPECT_FALSE(enabled(d, Dlg::IDC_UP));
        EXPECT_TRUE(enabled(d, Dlg::IDC_DOWN));
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(LutsDlgTest, NewNamedAndDrawnThenMovedAndARowRemoved)
{
    // Held from before the dialog, to tell at the end whether the untouched table is still the
    // same object.
    const ComPtr<ILut> alpha = list.GetAt(0).Lut;
    Dlg dlg(list, false, u"idB", nullptr);
    ASSERT_EQ(run<Dlg>(dlg,
                       [&](Dlg &d) {
                           CGridCtrl &g = d.Grid();
                           activate(d);
                           click(d.GetDlgItem(Dlg::IDC_NEW));
                           // The heading, the two old tables and the new one make 4 rows, and the
                           // new row goes to the end and takes the focus.
                           EXPECT_EQ(g.GetRowCount(false), 4);
                           EXPECT_EQ(g.GetFocusRow(), 3);
                           // A fresh table of the input kind, with the identity curves.
                           EXPECT_EQ(masterOf(shown(d).get()), (Points{{0, 0}, {255, 255}}));
                           // Going on without a name editor would send the keys elsewhere. The
                           // dialog is ended before leaving, since otherwise the modal loop would
                           // keep running.
                           if (!g.IsEditorFocused()) {
                               ADD_FAILURE() << "New opened no name editor";
                               return d.EndDialog(IDCANCEL);
                           }
                           typeAndEnd("Fresh");
                           EXPECT_TRUE(d.isVisible()) << "the Enter reached the dialog";
                           EXPECT_EQ(g.GetItemText(3, Dlg::ColName), CString("Fresh"));
                           // Adds a point to the identity curve, which then runs through {64,
                           // 100}.
                           clickCurve(d, {64, 100});

                           click(d.GetDlgItem(Dlg::IDC_UP)); // Alpha Fresh Beta
                           click(d.GetDlgItem(Dlg::IDC_UP)); // Fresh Alpha Beta
                           EXPECT_EQ(g.GetFocusRow(), 1);
                           EXPECT_FALSE(enabled(d, Dlg::IDC_UP));
                           click(d.GetDlgItem(Dlg::IDC_DOWN)); // Alpha Fresh Beta
                           EXPECT_EQ(g.GetFocusRow(), 2);
                           EXPECT_EQ(g.GetItemText(2, Dlg::ColName), CString("Fresh"));
                           // The drawn curve went with the row and comes back when it is shown again.
                           focusRow(d, 3);
                           // Beta shows its own curve, so the point drawn for Fresh stayed with
                           // Fresh.
                           EXPECT_EQ(masterOf(shown(d).get()), (Points{{0, 0}, {128, 160}, {255, 255}}));
                           // Removing the last row leaves no row shown, so Remove and the editor
                           // are disabled until another row takes the focus.
                           click(d.GetDlgItem(Dlg::IDC_REMOVE)); // Beta goes
                           EXPECT_EQ(g.GetRowCount(false), 3);
                           EXPECT_FALSE(enabled(d, Dlg::IDC_REMOVE));
                           EXPECT_FALSE(enabled(d, Dlg::IDC_EDITOR));
                           focusRow(d, 2);
                           // The point drawn before the moves is still there after the row changed
                           // places and another row was shown.
                           EXPECT_EQ(masterOf(shown(d).get()), (Points{{0, 0}, {64, 100}, {255, 255}}));
                           click(d.GetDlgItem(IDOK));
                       }),
              IDOK);
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetAt(0).Id, CString(u"idA"));
    EXPECT_EQ(list.GetAt(0).Name, CString(u"Alpha"));
    EXPECT_EQ(list.GetAt(0).Lut, alpha) << "an unchanged table stays the same object";
    const LUTEntry fresh = list.GetAt(1);
    EXPECT_EQ(fresh.Name, CString(u"Fresh"));
    // The id is made by the dialog, so its length is checked and not its text.
    EXPECT_EQ(fresh.Id.GetLength(), 22);
    // The false given to the constructor shows up twice: as 0 here and as the input kind of the
    // table itself.
    EXPECT_EQ(fresh.Output, 0);
    EXPECT_EQ(masterOf(fresh.Lut.get()), (Points{{0, 0}, {64, 100}, {255, 255}}));
    LONG kind = 0;
    ASSERT_TRUE(fresh.Lut);
    EXPECT_EQ(fresh.Lut->GetKind(&kind), S_OK);
    EXPECT_EQ(kind, LUT_KIND_INPUT);
    // Fresh was the row shown when OK was pressed, and its id is the answer.
    EXPECT_EQ(dlg.GetResultId(), fresh.Id);
}

TEST_F(LutsDlgTest, CancelAfterEditsLeavesTheList)
{
    // Copying the entries copies the pointers to the tables and not the curves. The loop below can
    // therefore show that the objects are the same but not that their points are, which the last
    // check covers.
    const std::vector<LUTEntry> before = list.Entries();
    Dlg dlg(list, false, u"idA", nullptr);
    ASSERT_EQ(run<Dlg>(dlg,
                       [&](Dlg &d) {
                           activate(d);
                           clickCurve(d, {200, 30}); // Alpha's curve
                           // The rows go from Alpha, Beta to Beta, Alpha, then Gone is added at
                           // the end, and removing row 1 takes Beta away. A list that followed any
                           // of these steps would fail the comparison.
                           click(d.GetDlgItem(Dlg::IDC_DOWN));
                           click(d.GetDlgItem(Dlg::IDC_NEW));
                           typeAndEnd("Gone");
                           focusRow(d, 1);
                           click(d.GetDlgItem(Dlg::IDC_REMOVE));
                           click(d.GetDlgItem(IDCANCEL));
                       }),
              IDCANCEL);
    const std::vector<LUTEntry> after = list.Entries();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].Id, before[i].Id);
        EXPECT_EQ(after[i].Name, before[i].Name);
        EXPECT_EQ(after[i].Lut, before[i].Lut);
    }
    EXPECT_EQ(masterOf(list.GetAt(0).Lut.get()), (Points{{0, 0}, {128, 100}, {255, 255}}));
}

TEST_F(LutsDlgTest, OkWithNoRowShownAnswersAnEmptyId)
{
    // An id that is in no row: nothing is shown, and OK keeps the rows in order.
    Dlg unknown(list, false, u"idZ", nullptr);
    ASSERT_EQ(run<Dlg>(unknown,
                       [](Dlg &d) {
                           EXPECT_FALSE(enabled(d, Dlg::IDC_REMOVE));
                           EXPECT_FALSE(enabled(d, Dlg::IDC_EDITOR));
                           click(d.GetDlgItem(IDOK));
                       }),
              IDOK);
    // With no row shown there is no table to name, so the answer is an empty id while the list
    // itself is kept.
    EXPECT_EQ(unknown.GetResultId(), CString());
    EXPECT_EQ(idsOf(list), (std::vector<CString>{u"idA", u"idB"}));

    // An empty list opened with an empty id must also get through OK, and stays empty.
    LUTList empty;
    Dlg none(empty, true, CString(), nullptr);
    ASSERT_EQ(run<Dlg>(none, [](Dlg &d) { click(d.GetDlgItem(IDOK)); }), IDOK);
    EXPECT_EQ(none.GetResultId(), CString());
    EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(LutsDlgTest, NewTakesTheOwnersOutputFlag)
{
    LUTList output;
    // The true is the output flag that New has to pass on to the tables it makes.
    Dlg dlg(output, true, CString(), nullptr);
    ASSERT_EQ(run<Dlg>(dlg,
                       [](Dlg &d) {
                           activate(d);
                           click(d.GetDlgItem(Dlg::IDC_NEW));
                           typeAndEnd("Print");
                           click(d.GetDlgItem(IDOK));
                       }),
              IDOK);
    ASSERT_EQ(output.GetCount(), 1u);
    const LUTEntry added = output.GetAt(0);
    // The flag must reach both the entry and the table's own kind, checked below.
    EXPECT_EQ(added.Output, 1);
    EXPECT_EQ(added.Name, CString(u"Print"));
    LONG kind = 0;
    ASSERT_TRUE(added.Lut);
    EXPECT_EQ(added.Lut->GetKind(&kind), S_OK);
    EXPECT_EQ(kind, LUT_KIND_OUTPUT);
    EXPECT_EQ(dlg.GetResultId(), added.Id);
}

} // namespace
