// CImagesView, part 1: the view, its layout and settings, the cells and selection, drag and drop.
#include "images/view/imagesview.h"

#include "controls/widgets/alphatoolbar.h"
#include "controls/appchannel.h"
#include "controls/grid/cellsizectl.h"
#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/errors/errorreport.h"
#include "foundation/events/events.h"
#include "foundation/graphics/rundrag.h"
#include "images/chromakey/imagekeyerdlg.h"
#include "model/objectid.h"
#include "platform/graphics/dc.h"
#include "platform/settings/profile.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/resources.h"

#include <QLabel>

#include <algorithm>
#include <numeric>
#include <set>

// The qrc sits in a static library: its registration runs only when called (outside any namespace,
// where the resource compiler's function is).
static void initImagesResources()
{
    // The flag keeps later views from registering the resources again.
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(images);
        done = true;
    }
}

namespace {

// Toolbar 135: arrange off, arrange on, then the cell-size picker and the size lock.
constexpr UINT kArrangeOff = 33012;
constexpr UINT kArrangeOn = 33013;
constexpr UINT kCellSize = 33014;
constexpr UINT kLockSize = 33015;
constexpr int kToolBarImage = 12;
// The grid's control id, and the focus marker's size and distance from the bottom right corner.
constexpr UINT kListId = 1;
constexpr int kMarkerSize = 11;
constexpr int kMarkerInset = 16;
// Initial capacity of the drag archive.
constexpr ULONG kDragBlock = 4000;
// Font heights in eighths of the vertical dialog base unit (the number font is 7.2 / 8).
constexpr double kNumberFontEighths = 7.2;
constexpr double kTextFontEighths = 7.0;

CImagesView::DragRunner &dragRunner()
{
    // Made on first use and returned by reference, so SetDragRunner can replace it for all views
    // at once.
    static CImagesView::DragRunner runner = RunDrag;
    return runner;
}

QFont dialogFont(double eighths)
{
    QFont font(ResolveFontFace(ui::GetDialogFontName()));
    font.setWeight(QFont::Normal);
    // With a base height of 16, 7.2 eighths give 14.4, cut to 14 pixels. The lower limit of 1 is
    // there because Qt refuses a pixel size of 0.
    font.setPixelSize(std::max(1, int(ui::DialogUnits::Standard().BaseY() * eighths / 8)));
    return font;
}

CString &cellId(void *data)
{
    // The pointer must be the one AddImageCell stored and must not be null; GetCellText tests for
    // null before it comes here.
    return *static_cast<CString *>(data);
}

// The largest grid the cell-size picker offers on this screen, measured once.
QSize pickerMaximum()
{
    static const QSize maximum = [] {
        CCellSizeCtl picker;
        return QSize(picker.GetMaxColumns(), picker.GetMaxRows());
    }();
    return maximum;
}

} // namespace

ImageCellColours &GetImageCellColours()
{
    static ImageCellColours colours;
    return colours;
}

// ---- The grid ----

CImagesView::CListCtl::CListCtl(CImagesView *view)
    : COwnerCellCtl(1, 1, OCS_DEFERRED | OCS_MULTIMARK, view), m_view(view)
{
}

CImagesView::CListCtl::~CListCtl()
{
    RemoveAllCells();
}

void CImagesView::CListCtl::CtlSetFocus(QWidget *oldFocus)
{
    COwnerCellCtl::CtlSetFocus(oldFocus);
    // The marker is tested because OnCreate makes it after the grid, which may get the focus
    // earlier.
    if (m_view->m_focusMarker)
        m_view->m_focusMarker->show();
}

void CImagesView::CListCtl::CtlKillFocus(QWidget *newFocus)
{
    COwnerCellCtl::CtlKillFocus(newFocus);
    if (m_view->m_focusMarker)
        m_view->m_focusMarker->hide();
}

void CImagesView::CListCtl::OnLButtonDown(UINT flags, CPoint point)
{
    // Noted before the base class acts, so the button already counts as held while the press is
    // handled.
    m_buttons |= MK_LBUTTON;
    COwnerCellCtl::OnLButtonDown(flags, point);
}

void CImagesView::CListCtl::OnLButtonUp(UINT flags, CPoint point)
{
    // The base class finishes with the release first, because released may insert cells.
    COwnerCellCtl::OnLButtonUp(flags, point);
    released(MK_LBUTTON);
}

void CImagesView::CListCtl::OnRButtonDown(UINT flags, CPoint point)
{
    m_buttons |= MK_RBUTTON;
    COwnerCellCtl::OnRButtonDown(flags, point);
}

void CImagesView::CListCtl::OnRButtonUp(UINT flags, CPoint point)
{
    COwnerCellCtl::OnRButtonUp(flags, point);
    released(MK_RBUTTON);
}

void CImagesView::CListCtl::released(UINT button)
{
    // With both buttons down m_buttons is 3; releasing the left one leaves 2, and the queued
    // images go in when the right one is released too.
    m_buttons &= ~button;
    if (!m_buttons)
        m_view->FlushPendingAdditions();
}

// ---- Construction, creation, layout ----

CImagesView::DragRunner CImagesView::SetDragRunner(DragRunner runner)
{
    // The former runner is returned so that the caller can put it back.
    DragRunner previous = dragRunner();
    dragRunner() = std::move(runner);
    return previous;
}

CImagesView::CImagesView(CTheDocument *document, bool dragEnabled, QWidget *parent)
    : ui::View(document, parent), m_document(document), m_numberFont(dialogFont(kNumberFontEighths)),
      m_captionFont(dialogFont(kTextFontEighths)), m_labelFont(dialogFont(kTextFontEighths)),
      m_faceDetect(GetOptions().record.ImagesCorrectUseFaceDetect), m_dragEnabled(dragEnabled)
{
    // The children cover the whole view: nothing is erased.
    setAttribute(Qt::WA_OpaquePaintEvent);
    registerCommands();
    registerKeyerCommands();
}

CImagesView::~CImagesView()
{
    // The cells' ids are freed by this view, which is gone by the time Qt deletes the grid.
    if (m_list)
        m_list->RemoveAllCells();
    m_cellLayout.Save(CString(kSettingsSection), CString("Cell"));
}

int CImagesView::OnCreate()
{
    // Comes first because the toolbar and the focus marker load their pictures further down.
    initImagesResources();
    m_toolBar = new CAlphaToolBar(this);
    // The view paints nothing under it.
    m_toolBar->setAutoFillBackground(true);
    // A second view finds the toolbar already registered by the first.
    if (!toolbar::FindToolbarResource(kToolBar))
        toolbar::RegisterToolbarResource(
            {kToolBar, kToolBarImage, kToolBarImage, {kArrangeOff, kArrangeOn, 0, kCellSize, kLockSize}, QString()});
    m_toolBar->LoadTrueColorToolBar(kToolBar);
    for (QAction *action : m_toolBar->actions())
        if (const UINT id = action->data().toUInt())
            connect(action, &QAction::triggered, this, [this, id] { ui::ExecuteCommand(*this, id); });
    m_toolBar->show();

    m_list = new CListCtl(this);
    if (!m_list->Create(WS_VSCROLL, CRect(), this, kListId))
        return -1;
    m_focusMarker = new QLabel(this);
    m_focusMarker->setPixmap(ui::Resources::Bitmap(kFocusMarker));
    m_focusMarker->hide();
    m_keyer = new CImageKeyerDlg(m_document);
    if (!m_keyer->Create(this))
        return -1;
    // As the toolbar: the view paints nothing under the bar, and its pages leave their gaps to it.
    m_keyer->setAutoFillBackground(true);
    m_keyerBar = m_keyer;
    // Remembered as created; Relayout gives the bar this height whatever the view's width.
    m_barHeight = m_keyer->height();
    AppChannel().Attach(this);
    if (m_document)
        m_document->Attach(this);
    const CString section(kSettingsSection);
    m_cellLayout.Load(section, CString("Cell"));
    // The colours are one object shared by all views. Each current value serves as the fallback,
    // so a missing key leaves that colour unchanged.
    ImageCellColours &colours = GetImageCellColours();
    colours.Void = GetProfileInt(section, u"ColorVoid", int(colours.Void));
    colours.Selected = GetProfileInt(section, u"ColorSelected", int(colours.Selected));
    colours.Background = GetProfileInt(section, u"ColorBackground", int(colours.Background));
    colours.Text = GetProfileInt(section, u"ColorText", int(colours.Text));
    UpdateCellGrid();
    // Puts the view into its state without a job, empty and disabled, until OnJobOpened; the grid
    // must exist by now.
    OnJobClosed();
    return 0;
}

void CImagesView::OnDestroy()
{
    // Undoes the Attach calls of OnCreate, so that neither the channel nor the document keeps a
    // view that is going away.
    AppChannel().Detach(this);
    if (m_document)
        m_document->Detach(this);
}

void CImagesView::OnSize(UINT, int, int)
{
    Relayout();
}

void CImagesView::OnPaint()
{
    // The children cover the client area; there is nothing of the view's own to draw.
}

void CImagesView::OnSetFocus(QWidget *)
{
    if (m_list)
        m_list->setFocus();
    if (m_document)
        m_document->RaiseEvent(ImagesFocusEvent());
}

void CImagesView::Relayout()
{
    if (!m_list)
        return;
    const int w = width();
    const int h = height();
    int top = 0;
    if (m_keyerBar && m_tool == ToolChromaKey) {
        m_keyerBar->setGeometry(0, 0, w, m_barHeight);
        m_keyerBar->show();
        top = m_barHeight;
    } else if (m_keyerBar) {
        m_keyerBar->hide();
    }
    const int t = m_toolBar ? m_toolBar->sizeHint().height() : 0;
    if (m_toolBar)
        m_toolBar->setGeometry(0, h - t, w, t);
    // In a view 600 high with a bar of 80 and a toolbar of 30, the grid starts at 80 and is 490
    // high. A view too low for both gets a grid of height 0 rather than a negative one.
    m_list->setGeometry(0, top, w, std::max(0, h - t - top));
    m_focusMarker->setGeometry(w - kMarkerInset, h - kMarkerInset, kMarkerSize, kMarkerSize);
    // The cell counts depend on the grid's size, so they are worked out after the geometry is set.
    UpdateCellGrid();
}

void CImagesView::UpdateCellGrid()
{
    if (!m_list)
        return;
    // The clone tool works on a single large cell; the stored cell layout is left untouched and
    // applies again with the next tool.
    if (m_tool == ToolClone) {
        m_list->SetLayout(1, 1);
        return;
    }
    const QSize counts = m_cellLayout.GetCounts(m_list->viewport()->rect(), pickerMaximum());
    m_list->SetLayout(counts.width(), counts.height());
}

void CImagesView::SetTool(int tool)
{
    if (tool == m_tool)
        return;
    // Set before Relayout, which reads it to place the keyer bar and to choose the cell layout.
    m_tool = tool;
    Relayout();
    if (m_list)
        m_list->RedrawCtl();
}

// ---- The virtual operations' base behaviour ----

void CImagesView::SetActive(bool active)
{
    // Set first, because RefreshList and the select methods would put their work off again while
    // the view counts as inactive.
    m_active = active;
    if (!active)
        return;
    // The refresh goes before the selection, so that images added meanwhile have cells to select.
    if (m_refreshPending) {
        m_refreshPending = false;
        RefreshList();
    }
    if (!m_pendingId.IsEmpty()) {
        const CString id = m_pendingId;
        // Emptied before the call so that the request is carried out once. At most one of the two
        // pending requests is set, as each select method clears the other's.
        m_pendingId.Empty();
        SelectImage(id);
    } else if (!m_pendingList.isEmpty()) {
        const IdList ids = m_pendingList;
        m_pendingList.clear();
        SelectImages(ids);
    }
}

bool CImagesView::IncludesImage(const CString &)
{
    // The base takes in all images, so StartDragDrop removes no cells unless an override narrows
    // this.
    return true;
}

CString CImagesView::GetDragSource()
{
    return CString();
}

void CImagesView::OnDragBegin() {}

void CImagesView::OnDragEnd() {}

bool CImagesView::RemoveImages(const IdList &)
{
    return false;
}

CString CImagesView::GetCellCaption(const CString &)
{
    return CString();
}

CImagesView::SortKey CImagesView::ImageSortKey(const CString &imageId)
{
    // The first part is the same for all images, so the number decides: {0, 4} sorts before {0,
    // 7}.
    return {0, m_document->GetImageNumber(imageId)};
}

int CImagesView::CompareImages(const CString &a, const CString &b)
{
    // Equal keys also give -1, so callers get no "equal" answer from this comparison.
    return ImageSortKey(b) < ImageSortKey(a) ? 1 : -1;
}

void CImagesView::sortCells()
{
    const int count = m_list->GetCellCount();
    // The keys are fetched once per cell, so the sort does not go back to the document for each
    // comparison.
    std::vector<SortKey> keys;
    keys.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        keys.push_back(ImageSortKey(cellId(m_list->GetCellData(i))));
    std::vector<int> order(static_cast<size_t>(count));
    std::iota(order.begin(), order.end(), 0);
    // Sorts positions instead of cells: images 5, 2 and 9 in cells 0, 1 and 2 give the order 1, 0,
    // 2. Equal keys keep their present order.
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    m_list->ReorderCells(order);
}

void CImagesView::OnJobOpened()
{
    reported([this] {
        // Must be set before RefreshList, which does nothing without a loaded job.
        m_loaded = true;
        RefreshList();
        m_list->EnableWindow(true);
    });
}

void CImagesView::OnJobClosed()
{
    m_loaded = false;
    m_list->EnableWindow(false);
    m_list->RemoveAllCells();
    // The map holds ids of cells that have just been removed; left in place, AddImageCell would
    // take those images as present in the next job.
    m_cells.clear();
    m_originals.clear();
    m_previewZooms.clear();
    m_previewProfiles.clear();
    m_viewName.Empty();
}

void CImagesView::reported(const std::function<void()> &step)
{
    // An exception is reported and goes no further, so the caller carries on; what the step
    // changed before it threw stays changed.
    try {
        step();
    } catch (...) {
        ReportCurrentException();
    }
}

void CImagesView::RefreshList()
{
    if (!m_loaded)
        return;
    if (!m_active) {
        // SetActive makes up for the refresh later; several requests while inactive end in a
        // single one.
        m_refreshPending = true;
        return;
    }
    ui::WaitCursor wait;
    reported([this] {
        m_list->EnableRedraw(false);
        const IdList ids = GetImageIds();
        // The set gives quick lookups and drops ids that occur twice.
        const std::set<IdKey, IdLess> wanted(ids.begin(), ids.end());
        // The index stays put after a removal, because the next cell moves into the freed place.
        for (int index = 0; index < m_list->GetCellCount();) {
            const CString id = GetCellText(index);
            if (wanted.count(id) == 0)
                RemoveImageCell(id);
            else
                ++index;
        }
        // Images that already have a cell are left as they are. New ones go to the end, and one
        // sort afterwards puts all in order.
        for (const IdKey &id : wanted)
            AddImageCell(id.id());
        sortCells();
        m_list->EnableRedraw(true);
        UpdateCellGrid();
    });
}

// ---- Cells ----

int CImagesView::AddImageCell(const CString &imageId, bool inOrder)
{
    // Keeps one cell per image: a repeated add returns the existing cell's id.
    const auto found = m_cells.find(imageId);
    if (found != m_cells.end())
        return found->second;
    auto *data = new CString(imageId);
    COwnerCellCtl::CELLHANDLE cell;
    try {
        // The sorted search compares through OwnerCompareCells, so the cells must already be in
        // order; bulk adding skips it and leaves the order to sortCells.
        const int position = inOrder ? m_list->FindSortedPosition(data) : m_list->GetCellCount();
        cell = m_list->InsertCell(position, data, Variant(imageId));
    } catch (...) {
        // Until InsertCell succeeds the grid does not hold the text, so it is freed here.
        // Afterwards OwnerReleaseCellData frees it.
        delete data;
        throw;
    }
    // Stores the cell's id, not its index, since indexes shift with insertions, removals and
    // sorting.
    m_cells.emplace(imageId, cell.id);
    return cell.id;
}

bool CImagesView::RemoveImageCell(const CString &imageId)
{
    const auto found = m_cells.find(imageId);
    if (found == m_cells.end())
        return false;
    // Copied out because erasing the map entry makes the iterator invalid.
    const int cell = found->second;
    m_cells.erase(found);
    m_list->RemoveCell(COwnerCellCtl::CELLREF::ById(cell));
    return true;
}

void CImagesView::InvalidateImage(const CString &imageId)
{
    const auto found = m_cells.find(imageId);
    if (found != m_cells.end())
        m_list->InvalidateCell(COwnerCellCtl::CELLREF::ById(found->second));
}

CString CImagesView::GetCellText(int index) const
{
    void *data = m_list->GetCellData(index);
    return data ? cellId(data) : CString();
}

IdList CImagesView::GetCellIds() const
{
    IdList ids;
    for (int i = 0; i < m_list->GetCellCount(); ++i)
        ids.append(GetCellText(i));
    return ids;
}

void CImagesView::OwnerReleaseCellData(COwnerCellCtl *, void *data)
{
    delete static_cast<CString *>(data);
}

int CImagesView::OwnerCompareCells(COwnerCellCtl *, int, void *data1, int, void *data2)
{
    return CompareImages(cellId(data1), cellId(data2));
}

// ---- Selection ----

void CImagesView::SelectImage(const CString &imageId)
{
    if (!m_active) {
        // The last request wins: a waiting list is dropped here, as SelectImages drops a waiting
        // single id.
        m_pendingId = imageId;
        m_pendingList.clear();
        return;
    }
    const auto found = m_cells.find(imageId);
    if (found == m_cells.end())
        return;
    m_list->SelectCell(COwnerCellCtl::CELLREF::ById(found->second), true);
}

void CImagesView::SelectImages(const IdList &imageIds)
{
    if (!m_active) {
        m_pendingList = imageIds;
        m_pendingId.Empty();
        return;
    }
    // A single image takes the ordinary selection path, without the marking below.
    if (imageIds.size() == 1) {
        SelectImage(imageIds.front());
        return;
    }
    // Silences OwnerSelectionChanged during the marking, so that listeners get one event at the
    // end instead of one for each step.
    m_raiseSelectionEvents = false;
    try {
        m_list->SelectCell(-1, false);
        for (const CString &id : imageIds) {
            // Ids without a cell are passed over.
            const auto found = m_cells.find(id);
            if (found != m_cells.end())
                m_list->SetCellMark(COwnerCellCtl::CELLREF::ById(found->second), true);
        }
    } catch (...) {
        // Switched on again before the exception leaves, or the view would report no selection
        // from then on.
        m_raiseSelectionEvents = true;
        throw;
    }
    m_raiseSelectionEvents = true;
    m_document->RaiseEvent(ImageSelectionChangeEvent());
}

IdList CImagesView::GetSelectedIds() const
{
    // The map sorts by mark number, so the ids come out in marking order: cells 0, 4 and 7 with
    // marks 2, 3 and 1 give the images of cells 7, 0 and 4.
    std::map<int, CString> byMark;
    for (auto cell = m_list->GetFirstMarkedCell(); cell.index != -1; cell = m_list->GetNextMarkedCell(cell.index + 1))
        byMark[m_list->GetCellMark(cell.index)] = GetCellText(cell.index);
    IdList ids;
    for (const auto &entry : byMark)
        ids.append(entry.second);
    return ids;
}

void CImagesView::OwnerSelectionChanged(COwnerCellCtl *, int index)
{
    if (m_raiseSelectionEvents)
        m_document->RaiseEvent(ImageSelectionChangeEvent());
    // Runs even while events are silenced; an empty id means that the index has no cell data.
    const CString id = GetCellText(index);
    if (!id.IsEmpty())
        storeOriginal(id);
}

void CImagesView::storeOriginal(const CString &imageId)
{
    ORIGINAL original;
    const CImageCropScale crop = m_document->GetImageCropScale(imageId, m_viewName);
    original.cropX = crop.x;
    original.cropY = crop.y;
    original.scale = crop.scale;
    original.ratioLocked = crop.aspect;
    original.ratioX = crop.aspectX;
    original.ratioY = crop.aspectY;
    original.correction = m_document->GetImageColourCorrection(imageId);
    original.marks = m_document->GetImageMarks(imageId);
    // Selecting the image again replaces its earlier snapshot, so GetOriginal answers with the
    // state at the latest selection.
    m_originals[imageId] = original;
}

const CImagesView::ORIGINAL *CImagesView::GetOriginal(const CString &imageId) const
{
    const auto found = m_originals.find(imageId);
    // The pointer leads into m_originals: OnJobClosed ends its life, and the next storeOriginal
    // for the image changes what it shows. Null means that no snapshot was taken.
    return found == m_originals.end() ? nullptr : &found->second;
}

void CImagesView::OnImageAdded(const CString &imageId, bool select)
{
    reported([&] {
        if (!IncludesImage(imageId))
            return;
        // With the mouse captured a new cell would shift the others in the middle of the gesture,
        // so the image waits for FlushPendingAdditions. The select flag kept is that of the last
        // image queued.
        if (m_list->HasCapture()) {
            m_pendingAdditions.append(imageId);
            m_pendingSelect = select;
            return;
        }
        const int cell = AddImageCell(imageId, true);
        if (select)
            m_list->SelectCell(COwnerCellCtl::CELLREF::ById(cell), true);
    });
}

void CImagesView::FlushPendingAdditions()
{
    // Copied and cleared first, because OnImageAdded queues an image again if the grid still has
    // the capture.
    const IdList ids = m_pendingAdditions;
    const bool select = m_pendingSelect;
    m_pendingAdditions.clear();
    m_pendingSelect = false;
    for (int i = 0; i < ids.size(); ++i)
        OnImageAdded(ids[i], select && i + 1 == ids.size());
}

// ---- Drag and drop ----

QByteArray CImagesView::DragBytes()
{
    const IdList ids = GetSelectedIds();
    ArchiveMemory ar(kDragBlock);
    // The order is the format a reader must follow: the source's id, the number of images, then
    // their ids in marking order.
    WriteId(ar, GetDragSource());
    ar.WriteDword(uint32_t(ids.size()));
    for (const CString &id : ids)
        WriteId(ar, id);
    // QByteArray copies the bytes, so they outlive the archive.
    return QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
}

bool CImagesView::StartDragDrop()
{
    // Taken before the drag, so that the cleanup below deals with the dragged images even if the
    // selection changes meanwhile.
    const IdList ids = GetSelectedIds();
    if (ids.isEmpty())
        return false;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kImageIdsFormat), DragBytes());
    const Qt::DropAction done = dragRunner()(m_list, data, Qt::CopyAction | Qt::MoveAction);
    // After a completed drop, images that no longer belong to this view lose their cells; a
    // cancelled drag changes nothing here.
    if (done != Qt::IgnoreAction)
        for (const CString &id : ids)
            if (!IncludesImage(id))
                RemoveImageCell(id);
    // True says that a drag was run, even if it was cancelled.
    return true;
}
