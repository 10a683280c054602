/*
 * Lets the user edit copies of the workspaces and puts them back into the shared list on OK.
 * OnInitDialog copies each workspace into m_records and gives its address to a grid row, and that
 * address is how the handlers find what is selected. Cell edits reach the record through
 * CTableCtrl::SetItemText, the boxes through flagsClicked and the Set buttons through dialogs of
 * their own. A deleted row frees its record in rowDeleted, and updateControls brings the buttons
 * in line with the selection. OnOK checks the rows first and then rebuilds the list in grid order.
 */
#include "sql/workspacesdlg.h"

#include "app/aspectratiosdlg.h"
#include "controls/grid/gridlist.h"
#include "controls/options/options.h"
#include "document/detailfieldseditor.h"
#include "filestore/filestore.h"
#include "foundation/text/texthelpers.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "sql/sqlstrings.h"
#include "sql/templatepathsdlg.h"

#include <QAbstractButton>

#include <algorithm>
#include <set>

namespace {

constexpr double kHeadingEighths = 9; // the header row's height, in eighths of the vertical base unit
constexpr int kCodeWidthDivisor = 5;  // the code column takes a fifth of the grid's width

// The "use default" box and "Set" button of each flag bit.
struct FlagControls {
    int bit;
    UINT box;
    UINT set;
};
// The constructor, updateControls and flagsClicked all loop over this table, so a new flag needs a
// row here; its bit must also be in DefaultFlags, the mask flagsClicked clears before it reads the
// boxes.
constexpr FlagControls kFlagControls[] = {
    {CWorkspace::UseDefaultGuides, CWorkspacesDlg::IDC_DEFAULT_GUIDES, CWorkspacesDlg::IDC_SET_GUIDES},
    {CWorkspace::UseDefaultDetailFields, CWorkspacesDlg::IDC_DEFAULT_FIELDS, CWorkspacesDlg::IDC_SET_FIELDS},
    {CWorkspace::UseDefaultTemplates, CWorkspacesDlg::IDC_DEFAULT_TEMPLATES, CWorkspacesDlg::IDC_SET_TEMPLATES},
};

// The cast gives null when the control is no button, and callers use the result without a test, so
// `id` must name a button of the template.
QAbstractButton *button(const ui::Dialog &dialog, UINT id)
{
    return qobject_cast<QAbstractButton *>(dialog.GetDlgItem(id));
}

// Packs the address as a plain 64-bit integer, so copying or clearing the variant leaves the
// record alone; ownership stays with m_records.
Variant rowData(CWorkspace *record)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I8;
    v.llVal = LONGLONG(reinterpret_cast<intptr_t>(record));
    return Variant::attach(v);
}

} // namespace

// ---- The grid ----

void CWorkspacesDlg::CTableCtrl::SetUp(const CString &caption, bool editable)
{
    gridlist::SetUp(*this, ColDescription + 1, ColDescription);
    m_bListMode = true;
    m_bEditable = editable;
    SetFixedRowCount(1);
    // The high word of the base units is the vertical one; with 16 the header row becomes 16 * 9 /
    // 8 = 18 high.
    const double baseY = (ui::GetDialogBaseUnits() >> 16) & 0xFFFF;
    SetRowHeight(0, int(baseY * kHeadingEighths / 8));
    CString texts = caption;
    for (int col = ColCode; col <= ColDescription; ++col)
        CGridCtrl::SetItemText(0, col, NextCsvField(texts, u'|'));
    SetColumnWidth(ColCode, width() / kCodeWidthDivisor);
}

// Attaches the record, then writes the cells through the base class: the override would store the
// texts back into the very record they come from.
void CWorkspacesDlg::CTableCtrl::SetRecord(int row, CWorkspace *record)
{
    SetRowData(row, rowData(record));
    CGridCtrl::SetItemText(row, ColCode, record->Code);
    CGridCtrl::SetItemText(row, ColDescription, record->Description);
}

// Undoes rowData; the type test makes a list row that was never given a record answer null.
CWorkspace *CWorkspacesDlg::CTableCtrl::RecordOf(int row) const
{
    if (!IsListRow(row))
        return nullptr;
    const Variant data = GetRowData(row);
    return data.vt == VT_I8 ? reinterpret_cast<CWorkspace *>(intptr_t(data.llVal)) : nullptr;
}

// The record changes only after the grid has taken the text, so cell and record stay equal. Rows
// without a record, such as those of the select dialog, keep the text in the grid alone.
BOOL CWorkspacesDlg::CTableCtrl::SetItemText(int row, int col, const char16_t *text)
{
    if (!CGridCtrl::SetItemText(row, col, text))
        return FALSE;
    if (CWorkspace *record = RecordOf(row)) {
        if (col == ColCode)
            record->Code = text;
        else if (col == ColDescription)
            record->Description = text;
    }
    return TRUE;
}

// ---- The dialog ----

const ui::DialogTemplate &CWorkspacesDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    constexpr UINT label = 0xFFFF;
    // Static because the constructor passes its address to the base class, so it must outlive the
    // call.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Workspaces"),
        330,
        252,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {IDC_ENABLED, K::CheckBox, CString("&Enable workspaces functionality (prompt for workspace on File, New)"),
             7, 7, 316, 10, tab | WS_GROUP},
            {IDC_GRID, K::Custom, CString(CWorkspacesDlg::GridCaption), 7, 21, 294, 120, tab | WS_BORDER | WS_GROUP,
             CString("jzbGridCtl")},
            {IDC_UP, K::PushButton, CString(), 306, 21, 17, 14, tab},
            {IDC_DOWN, K::PushButton, CString(), 306, 37, 17, 14, tab},
            {IDC_NEW, K::PushButton, CString("&New"), 7, 145, 50, 14, tab | WS_GROUP},
            {IDC_REMOVE, K::PushButton, CString("&Remove"), 61, 145, 50, 14, tab},
            {label, K::GroupBox, CString("Selected workspace"), 7, 164, 316, 62, 0},
            {label, K::Static, CString("Aspect ratio and head guides:"), 15, 179, 130, 8, SS_LEFT},
            {IDC_DEFAULT_GUIDES, K::CheckBox, CString("use default"), 150, 178, 70, 10, tab | WS_GROUP},
            {IDC_SET_GUIDES, K::PushButton, CString("Set"), 226, 176, 50, 14, tab},
            {label, K::Static, CString("Details fields:"), 15, 195, 130, 8, SS_LEFT},
            {IDC_DEFAULT_FIELDS, K::CheckBox, CString("use default"), 150, 194, 70, 10, tab | WS_GROUP},
            {IDC_SET_FIELDS, K::PushButton, CString("Set"), 226, 192, 50, 14, tab},
            {label, K::Static, CString("Templates:"), 15, 211, 130, 8, SS_LEFT},
            {IDC_DEFAULT_TEMPLATES, K::CheckBox, CString("use default"), 150, 210, 70, 10, tab | WS_GROUP},
            {IDC_SET_TEMPLATES, K::PushButton, CString("Set"), 226, 208, 50, 14, tab},
            {IDOK, K::DefPushButton, CString("OK"), 219, 232, 50, 14, tab | WS_GROUP},
            {IDCANCEL, K::PushButton, CString("Cancel"), 273, 232, 50, 14, tab},
        }};
    return tpl;
}

// Keeps a reference to the list, which must therefore outlive the dialog; the list itself is not
// written before OnOK.
CWorkspacesDlg::CWorkspacesDlg(CWorkspaces &workspaces, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_workspaces(workspaces), m_enabled(workspaces.Enabled ? 1 : 0)
{
    OnBnClicked(IDC_ENABLED, [this] { updateControls(); });
    OnBnClicked(IDC_NEW, [this] { add(); });
    OnBnClicked(IDC_REMOVE, [this] {
        gridlist::RemoveFocusRow(m_grid);
        updateControls();
    });
    OnBnClicked(IDC_UP, [this] {
        gridlist::MoveFocusRow(m_grid, -1);
        updateControls();
    });
    OnBnClicked(IDC_DOWN, [this] {
        gridlist::MoveFocusRow(m_grid, 1);
        updateControls();
    });
    for (const FlagControls &f : kFlagControls)
        OnBnClicked(f.box, [this] { flagsClicked(); });
    OnBnClicked(IDC_SET_GUIDES, [this] { setGuides(); });
    OnBnClicked(IDC_SET_FIELDS, [this] { setFields(); });
    OnBnClicked(IDC_SET_TEMPLATES, [this] { setTemplates(); });
    OnNotifyCode(GVN_SELCHANGED, IDC_GRID, [this](NMHDR &, LRESULT &) { updateControls(); });
    // The record is released on the grid's own notice rather than in the Remove handler, so the
    // release is tied to the row going away and not to one button.
    OnNotifyCode(GVN_DELETEROW, IDC_GRID,
                 [this](NMHDR &record, LRESULT &) { rowDeleted(reinterpret_cast<const NM_GRIDVIEW &>(record).iRow); });
}

CWorkspacesDlg::~CWorkspacesDlg() = default;

bool CWorkspacesDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    gridlist::SetArrowIcons(*this, IDC_UP, IDC_DOWN);
    m_grid.SetUp(CString(CWorkspacesDlg::GridCaption), true);
    m_grid.SetRedraw(false);
    for (int i = 0; i < m_workspaces.GetCount(); ++i) {
        // The copy is owned before a row points to it. Holding it by unique_ptr keeps its address
        // valid when the vector grows or another record is erased.
        m_records.push_back(std::make_unique<CWorkspace>(m_workspaces.GetAt(i)));
        const int row = m_grid.InsertRow(u"");
        if (row >= 0)
            m_grid.SetRecord(row, m_records.back().get());
    }
    m_grid.SetRedraw(true, true);
    updateControls();
    return true;
}

void CWorkspacesDlg::DoDataExchange(ui::DataExchange &dx)
{
    DDX_Check(dx, IDC_ENABLED, m_enabled);
    DDX_GridControl(dx, IDC_GRID, m_grid);
}

// Must run while the row still has its data, since the record is found through RecordOf. A row
// without a record frees nothing.
void CWorkspacesDlg::rowDeleted(int row)
{
    CWorkspace *record = m_grid.RecordOf(row);
    const auto owned = std::find_if(m_records.begin(), m_records.end(),
                                    [record](const std::unique_ptr<CWorkspace> &r) { return r.get() == record; });
    if (record && owned != m_records.end())
        m_records.erase(owned);
}

void CWorkspacesDlg::updateControls()
{
    const int row = m_grid.GetFocusRow();
    const CWorkspace *record = selected();
    for (const FlagControls &f : kFlagControls) {
        QAbstractButton *box = button(*this, f.box);
        box->setChecked(record && (record->Flags & f.bit));
        box->setEnabled(record);
        // A workspace's own settings can be edited only while its "use default" bit is clear.
        GetDlgItem(f.set)->setEnabled(record && !(record->Flags & f.bit));
    }
    GetDlgItem(IDC_REMOVE)->setEnabled(record);
    // Row 0 is the header, so with three workspaces in rows 1 to 3, Up is off at row 1 and Down is
    // off at row 3, where 3 + 1 is no longer below the row count of 4.
    GetDlgItem(IDC_UP)->setEnabled(record && row > m_grid.GetFixedRowCount());
    GetDlgItem(IDC_DOWN)->setEnabled(record && row + 1 < m_grid.GetRowCount(false));
}

void CWorkspacesDlg::flagsClicked()
{
    if (CWorkspace *record = selected()) {
        // Bits without a box survive: flags 15 become 8 here, and with the first and third boxes
        // checked the result is 8 + 1 + 4 = 13.
        int flags = record->Flags & ~CWorkspace::DefaultFlags;
        for (const FlagControls &f : kFlagControls)
            if (button(*this, f.box)->isChecked())
                flags |= f.bit;
        record->Flags = flags;
    }
    updateControls();
}

void CWorkspacesDlg::add()
{
    auto record = std::make_unique<CWorkspace>();
    // A new record starts with all three "use default" bits set, so these copies come into play
    // only when a box is cleared; the user then starts from the program's settings instead of
    // empty ones.
    record->AspectRatios = GetDefaultAspectRatios();
    record->DetailFields = GetDefaultDetailFields();
    record->Templates = JoinTemplateFolders(TemplateFilePaths[0]);
    CWorkspace *added = record.get();
    m_records.push_back(std::move(record));
    // When no row could be added, the record just pushed is still the last one and is dropped
    // again, so no copy stays behind without a row.
    if (gridlist::AddRow(m_grid, ColCode, [&](int row) { m_grid.SetRecord(row, added); }) < 0)
        m_records.pop_back();
    updateControls();
}

// The editor works on a copy, so cancelling it leaves the record alone. After an accepted edit the
// unread bytes must go, or Save would write them back in place of the new guides.
void CWorkspacesDlg::setGuides()
{
    CWorkspace *record = selected();
    if (!record)
        return;
    CAspectRatios copy = record->AspectRatios;
    if (CAspectRatiosDlg::Edit(copy, this)) {
        record->AspectRatios = copy;
        record->UnreadAspectRatios.clear();
    }
}

// Follows the same steps as setGuides, with the unread bytes of the detail fields.
void CWorkspacesDlg::setFields()
{
    CWorkspace *record = selected();
    if (!record)
        return;
    DetailLevels copy = record->DetailFields;
    if (EditDetailFieldsSheet(this, copy)) {
        record->DetailFields = copy;
        record->UnreadDetailFields.clear();
    }
}

void CWorkspacesDlg::setTemplates()
{
    CWorkspace *record = selected();
    if (!record)
        return;
    CString copy = record->Templates;
    CTemplatePathsDlg dialog(copy, this);
    if (dialog.DoModal() == IDOK)
        record->Templates = copy;
}

// Moves the selection to the offending row and refreshes the controls before the message appears,
// so the user sees which workspace is meant. The dialog stays open.
void CWorkspacesDlg::refuse(int row, UINT message)
{
    m_grid.SetFocusRow(row);
    m_grid.SetFocusCell(row, ColCode);
    m_grid.EnsureVisible(row, ColCode);
    updateControls();
    GotoDlgCtrl(&m_grid);
    ui::AfxMessageBox(SqlString(message), MB_OK);
}

void CWorkspacesDlg::OnOK()
{
    // Ends an open cell edit first, because the checks below read the records and not the cells.
    m_grid.EndEditing();
    std::set<CString, CodeLess> codes;
    std::vector<const CWorkspace *> rows;
    for (int row = m_grid.GetFixedRowCount(); row < m_grid.GetRowCount(false); ++row) {
        const CWorkspace *record = m_grid.RecordOf(row);
        if (!record)
            continue;
        // Trimming serves only this test; the code is stored as typed, so " A" and "A" count as
        // different codes.
        if (CString(record->Code).Trim().IsEmpty())
            return refuse(row, kBlankCodeText);
        // The set compares without regard to case: after "Wedding", a later "WEDDING" is not
        // inserted and its row is refused.
        if (!codes.insert(record->Code).second)
            return refuse(row, kDuplicateCodesText);
        rows.push_back(record);
    }
    // Brings the check box into m_enabled, which otherwise still has its value from the
    // constructor.
    if (!UpdateData(true))
        return;
    m_workspaces.Enabled = m_enabled != 0;
    // Reached only when every check has passed, so a refusal leaves the old list whole. The rows
    // point to the dialog's own copies, which Clear does not touch.
    m_workspaces.Clear();
    for (const CWorkspace *record : rows)
        m_workspaces.Add(*record);
    EndDialog(IDOK);
}
