// The detail fields sheet driven through its real grid, list and text editors: its pages built from
// their template, the buttons around read-only rows, identifiers carried over renames, duplicate
// names and roles refused with the focus on the cell, types outside the offered list kept, only
// visited pages stored, the tags dialog after a check; and, registered by details mode, the whole
// way through the job file store's command, save and reopen, and the default fields in the profile.
#include "details/dialogs/detailsfieldsdlg.h"

#include "app/appfilestorehost.h"
#include "controls/grid/inplaceedit.h"
#include "controls/grid/inplacelist.h"
#include "details/dialogs/detailsfieldsppg.h"
#include "details/detailsstart.h"
#include "details/dialogs/detailstagsdlg.h"
#include "document/commands/documentcommands.h"
#include "document/detailfieldseditor.h"
#include "model/details/defaultdetails.h"
#include "platform/ui/window/cmdtarget.h"
#include "tests/controls/gridinput.h"
#include "tests/document/dialogs/dialogstest.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTimer>

namespace {

using namespace dialogtest;
using Sheet = CDetailsFieldsDlg;
using Page = CDetailsFieldsPpg;

// The default level 2 is the one whose rows the tests may edit. Fields given level 0 or 1 come up
// as read-only rows on the sheet, so the level chosen here decides what a test can do with the
// row.
CDetailsField Field(const char *id, const char *name, int type = DetailText, int special = SpecialNone, int level = 2)
{
    CDetailsField field;
    field.id = CString(id);
    field.name = CString(name);
    field.type = type;
    field.special = special;
    field.scope = level;
    return field;
}

CDetailsFields FieldsOf(std::initializer_list<CDetailsField> fields)
{
    CDetailsFields list;
    for (const CDetailsField &field : fields)
        list.Add(field);
    return list;
}

// The names in list order as UTF-8 standard strings, so that a whole list is compared in one
// expectation and a mismatch prints readably.
std::vector<std::string> NamesOf(const CDetailsFields &fields)
{
    std::vector<std::string> names;
    for (int i = 0; i < fields.GetCount(); ++i)
        names.push_back(fields.GetAt(i).name.toUtf8());
    return names;
}

// Works a page of a running sheet as a user does.
struct PageDriver {
    // The page belongs to the running sheet, so a driver is good only while that sheet is open. It
    // stays on its page when another tab is chosen; ask pageOf again after such a change.
    Page &page;

    CGridCtrl &grid() const { return page.Grid(); }
    // The middle of the cell in the coordinates of the grid's viewport, which is the widget the
    // mouse events go to.
    QPoint at(int row, int col) const
    {
        CRect rect;
        grid().GetCellRect(row, col, rect);
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    // The events are processed before returning, so that a focus change or an editor opened by the
    // click can be looked at straight away.
    void click(int row, int col) const
    {
        gridtest::press(grid().viewport(), at(row, col));
        gridtest::release(grid().viewport(), at(row, col));
        QCoreApplication::processEvents();
    }
    // Selects the row by its fixed cell.
    void focusRow(int row) const { click(row, 0); }
    // A click on a disabled or hidden button would have no effect and the test would fail later in
    // some other place, so the state is checked first. The assertion leaves only this method; the
    // caller carries on after a failure.
    void press(UINT id) const
    {
        QWidget *button = page.GetDlgItem(id);
        ASSERT_TRUE(button->isEnabled() && button->isVisible()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // Types `text` into the name editor that has the focus and ends it with Enter.
    static void typeIntoEditor(const QString &text)
    {
        // The editor is found by the keyboard focus, so this must follow directly on the action
        // that opened it. An empty text is allowed: nothing is typed and Enter ends the editor
        // with the name left empty.
        auto *edit = gridtest::focusedEditor<CInPlaceEdit>();
        ASSERT_TRUE(edit) << "no name editor";
        gridtest::type(edit, text);
        gridtest::key(edit, Qt::Key_Return, {}, "\r");
        gridtest::settle();
    }
    // One click on a name opens its editor.
    void rename(int row, const QString &text) const
    {
        click(row, Page::ColName);
        typeIntoEditor(text);
    }
    void add(const QString &name) const
    {
        // Adding a field opens the name editor of the new row at once, so no cell has to be
        // clicked in between. The new row is the last one.
        press(Page::IDC_ADD);
        typeIntoEditor(name);
    }
    // Opens the list of the cell and picks entry `index`.
    void choose(int row, int col, int index) const
    {
        click(row, col);
        auto *list = gridtest::focusedEditor<CInPlaceList>();
        ASSERT_TRUE(list) << "no list editor";
        // As many Up keys as there are entries reach the first entry from wherever the list
        // opened, provided Up stops there. Then `index` Down keys lead to the wanted one: in the
        // subjects' role list of 12 entries, 12 Up and 7 Down land on "email", with "[none]"
        // counted as 0.
        for (int i = 0; i < list->GetCount(); ++i)
            gridtest::key(list, Qt::Key_Up);
        for (int i = 0; i < index; ++i)
            gridtest::key(list, Qt::Key_Down);
        gridtest::key(list, Qt::Key_Return, {}, "\r");
        gridtest::settle();
    }
    std::vector<std::string> rows() const
    {
        // Row 0 is the heading, so field i of a list stands in row i + 1.
        std::vector<std::string> names;
        for (int row = 1; row < grid().GetRowCount(false); ++row)
            names.push_back(grid().GetItemText(row, Page::ColName).toUtf8());
        return names;
    }
    bool enabled(UINT id) const { return page.GetDlgItem(id)->isEnabled(); }
};

class DetailsFields : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        StartDetails();
        // The two fields of levels 0 and 1 are placed at rows 1 and 4, so that editable rows lie
        // below, between and above read-only ones. Lastname, Firstname, Season and Email each hold
        // a different role, which the duplicate tests run into.
        levels.itemFields = FieldsOf(
            {Field("G1", "School", DetailText, SpecialNone, 0), Field("F1", "Lastname", DetailText, SpecialLastName),
             Field("F2", "Firstname", DetailText, SpecialFirstName),
             Field("S1", "Season", DetailText, SpecialUnique, 1), Field("F3", "Email", DetailText, SpecialEmail)});
        levels.familyFields = FieldsOf({Field("M1", "Family code", DetailText, SpecialUnique)});
        levels.folderFields = FieldsOf({Field("R1", "Teacher"), Field("R2", "Room", DetailInteger)});
        levels.fileFields = FieldsOf({Field("J1", "Venue")});
        levels.imageFields = FieldsOf({Field("I1", "Camera")});
        // Every set of tags gets a recognisable text in entry 1, through pointers to the members.
        // The tags test looks for it in the dialog and later checks that the sets it did not edit
        // still have it. There is no set for the file fields.
        for (CDetailsTags DetailLevels::*tags :
             {&DetailLevels::folderTags, &DetailLevels::itemTags, &DetailLevels::familyTags, &DetailLevels::imageTags})
            (levels.*tags).entries[1].text = CString("tag text");
    }

    // Runs a sheet over `levels`; `act` works it and should close it. Answers the sheet's result
    // and leaves what it read back in `levels` after OK.
    int runSheet(const std::function<void(Sheet &)> &act)
    {
        Sheet sheet;
        sheet.m_levels = levels;
        const int result = run<Sheet>(sheet, [&](Sheet &s) {
            // Qt gives the keyboard focus only within the active window, and the cell editors are
            // looked up by focus. Without this line they would not be found reliably.
            QApplication::setActiveWindow(&s);
            act(s);
        });
        // After Cancel the fixture's levels stay as they were, even if the sheet had applied
        // changes to its own copy before. Tests that loop over cases and end with Cancel rely on
        // this to start each case from the same rows.
        if (result == IDOK)
            levels = sheet.m_levels;
        return result;
    }
    // The cast is unchecked and holds as long as every page of the sheet is of this one class. The
    // driver is for the page active at the time of the call.
    static PageDriver pageOf(Sheet &sheet) { return PageDriver{static_cast<Page &>(*sheet.GetActivePage())}; }
    // The tab is clicked as a user would, so the page being left can refuse the change. A caller
    // who expects a refusal has to look at the active index afterwards, as nothing is reported
    // here.
    static void chooseTab(Sheet &sheet, int index)
    {
        auto *tabs = sheet.findChild<QTabBar *>();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        QCoreApplication::processEvents();
    }
    static void pressSheet(Sheet &sheet, UINT id)
    {
        QTest::mouseClick(sheet.GetDlgItem(id), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    // The messages shown since the boxes were last cleared, in order. Tests that loop over cases
    // clear them at the start of each round, otherwise the counts would run on.
    std::vector<std::string> boxTexts() const
    {
        std::vector<std::string> texts;
        for (const uitest::Box &box : prompter.boxes)
            texts.push_back(box.text.toUtf8());
        return texts;
    }

    // Both the input of runSheet and, after OK, its result. Tests that loop over cases with OK
    // keep a copy and put it back at the end of each round.
    DetailLevels levels;
};

// All four pages come from one template and differ only in their caption, the roles they offer and
// whether the tags button shows. The table holds exactly these differences, and the rest is
// checked alike for each page.
TEST_F(DetailsFields, PagesFromTheirTemplate)
{
    struct Case {
        const char *caption;
        std::vector<QString> roles; // after "[none]"
        bool tags;
    };
    const Case cases[] = {
        {"Subject Fields",
         {"whole name", "first name", "last name", "middle name", "birthdate", "unique field", "email", "sort",
          "height", "password", "order field"},
         true},
        {"Family Fields", {"unique field", "email", "password", "sort", "order field"}, true},
        {"Folder Fields", {"unique field", "sort", "order field"}, true},
        {"File Fields", {}, false},
    };
    runSheet([&](Sheet &s) {
        EXPECT_EQ(s.windowTitle(), "Detail Fields");
        auto *tabs = s.findChild<QTabBar *>();
        ASSERT_EQ(tabs->count(), 4);
        const ui::DialogUnits &units = ui::DialogUnits::Standard();
        for (int i = 0; i < 4; ++i) {
            const Case &c = cases[i];
            SCOPED_TRACE(c.caption);
            EXPECT_EQ(tabs->tabText(i), c.caption);
            // The page has to be the active one before it is examined: isVisible answers false for
            // any control on a hidden page, which would make the check of the tags button
            // meaningless.
            ASSERT_TRUE(s.SetActivePage(i));
            Page &page = s.FieldsPage(i);
            ExpectControls(page, Page::Template(1028),
                           {{Page::IDC_GRID, is<CGridCtrl>(), nullptr},
                            {Page::IDC_UP, is<QPushButton>(), ""},
                            {Page::IDC_DOWN, is<QPushButton>(), ""},
                            {Page::IDC_ADD, is<QPushButton>(), "&Add"},
                            {Page::IDC_REMOVE, is<QPushButton>(), "&Remove"},
                            {Page::IDC_AS_TAGS, is<QPushButton>(), "As &tags ..."}});
            EXPECT_FALSE(qobject_cast<QPushButton *>(page.GetDlgItem(Page::IDC_UP))->icon().isNull());
            EXPECT_FALSE(qobject_cast<QPushButton *>(page.GetDlgItem(Page::IDC_DOWN))->icon().isNull());
            EXPECT_EQ(page.GetDlgItem(Page::IDC_AS_TAGS)->isVisible(), c.tags);

            CGridCtrl &grid = page.Grid();
            EXPECT_EQ(grid.GetColumnCount(), 4);
            EXPECT_EQ(grid.GetFixedRowCount(), 1);
            EXPECT_EQ(grid.GetFixedColumnCount(), 1);
            // The sizes are given in dialog units, 8 to the base height and 4 to the base width,
            // and fractions are cut off. With a base of 6 by 13 pixels the row is 13 * 9 / 8 = 14
            // high and the fixed column 6 * 6.5 / 4 = 9 wide.
            EXPECT_EQ(grid.GetRowHeight(0), int(units.BaseY() * 9 / 8));
            EXPECT_EQ(grid.GetColumnWidth(0), int(units.BaseX() * 6.5 / 4));
            EXPECT_EQ(grid.GetItemText(0, 1), CString("Name"));
            EXPECT_EQ(grid.GetItemText(0, 2), CString("Type"));
            EXPECT_EQ(grid.GetItemText(0, 3), CString("Special"));
            // The width is shared 38 : 20 : 20, the special column none without roles.
            const int name = grid.GetColumnWidth(1), type = grid.GetColumnWidth(2), special = grid.GetColumnWidth(3);
            // Widths are whole pixels, and one pixel more or less in the type column makes 1.9 in
            // the product, hence the tolerance of 2.
            EXPECT_NEAR(type * 38.0 / 20, name, 2.0);
            if (c.roles.empty()) {
                EXPECT_EQ(special, 0);
            } else {
                EXPECT_NEAR(special, type, 1.0);
            }
            // However the shares were rounded, the columns together fill the viewport exactly,
            // leaving neither a gap nor a need to scroll sideways.
            EXPECT_EQ(name + type + special + grid.GetColumnWidth(0), grid.viewport()->width());
            EXPECT_FALSE(grid.m_bAllowColumnResize);
            EXPECT_FALSE(grid.m_bFixedRowClicks);

            std::vector<QString> typeTexts, roleTexts;
            for (const auto &entry : *grid.GetColumnValues(2))
                typeTexts.push_back(entry.second.qstring());
            EXPECT_EQ(typeTexts, (std::vector<QString>{"text", "integer no.", "date", "graphic"}));
            for (const auto &entry : *grid.GetColumnValues(3))
                roleTexts.push_back(entry.second.qstring());
            // "[none]" is expected on the file page too, although its special column has no width
            // there and cannot be opened.
            std::vector<QString> expectedRoles{"[none]"};
            expectedRoles.insert(expectedRoles.end(), c.roles.begin(), c.roles.end());
            EXPECT_EQ(roleTexts, expectedRoles);
        }
        // The fields shown in list order; a role as its text.
        ASSERT_TRUE(s.SetActivePage(Sheet::kSubjectsPage));
        const PageDriver p = pageOf(s);
        EXPECT_EQ(p.rows(), (std::vector<std::string>{"School", "Lastname", "Firstname", "Season", "Email"}));
        EXPECT_EQ(p.grid().GetItemText(2, 3), CString("last name"));
        EXPECT_EQ(p.grid().GetItemText(5, 2), CString("text"));
        s.EndDialog(IDCANCEL);
    });
}

// The buttons depend on the row with the focus and on its neighbours. Row 2 cannot go up because
// only a read-only row is above it, and row 5 cannot go up past Season. Row 3, on the other hand,
// can go down past Season.
TEST_F(DetailsFields, ButtonsAroundReadOnlyRows)
{
    // Rows: 1 School (all jobs), 2 Lastname, 3 Firstname, 4 Season (a season's), 5 Email.
    struct Case {
        // -1 means that no row has the focus, which is the state of a freshly opened sheet. This
        // case must stay first, since all cases run in the same sheet and nothing takes the focus
        // away again.
        int focus;
        bool remove, up, down;
    };
    const Case cases[] = {
        {-1, false, false, false}, {1, false, false, false}, {2, true, false, true},
        {3, true, true, true},     {4, false, false, false}, {5, true, false, false},
    };
    runSheet([&](Sheet &s) {
        const PageDriver p = pageOf(s);
        for (int row : {1, 4})
            for (int col = 0; col < 4; ++col)
                EXPECT_TRUE(p.grid().IsItemReadOnly(row, col)) << row << "," << col;
        for (const Case &c : cases) {
            SCOPED_TRACE(c.focus);
            if (c.focus > 0)
                p.focusRow(c.focus);
            EXPECT_EQ(p.grid().GetFocusRow(), c.focus);
            EXPECT_EQ(p.enabled(Page::IDC_REMOVE), c.remove);
            EXPECT_EQ(p.enabled(Page::IDC_UP), c.up);
            EXPECT_EQ(p.enabled(Page::IDC_DOWN), c.down);
        }
        // A read-only name takes no editor.
        p.click(1, Page::ColName);
        // The second click meets a cell that may already have the focus, so both the first click
        // and a repeated one are covered.
        p.click(1, Page::ColName);
        EXPECT_EQ(gridtest::focusedEditor<CInPlaceEdit>(), nullptr);
        s.EndDialog(IDCANCEL);
    });
}

// A move exchanges the row with its neighbour and the focus goes with it: Firstname moved down
// from row 3 changes places with the read-only Season and has the focus in row 4. After a removal
// no row has the focus, so pressing the button again cannot take a further field.
TEST_F(DetailsFields, MovesAndRemovalsAroundReadOnlyRows)
{
    struct Case {
        const char *what;
        int focus;
        std::vector<UINT> presses;
        std::vector<std::string> rows;
        int focusAfter;
    };
    const Case cases[] = {
        {"down passes below a read-only row",
         3,
         {Page::IDC_DOWN},
         {"School", "Lastname", "Season", "Firstname", "Email"},
         4},
        {"up stops below a read-only row",
         3,
         {Page::IDC_UP},
         {"School", "Firstname", "Lastname", "Season", "Email"},
         2},
        {"remove", 2, {Page::IDC_REMOVE}, {"School", "Firstname", "Season", "Email"}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DetailLevels before = levels;
        runSheet([&](Sheet &s) {
            const PageDriver p = pageOf(s);
            p.focusRow(c.focus);
            for (UINT id : c.presses)
                p.press(id);
            EXPECT_EQ(p.rows(), c.rows);
            EXPECT_EQ(p.grid().GetFocusRow(), c.focusAfter);
            pressSheet(s, IDOK);
        });
        // The stored list follows the order of the rows on the grid, so a move is kept even though
        // no field itself was changed.
        EXPECT_EQ(NamesOf(levels.itemFields), c.rows);
        // The read-only definitions come back as they were, their levels kept.
        EXPECT_EQ(levels.itemFields.Lookup(CString("G1")), before.itemFields.Lookup(CString("G1")));
        EXPECT_EQ(levels.itemFields.Lookup(CString("S1")).scope, 1);
        levels = before;
    }
}

// Each change a user makes on a page lights Apply, which Apply puts out again.
TEST_F(DetailsFields, ApplyLightsUpAfterEachChange)
{
    struct Case {
        const char *what;
        std::function<void(const PageDriver &)> change;
    };
    const Case cases[] = {
        {"a field added", [](const PageDriver &p) { p.add("Nickname"); }},
        {"a name edited", [](const PageDriver &p) { p.rename(2, "Surname"); }},
        {"a type chosen", [](const PageDriver &p) { p.choose(2, Page::ColType, 1); }},
        {"a field moved",
         [](const PageDriver &p) {
             p.focusRow(3);
             p.press(Page::IDC_DOWN);
         }},
        {"a field removed",
         [](const PageDriver &p) {
             p.focusRow(2);
             p.press(Page::IDC_REMOVE);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        runSheet([&](Sheet &s) {
            // Apply is off on a fresh sheet. This is checked before the change, so that filling
            // the page with its fields is shown not to count as a change.
            QWidget *apply = s.GetDlgItem(ID_APPLY_NOW);
            ASSERT_TRUE(apply);
            EXPECT_FALSE(apply->isEnabled());
            c.change(pageOf(s));
            EXPECT_TRUE(apply->isEnabled());
            pressSheet(s, ID_APPLY_NOW);
            EXPECT_FALSE(apply->isEnabled());
            // Closed with Cancel, so that runSheet does not take over what was applied. The next
            // case finds Lastname in row 2 again, whatever this one did.
            pressSheet(s, IDCANCEL);
        });
    }
    // Opening an editor and leaving the text as it was changes nothing.
    runSheet([&](Sheet &s) {
        pageOf(s).rename(2, "Lastname");
        EXPECT_FALSE(s.GetDlgItem(ID_APPLY_NOW)->isEnabled());
        pressSheet(s, IDCANCEL);
    });
}

// A field is recognised by its row and not by its name. A renamed row keeps its identifier, while
// a field removed and added again under the same name is a new one.
TEST_F(DetailsFields, IdentifiersFollowTheRows)
{
    runSheet([&](Sheet &s) {
        const PageDriver p = pageOf(s);
        p.rename(2, "Surname"); // renamed: keeps F1
        p.focusRow(3);
        p.press(Page::IDC_REMOVE);        // Firstname removed ...
        p.add("Firstname");               // ... and added again: no id
        // With Firstname removed four rows were left, so the added one is row 5. Its role is free
        // again because the row that held it is gone; otherwise OK would be refused as a
        // duplicate.
        p.choose(5, Page::ColSpecial, 2); // with the role "first name"
        pressSheet(s, IDOK);
    });
    const CDetailsFields &items = levels.itemFields;
    EXPECT_EQ(NamesOf(items), (std::vector<std::string>{"School", "Surname", "Season", "Email", "Firstname"}));
    EXPECT_EQ(items.GetAt(1).id, CString("F1"));
    EXPECT_EQ(items.GetAt(1).special, SpecialLastName);
    // Not F2: the old identifier went with the removed row. The sheet leaves it empty, and the
    // job's store fills it in when it takes the fields, as the store test below shows.
    EXPECT_TRUE(items.GetAt(4).id.IsEmpty());
    EXPECT_EQ(items.GetAt(4).scope, 2);
    EXPECT_EQ(items.GetAt(4).type, DetailText);
    EXPECT_EQ(items.GetAt(4).special, SpecialFirstName);
}

// Names are compared without regard to case, and an empty name counts as a name. The focus goes to
// the later of the two rows, whichever was edited last. Roles must be unique as well, and those of
// read-only rows count.
TEST_F(DetailsFields, DuplicatesAreRefusedOnTheirCell)
{
    struct Case {
        const char *what;
        std::function<void(const PageDriver &)> edit;
        const char *message; // null: accepted
        int row, col;
    };
    // Five rows are there at the start, so a first added field is row 6 and a second one row 7.
    const Case cases[] = {
        {"a name differing in case", [](const PageDriver &p) { p.add("EMAIL"); },
         "Duplicate field names are not allowed", 6, Page::ColName},
        {"a renamed row meets an earlier one", [](const PageDriver &p) { p.rename(5, "lastNAME"); },
         "Duplicate field names are not allowed", 5, Page::ColName},
        {"two empty names",
         [](const PageDriver &p) {
             p.add("");
             p.add("");
         },
         "Duplicate field names are not allowed", 7, Page::ColName},
        {"a role twice",
         [](const PageDriver &p) {
             p.add("Mobile");
             p.choose(6, Page::ColSpecial, 7); // "email"
         },
         "Duplicate special fields are not allowed", 6, Page::ColSpecial},
        {"a read-only row's role",
         [](const PageDriver &p) {
             p.add("Pupil number");
             p.choose(6, Page::ColSpecial, 6); // "unique field", which Season has
         },
         "Duplicate special fields are not allowed", 6, Page::ColSpecial},
        {"two rows without a role",
         [](const PageDriver &p) {
             // "[none]" is left out of the comparison of roles, so any number of rows may go
             // without one.
             p.add("Note");
             p.add("Locker");
         },
         nullptr, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        prompter.boxes.clear();
        const DetailLevels before = levels;
        const int result = runSheet([&](Sheet &s) {
            const PageDriver p = pageOf(s);
            c.edit(p);
            // Leaving the page runs the check for the first time, and the OK further down runs it
            // for the second. That is why two boxes with the same message are expected in the end.
            chooseTab(s, Sheet::kFamiliesPage);
            if (!c.message) {
                EXPECT_EQ(s.GetActiveIndex(), Sheet::kFamiliesPage);
                EXPECT_TRUE(prompter.boxes.empty());
                pressSheet(s, IDOK);
                return;
            }
            // The page cannot be left, nor the sheet confirmed.
            EXPECT_EQ(s.GetActiveIndex(), Sheet::kSubjectsPage);
            EXPECT_EQ(p.grid().GetFocusRow(), c.row);
            EXPECT_EQ(p.grid().GetFocusColumn(), c.col);
            // The focus is on the grid itself and not in an editor, so the user can move on from
            // the cell with the keys.
            EXPECT_EQ(QApplication::focusWidget(), &p.grid());
            pressSheet(s, IDOK);
            EXPECT_TRUE(s.isVisible());
            EXPECT_EQ(boxTexts(), (std::vector<std::string>(2, c.message)));
            EXPECT_EQ(prompter.boxes.front().flags, UINT(MB_OK));
            // Cancel is not held up by the check, otherwise a user with a duplicate on the page
            // could not get out of the sheet.
            pressSheet(s, IDCANCEL);
        });
        if (c.message) {
            EXPECT_EQ(result, IDCANCEL);
        } else {
            EXPECT_EQ(result, IDOK);
            EXPECT_EQ(levels.itemFields.GetCount(), before.itemFields.GetCount() + 2);
        }
        levels = before;
    }
}

// The grid offers text, integer, date and graphic only. Fields of other types show an empty type
// cell, and the type must survive both OK on an untouched row and a rename of the row. It changes
// only when the user picks an offered one, as in row 3.
TEST_F(DetailsFields, TypesOutsideTheOfferedListAreKept)
{
    levels.folderFields = FieldsOf(
        {Field("R1", "Height", DetailReal), Field("R2", "Fee", DetailCurrency), Field("R3", "Paid", DetailYesNo)});
    runSheet([&](Sheet &s) {
        chooseTab(s, Sheet::kFoldersPage);
        const PageDriver p = pageOf(s);
        EXPECT_EQ(p.grid().GetItemText(1, Page::ColType), CString()) << "no text for a type not offered";
        p.rename(1, "Height cm");
        p.choose(3, Page::ColType, 2); // "date"
        pressSheet(s, IDOK);
    });
    const CDetailsFields &folders = levels.folderFields;
    ASSERT_EQ(folders.GetCount(), 3);
    EXPECT_EQ(folders.GetAt(0).type, DetailReal);
    EXPECT_EQ(folders.GetAt(0).id, CString("R1"));
    EXPECT_EQ(folders.GetAt(1).type, DetailCurrency);
    EXPECT_EQ(folders.GetAt(2).type, DetailDate);
}

TEST_F(DetailsFields, OnlyVisitedPagesStoreAndCancelStoresNothing)
{
    const DetailLevels before = levels;
    // Two pages are visited here, the first by opening the sheet and the folders page by its tab.
    // Both are stored on OK.
    EXPECT_EQ(runSheet([&](Sheet &s) {
                  chooseTab(s, Sheet::kFoldersPage);
                  pageOf(s).add("Photographer");
                  pressSheet(s, IDOK);
              }),
              IDOK);
    EXPECT_EQ(NamesOf(levels.folderFields), (std::vector<std::string>{"Teacher", "Room", "Photographer"}));
    // The list of a visited page is made anew from its rows, so the type of a row that was not
    // touched is checked as well.
    EXPECT_EQ(levels.folderFields.GetAt(1).type, DetailInteger);
    // The first page was shown (its list made again, equal); the others were not.
    EXPECT_EQ(levels.itemFields, before.itemFields);
    EXPECT_EQ(levels.familyFields, before.familyFields);
    EXPECT_EQ(levels.fileFields, before.fileFields);
    EXPECT_EQ(levels.imageFields, before.imageFields);
    EXPECT_EQ(levels.itemTags, before.itemTags);
    EXPECT_EQ(levels.folderTags, before.folderTags);

    DetailLevels edited = before;
    Sheet *shown = nullptr;
    // The call below does not return until its sheet is closed, so the work on the sheet is queued
    // beforehand and runs inside the modal loop. After the call the pointer serves only as a sign
    // that the sheet was shown.
    QTimer::singleShot(0, [&] {
        shown = dynamic_cast<Sheet *>(QApplication::activeModalWidget());
        ASSERT_TRUE(shown);
        chooseTab(*shown, Sheet::kFilePage);
        pageOf(*shown).add("Photographer");
        pressSheet(*shown, IDCANCEL);
    });
    EXPECT_FALSE(EditDetailFieldsInSheet(nullptr, edited));
    EXPECT_TRUE(shown);
    EXPECT_EQ(edited.fileFields, before.fileFields);
}

// The tags dialog writes to the sheet's copy, not to the caller's levels. OK in the tags dialog
// therefore counts only if the sheet is closed with OK too, and both ends of the sheet are tried
// with the same edits.
TEST_F(DetailsFields, TagsAfterACheckAndStoredOnlyOnOk)
{
    for (int sheetEnd : {IDOK, IDCANCEL}) {
        SCOPED_TRACE(sheetEnd);
        prompter.boxes.clear();
        const DetailLevels before = levels;
        QStringList offered;
        runSheet([&](Sheet &s) {
            chooseTab(s, Sheet::kFamiliesPage);
            const PageDriver p = pageOf(s);
            p.add("family code"); // a duplicate: no tags dialog
            p.press(Page::IDC_AS_TAGS);
            EXPECT_EQ(boxTexts(), std::vector<std::string>{"Duplicate field names are not allowed"});
            // The name is put right in the row that was refused, after which the same button
            // passes the check and opens the dialog.
            p.rename(2, "Surname");
            // Each timer is set before the click that blocks. The outer one runs in the loop of
            // the tags dialog, the inner one in that of the popup menu, which the click on the
            // insert button opens.
            QTimer::singleShot(0, [&] {
                auto *tags = dynamic_cast<CDetailsTagsDlg *>(QApplication::activeModalWidget());
                ASSERT_TRUE(tags);
                auto *text = qobject_cast<QPlainTextEdit *>(tags->GetDlgItem(CDetailsTagsDlg::IDC_TEXT));
                EXPECT_EQ(text->toPlainText(), "tag text");
                text->setPlainText("@<Surname>");
                QTimer::singleShot(0, [&] {
                    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
                    if (!menu)
                        return;
                    for (QAction *action : menu->actions())
                        offered << action->text();
                    // Closing the menu ends its loop and lets the click on the insert button
                    // return. Without it the test would hang here. Nothing is chosen, so the text
                    // stays as set above.
                    menu->close();
                });
                QTest::mouseClick(tags->GetDlgItem(CDetailsTagsDlg::IDC_INSERT_FIELD), Qt::LeftButton);
                QTest::mouseClick(tags->GetDlgItem(IDOK), Qt::LeftButton);
            });
            p.press(Page::IDC_AS_TAGS);
            pressSheet(s, UINT(sheetEnd));
        });
        // The fields offered are the page's rows as they stand.
        EXPECT_EQ(offered, (QStringList{"Family code", "Surname"}));
        if (sheetEnd == IDOK) {
            EXPECT_EQ(levels.familyTags.entries[1].text, CString("@<Surname>"));
            EXPECT_EQ(NamesOf(levels.familyFields), (std::vector<std::string>{"Family code", "Surname"}));
        } else {
            EXPECT_EQ(levels.familyTags, before.familyTags);
            EXPECT_EQ(levels.familyFields, before.familyFields);
        }
        // The tags of the subjects had the same text in entry 1 as those of the families, so a
        // change stored in the wrong set would show here.
        EXPECT_EQ(levels.itemTags, before.itemTags);
        levels = before;
    }
}

// Through the job file store with the application's host and the sheet details mode registers.
class DetailsFieldsInTheStore : public DetailsFields {
protected:
    void SetUp() override
    {
        DetailsFields::SetUp();
        // The previous host is kept so that TearDown can put it back. The registered host is a
        // member of this fixture and must not stay registered once the fixture is gone.
        m_previousHost = RegisterFileStoreHost(&m_appHost);
    }
    void TearDown() override { RegisterFileStoreHost(m_previousHost); }

    // Sends command 32812 to the document; `act` works the sheet that opens.
    void fieldsCommand(const std::function<void(Sheet &)> &act)
    {
        // Tells whether the sheet came up at all. If the command did nothing, the queued function
        // would not find a sheet and the flag would stay false.
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto *sheet = dynamic_cast<Sheet *>(QApplication::activeModalWidget());
            ASSERT_TRUE(sheet);
            shown = true;
            QApplication::setActiveWindow(sheet);
            act(*sheet);
        });
        // The command's state is asked for first, the way a menu does before it offers an item,
        // and only then is the command itself sent. The second call returns when the sheet has
        // been closed.
        ui::CmdUI update(doccmd::kDetailFields);
        ui::CmdCall call{ui::CN_UPDATE_COMMAND_UI, &update};
        document->OnCmdMsg(doccmd::kDetailFields, call);
        EXPECT_TRUE(update.enabled);
        EXPECT_TRUE(document->OnCmdMsg(doccmd::kDetailFields));
        EXPECT_TRUE(shown);
    }

private:
    AppFileStoreHost m_appHost;
    FileStoreHost *m_previousHost = nullptr;
};

// The store is to be touched only by a real change. The cases run one after another on the same
// job, so the one that modifies it has to stay last: the two before it expect an unmodified job.
TEST_F(DetailsFieldsInTheStore, TheJobTakesWhatChangedAndKeepsIt)
{
    store().SetFamilyDetailFields(levels.familyFields);
    store().SetItemDetailFields(FieldsOf({Field("F1", "Lastname", DetailText, SpecialLastName)}));
    // Setting the fields modifies the job. Saving it here gives the cases a clean start.
    ASSERT_TRUE(store().SaveJob());

    struct Case {
        const char *what;
        std::function<void(Sheet &)> act;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"Cancel", [](Sheet &s) { pressSheet(s, IDCANCEL); }, {}},
        {"OK unchanged", [](Sheet &s) { pressSheet(s, IDOK); }, {}},
        {"OK after a change on the families page",
         [](Sheet &s) {
             chooseTab(s, Sheet::kFamiliesPage);
             pageOf(s).add("Locker");
             pressSheet(s, IDOK);
         },
         {"DetailFamiliesFieldsChanged", "DetailFieldsChanged"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        events.names.clear();
        fieldsCommand(c.act);
        // Only the families event and the general one are expected, in this order. The subjects
        // page was visited and stored too, but its list came back equal and so raises no event of
        // its own.
        EXPECT_EQ(events.names, c.events);
        EXPECT_EQ(store().IsModified(), !c.events.empty());
    }
    // Held as a copy, because the job is closed below and the reopened one is compared with it.
    const CDetailsFields families = store().GetDetailFieldSet().familyFields;
    ASSERT_EQ(NamesOf(families), (std::vector<std::string>{"Family code", "Locker"}));
    EXPECT_EQ(families.GetAt(0).id, CString("M1"));
    // The sheet returned the added field without an identifier, and the store gave it one of 22
    // characters. The existing field kept M1. The comparison after reopening covers the new
    // identifier too, so it must be saved and not made again.
    EXPECT_EQ(families.GetAt(1).id.GetLength(), 22);

    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    ASSERT_TRUE(store().OpenJob(path("dialogs.gqv"), 0));
    EXPECT_EQ(store().GetDetailFieldSet().familyFields, families);
}

TEST_F(DetailsFieldsInTheStore, DefaultFieldsGoToTheProfile)
{
    gqvtest::IsolatedSettings settings;
    // Read before the sheet opens: the counts below are measured against these defaults, and the
    // last line sets them again.
    const DetailLevels defaults = GetDefaultDetailLevels(2);
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto *sheet = dynamic_cast<Sheet *>(QApplication::activeModalWidget());
        ASSERT_TRUE(sheet);
        shown = true;
        QApplication::setActiveWindow(sheet);
        pageOf(*sheet).add("Locker");
        chooseTab(*sheet, Sheet::kFilePage);
        pageOf(*sheet).add("Venue");
        pressSheet(*sheet, IDOK);
    });
    EditDefaultDetailFields(nullptr);
    EXPECT_TRUE(shown);

    CDetailsFields items, file;
    ASSERT_TRUE(ReadProfileDetailsFields(CString("General\\Details"), CString("Items"), items));
    ASSERT_TRUE(ReadProfileDetailsFields(CString("General\\Details"), CString("File"), file));
    ASSERT_EQ(items.GetCount(), defaults.itemFields.GetCount() + 1);
    EXPECT_EQ(items.GetAt(items.GetCount() - 1).name, CString("Locker"));
    // The expected list is the old default with the new field at its end. Only names are compared,
    // so the empty identifier of the expected field does not matter.
    EXPECT_EQ(NamesOf(file), NamesOf(defaults.fileFields.With(Field("", "Venue"))));
    // Asking for the defaults again gives the edited list, so the change takes effect without a
    // restart.
    EXPECT_EQ(GetDefaultDetailLevels(2).itemFields.GetCount(), items.GetCount());
    SetDefaultDetailFields(defaults);
}

// Adds nothing to the fixture, but gives the test a suite name of its own by which it can be
// selected or left out.
class ScreenshotsDetailsFields : public DetailsFields {};

TEST_F(ScreenshotsDetailsFields, EachPage)
{
    // Skipped if the variable is not set or is empty, so an ordinary run passes without an X
    // server.
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R DetailsDialogsUnderXvfb";
    const struct {
        int page;
        const char *file;
        const char *tab;
    } pages[] = {{Sheet::kSubjectsPage, "fields-subjects.png", "Subject Fields"},
                 {Sheet::kFamiliesPage, "fields-families.png", "Family Fields"},
                 {Sheet::kFoldersPage, "fields-folders.png", "Folder Fields"},
                 {Sheet::kFilePage, "fields-file.png", "File Fields"}};
    runSheet([&](Sheet &s) {
        for (const auto &shot : pages) {
            SCOPED_TRACE(shot.file);
            chooseTab(s, shot.page);
            // A row is focused before each picture so that the buttons are shown in a settled
            // state. On the subjects page row 1 is the read-only School, for which Remove and both
            // arrows are off.
            pageOf(s).focusRow(1);
            Screenshot(s, shot.file, {"Fields", "Add", "Remove"});
            EXPECT_EQ(s.findChild<QTabBar *>()->tabText(shot.page), shot.tab);
        }
        s.EndDialog(IDCANCEL);
    });
}

} // namespace
