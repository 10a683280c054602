/*
 * Turns the grid into a single-choice list and passes its events to an owner object.
 * PreSubclassWindow sets the grid up once, AddEntry stores each key as row data, and
 * FilterNotification reads the key back when the selection changes.
 */
#include "controls/grid/buttonlistctl.h"

#include "platform/ui/dialogs/controlclass.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <cmath>

void CButtonListCtlOwner::OnListSelect(CButtonListCtl &, const CString &) {}
void CButtonListCtlOwner::OnListClick(CButtonListCtl &) {}
void CButtonListCtlOwner::OnListDblClick(CButtonListCtl &) {}

namespace {

// Pixels of `dlu` vertical dialog units, computed once as the list's sizes are.
int verticalUnits(double dlu)
{
    // A vertical dialog unit is an eighth of the base height. With a base height of 13, 11 units
    // give 17.875 and so 17 pixels, and 7.5 units give 12.
    return int(std::trunc(ui::DialogUnits::Standard().BaseY() * dlu * 0.125));
}

} // namespace

int CButtonListCtl::RowHeight()
{
    static const int height = verticalUnits(11);
    return height;
}

int CButtonListCtl::CaptionFontHeight()
{
    static const int height = verticalUnits(7.5);
    return height;
}

CButtonListCtl::CButtonListCtl(CButtonListCtlOwner *owner, QWidget *parent) : CGridCtrl(parent), m_owner(owner)
{
    RegisterButtonListClass();
}

bool CButtonListCtl::RegisterButtonListClass()
{
    // A list made by the factory has no owner, and the owner is set only by the constructor, so
    // its events reach nobody.
    return ui::RegisterControlClassOnce(
        CString("hvzButtonListCtl"), [](QWidget *parent) -> QWidget * { return new CButtonListCtl(nullptr, parent); });
}

void CButtonListCtl::PreSubclassWindow()
{
    CGridCtrl::PreSubclassWindow();
    // The base step runs on each call, but repeating the rest would set the column and its
    // defaults again on a list that may already have rows.
    if (m_setUp)
        return;
    m_bEditable = false;
    m_bListMode = true;
    m_bSingleRowSelection = true;
    m_nGridLines = 1;
    m_bNoFocusRect = true;
    Invalidate();

    SetColumnCount(1);
    SetStretchColumn(0);
    GRIDITEM defaults;
    defaults.mask = GVIF_FORMAT | GVIF_FONT;
    defaults.nFormat = DT_VCENTER | DT_SINGLELINE;
    defaults.lfFont = LOGFONT{};
    defaults.lfFont.lfHeight = CaptionFontHeight();
    defaults.lfFont.lfWeight = FW_BOLD;
    SetColumnDefaults(0, defaults);
    SetDefaultRowHeight(RowHeight());
    m_setUp = true;
}

int CButtonListCtl::AddEntry(const CString &key, const CString &caption, bool select)
{
    const int row = InsertRow(caption.GetString());
    // A negative index means that no row was added; there is then nothing to attach the key to.
    if (row < 0)
        return row;
    SetRowData(row, Variant(key));
    // Stored per row, so a later SetEntryEllipsis leaves existing rows as they are.
    SetItemEllipsis(row, 0, m_ellipsis);
    if (select)
        SetRowSelected(row);
    return row;
}

void CButtonListCtl::RemoveAllEntries()
{
    DeleteNonFixedRows();
}

BOOL CButtonListCtl::FilterNotification(NMHDR *record, LRESULT *result)
{
    if (m_owner) {
        switch (record->code) {
        case GVN_ROWSCHANGED: {
            const int row = reinterpret_cast<const NM_GRIDVIEW *>(record)->iRow;
            CString key;
            // Row -1 means that nothing is selected, and the key stays empty.
            if (row != -1) {
                Variant data = GetRowData(row);
                // The union member bstrVal may be read only when the value holds a string, so it
                // is converted first.
                data.changeType(VT_BSTR);
                key = CString(data.bstrVal);
            }
            m_owner->OnListSelect(*this, key);
            break;
        }
        case GVN_CLICK:
            m_owner->OnListClick(*this);
            break;
        case GVN_DBLCLICK:
            m_owner->OnListDblClick(*this);
            break;
        default:
            break;
        }
    }
    *result = 0;
    return FALSE;
}
