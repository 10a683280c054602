// CGridCtrl, part 8: cut, copy and paste through the clipboard as plain text (cells joined by Tab,
// rows by a line feed, pilcrows kept), an owner's CClipboardOps taking over, and text dropped on
// cells.
#include "controls/grid/gridctrl.h"

#include "platform/ui/window/cmdtarget.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QRegularExpression>

// Builds the text from the rectangle that GetSelectedCellRange gives. Cells inside it that are not
// selected add no text but keep their tab, so columns stay aligned: with A at the top left and D
// at the bottom right selected in a 2 x 2 range, the result is A, tab, line feed, tab, D. Returns
// null when the range does not lie within the grid; the caller owns the result.
std::unique_ptr<QMimeData> CGridCtrl::CopyTextFromGrid()
{
    CellRange range = GetSelectedCellRange();
    // Negative or reversed bounds count as no selection, and the focus cell is taken instead.
    if (range.minRow < 0 || range.minCol < 0 || range.maxRow < range.minRow || range.maxCol < range.minCol)
        range = CellRange{m_focusRow, m_focusCol, m_focusRow, m_focusCol};
    if (range.minRow < 0 || range.minCol < 0 || range.maxRow >= GetRowCount() || range.maxCol >= GetColumnCount())
        return nullptr;
    const bool single = range.minRow == range.maxRow && range.minCol == range.maxCol;
    QString text;
    for (int row = range.minRow; row <= range.maxRow; ++row) {
        for (int col = range.minCol; col <= range.maxCol; ++col) {
            if (col > range.minCol)
                text += QChar('\t');
            const CGridCell *cell = GetCell(row, col);
            // A single cell is copied even when it is not marked selected, as the focus cell need
            // not be.
            if (single || (cell->state & GVIS_SELECTED))
                text += cell->text.qstring();
        }
        if (row < range.maxRow)
            text += QChar('\n');
    }
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

// Writes the fields from the start cell rightward and downward. The start cell must be editable or
// nothing is pasted; TRUE says the paste was carried out, not that every field found a cell.
BOOL CGridCtrl::PasteTextToGrid(int row, int col, const QMimeData *data)
{
    if (!IsValidCell(row, col) || !IsCellEditable(row, col) || !data || !data->hasText())
        return FALSE;
    QString text = data->text();
    const int zero = text.indexOf(QChar(0));
    if (zero >= 0)
        text.truncate(zero);
    static const QRegularExpression separators("[\t,\n]+");
    const QStringList lines = text.split('\n');
    for (int k = 0; k < lines.size(); ++k) {
        // Commas split fields as tabs do, and a run of separators counts as one: "a,,b" fills two
        // neighbouring columns.
        QStringList fields = lines[k].split(separators, Qt::SkipEmptyParts);
        // An empty line between others empties the start column of its row.
        if (lines[k].isEmpty() && k + 1 < lines.size())
            fields = QStringList{QString()};
        for (int m = 0; m < fields.size(); ++m) {
            const int r = row + k, c = col + m;
            // Cells outside the grid and read-only cells are left as they are.
            if (!IsValidCell(r, c) || IsItemReadOnly(r, c))
                continue;
            SendMessageToParent(r, c, GVN_BEGINLABELEDIT);
            // Trimming also removes the carriage return that a CR LF line end leaves on the last
            // field.
            SetItemText(r, c, CString(fields[m].trimmed()));
            SetModified(true, r, c);
            SendMessageToParent(r, c, GVN_ENDLABELEDIT);
            // The state bit and m_selectedCells are kept in step, so a pasted cell leaves both.
            if (SetItemStateBit(r, c, GVIS_SELECTED, false))
                m_selectedCells.erase({r, c});
        }
    }
    Invalidate();
    return TRUE;
}

void CGridCtrl::ClearSelectedCells()
{
    if (!m_bEditable)
        return;
    // A copy is walked, so a selection changed while the parent handles a notification cannot
    // invalidate the iteration.
    std::set<std::pair<int, int>> cells = m_selectedCells;
    if (cells.empty() && IsValidCell(m_focusRow, m_focusCol))
        cells.insert({m_focusRow, m_focusCol});
    for (const auto &[row, col] : cells) {
        if (!IsCellEditable(row, col))
            continue;
        SendMessageToParent(row, col, GVN_BEGINLABELEDIT);
        ClearCell(*GetCell(row, col), row, col);
        SetModified(true, row, col);
        SendMessageToParent(row, col, GVN_ENDLABELEDIT);
    }
    Invalidate();
}

void CGridCtrl::OnEditCopy()
{
    if (m_clipboardOps) {
        m_clipboardOps->Copy(*this);
        return;
    }
    // The clipboard takes ownership, hence release(); without data its content stays as it was.
    if (std::unique_ptr<QMimeData> data = CopyTextFromGrid())
        QApplication::clipboard()->setMimeData(data.release());
}

void CGridCtrl::OnEditCut()
{
    if (m_clipboardOps) {
        m_clipboardOps->Cut(*this);
        return;
    }
    if (!m_bEditable)
        return;
    if (std::unique_ptr<QMimeData> data = CopyTextFromGrid())
        QApplication::clipboard()->setMimeData(data.release());
    ClearSelectedCells();
}

void CGridCtrl::OnEditPaste()
{
    if (m_clipboardOps) {
        m_clipboardOps->Paste(*this);
        return;
    }
    if (!m_bEditable)
        return;
    // The paste starts at the top left of the selection, else at the focus cell, else at the first
    // scrolled cell. The selection gives only the start and does not limit the pasted area: rows 3
    // to 5 and columns 2 to 4 lead to PasteTextToGrid(3, 2).
    const CellRange range = GetSelectedCellRange();
    CPoint target(-1, -1); // x column, y row
    if (range.minRow >= 0 && range.minCol >= 0 && range.maxRow >= range.minRow && range.maxCol >= range.minCol)
        target = CPoint(range.minCol, range.minRow);
    else if (IsValidCell(m_focusRow, m_focusCol))
        target = CPoint(m_focusCol, m_focusRow);
    else
        target = GetFirstScrolledCell();
    if (IsValidCell(target.y, target.x))
        PasteTextToGrid(target.y, target.x, QApplication::clipboard()->mimeData());
}

void CGridCtrl::OnUpdateEditCopy(ui::CmdUI *cmdUI)
{
    cmdUI->Enable(m_clipboardOps ? m_clipboardOps->UpdateCopy(*this) : !m_selectedCells.empty());
}

void CGridCtrl::OnUpdateEditCut(ui::CmdUI *cmdUI)
{
    cmdUI->Enable(m_clipboardOps ? m_clipboardOps->UpdateCut(*this) : m_bEditable && !m_selectedCells.empty());
}

void CGridCtrl::OnUpdateEditPaste(ui::CmdUI *cmdUI)
{
    if (m_clipboardOps) {
        cmdUI->Enable(m_clipboardOps->UpdatePaste(*this));
        return;
    }
    const QMimeData *data = QApplication::clipboard()->mimeData();
    cmdUI->Enable(IsValidCell(m_focusRow, m_focusCol) && IsCellEditable(m_focusRow, m_focusCol) && data &&
                  data->hasText());
}

// Drops ------------------------------------------------------------------------------------------

namespace {

DWORD effectOf(Qt::KeyboardModifiers keys)
{
    return keys & Qt::ControlModifier ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

} // namespace

DWORD CGridCtrl::OnDragEnter(const QMimeData *data, Qt::KeyboardModifiers keys, CPoint point)
{
    if (!m_bAllowDragAndDrop || !data || !data->hasText())
        return DROPEFFECT_NONE;
    const CPoint cell = HitTestCell(point, false);
    // The cell is recorded before it is checked, as OnDragOver compares against it and OnDrop
    // pastes into it.
    m_lastDropRow = cell.y;
    m_lastDropCol = cell.x;
    if (!IsValidCell(cell.y, cell.x) || !IsCellEditable(cell.y, cell.x))
        return DROPEFFECT_NONE;
    SetItemStateBit(cell.y, cell.x, GVIS_DROPHILITED, true);
    RedrawCell(cell.y, cell.x);
    return effectOf(keys);
}

DWORD CGridCtrl::OnDragOver(const QMimeData *data, Qt::KeyboardModifiers keys, CPoint point)
{
    if (!m_bAllowDragAndDrop || !m_bEditable || !data || !data->hasText())
        return DROPEFFECT_NONE;
    const CPoint cell = HitTestCell(point, false);
    if (!IsValidCell(cell.y, cell.x)) {
        // OnDragLeave clears the highlight through the recorded cell, so it must run before the
        // record is reset.
        OnDragLeave();
        m_lastDropRow = m_lastDropCol = -1;
        return DROPEFFECT_NONE;
    }
    if (!IsCellEditable(cell.y, cell.x))
        return DROPEFFECT_NONE;
    if (cell.y != m_lastDropRow || cell.x != m_lastDropCol) {
        // The old cell loses its highlight before the record moves on; afterwards it could no
        // longer be found.
        if (SetItemStateBit(m_lastDropRow, m_lastDropCol, GVIS_DROPHILITED, false))
            RedrawCell(m_lastDropRow, m_lastDropCol);
        m_lastDropRow = cell.y;
        m_lastDropCol = cell.x;
    }
    SetItemStateBit(cell.y, cell.x, GVIS_DROPHILITED, true);
    RedrawCell(cell.y, cell.x);
    return effectOf(keys);
}

void CGridCtrl::OnDragLeave()
{
    if (SetItemStateBit(m_lastDropRow, m_lastDropCol, GVIS_DROPHILITED, false))
        RedrawCell(m_lastDropRow, m_lastDropCol);
}

DWORD CGridCtrl::OnDragScroll(Qt::KeyboardModifiers keys) const
{
    return effectOf(keys);
}

// The position of the drop is not used: the text goes to the cell last recorded by OnDragEnter or
// OnDragOver.
BOOL CGridCtrl::OnDrop(const QMimeData *data, CPoint)
{
    if (!m_bAllowDragAndDrop || !IsValidCell(m_lastDropRow, m_lastDropCol) ||
        !IsCellEditable(m_lastDropRow, m_lastDropCol))
        return FALSE;
    m_nMouseMode = MOUSE_NOTHING;
    // Removes the highlight but leaves the recorded cell, which the paste still needs.
    OnDragLeave();
    return PasteTextToGrid(m_lastDropRow, m_lastDropCol, data);
}

namespace {

// Answers a drag event with the grid's effect.
void answer(QDropEvent *event, DWORD effect)
{
    if (effect == DROPEFFECT_NONE) {
        event->ignore();
        return;
    }
    // The action is set explicitly and confirmed with accept(), since acceptProposedAction() would
    // put the proposed action back in its place.
    event->setDropAction(effect == DROPEFFECT_COPY ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

CPoint pointOf(const QPoint &p)
{
    return CPoint(p.x(), p.y());
}

} // namespace

void CGridCtrl::dragEnterEvent(QDragEnterEvent *event)
{
    answer(event, OnDragEnter(event->mimeData(), event->keyboardModifiers(), pointOf(event->pos())));
}

void CGridCtrl::dragMoveEvent(QDragMoveEvent *event)
{
    answer(event, OnDragOver(event->mimeData(), event->keyboardModifiers(), pointOf(event->pos())));
}

void CGridCtrl::dragLeaveEvent(QDragLeaveEvent *)
{
    OnDragLeave();
}

void CGridCtrl::dropEvent(QDropEvent *event)
{
    const DWORD effect = effectOf(event->keyboardModifiers());
    // The source learns of a copy or move only when the paste was carried out, so a refused drop
    // does not look like a completed move.
    if (OnDrop(event->mimeData(), pointOf(event->pos())))
        answer(event, effect);
    else
        event->ignore();
}
