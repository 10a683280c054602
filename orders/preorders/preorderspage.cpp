// CPreOrdersPage: the window, the grid's rows and cells, the selection and the events.
#include "orders/preorders/preorderspage.h"

#include "controls/appchannel.h"
#include "controls/grid/gridredrawoff.h"
#include "controls/widgets/mytreectrl.h"
#include "document/dialogs/folderimages.h"
#include "document/document.h"
#include "document/orders/preordertexts.h"
#include "foundation/events/events.h"
#include "foundation/text/localetext.h"
#include "orders/layoutunits.h"
#include "orders/orderobjects.h"
#include "orders/ordersframe.h"
#include "orders/ordertexts.h"
#include "orders/pagegrid.h"
#include "orders/scannedordercode.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/guard.h"

#include <QKeyEvent>
#include <QScopedValueRollback>
#include "platform/ui/messagebox.h"

namespace {

constexpr UINT kRowImagesBitmap = 715;
// Six columns with the row header's; the header row and the row-header column in dialog units.
constexpr PageGridShape kPreOrdersGrid{6, 9.2, 11.5};
// The other columns' widths in dialog units.
constexpr double kKeyWidth = 46;
constexpr double kNameWidth = 90;
constexpr double kOrderWidth = 80;
constexpr double kCostWidth = 45;

// A row's object as its row data: the type's digits, a tab and the id.
Variant objectData(const CObjectID &object)
{
    // Type 3 with id "A7" is stored as "3", a tab and "A7". GetRowObject reads this form back, so
    // the two must change together.
    return Variant(CString(QString::number(object.type)) + u"\t" + object.id);
}

bool isChecked(const Variant &value)
{
    // The type is tested before the flag is read, so the empty value that refreshOrderCells gives
    // to rows without orders counts as unchecked. Any nonzero flag is true, as VARIANT_TRUE is -1.
    return value.vt == VT_BOOL && value.boolVal != 0;
}

} // namespace

// The pictures and the font are ready before Create, which hands both to the grid.
CPreOrdersPage::CPreOrdersPage(COrdersView *view)
    : CPage(view), m_rowImages(LoadOrderImages(kRowImagesBitmap)), m_splitter(kSplitterMessage)
{
    m_font = PageGridFont();
    registerCommands();
}

CPreOrdersPage::~CPreOrdersPage() = default;

// Builds the tree, bar and grid, then loads the split and lays them out, and only then attaches to
// the event sources. A failed window or grid returns before anything is attached.
BOOL CPreOrdersPage::Create(QWidget *parent, UINT id)
{
    if (!CPage::Create(parent, id))
        return FALSE;

    // The page is the tree's Qt parent and so deletes it.
    m_tree = new CMyTreeCtrl(this);
    m_tree->setObjectName(QStringLiteral("tree%1").arg(IDC_TREE));
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setFrameShape(QFrame::Box);
    m_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_tree->setGeometry(0, 0, orders::Dux(100), orders::Duy(100));
    m_treeImages = FolderImageList();
    // The tree calls these from Qt's handlers: a failure is reported there, never passed through Qt.
    m_tree->selectionChanged = [this] { ui::Guard([this] { onTreeSelectionChanged(); }); };
    m_tree->endLabelEdit = [this](QTreeWidgetItem *item, const QString *text) {
        // A null text is passed on as null, not as an empty string, so OnEndLabelEdit can tell "no
        // text" from an empty one.
        const CString edited = text ? CString(*text) : CString();
        return ui::GuardResult(ui::Policy::Report(), false,
                               [&] { return OnEndLabelEdit(item, text ? &edited : nullptr); });
    };
    m_tree->keyDown = [this](QKeyEvent *event) {
        return ui::GuardResult(ui::Policy::Report(), true, [&] { return onTreeKey(event->key()); });
    };
    m_tree->show();

    // The bar only marks the gap between the panes; it never shows.
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("bar%1").arg(IDC_BAR));
    m_bar->hide();

    m_grid = MakeGrid();
    // The empty rectangle is only a start; layOut gives the grid its real place below.
    if (!CreatePageGrid(*m_grid, this, IDC_GRID, CRect(), WS_BORDER, m_font, m_rowImages, kPreOrdersGrid))
        return FALSE;
    // A width of 0 means that none is set: the comment column is the stretch column instead.
    const struct {
        int column;
        const char16_t *header;
        double width;
    } columns[] = {{kKeyColumn, u"Key", kKeyWidth},
                   {kNameColumn, u"Subject/Family/Folder", kNameWidth},
                   {kOrderColumn, u"Order", kOrderWidth},
                   {kCostColumn, u"Cost/Paid", kCostWidth},
                   {kCommentColumn, u"Comment", 0}};
    for (const auto &column : columns) {
        m_grid->SetItemText(0, column.column, column.header);
        if (column.width > 0)
            m_grid->SetColumnWidth(column.column, orders::Dux(column.width));
    }
    m_grid->SetStretchColumn(kCommentColumn);
    OnNotifyCode(GVN_ROWSCHANGED, IDC_GRID, [this](NMHDR &, LRESULT &) { onGridSelectionChanged(); });
    // Arrives for the checkbox column as well as for comments; onCellEdited tells them apart by
    // column.
    OnNotifyCode(GVN_ENDLABELEDIT, IDC_GRID, [this](NMHDR &record, LRESULT &) {
        const auto &cell = reinterpret_cast<const NM_GRIDVIEW &>(record);
        onCellEdited(cell.iRow, cell.iColumn);
    });

    // Must precede layOut, which reads these weights. Without stored settings both panes get the
    // same weight, so the line starts in the middle of the page.
    m_panes.Load(kSettingsSection, kExtentWord, Geometry().minExtent);
    m_splitter.Watch(this);
    layOut();

    // Attached last, because events reach straight into the tree and the grid. The document is
    // attached only if there is one at this point.
    AppChannel().Attach(this);
    if (CTheDocument *document = GetDocument())
        document->Attach(this);
    return TRUE;
}

void CPreOrdersPage::OnActivate(bool active)
{
    if (active)
        layOut();
}

// ---- Rows ----

CObjectID CPreOrdersPage::GetRowObject(int row) const
{
    // The header row and rows past the end give an empty object. Callers recognise it by type 0.
    if (row < m_grid->GetFixedRowCount() || row >= m_grid->GetRowCount(false))
        return CObjectID();
    const QString data = m_grid->GetRowData(row).toText().qstring();
    // The type is digits only, so the first tab is the separator and a tab inside the id would
    // survive.
    const int tab = data.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return CObjectID();
    return CObjectID(DWORD(data.left(tab).toUInt()), CString(data.mid(tab + 1)));
}

// Looks up an object's row in a map that is rebuilt only when a row change has marked it stale.
// Several changes in a row thus cost one rebuild, at the next lookup. Answers -1 for an object
// without a row.
int CPreOrdersPage::FindRow(const CObjectID &object)
{
    if (m_rowsStale) {
        m_rows.clear();
        for (int row = m_grid->GetFixedRowCount(); row < m_grid->GetRowCount(false); ++row)
            m_rows[GetRowObject(row)] = row;
        m_rowsStale = false;
    }
    const auto found = m_rows.find(object);
    return found != m_rows.end() ? found->second : -1;
}

void CPreOrdersPage::clearGrid()
{
    if (!m_grid)
        return;
    // An empty map is right for a grid without data rows, so it is marked current instead of
    // stale.
    m_grid->DeleteNonFixedRows();
    m_rows.clear();
    m_rowsStale = false;
}

// Refills the grid with the objects that belong to one set. The set id is stored before any row is
// added, because fillRow and refreshOrderCells read it from m_currentSet.
void CPreOrdersPage::showSet(const CString &setId)
{
    CTheDocument *document = GetDocument();
    m_currentSet = setId;
    m_showingSet = true;
    // Holds back redrawing until the method returns, so a long set does not repaint for each row.
    GridRedrawOff off(*m_grid);
    clearGrid();
    if (!document)
        return;
    const auto idsOf = [&](DWORD type) {
        // The ids go into a set because the document's sort functions take one; the order on
        // screen comes from the sorted list they return.
        const IdList ids = GetPreOrderObjectKeys(*document, type, setId);
        return CIdSet(ids.begin(), ids.end());
    };
    const auto addRows = [this](DWORD type, const IdList &sorted) {
        for (const CString &id : sorted)
            addRow(CObjectID(type, id));
    };
    // Subjects come first, then families, then folders, each group sorted by its own rule.
    addRows(kSubjectType, document->SortItemIds(idsOf(kSubjectType), CItemsSort()));
    addRows(kFamilyType, document->SortFamilies(idsOf(kFamilyType), CFamiliesSort()));
    addRows(kFolderType, document->SortFolderIds(idsOf(kFolderType)));
    // Rows are appended without the map; it is rebuilt from the rows when first asked.
    m_rowsStale = true;
}

// Leaves the row map alone. The caller must either mark it stale, as showSet does, or enter the
// row, as ensureRow does; otherwise FindRow would miss it.
int CPreOrdersPage::addRow(const CObjectID &object)
{
    const int row = m_grid->InsertRow(nullptr);
    // From here on the row is known by this data: selection, edits and the rebuilt map all read
    // the object from it.
    m_grid->SetRowData(row, objectData(object));
    fillRow(row, object);
    return row;
}

// Uses the document without a test, so callers have to make sure that there is one. The current
// set must be in place as well, since orders and comment are read for it.
void CPreOrdersPage::fillRow(int row, const CObjectID &object)
{
    CTheDocument *document = GetDocument();
    m_grid->SetItemText(row, kKeyColumn, document->GetObjectKey(object));
    refreshNameCell(row, object);
    // The cost cell holds both a price as text and the paid state as its checkbox value;
    // refreshOrderCells supplies the two.
    m_grid->SetItemType(row, kCostColumn, GVT_CHECKBOX);
    refreshOrderCells(row, object);
    m_grid->SetItemText(row, kCommentColumn, document->GetPaymentComment(object, m_currentSet));
    // The cost column is left out because refreshOrderCells locks or unlocks it by whether there
    // are orders. The comment stays editable.
    for (int col : {kKeyColumn, kNameColumn, kOrderColumn})
        m_grid->SetItemReadOnly(row, col);
}

void CPreOrdersPage::refreshNameCell(int row, const CObjectID &object)
{
    CTheDocument *document = GetDocument();
    CString name = document->GetObjectName(object);
    const CString folder = document->GetObjectHomeFolder(object);
    // An object without a home folder shows its bare name; with one it reads like "Team A
    // (Sports)".
    if (!folder.IsEmpty())
        name += u" (" + document->GetObjectName(CObjectID(kFolderType, folder)) + u")";
    m_grid->SetItemText(row, kNameColumn, name);
}

void CPreOrdersPage::refreshName(const CObjectID &object)
{
    // An object that the current set does not show has no row, and the change is ignored.
    if (const int row = FindRow(object); row >= 0)
        refreshNameCell(row, object);
}

// Brings the order text, price and paid box of one row in line with the document. It is called
// after each change to orders or payment, so it must handle both directions: a row gaining its
// first order and a row losing its last.
void CPreOrdersPage::refreshOrderCells(int row, const CObjectID &object)
{
    CTheDocument *document = GetDocument();
    m_grid->SetItemText(row, kOrderColumn, GetPreOrderDescription(*document, object, m_currentSet));
    if (document->HasPreOrders(object, m_currentSet)) {
        m_grid->SetItemReadOnly(row, kCostColumn, false);
        m_grid->SetItemText(row, kCostColumn, FormatCurrencyText(document->GetPreOrderPrice(object, m_currentSet)));
        m_grid->SetItemValue(row, kCostColumn, Variant(document->GetPaidState(object, m_currentSet)));
    } else {
        // Without orders there is nothing to pay, so the cell is locked and both its text and its
        // value are cleared. Leaving the value would keep an old tick on the row.
        m_grid->SetItemReadOnly(row, kCostColumn, true);
        m_grid->SetItemText(row, kCostColumn, CString());
        m_grid->SetItemValue(row, kCostColumn, Variant());
    }
}

void CPreOrdersPage::removeRow(const CObjectID &object)
{
    const int row = FindRow(object);
    if (row < 0)
        return;
    m_grid->DeleteRow(row);
    // The rows below have moved up: after row 3 is deleted, the object of row 4 is in row 3, so
    // the whole map is out of date.
    m_rowsStale = true;
}

int CPreOrdersPage::ensureRow(const CObjectID &object)
{
    int row = FindRow(object);
    if (row < 0) {
        row = addRow(object);
        // FindRow has just made the map current, and a row added at the end moves no other, so
        // this one entry keeps it right without a rebuild.
        m_rows[object] = row;
    }
    return row;
}

// Moves the focus to an object's row and answers whether that changed anything. An object without
// a row is remembered in m_pendingSelection and also answers true; onObjectOrderChange selects it
// once its order change arrives. False means that its row already had the focus.
bool CPreOrdersPage::selectObject(const CObjectID &object)
{
    const int row = FindRow(object);
    if (row < 0) {
        m_pendingSelection = object;
        return true;
    }
    if (row == m_grid->GetFocusRow())
        return false;
    // Rows selected earlier would otherwise stay selected, and commands would act on them too.
    m_grid->SetAllRowsSelected(false);
    m_grid->SetFocusRow(row);
    m_grid->EnsureVisible(row, kKeyColumn);
    return true;
}

bool CPreOrdersPage::FindSubject(const CString &subjectId)
{
    return selectObject(CObjectID(kSubjectType, subjectId));
}

bool CPreOrdersPage::FindFamily(const CString &familyId)
{
    return selectObject(CObjectID(kFamilyType, familyId));
}

bool CPreOrdersPage::FindFolder(const CString &folderId)
{
    return selectObject(CObjectID(kFolderType, folderId));
}

std::vector<int> CPreOrdersPage::selectedRows() const
{
    // The rows are copied out of the grid's own set, so a caller can loop over them while the grid
    // changes. They come in ascending order.
    const std::set<int> &rows = m_grid->GetSelectedRows();
    return std::vector<int>(rows.begin(), rows.end());
}

std::vector<CObjectID> CPreOrdersPage::selectedObjects() const
{
    std::vector<CObjectID> objects;
    for (int row : selectedRows())
        objects.push_back(GetRowObject(row));
    return objects;
}

// Tells the rest of the program which subject or family is selected. With no row or several there
// is no single answer and no event, and a folder row raises none either.
void CPreOrdersPage::onGridSelectionChanged()
{
    CTheDocument *document = GetDocument();
    const std::set<int> &rows = m_grid->GetSelectedRows();
    if (!document || rows.size() != 1)
        return;
    const CObjectID object = GetRowObject(*rows.begin());
    if (object.type == kSubjectType)
        document->RaiseEvent(ItemSelectEvent(0, object.id, EventKeys(), COrdersFrame::kPreOrdersOrigin));
    else if (object.type == kFamilyType)
        document->RaiseEvent(FamilySelectEvent(0, object.id, EventKeys(), COrdersFrame::kPreOrdersOrigin));
}

void CPreOrdersPage::onCellEdited(int row, int col)
{
    CTheDocument *document = GetDocument();
    const CObjectID object = GetRowObject(row);
    // Type 0 means that the row holds no object, as for the header, so there is nothing to store
    // the value for.
    if (!document || object.type == 0)
        return;
    if (col == kCostColumn)
        document->SetPaidState(object, isChecked(m_grid->GetItemValue(row, col)), m_currentSet);
    else if (col == kCommentColumn)
        document->SetPaymentComment(object, m_grid->GetItemText(row, col), m_currentSet);
}

// ---- Events ----

int CPreOrdersPage::OnEvent(EventSource *, Event &event)
{
    // The first matching branch handles the event. Document changes are followed even while the
    // page is hidden, so it is current when shown again, but scanned codes are taken only by the
    // active page.
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event)) {
        rebuildTree();
    } else if (EventAs<FileCloseEvent>(event)) {
        onJobClose();
    } else if (auto *added = EventAs<AddOrderSetEvent>(event)) {
        onSetAdded(added->setId);
    } else if (auto *renamed = EventAs<RenameOrderSetEvent>(event)) {
        // A set without a tree item is passed over. The name is read from the document, not from
        // the event.
        if (QTreeWidgetItem *item = GetSetItem(renamed->setId); item && GetDocument())
            m_tree->SetItemText(item, GetDocument()->GetPreOrderSetName(renamed->setId).qstring());
    } else if (auto *removedSet = EventAs<RemoveOrderSetEvent>(event)) {
        removeSetItem(removedSet->setId);
    } else if (auto *order = EventAs<ObjectOrderChangeEvent>(event)) {
        onObjectOrderChange(CObjectID(DWORD(order->objectType), order->objectId), order->setId);
    } else if (auto *item = EventAs<ChangeItemEvent>(event)) {
        refreshName(CObjectID(kSubjectType, item->id));
    } else if (auto *family = EventAs<ChangeFamilyEvent>(event)) {
        refreshName(CObjectID(kFamilyType, family->id));
    } else if (auto *renamed = EventAs<RenameFamilyEvent>(event)) {
        // A new name comes without a change event: the row would show the old one.
        refreshName(CObjectID(kFamilyType, renamed->id));
    } else if (auto *removedItem = EventAs<RemoveItemEvent>(event)) {
        removeRow(CObjectID(kSubjectType, removedItem->id));
    } else if (auto *removedFamily = EventAs<RemoveFamilyEvent>(event)) {
        removeRow(CObjectID(kFamilyType, removedFamily->id));
    } else if (auto *selectItem = EventAs<SelectOrderItemEvent>(event)) {
        selectAdding(CObjectID(kSubjectType, selectItem->id));
    } else if (auto *selectFamily = EventAs<SelectOrderFamilyEvent>(event)) {
        selectAdding(CObjectID(kFamilyType, selectFamily->id));
    } else if (auto *selectFolder = EventAs<SelectOrderFolderEvent>(event)) {
        selectAdding(CObjectID(kFolderType, selectFolder->id));
    } else if (auto *scannedOrder = EventAs<BCOrderEvent>(event)) {
        if (IsActive())
            onScannedOrder(scannedOrder->code);
    } else if (auto *retouch = EventAs<BCRetouchEvent>(event)) {
        if (IsActive())
            onScannedRetouch(retouch->code);
    } else if (auto *subject = EventAs<BCSubjectEvent>(event)) {
        if (IsActive() && m_loaded)
            onScannedSubject(subject->code);
    } else if (auto *key = EventAs<BCKeyEvent>(event)) {
        // The key is marked as handled even when onScannedKey finds nothing and beeps, so others
        // can see that this page took it. An inactive page leaves the mark alone.
        if (IsActive() && m_loaded) {
            onScannedKey(key->code);
            key->handled = true;
        }
    }
    return 0;
}

void CPreOrdersPage::onObjectOrderChange(const CObjectID &object, const CString &setId)
{
    CTheDocument *document = GetDocument();
    // Changes in other sets do not concern the visible rows; showSet reads them when that set is
    // chosen.
    if (!document || !m_loaded || !m_showingSet || setId != m_currentSet)
        return;
    // A known row is refreshed in place and kept even when its last order is gone.
    if (const int row = FindRow(object); row >= 0) {
        refreshOrderCells(row, object);
        return;
    }
    const bool pending = object == m_pendingSelection;
    // A new row is made for an object that now has orders in this set. An object waiting to be
    // selected gets one even without orders.
    if (!pending && !document->HasPreOrders(object, setId))
        return;
    ensureRow(object);
    if (pending) {
        // Cleared before selecting, so a later change to the same object does not take the
        // selection again.
        m_pendingSelection = CObjectID();
        selectObject(object);
    }
}

void CPreOrdersPage::selectAdding(const CObjectID &object)
{
    if (!m_loaded || !m_showingSet || !GetDocument())
        return;
    // With the row in place first, selectObject finds it at once and does not leave a pending
    // selection behind.
    ensureRow(object);
    selectObject(object);
}

void CPreOrdersPage::onScannedOrder(const CString &code)
{
    CTheDocument *document = GetDocument();
    if (!document)
        return;
    // The code is applied to objects, not row numbers. The callback looks up the row for each
    // object when it is called and skips one that has no row.
    ApplyScannedOrderCode(*document, code, selectedObjects(), CString(), m_currentSet, [this](const CObjectID &object) {
        if (const int row = FindRow(object); row >= 0)
            refreshOrderCells(row, object);
    });
}

void CPreOrdersPage::onScannedRetouch(const CString &code)
{
    CTheDocument *document = GetDocument();
    if (!document)
        return;
    // A leading minus takes the mark back: "5" sets the selected objects to pending, while "-5" or
    // an empty code clears them.
    const bool pending = !code.IsEmpty() && !code.qstring().startsWith(QLatin1Char('-'));
    for (const CObjectID &object : selectedObjects())
        document->SetRetouchPending(object, pending);
}

// Uses the document without a test; OnEvent calls this only while a job is loaded.
void CPreOrdersPage::onScannedSubject(const CString &code)
{
    const IdList subjects = GetDocument()->GetItemJob(code);
    // The code has to name exactly one subject. None or several gives a beep and leaves the
    // selection as it was.
    if (subjects.size() != 1) {
        ui::BeepAfter(COrdersFrame::kBeepDelayMilliseconds);
        return;
    }
    selectAdding(CObjectID(kSubjectType, subjects.front()));
}

// Tries the key as a subject, then a family, then a folder, and the first hit wins. A key shared
// by a subject and a folder therefore selects the subject.
void CPreOrdersPage::onScannedKey(const CString &code)
{
    CTheDocument *document = GetDocument();
    CObjectID found;
    if (CString id = document->FindItemByKey(code); !id.IsEmpty())
        found = CObjectID(kSubjectType, id);
    else if (CString family = document->FindFamilyByKey(code); !family.IsEmpty())
        found = CObjectID(kFamilyType, family);
    else if (CString folder = document->FindFolderByKey(code); !folder.IsEmpty())
        found = CObjectID(kFolderType, folder);
    // The type is still 0 when none of the three lookups gave an id.
    if (found.type == 0)
        ui::BeepAfter(COrdersFrame::kBeepDelayMilliseconds);
    else
        selectAdding(found);
}

void CPreOrdersPage::onJobClose()
{
    // Cleared first, so handlers that test it refuse work while the rest is being taken down.
    m_loaded = false;
    {
        // Raised only around clearTree, so code that runs while the items go can tell closing from
        // a user's choice. The inner block lowers it again before the page's own state is reset.
        const QScopedValueRollback<bool> closing(m_closing, true);
        clearTree();
    }
    m_currentSet = CString();
    // From here on order changes and selections are ignored until showSet runs again. The pending
    // selection is dropped too, as its id belongs to the closed job.
    m_showingSet = false;
    m_pendingSelection = CObjectID();
    clearGrid();
}
