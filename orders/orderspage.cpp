/*
 * Fills the orders grid with a row per item below each order's header, and takes in new paper
 * orders at the grid's end. Events come in through OnPageEvent: a picked subject or family opens
 * an entry, its codes collect in memory, and EndPending hands them to the document in one call. An
 * entry is open as long as m_entryObject has a non-zero type, so its object, order and codes are
 * set and cleared together. Rows are tied to orders by their row data, an order key and a
 * position, where position -1 marks the header row.
 */
#include "orders/orderspage.h"
#include "document/orders/preordertexts.h"

#include "controls/options/options.h"
#include "document/dialogs/ordersmovesetdlg.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "foundation/text/localetext.h"
#include "orders/customerdlg.h"
#include "model/orders/preordercodes.h"
#include "model/packs/packages.h"
#include "orders/identify/ordersitemsidentifydlg.h"
#include "orders/ordercodedlg.h"
#include "orders/orderobjects.h"
#include "orders/orderrowkey.h"
#include "orders/orderscommands.h"
#include "orders/ordersstrings.h"
#include "orders/ordertexts.h"
#include "orders/scannedordercode.h"
#include "platform/text/datetime.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/winapp.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {
constexpr int kItemColumn = 1;
constexpr int kTargetColumn = 2;
// Stamped on the order shown for an open entry, and tested by canDelete on the order of the
// selected row.
constexpr LONG kPreOrderDestination = 1;
constexpr LONG kSubjectTarget = 0;

constexpr UINT ID_REMOVE_PROCESSED = 34408;
constexpr UINT IDS_DELETE_ORDERS = 836;
// The orders filter kinds under which the raw-order commands apply: all, paper and set orders.
constexpr int kLastRawOrdersFilter = 2;

// The choices of the order-set dialog.
constexpr int kCreateSet = 0;
constexpr int kRenameSet = 1;
constexpr int kExistingSet = 2;

// Local time as a DATE, which counts days with the time of day as the fraction: noon on 1 January
// 2000 gives 36526.5.
DATE today()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    DATE date = 0;
    SystemTimeToVariantTime(&now, &date);
    return date;
}
} // namespace

COrdersPage::COrdersPage(COrdersView *view) : COrderRowsPage(view, "Order/Package", "Customer/Products")
{
    // The commands an inactive page passes on.
    auto whileActive = [this](UINT id, std::function<bool()> enabled) {
        // The test is captured by value because the handler outlives this constructor, where the
        // caller's lambda is a temporary.
        OnUpdate(id, [this, enabled](ui::CmdUI &cmd) {
            if (IsActive())
                cmd.Enable(enabled());
            else
                cmd.ContinueRouting();
        });
    };
    OnCommand(ID_ADD_ORDER, [this] {
        if (IsActive() && entryOpen())
            addOrder();
    });
    whileActive(ID_ADD_ORDER, [this] { return entryOpen(); });
    OnCommand(ID_EDIT_DELETE, [this] { deleteOrders(); });
    whileActive(ID_EDIT_DELETE, [this] { return canDelete(); });
    OnCommand(ID_EDIT_SELECT_ALL, [this] {
        if (IsActive())
            GetGrid()->SetAllRowsSelected(true);
    });
    whileActive(ID_EDIT_SELECT_ALL, [] { return true; });

    OnCommand(ID_ORDER_SETS, [this] {
        if (IsActive() && IsJobOpen())
            orderSets();
    });
    // Unlike the commands set up with whileActive, this one is greyed on an inactive page and not
    // passed on.
    OnUpdate(ID_ORDER_SETS, [this](ui::CmdUI &cmd) { cmd.Enable(IsActive() && IsJobOpen()); });
    OnCommand(ID_IDENTIFY, [this] {
        if (IsActive() && IsJobOpen() && GetDocument())
            OrdersItemsIdentifyDlg(GetDocument(), window()).RunModal();
    });
    OnUpdate(ID_IDENTIFY, [this](ui::CmdUI &cmd) { cmd.Enable(IsActive() && IsJobOpen()); });
    OnCommand(ID_EDIT_CUSTOMER, [this] { editCustomer(); });
    OnUpdate(ID_EDIT_CUSTOMER, [this](ui::CmdUI &cmd) {
        // The order is only a place for selectedNamedOrder to write to; the update needs nothing
        // but the result.
        COrder order;
        cmd.Enable(IsActive() && selectedNamedOrder(order));
    });
    for (UINT id : {ID_REMOVE_PROCESSED, ID_REPROCESS_ORDERS}) {
        OnCommand(id, [] {});
        OnUpdate(id, [this](ui::CmdUI &cmd) {
            CTheDocument *document = GetDocument();
            cmd.Enable(GetOptions().OrdersFilter <= kLastRawOrdersFilter && GetOptions().OrdersFilter >= 0 &&
                       IsActive() && IsJobOpen() && document && document->IsDatabaseJob());
        });
    }
    // No test of the row is needed here: editCustomer does nothing unless exactly one header row
    // is selected, so a double-click on an item's target has no effect.
    OnNotifyCode(GVN_DBLCLICK, IDC_GRID, [this](NMHDR &record, LRESULT &) {
        if (reinterpret_cast<const NM_GRIDVIEW &>(record).iColumn == kTargetColumn)
            editCustomer();
    });
}

BOOL COrdersPage::Create(QWidget *parent, UINT id)
{
    if (!COrderRowsPage::Create(parent, id))
        return FALSE;
    GetGrid()->m_bEditable = false;
    return TRUE;
}

// The name plays no part in this page's row data: order key and position are enough to find an
// item again.
CString COrdersPage::RowData(const CString &orderKey, int position, const CString &name) const
{
    (void)name;
    return FormatRowData(orderKey, position);
}

// The page narrows nothing further, so an order offered to it is shown.
bool COrdersPage::ShowsOrder(const COrder &) const
{
    return true;
}

void COrdersPage::AddDetailRows(const COrder &order, const OrderTexts &texts)
{
    // The position written into the row data is the item's index in order.items, and
    // IndexDetailRow uses it as that index later. Both must count in the same way.
    for (int position = 0; position < order.items.size(); ++position) {
        const COrderItem &item = order.items[position];
        const int row = AppendDetailRow(RowData(order.key, position, CString()));
        GetGrid()->SetItemText(row, kItemColumn, texts.GetItemText(item));
        GetGrid()->SetItemText(row, kTargetColumn, texts.GetItemTargetText(order, item));
    }
}

void COrdersPage::ClearDetailIndex()
{
    m_itemRows.clear();
}

// The position is checked at both ends, so a header's -1 or a position past the order's items adds
// nothing. The map keeps duplicates, so one item key can lead to several rows.
void COrdersPage::IndexDetailRow(int row, const OrderRowKey &key)
{
    const COrder *order = GetShownOrder(key.orderKey);
    if (order && key.position >= 0 && key.position < order->items.size())
        m_itemRows.emplace(order->items[key.position].key, row);
}

// Picks and scanned codes count only on the active page, since they open or feed an entry there.
// Selections, identified items and changed customers are followed on an inactive page too, which
// keeps its rows up to date.
int COrdersPage::OnPageEvent(Event &event)
{
    if (auto *subject = EventAs<SelectOrderItemEvent>(event)) {
        if (IsActive())
            startEntry(kSubjectType, subject->id);
    } else if (auto *family = EventAs<SelectOrderFamilyEvent>(event)) {
        if (IsActive())
            startEntry(kFamilyType, family->id);
    } else if (auto *codes = EventAs<BCOrderEvent>(event)) {
        if (IsActive())
            onScannedCodes(codes->code);
    } else if (auto *barcode = EventAs<BCSubjectEvent>(event)) {
        if (IsActive() && IsJobOpen())
            onScannedSubject(barcode->code);
    } else if (auto *scanned = EventAs<BCKeyEvent>(event)) {
        // An inactive page moves to the scanned order as well, but only the active one marks the
        // scan as handled.
        FindOrder(scanned->code);
        if (IsActive())
            scanned->handled = true;
    } else if (auto *selected = EventAs<OrderSelectEvent>(event)) {
        FindOrder(selected->id);
    } else if (auto *identified = EventAs<OrderItemIdentifiedEvent>(event)) {
        onItemIdentified(identified->orderKey, identified->itemKey);
    } else if (auto *customer = EventAs<CustomerChangeEvent>(event)) {
        onCustomerChanged(customer->customerId);
    }
    return 0;
}

void COrdersPage::onItemIdentified(const CString &orderKey, const CString &itemKey)
{
    CTheDocument *document = GetDocument();
    // The index is brought up to date before the range is taken from it, because the iterators and
    // row numbers below must belong to the present rows.
    UpdateFindIndex();
    const auto rows = m_itemRows.equal_range(itemKey);
    if (!document || rows.first == rows.second)
        return;
    // Read from the document again, so that the new target text comes from the order as it is
    // after the identification.
    const COrder order = document->GetOrder(orderKey);
    const OrderTexts texts(*document);
    for (const COrderItem &item : order.items) {
        if (item.key != itemKey)
            continue;
        // The range was found without regard to case, so rows for "a1" and "A1" both lie in it.
        // The exact comparison keeps the text of one from being written into the row of the other.
        for (auto it = rows.first; it != rows.second; ++it)
            if (it->first == itemKey)
                GetGrid()->SetItemText(it->second, kTargetColumn, texts.GetItemTargetText(order, item));
    }
}

void COrdersPage::onCustomerChanged(const CString &customerId)
{
    CTheDocument *document = GetDocument();
    if (!document)
        return;
    // The texts object is made once and serves all of the customer's header rows.
    const OrderTexts texts(*document);
    for (int row : GetCustomerRows(customerId))
        SetOrderRowTexts(row, document->GetOrder(GetRowKey(row).orderKey), texts);
}

// ---- The paper-order entry ----

void COrdersPage::startEntry(DWORD type, const CString &id)
{
    CTheDocument *document = GetDocument();
    if (!document)
        return;
    // An entry still open is stored first; otherwise the assignments below would overwrite its
    // object and codes.
    EndPending();
    m_entryObject = CObjectID(type, id);
    m_entryOrder = COrder();
    // This order exists for display only. What reaches the document at the end is the object and
    // the codes, not m_entryOrder.
    m_entryOrder.SetKind(kPaperSource, kPreOrderDestination);
    m_entryOrder.customer = m_entryObject;
    m_entryCodes.clear();
    // The rows are marked as tail rows so that dropEntry can take them away and the commands can
    // tell them from rows of stored orders.
    MarkTailRows(AddOrderRows(m_entryOrder, OrderTexts(*document)));
}

bool COrdersPage::AddOrderCodes(const CString &text)
{
    CTheDocument *document = GetDocument();
    if (!document || !entryOpen())
        return false;
    // Parsing works on a copy, so a text that fails halfway leaves the entered codes as they were.
    PreOrderItemList codes = m_entryCodes;
    const int first = codes.size();
    if (!ParsePreOrderCodes(codes, text, document->IsDatabaseJob() || GetOptions().JobSentToSQL))
        return false;
    m_entryCodes = codes;
    const COffer offer = document->GetOffer();
    const OrderTexts texts(*document);
    // A text may hold several codes (or none, as a "$" default): each new code gets its row.
    for (int n = first; n < m_entryCodes.size(); ++n) {
        const PreOrderItem &code = m_entryCodes[n];
        const COfferPackage *found = offer.FindPackage(code.PackageCode);
        COfferPackage package = found ? *found : COfferPackage();
        if (!found) {
            // A job file keeps its packages in a list, not an offer: the row shows the code as typed
            // with the list's description, rather than an empty package.
            package.Code = code.PackageCode;
            const CPackages &packages = document->GetPackages();
            if (packages.HasPackage(code.PackageCode))
                package.Name = packages.GetPackageDescription(code.PackageCode);
        }
        COrderItem item;
        item.Init(CString(QString::number(n)), m_entryOrder.key, kSubjectTarget, CString(), offer.OfferKey,
                  package.PackageKey, package.Code, package.Name, CString(), CString(), code.Copies);
        m_entryOrder.items.append(item);
        // Empty row data, as the item belongs to no stored order yet. Deletion skips such rows by
        // their tail mark.
        const int row = AppendDetailRow(CString());
        GetGrid()->SetItemText(row, kItemColumn, texts.GetItemText(item));
        GetGrid()->SetItemText(row, kTargetColumn, CString(u".."));
        MarkTailRows(row);
        GetGrid()->EnsureVisible(row, kItemColumn);
    }
    return true;
}

// Without an open entry the base page does its own work. With one, the object and codes are copied
// out before dropEntry clears them, and the entry is closed before the document is told, so
// anything that reacts to AddPreOrder finds no entry open. An entry without codes leaves nothing
// behind.
void COrdersPage::EndPending()
{
    if (!entryOpen()) {
        COrderRowsPage::EndPending();
        return;
    }
    const CObjectID object = m_entryObject;
    const PreOrderItemList codes = m_entryCodes;
    dropEntry();
    if (CTheDocument *document = GetDocument(); document && !codes.isEmpty())
        document->AddPreOrder(object, codes, CString(), GetOptions().OrdersFilterSet);
}

// Resetting m_entryObject is what closes the entry, since entryOpen looks at its type alone.
void COrdersPage::dropEntry()
{
    RemoveTailRows();
    m_entryObject = CObjectID();
    m_entryOrder = COrder();
    m_entryCodes.clear();
}

void COrdersPage::onScannedCodes(const CString &code)
{
    CTheDocument *document = GetDocument();
    if (!entryOpen() || !document) {
        ui::MessageBeep(MB_OK);
        return;
    }
    // The check runs only when the option asks for it, and a code that fails it does not reach
    // AddOrderCodes. Both kinds of refusal are reported in the same way.
    if ((GetOptions().CheckPreOrders && !CheckPreOrderCode(*document, code)) || !AddOrderCodes(code))
        ShowRefusedOrderCode(code);
}

void COrdersPage::onScannedSubject(const CString &code)
{
    // A code that matches no subject, or several, is the frame's to answer with its beep.
    const IdList subjects = GetDocument()->GetItemJob(code);
    if (subjects.size() == 1)
        startEntry(kSubjectType, subjects.front());
}

void COrdersPage::addOrder()
{
    CTheDocument *document = GetDocument();
    if (!document)
        return;
    const auto dialog = MakeOrderCodeDlg(*document, window());
    if (dialog->DoModal() != IDOK)
        return;
    // Package code and options are joined into one text, so a dialog order goes through the same
    // parser as a scanned one.
    const CString code = dialog->GetPackageCode() + dialog->GetOptions();
    if (!AddOrderCodes(code))
        ShowRefusedOrderCode(code);
}

// ---- Commands ----

bool COrdersPage::canDelete()
{
    const std::set<int> &selected = GetGrid()->GetSelectedRows();
    if (selected.empty())
        return false;
    // The set is sorted, so the topmost selected row decides for the whole selection: with rows 7
    // and 3 selected, row 3 is looked at.
    const int row = *selected.begin();
    if (IsTailRow(row))
        return true;
    const OrderRowKey key = GetRowKey(row);
    if (key.orderKey.IsEmpty())
        return true;
    const COrder *order = GetShownOrder(key.orderKey);
    return order && order->GetDestination() == kPreOrderDestination;
}

void COrdersPage::deleteOrders()
{
    CTheDocument *document = GetDocument();
    if (!document || ui::AfxMessageBox(OrdersString(IDS_DELETE_ORDERS), MB_YESNO) != IDYES)
        return;
    // A confirmed deletion gives up the open entry without storing its codes. Calling EndPending
    // here would create the pre-orders instead.
    if (entryOpen())
        dropEntry();
    // Keys are collected before anything is deleted, because row numbers and selection may no
    // longer fit once orders are gone.
    std::vector<CString> keys;
    for (int row : GetGrid()->GetSelectedRows()) {
        if (IsTailRow(row))
            continue;
        const OrderRowKey key = GetRowKey(row);
        // Only header rows stand for an order; a selected item row on its own deletes nothing.
        if (key.position == -1)
            keys.push_back(key.orderKey);
    }
    // Pre-order groups: an object and its pre-order set, each deleted once.
    struct GroupLess {
        // Two pairs are the same only if object and set both agree. Three selected orders of one
        // object, two in one set and one in another, make two groups.
        bool operator()(const std::pair<CObjectID, CString> &a, const std::pair<CObjectID, CString> &b) const
        {
            return a.first != b.first ? CObjectIDLess()(a.first, b.first) : a.second < b.second;
        }
    };
    std::set<std::pair<CObjectID, CString>, GroupLess> groups;
    std::vector<CString> others;
    for (const CString &key : keys) {
        const COrder order = document->GetOrder(key);
        // Paper orders are deleted by object and set, not by key, so one selected header takes its
        // whole group with it.
        if (order.GetSource() == kPaperSource)
            groups.emplace(order.customer, order.preOrderSet);
        else if (std::find(others.begin(), others.end(), key) == others.end())
            others.push_back(key);
    }
    for (const auto &[object, set] : groups)
        document->DeletePreOrders(object, set);
    for (const CString &key : others)
        document->DeleteOrder(key);
}

void COrdersPage::orderSets()
{
    CTheDocument *document = GetDocument();
    if (!document)
        return;
    const CString current = GetOptions().OrdersFilterSet;
    const CString defaultName = FormatShortDateText(today());
    const CString currentName = current.IsEmpty() ? defaultName : document->GetPreOrderSetName(current);
    COrdersMoveSetDlg dialog(document, defaultName, currentName, ui::AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return;
    // Only after OK, so a cancelled dialog leaves the entry open, and before any set changes, so
    // the codes go to the set that was current while they were entered.
    EndPending();
    CString target;
    switch (dialog.GetChoice()) {
    case kExistingSet:
        target = dialog.GetSetId();
        break;
    case kRenameSet:
        // With no current set there is nothing to rename, so the choice falls through and creates
        // a set. An unchanged name is not sent to the document.
        if (!current.IsEmpty()) {
            if (dialog.GetRename() != currentName)
                document->RenamePreOrderSet(current, dialog.GetRename());
            break;
        }
        [[fallthrough]];
    case kCreateSet:
        target = document->AddPreOrderSet(dialog.GetName());
        break;
    default:
        return;
    }
    // Choosing the set that is already current would move orders onto themselves, so that move is
    // left out.
    if (dialog.GetMove() && target != current)
        document->MovePreOrdersToSet(target, current);
    Refresh();
}

// Tail rows, item rows and multiple selections are turned down before the order is read. After
// that the argument is overwritten even if the result is false, so callers must go by the result.
bool COrdersPage::selectedNamedOrder(COrder &order)
{
    CTheDocument *document = GetDocument();
    const std::set<int> &selected = GetGrid()->GetSelectedRows();
    if (!document || !IsJobOpen() || selected.size() != 1 || IsTailRow(*selected.begin()))
        return false;
    const OrderRowKey key = GetRowKey(*selected.begin());
    if (key.position != -1 || key.orderKey.IsEmpty())
        return false;
    order = document->GetOrder(key.orderKey);
    return OrderTexts(*document).HasNamedCustomer(order);
}

void COrdersPage::editCustomer()
{
    COrder order;
    if (!IsActive() || !selectedNamedOrder(order))
        return;
    CTheDocument *document = GetDocument();
    // The order carries the customer's key, while reading and updating the record take its id.
    const CString id = document->FindCustomerByKey(order.customerKey);
    if (id.IsEmpty())
        return; // a customer the job does not hold has no record to edit
    CCustomerDlg dialog(document->GetCustomer(id), window());
    // The dialog's data goes back to the document only when it is accepted; cancelling changes
    // nothing.
    if (dialog.exec() == QDialog::Accepted)
        document->UpdateCustomer(id, dialog.GetCustomer());
}
