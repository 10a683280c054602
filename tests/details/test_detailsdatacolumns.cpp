// The details data pages' columns and cells over a job file: the column list against the field
// roles and kinds of each page, the columns command rebuilding its own page only, a field defined
// later, the sort flag, grey graphic columns and italic titles; the folder images by relation, the
// label fallback, "Sort/family" collapsed and its width restored, graphic texts, order and payment
// cells.
#include "details/dialogs/detailsdatacolumnsdlg.h"
#include "document/orders/preordertexts.h"
#include "foundation/text/datetext.h"
#include "foundation/events/events.h"
#include "foundation/text/localetext.h"
#include "model/packs/packages.h"
#include "tests/details/detailspagestest.h"
#include "imaging/include/hvz/imaging.h"
#include "tests/filestore/imagestest.h"

#include <QApplication>
#include <QListWidget>
#include <QTimer>

namespace {

using namespace detailspagestest;
using List = std::vector<std::pair<int, bool>>;

// Builds one field definition. The scope decides which column kind collects the field: scope 1
// fields come with kind 10 (common fields), scope 2 fields with kind 11 (job fields).
CDetailsField field(const char *id, const char *name, int type, int special, int scope)
{
    CDetailsField f;
    f.id = CString(id);
    f.name = CString(name);
    f.type = type;
    f.special = special;
    f.scope = scope;
    return f;
}

// Gives each test a view over a document with known fields, so a column list passed to build()
// leads to a predictable set of titles. The tests depend on the ids, roles and scopes set here;
// changing one shifts the expected lists.
class PageColumns : public PagesTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    void SetUp() override
    {
        makeView();
        CDetailsFields fields;
        // Subjects get three scope 1 fields (First, Last, Born) and two scope 2 fields (Sort,
        // Photo). Three of the five also have a role, so the same field can be asked for by its
        // role or by its scope kind, which is what the placing rules are about.
        fields.Add(field("F1", "First", DetailText, SpecialFirstName, 1));
        fields.Add(field("F2", "Last", DetailText, SpecialLastName, 1));
        fields.Add(field("F3", "Sort", DetailText, SpecialSort, 2));
        fields.Add(field("F4", "Photo", DetailGraphic, SpecialNone, 2));
        fields.Add(field("F5", "Born", DetailDate, SpecialNone, 1));
        document->SetItemDetailFields(fields);
        // Families and folders share a list of one field without a role. The role kinds therefore
        // add nothing on those two pages, and Motto can only arrive through kind 10.
        CDetailsFields levelFields;
        levelFields.Add(field("G1", "Motto", DetailText, SpecialNone, 1));
        document->SetFamilyDetailFields(levelFields);
        document->SetFolderDetailFields(levelFields);
    }

    // Builds every page's columns from `list`.
    void build(const List &list)
    {
        // Storing the list is not enough: a page keeps its columns until BuildColumns runs, so
        // each page is rebuilt here explicitly.
        GetOptions().DetailsColumns = list;
        for (int tab = 0; tab < CDetailsDataView::kPageCount; ++tab)
            page(tab).BuildColumns();
    }
    // Reads a page's columns as titles. The level's field definitions are passed along so that a
    // detail column appears under its field name, such as "First" for F1, while a fixed column
    // appears under its key, such as "folder".
    Rows columnsOf(int tab) { return columns(page(tab), LevelDetailFields(*document, page(tab).GetLevel())); }
};

TEST_F(PageColumns, ColumnListsOnEveryPage)
{
    // Each pair in the list is a column kind and whether it is ticked. One list is expected to
    // give three different results, because the pages have different fields and accept different
    // kinds.
    struct Case {
        const char *what;
        List list;
        Rows subjects, families, folders;
    };
    // The second case on the subjects page: kinds 1 and 3 give folder and key, 5 takes First, 19
    // takes Sort, 10 then adds the scope 1 fields still free (Last, Born) and 11 the one scope 2
    // field left (Photo). A field is placed once, by the first kind that claims it. On families
    // and folders the name column leads even when the list hides everything.
    const Case cases[] = {
        {"every kind hidden", {{1, false}, {3, false}, {10, false}}, {}, {"name"}, {"name"}},
        {"roles, then the common and job fields not placed yet",
         {{1, true}, {3, true}, {5, true}, {19, true}, {10, true}, {11, true}},
         {"folder", "key", "First", "Sort", "Last", "Born", "Photo"},
         {"name", "folder", "key", "Motto"},
         {"name", "folder", "key", "Motto"}},
        {"common fields above the first-name kind take the field; the role adds nothing",
         {{10, true}, {5, true}, {6, true}, {3, true}},
         {"First", "Last", "Born", "key"},
         {"name", "Motto", "key"},
         {"name", "Motto", "key"}},
        {"roles no field has leave no gap",
         {{7, true}, {8, true}, {9, true}, {4, true}, {3, true}},
         {"key"},
         {"name", "key"},
         {"name", "key"}},
        {"kinds foreign to a page are skipped",
         {{20, true}, {13, true}, {12, true}},
         {"sort-order", "label"},
         {"name", "tags", "label"},
         {"name", "tags"}},
        {"order and payment columns",
         {{14, true}, {15, true}, {16, true}, {17, true}, {18, true}, {2, true}},
         {"order", "cost-paid", "comment", "online", "dravik", "image"},
         {"name", "order", "cost-paid", "comment", "online", "dravik", "image"},
         {"name", "order", "cost-paid", "comment", "online", "dravik", "image"}},
        {"a column no longer chosen is dropped; hidden pairs are skipped",
         {{3, false}, {1, true}},
         {"folder"},
         {"name", "folder"},
         {"name", "folder"}},
    };
    // The cases run on the same pages without a reset, so each build must also clear away the
    // columns of the case before it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        build(c.list);
        EXPECT_EQ(columnsOf(0), c.subjects);
        EXPECT_EQ(columnsOf(1), c.families);
        EXPECT_EQ(columnsOf(2), c.folders);
        // The key-to-column map must hold one entry for each shown column, the name column
        // included. A stale entry from an earlier build would make it larger.
        for (int tab = 0; tab < CDetailsDataView::kPageCount; ++tab)
            EXPECT_EQ(page(tab).GetColumnMap().size(), columnsOf(tab).size());
    }
}

// Checks what a column's kind decides beyond its title: font, cell type, sort flags and whether
// the cell can be edited.
TEST_F(PageColumns, TitlesFlagsAndCellKinds)
{
    build({{1, true}, {2, true}, {5, true}, {19, true}, {11, true}, {15, true}, {3, true}});
    CDetailsDataPage &p = subjects();
    CGridCtrl &grid = p.Grid();
    // Columns are looked up by key, so the table of cases need not follow the order of the built
    // list.
    auto column = [&](const char16_t *key) { return p.GetColumn(CString(key)); };
    struct Case {
        const char16_t *key;
        bool italic;
        int type;
        bool readOnly;
        BYTE flags;
    };
    // Keys with a leading tab belong to the fixed columns, whose titles are italic; bare keys are
    // ids of detail fields, whose titles are upright. Only the field with the sort role gets the
    // number-prefix flag, and only the image column the no-tie-break flag.
    const Case cases[] = {
        {u"\tfolder", true, GVT_STRING, true, 0},  {u"\timage", true, GVT_STRING, true, GVCF_NOTIEBREAK},
        {u"F1", false, GVT_STRING, false, 0},      {u"F3", false, GVT_STRING, false, GVCF_NUMPREFIX},
        {u"F4", false, GVT_PARENTDRAWN, false, 0}, {u"\tcost-paid", true, GVT_CHECKBOX, false, 0},
        {u"\tkey", true, GVT_STRING, true, 0},
    };
    // Cell types and read-only states are read from row 1, so there must be a subject to fill it.
    const CString s = subject("s1");
    p.ShowAll();
    for (const Case &c : cases) {
        SCOPED_TRACE(u8(CString(c.key)));
        const int col = column(c.key);
        // Column 0 holds the row numbers, so a real data column has an index above 0.
        ASSERT_GT(col, 0);
        EXPECT_EQ(grid.GetItemFont(0, col).lfItalic != 0, c.italic);
        EXPECT_EQ(grid.GetItemType(1, col), c.type);
        EXPECT_EQ(grid.GetColumnFlags(col), c.flags);
        // The payment cell is left out because its read-only state depends on the row: without an
        // order it is locked, as OrderAndPaymentCells checks.
        if (c.key != std::u16string_view(u"\tcost-paid"))
            EXPECT_EQ(grid.IsItemReadOnly(1, col) != 0, c.readOnly);
    }
    const int photo = column(u"F4");
    // The grey and white are set on the cell itself, not only on the column title.
    EXPECT_EQ(grid.GetCell(1, photo)->bkColour, RGB(128, 128, 128));
    EXPECT_EQ(grid.GetCell(1, photo)->fgColour, RGB(255, 255, 255));
    // A detail column carries its field id as column data, which links the column back to its
    // field.
    EXPECT_EQ(grid.GetColumnData(photo), Variant(CString("F4")));
    // Column 0: row numbers, not sorted by.
    EXPECT_EQ(grid.GetColumnFlags(0), GVCF_NOSORT);
    EXPECT_EQ(grid.GetItemType(1, 0), GVT_INTEGER);
    (void)s;
}

// A change of the field list must reach the columns without a new column list: the options stay as
// build() left them.
TEST_F(PageColumns, FieldDefinedLaterComesAtItsKindsPlace)
{
    build({{10, true}, {3, true}, {11, true}});
    EXPECT_EQ(columnsOf(0), (Rows{"First", "Last", "Born", "key", "Sort", "Photo"}));
    // This is a copy, so the document's own list stays untouched until SetItemDetailFields stores
    // the changed one.
    CDetailsFields fields = *document->GetItemDetailFields();
    // Town has scope 1 and therefore belongs to the group of kind 10, after Born and before key,
    // not at the end of the grid.
    fields.Add(field("F6", "Town", DetailText, SpecialNone, 1));
    fields.Remove(CString("F2"));
    // As the detail fields command stores and announces them.
    document->SetItemDetailFields(fields);
    // The test does not call BuildColumns here; the new columns have to come through the document.
    document->RaiseEvent(DetailItemsFieldsChangedEvent());
    // Last has gone without leaving a gap, and the groups still follow the option order 10, 3, 11.
    EXPECT_EQ(columnsOf(0), (Rows{"First", "Born", "Town", "key", "Sort", "Photo"}));
}

// The column list is one shared option, but accepting the dialog on a page rebuilds that page
// alone.
TEST_F(PageColumns, ColumnsCommandRebuildsItsOwnPageOnly)
{
    build({{1, true}, {3, true}});
    view->ShowAll();
    // The dialog unticks "Key" and is accepted.
    QTimer::singleShot(0, [] {
        // The command below blocks while the dialog is open. The timer is queued beforehand and
        // fires inside the dialog's own event loop, where the dialog is the active modal widget.
        auto *dialog = qobject_cast<DetailsDataColumnsDlg *>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        // The item type holds the column kind, so the row is found by kind 3 (key) whatever its
        // position or text.
        for (int i = 0; i < dialog->List()->count(); ++i)
            if (dialog->List()->item(i)->type() == 3)
                dialog->List()->item(i)->setCheckState(Qt::Unchecked);
        dialog->accept();
    });
    // The command goes to the families page, tab 1, which is the page expected to change at once.
    families().OnCmdMsg(CDetailsDataPage::ID_COLUMNS);
    EXPECT_EQ(columnsOf(1), (Rows{"name", "folder"}));
    // The stored list no longer shows key, yet the subjects page still has it, since its columns
    // date from the earlier build.
    EXPECT_EQ(columnsOf(0), (Rows{"folder", "key"}));
    EXPECT_EQ(columnsOf(2), (Rows{"name", "folder", "key"}));
    // The others follow at their next build.
    subjects().BuildColumns();
    EXPECT_EQ(columnsOf(0), (Rows{"folder"}));
}

// The folder column's image tells how a row belongs to the shown folder, and the label column
// shows the relation text or, without one, the row's own name.
TEST_F(PageColumns, FolderImagesByRelationAndTheLabelFallback)
{
    build({{1, true}, {12, true}});
    // A is a top-level folder, with B and C inside it. C is the folder shown first, so A and B
    // serve as homes outside it.
    const CString a = folder("A"), b = folder("B", a), c = folder("C", a);
    // Each subject relates to C in a different way: home lies in it, member lies in A and is also
    // added to C, bare is related to C without a text, and cousin is related with the text
    // "Cousin".
    const CString home = subject("home", c), member = subject("member", a), bare = subject("bare", a),
                  cousin = subject("cousin", b);
    document->AddItemToFolder(member, c);
    document->SetItemRelatedFolder(bare, c);
    document->SetItemFolderRelationship(cousin, c, CString("Cousin"));
    const CString fa = family("fa", c), fb = family("fb", a), fc = family("fc");
    (void)fc;

    subjects().ShowFolder(c);
    struct Subject {
        CString id;
        int image;
        const char *folder, *label;
        bool italic;
    };
    // The folder text names the subject's home folder, not the shown one, so member reads "A"
    // while C is shown. Only bare has an italic label: it is related but has no relation text, so
    // its own name stands in.
    const Subject expected[] = {{home, CDetailsDataPage::ImageDiamond, "C", "home", false},
                                {member, CDetailsDataPage::ImageCross, "A", "member", false},
                                {cousin, CDetailsDataPage::ImageLink, "B", "Cousin", false},
                                {bare, CDetailsDataPage::ImageLink, "A", "bare", true}};
    const int labelColumn = subjects().GetColumn(CString(u"\tlabel"));
    // The row count is checked before the single rows, so a missing or doubled subject stops the
    // test here.
    ASSERT_EQ(rows(subjects()).size(), 4u);
    for (const Subject &e : expected) {
        SCOPED_TRACE(e.label);
        const int row = subjects().FindRow(e.id);
        ASSERT_GT(row, 0);
        EXPECT_EQ(image(subjects(), row, u"\tfolder"), e.image);
        EXPECT_EQ(cell(subjects(), row, u"\tfolder"), e.folder);
        EXPECT_EQ(cell(subjects(), row, u"\tlabel"), e.label);
        EXPECT_EQ(subjects().Grid().GetItemFont(row, labelColumn).lfItalic != 0, e.italic);
        // The relation numbers run parallel to the image numbers, one higher. Inserting a value
        // into one of the two sequences breaks this match.
        EXPECT_EQ(subjects().GetFolderRelation(row), e.image + 1);
    }
    // Home and member subjects come before the related ones.
    EXPECT_LT(std::max(subjects().FindRow(home), subjects().FindRow(member)),
              std::min(subjects().FindRow(cousin), subjects().FindRow(bare)));
    subjects().ShowAll();
    for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(image(subjects(), row, u"\tfolder"), CDetailsDataPage::ImageNone);
        EXPECT_EQ(subjects().Grid().GetItemFont(row, labelColumn).lfItalic, 0);
    }
    // The relation text belonged to folder C, so cousin goes back to its own name.
    EXPECT_EQ(cell(subjects(), subjects().FindRow(cousin), u"\tlabel"), "cousin");

    families().ShowFolder(c);
    // A family linked to the shown folder gets its row by the link's event.
    document->AddFamilyToFolder(fb, c);
    // fc lies in no folder and must not appear here; it only adds the third row when all families
    // are shown.
    ASSERT_EQ(rows(families()), (Rows{"fa", "fb"}));
    EXPECT_EQ(image(families(), families().FindRow(fa), u"\tfolder"), CDetailsDataPage::ImageDiamond);
    EXPECT_EQ(image(families(), families().FindRow(fb), u"\tfolder"), CDetailsDataPage::ImageCross);
    // Linking does not move the family: its folder text still names A.
    EXPECT_EQ(cell(families(), families().FindRow(fb), u"\tfolder"), "A");
    families().ShowAll();
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(image(families(), row, u"\tfolder"), CDetailsDataPage::ImageNone);

    // Top-level folders show the diamond when no folder is shown; a shown folder's children too.
    folders().ShowAll();
    ASSERT_EQ(rows(folders()).size(), 3u);
    EXPECT_EQ(cell(folders(), folders().FindRow(a), u"\tfolder"), "");
    // The diamond marks a direct child of the current level and the dot a deeper folder. B
    // therefore has a dot while all folders are listed and a diamond once its parent A is shown.
    EXPECT_EQ(image(folders(), folders().FindRow(a), u"\tfolder"), CDetailsDataPage::ImageDiamond);
    EXPECT_EQ(image(folders(), folders().FindRow(b), u"\tfolder"), CDetailsDataPage::ImageDot);
    EXPECT_EQ(cell(folders(), folders().FindRow(b), u"\tfolder"), "A");
    folders().ShowFolder(a);
    EXPECT_EQ(image(folders(), folders().FindRow(b), u"\tfolder"), CDetailsDataPage::ImageDiamond);
}

// The column only has meaning inside a family. Elsewhere it is collapsed to width 0, not removed,
// and its last open width is kept for the next family.
TEST_F(PageColumns, SortFamilyOpensOnlyForAFamilyWithItsLastWidth)
{
    build({{13, true}, {3, true}});
    const CString one = subject("one"), two = subject("two");
    const CString f = family("f");
    document->AddFamilyMember(f, one);
    document->AddFamilyMember(f, two);
    // Only the second member gets an order text and a set flag. The flag shows as a diamond and
    // the unset one as a dot, so the two rows must differ.
    document->SetFamilyMemberOrder(f, two, CFamilyMemberAttribute{CString("2b"), true});
    CDetailsDataItemsPage &p = subjects();
    const int column = p.GetColumn(CString(u"\tsort-order"));
    // The job's first reload (nothing shown) collapsed the column; a family opens it again.
    EXPECT_EQ(p.Grid().GetColumnWidth(column), 0);
    p.ShowFamily(f);
    // The width is remembered instead of a fixed number, because later checks only need to know
    // that the same width comes back.
    const int created = p.Grid().GetColumnWidth(column);
    EXPECT_GT(created, 0);
    EXPECT_EQ(cell(p, 2, u"\tsort-order"), "2b");
    EXPECT_EQ(image(p, 2, u"\tsort-order"), CDetailsDataPage::ImageDiamond);
    EXPECT_EQ(image(p, 1, u"\tsort-order"), CDetailsDataPage::ImageDot);

    p.ShowAll();
    EXPECT_EQ(p.Grid().GetColumnWidth(column), 0);
    EXPECT_EQ(cell(p, 1, u"\tsort-order"), "");
    // The rows made where the family's were show none of their marks.
    EXPECT_EQ(image(p, 1, u"\tsort-order"), CDetailsDataPage::ImageNone);
    EXPECT_EQ(image(p, 2, u"\tsort-order"), CDetailsDataPage::ImageNone);
    p.ShowFamily(f);
    EXPECT_EQ(p.Grid().GetColumnWidth(column), created);
    // A width differing from the first one stands for a change by the user. It shows that
    // collapsing stores the current width: a stored initial one would give created, not created +
    // 40.
    p.Grid().SetColumnWidth(column, created + 40);
    // This time a folder view does the collapsing, so the width has to survive that path as well
    // as ShowAll.
    p.ShowFolder(folder("X"));
    EXPECT_EQ(p.Grid().GetColumnWidth(column), 0);
    p.ShowFamily(f);
    EXPECT_EQ(p.Grid().GetColumnWidth(column), created + 40);
}

// A graphic cell shows a short text made from the stored file name, not the picture's key.
TEST_F(PageColumns, GraphicTexts)
{
    build({{11, true}});
    const CString inJob = document->AddGraphic(CGraphicValue(gqvtest::MakePicture(8, 8).get(), CGraphicValue::Key{}),
                                               CString("/photos/2024/x.png"));
    const CString bare =
        document->AddGraphic(CGraphicValue(gqvtest::MakePicture(9, 7).get(), CGraphicValue::Key{1}), CString("y.png"));
    struct Case {
        const char *label;
        CString key;
        const char *text;
    };
    // A path with a folder is cut to dots, a backslash and the file name, even though it was
    // stored with forward slashes. A key with no graphic behind it gives only the dots, which
    // keeps it apart from a cell with no value at all.
    const Case cases[] = {{"held", inJob, "...\\x.png"},
                          {"no folder", bare, "y.png"},
                          {"missing", CString("77"), "..."},
                          {"empty", CString(), ""}};
    for (const Case &c : cases) {
        CDetailsValues values;
        // The empty case sets no value for F4, so its cell is blank because nothing is stored.
        if (!c.key.IsEmpty())
            values.Set(CString("F4"), Variant(c.key));
        subject(c.label);
        // The subject just created is the last item of the document, so its values go to back().
        document->SetItemDetails(document->GetItems().back(), values);
    }
    subjects().ShowAll();
    // Nothing is sorted, so rows follow the order of creation: row 1 belongs to cases[0].
    for (int row = 1; row <= 4; ++row)
        EXPECT_EQ(cell(subjects(), row, u"F4"), cases[row - 1].text) << cases[row - 1].label;
}

// Compares a subject with an order to one without, then gives the second an order while the page
// is shown.
TEST_F(PageColumns, OrderAndPaymentCells)
{
    build({{14, true}, {15, true}, {16, true}});
    CPackages packages;
    // COleCurrency takes whole units and ten-thousandths, so this price is 12.50.
    packages.AddPackage(CString("A"), CString("Album"), COleCurrency(12, 5000));
    document->SetPackages(packages);
    document->SetJobPrePaid(false);
    const CString ordered = subject("ordered"), none = subject("none");
    const CObjectID object(2, ordered);
    // An empty result means that the order was not entered, and the checks below would then have
    // nothing to show.
    ASSERT_FALSE(EnterPreOrderCode(*document, object, CString("A"), CString(), CString()).IsEmpty());
    document->SetPaymentComment(object, CString("cash"), CString());
    document->SetPaidState(object, true, CString());
    subjects().ShowAll();
    CGridCtrl &grid = subjects().Grid();
    const int cost = subjects().GetColumn(CString(u"\tcost-paid"));
    EXPECT_EQ(cell(subjects(), 1, u"\torder"), "Album");
    // The expected text is formatted from the document's own price, so the check does not depend
    // on the locale's currency format.
    EXPECT_EQ(cell(subjects(), 1, u"\tcost-paid"),
              u8(FormatCurrencyText(document->GetPreOrderPrice(object, CString()))));
    EXPECT_EQ(grid.GetItemValue(1, cost), Variant(true));
    EXPECT_FALSE(grid.IsItemReadOnly(1, cost));
    EXPECT_EQ(cell(subjects(), 1, u"\tcomment"), "cash");
    EXPECT_EQ(cell(subjects(), 2, u"\torder"), "");
    EXPECT_EQ(cell(subjects(), 2, u"\tcost-paid"), "");
    // Without an order the check box has no value, which is different from unpaid, and it is
    // locked so that no payment can be ticked for nothing.
    EXPECT_TRUE(grid.GetItemValue(2, cost).isEmpty());
    EXPECT_TRUE(grid.IsItemReadOnly(2, cost));

    // A pre-order entered elsewhere reaches the row through the order event.
    ASSERT_FALSE(EnterPreOrderCode(*document, CObjectID(2, none), CString("A"), CString(), CString()).IsEmpty());
    EXPECT_EQ(cell(subjects(), 2, u"\torder"), "Album");
    EXPECT_FALSE(grid.IsItemReadOnly(2, cost));
    // Now the cell holds false: an order exists but is not paid. That makes it editable, while the
    // empty value before was not.
    EXPECT_EQ(grid.GetItemValue(2, cost), Variant(false));
}

} // namespace

namespace {

// In double entry a stored value stays hidden until its field has been entered for that subject.
TEST_F(PageColumns, DoubleEntryShowsOnlyTheFieldsEnteredForTheSubject)
{
    build({{5, true}, {6, true}});
    const CString s = subject("s");
    document->SetItemDetailValue(s, CString("F1"), Variant(CString("Ann")));
    document->SetItemDetailValue(s, CString("F2"), Variant(CString("Lee")));
    subjects().ShowAll();
    EXPECT_EQ(cell(subjects(), 1, u"F2"), "Lee");
    subjects().SetDoubleEntry(true);
    // Only F1 is marked as entered. The set is changed directly, so the rows are reloaded
    // afterwards to show it.
    subjects().EnteredFieldsOf(s).insert(CString("F1"));
    subjects().ReloadRows();
    EXPECT_EQ(cell(subjects(), 1, u"F1"), "Ann");
    // "Lee" is still stored in the document; only the cell is blank.
    EXPECT_EQ(cell(subjects(), 1, u"F2"), "");
    // Closing the job ends double entry.
    ASSERT_TRUE(document->CreateJob(path("next.gqv"), 0, {}, false));
    EXPECT_FALSE(subjects().IsDoubleEntry());
}

// Guards the matching of stored values to columns, which must go by field id and not by position.
TEST_F(PageColumns, DetailCellsTakeTheirOwnFieldsValues)
{
    // Columns in another order than their ids; a value of a field not shown lies between two shown
    // fields' ids, and a shown field has no value.
    build({{6, true}, {5, true}, {10, true}});
    const CString s = subject("s");
    document->SetItemDetailValue(s, CString("F1"), Variant(CString("Ann")));
    document->SetItemDetailValue(s, CString("F2"), Variant(CString("Lee")));
    // F3 has no column here. If values were handed out in sequence, "Zed" would land in the cell
    // of F5, the next shown id.
    document->SetItemDetailValue(s, CString("F3"), Variant(CString("Zed")));
    subjects().ShowAll();
    EXPECT_EQ(cell(subjects(), 1, u"F2"), "Lee");
    EXPECT_EQ(cell(subjects(), 1, u"F1"), "Ann");
    EXPECT_EQ(cell(subjects(), 1, u"F5"), "");
    // The first field's value gone, the others keep theirs.
    document->SetItemDetailValue(s, CString("F1"), Variant());
    // Setting an empty value removes F1's, and F5 gains one. No reload is called in between, so
    // the row has to follow the document's changes.
    document->SetItemDetailValue(s, CString("F5"), Variant::fromDate(36000));
    EXPECT_EQ(cell(subjects(), 1, u"F1"), "");
    EXPECT_EQ(cell(subjects(), 1, u"F2"), "Lee");
    EXPECT_EQ(cell(subjects(), 1, u"F5"), FormatShortDateNumericText(36000).qstring().toStdString());
}

// Column 0 shows positions, not identities, so its numbers stay 1, 2, 3 while the subjects move.
TEST_F(PageColumns, SortingRenumbersTheRows)
{
    build({{5, true}});
    // The names are created out of alphabetical order, so the sort really has to move rows.
    for (const char *name : {"Cy", "Al", "Bo"})
        document->SetItemDetailValue(subject(name), CString("F1"), Variant(CString(name)));
    subjects().ShowAll();
    subjects().Grid().SortByColumn(subjects().GetColumn(CString("F1")), true);
    EXPECT_EQ(rows(subjects()), (Rows{"Al", "Bo", "Cy"}));
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(subjects().Grid().GetItemText(row, 0), CString(QString::number(row)));
    // The first item created is Cy, now in the last row. Finding a row by id must still work after
    // the sort.
    EXPECT_EQ(subjects().FindRow(document->GetItems().front()) > 0, true);
    // A reload keeps the user's sort.
    subjects().ReloadRows();
    EXPECT_EQ(rows(subjects()), (Rows{"Al", "Bo", "Cy"}));
}

} // namespace
