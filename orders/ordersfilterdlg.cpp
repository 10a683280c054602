/*
 * Runs the bar that picks which orders the lists show and how they are sorted. A click is written
 * straight into the options, and then an event raised on the document tells the listeners. The bar
 * hears the filter event as well and marks its filter buttons from the options, so the options are
 * the state and the buttons follow it. The entries of the order-set list carry values that index
 * m_ids, so list and ids are rebuilt together. Create has to succeed before events arrive, because
 * the handlers use the controls it builds.
 */
#include "orders/ordersfilterdlg.h"

#include "controls/widgets/menulist.h"
#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/events/events.h"

#include <QAbstractButton>

namespace {

constexpr UINT IDC_SORT_LABEL = 4163;
// Must equal the length of kFilterButtons, which the loops index from 0 to kFilterCount - 1. A
// button's position there is the value stored in OrdersFilter.
constexpr int kFilterCount = 5;
constexpr int kFromSetFilter = 2;
constexpr int kPaperFilter = 1;
constexpr int kAllFilter = 0;

} // namespace

const ui::DialogTemplate &COrdersFilterDlg::Template()
{
    using K = ui::ControlKind;
    // WS_GROUP divides the radio buttons: IDC_ALL opens the filter group, the Sort label ends it,
    // IDC_DATE opens the sort group and IDC_DESCENDING ends that. The order Date, Key, Customer
    // gives the sort values 0, 1 and 2, so moving one of them changes what a stored sort means.
    static const ui::DialogTemplate tpl{
        IDD,
        CString(),
        672,
        17,
        CString("MS Shell Dlg 2"),
        8,
        true,
        false,
        {
            {IDC_ALL, K::Radio, CString("All"), 4, 3, 24, 10, WS_TABSTOP | WS_GROUP},
            {IDC_PAPER, K::Radio, CString("Paper orders"), 30, 3, 56, 10, 0},
            {IDC_FROM_SET, K::Radio, CString("From order set"), 88, 3, 62, 10, 0},
            {IDC_SETS, K::Custom, CString(), 152, 2, 70, 12, WS_TABSTOP, CString("jzbMenuListCtl")},
            {IDC_ONLINE, K::Radio, CString("Online orders"), 226, 3, 58, 10, 0},
            {IDC_TRUNVEL, K::Radio, CString("From Trunvel"), 288, 3, 56, 10, 0},
            {IDC_SORT_LABEL, K::Static, CString("Sort"), 350, 4, 18, 8, SS_LEFT | WS_GROUP},
            {IDC_DATE, K::Radio, CString("Date"), 370, 3, 28, 10, WS_TABSTOP | WS_GROUP},
            {IDC_KEY, K::Radio, CString("Key"), 400, 3, 24, 10, 0},
            {IDC_CUSTOMER, K::Radio, CString("Customer"), 426, 3, 44, 10, 0},
            {IDC_DESCENDING, K::CheckBox, CString("Descending"), 474, 3, 52, 10, WS_TABSTOP | WS_GROUP},
            {IDC_SHOW_COMPLETED, K::CheckBox, CString("Show completed"), 530, 3, 64, 10, WS_TABSTOP},
            {IDC_LINE, K::Static, CString(), 0, 15, 672, 1, SS_ETCHEDFRAME},
        }};
    return tpl;
}

COrdersFilterDlg::COrdersFilterDlg(CTheDocument *document)
    : ui::Dialog(&Template()), m_document(document), m_sort(GetOptions().OrdersSort),
      m_descending(GetOptions().OrdersSortDescending), m_showCompleted(GetOptions().OrdersShowCompleted)
{
    // The filter is captured by value, so each handler keeps its own number after the loop ends: a
    // click on IDC_ONLINE calls setFilter(3).
    for (int filter = 0; filter < kFilterCount; ++filter)
        OnBnClicked(kFilterButtons[filter], [this, filter] { setFilter(filter); });
    OnNotifyCode(MLN_SELCHANGE, IDC_SETS, [this](NMHDR &, LRESULT &) { applySetSelection(); });
    for (UINT id : {IDC_DATE, IDC_KEY, IDC_CUSTOMER, IDC_DESCENDING})
        OnBnClicked(id, [this] { readSort(); });
    // UpdateData reads all three bound members, but only the completed flag is stored here. It
    // changes which orders show, hence the filter event and not the sort event.
    OnBnClicked(IDC_SHOW_COMPLETED, [this] {
        UpdateData(true);
        GetOptions().OrdersShowCompleted = m_showCompleted != 0;
        raise(OrdersFilterEvent());
    });
}

bool COrdersFilterDlg::Create(QWidget *parent)
{
    // The template names the control class jzbMenuListCtl, so the class has to be registered
    // before EnsureBuilt makes the controls.
    CMenuList::RegisterMenuListClass();
    setParent(parent);
    EnsureBuilt();
    m_sets = dynamic_cast<CMenuList *>(GetDlgItem(IDC_SETS));
    if (!m_sets || !ui::Dialog::OnInitDialog())
        return false;
    // Attached only once the controls exist, since fillSets uses m_sets without a check; a failed
    // Create leaves the bar unattached.
    if (m_document)
        m_document->Attach(this);
    markFilterButtons();
    return true;
}

void COrdersFilterDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Radio(dx, IDC_DATE, m_sort);
    ui::DDX_Check(dx, IDC_DESCENDING, m_descending);
    ui::DDX_Check(dx, IDC_SHOW_COMPLETED, m_showCompleted);
}

void COrdersFilterDlg::raise(Event &&event)
{
    // Without a document the callers still store the option, but nobody is told.
    if (m_document)
        m_document->RaiseEvent(std::move(event));
}

void COrdersFilterDlg::setFilter(int filter)
{
    GetOptions().OrdersFilter = filter;
    raise(OrdersFilterEvent());
}

void COrdersFilterDlg::applySetSelection()
{
    // Choosing a set also switches to filter 2; the buttons are marked when the raised event comes
    // back to OnEvent. With sets A and B, m_ids is {"", A, B}, so entry 2 stores B. An entry
    // outside m_ids stores the empty id of the default set.
    GetOptions().OrdersFilter = kFromSetFilter;
    const int entry = m_sets->GetSelectedInt();
    GetOptions().OrdersFilterSet = entry >= 0 && entry < int(m_ids.size()) ? m_ids[entry] : CString();
    raise(OrdersFilterEvent());
}

void COrdersFilterDlg::readSort()
{
    UpdateData(true);
    GetOptions().OrdersSort = m_sort;
    GetOptions().OrdersSortDescending = m_descending != 0;
    raise(OrdersSortEvent());
}

void COrdersFilterDlg::markFilterButtons()
{
    for (int filter = 0; filter < kFilterCount; ++filter)
        if (auto *button = qobject_cast<QAbstractButton *>(GetDlgItem(kFilterButtons[filter])))
            button->setChecked(GetOptions().OrdersFilter == filter);
}

bool COrdersFilterDlg::supportsPreOrders() const
{
    return m_document && m_document->HasStore() && m_document->SupportsPreOrders();
}

void COrdersFilterDlg::refill()
{
    if (IsActive()) {
        fillSets();
        m_stale = false;
    } else {
        m_stale = true;
    }
}

void COrdersFilterDlg::fillSets()
{
    m_sets->RemoveAllItems();
    m_ids.clear();
    // A reference into the options: the reset further down changes the stored setting itself.
    CString &chosen = GetOptions().OrdersFilterSet;
    m_ids.push_back(CString());
    m_sets->AddItem(MenuListInt(0), u"[default]", chosen.IsEmpty());
    bool found = chosen.IsEmpty();
    if (m_document && m_document->HasStore() && m_document->IsOpen()) {
        for (const CString &id : m_document->GetPreOrderSets()) {
            const bool selected = id == chosen;
            found = found || selected;
            // The size before the push is the index the id is about to get, so the first set has
            // value 1 after the default's 0. Pushing first would put every value off by one.
            m_sets->AddItem(MenuListInt(int(m_ids.size())), m_document->GetPreOrderSetName(id).GetString(), selected);
            m_ids.push_back(id);
        }
    }
    // The chosen set is gone (deleted elsewhere, or of another job): the default set stands in.
    if (!found) {
        chosen = CString();
        m_sets->SelectValue(MenuListInt(0));
    }
    // Announces the set again, as its entry may have been replaced by the default. The test
    // matters because applySetSelection would force filter 2 on a bar that is set to another
    // filter.
    if (GetOptions().OrdersFilter == kFromSetFilter)
        applySetSelection();
}

void COrdersFilterDlg::OnActivate(bool active)
{
    if (active && m_stale) {
        fillSets();
        m_stale = false;
    }
}

int COrdersFilterDlg::OnEvent(EventSource *, Event &event)
{
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event)) {
        refill();
        const int filter = GetOptions().OrdersFilter;
        // A filter left over from a job with pre-orders, such as 1, falls back to 0 here;
        // otherwise it would stay in force while its button is disabled.
        if (!supportsPreOrders() && (filter == kPaperFilter || filter == kFromSetFilter)) {
            GetOptions().OrdersFilter = kAllFilter;
            raise(OrdersFilterEvent());
        }
        // The bar's own state is unchanged, but the pre-order controls depend on the new job and
        // are judged again.
        OnEnable(IsWindowEnabled());
    } else if (EventAs<OrdersFilterEvent>(event)) {
        markFilterButtons();
    } else if (EventAs<AddOrderSetEvent>(event) || EventAs<RemoveOrderSetEvent>(event) ||
               EventAs<RenameOrderSetEvent>(event)) {
        refill();
    }
    return 0;
}

void COrdersFilterDlg::OnEnable(bool enabled)
{
    // Children with id 0 are left alone. The loop also enables the pre-order controls, so their
    // narrower condition has to be applied after it.
    for (QWidget *control : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (ui::GetDlgCtrlID(control) != 0)
            control->setEnabled(enabled);
    const bool preOrders = enabled && supportsPreOrders();
    for (UINT id : {IDC_PAPER, IDC_FROM_SET, IDC_SETS})
        GetDlgItem(id)->setEnabled(preOrders);
}

void COrdersFilterDlg::OnSize(UINT type, int cx, int cy)
{
    ui::Dialog::OnSize(type, cx, cy);
    if (QWidget *line = GetDlgItem(IDC_LINE))
        line->setGeometry(0, line->y(), cx, line->height());
}
