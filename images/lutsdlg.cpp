/*
 * Edits copies of the look-up tables and writes them into the caller's list only on OK. m_entries
 * owns the copies, while each grid row carries the bare address of its copy as row data. m_shown
 * names the copy whose table is in the editor, and giveBack must run before another table is shown
 * or the copies are read. The grid's notifications lead to showFocusRow and rowDeleted, which keep
 * m_shown and m_entries in step with the rows.
 */
#include "images/lutsdlg.h"

#include "controls/grid/gridlist.h"
#include "foundation/text/texthelpers.h"
#include "model/details/details.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <algorithm>

namespace {

const CString kGridCaption("Description");
constexpr double kHeadingUnits = 9; // the heading row's height, in dialog units

double verticalUnit()
{
    // The high word is the height of 8 vertical dialog units: a base of 16 gives 2 pixels a unit,
    // and so a heading of 9 * 2 = 18 pixels.
    return double((ui::GetDialogBaseUnits() >> 16) & 0xFFFF) / 8;
}

// A row's data: the address of the entry it holds.
Variant rowData(LUTEntry *entry)
{
    // The address travels as a plain 64-bit integer, so clearing the Variant frees nothing;
    // entryOf checks for VT_I8 before it casts back.
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I8;
    v.llVal = LONGLONG(reinterpret_cast<intptr_t>(entry));
    return Variant::attach(v);
}

} // namespace

const ui::DialogTemplate &CLUTsDlg::Template()
{
    using K = ui::ControlKind;
    constexpr UINT tab = WS_TABSTOP;
    // Static because the constructor hands its address to ui::Dialog.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Look Up Table (LUT) Editor"),
        322,
        196,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {IDC_GRID, K::Custom, kGridCaption, 7, 7, 118, 160, tab | WS_BORDER | WS_GROUP, CString("jzbGridCtl")},
            {IDC_EDITOR, K::Custom, CString(), 132, 7, 183, 160, tab | WS_GROUP, CString("hvzLutEditor")},
            {IDC_NEW, K::PushButton, CString("&New"), 7, 174, 40, 14, tab | WS_GROUP},
            {IDC_REMOVE, K::PushButton, CString("&Remove"), 50, 174, 40, 14, tab},
            {IDC_UP, K::PushButton, CString(), 93, 174, 15, 14, tab},
            {IDC_DOWN, K::PushButton, CString(), 110, 174, 15, 14, tab},
            {IDOK, K::DefPushButton, CString("OK"), 211, 174, 50, 14, tab | WS_GROUP},
            {IDCANCEL, K::PushButton, CString("Cancel"), 265, 174, 50, 14, tab},
        }};
    return tpl;
}

CLUTsDlg::CLUTsDlg(LUTList &list, bool output, const CString &selectId, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_list(list), m_output(output ? 1 : 0), m_selectId(selectId)
{
    OnBnClicked(IDC_NEW, [this] { add(); });
    OnBnClicked(IDC_REMOVE, [this] { remove(); });
    OnBnClicked(IDC_UP, [this] { move(-1); });
    OnBnClicked(IDC_DOWN, [this] { move(1); });
    OnNotifyCode(GVN_SELCHANGED, IDC_GRID, [this](NMHDR &, LRESULT &) { showFocusRow(); });
    OnNotifyCode(GVN_DELETEROW, IDC_GRID,
                 [this](NMHDR &record, LRESULT &) { rowDeleted(reinterpret_cast<const NM_GRIDVIEW &>(record).iRow); });
}

bool CLUTsDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    gridlist::SetArrowIcons(*this, IDC_UP, IDC_DOWN);

    ComPtr<IQtControl> control;
    ComCheck(CoCreateInstance(CLSID_LutEditor, nullptr, CLSCTX_ALL, IQtControl::iid(),
                              reinterpret_cast<void **>(control.put())));
    ComCheck(control.query(m_editor));
    QWidget *editor = nullptr;
    ComCheck(control->CreateWidget(this, &editor));
    ui::Subclass(this, IDC_EDITOR, editor);

    gridlist::SetUp(m_grid, ColName + 1, ColName);
    m_grid.SetFixedRowCount(1);
    m_grid.SetRowHeight(0, int(kHeadingUnits * verticalUnit()));
    CString caption = kGridCaption;
    m_grid.SetItemText(0, ColName, NextCsvField(caption, u'|'));
    m_grid.SetRedraw(false);
    int selected = -1;
    for (const LUTEntry &entry : m_list.Entries()) {
        addRow(std::make_unique<LUTEntry>(entry));
        // The test for a negative value keeps the first match when several tables share the id.
        if (selected < 0 && entry.Id == m_selectId)
            selected = m_grid.GetRowCount(false) - 1;
    }
    m_grid.SetRedraw(true, true);
    if (selected > 0)
        m_grid.SetFocusRow(selected);
    // Called directly so that a table is shown even if no focus change was reported; if one was,
    // the entry already equals m_shown and is not loaded again.
    showFocusRow();
    updateControls();
    return true;
}

void CLUTsDlg::DoDataExchange(ui::DataExchange &dx)
{
    DDX_GridControl(dx, IDC_GRID, m_grid);
}

LUTEntry *CLUTsDlg::entryOf(int row) const
{
    // Turns away the heading row and a focus row of -1, so callers need not check the row first.
    if (row < m_grid.GetFixedRowCount() || row >= m_grid.GetRowCount(false))
        return nullptr;
    const Variant data = m_grid.GetRowData(row);
    return data.vt == VT_I8 ? reinterpret_cast<LUTEntry *>(intptr_t(data.llVal)) : nullptr;
}

void CLUTsDlg::addRow(std::unique_ptr<LUTEntry> entry)
{
    const int row = m_grid.InsertRow(u"");
    if (row < 0)
        return;
    m_grid.SetItemText(row, ColName, entry->Name);
    m_grid.SetRowData(row, rowData(entry.get()));
    // Moving the pointer, or growing the vector later, leaves the LUTEntry where it is, so the
    // address stored in the row stays valid.
    m_entries.push_back(std::move(entry));
}

void CLUTsDlg::giveBack()
{
    if (m_shown)
        m_shown->TakeFromEditor(m_editor.get());
}

void CLUTsDlg::showFocusRow()
{
    LUTEntry *entry = entryOf(m_grid.GetFocusRow());
    // A row without an entry leaves m_shown alone, so the editor's table still goes back to the
    // entry it came from.
    if (entry != m_shown && entry) {
        giveBack();
        m_shown = entry;
        entry->ShowInEditor(m_editor.get());
    }
    updateControls();
}

void CLUTsDlg::rowDeleted(int row)
{
    LUTEntry *entry = entryOf(row);
    if (!entry)
        return;
    // Cleared before the copy is freed below, or the next giveBack would write into freed memory.
    if (entry == m_shown)
        m_shown = nullptr;
    // Searched by address, since moved rows no longer stand in the order of m_entries.
    const auto owned = std::find_if(m_entries.begin(), m_entries.end(),
                                    [entry](const std::unique_ptr<LUTEntry> &e) { return e.get() == entry; });
    if (owned != m_entries.end())
        m_entries.erase(owned);
}

void CLUTsDlg::updateControls()
{
    const int row = m_grid.GetFocusRow();
    const bool current = entryOf(row) != nullptr;
    GetDlgItem(IDC_REMOVE)->setEnabled(current);
    // With one heading row and 4 rows in all, the tables are rows 1 to 3: Up is off at row 1 and
    // Down at row 3, where 3 + 1 < 4 fails.
    GetDlgItem(IDC_UP)->setEnabled(current && row > m_grid.GetFixedRowCount());
    GetDlgItem(IDC_DOWN)->setEnabled(current && row + 1 < m_grid.GetRowCount(false));
    GetDlgItem(IDC_EDITOR)->setEnabled(current);
}

void CLUTsDlg::add()
{
    giveBack();
    auto entry = std::make_unique<LUTEntry>();
    entry->Id = MakeNewKey();
    entry->Output = m_output;
    // The bare address is needed after the callback has moved the ownership into m_entries.
    LUTEntry *added = entry.get();
    gridlist::AddRow(m_grid, ColName, [&](int row) {
        m_grid.SetRowData(row, rowData(added));
        m_entries.push_back(std::move(entry));
    });
    // The new row is shown (a fresh table) whether or not the focus change reported it.
    if (m_shown != added && entryOf(m_grid.GetFocusRow()) == added) {
        m_shown = added;
        added->ShowInEditor(m_editor.get());
    }
    updateControls();
}

void CLUTsDlg::remove()
{
    giveBack();
    gridlist::RemoveFocusRow(m_grid);
    updateControls();
}

void CLUTsDlg::move(int by)
{
    giveBack();
    gridlist::MoveFocusRow(m_grid, by);
    updateControls();
}

void CLUTsDlg::OnOK()
{
    // Ends an open name edit first, so that the text just typed is in the cell when the names are
    // read below.
    m_grid.EndEditing();
    giveBack();
    m_resultId = m_shown ? m_shown->Id : CString();
    m_list.RemoveAll();
    for (int row = m_grid.GetFixedRowCount(); row < m_grid.GetRowCount(false); ++row) {
        if (const LUTEntry *entry = entryOf(row)) {
            LUTEntry kept = *entry;
            // Edited names live in the grid's cells, not in the entries, so the copy put into the
            // list takes its name from there.
            kept.Name = m_grid.GetItemText(row, ColName);
            m_list.Add(kept);
        }
    }
    EndDialog(IDOK);
}
