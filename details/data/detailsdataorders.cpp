// CDetailsDataPage, orders and payments: adding and removing pre-orders by order code, the paid
// marks, the payment comment, the job's assumed payment, scanned order codes and the payment cells.
// Every change goes through the document in the default pre-order set (the empty set id).
#include "details/data/detailsdatapage.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "model/keycode.h"
#include "model/orders/customer.h"
#include "orders/ordercodedlg.h"
#include "orders/scannedordercode.h"
#include "platform/com/comerror.h"

#include <QScopeGuard>

namespace {

// The default pre-order set, the only one these pages change.
const CString kDefaultSet;

CDetailsDataPage::OrderCodeRunner &orderCodeRunner()
{
    static CDetailsDataPage::OrderCodeRunner runner = [](COrderCodeDlg &dialog, CString &code, CCustomer &customer) {
        if (dialog.DoModal() != IDOK)
            return false;
        code = dialog.GetOrderCode();
        customer = dialog.GetCustomer();
        return true;
    };
    return runner;
}

// Whether the dialog's customer names nobody: password, e-mail and phone alone name no one.
bool namesNobody(const CCustomer &c)
{
    for (const CString *text : {&c.CustomerKey, &c.Username, &c.Lastname, &c.Firstname, &c.Address, &c.City,
                                &c.State, &c.Postal, &c.Country, &c.CountryCode, &c.Notes})
        if (!text->IsEmpty())
            return false;
    return true;
}

// The customer an order from the dialog goes to: the page's customer when the dialog's names
// nobody; else a copy of it under a new key, stored as a customer of no job in particular.
CString MakeOrderCustomer(CTheDocument &document, const CCustomer &entered, const CString &pageCustomer)
{
    if (namesNobody(entered))
        return pageCustomer;
    CCustomer customer = entered;
    customer.CustomerKey = MakeRandomKeyCode();
    return document.AddCustomer(customer, false);
}

} // namespace

CDetailsDataPage::OrderCodeRunner CDetailsDataPage::SetOrderCodeRunner(OrderCodeRunner runner)
{
    OrderCodeRunner previous = orderCodeRunner();
    orderCodeRunner() = std::move(runner);
    return previous;
}

void CDetailsDataPage::registerOrders()
{
    const auto onSelection = [this](ui::CmdUI &cmd) {
        cmd.Enable(m_source != SourceNothing && !m_grid->GetSelectedRows().empty());
    };
    OnCommand(ID_ADD_ORDER, [this] { OnAddOrder(); });
    OnUpdate(ID_ADD_ORDER, onSelection);
    OnCommand(ID_REMOVE_ORDER, [this] { OnRemoveOrder(); });
    OnUpdate(ID_REMOVE_ORDER, onSelection);
    OnCommand(ID_MARK_PAID, [this] { OnMarkPaid(); });
    OnUpdate(ID_MARK_PAID, onSelection);
    OnCommand(ID_MARK_UNPAID, [this] { OnMarkUnpaid(); });
    OnUpdate(ID_MARK_UNPAID, onSelection);
    OnCommand(ID_PAYMENT_COMMENT, [this] { OnPaymentComment(); });
    OnUpdate(ID_PAYMENT_COMMENT, [this](ui::CmdUI &cmd) { cmd.Enable(canEnterPaymentComment()); });
    // Setting the state it already has would raise a payment event for nothing.
    OnCommand(ID_ASSUME_PAID, [this] {
        if (m_document && !m_document->IsJobPrePaid())
            m_document->SetJobPrePaid(true);
    });
    OnUpdate(ID_ASSUME_PAID, [this](ui::CmdUI &cmd) {
        cmd.Enable(true);
        cmd.SetRadio(m_document && m_document->IsJobPrePaid());
    });
    OnCommand(ID_ASSUME_UNPAID, [this] {
        if (m_document && m_document->IsJobPrePaid())
            m_document->SetJobPrePaid(false);
    });
    OnUpdate(ID_ASSUME_UNPAID, [this](ui::CmdUI &cmd) {
        cmd.Enable(true);
        cmd.SetRadio(!m_document || !m_document->IsJobPrePaid());
    });
}

void CDetailsDataPage::OnAddOrder()
{
    if (!m_document)
        return;
    CString code;
    CCustomer entered;
    {
        const std::unique_ptr<COrderCodeDlg> dialog = MakeOrderCodeDlg(*m_document, this);
        if (!orderCodeRunner()(*dialog, code, entered))
            return;
    }
    const CString customerKey = MakeOrderCustomer(*m_document, entered, m_customerKey);
    for (int row : m_grid->GetSelectedRows()) {
        const CString id = GetRowObject(row);
        if (id.IsEmpty())
            continue;
        // A code the document does not take is said once; the rows after it are left alone.
        if (!EnterOrderCode(*m_document, CObjectID(GetObjectType(), id), code, customerKey, kDefaultSet))
            return;
        UpdateOrderCells(row);
        UpdatePaymentCells(row);
    }
}

void CDetailsDataPage::OnRemoveOrder()
{
    if (!m_document)
        return;
    for (int row : m_grid->GetSelectedRows()) {
        const CString id = GetRowObject(row);
        if (id.IsEmpty())
            continue;
        m_document->DeletePreOrders(CObjectID(GetObjectType(), id), kDefaultSet);
        UpdateOrderCells(row);
        UpdatePaymentCells(row);
    }
}

void CDetailsDataPage::OnMarkPaid()
{
    setSelectedPaidState(true);
}

void CDetailsDataPage::OnMarkUnpaid()
{
    setSelectedPaidState(false);
}

// The rows are refreshed once at the end rather than on each object's payment event; a failure
// part way still shows the states already changed.
void CDetailsDataPage::setSelectedPaidState(bool paid)
{
    if (!m_document)
        return;
    const IdList ids = GetSelectedObjectIds();
    if (ids.isEmpty())
        return;
    const auto refresh = qScopeGuard([this] { UpdateSelectedPaymentCells(); });
    OwnChangeGuard own(*this);
    for (const CString &id : ids)
        m_document->SetPaidState(CObjectID(GetObjectType(), id), paid, kDefaultSet);
}

void CDetailsDataPage::UpdateSelectedPaymentCells()
{
    for (int row : m_grid->GetSelectedRows())
        UpdatePaymentCells(row);
}

bool CDetailsDataPage::canEnterPaymentComment() const
{
    return m_source != SourceNothing && GetColumn(DetailsColumnKey::Comment) >= 0 && m_grid->GetFocusRow() >= 1;
}

void CDetailsDataPage::OnPaymentComment()
{
    if (!canEnterPaymentComment())
        return;
    m_grid->SetFocusCell(m_grid->GetFocusRow(), GetColumn(DetailsColumnKey::Comment));
    m_grid->EditFocusCell();
}

bool CDetailsDataPage::storePaymentCell(int row, int col, const CString &key, const CString &id)
{
    if (key != DetailsColumnKey::Comment && key != DetailsColumnKey::CostPaid)
        return false;
    // The cell shows what was entered: the payment event of the store need not fill it again.
    OwnChangeGuard own(*this);
    const CObjectID object(GetObjectType(), id);
    if (key == DetailsColumnKey::Comment) {
        m_document->SetPaymentComment(object, m_grid->GetItemText(row, col), kDefaultSet);
        return true;
    }
    const Variant value = m_grid->GetItemValue(row, col);
    Variant paid;
    ComCheck(VariantChangeType(&paid, &value, 0, VT_BOOL));
    m_document->SetPaidState(object, paid.boolVal != VARIANT_FALSE, kDefaultSet);
    return true;
}

void CDetailsDataPage::ApplyScannedOrderCode(const CString &code)
{
    if (!m_document || !barcodeActive())
        return;
    std::vector<CObjectID> objects;
    for (const CString &id : GetSelectedObjectIds())
        objects.emplace_back(GetObjectType(), id);
    ::ApplyScannedOrderCode(*m_document, code, objects, m_customerKey, kDefaultSet, {});
}

bool CDetailsDataPage::onOrderEvent(Event &event)
{
    if (auto *scanned = EventAs<BCOrderEvent>(event)) {
        ApplyScannedOrderCode(scanned->code);
        return true;
    }
    // A payment changed elsewhere (another window, another page) shows at once.
    if (auto *payment = EventAs<ObjectPaymentChangeEvent>(event)) {
        if (!IsOwnChange() && DWORD(payment->objectType) == GetObjectType() && !payment->objectId.IsEmpty())
            if (const int row = FindRow(payment->objectId); row > 0) {
                UpdatePaymentCells(row);
                UpdateCommentCell(row);
            }
        return true;
    }
    return false;
}
