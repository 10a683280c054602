/*
 * Shows the subjects, families or folders of a document as rows of an editable grid and keeps
 * those rows in step with the document. Document events enter through OnEvent, which adds,
 * refills, removes or renumbers rows, or rebuilds the table. BuildColumns has to run before
 * ReloadRows, because filling a row finds its cells through the column map, m_columns. Rows are
 * found by object id through a lazily built index, which goes stale when rows move and so has to
 * be adjusted or dropped with them. Searching hides rows by giving them height 0, in short steps
 * posted to the message loop.
 */
#include "details/data/detailsdatapage.h"

#include "controls/appchannel.h"
#include "controls/grid/gridctrl.h"
#include "controls/options/options.h"
#include "details/dialogs/detailsdatacolumnsdlg.h"
#include "details/data/detailsdatafamiliespage.h"
#include "details/data/detailsdatafolderspage.h"
#include "details/data/detailsdataitemspage.h"
#include "controls/grid/gridredrawoff.h"
#include "details/detailsstrings.h"
#include "details/data/detailstext.h"
#include "details/data/detailsunits.h"
#include "document/document.h"
#include "document/orders/preordertexts.h"
#include "foundation/events/events.h"
#include "foundation/text/localetext.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/messages.h"
#include "platform/com/bstr.h"
#include "platform/ui/resources.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr UINT IDS_NAME = 1412;
constexpr UINT IDS_FOLDER = 1381;
constexpr UINT IDS_IMAGE = 1379;
constexpr UINT IDS_LABEL = 1387;
constexpr UINT IDS_COST_PAID = 1389;
constexpr UINT IDS_COMMENT = 1390;
constexpr int kFontPoints = 8;
constexpr int kPointsPerInch = 72;
constexpr int kImageWidth = 10;
constexpr int kImageHeight = 12;
// Pixels of exactly this colour in the image strip become transparent in loadImages.
const QColor kImageMask(204, 255, 204);
// In dialog units, turned into pixels when asked for, so the sizes follow the dialog font.
constexpr double kRowNumberWidthDlu = 11.5;
constexpr double kHeaderHeightDlu = 9.2;
// What the grid adds to a fitted column's widest cell.
constexpr int kColumnFitSlack = 2;
constexpr COLORREF kGraphicBackground = RGB(128, 128, 128);
constexpr COLORREF kGraphicText = RGB(255, 255, 255);
constexpr UINT kTitleFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
constexpr UINT kRowNumberFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
// The longest a search step runs before it gives the message loop back.
constexpr qint64 kSearchSliceMs = 8;
// Object type codes of the rows' objects.
constexpr DWORD kFolderObject = 1;
constexpr DWORD kSubjectObject = 2;
constexpr DWORD kFamilyObject = 4;
// The pre-order set id that names every set.
constexpr const char16_t *kAllOrderSets = u"*";
// Order sources and destinations of the order columns.
constexpr INT32 kOnlineOrders = 1;
constexpr INT32 kDravikOrders = 2;
// Field roles by column-list kind.
const std::map<int, int> kRoleKinds = {{4, SpecialUnique},     {5, SpecialFirstName}, {6, SpecialLastName},
                                       {7, SpecialMiddleName}, {8, SpecialEmail},     {9, SpecialHeight},
                                       {19, SpecialSort}};
constexpr int kCommonFieldsKind = 10;
constexpr int kJobFieldsKind = 11;
// A definition's scope of fields of this job only.
constexpr int kJobScope = 2;

// An event type no event has: the subjects page has no rename.
struct NoEvent : Event {
    // Needed for classifyAs to compile, as it copies the id of whatever type stands in the rename
    // place.
    CString id;
};

enum class KindEvent { None, Add, Change, Remove, Rename, FieldsChanged, MultipleBegin, MultipleEnd };

// Tests the event against the seven types in order and returns the first that fits. The comma
// expressions copy the object's id out before the kind is returned. For field, bracket and unknown
// events the id is left as the caller passed it.
template <class Add, class Change, class Remove, class Rename, class Fields, class Begin, class End>
KindEvent classifyAs(Event &event, CString &id)
{
    if (auto *e = EventAs<Add>(event))
        return id = e->id, KindEvent::Add;
    if (auto *e = EventAs<Change>(event))
        return id = e->id, KindEvent::Change;
    if (auto *e = EventAs<Remove>(event))
        return id = e->id, KindEvent::Remove;
    if (auto *e = EventAs<Rename>(event))
        return id = e->id, KindEvent::Rename;
    if (EventAs<Fields>(event))
        return KindEvent::FieldsChanged;
    if (EventAs<Begin>(event))
        return KindEvent::MultipleBegin;
    if (EventAs<End>(event))
        return KindEvent::MultipleEnd;
    return KindEvent::None;
}

// What an event is to a page of `level`: one of its kind's events, with the object's id.
KindEvent classify(DetailsLevel level, Event &event, CString &id)
{
    switch (level) {
    case DetailsLevel::Families:
        return classifyAs<AddFamilyEvent, ChangeFamilyEvent, RemoveFamilyEvent, RenameFamilyEvent,
                          DetailFamiliesFieldsChangedEvent, FamilyMultipleBeginEvent, FamilyMultipleEndEvent>(event,
                                                                                                              id);
    case DetailsLevel::Folders:
        return classifyAs<AddFolderEvent, ChangeFolderEvent, RemoveFolderEvent, RenameFolderEvent,
                          DetailFoldersFieldsChangedEvent, FolderMultipleBeginEvent, FolderMultipleEndEvent>(event, id);
    case DetailsLevel::Subjects:
        break;
    }
    // Subjects break out of the switch to here, so the function returns a value on each path.
    return classifyAs<AddItemEvent, ChangeItemEvent, RemoveItemEvent, NoEvent, DetailItemsFieldsChangedEvent,
                      ItemMultipleBeginEvent, ItemMultipleEndEvent>(event, id);
}

GridImageList loadImages()
{
    GridImageList images;
    const QImage strip =
        ui::Resources::Bitmap(CDetailsDataPage::IDB_IMAGES).toImage().convertToFormat(QImage::Format_ARGB32);
    // Cuts the strip from left to right into images 10 pixels wide. A remainder narrower than that
    // is dropped: a strip 35 pixels wide gives the images at 0, 10 and 20. A strip that could not
    // be loaded has width 0 and gives an empty list.
    for (int x = 0; x + kImageWidth <= strip.width(); x += kImageWidth) {
        QImage image = strip.copy(x, 0, kImageWidth, kImageHeight);
        // The mask is opaque except where the mask colour is, so using it as alpha channel makes
        // just those pixels transparent.
        image.setAlphaChannel(image.createMaskFromColor(kImageMask.rgb(), Qt::MaskOutColor));
        images.push_back(image);
    }
    return images;
}

LOGFONT tableFont()
{
    LOGFONT font{};
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen a point counts as one pixel. At 144 dpi the 8 points become 8 * 144 / 72 =
    // 16 pixels.
    const int dpi = screen ? int(screen->logicalDotsPerInchY()) : kPointsPerInch;
    // A negative height asks for that character height; a positive one would mean the cell height,
    // with internal leading included.
    font.lfHeight = -ui::MulDiv(kFontPoints, dpi, kPointsPerInch);
    font.lfWeight = FW_NORMAL;
    // Cut to one less than the array's size, so the zero that the initialisation put in the last
    // place still ends the name.
    const QString face = ui::GetDialogFontName().qstring().left(LF_FACESIZE - 1);
    for (int i = 0; i < face.size(); ++i)
        font.lfFaceName[i] = face.at(i).unicode();
    return font;
}

int cellTypeOfKind(int kind)
{
    switch (kind) {
    case CDetailsDataPage::KindInteger:
        return GVT_INTEGER;
    case CDetailsDataPage::KindReal:
        return GVT_DECIMAL;
    case CDetailsDataPage::KindDate:
        return GVT_DATE;
    case CDetailsDataPage::KindCheckBox:
        return GVT_CHECKBOX;
    // The grid leaves these cells to its parent to draw, unlike the other kinds.
    case CDetailsDataPage::KindGraphic:
        return GVT_PARENTDRAWN;
    default:
        return GVT_STRING;
    }
}

int columnKindOfField(int type)
{
    switch (type) {
    case DetailInteger:
        return CDetailsDataPage::KindInteger;
    case DetailReal:
        return CDetailsDataPage::KindReal;
    case DetailDate:
        return CDetailsDataPage::KindDate;
    case DetailGraphic:
        return CDetailsDataPage::KindGraphic;
    default:
        return CDetailsDataPage::KindText;
    }
}

// Sets the grid's drawing on when the scope ends, whatever happened in it.
class DrawingOnAtEnd {
public:
    explicit DrawingOnAtEnd(CGridCtrl &grid) : m_grid(grid) {}
    // Runs on an exception too, so a failing document call cannot leave the grid frozen.
    ~DrawingOnAtEnd() { m_grid.SetRedraw(true, true); }
    DrawingOnAtEnd(const DrawingOnAtEnd &) = delete;
    DrawingOnAtEnd &operator=(const DrawingOnAtEnd &) = delete;

private:
    CGridCtrl &m_grid;
};

} // namespace

// ---- Making ----

CDetailsDataPage::CDetailsDataPage(DetailsLevel level, CTheDocument *document) : m_document(document), m_level(level)
{
    OnNotifyCode(GVN_DELETEROW, IDC_TABLE, [](NMHDR &, LRESULT &) {});
    // A sort moves rows without changing their number cells or the index. The numbers are
    // therefore written again from the first data row, and the index is dropped, to be built at
    // the next look-up.
    OnNotifyCode(GVN_SORTEND, IDC_TABLE, [this](NMHDR &, LRESULT &result) {
        RenumberRows(1);
        InvalidateRowIndex();
        result = 0;
    });
    OnNotifyCode(GVN_ROWSCHANGED, IDC_TABLE, [this](NMHDR &, LRESULT &) { onSelectionChanged(); });
    OnCommand(ID_SELECT_ALL, [this] {
        // Row 0 is the header, so the selection starts at 1.
        if (IsActive())
            m_grid->SetSelectedRows(1, m_grid->GetRowCount(false) - 1);
    });
    // An inactive page passes the question on instead of disabling the command, so another handler
    // can still answer it.
    OnUpdate(ID_SELECT_ALL, [this](ui::CmdUI &cmd) {
        if (!IsActive())
            cmd.ContinueRouting();
        else
            cmd.Enable(m_source != SourceNothing);
    });
    OnCommand(ID_COLUMNS, [this] { runColumnsCommand(); });
    OnUpdate(ID_COLUMNS, [](ui::CmdUI &cmd) { cmd.Enable(true); });
    registerEditing();
    registerOrders();
    registerTools();
}

CDetailsDataPage::~CDetailsDataPage() = default;

// Makes the page for a tab: 0 for subjects, 1 for families, 2 for folders. Any other number gives
// null, which the caller has to test for. The page is made with new and not kept here.
CDetailsDataPage *CDetailsDataPage::Make(int tab, CTheDocument *document)
{
    switch (tab) {
    case 0:
        return new CDetailsDataItemsPage(document);
    case 1:
        return new CDetailsDataFamiliesPage(document);
    case 2:
        return new CDetailsDataFoldersPage(document);
    default:
        return nullptr;
    }
}

// This is the least width of column 0; RenumberRows widens the column when the numbers need more.
int CDetailsDataPage::RowNumberColumnWidth()
{
    return DialogUnitsToPixelsX(kRowNumberWidthDlu);
}

int CDetailsDataPage::HeaderRowHeight()
{
    return DialogUnitsToPixelsY(kHeaderHeightDlu);
}

DWORD CDetailsDataPage::GetObjectType() const
{
    switch (m_level) {
    case DetailsLevel::Families:
        return kFamilyObject;
    case DetailsLevel::Folders:
        return kFolderObject;
    case DetailsLevel::Subjects:
        break;
    }
    return kSubjectObject;
}

bool CDetailsDataPage::Create(CDetailsDataView *view, UINT id)
{
    // The grid becomes a child of this window, so the window has to exist first. On failure
    // nothing else is set up and the page is not attached to any event source.
    if (!CPage::Create(view, id))
        return false;
    m_view = view;
    m_grid = new CGridCtrl;
    m_grid->Create(CRect(), this, IDC_TABLE, WS_BORDER);
    m_grid->SetFont(tableFont(), true);
    m_grid->m_bEditable = true;
    m_grid->m_bListMode = true;
    GRIDITEM numbers;
    // The mask names the members of the item that count; the others are ignored when the defaults
    // are set.
    numbers.mask = GVIF_TYPE | GVIF_STATE | GVIF_FORMAT;
    numbers.nType = GVT_INTEGER;
    numbers.nState = GVIS_READONLY;
    numbers.nFormat = kRowNumberFormat;
    m_grid->SetColumnDefaults(0, numbers);
    m_images = loadImages();
    // The grid is given the list's address, so the images live in a member and not in a local
    // variable.
    m_grid->SetImageList(&m_images);
    m_grid->SetClipboardOps(new Clipboard(*this));
    // Attached last, when the grid is complete, because OnEvent works on the grid directly.
    AppChannel().Attach(this);
    if (m_document)
        m_document->Attach(this);
    return true;
}

void CDetailsDataPage::OnSize(UINT type, int cx, int cy)
{
    CPage::OnSize(type, cx, cy);
    // A size message can come while the window is being made, before there is a grid.
    if (m_grid)
        m_grid->setGeometry(0, 0, cx, cy);
}

void CDetailsDataPage::OnDestroy()
{
    if (m_grid)
        m_grid->DeleteAllItems();
    CPage::OnDestroy();
}

// ---- Table and rows ----

void CDetailsDataPage::initialiseTable()
{
    {
        // Covers just the frame of the table; BuildColumns and ReloadRows stop the drawing for
        // themselves.
        GridRedrawOff stopped(*m_grid);
        m_grid->m_bEditable = true;
        m_grid->m_bListMode = true;
        m_grid->m_bAllowDragAndDrop = true;
        // One column and one row have to exist before they can be declared fixed below. A table
        // that already has more keeps them.
        if (m_grid->GetColumnCount() == 0)
            m_grid->SetColumnCount(1);
        if (m_grid->GetRowCount() == 0)
            m_grid->SetRowCount(1);
        m_grid->SetFixedRowCount(1);
        m_grid->SetFixedColumnCount(1);
        m_grid->SetRowHeight(0, HeaderRowHeight());
        m_grid->SetColumnWidth(0, RowNumberColumnWidth());
    }
    // Columns come first: ReloadRows fills cells by looking up their columns, and with no columns
    // it would make no rows.
    BuildColumns();
    ReloadRows();
}

void CDetailsDataPage::closeTable()
{
    // The source is given up before the table is emptied.
    ShowNothing();
    {
        GridRedrawOff stopped(*m_grid);
        m_grid->DeleteNonFixedRows();
        m_grid->SetColumnCount(0);
        // The map goes together with the grid's columns, and the look-ups derived from it are
        // dropped with it; otherwise they would name columns that are gone.
        m_columns.clear();
        columnsChanged();
    }
    // A bracket begun by a multiple-begin event may have turned the drawing off, and its end event
    // may find the table already closed.
    m_grid->SetRedraw(true, true);
    OnJobClosing();
    InvalidateRowIndex();
}

void CDetailsDataPage::ShowNothing()
{
    // Only the subjects page has a family as its source to forget.
    if (m_level == DetailsLevel::Subjects)
        m_familyId = CString();
    CPage::ShowNothing();
}

IdList CDetailsDataPage::GetSourceObjects()
{
    // With this answer ReloadRows leaves a table without data rows.
    return IdList();
}

// One past the last data row. Row 0 is the header, so loops over the data run from 1 to
// dataRowEnd() - 1, and a result of 1 means there are no data rows.
int CDetailsDataPage::dataRowEnd() const
{
    return m_grid->GetRowCount(false);
}

void CDetailsDataPage::ReloadRows()
{
    {
        // A failing document call leaves the rows made so far, and the drawing on.
        DrawingOnAtEnd drawingOn(*m_grid);
        {
            // The inner scope ends before the sort, while the outer guard still turns the drawing
            // on at the very end, also when the sort or the numbering throws.
            GridRedrawOff stopped(*m_grid);
            BeforeReload();
            ui::WaitCursor wait;
            // Dropped before any row changes, so that indexRow stores nothing while the rows are
            // refilled.
            InvalidateRowIndex();
            // There are no columns before the table is first initialised and after it is closed;
            // rows would have nothing to hold their cells.
            if (m_source == SourceNothing || m_grid->GetColumnCount() == 0) {
                m_grid->DeleteNonFixedRows();
                m_grid->ShowNewRow(false);
            } else {
                IdList ids;
                try {
                    // The ids are fetched before the rows are touched, as the number of rows to
                    // make depends on them.
                    ids = GetSourceObjects();
                } catch (...) {
                    // The rows of the source shown before do not stay under the new one.
                    m_grid->DeleteNonFixedRows();
                    throw;
                }
                // Each row is made in the place and memory of the row there before and filled at
                // once; a failing fill keeps the rows filled so far, the failing one included.
                m_grid->ShowNewRow(false);
                try {
                    // Rows count from 1 and ids from 0, so row 1 takes ids.at(0). The ids are
                    // captured by reference and have to last until the refill returns.
                    m_grid->RefillNonFixedRows(int(ids.size()),
                                               [this, &ids](int row) { fillAddedRow(row, ids.at(row - 1)); });
                } catch (...) {
                    // The new row was hidden for the refill and is put back on the failing path
                    // too.
                    m_grid->ShowNewRow(ShowsNewRow());
                    throw;
                }
                m_grid->ShowNewRow(ShowsNewRow());
                // A look-up made during the refill would have built the index from a partly filled
                // table, so it is dropped once more.
                InvalidateRowIndex();
            }
        }
        // Sorted before numbering, so the numbers run from top to bottom in the order shown.
        reapplySort();
        RenumberRows(1);
    }
    m_grid->Invalidate();
    m_grid->EnableWindow(true);
}

// Sorts the data rows again by the columns the user last sorted by; without such a sort the rows
// keep the source's order.
void CDetailsDataPage::reapplySort()
{
    // An empty sort order means that the user has not sorted.
    if (!m_grid->GetSortOrder().empty())
        m_grid->ApplySortOrder();
}

int CDetailsDataPage::AddRow(const CString &objectId)
{
    // The insertion, the fill and the numbering share one stop of the drawing. The sort order is
    // not applied again here; a caller that needs the row in its sorted place has to do that
    // afterwards.
    GridRedrawOff stopped(*m_grid);
    const int row = m_grid->InsertRow(u"");
    fillAddedRow(row, objectId);
    RenumberRows(row);
    return row;
}

void CDetailsDataPage::fillAddedRow(int row, const CString &objectId)
{
    // The id is stored first, since it is what later ties the row to its object. The height comes
    // last, because the search test reads the texts that fillRow writes.
    m_grid->SetRowData(row, Variant(objectId));
    indexRow(objectId, row);
    fillRow(row, objectId);
    // Height 0 hides a row that does not match the search, so a row added during a search obeys it
    // at once.
    m_grid->SetRowHeight(row, RowMatchesSearch(row) ? m_grid->GetDefaultRowHeight() : 0);
}

void CDetailsDataPage::fillRow(int row, const CString &objectId)
{
    // Puts m_fillingRow back when the fill ends, also by an exception. Otherwise GetRowObject
    // would go on answering with this id for that row number after the rows had moved.
    struct Filling {
        FillingRow &filling;
        ~Filling() { filling = FillingRow(); }
    } filling{m_fillingRow};
    // While the row is filled, the cell updates ask for its id again and again; GetRowObject then
    // answers from here instead of converting the row's stored data each time.
    m_fillingRow = {row, objectId};
    FillRow(row);
}

CString CDetailsDataPage::GetRowObject(int row) const
{
    if (row == m_fillingRow.row)
        return m_fillingRow.objectId;
    const Variant data = m_grid->GetRowData(row);
    // A row whose data is not a string has no object and gives an empty id, which callers take as
    // a sign to skip it.
    return data.vt == VT_BSTR ? BstrToCString(data.bstrVal) : CString();
}

int CDetailsDataPage::FindRow(const CString &objectId)
{
    // Built from the grid on the first look-up after an invalidation. If an object has several
    // rows, the last one wins, as later rows overwrite earlier ones.
    if (!m_rowIndexValid) {
        InvalidateRowIndex();
        m_rowIndex.reserve(size_t(m_grid->GetRowCount()));
        for (int row = 1; row < m_grid->GetRowCount(); ++row) {
            const CString id = GetRowObject(row);
            if (!id.IsEmpty())
                m_rowIndex[id] = row;
        }
        m_rowIndexValid = true;
    }
    const auto found = m_rowIndex.find(objectId);
    if (found == m_rowIndex.end())
        return -1;
    // The index keeps the numbers that rows had when it was built, and deletions are only noted.
    // With A to D in rows 1 to 4, deleting B notes 2; D is still stored as 4, one noted row lies
    // below 4, and so its row is 4 - 1 = 3.
    const auto deletedAbove = std::lower_bound(m_deletedRows.begin(), m_deletedRows.end(), found->second);
    return found->second - int(deletedAbove - m_deletedRows.begin());
}

void CDetailsDataPage::indexRow(const CString &objectId, int row)
{
    // The noted deletions are added because FindRow takes them off again: with two noted, a row
    // added as 4 is stored as 6 and found as 4. This holds for a row below all the others. Without
    // a valid index there is nothing to keep current.
    if (m_rowIndexValid)
        m_rowIndex[objectId] = row + int(m_deletedRows.size());
}

// The stored numbers have a meaning only together with the noted deletions, so both are cleared at
// once. Call this whenever rows move in a way that indexRow and forgetRow do not follow.
void CDetailsDataPage::InvalidateRowIndex()
{
    m_rowIndexValid = false;
    m_rowIndex.clear();
    m_deletedRows.clear();
}

void CDetailsDataPage::RenumberRows(int firstRow)
{
    GridRedrawOff stopped(*m_grid);
    // Row 0 is the header and never takes a number.
    const int first = std::max(firstRow, 1);
    const int end = dataRowEnd();
    // The number cells of the span that hold numbers of the span give their texts to the rows of
    // those numbers: after a sort or a deletion the texts move instead of being written again.
    const auto numberCell = [this, first, end](int row) -> CGridCell * {
        CGridCell *cell = m_grid->GetCell(row, 0);
        // The range test also keeps the indexes into texts within bounds.
        return cell && cell->value.vt == VT_I4 && cell->value.lVal >= first && cell->value.lVal < end ? cell : nullptr;
    };
    // The span is empty when the first row lies past the end, as after deleting the last row; the
    // max keeps the size from going negative.
    std::vector<CString> texts(size_t(std::max(0, end - first)));
    // Collects the texts by their number. If rows 1 to 3 hold 3, 1, 2 after a sort, the text "3"
    // from row 1 goes to texts[2], "1" to texts[0] and "2" to texts[1]. For a number found twice
    // the first text is kept.
    for (int row = first; row < end; ++row)
        if (CGridCell *cell = numberCell(row); cell && texts[size_t(cell->value.lVal - first)].IsEmpty())
            texts[size_t(cell->value.lVal - first)] = std::move(cell->text);
    for (int row = first; row < end; ++row) {
        CString &text = texts[size_t(row - first)];
        // A cell without a usable number, or a number whose text was not found, is written in the
        // ordinary way. The value is set along with the moved text so that the two agree.
        if (CGridCell *cell = numberCell(row); cell && !text.IsEmpty()) {
            cell->value.lVal = row;
            cell->text = std::move(text);
        } else {
            m_grid->SetItemValue(row, 0, Variant(int32_t(row)));
        }
    }
    if (m_grid->GetColumnCount() == 0)
        return;
    // The widest number is the last row's: digits are as wide as each other, so measuring that one
    // cell fits the column as measuring all of them would.
    int width = RowNumberColumnWidth();
    // An empty table keeps the least width.
    if (const int last = dataRowEnd() - 1; last >= 1)
        width = std::max(width, numberCellWidth(last));
    m_grid->SetColumnWidth(0, width + kColumnFitSlack);
}

// The width of a row's number cell. Digits being as wide as each other, a number as long as the one
// measured last, in the same font, takes the width measured then: measuring makes a device context
// and a font.
int CDetailsDataPage::numberCellWidth(int row)
{
    const int length = m_grid->GetItemText(row, 0).GetLength();
    const LOGFONT font = m_grid->GetItemFont(row, 0);
    // The whole structure is compared byte by byte, so fonts that differ just in bytes after the
    // name's end also count as different; that costs one more measurement and no wrong width.
    if (length != m_numberFit.length || std::memcmp(&font, &m_numberFit.font, sizeof font) != 0) {
        CDC dc;
        // A null source gives a device context compatible with the screen.
        dc.CreateCompatibleDC(nullptr);
        m_numberFit = {length, font, m_grid->GetCellExtent(row, 0, &dc).cx};
    }
    return m_numberFit.width;
}

bool CDetailsDataPage::RowMatchesSearch(int row) const
{
    if (m_searchText.IsEmpty())
        return true;
    // The search text has to be in upper case already, as SetSearchText leaves it; just the cell
    // text is raised here. Searching for "ann" thus finds "Joanna", since "JOANNA" contains "ANN".
    const QString &search = m_searchText.qstring();
    // Starts at 1, so that row numbers do not count as matches.
    for (int col = 1; col < m_grid->GetColumnCount(); ++col)
        if (m_grid->GetItemText(row, col).qstring().toUpper().contains(search))
            return true;
    return false;
}

IdList CDetailsDataPage::GetSelectedObjectIds() const
{
    IdList ids;
    for (int row : m_grid->GetSelectedRows()) {
        const CString id = GetRowObject(row);
        // Rows without an object can be selected too and are left out, so the list may be shorter
        // than the selection.
        if (!id.IsEmpty())
            ids.push_back(id);
    }
    return ids;
}

void CDetailsDataPage::SelectObject(const CString &objectId)
{
    const int row = FindRow(objectId);
    // An object without a row changes nothing, and a row that already has the focus is left alone,
    // with its selection and any open edit.
    if (row < 1 || row == m_grid->GetFocusRow())
        return;
    // The edit is ended while its row still has the focus.
    EndGridEdit();
    m_grid->SetAllRowsSelected(false);
    m_grid->SetFocusCell(row, -1);
    m_grid->SetRowSelected(row, true);
    m_grid->EnsureVisible(row, 0);
}

void CDetailsDataPage::SetSearchText(const CString &text)
{
    // Steps still queued belong to the text being replaced, so they are dropped before the new
    // text is set.
    ui::RemovePostedMessages(this, WM_USER);
    CPage::SetSearchText(text);
    // Without a text there is nothing to test, so the rows are shown again in one go and no step
    // is posted.
    if (m_searchText.IsEmpty()) {
        GridRedrawOff stopped(*m_grid);
        for (int row = 1; row < dataRowEnd(); ++row)
            m_grid->SetRowHeight(row, m_grid->GetDefaultRowHeight());
        return;
    }
    // RowMatchesSearch compares with cell texts in upper case, so this has to be done before the
    // first step runs.
    m_searchText.MakeUpper();
    // The message carries the row to start from.
    PostMessage(WM_USER, 1, 0);
}

LRESULT CDetailsDataPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_USER is this page's search message: SetSearchText and searchStep post it with a row
    // number, and SetSearchText removes it again.
    if (message == WM_USER) {
        searchStep(int(wParam));
        return 1;
    }
    return CPage::WindowProc(message, wParam, lParam);
}

// Rows are tested until the time slice is used; the rest goes on in the next posted step, so the
// message loop stays responsive and a new text can drop what is still queued.
void CDetailsDataPage::searchStep(int row)
{
    const int end = dataRowEnd();
    // Rows may have gone between posting and arrival, so the row number is checked against the
    // table as it is now.
    if (row < 1 || row >= end)
        return;
    QElapsedTimer slice;
    slice.start();
    GridRedrawOff stopped(*m_grid);
    for (; row < end; ++row) {
        m_grid->SetRowHeight(row, RowMatchesSearch(row) ? m_grid->GetDefaultRowHeight() : 0);
        // The clock is read after a row is done, so a step advances by at least one row and the
        // search comes to an end. After the last row nothing is posted.
        if (slice.elapsed() >= kSearchSliceMs && row + 1 < end) {
            PostMessage(WM_USER, WPARAM(row + 1), 0);
            return;
        }
    }
}

void CDetailsDataPage::onSelectionChanged()
{
    const IdList ids = GetSelectedObjectIds();
    // Listeners are told of a single object; with none or several selected no event is raised.
    if (ids.size() != 1 || !m_document)
        return;
    switch (m_level) {
    case DetailsLevel::Subjects:
        m_document->RaiseEvent(ItemSelectEvent(0, ids.front(), EventKeys(), 0));
        break;
    case DetailsLevel::Families:
        m_document->RaiseEvent(FamilySelectEvent(0, ids.front(), EventKeys(), 0));
        break;
    case DetailsLevel::Folders:
        m_document->RaiseEvent(FolderSelectEvent(0, ids.front(), EventKeys(), 0));
        break;
    }
}

void CDetailsDataPage::EndGridEdit()
{
    // Does nothing unless the editor has the focus.
    if (m_grid->IsEditorFocused())
        m_grid->EndEditing();
}

// ---- Columns ----

int CDetailsDataPage::GetColumn(const CString &key) const
{
    const auto found = m_columns.find(key);
    // -1 stands for a column that is not shown; callers test for it before writing to a cell.
    return found == m_columns.end() ? -1 : found->second;
}

// The special keys start with a tab, which orders them before every field id: only the first few
// keys of the map are compared. What is found is kept by the key's address until the columns
// change: a row's fill asks for each special column once or twice.
int CDetailsDataPage::GetColumn(const char16_t *key) const
{
    const std::u16string_view wanted(key);
    // Keys of fields, and an empty key, take the ordinary look-up.
    if (wanted.empty() || wanted[0] != u'\t')
        return GetColumn(CString(key));
    // Compares addresses, not texts, so the pointer has to belong to a string that lives on, such
    // as a constant. The same text at another address just gets an entry of its own.
    for (const auto &[address, column] : m_specialColumns)
        if (address == key)
            return column;
    int found = -1;
    for (const auto &[name, column] : m_columns) {
        const std::u16string_view shown(name.GetString(), size_t(name.GetLength()));
        if (shown == wanted) {
            found = column;
            break;
        }
        if (!shown.empty() && shown[0] > u'\t')
            break;
    }
    // A missing column is remembered as -1 too. That is why columnsChanged has to follow the
    // adding of a column: the old answer would hide it.
    m_specialColumns.emplace_back(key, found);
    return found;
}

// Both look-ups are derived from m_columns. Call this with each change to that map; they are
// filled again when next asked for.
void CDetailsDataPage::columnsChanged()
{
    m_detailColumns.reset();
    m_specialColumns.clear();
}

// Returns false, with the result left untouched, for a kind that is not in the table. BuildColumns
// then tries the field kinds.
bool CDetailsDataPage::GetSpecialColumn(int kind, Special &special) const
{
    constexpr int italic = StyleItalic;
    constexpr int fixed = StyleItalic | StyleReadOnly;
    // Each special column by its kind: key, title (a string of the table, else the text), style and
    // cell kind.
    struct Column {
        int kind;
        const char16_t *key;
        UINT titleId;
        const char *title;
        int style;
        int cellKind;
    };
    static const Column columns[] = {
        {1, DetailsColumnKey::Folder, IDS_FOLDER, nullptr, fixed, KindText},
        {2, DetailsColumnKey::Image, IDS_IMAGE, nullptr, fixed | StyleNoTieBreak, KindText},
        {3, DetailsColumnKey::Key, 0, "Key", fixed, KindText},
        {12, DetailsColumnKey::Label, IDS_LABEL, nullptr, italic, KindText},
        {14, DetailsColumnKey::Order, 0, "Paper order", fixed, KindText},
        {15, DetailsColumnKey::CostPaid, IDS_COST_PAID, nullptr, italic, KindCheckBox},
        {16, DetailsColumnKey::Comment, IDS_COMMENT, nullptr, italic, KindText},
        {17, DetailsColumnKey::Online, 0, "Pre-orders", fixed, KindText},
        {18, DetailsColumnKey::Dravik, 0, "Dravik", fixed, KindText},
        {20, DetailsColumnKey::Tags, 0, "Tags", italic, KindText},
    };
    for (const Column &column : columns)
        if (column.kind == kind) {
            // A title id of 0 marks a title given as text.
            special = {column.key, column.titleId ? DetailsString(column.titleId) : CString(column.title), column.style,
                       column.cellKind};
            return true;
        }
    return false;
}

void CDetailsDataPage::BuildColumns()
{
    // Places the wanted columns from the left. A missing one is appended, then the column is
    // swapped into its position, and what is left over on the right is cut off. With Name, Label
    // and Tags in columns 1 to 3 and only Tags wanted beside Name, Tags swaps with Label into 2,
    // and the count of 3 drops Label.
    GridRedrawOff stopped(*m_grid);
    if (m_grid->GetColumnCount() == 0)
        m_grid->SetColumnCount(1);
    GRIDITEM numbers;
    numbers.mask = GVIF_TYPE | GVIF_STATE | GVIF_FORMAT;
    numbers.nType = GVT_INTEGER;
    numbers.nState = GVIS_READONLY;
    numbers.nFormat = kRowNumberFormat;
    m_grid->SetColumnDefaults(0, numbers);
    m_grid->SetColumnFlags(0, GVCF_NOSORT);
    // Read again on each build, as columns and cell types follow the current definitions; without
    // a document there are no fields.
    m_fields = m_document ? LevelDetailFields(*m_document, m_level) : CDetailsFields();
    columnsChanged();
    // A field can be listed by its role and again among the common or job fields; this set lets
    // the first place win.
    std::set<CString, IdLess> placed;
    int position = 1;
    // Families and folders have their name in column 1 whatever the options say, so the optional
    // columns start at 2.
    if (m_level != DetailsLevel::Subjects) {
        int column = GetColumn(DetailsColumnKey::Name);
        if (column < 0) {
            column = m_grid->GetColumnCount();
            m_grid->SetColumnCount(column + 1);
            AddSpecialColumn(column, DetailsString(IDS_NAME), 0, KindText);
            m_columns[DetailsColumnKey::Name] = column;
            columnsChanged();
        }
        SwapColumns(1, column);
        position = 2;
    }
    for (const auto &[kind, shown] : GetOptions().DetailsColumns) {
        if (!shown)
            continue;
        Special special;
        if (GetSpecialColumn(kind, special)) {
            const CString key(special.key);
            int column = GetColumn(key);
            if (column < 0) {
                column = m_grid->GetColumnCount();
                m_grid->SetColumnCount(column + 1);
                AddSpecialColumn(column, special.title, special.style, special.kind);
                m_columns[key] = column;
                columnsChanged();
            }
            SwapColumns(position, column);
            ++position;
        } else if (const auto role = kRoleKinds.find(kind); role != kRoleKinds.end()) {
            // A role that no field has takes up no position.
            if (m_fields.ContainsNumber(role->second))
                placeField(m_fields.LookupNumber(role->second), position, placed);
        } else if (kind == kCommonFieldsKind || kind == kJobFieldsKind) {
            for (int i = 0; i < m_fields.GetCount(); ++i) {
                const CDetailsField &field = m_fields.GetAt(i);
                // Both sides are truth values: the job kind takes the fields of job scope and the
                // common kind takes the rest.
                if ((field.scope == kJobScope) == (kind == kJobFieldsKind))
                    placeField(field, position, placed);
            }
        }
    }
    // The position is now one past the last column placed, and so equals the number of columns to
    // keep.
    TrimColumns(position);
}

void CDetailsDataPage::placeField(const CDetailsField &field, int &position, std::set<CString, IdLess> &placed)
{
    // The insertion fails for a field already placed, and the position then stays as it is.
    if (!placed.insert(field.id).second)
        return;
    AddFieldColumn(position, field.id);
    ++position;
}

void CDetailsDataPage::AddFieldColumn(int position, const CString &fieldId)
{
    const CDetailsField &field = m_fields.Lookup(fieldId);
    const int kind = columnKindOfField(field.type);
    int column = GetColumn(fieldId);
    if (column < 0) {
        column = m_grid->GetColumnCount();
        m_grid->SetColumnCount(column + 1);
        AddSpecialColumn(column, field.name, 0, kind);
        m_columns[fieldId] = column;
        columnsChanged();
        // Stores the field's id with the column itself, apart from the map.
        m_grid->SetColumnData(column, Variant(fieldId));
    } else {
        // The column may be left from an earlier definition of the field, so its title and cell
        // type are set again.
        AddSpecialColumn(column, field.name, 0, kind);
    }
    const BYTE flags = m_grid->GetColumnFlags(column);
    // Sets or clears the one flag and leaves the column's others as they were, since a reused
    // column may have had the sort role before.
    m_grid->SetColumnFlags(column,
                           field.special == SpecialSort ? BYTE(flags | GVCF_NUMPREFIX) : BYTE(flags & ~GVCF_NUMPREFIX));
    SwapColumns(position, column);
}

void CDetailsDataPage::AddSpecialColumn(int column, const CString &title, int style, int kind)
{
    m_grid->SetItemText(0, column, title);
    m_grid->SetItemFormat(0, column, kTitleFormat);
    LOGFONT font = m_grid->GetItemFont(0, column);
    font.lfItalic = (style & StyleItalic) ? TRUE : FALSE;
    m_grid->SetItemFont(0, column, font);
    GRIDITEM defaults;
    defaults.mask = GVIF_TYPE | GVIF_STATE | GVIF_BKCLR | GVIF_FGCLR;
    defaults.nType = cellTypeOfKind(kind);
    defaults.nState = (style & StyleReadOnly) ? GVIS_READONLY : 0;
    if (kind == KindGraphic) {
        defaults.crBkClr = kGraphicBackground;
        defaults.crFgClr = kGraphicText;
    }
    m_grid->SetColumnDefaults(column, defaults);
    // Replaces the column's flags as a whole, rather than adding one.
    if (style & StyleNoTieBreak)
        m_grid->SetColumnFlags(column, GVCF_NOTIEBREAK);
}

void CDetailsDataPage::SwapColumns(int a, int b)
{
    if (a == b)
        return;
    // The grid and the map have to change together, or cells would be written under the wrong
    // title.
    m_grid->SwapColumns(a, b);
    columnsChanged();
    for (auto &[key, column] : m_columns) {
        // The else keeps an entry just moved from a to b from being moved straight back.
        if (column == a)
            column = b;
        else if (column == b)
            column = a;
    }
}

void CDetailsDataPage::TrimColumns(int count)
{
    if (count == m_grid->GetColumnCount())
        return;
    m_grid->SetColumnCount(count);
    columnsChanged();
    // Entries of the columns cut off are erased, so that a later build makes those columns anew.
    // The iterator is taken from erase, as the erased one is no longer valid.
    for (auto it = m_columns.begin(); it != m_columns.end();)
        it = it->second >= count ? m_columns.erase(it) : std::next(it);
}

void CDetailsDataPage::runColumnsCommand()
{
    bool accepted = false;
    {
        // The dialog is gone before the table is rebuilt; its answer is kept outside the scope.
        DetailsDataColumnsDlg dialog(this);
        accepted = dialog.Run();
    }
    if (!accepted)
        return;
    // New columns start without cell contents, so the rows have to be filled after the columns are
    // built.
    BuildColumns();
    ReloadRows();
}

// ---- Cells ----

void CDetailsDataPage::setText(int row, const char16_t *key, const CString &text)
{
    const int column = GetColumn(key);
    // A column that is not shown is skipped, so callers need not ask first.
    if (column >= 0)
        m_grid->SetItemText(row, column, text);
}

void CDetailsDataPage::UpdateDetailCells(int row)
{
    const CString id = GetRowObject(row);
    if (id.IsEmpty() || !m_document)
        return;
    CDetailsValues values;
    switch (m_level) {
    case DetailsLevel::Subjects:
        values = m_document->GetItemDetails(id);
        break;
    case DetailsLevel::Families:
        values = m_document->GetFamilyDetails(id);
        break;
    case DetailsLevel::Folders:
        values = m_document->GetFolderDetails(id);
        break;
    }
    // Null means that nothing restricts the fields; otherwise fields outside the set get an empty
    // cell.
    const std::set<CString, IdLess> *entered = EnteredFields(id);
    // The values and the columns are both in the IdLess order of their field ids, so one walk over
    // the values meets each column's entry in turn, told by the same id; only where the walk finds
    // another id (a field without a value, a value of a field not shown) is the value looked up.
    auto entry = values.begin();
    // An example: with values for a and c and columns for b and c, column b passes a, stops at c
    // and is looked up by itself, and column c then takes the waiting entry without a look-up.
    for (const DetailColumn &detail : detailColumns()) {
        while (entry != values.end() && entry->first != detail.fieldId &&
               IdLess::Less(IdRank::Of(entry->first), entry->first, detail.rank, detail.fieldId))
            ++entry;
        const bool walked = entry != values.end() && entry->first == detail.fieldId;
        // The walk moves on here, before the test of the entered fields, so a skipped cell does
        // not hold up the columns after it.
        const VARIANT &value = walked ? (entry++)->second : values.Get(detail.fieldId);
        if (entered && !entered->count(detail.fieldId)) {
            m_grid->SetItemValue(row, detail.column, Variant());
            continue;
        }
        m_grid->SetItemValue(row, detail.column, value);
        if (detail.graphic) {
            const CString key = Variant(value).isEmpty() ? CString() : Variant(value).toText();
            // Set after the value, so the cell keeps the graphic's key as its value while showing
            // a text made from the file name.
            if (!key.IsEmpty())
                m_grid->SetItemText(row, detail.column, GraphicDisplayText(m_document->GetGraphicFileName(key)));
        }
    }
    // Asked first to spare the document call when the column is not shown.
    if (GetColumn(DetailsColumnKey::Key) >= 0)
        setText(row, DetailsColumnKey::Key, objectKey(id));
}

const std::vector<CDetailsDataPage::DetailColumn> &CDetailsDataPage::detailColumns()
{
    // Built once and kept until columnsChanged drops it; the returned reference is good for just
    // as long. Special columns, whose keys begin with a tab, and columns whose field is no longer
    // defined are left out.
    if (!m_detailColumns) {
        m_detailColumns.emplace();
        for (const auto &[fieldId, column] : m_columns)
            if (!fieldId.IsEmpty() && fieldId[0] != u'\t' && m_fields.Contains(fieldId))
                m_detailColumns->push_back(
                    {fieldId, IdRank::Of(fieldId), column, m_fields.Lookup(fieldId).type == DetailGraphic});
        // UpdateDetailCells walks this list beside the values, which works only if both have the
        // same order. The ranks are stored with the entries so that comparing does not work them
        // out anew.
        std::stable_sort(m_detailColumns->begin(), m_detailColumns->end(),
                         [](const DetailColumn &a, const DetailColumn &b) {
                             return IdLess::Less(a.rank, a.fieldId, b.rank, b.fieldId);
                         });
    }
    return *m_detailColumns;
}

// Needs a document; UpdateDetailCells has checked for one before it calls.
CString CDetailsDataPage::objectKey(const CString &objectId)
{
    switch (m_level) {
    case DetailsLevel::Subjects:
        return m_document->GetItemKey(objectId);
    case DetailsLevel::Families:
        return m_document->GetFamilyKey(objectId);
    case DetailsLevel::Folders:
        break;
    }
    return m_document->GetFolderKey(objectId);
}

CString CDetailsDataPage::columnKey(int col) const
{
    // The map is ordered by key, so finding a key by column number means going through it. An
    // empty result means that no key belongs to the column.
    for (const auto &[key, column] : m_columns)
        if (column == col)
            return key;
    return CString();
}

void CDetailsDataPage::UpdateOrderCells(int row)
{
    const CString id = GetRowObject(row);
    if (id.IsEmpty() || !m_document)
        return;
    // Made once: a row's fill makes no set key or source lists of its own.
    static const CString allSets(kAllOrderSets);
    static const QList<INT32> online{kOnlineOrders}, dravik{kDravikOrders}, anySource;
    const CObjectID object(GetObjectType(), id);
    // Each text is made only for a column that is shown, as setText would otherwise throw away the
    // finished text.
    if (GetColumn(DetailsColumnKey::Order) >= 0)
        setText(row, DetailsColumnKey::Order, GetPreOrderDescription(*m_document, object, allSets));
    if (GetColumn(DetailsColumnKey::Online) >= 0)
        setText(row, DetailsColumnKey::Online, GetOrderItemsSummary(*m_document, object, online, online));
    if (GetColumn(DetailsColumnKey::Dravik) >= 0)
        setText(row, DetailsColumnKey::Dravik, GetOrderItemsSummary(*m_document, object, anySource, dravik));
}

void CDetailsDataPage::UpdatePaymentCells(int row)
{
    const int column = GetColumn(DetailsColumnKey::CostPaid);
    const CString id = GetRowObject(row);
    if (column < 0 || id.IsEmpty() || !m_document)
        return;
    const CObjectID object(GetObjectType(), id);
    // With pre-orders the check box can be changed: its text is the price and its value the paid
    // state.
    if (m_document->HasPreOrders(object, CString())) {
        m_grid->SetItemReadOnly(row, column, false);
        m_grid->SetItemText(row, column, FormatCurrencyText(m_document->GetPreOrderPrice(object, CString())));
        m_grid->SetItemValue(row, column, Variant(m_document->GetPaidState(object, CString())));
    } else {
        // Without pre-orders there is nothing to pay, so the cell is emptied and locked; both text
        // and value are cleared, as a former order may have set them.
        m_grid->SetItemReadOnly(row, column, true);
        m_grid->SetItemText(row, column, CString());
        m_grid->SetItemValue(row, column, Variant());
    }
}

void CDetailsDataPage::UpdateCommentCell(int row)
{
    const CString id = GetRowObject(row);
    if (GetColumn(DetailsColumnKey::Comment) < 0 || id.IsEmpty() || !m_document)
        return;
    setText(row, DetailsColumnKey::Comment, m_document->GetPaymentComment(CObjectID(GetObjectType(), id), CString()));
}

void CDetailsDataPage::UpdateAllOrderCells()
{
    for (int row = 1; row < dataRowEnd(); ++row)
        UpdateOrderCells(row);
}

void CDetailsDataPage::UpdateAllPaymentCells()
{
    for (int row = 1; row < dataRowEnd(); ++row)
        UpdatePaymentCells(row);
}

// Objects whose home folder (folders whose parent) was removed have none, or another, now: the
// unallocated list gains them, and the folder cells show the change.
void CDetailsDataPage::afterFolderRemoved()
{
    if (m_source == SourceUnallocated)
        ReloadRows();
    else
        updateAllFolderCells();
}

void CDetailsDataPage::updateAllFolderCells()
{
    for (int row = 1; row < dataRowEnd(); ++row)
        UpdateFolderCell(row);
}

void CDetailsDataPage::UpdateAllDetailCells()
{
    if (GetColumn(DetailsColumnKey::Image) < 0)
        return;
    for (int row = 1; row < dataRowEnd(); ++row)
        UpdateDetailCells(row);
}

// ---- Events ----

void CDetailsDataPage::removeRow(const CString &objectId)
{
    const int row = FindRow(objectId);
    if (row < 0)
        return;
    // Rows keep their places during a drag. The id is noted instead of the row number, and the row
    // stays in the table for now.
    if (m_dragging) {
        m_deferredRemovals.insert(objectId);
        return;
    }
    {
        // One scroll-bar update and repaint for the deletion and the renumbering.
        GridRedrawOff stopped(*m_grid);
        deleteNumberedRow(row);
    }
    // Comes after the deletion and works by id, because the index still holds the numbers from
    // before.
    forgetRow(objectId);
}

// Deletes a data row and renumbers the rows below, as RenumberRows(row) after the deletion would.
// The numbers stay where they are while the rows move up one: each number cell below that holds
// the number one above its new place takes the text of the cell above it, moved rather than
// written again; RenumberRows writes the rest and fits column 0.
void CDetailsDataPage::deleteNumberedRow(int row)
{
    const auto numberCell = [this](int at, int number) -> CGridCell * {
        CGridCell *cell = m_grid->GetCell(at, 0);
        return cell && cell->value.vt == VT_I4 && cell->value.lVal == number ? cell : nullptr;
    };
    // The text is taken out before the row and its cell are deleted.
    CGridCell *deleted = numberCell(row, row);
    CString text = deleted ? std::move(deleted->text) : CString();
    m_grid->DeleteRow(row);
    int at = row;
    // With four rows and row 2 deleted, the row now at 2 holds 3: it gets the number 2 and the
    // saved text "2", and gives up "3" for the next row. The loop stops at the first cell that
    // does not hold the expected number.
    if (deleted)
        for (const int end = dataRowEnd(); at < end; ++at) {
            CGridCell *cell = numberCell(at, at + 1);
            if (!cell)
                break;
            cell->value.lVal = at;
            std::swap(cell->text, text);
        }
    // Starts where the loop stopped. If the loop got to the end, no number is left to write and
    // just the width of column 0 is fitted.
    RenumberRows(at);
}

// Keeps the row index current after the deletion of the object's row: the rows below move up one.
// A subject listed twice (a folder's member and related to it) may have another row: then the
// index is built again on the next look-up.
void CDetailsDataPage::forgetRow(const CString &objectId)
{
    const auto found = m_rowIndex.find(objectId);
    if (!m_rowIndexValid || found == m_rowIndex.end() ||
        (m_level == DetailsLevel::Subjects && m_source == SourceFolder)) {
        InvalidateRowIndex();
        return;
    }
    // Notes the number stored in the index, not the row's present one, since FindRow compares
    // stored numbers. The list is kept sorted for its binary search, and the note is made before
    // the entry is erased.
    m_deletedRows.insert(std::upper_bound(m_deletedRows.begin(), m_deletedRows.end(), found->second), found->second);
    m_rowIndex.erase(found);
}

void CDetailsDataPage::followHomeFolder(const CString &objectId)
{
    // Among the sources, the unallocated list is the one updated here, as a change of home folder
    // can bring an object into it or take it out.
    if (m_source == SourceUnallocated) {
        const bool listed = FindRow(objectId) > 0;
        if (listed && !BelongsToSource(objectId))
            removeRow(objectId);
        else if (!listed && BelongsToSource(objectId))
            AddRow(objectId);
    }
    // Looked up again, because the row may just have been added or removed.
    if (const int row = FindRow(objectId); row > 0)
        UpdateFolderCell(row);
}

void CDetailsDataPage::addRowOnce(const CString &objectId)
{
    if (FindRow(objectId) < 0)
        AddRow(objectId);
}

bool CDetailsDataPage::barcodeActive() const
{
    return m_view && m_view->IsActive() && IsActive();
}

void CDetailsDataPage::applyScannedRetouch(const CString &text)
{
    // An empty code or one starting with a minus clears the mark; any other sets it.
    const bool mark = !(text.IsEmpty() || text[0] == u'-');
    for (const CString &id : GetSelectedObjectIds())
        m_document->SetRetouchPending(CObjectID(GetObjectType(), id), mark, 0);
}

void CDetailsDataPage::applyScannedDetails(const CString &text)
{
    // The ids are gathered once before the loop, so changes to the rows or the selection that
    // follow from a write do not alter which objects are treated.
    for (const CString &id : GetSelectedObjectIds()) {
        EndGridEdit();
        switch (m_level) {
        case DetailsLevel::Subjects:
            m_document->SetItemDetailText(id, text);
            break;
        case DetailsLevel::Families:
            m_document->SetFamilyDetailText(id, text);
            break;
        case DetailsLevel::Folders:
            m_document->SetFolderDetailText(id, text);
            break;
        }
    }
}

void CDetailsDataPage::endBracket()
{
    // Ends the stop of the drawing made by the multiple-begin event, also when one of the updates
    // fails.
    DrawingOnAtEnd drawingOn(*m_grid);
    UpdateAllDetailCells();
    UpdateAllOrderCells();
    // Sorted after the cells are up to date, as the sort may go by one of them.
    reapplySort();
}

bool CDetailsDataPage::OnPageKindEvent(Event &)
{
    // False means not handled, and OnEvent goes on with its own tests.
    return false;
}

bool CDetailsDataPage::OnLaterPageEvent(Event &)
{
    // Asked near the end of OnEvent, after the tests common to the pages; false lets the last of
    // them follow.
    return false;
}

int CDetailsDataPage::OnEvent(EventSource *, Event &event)
{
    // Events are ignored until the grid exists, and the code below uses the document without
    // testing it again.
    if (!m_grid || !m_document)
        return 0;
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event)) {
        initialiseTable();
        return 0;
    }
    if (EventAs<FileClosingEvent>(event)) {
        closeTable();
        return 0;
    }
    // An edit in progress is ended first, so that it is not left open while the document is frozen
    // or printed.
    if (EventAs<FileFreezeEvent>(event) || EventAs<PrePrintEvent>(event)) {
        EndGridEdit();
        return 0;
    }
    CString id;
    KindEvent kindEvent = classify(m_level, event, id);
    // The store's notice of a folder's new values or key.
    if (auto *changed = EventAs<FolderChangedEvent>(event); changed && m_level == DetailsLevel::Folders) {
        kindEvent = KindEvent::Change;
        id = changed->id;
    }
    switch (kindEvent) {
    case KindEvent::Add:
        // The page's own changes are excluded here, or an object it adds itself could get a second
        // row.
        if (!m_ownChange && BelongsToSource(id))
            AddRow(id);
        return 0;
    case KindEvent::Change:
        // Every cell: a change event also stands for a new label, key or pre-paid state.
        if (const int row = FindRow(id); row > 0)
            fillRow(row, id);
        return 0;
    case KindEvent::Remove:
        if (!m_ownChange)
            removeRow(id);
        // On the folders page the removed folder may be the very one whose contents are shown;
        // then there is no source left. Otherwise the remaining rows may have lost their parent.
        if (m_level == DetailsLevel::Folders && m_source == SourceFolder && id == m_folderId)
            ShowNothing();
        else if (m_level == DetailsLevel::Folders)
            afterFolderRemoved();
        return 0;
    case KindEvent::Rename:
        if (const int row = FindRow(id); row > 0)
            UpdateNameCell(row);
        if (m_level == DetailsLevel::Folders)
            updateAllFolderCells();
        return 0;
    // Field changes and brackets are not finished here: they go on, so OnPageKindEvent sees them
    // before the handling further down.
    default:
        break;
    }
    if (OnPageKindEvent(event))
        return 0;
    if (auto *order = EventAs<ObjectOrderChangeEvent>(event)) {
        // Ids are compared only within the page's own object type, since the event may concern an
        // object of another kind.
        if (DWORD(order->objectType) == GetObjectType() && !order->objectId.IsEmpty())
            if (const int row = FindRow(order->objectId); row > 0) {
                UpdateOrderCells(row);
                // Whether the payment cell can be changed, and its price, depend on the orders.
                UpdatePaymentCells(row);
            }
        return 0;
    }
    if (onOrderEvent(event))
        return 0;
    if (kindEvent == KindEvent::FieldsChanged) {
        BuildColumns();
        ReloadRows();
        return 0;
    }
    // Reached by the subjects and families pages; for the folders page this event was a removal of
    // its own kind and ended above.
    if (auto *removed = EventAs<RemoveFolderEvent>(event)) {
        if (m_source == SourceFolder && removed->id == m_folderId)
            ShowNothing();
        else
            afterFolderRemoved();
        return 0;
    }
    // The folder names the folder cells show.
    if (EventAs<RenameFolderEvent>(event)) {
        updateAllFolderCells();
        return 0;
    }
    if (auto *retouch = EventAs<BCRetouchEvent>(event)) {
        // A scan acts on the selection, so a page that is not in front leaves it alone.
        if (barcodeActive())
            applyScannedRetouch(retouch->code);
        return 0;
    }
    if (EventAs<PackagesChangeEvent>(event) || EventAs<PaymentAssumedChangeEvent>(event)) {
        UpdateAllPaymentCells();
        return 0;
    }
    if (EventAs<RenameOrderSetEvent>(event) || EventAs<MoveOrderSetEvent>(event)) {
        UpdateAllOrderCells();
        return 0;
    }
    if (auto *details = EventAs<BCDetailsEvent>(event)) {
        if (barcodeActive())
            applyScannedDetails(details->code);
        return 0;
    }
    if (auto *height = EventAs<BCHeightEvent>(event)) {
        if (m_level == DetailsLevel::Subjects && barcodeActive() && !height->code.IsEmpty())
            for (const CString &subject : GetSelectedObjectIds()) {
                EndGridEdit();
                // The height follows an equals sign: the code "=172" sets "172". Without the sign
                // no height is set.
                if (height->code[0] == u'=')
                    m_document->SetItemHeight(subject, height->code.Mid(1));
            }
        return 0;
    }
    if (kindEvent == KindEvent::MultipleBegin) {
        // The drawing stays off across several events until the matching end event, where
        // endBracket turns it on again.
        m_grid->SetRedraw(false);
        return 0;
    }
    if (kindEvent == KindEvent::MultipleEnd) {
        endBracket();
        return 0;
    }
    // Stopped here, so OnLaterPageEvent does not get these two.
    if (EventAs<ImageMultipleEndEvent>(event) || EventAs<PrimaryImageIsFirstChangeEvent>(event))
        return 0;
    if (OnLaterPageEvent(event))
        return 0;
    if (EventAs<DownloadOrdersEndEvent>(event)) {
        UpdateAllOrderCells();
        // The order texts have changed and may be what the rows are sorted by.
        reapplySort();
    }
    return 0;
}
