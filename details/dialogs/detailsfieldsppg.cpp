/*
 * Shows one level's detail fields as grid rows and turns the rows back into a field list.
 * OnInitDialog fills the grid from the level's list, and from then on the grid is the working
 * copy: adding, removing, moving and editing touch only rows and mark the page modified. Validate
 * is the single way back from rows to a list, and leaving the page, applying and opening the tags
 * dialog all go through it. The level's own list and tags change only in OnApply, so edits to the
 * tags wait in m_tagCopy. Which buttons are enabled follows from the focus row and from which rows
 * are locked.
 */
#include "details/dialogs/detailsfieldsppg.h"

#include "controls/grid/gridlist.h"
#include "app/selectfielddlg.h"
#include "details/detailsstrings.h"
#include "details/dialogs/detailstagsdlg.h"
#include "foundation/errors/errorreport.h"
#include "foundation/text/texthelpers.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/messagebox.h"

#include <map>

namespace {

constexpr UINT IDS_DUPLICATE_NAME = 1047;
constexpr UINT IDS_DUPLICATE_SPECIAL = 1064;
constexpr UINT IDS_NO_SPECIAL = 1360;
// Role texts: 1056 to 1063 for roles 1 to 8, 1065 to 1067 for roles 9 to 11.
constexpr UINT IDS_FIRST_ROLE = 1056;
constexpr UINT IDS_NINTH_ROLE = 1065;

// The fixed column 0 plus the name, type and special columns.
constexpr int kColumns = 4;
// appendRow makes the rows of fields from any other level read-only.
constexpr int kJobLevel = 2;
constexpr double kHeadingUnits = 9; // the heading row's height, in vertical dialog units
constexpr int kUnitsPerBaseY = 8;
// The shares of the width the name, type and special columns take.
constexpr int kNameWidth = 38;
constexpr int kTypeWidth = 20;
constexpr int kSpecialWidth = 20;

// Used twice: as the grid control's window text in the template, and by setUpGrid, which splits it
// at the bars. The order must match ColName, ColType and ColSpecial.
const char16_t kGridText[] = u"Name|Type|Special";

// The types a user can choose; others (from a job file) stay in their cells until replaced.
constexpr int kOfferedTypes[] = {DetailText, DetailInteger, DetailDate, DetailGraphic};

// A row's data: the identifier and level of the definition the row was made from; the row's
// variant holds the only reference, so the record goes with the row.
struct FieldRow : ComObject<IUnknown> {
    FieldRow(const CString &id, int level) : id(id), level(level) {}
    CString id;
    int level;
};

// Builds the variant by hand so that its type is exactly VT_I2. Cells and list entries both get
// their values here, and shortOf reads anything else as 0.
Variant shortValue(int value)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I2;
    v.iVal = SHORT(value);
    return Variant::attach(v);
}

// A type or role cell holds one of its list's 16-bit values, or nothing once the user left its
// list without a choice.
int shortOf(const Variant &value)
{
    return value.vt == VT_I2 ? value.iVal : 0;
}

// Two runs of strings need two offsets, because 1064 between them is the message for a duplicate
// role. Role 8 gives 1056 + 7 = 1063, and role 9 starts the second run at 1065.
CString roleText(int role)
{
    return DetailsString(role <= SpecialPassword ? IDS_FIRST_ROLE + UINT(role - SpecialWholeName)
                                                 : IDS_NINTH_ROLE + UINT(role - SpecialEmail));
}

// Holds no caption: Template copies this and sets the caption on the copy, so the shared original
// must stay unchanged.
const ui::DialogTemplate &baseTemplate()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    static const ui::DialogTemplate tpl{
        CDetailsFieldsPpg::IDD,
        CString(),
        248,
        193,
        CString("MS Shell Dlg 2"),
        8,
        true,
        false,
        {
            {UINT(-1), K::Static, CString("&Fields"), 7, 7, 60, 8, SS_LEFT},
            {CDetailsFieldsPpg::IDC_GRID, K::Custom, CString(kGridText), 7, 18, 214, 148, tab | WS_BORDER,
             CString("jzbGridCtl")},
            {CDetailsFieldsPpg::IDC_UP, K::PushButton, CString(), 225, 134, 16, 14, tab},
            {CDetailsFieldsPpg::IDC_DOWN, K::PushButton, CString(), 225, 152, 16, 14, tab},
            {CDetailsFieldsPpg::IDC_ADD, K::PushButton, CString("&Add"), 7, 172, 50, 14, tab | WS_GROUP},
            {CDetailsFieldsPpg::IDC_REMOVE, K::PushButton, CString("&Remove"), 61, 172, 50, 14, tab},
            {CDetailsFieldsPpg::IDC_AS_TAGS, K::PushButton, CString("As &tags ..."), 171, 172, 50, 14, tab},
        }};
    return tpl;
}

} // namespace

const ui::DialogTemplate &CDetailsFieldsPpg::Template(UINT captionId)
{
    // The constructor gives the base class the address of the returned template, so entries must
    // not move or go away. A std::map keeps its elements in place when others are inserted, and
    // none are erased here.
    static std::map<UINT, ui::DialogTemplate> byCaption;
    auto found = byCaption.find(captionId);
    if (found == byCaption.end()) {
        ui::DialogTemplate tpl = baseTemplate();
        tpl.caption = DetailsString(captionId);
        found = byCaption.emplace(captionId, std::move(tpl)).first;
    }
    return found->second;
}

// The page keeps `fields` by reference and `tags` by pointer, so both must outlive it.
CDetailsFieldsPpg::CDetailsFieldsPpg(CDetailsFieldsDlg &sheet, UINT captionId, std::vector<int> roles,
                                     CDetailsFields &fields, CDetailsTags *tags)
    : CMyPropertyPage(&Template(captionId), sheet), m_roles(std::move(roles)), m_fields(fields), m_tags(tags)
{
    OnBnClicked(IDC_ADD, [this] { add(); });
    OnBnClicked(IDC_REMOVE, [this] { remove(); });
    OnBnClicked(IDC_UP, [this] { move(-1); });
    OnBnClicked(IDC_DOWN, [this] { move(1); });
    OnBnClicked(IDC_AS_TAGS, [this] { editTags(); });
    OnNotifyCode(GVN_ROWSCHANGED, IDC_GRID, [this](NMHDR &, LRESULT &) { refreshButtons(); });
    // An edited cell's change is the page's: Apply lights up. The cell's own mark goes, so that
    // only a later change counts again.
    OnNotifyCode(GVN_ENDLABELEDIT, IDC_GRID, [this](NMHDR &record, LRESULT &) {
        const auto &cell = reinterpret_cast<const NM_GRIDVIEW &>(record);
        if (m_grid.IsModified(cell.iRow, cell.iColumn)) {
            m_grid.SetModified(false, cell.iRow, cell.iColumn);
            SetModified(true);
        }
    });
}

void CDetailsFieldsPpg::DoDataExchange(ui::DataExchange &dx)
{
    DDX_GridControl(dx, IDC_GRID, m_grid);
}

// The base call has to come first, since setUpGrid needs the grid control in place and tied to
// m_grid by DoDataExchange. Buttons are refreshed after the rows are in, because moves() looks at
// the row count and the locked cells.
bool CDetailsFieldsPpg::OnInitDialog()
{
    const bool result = CMyPropertyPage::OnInitDialog();
    setUpGrid();
    m_grid.SetRedraw(false);
    for (int i = 0; i < m_fields.GetCount(); ++i)
        appendRow(m_fields.GetAt(i));
    m_grid.SetRedraw(true, true);
    refreshButtons();
    gridlist::SetArrowIcons(*this, IDC_UP, IDC_DOWN);
    // The tags dialog edits this copy, so its OK reaches the level's tags only when the page is
    // applied.
    if (m_tags)
        m_tagCopy = *m_tags;
    else
        GetDlgItem(IDC_AS_TAGS)->hide();
    return result;
}

void CDetailsFieldsPpg::setUpGrid()
{
    gridlist::SetUp(m_grid, kColumns, ColName);
    m_grid.m_bListMode = true;
    m_grid.m_bAllowColumnResize = false;
    m_grid.m_bEditByTyping = true;
    m_grid.m_bEditOnClick = true;
    m_grid.SetRowCount(1);
    m_grid.SetFixedRowCount(1);
    // The high word of the base units is the height that makes up 8 vertical dialog units. With a
    // base of 16 pixels the heading row becomes 16 * 9 / 8 = 18 pixels high.
    const double baseY = (ui::GetDialogBaseUnits() >> 16) & 0xFFFF;
    m_grid.SetRowHeight(0, int(baseY * kHeadingUnits / kUnitsPerBaseY));
    CString headings(kGridText);
    for (int col = ColName; col <= ColSpecial; ++col)
        m_grid.SetItemText(0, col, NextCsvField(headings, u'|'));

    GRIDITEM listCell;
    listCell.mask = GVIF_TYPE;
    listCell.nType = GVT_LIST;
    auto types = std::make_shared<GridValueList>();
    for (int type : kOfferedTypes)
        types->push_back({shortValue(type), CSelectFieldDlg::TypeText(type)});
    m_grid.SetColumnDefaults(ColType, listCell);
    m_grid.SetColumnValues(ColType, types);
    auto roles = std::make_shared<GridValueList>();
    // The entry for no role stands first whatever roles the page offers, so a role can always be
    // taken off an editable field.
    roles->push_back({shortValue(SpecialNone), DetailsString(IDS_NO_SPECIAL)});
    for (int role : m_roles)
        roles->push_back({shortValue(role), roleText(role)});
    m_grid.SetColumnDefaults(ColSpecial, listCell);
    m_grid.SetColumnValues(ColSpecial, roles);

    m_grid.SetColumnWidth(ColName, kNameWidth);
    m_grid.SetColumnWidth(ColType, kTypeWidth);
    // A page without roles gives this column no width, but its cells still hold values: Validate
    // reads them, and a role that a field already has is carried over.
    m_grid.SetColumnWidth(ColSpecial, m_roles.empty() ? 0 : kSpecialWidth);
    m_grid.SetStretchAllColumns();
}

void CDetailsFieldsPpg::appendRow(const CDetailsField &field)
{
    const int row = m_grid.InsertRow(u"");
    if (row < 0)
        return;
    m_grid.SetItemText(row, ColName, field.name);
    m_grid.SetItemValue(row, ColType, shortValue(field.type));
    m_grid.SetItemValue(row, ColSpecial, shortValue(field.special));
    m_grid.SetRowData(row, Variant(static_cast<IUnknown *>(new FieldRow(field.id, field.scope))));
    // Column 0 is marked along with the others because locked() tests that cell alone.
    if (field.scope != kJobLevel)
        for (int col = 0; col < kColumns; ++col)
            m_grid.SetItemReadOnly(row, col);
}

bool CDetailsFieldsPpg::locked(int row) const
{
    return m_grid.IsItemReadOnly(row, 0);
}

// Row 0 is the heading, so removing needs a row above 0 and moving up needs at least row 2. With a
// heading and three fields the count is 4: row 3 cannot go down, as 3 + 1 < 4 fails. Without a
// focus row, a negative index leaves all three false.
CDetailsFieldsPpg::Moves CDetailsFieldsPpg::moves() const
{
    const int row = m_grid.GetFocusRow();
    Moves moves;
    moves.remove = row > 0 && !locked(row);
    moves.up = moves.remove && row >= 2 && !locked(row - 1);
    // Down does not look at the row below: an editable row passes below a locked one.
    moves.down = moves.remove && row + 1 < m_grid.GetRowCount(false);
    return moves;
}

void CDetailsFieldsPpg::refreshButtons()
{
    const Moves allowed = moves();
    GetDlgItem(IDC_REMOVE)->setEnabled(allowed.remove);
    GetDlgItem(IDC_UP)->setEnabled(allowed.up);
    GetDlgItem(IDC_DOWN)->setEnabled(allowed.down);
}

void CDetailsFieldsPpg::add()
{
    // The callback gives the new row a valid type and no role. The row gets no FieldRow, which is
    // how Validate tells it from a row made from a definition.
    const int row = gridlist::AddRow(m_grid, ColName, [this](int row) {
        m_grid.SetItemValue(row, ColType, shortValue(DetailText));
        m_grid.SetItemValue(row, ColSpecial, shortValue(SpecialNone));
    });
    if (row >= 0)
        SetModified(true);
    refreshButtons();
}

void CDetailsFieldsPpg::remove()
{
    // Asks moves() again instead of relying on the button's state, so a locked row or the heading
    // is refused here too.
    if (moves().remove && m_grid.DeleteRow(m_grid.GetFocusRow()))
        SetModified(true);
    refreshButtons();
}

void CDetailsFieldsPpg::move(int by)
{
    const Moves allowed = moves();
    if ((by < 0 ? allowed.up : allowed.down) && gridlist::MoveFocusRow(m_grid, by))
        SetModified(true);
    refreshButtons();
}

// The tags dialog offers the fields as the rows stand now, unapplied changes included, so the rows
// must pass Validate first. The local list only has to last as long as the modal dialog.
void CDetailsFieldsPpg::editTags()
{
    CDetailsFields fields;
    if (!Validate(fields))
        return;
    CDetailsTagsDlg dialog(m_tagCopy, &fields, this);
    if (dialog.DoModal() == IDOK)
        SetModified(true);
}

// The focus moves before refreshButtons because moves() works from the focus row, and before the
// message so that the cell is already in view behind it.
bool CDetailsFieldsPpg::refuse(int row, int col, UINT message)
{
    m_grid.SetFocusCell(row, col);
    m_grid.EnsureVisible(row, col);
    m_grid.setFocus();
    refreshButtons();
    ui::AfxMessageBox(DetailsString(message));
    return false;
}

// `result` is emptied first and filled row by row, so after a false answer it holds only the rows
// above the refused one. It must not be m_fields itself, which is still needed to look up
// identifiers.
bool CDetailsFieldsPpg::Validate(CDetailsFields &result)
{
    result.Clear();
    // Ends an edit in progress first, so that the text being typed is in its cell before the cells
    // are read.
    m_grid.EndEditing();
    for (int row = m_grid.GetFixedRowCount(); row < m_grid.GetRowCount(false); ++row) {
        CDetailsField field;
        field.name = m_grid.GetItemText(row, ColName);
        field.type = shortOf(m_grid.GetItemValue(row, ColType));
        field.special = shortOf(m_grid.GetItemValue(row, ColSpecial));
        // A row made from a definition keeps that definition's identifier, or takes the one of the
        // definition it is named after; a row the user added has none until the store gives one.
        const Variant data = m_grid.GetRowData(row);
        if (const auto *made = data.vt == VT_UNKNOWN ? dynamic_cast<const FieldRow *>(data.punkVal) : nullptr) {
            field.scope = made->level;
            if (m_fields.Contains(made->id))
                field.id = made->id;
            else if (m_fields.ContainsKey(field.name))
                field.id = m_fields.LookupKey(field.name).id;
        }
        // Each row is compared with those already accepted, so the later of two equal names is
        // refused: if rows 1 and 3 clash, the focus goes to row 3.
        if (result.ContainsKey(field.name))
            return refuse(row, ColName, IDS_DUPLICATE_NAME);
        // Having no role is exempt, since many fields may have none.
        if (field.special != SpecialNone && result.ContainsNumber(field.special))
            return refuse(row, ColSpecial, IDS_DUPLICATE_SPECIAL);
        try {
            result.Add(field);
        } catch (...) {
            ReportCurrentException();
        }
    }
    return true;
}

// Only the verdict counts here. The list is thrown away, and leaving the page stores nothing.
bool CDetailsFieldsPpg::OnKillActive()
{
    CDetailsFields scratch;
    return Validate(scratch);
}

bool CDetailsFieldsPpg::OnApply()
{
    // Collected in a local list, so a refusal leaves the level's list and tags as they were.
    CDetailsFields result;
    if (!Validate(result))
        return false;
    m_fields = result;
    if (m_tags)
        *m_tags = m_tagCopy;
    return CMyPropertyPage::OnApply();
}
