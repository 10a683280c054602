// CPreOrdersPage: the commands and their update rules.
#include "orders/preorders/preorderspage.h"

#include "controls/widgets/mytreectrl.h"
#include "document/document.h"
#include "document/orders/preordertexts.h"
#include "orders/ordercodedlg.h"
#include "orders/scannedordercode.h"

#include <QScopedValueRollback>
#include <memory>

// Registers each command with its update rule. The constructor calls this before the tree and grid
// exist, so handlers must look at the members when they run, not when they are registered.
void CPreOrdersPage::registerCommands()
{
    // The grid commands: while inactive the page leaves the decision to the next handler.
    const auto onRows = [this](UINT id, std::function<void()> action) {
        // The action is captured by value because the handler lives on after this lambda's
        // parameters are gone. The selection is tested again here, so the command does nothing
        // without one even if it arrives without an update.
        OnCommand(id, [this, action] {
            if (activeWithSelection())
                action();
        });
        OnUpdate(id, [this](ui::CmdUI &cmd) {
            // While inactive, delete, add order and remove order are passed on, since another
            // handler may want them. The paid commands are simply disabled.
            if (IsActive())
                cmd.Enable(activeWithSelection());
            else if (cmd.m_nID == ID_EDIT_DELETE || cmd.m_nID == ID_ADD_ORDER || cmd.m_nID == ID_REMOVE_ORDER)
                cmd.ContinueRouting();
            else
                cmd.Enable(false);
        });
    };
    // Both ids run the same action: removing an order here means deleting the pre-orders of the
    // selected rows.
    onRows(ID_EDIT_DELETE, [this] { OnDeletePreOrders(); });
    onRows(ID_REMOVE_ORDER, [this] { OnDeletePreOrders(); });
    onRows(ID_ADD_ORDER, [this] { OnAddOrder(); });
    onRows(ID_MARK_PAID, [this] { OnMarkPaid(true); });
    onRows(ID_MARK_UNPAID, [this] { OnMarkPaid(false); });

    OnCommand(ID_EDIT_SELECT_ALL, [this] {
        if (IsActive() && m_grid)
            m_grid->SetAllRowsSelected(true);
    });
    // An inactive page does not disable the command but passes it on, so another handler can offer
    // its own selection.
    OnUpdate(ID_EDIT_SELECT_ALL, [this](ui::CmdUI &cmd) {
        if (IsActive())
            cmd.Enable(true);
        else
            cmd.ContinueRouting();
    });

    OnCommand(ID_ENTER_COMMENT, [this] { OnEnterComment(); });
    OnUpdate(ID_ENTER_COMMENT, [this](ui::CmdUI &cmd) {
        cmd.Enable(IsActive() && m_grid && m_grid->GetFocusRow() >= m_grid->GetFixedRowCount());
    });

    // These two commands concern the whole job, so they do not ask whether the page is active. The
    // document is called only when the state really changes.
    OnCommand(ID_ASSUME_PAID, [this] {
        if (CTheDocument *document = GetDocument(); document && !document->IsJobPrePaid())
            document->SetJobPrePaid(true);
    });
    OnCommand(ID_ASSUME_UNPAID, [this] {
        if (CTheDocument *document = GetDocument(); document && document->IsJobPrePaid())
            document->SetJobPrePaid(false);
    });
    // One rule serves both ids, with paid captured by value for each. In a prepaid job the first
    // gets the radio mark and the second does not; without a loaded job both are disabled and
    // unmarked.
    for (const bool paid : {true, false})
        OnUpdate(paid ? ID_ASSUME_PAID : ID_ASSUME_UNPAID, [this, paid](ui::CmdUI &cmd) {
            CTheDocument *document = GetDocument();
            const bool open = document && m_loaded;
            cmd.Enable(open);
            cmd.SetRadio(open && document->IsJobPrePaid() == paid);
        });

    OnCommand(ID_PROCESS_RAW_ORDERS, [] {});
    OnUpdate(ID_PROCESS_RAW_ORDERS, [this](ui::CmdUI &cmd) {
        CTheDocument *document = GetDocument();
        cmd.Enable(IsActive() && m_loaded && document && document->IsDatabaseJob());
    });

    OnCommand(ID_NEW_ORDER_SET, [this] {
        if (IsActive() && m_loaded)
            OnNewOrderSet();
    });
    OnUpdate(ID_NEW_ORDER_SET, [this](ui::CmdUI &cmd) { cmd.Enable(IsActive() && m_loaded); });
    // This only opens the label for editing. The new name comes back through the tree's
    // endLabelEdit callback, set in Create.
    OnCommand(ID_RENAME_ORDER_SET, [this] {
        if (IsActive() && m_tree && m_tree->GetSelectedItem())
            m_tree->EditLabel(m_tree->GetSelectedItem());
    });
    OnUpdate(ID_RENAME_ORDER_SET,
             [this](ui::CmdUI &cmd) { cmd.Enable(IsActive() && m_tree && m_tree->GetSelectedItem()); });
    OnCommand(ID_REMOVE_ORDER_SET, [this] {
        if (IsActive() && m_tree->hasFocus() && canRemoveSet())
            DeleteSetItem(m_tree->GetSelectedItem());
    });
    OnUpdate(ID_REMOVE_ORDER_SET,
             [this](ui::CmdUI &cmd) { cmd.Enable(IsActive() && m_tree && m_tree->hasFocus() && canRemoveSet()); });
}

bool CPreOrdersPage::activeWithSelection() const
{
    return IsActive() && m_grid && !m_grid->GetSelectedRows().empty();
}

// Deletes the orders of the selected objects within the current set. The rows themselves stay and
// show blank order cells, so the row numbers remain valid throughout the loop.
void CPreOrdersPage::OnDeletePreOrders()
{
    CTheDocument *document = GetDocument();
    if (!document)
        return;
    for (int row : selectedRows()) {
        const CObjectID object = GetRowObject(row);
        document->DeletePreOrders(object, m_currentSet);
        refreshOrderCells(row, object);
    }
}

bool CPreOrdersPage::RunOrderCodeDialog(COrderCodeDlg &dialog, CString &code)
{
    // On cancel the code is left untouched, and the caller has to stop on the false result.
    if (dialog.DoModal() != IDOK)
        return false;
    code = dialog.GetOrderCode();
    return true;
}

void CPreOrdersPage::OnAddOrder()
{
    CTheDocument *document = GetDocument();
    if (!document)
        return;
    // The dialog is asked once, and its code is entered for each selected row.
    const auto dialog = MakeOrderCodeDlg(*document, window());
    CString code;
    if (!RunOrderCodeDialog(*dialog, code))
        return;
    for (int row : selectedRows()) {
        // The first refusal ends the loop. With three rows selected and the second refused, the
        // first keeps its new order and the third is not tried.
        const CObjectID object = GetRowObject(row);
        // A code the document does not take is said, not dropped in silence.
        if (EnterPreOrderCode(*document, object, code, CString(), m_currentSet).IsEmpty()) {
            ShowRefusedOrderCode(code);
            return;
        }
        refreshOrderCells(row, object);
    }
}

void CPreOrdersPage::OnMarkPaid(bool paid)
{
    CTheDocument *document = GetDocument();
    if (!document)
        return;
    // The current set is passed along, so the objects' paid state in other sets is left to itself.
    // Refreshing the row makes the checkbox follow the document.
    for (int row : selectedRows()) {
        const CObjectID object = GetRowObject(row);
        document->SetPaidState(object, paid, m_currentSet);
        refreshOrderCells(row, object);
    }
}

void CPreOrdersPage::OnEnterComment()
{
    const int row = m_grid ? m_grid->GetFocusRow() : -1;
    if (!IsActive() || row < m_grid->GetFixedRowCount())
        return;
    // The focus has to move to the comment column first, because EditFocusCell edits whatever cell
    // has the focus.
    m_grid->SetFocusCell(row, kCommentColumn);
    m_grid->EditFocusCell();
}

void CPreOrdersPage::OnNewOrderSet()
{
    CTheDocument *document = GetDocument();
    if (!document)
        return;
    // The flag is up only while the document adds the set, so code running inside that call can
    // tell that the command caused it. The rollback restores it on an exception too.
    const QScopedValueRollback<bool> creating(m_creatingByCommand, true);
    document->AddPreOrderSet(CString());
}
