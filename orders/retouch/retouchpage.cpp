// CRetouchPage: the window, the event handling, the gathering of the requests into rows, their texts
// and their order.
#include "orders/retouch/retouchpage.h"

#include "controls/grid/gridredrawoff.h"
#include "controls/appchannel.h"
#include "controls/options/options.h"
#include "document/document.h"
#include "document/orders/preordertexts.h"
#include "foundation/events/events.h"
#include "foundation/text/texthelpers.h"
#include "orders/orderobjects.h"
#include "orders/ordertexts.h"
#include "orders/pagegrid.h"
#include "orders/layoutunits.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/paintdc.h"

#include <QLabel>

using namespace retouch;
using orders::Dux;
using orders::Duy;

namespace {

constexpr int kTitleColumn = 1;
constexpr int kTargetColumn = 2;
const COLORREF kOrderRowColour = RGB(220, 220, 220);
const COLORREF kCompletedColour = RGB(128, 128, 128);
const COLORREF kOpenColour = RGB(0, 0, 0);
constexpr LONG kBoldWeight = 700;
constexpr int kRetouchFontPoints = 8;
constexpr double kStripFontHeight = 7; // vertical dialog units
// The status of a finished request; such rows are drawn grey.
constexpr LONG kCompleted = -1;
constexpr int kSortByDate = 0;
constexpr int kSortByKey = 1;
constexpr int kSortBySource = 2;
// GetRetouchList's filter: open requests, and completed ones.
constexpr int kOpenRequests = 1;
// A bit of its own, combined with the open one: 1 | 4 = 5 asks for both kinds.
constexpr int kCompletedRequests = 4;
constexpr int kStripColumns = 5;
constexpr int kStripRows = 1;
// Sizes at creation in dialog units: the grid's width and height, both also the strip's, and the
// title column.
constexpr double kPaneSize = 100;
constexpr double kTitleColumnWidth = 128;
// Three columns with the row header's; the header row and the row-header column in dialog units.
constexpr PageGridShape kRetouchGrid{3, 9, 7.5};
constexpr int kDividerHeight = 7; // pixels
constexpr UINT kHeaderFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
const CString kNoOrderTitle("/%R+");
const CString kNoOrderProduct("..");
const CString kPortraitTag("portrait");
const CString kPoseKey("pose");

// Reduces a comparison result to -1, 0 or 1, so that compareRows can test it for a tie and
// multiply it by the direction.
int sign(int n)
{
    return n < 0 ? -1 : n > 0 ? 1 : 0;
}

} // namespace

// What one sort compares: per order its sort values, per row its order and request.
struct CRetouchPage::SortContext {
    struct Order {
        LONG source = 0;
        DATE date = 0;
        CString key;
        // Filled only when sorting by source; the other sorts do not read it.
        CString customer;
        CString set;
    };
    struct Row {
        const Order *order = nullptr; // null for the requests without an order
        CString targetName;
        CString listKey;
    };
    int sort = kSortByDate;
    bool descending = false;
    // Must stay a node-based map: the rows keep pointers to its values while further orders are
    // added.
    std::map<CString, Order> orders;
    std::vector<Row> rows; // by row number
};

CRetouchPage::CRetouchPage(COrdersView *view)
    : CPage(view), m_images(LoadOrderImages()), m_orderRowHeight(Duy(10)), m_requestRowHeight(Duy(10.5)),
      m_layout(*this)
{
    m_font = ui::DialogFont(ui::GetDialogFontName(), kRetouchFontPoints, ui::LogicalDpi());
    m_font.setWeight(QFont::Normal);
    LOGFONT strip = LogFontFromQFont(m_font);
    // A positive LOGFONT height asks for the height of the character cell, not of the characters
    // alone.
    strip.lfHeight = Duy(kStripFontHeight);
    strip.lfWeight = FW_NORMAL;
    m_captionFont.CreateFontIndirect(&strip);
    m_labelFont.CreateFontIndirect(&strip);

    OnCommand(ID_RETOUCHING_COMPLETED, [this] { OnRetouchingCompleted(); });
    // Completing works on selected rows, so one selected row is enough; the image commands below
    // depend on the strip's marks instead.
    OnUpdate(ID_RETOUCHING_COMPLETED, [this](ui::CmdUI &cmd) {
        cmd.Enable(isWritableActive() && m_grid && m_grid->GetNextSelectedRow(-1) != -1);
    });
    OnCommand(ID_EDIT_IMAGE, [this] { OnEditImage(); });
    OnCommand(ID_EXPORT_IMAGES, [this] { OnExportImages(); });
    for (UINT id : {ID_EDIT_IMAGE, ID_EXPORT_IMAGES})
        OnUpdate(id, [this](ui::CmdUI &cmd) { cmd.Enable(canUseImages()); });
    OnCommand(ID_EDIT_SELECT_ALL, [this] { OnSelectAll(); });
    // While the page is inactive the decision is passed on, so another handler of the same command
    // can enable it.
    OnUpdate(ID_EDIT_SELECT_ALL, [this](ui::CmdUI &cmd) {
        if (!IsActive())
            cmd.ContinueRouting();
        else
            cmd.Enable(true);
    });
}

CRetouchPage::~CRetouchPage() = default;

// Creates grid, divider and strip in exactly this order, because the layout identifies them by
// their position among the children. Any failure to create the grid or strip ends with FALSE
// before the layout is initialised or events are attached.
BOOL CRetouchPage::Create(QWidget *parent, UINT id)
{
    if (!CPage::Create(parent, id))
        return FALSE;
    const int width = Dux(kPaneSize);
    const int height = Duy(kPaneSize);
    if (!CreateGrid(CRect(0, 0, width, height)))
        return FALSE;
    // The divider's place, never shown.
    auto *divider = new QLabel(this);
    ui::SetDlgCtrlID(divider, IDC_DIVIDER);
    divider->setGeometry(0, height, width, kDividerHeight);
    divider->hide();
    m_strip = new COwnerCellCtl(kStripColumns, kStripRows, OCS_MULTIMARK, this);
    // The strip starts right below the divider's place and has the grid's size, so the total
    // height is twice the pane height plus 7 pixels.
    const int stripTop = height + kDividerHeight;
    if (!m_strip->Create(WS_BORDER | WS_HSCROLL, CRect(0, stripTop, width, stripTop + height), this, IDC_STRIP))
        return FALSE;
    // Comes after all three children exist, since their rectangles are recorded here. The
    // rectangle spans all of them.
    m_layout.Init(CRect(0, 0, width, stripTop + height));
    m_layout.GetSplitter().Watch(this);

    // Attached last, so the grid, strip and layout are in place when an event arrives.
    AppChannel().Attach(this);
    if (CTheDocument *document = GetDocument())
        document->Attach(this);
    return TRUE;
}

// Builds the grid with its two text columns; the target column takes up the remaining width.
BOOL CRetouchPage::CreateGrid(const CRect &rect)
{
    m_grid = MakeGrid();
    if (!CreatePageGrid(*m_grid, this, IDC_GRID, rect, WS_BORDER | WS_VSCROLL, m_font, m_images, kRetouchGrid))
        return FALSE;
    m_grid->m_bEditable = false;
    m_grid->SetColumnWidth(kTitleColumn, Dux(kTitleColumnWidth));
    m_grid->SetStretchColumn(kTargetColumn);
    const std::pair<int, const char16_t *> headers[] = {{kTitleColumn, u"Order/Retouching"},
                                                        {kTargetColumn, u"Customer/Target"}};
    for (const auto &[col, text] : headers) {
        m_grid->SetItemText(0, col, text);
        m_grid->SetItemFormat(0, col, kHeaderFormat);
    }
    OnNotifyCode(GVN_ROWSCHANGED, IDC_GRID, [this](NMHDR &, LRESULT &) { OnSelectionChanged(); });
    return TRUE;
}

void CRetouchPage::OnSize(UINT type, int cx, int cy)
{
    CPage::OnSize(type, cx, cy);
    // The grid check covers sizing before CreateGrid has made one; a zero width gives the layout
    // nothing to divide.
    if (m_grid && cx > 0)
        m_layout.OnSize();
}

void CRetouchPage::OnActivate(bool active)
{
    // Arrange does nothing while the page is inactive, so sizes received in the meantime take
    // effect on the children here.
    if (active)
        m_layout.Arrange();
}

void CRetouchPage::OnPaint()
{
    ui::PaintDC dc(*this);
    m_layout.GetSplitter().OnPaint(this, &dc);
}

void CRetouchPage::OnDestroy()
{
    // Saved before the base class tears the window down.
    m_layout.SaveSettings();
    CPage::OnDestroy();
}

LRESULT CRetouchPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The splitter's message is handled here and still passed on to the base class.
    if (message == RetouchLayout::kSplitterMessage)
        m_layout.OnSplitterNotify(wParam, lParam);
    return CPage::WindowProc(message, wParam, lParam);
}

// Turns document and application events into three kinds of work: gathering the requests again,
// sorting the rows again, or finding an order. The return value is 0 in every case.
int CRetouchPage::OnEvent(EventSource *, Event &event)
{
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event)) {
        // Must be set before Refresh, which returns at once while no job is open.
        m_jobOpen = true;
        Refresh();
    } else if (EventAs<FileCloseEvent>(event)) {
        onJobClose();
    } else if (EventAs<OrdersFilterEvent>(event) || EventAs<ProcessOrdersEndEvent>(event) ||
               EventAs<UnprocessOrdersEndEvent>(event) || EventAs<ObjectRetouchChangeEvent>(event) ||
               EventAs<OrderItemIdentifiedEvent>(event)) {
        Refresh();
    } else if (EventAs<OrdersSortEvent>(event)) {
        SortRows();
    } else if (auto *scanned = EventAs<BCKeyEvent>(event)) {
        // The match is selected even on an inactive page, but the scan is claimed only by the
        // active one.
        selectMatches(findOrdersByKey(scanned->code));
        if (IsActive())
            scanned->handled = true;
    } else if (auto *selected = EventAs<OrderSelectEvent>(event)) {
        selectMatches(findOrdersByKey(selected->id));
    } else if (auto *retouched = EventAs<ImageRetouchedEvent>(event)) {
        OnImageRetouched(retouched->id);
    }
    return 0;
}

// Drops everything derived from the job. Matches and find index go together with the rows, because
// they hold row numbers.
void CRetouchPage::onJobClose()
{
    m_orders.clear();
    if (m_grid)
        m_grid->DeleteNonFixedRows();
    if (m_strip)
        m_strip->RemoveAllCells();
    clearMatches();
    clearFindIndex();
    m_jobOpen = false;
}

// ---- Gathering ----

void CRetouchPage::Refresh()
{
    // Gathers the requests anew and changes the grid only by the difference to m_orders, so rows
    // that remain are not rebuilt.
    CTheDocument *document = GetDocument();
    if (!m_jobOpen || !document || !m_grid)
        return;
    const IdList allowedList = document->FindPreOrderOrders();
    const std::set<CString> allowed(allowedList.begin(), allowedList.end());
    const int statusFlags = kOpenRequests | (GetOptions().OrdersShowCompleted ? kCompletedRequests : 0);
    GatheredRequests gathered =
        GatherRequests(document->GetRetouchList(statusFlags), allowed, GetOptions().OrdersFilter);
    OrderTable &fresh = gathered.table;
    // Orders reported as unresolved leave the table before the comparison, so rows they already
    // have are deleted below.
    for (const CString &key : gathered.unresolved)
        fresh.erase(key);

    {
        // Redrawing is held off until this block ends, that is for all deletions and insertions.
        const GridRedrawOff bulk(*m_grid);
        // Runs from the last row up, so a deletion does not shift the rows still to be visited.
        for (int row = m_grid->GetRowCount(false) - 1; row >= m_grid->GetFixedRowCount(); --row) {
            const RowKey key = rowKey(row);
            const auto order = fresh.find(key.orderKey);
            // A row goes when its order is gone; a request row also goes when the order remains
            // but no longer has that request.
            if (order == fresh.end() || (!key.IsOrderRow() && !order->second.HasRequest(key.listKey)))
                m_grid->DeleteRow(row);
        }
        for (auto &[key, data] : fresh) {
            // The empty key stands for the requests without an order, for which there is nothing
            // to fetch.
            const COrder order = key.IsEmpty() ? COrder() : document->GetOrder(key);
            // Looks in the old table, which tells what the grid already shows. For that reason
            // m_orders may not be replaced before this loop has ended.
            const auto shown = m_orders.find(key);
            if (shown == m_orders.end())
                addOrderRow(order, key);
            // m_orders was filled in the same way, so this has to happen before the two tables are
            // compared.
            fillImagePackages(order, data);
            for (const auto &[listKey, request] : data.GetRequests())
                if (shown == m_orders.end() || !shown->second.HasRequest(listKey))
                    addRequestRow(key, request);
        }
    }
    // With equal tables the order of the rows, the matches and the find index are all left alone.
    if (fresh == m_orders)
        return;
    m_orders = std::move(fresh);
    // Rows kept from before still have their old colour, although the status of their request may
    // have changed.
    markCompletedRows();
    SortRows();
    // Insertions, deletions and sorting have changed the row numbers, which both the matches and
    // the index consist of.
    clearMatches();
    clearFindIndex();
    preMarkImages();
}

// Notes for each image of the order the packages it is ordered in. The images come from the item's
// components; an item naming none that the document knows falls back to the image of the object it
// identifies.
void CRetouchPage::fillImagePackages(const COrder &order, OrderRetouchData &data)
{
    CTheDocument &document = *GetDocument();
    for (const COrderItem &item : order.items) {
        const CString code = document.GetPackageCode(item.packageKey);
        // Set only for an image found in the document, so an item with nothing but unknown image
        // keys still reaches the fallback.
        bool namesImage = false;
        for (const COrderComponent &component : item.components)
            for (const COrderComponentImage &image : component.images) {
                const CString imageId = document.FindImageByKey(image.imageKey);
                if (imageId.IsEmpty())
                    continue;
                data.AddImagePackage(imageId, code);
                namesImage = true;
            }
        if (namesImage)
            continue;
        const CObjectID object = ResolveIdentifyKey(document, item.GetIdentification());
        if (object.id.IsEmpty())
            continue;
        const std::map<CString, CString> portrait = ParseKeyValueList(GetTagText(item.packageOptions, kPortraitTag));
        const auto pose = portrait.find(kPoseKey);
        // The pose from the portrait tag selects the object's image; without one an empty string
        // is passed.
        const CString imageId = document.GetImageForObject(object, pose != portrait.end() ? pose->second : CString());
        if (!imageId.IsEmpty())
            data.AddImagePackage(imageId, code);
    }
}

// Does not fail for an unknown order or request, such as an order row's empty list key: the answer
// is then a request without a target, counted as completed.
CRetouchRequest CRetouchPage::FindRequest(const CString &orderKey, const CString &listKey) const
{
    const auto order = m_orders.find(orderKey);
    if (order != m_orders.end()) {
        const auto request = order->second.GetRequests().find(listKey);
        if (request != order->second.GetRequests().end())
            return request->second;
    }
    CRetouchRequest none;
    none.status = kCompleted;
    return none;
}

// Chooses the images that start out marked. A request for an image gives that image; one for
// another resolved target gives those of its images that have a package in the order, or the first
// in sorted order if none has.
void CRetouchPage::preMarkImages()
{
    for (const auto &[orderKey, data] : m_orders)
        for (const auto &[listKey, request] : data.GetRequests()) {
            IdList chosen;
            if (request.target.type == kImageTarget) {
                chosen.append(request.target.id);
            } else if (!IsUnresolved(request.target)) {
                const IdList images = SortImages(orderKey, targetImages(request.target));
                // Example: with images A, B, C and packages for B and C, B and C are chosen. With
                // no packages for any of them it is A alone.
                for (const CString &image : images)
                    if (data.GetImagePackages().count(image))
                        chosen.append(image);
                if (chosen.isEmpty() && !images.isEmpty())
                    chosen.append(images.front());
            }
            // emplace leaves an existing entry untouched, so an image the user has unmarked is not
            // marked again by a later refresh.
            for (const CString &image : chosen)
                m_marks.emplace(image, true);
        }
}

// ---- Rows ----

RowKey CRetouchPage::rowKey(int row) const
{
    // The row's data holds order key and list key in one text; the other methods identify a row by
    // it and not by its position, which sorting changes.
    return SplitRowKey(m_grid->GetRowData(row).toText());
}

// Adds a bold row on grey for an order, or the heading of the requests without one when the order
// is empty. Its final place comes from SortRows.
int CRetouchPage::addOrderRow(const COrder &order, const CString &orderKey)
{
    const int row = m_grid->InsertRow(nullptr);
    m_grid->SetRowHeight(row, m_orderRowHeight);
    m_grid->SetItemText(row, kTitleColumn, orderTitle(order));
    m_grid->SetItemText(row, kTargetColumn, orderCustomerText(order));
    // The empty list key is what distinguishes an order row from a request row.
    m_grid->SetRowData(row, Variant(MakeRowKey(orderKey, CString())));
    // Starts from the font the row already has and changes the weight alone.
    LOGFONT font = m_grid->GetItemFont(row, 0);
    font.lfWeight = kBoldWeight;
    for (int col : {kTitleColumn, kTargetColumn}) {
        m_grid->SetItemBkColour(row, col, kOrderRowColour);
        m_grid->SetItemFont(row, col, font);
    }
    const int image = GetOrderImage(order);
    if (image != kNoOrderImage)
        m_grid->SetItemImage(row, kTitleColumn, image);
    return row;
}

// Adds one request below no particular order row; the order key in its row data lets SortRows
// bring the two together.
int CRetouchPage::addRequestRow(const CString &orderKey, const CRetouchRequest &request)
{
    const int row = m_grid->InsertRow(nullptr);
    m_grid->SetRowHeight(row, m_requestRowHeight);
    m_grid->SetItemText(row, kTitleColumn, orderKey.IsEmpty() ? kNoOrderProduct : productText(request));
    m_grid->SetItemText(row, kTargetColumn, GetDocument()->GetObjectName(request.target));
    m_grid->SetRowData(row, Variant(MakeRowKey(orderKey, ListKey(request))));
    // The row header is left out, only the text columns take the status colour.
    for (int col = m_grid->GetFixedColumnCount(); col < m_grid->GetColumnCount(); ++col)
        m_grid->SetItemFgColour(row, col, request.status == kCompleted ? kCompletedColour : kOpenColour);
    return row;
}

CString CRetouchPage::orderTitle(const COrder &order) const
{
    return order.key.IsEmpty() ? kNoOrderTitle : GetOrderText(order);
}

// Joins up to three parts: the customer, for paper orders the object ordered for, and the
// pre-order set. With all of them the text reads like "K7: Last, First / Object (Folder) [Set]"; a
// separator is added only when something precedes it.
CString CRetouchPage::orderCustomerText(const COrder &order) const
{
    if (order.key.IsEmpty())
        return CString();
    CTheDocument &document = *GetDocument();
    CString text;
    if (!order.customerKey.IsEmpty()) {
        const CString customerId = document.FindCustomerByKey(order.customerKey);
        const CCustomer customer = customerId.IsEmpty() ? CCustomer() : document.GetCustomer(customerId);
        text = customer.CustomerKey + ": " + customer.Lastname + ", " + customer.Firstname;
    }
    if (order.GetSource() == kPaperSource) {
        if (!text.IsEmpty())
            text += " / ";
        text += document.GetObjectName(order.customer);
        // Only a subject gets its home folder added, and only if it has one.
        if (order.customer.type == kSubjectType) {
            const CString folderId = document.GetItemHomeFolder(order.customer.id);
            if (!folderId.IsEmpty())
                text += " (" + document.GetFolderName(folderId) + ")";
        }
    }
    if (!order.preOrderSet.IsEmpty()) {
        if (!text.IsEmpty())
            text += " ";
        text += "[" + document.GetPreOrderSetName(order.preOrderSet) + "]";
    }
    return text;
}

// Code, description and subtype give for example "P1: Print [Matt]"; an empty description or
// subtype is dropped together with its punctuation.
CString CRetouchPage::productText(const CRetouchRequest &request) const
{
    const COfferProduct product = GetDocument()->GetProduct(request.productKey);
    CString text = product.Code;
    if (!product.Description.IsEmpty())
        text += ": " + product.Description;
    if (!product.SubType.IsEmpty())
        text += " [" + product.SubType + "]";
    return text;
}

void CRetouchPage::markCompletedRows()
{
    // Keyed by list key alone, so rows with the same list key under different orders get the same
    // colour.
    std::map<CString, LONG> statuses;
    for (const auto &[orderKey, data] : m_orders)
        for (const auto &[listKey, request] : data.GetRequests())
            statuses[listKey] = request.status;
    for (int row = m_grid->GetFixedRowCount(); row < m_grid->GetRowCount(false); ++row) {
        const RowKey key = rowKey(row);
        if (key.IsOrderRow())
            continue;
        const auto status = statuses.find(key.listKey);
        // A request missing from the table is drawn as open.
        const bool completed = status != statuses.end() && status->second == kCompleted;
        for (int col = m_grid->GetFixedColumnCount(); col < m_grid->GetColumnCount(); ++col)
            m_grid->SetItemFgColour(row, col, completed ? kCompletedColour : kOpenColour);
    }
}

// ---- Order of the rows ----

void CRetouchPage::SortRows()
{
    CTheDocument *document = GetDocument();
    if (!m_grid || !document)
        return;
    // Everything the comparison needs is fetched beforehand, so compareRows makes no document
    // calls for each pair.
    SortContext context;
    context.sort = GetOptions().OrdersSort;
    context.descending = GetOptions().OrdersSortDescending;
    // Includes the fixed rows, so that a grid row number can be used directly as the index.
    context.rows.resize(size_t(m_grid->GetRowCount(false)));
    for (int row = m_grid->GetFixedRowCount(); row < m_grid->GetRowCount(false); ++row) {
        const RowKey key = rowKey(row);
        SortContext::Row &entry = context.rows[size_t(row)];
        entry.listKey = key.listKey;
        const CRetouchRequest request = FindRequest(key.orderKey, key.listKey);
        // Without a resolved target the name stays empty, which sorts ahead of any name. This is
        // how an order row can come before its requests.
        if (!IsUnresolved(request.target))
            entry.targetName = document->GetObjectName(request.target);
        if (key.orderKey.IsEmpty())
            continue;
        // Each order is fetched once, however many rows it has.
        auto it = context.orders.find(key.orderKey);
        if (it == context.orders.end()) {
            const COrder order = document->GetOrder(key.orderKey);
            SortContext::Order sorted;
            sorted.source = order.GetSource();
            sorted.date = order.date;
            sorted.key = key.orderKey;
            // Building this text takes several document lookups, so it is skipped for the sorts
            // that do not use it.
            if (context.sort == kSortBySource)
                sorted.customer = orderCustomerText(order);
            if (!order.preOrderSet.IsEmpty())
                sorted.set = document->GetPreOrderSetName(order.preOrderSet);
            it = context.orders.emplace(key.orderKey, sorted).first;
        }
        // Stays valid while later orders are added, since inserting into a std::map does not move
        // its elements.
        entry.order = &it->second;
    }
    // The context is a local object, so the pointer handed over is good only for the duration of
    // this call.
    m_grid->SortRows(&CRetouchPage::compareRows, true, LPARAM(&context));
}

// Compares order by order first and then by target within an order. Rows of one order share the
// same Order, so all order comparisons tie for them and they stay together, with target name and
// list key deciding.
int CRetouchPage::compareRows(int rowA, int rowB, LPARAM data)
{
    const SortContext &context = *reinterpret_cast<const SortContext *>(data);
    const SortContext::Row &a = context.rows[size_t(rowA)];
    const SortContext::Row &b = context.rows[size_t(rowB)];
    // True when exactly one of the rows has no order; that row comes first, whatever the sort
    // direction.
    if (!a.order != !b.order)
        return a.order ? 1 : -1;
    if (a.order) {
        const SortContext::Order &x = *a.order;
        const SortContext::Order &y = *b.order;
        const int direction = context.descending ? -1 : 1;
        // The criteria build on each other: source continues with date and key, date continues
        // with key, and key stands alone.
        const bool byDate = context.sort == kSortByDate || context.sort == kSortBySource;
        const bool byKey = byDate || context.sort == kSortByKey;
        if (context.sort == kSortBySource) {
            // Paper orders stay ahead of the others even when descending, as the direction is not
            // applied here.
            if ((x.source == kPaperSource) != (y.source == kPaperSource))
                return x.source == kPaperSource ? -1 : 1;
            if (const int result = sign(x.customer.CompareNoCase(y.customer)))
                return direction * result;
        }
        // Two orders dated 1 and 2 give -1 ascending and 1 descending. Equal dates fall through to
        // the key.
        if (byDate && x.date != y.date)
            return direction * (x.date < y.date ? -1 : 1);
        if (byKey)
            if (const int result = sign(x.key.Compare(y.key)))
                return direction * result;
        // From here on the direction no longer applies: set, target name and list key are always
        // ascending.
        if (const int result = sign(x.set.CompareNoCase(y.set)))
            return result;
    }
    if (const int result = sign(a.targetName.CompareNoCase(b.targetName)))
        return result;
    // The last tie-break; an empty list key comes first, so an order row precedes requests with an
    // equally empty name.
    return sign(a.listKey.Compare(b.listKey));
}
