// CDetailsDataPage, commands on the selection: the clipboard of the focus cell, delete and remove,
// duplicate, and the drag of the selected objects into the folders tree.
#include "details/data/detailsdatapage.h"

#include "controls/grid/gridredrawoff.h"
#include "app/mainframe.h"
#include "details/data/detailsdragdata.h"
#include "details/detailsstrings.h"
#include "document/document.h"
#include "foundation/graphics/rundrag.h"
#include "platform/ui/window/cmdtarget.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/messagebox.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QScopeGuard>
#include <algorithm>
#include <optional>

namespace {

// Indexes of the pages' formats among the application's clipboard formats.
constexpr int kSubjectIdsFormat = 1;
constexpr int kFamilyIdsFormat = 2;
constexpr int kFolderIdsFormat = 3;

// The runner sits in a function static, made on first use with RunDrag. The reference lets
// SetDragRunner replace it, and OnBeginDrag calls whichever runner is set at that moment.
CDetailsDataPage::DragRunner &dragRunner()
{
    static CDetailsDataPage::DragRunner runner = RunDrag;
    return runner;
}

// A child of the widget counts as well, so the grid keeps the focus in this sense while a child
// window inside it has it. Without a focus widget the answer is false.
bool focusIn(const QWidget *widget)
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

// The row and column are tested before the grid is asked about the cell, since a negative index
// means that no cell has the focus.
bool focusCellEditable(const CGridCtrl &grid)
{
    const int row = grid.GetFocusRow(), col = grid.GetFocusColumn();
    return row >= 0 && col >= 0 && grid.IsValid(row, col) && grid.IsCellEditable(row, col);
}

} // namespace

// The previous runner goes back to the caller, who can set it again afterwards.
CDetailsDataPage::DragRunner CDetailsDataPage::SetDragRunner(DragRunner runner)
{
    DragRunner previous = dragRunner();
    dragRunner() = std::move(runner);
    return previous;
}

void CDetailsDataPage::registerEditing()
{
    // The NMHDR is the head of a larger record, and each cast holds only for the notice code it is
    // registered with: NM_GRIDVIEW for the label edits, NM_GRIDKEY for the keys.
    OnNotifyCode(GVN_BEGINLABELEDIT, IDC_TABLE, [this](NMHDR &record, LRESULT &) {
        const auto &cell = reinterpret_cast<const NM_GRIDVIEW &>(record);
        OnBeginLabelEdit(cell.iRow, cell.iColumn);
    });
    OnNotifyCode(GVN_ENDLABELEDIT, IDC_TABLE, [this](NMHDR &record, LRESULT &) {
        const auto &cell = reinterpret_cast<const NM_GRIDVIEW &>(record);
        OnEndLabelEdit(cell.iRow, cell.iColumn);
    });
    OnNotifyCode(GVN_KEYDOWN, IDC_TABLE, [this](NMHDR &record, LRESULT &result) {
        if (reinterpret_cast<const NM_GRIDKEY &>(record).wVKey == VK_DELETE)
            DeleteSelectedObjects();
        result = 0;
    });
    OnNotifyCode(GVN_BEGINDRAG, IDC_TABLE, [this](NMHDR &, LRESULT &) { OnBeginDrag(); });

    // The clipboard commands are the grid's while the page is the working one.
    const auto gridCommand = [this](UINT id, void (CGridCtrl::*run)(), void (CGridCtrl::*update)(ui::CmdUI *)) {
        // Returning false leaves the command to the next handler. The update handler below must
        // let go under the same condition with ContinueRouting, or the command's state and its
        // action would belong to different owners.
        OnCommandEx(id, [this, run](UINT) {
            if (!IsActive())
                return false;
            (m_grid->*run)();
            return true;
        });
        OnUpdate(id, [this, update](ui::CmdUI &cmd) {
            if (!IsActive())
                cmd.ContinueRouting();
            else
                (m_grid->*update)(&cmd);
        });
    };
    gridCommand(ID_EDIT_COPY, &CGridCtrl::OnEditCopy, &CGridCtrl::OnUpdateEditCopy);
    gridCommand(ID_EDIT_CUT, &CGridCtrl::OnEditCut, &CGridCtrl::OnUpdateEditCut);
    gridCommand(ID_EDIT_PASTE, &CGridCtrl::OnEditPaste, &CGridCtrl::OnUpdateEditPaste);

    // The filled Deletion is thrown away; only GetDeletion's answer counts. A folders page that
    // shows one folder's contents returns false, for example, so the command is disabled even with
    // rows selected.
    const auto canDelete = [this] {
        Deletion deletion;
        return !m_grid->GetSelectedRows().empty() && GetDeletion(deletion);
    };
    // Delete is the page's only while its grid has the focus; otherwise the tree may take it.
    OnCommandEx(ID_DELETE, [this](UINT) {
        if (!IsActive() || !focusIn(m_grid))
            return false;
        DeleteSelectedObjects();
        return true;
    });
    OnUpdate(ID_DELETE, [this, canDelete](ui::CmdUI &cmd) {
        if (!IsActive() || !focusIn(m_grid))
            cmd.ContinueRouting();
        else
            cmd.Enable(canDelete());
    });
    // Unlike ID_DELETE this command does not ask for the grid's focus: an active page is enough.
    OnCommandEx(ID_DELETE_ALSO_IMAGES, [this](UINT) {
        if (!IsActive())
            return false;
        DeleteSelectedObjects();
        return true;
    });
    OnUpdate(ID_DELETE_ALSO_IMAGES, [this, canDelete](ui::CmdUI &cmd) {
        if (!IsActive())
            cmd.ContinueRouting();
        else
            cmd.Enable(canDelete());
    });
    for (UINT id : {ID_DUPLICATE, ID_DUPLICATE_ALSO_IMAGES}) {
        OnCommandEx(id, [this](UINT) {
            if (!IsActive())
                return false;
            OnDuplicate();
            return true;
        });
        OnUpdate(id, [this](ui::CmdUI &cmd) {
            if (!IsActive())
                cmd.ContinueRouting();
            else
                cmd.Enable(!m_grid->GetSelectedRows().empty());
        });
    }
}

// ---- Clipboard ----

void CDetailsDataPage::Clipboard::Copy(CGridCtrl &grid)
{
    // The grid's texts break lines with a lone CR and the clipboard gets CR LF, so "a\rb" is
    // copied as "a\r\nb". Paste turns it back.
    const int row = grid.GetFocusRow(), col = grid.GetFocusColumn();
    if (row < 0 || col < 0 || !grid.IsValid(row, col))
        return;
    QString text = grid.GetItemText(row, col).qstring();
    text.replace(QChar('\r'), QStringLiteral("\r\n"));
    QApplication::clipboard()->setText(text);
}

// The emptied cell is stored as a typed edit is, so that the job loses the value the grid no
// longer shows.
void CDetailsDataPage::Clipboard::Cut(CGridCtrl &grid)
{
    if (!focusCellEditable(grid))
        return;
    // The copy comes before the cell is emptied, since it reads the text from the grid. A cell
    // that is already empty ends here, with nothing to store.
    Copy(grid);
    const int row = grid.GetFocusRow(), col = grid.GetFocusColumn();
    if (grid.GetItemText(row, col).IsEmpty())
        return;
    grid.SetItemText(row, col, CString());
    // OnEndLabelEdit stores only cells marked modified, so the mark has to be set before the call.
    grid.SetModified(true, row, col);
    m_page.OnEndLabelEdit(row, col);
    grid.RedrawCell(row, col);
}

void CDetailsDataPage::Clipboard::Paste(CGridCtrl &grid)
{
    if (!focusCellEditable(grid))
        return;
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    QString text = data->text();
    // The pairs go first and single LFs after them. In the other order "a\r\nb" would become
    // "a\r\rb", with an extra empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    text.replace(QChar('\n'), QChar('\r'));
    const int row = grid.GetFocusRow(), col = grid.GetFocusColumn();
    const CString pasted(text);
    // Pasting the text the cell already holds stores nothing and, on the new-entry row, makes no
    // object.
    if (pasted == grid.GetItemText(row, col))
        return;
    grid.SetItemText(row, col, pasted);
    // Read before OnEndLabelEdit, which gives a new-entry row its object. Comparing before and
    // after tells whether this paste made one.
    const bool hadObject = !m_page.GetRowObject(row).IsEmpty();
    grid.SetModified(true, row, col);
    m_page.OnEndLabelEdit(row, col);
    // The new-entry row now holds the new object: a fresh new-entry row follows it.
    if (!hadObject && !m_page.GetRowObject(row).IsEmpty())
        grid.SetRowCount(grid.GetRowCount(false) + 1);
    grid.RedrawCell(row, col);
}

// Copying needs no editable cell, so a focus cell is enough here; Copy itself checks that the cell
// is valid.
bool CDetailsDataPage::Clipboard::UpdateCopy(CGridCtrl &grid)
{
    return grid.GetFocusRow() >= 0 && grid.GetFocusColumn() >= 0;
}

// The same test that Cut starts with, so that the command's state and its action agree.
bool CDetailsDataPage::Clipboard::UpdateCut(CGridCtrl &grid)
{
    return focusCellEditable(grid);
}

bool CDetailsDataPage::Clipboard::UpdatePaste(CGridCtrl &grid)
{
    return focusCellEditable(grid);
}

// ---- Delete and duplicate ----

void CDetailsDataPage::DeleteSelectedObjects()
{
    // The ids are taken before the question is asked, so the deletion works on the objects
    // selected at that time. With no ids, no document or a source that allows no deletion, the
    // user is not asked.
    const IdList ids = GetSelectedObjectIds();
    Deletion deletion;
    if (ids.isEmpty() || !m_document || !GetDeletion(deletion))
        return;
    if (ui::AfxMessageBox(DetailsString(deletion.question), MB_YESNO) != IDYES)
        return;
    IdList done;
    try {
        // The guard is optional because only some deletions count as the page's own change. It
        // spans the whole loop and is released before the catch block or RemoveSelectedRows
        // touches the rows.
        std::optional<OwnChangeGuard> own;
        if (deletion.ownChange)
            own.emplace(*this);
        for (const CString &id : ids) {
            // An id is noted only after its change went through. If the third of five fails,
            // `done` holds two ids, and just those two rows go before the exception is passed on.
            deletion.apply(id);
            done.push_back(id);
        }
    } catch (...) {
        // The objects already changed lose their rows; the others keep theirs.
        removeObjectRows(done);
        throw;
    }
    RemoveSelectedRows();
}

// Rows without an object, such as the new-entry row, stay even when selected. The rows are
// collected first and deleted together, as each deletion moves the rows below it.
void CDetailsDataPage::RemoveSelectedRows()
{
    std::vector<int> rows;
    for (int row : m_grid->GetSelectedRows())
        if (!GetRowObject(row).IsEmpty())
            rows.push_back(row);
    deleteRows(rows);
    m_grid->SetAllRowsSelected(false);
    m_grid->Invalidate();
}

// The rows are looked up by id, for callers whose selection may no longer match. Ids without a row
// on the page are passed over.
void CDetailsDataPage::removeObjectRows(const IdList &ids)
{
    std::vector<int> rows;
    for (const CString &id : ids)
        if (const int row = FindRow(id); row > 0)
            rows.push_back(row);
    deleteRows(rows);
}

// Takes its own copy of the row numbers, in any order and with repeats, and deletes from the
// bottom up. For 5, 3, 5 it deletes row 5 and then row 3; the other way round, row 5 would have
// become row 4 before its turn.
void CDetailsDataPage::deleteRows(std::vector<int> rows)
{
    if (rows.empty())
        return;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    {
        GridRedrawOff stopped(*m_grid);
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            m_grid->DeleteRow(*it);
    }
    // Rows above the lowest deleted one keep their numbers, so renumbering starts there. The index
    // from ids to rows is stale for the rows that moved up and has to be dropped.
    RenumberRows(rows.front());
    InvalidateRowIndex();
}

// The selected ids are read before the first copy is made, so new rows cannot join the list being
// duplicated. Afterwards the selection passes from the originals to the copies.
void CDetailsDataPage::OnDuplicate()
{
    const IdList ids = GetSelectedObjectIds();
    if (ids.isEmpty() || !m_document)
        return;
    ui::WaitCursor wait;
    IdList copies;
    {
        GridRedrawOff stopped(*m_grid);
        for (const CString &id : ids)
            copies.push_back(DuplicateObject(id));
        m_grid->SetAllRowsSelected(false);
        // A copy that has no row on this page is not selected.
        for (const CString &copy : copies)
            if (const int row = FindRow(copy); row > 0)
                m_grid->SetRowSelected(row, true);
        // Sorting comes last, when the copies have their rows; the Invalidate after the block then
        // paints the result.
        reapplySort();
    }
    m_grid->Invalidate();
}

// ---- Drag ----

QString CDetailsDataPage::DragFormat() const
{
    // Each level has a format of its own, which lets a drop target tell from the format what kind
    // of ids it gets.
    switch (m_level) {
    case DetailsLevel::Families:
        return QString::fromLatin1(kClipboardFormatNames[kFamilyIdsFormat]);
    case DetailsLevel::Folders:
        return QString::fromLatin1(kClipboardFormatNames[kFolderIdsFormat]);
    case DetailsLevel::Subjects:
        break;
    }
    return QString::fromLatin1(kClipboardFormatNames[kSubjectIdsFormat]);
}

QByteArray CDetailsDataPage::DragBytes() const
{
    DetailsDragData data;
    // The folders page's folder id is empty unless a folder is shown.
    if (m_level == DetailsLevel::Folders || m_source == SourceFolder)
        data.sourceFolder = m_folderId;
    // A subjects page that shows a family sends the family id and leaves the folder id empty.
    if (m_source == SourceFamily)
        data.sourceFamily = m_familyId;
    data.ids = GetSelectedObjectIds();
    return WriteDetailsDragData(data, m_level != DetailsLevel::Folders);
}

void CDetailsDataPage::OnBeginDrag()
{
    // A selection without objects, such as the new-entry row alone, starts no drag.
    if (GetSelectedObjectIds().isEmpty())
        return;
    // The data is not deleted here, so a runner put in with SetDragRunner has to take it over as
    // RunDrag does.
    auto *data = new QMimeData;
    data->setData(DragFormat(), DragBytes());
    m_dragging = true;
    {
        // The guard also runs when the runner throws. The flag is cleared before endDrag, so the
        // waiting rows are removed with the drag already marked as over.
        const auto dragEnds = qScopeGuard([this] {
            m_dragging = false;
            endDrag();
        });
        dragRunner()(m_grid, data, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    }
}

// The rows of objects that left the page during the drag go now, whether it ended with a drop or
// not; their ids are looked up now, since rows may have moved while the drag ran.
void CDetailsDataPage::endDrag()
{
    // The ids are copied and the member emptied first, so the removal works on a list of its own
    // and the next drag starts with none waiting.
    const IdList ids(m_deferredRemovals.begin(), m_deferredRemovals.end());
    m_deferredRemovals.clear();
    removeObjectRows(ids);
}
