// CDetailsDataPage, editing: a cell the grid marked modified is stored through the document by its
// column's key; the new-entry row makes its object first; graphic fields go through the graphic
// dialog.
#include "details/data/detailsdatapage.h"

#include "controls/grid/inplaceedit.h"
#include "details/data/detailstext.h"
#include "details/data/otherdetailsview.h"
#include "document/document.h"
#include "platform/com/bstr.h"
#include "platform/ui/messagebox.h"

#include <QTimer>

namespace {

bool isFieldKey(const CString &key)
{
    return !key.IsEmpty() && key[0] != u'\t';
}

} // namespace

CString CDetailsDataPage::GraphicDisplayText(const CString &path)
{
    return CompactPathText(path);
}

std::vector<int> CDetailsDataPage::GetDetailColumns() const
{
    std::vector<int> columns;
    for (const auto &[key, column] : m_columns)
        if (isFieldKey(key))
            columns.push_back(column);
    return columns;
}

void CDetailsDataPage::OnEndLabelEdit(int row, int col)
{
    if (!m_document || !m_grid->IsValid(row, col))
        return;
    const CString key = columnKey(col);
    // A date typed into an empty date cell that the editor cannot read leaves the cell unchanged:
    // the text is refused all the same, so that the user hears of it.
    if (!m_grid->IsModified(row, col)) {
        if (CInPlaceEdit::Reporting())
            refuseTypedText(row, col, key);
        return;
    }
    if (refuseTypedText(row, col, key))
        return;
    CString id = GetRowObject(row);
    if (id.IsEmpty())
        id = createRowObject(row, col);
    if (!StorePageCell(row, key, id) && !storePaymentCell(row, col, key, id))
        StoreDetailCell(row, col);
    // A stored sort order keeps its mark.
    if (key != DetailsColumnKey::SortOrder)
        m_grid->SetModified(false, row, col);
}

// Text a field's cell type cannot read whole is refused with a message before anything is made or
// stored; the cell shows the stored value again. The text is the editor's as typed, since the date
// editor reports a date it cannot read as an emptied cell.
bool CDetailsDataPage::refuseTypedText(int row, int col, const CString &key)
{
    if (!isFieldKey(key) || !m_fields.Contains(key))
        return false;
    const CInPlaceEdit *editor = CInPlaceEdit::Reporting();
    const CString typed = editor ? editor->TypedText() : m_grid->GetItemText(row, col);
    if (CheckTypedText(m_grid->GetItemType(row, col), typed, m_fields.Lookup(key).name))
        return false;
    m_grid->SetModified(false, row, col);
    if (GetRowObject(row).IsEmpty()) {
        m_grid->SetItemValue(row, col, Variant());
        m_grid->SetItemText(row, col, CString());
        // The grid turns an edited new-entry row into a data row once this notice returns; without
        // an object that row goes again, so that one new-entry row stays.
        if (CInPlaceEdit::Reporting())
            QTimer::singleShot(0, this, [this, row] {
                if (row < m_grid->GetRowCount(false) && GetRowObject(row).IsEmpty())
                    m_grid->DeleteRow(row);
            });
    } else {
        UpdateDetailCells(row);
    }
    m_grid->RedrawCell(row, col);
    return true;
}

CString CDetailsDataPage::createRowObject(int row, int col)
{
    OwnChangeGuard own(*this);
    const int nameColumn = GetColumn(DetailsColumnKey::Name);
    const CString id = CreateObject(nameColumn >= 0 ? m_grid->GetItemText(row, nameColumn) : CString());
    m_grid->SetRowData(row, Variant(id));
    setText(row, DetailsColumnKey::Key, objectKey(id));
    indexRow(id, row);
    UpdateNameCell(row);
    UpdateFolderCell(row);
    // A typed tags text is stored after this, from the cell.
    if (col != GetColumn(DetailsColumnKey::Tags))
        UpdateTagsCell(row);
    m_grid->SetItemValue(row, 0, Variant(int32_t(row)));
    RenumberRows(row);
    return id;
}

void CDetailsDataPage::StoreDetailCell(int row, int col)
{
    const CString id = GetRowObject(row);
    const CString key = columnKey(col);
    if (id.IsEmpty() || key.IsEmpty())
        return;
    if (key == DetailsColumnKey::Name && m_level != DetailsLevel::Subjects) {
        const CString name = m_grid->GetItemText(row, col);
        if (m_level == DetailsLevel::Families)
            m_document->SetFamilyName(id, name);
        else
            m_document->SetFolderName(id, name);
        m_grid->SetModified(false, row, col);
        return;
    }
    if (!m_grid->IsModified(row, col) || !isFieldKey(key))
        return;
    const CString fieldId = m_grid->GetColumnData(col).toText();
    Variant value = m_grid->GetItemValue(row, col);
    if (value.vt == VT_BSTR && BstrToCString(value.bstrVal).IsEmpty())
        value = Variant();
    if (StoreEnteredValue(row, col, id, fieldId, value))
        return;
    switch (m_level) {
    case DetailsLevel::Subjects:
        m_document->SetItemDetailValue(id, fieldId, value);
        break;
    case DetailsLevel::Families:
        m_document->SetFamilyDetailValue(id, fieldId, value);
        break;
    case DetailsLevel::Folders:
        m_document->SetFolderDetailValue(id, fieldId, value);
        break;
    }
}

void CDetailsDataPage::OnBeginLabelEdit(int row, int col)
{
    const CString key = columnKey(col);
    if (isFieldKey(key) && m_fields.Contains(key) && m_fields.Lookup(key).type == DetailGraphic)
        editGraphic(row, col);
}

// The new-entry row has no object to hold a graphic: its graphic cells do nothing.
void CDetailsDataPage::editGraphic(int row, int col)
{
    if (GetRowObject(row).IsEmpty() || !m_document)
        return;
    const GraphicCellChange change = EditGraphicCell(this, m_document, m_grid->GetItemValue(row, col));
    m_grid->Invalidate();
    if (change.kind == GraphicCellChange::None)
        return;
    ui::WaitCursor wait;
    if (change.kind == GraphicCellChange::Removed) {
        m_grid->SetItemValue(row, col, Variant());
        m_grid->SetItemText(row, col, CString());
        m_grid->SetModified(true, row, col);
        StoreDetailCell(row, col);
    } else {
        m_grid->SetItemValue(row, col, Variant(change.key));
        m_grid->SetModified(true, row, col);
        StoreDetailCell(row, col);
        // Double entry may have refused the graphic and shows what the cell holds instead.
        if (m_grid->GetItemValue(row, col) == Variant(change.key))
            m_grid->SetItemText(row, col, GraphicDisplayText(change.path));
    }
    m_grid->SetModified(false, row, col);
    m_grid->Invalidate();
}
