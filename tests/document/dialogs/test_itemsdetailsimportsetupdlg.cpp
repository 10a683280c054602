// The subject details import setup dialog: its controls, the grid of fixed rows, field rows and
// "Label" filled from the settings, the unique-field list, the enabling rules after clicks, and
// what OK stores (clamps, greyed rows kept, empty delimiter, the label beside a field of that name)
// and Cancel leaves.
#include "document/dialogs/itemsdetailsimportsetupdlg.h"

#include "dialogstest.h"

#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace {

using namespace dialogtest;
using DetailsDlg = CItemsDetailsImportSetupDlg;

// Listed in grid order below the heading: "Folder" is row 1, "Key" row 9, "Retouch-flag" row 19
// and "Order" row 20. The job's fields follow from row 21, and tests that use row numbers rely on
// this.
const char *const kFixedNames[] = {"Folder",
                                   "Folder (extra)",
                                   "Family",
                                   "Group - name row & position",
                                   "Group - name row",
                                   "Group - name position in row",
                                   "Group folder name",
                                   "Group row name",
                                   "Key",
                                   "Image-id (number/tag/filename)",
                                   "Image-pose",
                                   "Image-primary",
                                   "Image-background",
                                   "Image-cropping",
                                   "Image-corrections",
                                   "Image-mask",
                                   "Image-chromakey",
                                   "Image-chromakey-protect",
                                   "Retouch-flag",
                                   "Order"};

// The search begins below the heading row and returns the first match. With the fixture's fields
// "Label" appears twice, so this finds the job's field in row 23 and not the dialog's own row
// after it. An unknown name gives -1.
int rowNamed(CGridCtrl &grid, const char *name)
{
    for (int row = 1; row < grid.GetRowCount(false); ++row)
        if (grid.GetItemText(row, 0) == CString(name))
            return row;
    return -1;
}

// A row counts as enabled only if it can be edited and also has the default text colour, so a row
// that is locked but not greyed, or greyed but not locked, reads as disabled. Column 1 speaks for
// the whole row. The name must be in the grid.
bool rowEnabled(CGridCtrl &grid, const char *name)
{
    const int row = rowNamed(grid, name);
    return !grid.IsItemReadOnly(row, 1) && grid.GetCell(row, 1)->fgColour == CLR_DEFAULT;
}

// Each test starts with default settings and a job with three detail fields. The dialog works on
// the shared settings object, so a test fills it first, runs the dialog and then compares the
// object.
class ImportSetup : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // Keeps the earlier settings for TearDown(), because the next line overwrites the shared
        // object.
        m_saved = settings();
        settings() = DetailsImportSettings();
        CDetailsFields fields;
        int n = 0;
        // "Label" is also the name of the dialog's own last row, so the job has one field that can
        // only be told apart from it by position.
        for (const char *name : {"Client Name", "Grade", "Label"}) {
            CDetailsField field;
            field.id = CString(QString("F%1").arg(++n));
            field.name = CString(name);
            fields.Add(field);
        }
        document->SetItemDetailFields(fields);
    }
    void TearDown() override { settings() = m_saved; }
    static DetailsImportSettings &settings() { return GetDetailsImportSettings(); }
    static CGridCtrl &grid(DetailsDlg &d) { return d.Grid(); }
    // Opens the unique-field list with a click and chooses entry `index`; answers the entries' texts.
    static QStringList choose(DetailsDlg &d, int index)
    {
        QStringList texts;
        // Queued before the click, because the click may not return until the popup menu closes.
        // The callback then runs while the menu is open and picks the entry from inside.
        QTimer::singleShot(0, [&] {
            // Without an open popup there is nothing to choose, and the empty text list tells the
            // caller so.
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction *action : menu->actions())
                texts << action->text();
            // Entry 0 is "[none] - don't search", entry 1 is "[key]" and the job's fields start at
            // 2. Return then triggers the active entry and closes the menu.
            menu->setActiveAction(menu->actions().at(index));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(d.GetDlgItem(DetailsDlg::IDC_UNIQUE_FIELD), Qt::LeftButton, {}, QPoint(5, 5));
        // Lets a callback that is still waiting run now, while `texts`, which it holds by
        // reference, still exists.
        QCoreApplication::processEvents();
        return texts;
    }

private:
    DetailsImportSettings m_saved;
};

TEST_F(ImportSetup, ControlsOfTheTemplate)
{
    DetailsDlg dlg(*document);
    run<DetailsDlg>(dlg, [](DetailsDlg &d) {
        EXPECT_EQ(d.windowTitle(), "Setup subject details text file import");
        ExpectControls(d, DetailsDlg::Template(),
                       {{2001, is<QRadioButton>(), "Fi&xed"},
                        {2002, is<QRadioButton>(), "&Delimited"},
                        {2003, is<QLineEdit>(), nullptr},
                        {2004, is<QRadioButton>(), "by T&AB"},
                        {2005, is<QRadioButton>(), "b&y:"},
                        {2006, is<QCheckBox>(), "I&gnore first line"},
                        {3126, is<CGridCtrl>(), nullptr},
                        {3127, is<QLabel>(), "Field &map"},
                        {3128, is<QLabel>(), "Search wit&h:"},
                        {3150, is<CMenuList>(), nullptr},
                        {3129, is<QRadioButton>(), "&Leave existing details"},
                        {3130, is<QRadioButton>(), "&Replace all existing details"},
                        {3131, is<QRadioButton>(), "Only replace existing fields if &blank"},
                        {3132, is<QRadioButton>(), "&Update existing fields"},
                        {3155, is<QGroupBox>(), "Form group names"},
                        {3156, is<QRadioButton>(), "O&ff"},
                        {3158, is<QRadioButton>(), "from &1 field"},
                        {3159, is<QRadioButton>(), "from &2 fields"},
                        {3422, is<QCheckBox>(), "Folder name field (blank = home folder)"},
                        {3423, is<QCheckBox>(), "Row name"},
                        {3149, is<QCheckBox>(), "Match &with images as well"},
                        {3239, is<QRadioButton>(), "Match according to the &order in the file"},
                        {3240, is<QRadioButton>(), "Match according to the (image-&id) field"},
                        {3151, is<QLabel>(), "image-id is the image:"},
                        {3152, is<QRadioButton>(), "&number"},
                        {3153, is<QRadioButton>(), "&tag"},
                        {3514, is<QRadioButton>(), "sequence-code"},
                        {3517, is<QLabel>(), "Set"},
                        {3515, is<QCheckBox>(), "&pose"},
                        {3516, is<QCheckBox>(), "primary"},
                        {3818, is<QCheckBox>(), "bac&kground"},
                        {3709, is<QCheckBox>(), "&cropping"},
                        {3710, is<QCheckBox>(), "corrections"},
                        {3799, is<QCheckBox>(), "mask"},
                        {3522, is<QCheckBox>(), "Import ord&er (a blank field will delete order)"},
                        {IDOK, is<QPushButton>(), "OK"},
                        {IDCANCEL, is<QPushButton>(), "Cancel"}});
        // The radio groups the exchange relies on.
        for (auto [head, member] : {std::pair{2001u, 2002u},
                                    {2004u, 2005u},
                                    {3129u, 3132u},
                                    {3156u, 3159u},
                                    {3239u, 3240u},
                                    {3152u, 3514u}}) {
            // Head and member are two buttons of one group. If they fell into different groups,
            // both could be checked at once and the stored index would be ambiguous.
            SCOPED_TRACE(head);
            EXPECT_EQ(ui::RadioGroupOf(d.GetDlgItem(head)), ui::RadioGroupOf(d.GetDlgItem(member)));
        }
        // File type and delimiter choice must not share a group, or choosing "by TAB" would
        // uncheck "Delimited".
        EXPECT_NE(ui::RadioGroupOf(d.GetDlgItem(2002)), ui::RadioGroupOf(d.GetDlgItem(2004)));
        // The mnemonics reach the member controls.
        EXPECT_EQ(qobject_cast<QLabel *>(d.GetDlgItem(3127))->buddy(), d.GetDlgItem(DetailsDlg::IDC_GRID));
        // The grid and the list aren't standard Qt input widgets, so this also confirms that the
        // labels point at the actual controls and not at some wrapper.
        EXPECT_EQ(qobject_cast<QLabel *>(d.GetDlgItem(3128))->buddy(), d.GetDlgItem(DetailsDlg::IDC_UNIQUE_FIELD));
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(ImportSetup, GridShowsTheSettings)
{
    DetailsImportSettings &s = settings();
    s.FieldFolder = {3, 8, 0};
    s.FieldKey = {0, 0, 2};
    s.FieldRetouch = {0, 0, 11};
    s.FieldLabel = {0, 0, 9};
    // Stored in lower case while the job says "Client Name"; the column must still reach that
    // field's row.
    s.SetFieldColumn(u"client name", {0, 0, 4});
    // This belongs to the job's field named "Label", whereas FieldLabel above belongs to the
    // dialog's own row. The two must not mix: 7 is expected in row 23 and 9 in the last row.
    s.SetFieldColumn(u"LABEL", {1, 1, 7});
    DetailsDlg dlg(*document);
    run<DetailsDlg>(dlg, [](DetailsDlg &d) {
        CGridCtrl &g = grid(d);
        // One heading, twenty fixed rows, three job fields and the closing "Label" row make 25, so
        // the last index is 24.
        ASSERT_EQ(g.GetRowCount(false), 1 + 20 + 3 + 1);
        EXPECT_EQ(g.GetFixedRowCount(), 1);
        QStringList headings, names;
        for (int col = 0; col < g.GetColumnCount(); ++col)
            headings << g.GetItemText(0, col).qstring();
        EXPECT_EQ(headings, (QStringList{"Position", "From", "To", "Field#"}));
        for (int row = 1; row < g.GetRowCount(false); ++row)
            names << g.GetItemText(row, 0).qstring();
        QStringList expectedNames;
        for (const char *name : kFixedNames)
            expectedNames << name;
        expectedNames << "Client Name"
                      << "Grade"
                      << "Label"
                      << "Label";
        EXPECT_EQ(names, expectedNames);
        struct Cells {
            int row;
            const char *from, *to, *no;
        };
        const int last = g.GetRowCount(false) - 1;
        // A 0 is shown as an empty cell: {3, 8, 0} for "Folder" reads "3", "8" and "". Row 22 is
        // "Grade", which has no stored column and stays blank.
        for (const Cells &c :
             {Cells{1, "3", "8", ""}, Cells{9, "", "", "2"}, Cells{19, "", "", "11"}, Cells{21, "", "", "4"},
              Cells{22, "", "", ""}, Cells{23, "1", "1", "7"}, Cells{last, "", "", "9"}}) {
            SCOPED_TRACE(c.row);
            EXPECT_EQ(g.GetItemText(c.row, 1), CString(c.from));
            EXPECT_EQ(g.GetItemText(c.row, 2), CString(c.to));
            EXPECT_EQ(g.GetItemText(c.row, 3), CString(c.no));
        }
        // The marking colour is on the first and the last data row, while an ordinary row such as
        // row 2 keeps the default.
        EXPECT_EQ(g.GetCell(1, 0)->bkColour, DetailsDlg::kMarkedRowColour);
        EXPECT_EQ(g.GetCell(last, 0)->bkColour, DetailsDlg::kMarkedRowColour);
        EXPECT_EQ(g.GetCell(2, 0)->bkColour, CLR_DEFAULT);
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(ImportSetup, UniqueFieldList)
{
    struct Case {
        const char *stored;
        int item;
    };
    // The stored text maps to a list index: "{key}" to 1, and a field to 2 plus its place in the
    // job, so "grade" finds "Grade" at 3 whatever its case. An unknown or empty name falls back to
    // 0, which means no search.
    const Case cases[] = {{"{key}", 1}, {"grade", 3}, {"Client Name", 2}, {"Nobody", 0}, {"", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        settings().ItemUniqueField = CString(c.stored);
        DetailsDlg dlg(*document);
        run<DetailsDlg>(dlg, [&](DetailsDlg &d) {
            auto *list = dynamic_cast<CMenuList *>(d.GetDlgItem(DetailsDlg::IDC_UNIQUE_FIELD));
            EXPECT_EQ(list->GetSelectedInt(), c.item);
            // The "Key" row can be used only while the list says "[key]".
            EXPECT_EQ(rowEnabled(grid(d), "Key"), c.item == 1);
            d.EndDialog(IDCANCEL);
        });
    }
    // Starts from "don't search", so that the "Key" row is greyed until the first choice below.
    settings().ItemUniqueField = CString();
    DetailsDlg dlg(*document);
    run<DetailsDlg>(dlg, [&](DetailsDlg &d) {
        EXPECT_EQ(choose(d, 1), (QStringList{"[none] - don't search", "[key]", "Client Name", "Grade", "Label"}));
        EXPECT_TRUE(rowEnabled(grid(d), "Key")) << "the rules follow the list";
        // Choosing "Client Name" takes the search away from the key, so its row has to grey again
        // in the same open dialog.
        choose(d, 2);
        EXPECT_FALSE(rowEnabled(grid(d), "Key"));
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(ImportSetup, FixedAndDelimitedSwitchColumnsAndDelimiterAtOnce)
{
    settings().FileType = 0;
    DetailsDlg dlg(*document);
    run<DetailsDlg>(dlg, [](DetailsDlg &d) {
        // The expected width is 20 horizontal dialog units converted with the template's own font,
        // so the check holds for whatever pixel size that font gives.
        const int shown =
            ui::DialogUnits::For(DetailsDlg::Template().fontFace, DetailsDlg::Template().fontPoints).X(20);
        CGridCtrl &g = grid(d);
        // Both helpers read the controls again on each call, so the same expression can be
        // compared after every click.
        const auto widths = [&g] {
            return std::vector<int>{g.GetColumnWidth(1), g.GetColumnWidth(2), g.GetColumnWidth(3)};
        };
        const auto enabled = [&d] {
            return std::vector<bool>{d.GetDlgItem(2004)->isEnabled(), d.GetDlgItem(2005)->isEnabled(),
                                     d.GetDlgItem(2003)->isEnabled()};
        };
        // A hidden column is one with width 0: fixed files show From and To, delimited ones only
        // Field#.
        EXPECT_EQ(widths(), (std::vector<int>{shown, shown, 0}));
        EXPECT_EQ(enabled(), (std::vector<bool>{false, false, false}));
        click(d.GetDlgItem(DetailsDlg::IDC_DELIMITED));
        EXPECT_EQ(widths(), (std::vector<int>{0, 0, shown}));
        // All three controls come on, the edit included, because "by" and not "by TAB" is the
        // default choice.
        EXPECT_EQ(enabled(), (std::vector<bool>{true, true, true}));
        click(d.GetDlgItem(DetailsDlg::IDC_BY_TAB));
        // With TAB the character in the edit isn't used, so only the edit is greyed; the two
        // radios stay available for switching back.
        EXPECT_EQ(enabled(), (std::vector<bool>{true, true, false}));
        click(d.GetDlgItem(DetailsDlg::IDC_FIXED));
        EXPECT_EQ(widths(), (std::vector<int>{shown, shown, 0}));
        d.EndDialog(IDCANCEL);
    });
}

TEST_F(ImportSetup, EnablingRulesAfterClicks)
{
    // `stored` changes default settings before the dialog opens, and `clicks` are then made in
    // order. `rows` and `controls` name only what matters for the case, so anything not listed
    // isn't checked.
    struct Case {
        const char *what;
        std::function<void(DetailsImportSettings &)> stored;
        std::vector<UINT> clicks;
        std::vector<std::pair<const char *, bool>> rows;
        std::vector<std::pair<UINT, bool>> controls;
    };
    // An image row needs two conditions: matching with images, and its own "Set" choice. Ticking
    // the match box alone therefore enables the boxes but leaves "Image-pose" greyed. In the same
    // way the number, tag and sequence-code radios wait until matching by image-id is chosen.
    const Case cases[] = {
        {"initial settings",
         [](DetailsImportSettings &) {},
         {},
         {{"Folder", true},
          {"Key", false},
          {"Image-id (number/tag/filename)", false},
          {"Image-pose", false},
          {"Order", true},
          {"Group - name row & position", false},
          {"Group folder name", false},
          {"Grade", true},
          {"Label", true}},
         {{3239, false}, {3515, false}, {3818, false}, {3152, false}, {3151, false}}},
        {"matching images without settings",
         [](DetailsImportSettings &) {},
         {DetailsDlg::IDC_MATCH_IMAGES},
         {{"Image-id (number/tag/filename)", false}, {"Image-pose", false}},
         {{3239, true}, {3240, true}, {3515, true}, {3799, true}, {3152, false}, {3514, false}}},
        {"matching by image-id with pose and mask",
         [](DetailsImportSettings &) {},
         {DetailsDlg::IDC_MATCH_IMAGES, DetailsDlg::IDC_MATCH_BY_ID, DetailsDlg::IDC_SET_POSE,
          DetailsDlg::IDC_SET_MASK},
         {{"Image-id (number/tag/filename)", true},
          {"Image-pose", true},
          {"Image-mask", true},
          {"Image-primary", false}},
         {{3151, true}, {3152, true}, {3153, true}, {3514, true}}},
        {"chroma key flags without boxes",
         [](DetailsImportSettings &s) {
             // These flags have no check box, so the rows take them straight from the settings.
             // ImportChromaProtect is left at its default, which is why the protect row is
             // expected to be greyed.
             s.ItemMatchImage = true;
             s.ImportChromakey = s.ImportRetouch = true;
         },
         {},
         {{"Image-chromakey", true}, {"Retouch-flag", true}, {"Image-chromakey-protect", false}},
         {}},
        {"not matching greys the chroma rows",
         [](DetailsImportSettings &s) { s.ImportChromakey = true; },
         {},
         {{"Image-chromakey", false}},
         {}},
        {"orders off", [](DetailsImportSettings &) {}, {DetailsDlg::IDC_IMPORT_ORDER}, {{"Order", false}}, {}},
        {"group names from one field",
         [](DetailsImportSettings &) {},
         {3158},
         {{"Group - name row & position", true}, {"Group - name row", false}, {"Group - name position in row", false}},
         {}},
        {"group names from two fields and both names",
         [](DetailsImportSettings &) {},
         {3159, DetailsDlg::IDC_GROUP_FOLDER_NAME, DetailsDlg::IDC_GROUP_ROW_NAME},
         {{"Group - name row & position", false},
          {"Group - name row", true},
          {"Group - name position in row", true},
          {"Group folder name", true},
          {"Group row name", true}},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Needed on every pass, because otherwise the flags set by one case would carry over to
        // the next.
        settings() = DetailsImportSettings();
        c.stored(settings());
        DetailsDlg dlg(*document);
        run<DetailsDlg>(dlg, [&](DetailsDlg &d) {
            // The order counts: the match box has to come first, since the radios and "Set" boxes
            // clicked after it are greyed until it is ticked.
            for (UINT id : c.clicks)
                click(d.GetDlgItem(id));
            for (const auto &[name, on] : c.rows)
                EXPECT_EQ(rowEnabled(grid(d), name), on) << name;
            for (const auto &[id, on] : c.controls)
                EXPECT_EQ(d.GetDlgItem(id)->isEnabled(), on) << id;
            d.EndDialog(IDCANCEL);
        });
    }
}

TEST_F(ImportSetup, OkStoresTheControls)
{
    // The settings are given values the dialog can't show or has greyed, so the test can tell what
    // OK rewrites from what it leaves alone.
    DetailsImportSettings &s = settings();
    s.FieldKey = {0, 0, 2};        // greyed: the list shows "don't search"
    s.FieldChromakey = {0, 0, 12}; // greyed: images are not matched
    s.Different = 7;               // no radio shows it
    s.MatchImage = 3;
    s.ImportChromaProtect = true; // no box: carried through
    s.FieldLineBreak = u'|';
    // The name matches none of the job's fields, so the grid has no row for it and OK must not
    // drop the entry.
    s.SetFieldColumn(u"Gone Field", {0, 0, 30}); // a field the job no longer has stays in the map
    DetailsDlg dlg(*document);
    const int result = run<DetailsDlg>(dlg, [](DetailsDlg &d) {
        click(d.GetDlgItem(DetailsDlg::IDC_FIXED));
        click(d.GetDlgItem(DetailsDlg::IDC_SKIP_FIRST_LINE));
        // 3130 is the second radio of the group that starts at 3129, so it is stored as index 1
        // and replaces the 7.
        click(d.GetDlgItem(3130));
        click(d.GetDlgItem(DetailsDlg::IDC_MATCH_IMAGES));
        click(d.GetDlgItem(DetailsDlg::IDC_SET_BACKGROUND));
        CGridCtrl &g = grid(d);
        g.SetItemText(rowNamed(g, "Folder"), 1, u"1");
        g.SetItemText(rowNamed(g, "Folder"), 2, u"6");
        g.SetItemText(rowNamed(g, "Grade"), 3, u"5");
        // Row 22 is "Grade", whose field# was set to 5 just above. The text that isn't a number
        // must read as 0, which gives {0, 0, 5}.
        g.SetItemText(22, 1, u"x"); // not a number
        // Addressed by number because rowNamed() could never reach the second "Label" row; the
        // last row is addressed through the row count for the same reason.
        g.SetItemText(23, 3, u"8"); // the field named "Label"
        g.SetItemText(g.GetRowCount(false) - 1, 3, u"9");
        // Chosen after the cell edits; "Grade" is entry 3, behind the two special entries and
        // "Client Name".
        choose(d, 3); // Grade
        click(d.GetDlgItem(IDOK));
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(s.FileType, 0);
    EXPECT_TRUE(s.SkipFirstLine);
    EXPECT_EQ(s.Different, 1);
    EXPECT_TRUE(s.ItemMatchImage);
    EXPECT_TRUE(s.ImportBackground);
    EXPECT_FALSE(s.ImportPose);
    // The 3 set earlier matches none of the three image-id radios, so nothing is checked and OK
    // stores 0 rather than keeping the old number.
    EXPECT_EQ(s.MatchImage, 0) << "no radio checked stores 0";
    EXPECT_TRUE(s.ImportChromaProtect);
    EXPECT_EQ(s.FieldLineBreak, u'|');
    EXPECT_EQ(s.FieldDelimiter, u',') << "the edit kept its character";
    EXPECT_EQ(s.FieldFolder, (ColumnPosition{1, 6, 0}));
    // The row is greyed because the list shows "Grade" and not "[key]"; greying must not wipe a
    // column the user may need again.
    EXPECT_EQ(s.FieldKey, (ColumnPosition{0, 0, 2})) << "a greyed row keeps its spec";
    EXPECT_EQ(s.FieldChromakey, (ColumnPosition{0, 0, 12}));
    EXPECT_EQ(s.GetFieldColumn(u"Grade"), (ColumnPosition{0, 0, 5}));
    // Its row was left blank, so the field ends up without a column.
    EXPECT_FALSE(s.GetFieldColumn(u"Client Name").IsMapped());
    EXPECT_EQ(s.GetFieldColumn(u"Label"), (ColumnPosition{0, 0, 8})) << "the field keeps its own column";
    EXPECT_EQ(s.FieldLabel, (ColumnPosition{0, 0, 9}));
    EXPECT_EQ(s.GetFieldColumn(u"Gone Field"), (ColumnPosition{0, 0, 30}));
    EXPECT_EQ(s.ItemUniqueField, CString("Grade"));
    // The column of the chosen unique field is copied here: "Grade" has field# 5, so the search
    // uses 5 too.
    EXPECT_EQ(s.FieldItem, (ColumnPosition{0, 0, 5}));
    EXPECT_EQ(s.ImportOrder, 1);
}

TEST_F(ImportSetup, OkStoresTheDelimiterTabAndUniqueChoice)
{
    // One row of the table: what is typed and chosen in the dialog, followed by the three settings
    // expected after OK.
    struct Case {
        const char *what;
        const char *delimiter; // typed into the edit
        bool byTab;
        int unique; // list entry chosen
        char16_t storedDelimiter;
        const char *storedUnique;
        ColumnPosition item;
    };
    // The expected column follows the list choice. "[none]" clears it, "[key]" takes the {0, 0, 2}
    // of FieldKey, and "Client Name" takes its own {0, 0, 4}. The '#' is stored even with TAB
    // chosen.
    const Case cases[] = {
        {"empty delimiter stores 0", "", false, 0, 0, "", {}},
        {"semicolon and the key", ";", false, 1, u';', "{key}", {0, 0, 2}},
        {"by TAB and a field", "#", true, 2, u'#', "Client Name", {0, 0, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        settings() = DetailsImportSettings();
        settings().FieldKey = {0, 0, 2};
        // An old value that no case expects back, so a pass means OK worked out the column anew.
        settings().FieldItem = {0, 0, 99};
        settings().SetFieldColumn(u"Client Name", {0, 0, 4});
        // "Grade" is entry 3 and no case chooses it, so every choice below is a real change.
        settings().ItemUniqueField = u"Grade";
        DetailsDlg dlg(*document);
        run<DetailsDlg>(dlg, [&](DetailsDlg &d) {
            auto *edit = qobject_cast<QLineEdit *>(d.GetDlgItem(DetailsDlg::IDC_DELIMITER));
            edit->clear();
            // Typed before "by TAB" is clicked, because that click greys the edit. The empty text
            // of the first case types nothing, so the edit stays cleared.
            QTest::keyClicks(edit, c.delimiter);
            if (c.byTab)
                click(d.GetDlgItem(DetailsDlg::IDC_BY_TAB));
            choose(d, c.unique);
            click(d.GetDlgItem(IDOK));
        });
        EXPECT_EQ(settings().FieldDelimiter, c.storedDelimiter);
        EXPECT_EQ(settings().FieldDelimitedTab, c.byTab);
        EXPECT_EQ(settings().ItemUniqueField, CString(c.storedUnique));
        EXPECT_EQ(settings().FieldItem, c.item);
    }
}

// Changes a radio, a check box, a grid cell and the list, one of each kind of control, so an early
// write from any of them would show up after the dialog closes.
TEST_F(ImportSetup, CancelChangesNothing)
{
    settings().FieldFolder = {0, 0, 3};
    DetailsDlg dlg(*document);
    const int result = run<DetailsDlg>(dlg, [](DetailsDlg &d) {
        click(d.GetDlgItem(DetailsDlg::IDC_FIXED));
        click(d.GetDlgItem(DetailsDlg::IDC_MATCH_IMAGES));
        grid(d).SetItemText(1, 3, u"5");
        choose(d, 1);
        // Escape has to end the dialog like the Cancel button, with IDCANCEL as the result.
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    // "Fixed" would have been stored as 0, so the default 1 shows that the click never reached the
    // settings.
    EXPECT_EQ(settings().FileType, 1);
    EXPECT_FALSE(settings().ItemMatchImage);
    // The cell was changed from 3 to 5 in the grid only.
    EXPECT_EQ(settings().FieldFolder, (ColumnPosition{0, 0, 3}));
    EXPECT_TRUE(settings().ItemUniqueField.IsEmpty());
}

} // namespace
