// The names view's commands: inserting, deleting, emptying and moving places, removing and moving
// rows, filling a row with the folder's unplaced subjects. Each ends by writing the copy.
#include "controls/grid/gridctrl.h"
#include "groups/names/groupnamesdataview.h"
#include "model/objectssort.h"
#include "platform/ui/window/cmdtarget.h"

#include <set>

namespace {
using POSITION = CGroupNames::POSITION;
} // namespace

std::vector<int> CGroupNamesDataView::selectedNameLines() const
{
    std::vector<int> lines(m_names->GetSelectedRows().begin(), m_names->GetSelectedRows().end());
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](int line) { return line < 1; }), lines.end());
    return lines;
}

void CGroupNamesDataView::registerCommands()
{
    const auto open = [this] {
        CTheDocument *document = GetDocument();
        return document && document->IsOpen() && !m_groupId.IsEmpty();
    };
    const auto row = [this] { return currentRow(); };
    // Without a current row this counts row 0's places, so the conditions using it also test row()
    // >= 0.
    const auto positions = [this] { return int(m_copy.GetPositionCount(UINT(std::max(0, currentRow())))); };
    const auto oneName = [this] { return selectedNameLines().size() == 1; };
    const auto someNames = [this, positions] {
        const std::vector<int> lines = selectedNameLines();
        return lines.size() > 1 || (lines.size() == 1 && lines.front() <= positions());
    };
    const auto oneRow = [this] { return m_rows->GetSelectedRows().size() == 1; };
    const auto line = [this] { return m_names->GetFocusRow(); };

    OnCommand(ID_INSERT_POSITION, [this] { onInsertPosition(); });
    // The update handlers copy the small conditions above, which are locals and gone when this
    // method returns.
    OnUpdate(ID_INSERT_POSITION, [=](ui::CmdUI &ui) { ui.Enable(open() && row() >= 0 && oneName()); });
    OnCommand(ID_DELETE_POSITIONS, [this] { onDeletePositions(); });
    OnUpdate(ID_DELETE_POSITIONS, [=](ui::CmdUI &ui) { ui.Enable(open() && row() >= 0 && someNames()); });
    OnCommand(ID_EMPTY_POSITIONS, [this] { onEmptyPositions(); });
    OnUpdate(ID_EMPTY_POSITIONS, [=](ui::CmdUI &ui) { ui.Enable(open() && row() >= 0 && someNames()); });
    OnCommand(ID_REMOVE_ROW, [this] { onRemoveRow(); });
    OnUpdate(ID_REMOVE_ROW,
             [=](ui::CmdUI &ui) { ui.Enable(open() && row() >= 0 && m_copy.GetPositionCount(UINT(row())) == 0); });
    OnCommand(ID_MOVE_NAME_UP, [this] { moveName(true); });
    OnUpdate(ID_MOVE_NAME_UP, [=](ui::CmdUI &ui) {
        ui.Enable(open() && row() >= 0 && oneName() && line() >= 2 && line() <= positions());
    });
    OnCommand(ID_MOVE_NAME_DOWN, [this] { moveName(false); });
    OnUpdate(ID_MOVE_NAME_DOWN, [=](ui::CmdUI &ui) {
        ui.Enable(open() && row() >= 0 && oneName() && line() >= 1 && line() < positions());
    });
    OnCommand(ID_MOVE_ROW_UP, [this] { moveRow(true); });
    OnUpdate(ID_MOVE_ROW_UP, [=](ui::CmdUI &ui) { ui.Enable(open() && oneRow() && row() >= 1); });
    OnCommand(ID_MOVE_ROW_DOWN, [this] { moveRow(false); });
    OnUpdate(ID_MOVE_ROW_DOWN, [=](ui::CmdUI &ui) {
        ui.Enable(open() && oneRow() && row() >= 0 && row() + 1 < int(m_copy.GetRowCount()));
    });
    OnCommand(ID_FILL_WITH_MISSING, [this] { onFillRowWithMissing(); });
    OnUpdate(ID_FILL_WITH_MISSING,
             [=](ui::CmdUI &ui) { ui.Enable(open() && oneRow() && row() >= 0 && !m_folderId.IsEmpty()); });
}

void CGroupNamesDataView::onInsertPosition()
{
    const int row = currentRow();
    const int line = m_names->GetFocusRow();
    if (row < 0 || line < 1)
        return;
    m_copy.InsertPosition(UINT(row), std::min(UINT(line - 1), m_copy.GetPositionCount(UINT(row))));
    // store() writes nothing unless the copy is marked as modified.
    m_copy.SetModified(true);
    showNames();
    showCount(UINT(row));
    // showNames() makes the lines anew, so the focus is set after it.
    focusName(line);
    store();
}

void CGroupNamesDataView::onDeletePositions()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // The places go to the copy as one set, so that no deletion shifts the indexes still to be
    // deleted.
    std::set<UINT> positions;
    for (int line : selectedNameLines())
        positions.insert(UINT(line - 1));
    m_copy.DeletePositions(UINT(row), positions);
    m_copy.SetModified(true);
    showNames();
    showCount(UINT(row));
    store();
}

void CGroupNamesDataView::onEmptyPositions()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const UINT count = m_copy.GetPositionCount(UINT(row));
    for (int line : selectedNameLines())
        if (UINT(line - 1) < count)
            m_copy.SetPosition(UINT(row), UINT(line - 1), POSITION());
    m_copy.SetModified(true);
    const int focus = m_names->GetFocusRow();
    showNames();
    focusName(std::max(1, focus));
    store();
}

void CGroupNamesDataView::onRemoveRow()
{
    const int row = currentRow();
    if (row < 0 || m_copy.GetPositionCount(UINT(row)) != 0)
        return;
    m_copy.RemoveRow(UINT(row));
    m_copy.SetModified(true);
    // The copy's row and the grid's line go together, which keeps line = row + 1 for the rows
    // after it.
    m_rows->DeleteRow(row + 1);
    showNames();
    store();
}

void CGroupNamesDataView::moveName(bool up)
{
    const int row = currentRow();
    const int line = m_names->GetFocusRow();
    const int other = up ? line - 1 : line + 1;
    const int count = int(m_copy.GetPositionCount(UINT(std::max(0, row))));
    if (row < 0 || line < 1 || other < 1 || line > count || other > count)
        return;
    m_copy.SwapPositions(UINT(row), UINT(line - 1), UINT(other - 1));
    m_copy.SetModified(true);
    // Only the two swapped lines are written again; the focus then follows the moved name.
    showNameLine(UINT(line - 1));
    showNameLine(UINT(other - 1));
    // Column 0 holds the place's number, so a focus there, or none, goes to the name column.
    m_names->SetFocusCell(other, m_names->GetFocusColumn() < 1 ? kNameColumn : m_names->GetFocusColumn());
    m_names->SetSelectedRows(other, other);
    store();
}

void CGroupNamesDataView::moveRow(bool up)
{
    const int row = currentRow();
    const int other = up ? row - 1 : row + 1;
    if (row < 0 || other < 0 || other >= int(m_copy.GetRowCount()))
        return;
    m_copy.SwapRows(UINT(row), UINT(other));
    m_copy.SetModified(true);
    showRowLine(UINT(row));
    showRowLine(UINT(other));
    // The focus must move before showNames(), which lists the names of the row in focus.
    m_rows->SetFocusCell(other + 1, m_rows->GetFocusColumn() < 0 ? 0 : m_rows->GetFocusColumn());
    m_rows->SetSelectedRows(other + 1, other + 1);
    showNames();
    store();
}

void CGroupNamesDataView::onFillRowWithMissing()
{
    CTheDocument *document = GetDocument();
    const int row = currentRow();
    if (!document || row < 0 || m_folderId.IsEmpty())
        return;
    CIdSet missing;
    for (const CString &id : document->GetFolderItems(m_folderId))
        if (!m_copy.IsPlaced(id))
            missing.insert(id);
    for (const CString &id : document->SortItemIds(missing, CItemsSort()))
        m_copy.SetPosition(UINT(row), m_copy.GetPositionCount(UINT(row)), SubjectPosition(id));
    m_copy.SetModified(true);
    showNames();
    showCount(UINT(row));
    store();
}
