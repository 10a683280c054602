// CDetailsDataItemsPage, double entry: the switch and the check of a value typed a second time.
#include "details/data/detailsdataitemspage.h"

#include "details/detailsstrings.h"
#include "document/document.h"
#include "model/details/detailvalue.h"
#include "platform/ui/messagebox.h"

namespace {

constexpr UINT IDS_REPLACE_VALUE = 1840;

// "Previous value was '%1!s!'. Replace with '%2!s!'?" with both texts put in at once, so that a
// value holding "%2!s!" is shown as typed.
CString replaceQuestion(const CString &stored, const CString &typed)
{
    QString text = DetailsString(IDS_REPLACE_VALUE).qstring();
    text.replace(QStringLiteral("%1!s!"), QStringLiteral("%1")).replace(QStringLiteral("%2!s!"), QStringLiteral("%2"));
    return CString(text.arg(stored.qstring(), typed.qstring()));
}

} // namespace

void CDetailsDataItemsPage::OnDoubleEntry()
{
    m_doubleEntry = !m_doubleEntry;
    EndGridEdit();
    // As a reload would: no new-entry row while nothing is listed or no column is built.
    m_grid->ShowNewRow(ShowsNewRow() && m_source != SourceNothing && m_grid->GetColumnCount() > 0);
    m_grid->m_bFixedRowClicks = !m_doubleEntry;
    // Without the image column the rows keep the order they have.
    if (const int image = GetColumn(DetailsColumnKey::Image); m_doubleEntry && image >= 0)
        m_grid->SortByColumn(image, true);
    // Every row, image column or not: the cells must hide, or show again, the values at once.
    for (int row = 1; row < m_grid->GetRowCount(false); ++row)
        UpdateDetailCells(row);
    m_grid->Invalidate();
}

bool CDetailsDataItemsPage::StoreEnteredValue(int row, int col, const CString &subjectId, const CString &fieldId,
                                              const Variant &value)
{
    if (!m_doubleEntry)
        return false;
    const CString stored = DetailValueToText(m_document->GetItemDetailValue(subjectId, fieldId));
    const CString typed = DetailValueToText(value);
    if (stored != typed) {
        switch (ui::AfxMessageBox(replaceQuestion(stored, typed), MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON3)) {
        case IDYES:
            m_document->SetItemDetailValue(subjectId, fieldId, value);
            break;
        case IDNO:
            break;
        default:
            m_grid->SetItemValue(row, col, Variant());
            return true;
        }
    }
    m_entered[subjectId].insert(fieldId);
    // The cell shows the stored value now confirmed (the typed one after Yes).
    UpdateDetailCells(row);
    return true;
}
