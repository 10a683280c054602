// CImagesView, part 6: the chroma-key tool. Each cell shows its image keyed in one of four view
// modes; presses on a selected cell's preview send colour samples to the keyer, which rewrites the
// selected images' profiles, or draw protect and garbage areas; the previews zoom and pan; keys are
// copied and pasted between images and edits undone through the document's chroma-key ring.
#include "images/view/imagesview.h"

#include "controls/appchannel.h"
#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/events/events.h"
#include "foundation/graphics/fitsize.h"
#include "images/chromakey/imagekeyerdlg.h"
#include "images/chromakey/keyerobject.h"
#include "images/chromakey/keyertool.h"
#include "images/view/imagesviewinput.h"
#include "model/images/imagecache.h"
#include "platform/com/comerror.h"
#include "platform/graphics/dc.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/messages.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Commands of the tool.
constexpr UINT ID_VIEW_UNKEYED = 35322;
constexpr UINT ID_AUTO_COMPUTE = 35326;
constexpr UINT ID_SAMPLE_CLICK = 35346;
constexpr UINT ID_SAMPLE_CONTINUOUS = 35347;
constexpr UINT ID_SAMPLE_MARQUEE = 35348;
constexpr UINT ID_SPILL_SOLID = 35350;
constexpr UINT ID_SPILL_PICK = 35351;
constexpr UINT ID_SPILL_LAST = 35352;
constexpr UINT ID_SPILL_COMPLEMENT = 35353;
constexpr UINT ID_SPILL_DEFOCUS = 35354;
constexpr UINT ID_ZOOM_IN = 35355;
constexpr UINT ID_ZOOM_OUT = 35356;
constexpr UINT ID_ZOOM_RESET = 35357;
// First of four consecutive ids; registerKeyerCommands adds the index into kPanSteps, so the order
// of that table must match the ids.
constexpr UINT ID_PAN_LEFT = 35358;
// First of kAlgorithms consecutive ids, 35343 to 35345; the offset is the algorithm number handed
// to the keyer.
constexpr UINT ID_ALGORITHM_STANDARD = 35343;
constexpr UINT ID_EDIT_COPY = 57634;
constexpr UINT ID_EDIT_PASTE = 57637;
constexpr UINT ID_EDIT_UNDO = 57643;
constexpr UINT ID_EDIT_REDO = 57644;

// The operation of each tool command.
constexpr std::pair<UINT, int> kOperationCommands[] = {
    {35326, keyer::OpAutoCompute},   {35327, keyer::OpSelectBackground},
    {35328, keyer::OpCleanBackground}, {35329, keyer::OpCleanForeground},
    {35330, keyer::OpSpillSponge},   {35331, keyer::OpMatteSponge},
    {35332, keyer::OpMakeForegroundTransparent}, {35333, keyer::OpRestoreDetail},
    {35334, keyer::OpFineTune},      {35338, keyer::OpSpillPlus},
    {35337, keyer::OpSpillMinus},    {35340, keyer::OpMattePlus},
    {35339, keyer::OpMatteMinus},    {35342, keyer::OpDetailPlus},
    {35341, keyer::OpDetailMinus},   {ID_SPILL_PICK, keyer::OpPickSpill},
    {35336, keyer::OpOpaqueArea},    {35363, keyer::OpGarbageArea},
};
// The pan commands' steps: left, right, up, down.
constexpr std::pair<int, int> kPanSteps[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// Preview zoom: steps of 0.04 between 0.1 and 10; pan steps of 0.01; a wheel notch of 120 is two.
constexpr double kZoomStep = 0.04;
constexpr double kZoomMin = 0.1;
constexpr double kZoomMax = 10;
// A fraction of the zoomed preview's size, not pixels: on a preview 400 pixels wide one step moves
// 4 pixels.
constexpr double kPanStep = 0.01;
// Areas are kept in thousandths of the picture.
constexpr double kThousandths = 1000;
// The picture size class of the cells.
constexpr int kUnkeyedCellPicture = 3;
// Algorithms run up to 2 (refined edge).
constexpr int kAlgorithms = 3;

bool contains(const QRect &r, CPoint p)
{
    return r.contains(p.toQPoint());
}

QSize sizeOf(IBitmap *picture)
{
    LONG w = 0, h = 0;
    ComCheck(picture->GetWidth(&w));
    ComCheck(picture->GetHeight(&h));
    return QSize(int(w), int(h));
}

bool isAdjustment(int operation)
{
    // Relies on the plus and minus operations forming one unbroken run of values. An operation
    // numbered inside that run would also repeat on the timer while the button is held.
    return operation >= keyer::OpSpillPlus && operation <= keyer::OpDetailMinus;
}

// Runs a keying operation with the sample on the keyer.
HRESULT runOperation(IChromaKeyerTuning *k, int operation, const VARIANT &sample)
{
    // The even operations from 10 on are the plus ones.
    const BOOL more = operation % 2 == 0;
    switch (operation) {
    case keyer::OpSelectBackground:
        return k->SelectBackgroundColour(sample);
    case keyer::OpCleanBackground:
        return k->CleanBackground(sample);
    case keyer::OpCleanForeground:
        return k->CleanForeground(sample);
    case keyer::OpSpillSponge:
        return k->SpillSponge(sample);
    case keyer::OpMatteSponge:
        return k->MatteSponge(sample);
    case keyer::OpMakeForegroundTransparent:
        return k->MakeForegroundTransparent(sample);
    case keyer::OpRestoreDetail:
        return k->RestoreDetail(sample);
    case keyer::OpSpillPlus:
    case keyer::OpSpillMinus:
        return k->AdjustSpill(sample, more);
    case keyer::OpMattePlus:
    case keyer::OpMatteMinus:
        return k->AdjustMatte(sample, more);
    case keyer::OpDetailPlus:
    case keyer::OpDetailMinus:
        return k->AdjustDetail(sample, more);
    default:
        // S_FALSE is a success code in COM, so an operation without a sample step is not reported
        // as a failure.
        return S_FALSE;
    }
}

} // namespace

// ---- Commands ----

void CImagesView::registerKeyerCommands()
{
    // Each mode starts with the current mode as its predecessor, so a right click that toggles
    // back before a mode has been entered finds a valid index.
    m_previousViewModes.fill(keyer::GetToolState().ViewMode);
    for (int mode = 0; mode < keyer::kViewModes; ++mode) {
        OnCommand(ID_VIEW_UNKEYED + UINT(mode), [this, mode] { SetKeyerViewMode(mode); });
        OnUpdate(ID_VIEW_UNKEYED + UINT(mode),
                 [mode](ui::CmdUI &ui) { ui.SetCheck(keyer::GetToolState().ViewMode == mode); });
    }
    for (const auto &[command, operation] : kOperationCommands) {
        // A plain copy, because a structured binding cannot be captured by a lambda before C++20.
        const int op = operation;
        OnCommand(command, [this, op] { SetKeyerOperation(op); });
        OnUpdate(command, [op](ui::CmdUI &ui) { ui.SetCheck(keyer::GetToolState().Operation == op); });
    }
    const std::pair<UINT, int> samples[] = {{ID_SAMPLE_CLICK, keyer::SampleClick},
                                            {ID_SAMPLE_CONTINUOUS, keyer::SampleContinuous},
                                            {ID_SAMPLE_MARQUEE, keyer::SampleMarquee}};
    for (const auto &[command, mode] : samples) {
        const int m = mode;
        OnCommand(command, [this, m] { SetKeyerSampleMode(m); });
        OnUpdate(command, [m](ui::CmdUI &ui) { ui.SetCheck(keyer::GetToolState().SampleMode == m); });
    }
    OnCommand(ID_SPILL_SOLID, [this] { ReplaceSpill(CHROMA_SPILL_SOLID, -1); });
    // The colour is read when the command runs, not at registration, so it follows later changes
    // of the option.
    OnCommand(ID_SPILL_LAST,
              [this] { ReplaceSpill(CHROMA_SPILL_SOLID, LONG(GetOptions().KeyerSpillSuppressColor)); });
    OnCommand(ID_SPILL_COMPLEMENT, [this] { ReplaceSpill(CHROMA_SPILL_COMPLEMENT, 0); });
    OnCommand(ID_SPILL_DEFOCUS, [this] { ReplaceSpill(CHROMA_SPILL_DEFOCUS, 0); });
    for (int algorithm = 0; algorithm < kAlgorithms; ++algorithm)
        OnCommand(ID_ALGORITHM_STANDARD + UINT(algorithm), [this, algorithm] { SetKeyingAlgorithm(algorithm); });

    OnCommand(ID_ZOOM_IN, [this] { ZoomPreview(1); });
    OnCommand(ID_ZOOM_OUT, [this] { ZoomPreview(-1); });
    OnCommand(ID_ZOOM_RESET, [this] { ResetPreviewZoom(); });
    for (UINT id : {ID_ZOOM_IN, ID_ZOOM_OUT, ID_ZOOM_RESET})
        OnUpdate(id, [this](ui::CmdUI &ui) {
            // The same condition as in previewTargets: a selection, or the top cell when the
            // layout is not the arranging one. Change both together, or the commands will be
            // enabled with nothing to act on.
            ui.Enable(m_list->GetMarkedCount() > 0 || (!m_cellLayout.Arrange && m_list->GetCellCount() > 0));
        });
    for (UINT i = 0; i < std::size(kPanSteps); ++i) {
        const auto [dx, dy] = kPanSteps[i];
        OnCommand(ID_PAN_LEFT + i, [this, dx = dx, dy = dy] { PanPreview(dx, dy); });
    }

    // Tests the tool and the selection again when the command runs and beeps if either is lacking.
    // The handlers below copy this lambda, so it may hold nothing but this.
    const auto withSelection = [this](const std::function<void()> &step) {
        if (m_tool == ToolChromaKey && hasSelection())
            step();
        else
            ui::MessageBeep();
    };
    OnCommand(ID_EDIT_COPY, [this, withSelection] {
        // Takes the key of the first selected image in cell order. front() needs a list that is
        // not empty, which withSelection has just checked.
        withSelection([this] { m_keyerClipboard = m_document->GetImageChromaKey(setOfKind(2).front()); });
    });
    OnCommand(ID_EDIT_PASTE, [this, withSelection] {
        withSelection([this] {
            for (const CString &id : setOfKind(2)) {
                // The copied key replaces the image's settings except for its protect and garbage
                // areas, which belong to the individual picture and are put back from its own key.
                ChromaKeyParameters key = m_keyerClipboard;
                const ChromaKeyParameters own = m_document->GetImageChromaKey(id);
                key.Opaque = own.Opaque;
                key.Garbage = own.Garbage;
                m_document->SetImageChromaKey(id, key);
            }
            // Closed once after the loop, so a paste onto several images is undone in one go.
            m_document->CloseUndoStep();
        });
    });
    for (UINT id : {ID_EDIT_COPY, ID_EDIT_PASTE})
        OnUpdate(id, [this](ui::CmdUI &ui) { ui.Enable(m_tool == ToolChromaKey && hasSelection()); });
    OnCommand(ID_EDIT_UNDO, [this] {
        if (m_tool == ToolChromaKey && m_document->CanUndo())
            m_document->Undo();
        else
            ui::MessageBeep();
    });
    OnCommand(ID_EDIT_REDO, [this] {
        if (m_tool == ToolChromaKey && m_document->CanRedo())
            m_document->Redo();
        else
            ui::MessageBeep();
    });
    OnUpdate(ID_EDIT_UNDO, [this](ui::CmdUI &ui) { ui.Enable(m_tool == ToolChromaKey && m_document->CanUndo()); });
    OnUpdate(ID_EDIT_REDO, [this](ui::CmdUI &ui) { ui.Enable(m_tool == ToolChromaKey && m_document->CanRedo()); });
}

// Remembers under the new mode which mode it was entered from; keyerRButtonDown uses this to
// toggle back. Going from mode 0 to mode 2 stores 0 in slot 2. The broadcast comes after the state
// is set, since cells are redrawn from the shared tool state. The tool is selected even if the
// mode stays the same.
void CImagesView::SetKeyerViewMode(int mode)
{
    keyer::ToolState &state = keyer::GetToolState();
    if (mode != state.ViewMode) {
        m_previousViewModes[size_t(mode)] = state.ViewMode;
        state.ViewMode = mode;
        AppChannel().Broadcast(KeyerViewChange());
    }
    SetTool(ToolChromaKey);
}

// Switches to the tool and redraws even if the operation is already the current one; the rest is
// the change of operation itself.
void CImagesView::SetKeyerOperation(int operation)
{
    SetTool(ToolChromaKey);
    m_list->RedrawCtlNow();
    keyer::ToolState &state = keyer::GetToolState();
    if (operation == state.Operation)
        return;
    // Auto compute and spill picking share one cache of preview profiles, so leaving either must
    // empty it. Otherwise the next of the two would show the other's results.
    if (state.Operation == keyer::OpAutoCompute || state.Operation == keyer::OpPickSpill)
        m_previewProfiles.clear();
    if (operation == keyer::OpAutoCompute || operation == keyer::OpPickSpill) {
        // The preview starts from neutral values for auto compute and from the stored option for
        // spill picking; the values events then change them.
        if (operation == keyer::OpAutoCompute)
            m_autoForeground = m_autoBackground = 0;
        else
            m_spillColour = GetOptions().KeyerSpillSuppressColor;
        for (const CString &id : setOfKind(2))
            InvalidateImage(id);
    }
    state.Operation = operation;
    // Sent after the new operation is stored, so listeners that read the tool state see the new
    // one.
    AppChannel().Broadcast(KeyerOpChange());
}

void CImagesView::SetKeyerSampleMode(int mode)
{
    keyer::GetToolState().SampleMode = mode;
    SetTool(ToolChromaKey);
}

// Changes the method, the switch and the profile in the image's current key and leaves the rest,
// areas included, as it was. It does not close the undo step; the callers do so after their whole
// batch or stroke.
void CImagesView::storeProfileKey(const CString &imageId, const std::string &profile)
{
    ChromaKeyParameters key = m_document->GetImageChromaKey(imageId);
    key.Method = ChromaKeyParameters::ProfileKey;
    key.IsOn = 1;
    key.Profile = profile;
    m_document->SetImageChromaKey(imageId, key);
}

// Sets the spill replacement in the profile of each selected image, as one undo step. The colour
// counts for the solid kind alone.
void CImagesView::ReplaceSpill(int kind, LONG colour)
{
    // While spill picking is active the cells show preview profiles instead of the stored ones, so
    // it is ended first to let the new setting show.
    if (keyer::GetToolState().Operation == keyer::OpPickSpill)
        SetKeyerOperation(keyer::OpNone);
    const IdList ids = setOfKind(2);
    if (ids.isEmpty())
        return;
    const ComPtr<IChromaKeyerTuning> k = keyer::CreateKeyer();
    for (const CString &id : ids) {
        // One keyer serves the whole loop. Loading the image's own profile before the change and
        // taking it out afterwards keeps the settings of one image from being written to the next.
        keyer::PutProfile(k.get(), m_document->GetImageChromaKey(id).Profile);
        if (kind == CHROMA_SPILL_SOLID)
            ComCheck(k->SetSpillSolidColour(colour));
        else if (kind == CHROMA_SPILL_COMPLEMENT)
            ComCheck(k->SetSpillComplement());
        else
            ComCheck(k->SetSpillDefocus());
        storeProfileKey(id, keyer::TakeProfile(k.get()));
    }
    m_document->CloseUndoStep();
}

void CImagesView::SetKeyingAlgorithm(int algorithm)
{
    const IdList ids = setOfKind(2);
    if (ids.isEmpty())
        return;
    const ComPtr<IChromaKeyerTuning> k = keyer::CreateKeyer();
    for (const CString &id : ids) {
        ComCheck(k->SetAlgorithm(algorithm));
        keyer::PutProfile(k.get(), m_document->GetImageChromaKey(id).Profile);
        // Set again after the profile is loaded, so that the chosen algorithm holds whatever the
        // profile brought with it.
        ComCheck(k->SetAlgorithm(algorithm));
        storeProfileKey(id, keyer::TakeProfile(k.get()));
    }
    m_document->CloseUndoStep();
}

// ---- Preview zoom and pan ----

IdList CImagesView::previewTargets() const
{
    // The selected images, or with no selection the image of the top cell, unless the layout is
    // the arranging one. The list can be empty, in which case zoom and pan do nothing.
    IdList ids = setOfKind(2);
    if (ids.isEmpty() && !m_cellLayout.Arrange && m_list->GetTopIndex() < m_list->GetCellCount())
        ids.append(GetCellText(m_list->GetTopIndex()));
    return ids;
}

CImagesView::PreviewZoom CImagesView::GetPreviewZoom(const CString &imageId) const
{
    // Looks up without inserting, so images that were not zoomed or panned get the default values
    // and no entry in the map.
    const auto found = m_previewZooms.find(imageId);
    return found == m_previewZooms.end() ? PreviewZoom() : found->second;
}

void CImagesView::redrawImageNow(const CString &imageId)
{
    const auto found = m_cells.find(imageId);
    if (found != m_cells.end())
        m_list->RedrawCellNow(COwnerCellCtl::CELLREF::ById(found->second));
}

// Zooms the targets together or not at all. The first pass checks the limits for each image before
// the second changes anything, so the images keep their zoom differences. If one stands at 9.98, a
// step to 10.02 passes the limit of 10 and none of them moves.
void CImagesView::ZoomPreview(int steps)
{
    const IdList ids = previewTargets();
    for (const CString &id : ids) {
        const double zoom = GetPreviewZoom(id).zoom + steps * kZoomStep;
        if (zoom < kZoomMin || zoom > kZoomMax)
            return;
    }
    for (const CString &id : ids) {
        m_previewZooms[id].zoom += steps * kZoomStep;
        redrawImageNow(id);
    }
}

void CImagesView::PanPreview(int dx, int dy)
{
    for (const CString &id : previewTargets()) {
        // Creates a default entry on first use. The offset has no limit here, so a preview can be
        // pushed right out of its cell.
        PreviewZoom &entry = m_previewZooms[id];
        entry.panX += dx * kPanStep;
        entry.panY += dy * kPanStep;
        redrawImageNow(id);
    }
}

void CImagesView::ResetPreviewZoom()
{
    for (const CString &id : previewTargets()) {
        m_previewZooms[id] = PreviewZoom();
        redrawImageNow(id);
    }
}

// Gives the rectangle in which the picture is shown, in the coordinates of the cell passed in. The
// picture is fitted into the picture area, scaled about the area's centre and then shifted by the
// pan as a share of the scaled size. It is empty if there is no picture, and it can reach beyond
// the picture area when zoomed.
QRect CImagesView::PreviewRect(const CString &imageId, const CRect &cell)
{
    const IBitmapPtr picture = m_document->GetImagePicture(imageId, kUnkeyedCellPicture);
    if (!picture)
        return QRect();
    const QSize size = sizeOf(picture.get());
    const QRect area = pictureArea(cell);
    const QRect fitted = FitSizeInside(area, size.width(), size.height());
    const PreviewZoom z = GetPreviewZoom(imageId);
    const double w = fitted.width() * z.zoom;
    const double h = fitted.height() * z.zoom;
    const QPointF centre = QRectF(area).center();
    // For an area of 400 by 300 at the origin, filled by the picture, with zoom 2 and panX 0.1, w
    // is 800 and h is 600. The left edge is 200 - 400 + 80 = -120 and the top is 150 - 300 = -150.
    return QRectF(centre.x() - w / 2 + z.panX * w, centre.y() - h / 2 + z.panY * h, w, h).toRect();
}

// ---- Previews ----

std::string CImagesView::PreviewProfile(const CString &imageId)
{
    const auto found = m_previewProfiles.find(imageId);
    if (found != m_previewProfiles.end())
        return found->second;
    ui::WaitCursor wait;
    const ComPtr<IChromaKeyerTuning> k = keyer::CreateKeyer();
    const int operation = keyer::GetToolState().Operation;
    if (operation == keyer::OpAutoCompute) {
        const IBitmapPtr picture = m_document->GetImagePicture(imageId, kUnkeyedCellPicture);
        ComPtr<IBitmapSampler> sampler;
        // Without a picture or a sampler this step is skipped and the fresh keyer's own profile is
        // cached instead.
        if (picture && SUCCEEDED(picture.query(sampler)) && sampler)
            k->AutoCompute(sampler.get(), m_autoBackground, m_autoForeground);
    } else if (operation == keyer::OpPickSpill) {
        const ChromaKeyParameters key = m_document->GetImageChromaKey(imageId);
        // A spill colour is laid over an existing profile key. An image without one gets the fresh
        // keyer's profile.
        if (key.IsOn && key.Method == ChromaKeyParameters::ProfileKey) {
            keyer::PutProfile(k.get(), key.Profile);
            k->SetSpillSolidColour(LONG(m_spillColour));
        }
    }
    return m_previewProfiles[imageId] = keyer::TakeProfile(k.get());
}

// Returns the picture as the cell should show it. While auto compute, spill picking or fine tuning
// is active, the pending profile replaces the stored one in a local copy of the key, so the
// document stays unchanged until the values are applied.
IBitmapPtr CImagesView::keyedPicture(const CString &imageId, IBitmap *picture)
{
    ChromaKeyParameters key = m_document->GetImageChromaKey(imageId);
    if (!key.IsOn)
        return IBitmapPtr(picture);
    const int operation = keyer::GetToolState().Operation;
    if (operation == keyer::OpAutoCompute || operation == keyer::OpPickSpill) {
        key.Method = ChromaKeyParameters::ProfileKey;
        key.Profile = PreviewProfile(imageId);
    } else if (operation == keyer::OpFineTune) {
        key.Method = ChromaKeyParameters::ProfileKey;
        key.Profile = m_tmpProfile;
    }
    // Keying alters the bitmap, so it runs on a copy and the document's picture stays unkeyed for
    // sampling. If the copy or the keying fails, the plain picture is shown.
    IBitmapPtr copy = CreateBitmapObject();
    if (!copy || FAILED(copy->CopyFrom(picture)) || !ApplyChromaKey(copy.get(), key, m_document->GetImageRotation(imageId)))
        return IBitmapPtr(picture);
    return copy;
}

// ---- Events from the bar and the document ----

bool CImagesView::keyerEvent(Event &event)
{
    const auto redrawSelectedLater = [this] {
        // The search for the next mark starts one past the current cell; starting at the cell
        // itself would find it again without end.
        for (auto cell = m_list->GetFirstMarkedCell(); cell.index != -1; cell = m_list->GetNextMarkedCell(cell.index + 1))
            m_list->RedrawCellAfter(cell.index, kPreviewRedraw);
    };
    const auto storeForSelected = [this](const std::function<std::string(const CString &)> &profileOf) {
        for (const CString &id : setOfKind(2)) {
            ChromaKeyParameters key;
            key.Method = ChromaKeyParameters::ProfileKey;
            key.IsOn = 1;
            key.Profile = profileOf(id);
            m_document->SetImageChromaKey(id, key);
        }
        m_document->CloseUndoStep();
    };
    if (auto *tmp = EventAs<TmpKeyer>(event)) {
        if (tmp->apply) {
            const std::string profile = tmp->profile;
            storeForSelected([&profile](const CString &) { return profile; });
        } else {
            // keyedPicture reads this profile while fine tuning is the operation, so the selected
            // cells show it before it is applied.
            if (tmp->profile != m_tmpProfile)
                m_tmpProfile = tmp->profile;
            redrawSelectedLater();
        }
        return true;
    }
    if (auto *values = EventAs<KeyerAutoComputeValues>(event)) {
        if (values->apply) {
            // Applies what the preview showed: the cached profile, or one computed now from the
            // values of the last event without the apply flag. The operation must still be auto
            // compute, because PreviewProfile chooses its work by it.
            storeForSelected([this](const CString &id) { return PreviewProfile(id); });
        } else {
            // The cache is dropped just when a value has changed, as recomputing the profiles can
            // take long enough to need a wait cursor.
            if (values->foreground != m_autoForeground || values->background != m_autoBackground) {
                m_autoForeground = values->foreground;
                m_autoBackground = values->background;
                m_previewProfiles.clear();
            }
            redrawSelectedLater();
        }
        return true;
    }
    if (auto *spill = EventAs<KeyerSpillSuppressColorValues>(event)) {
        if (spill->apply) {
            storeForSelected([this](const CString &id) { return PreviewProfile(id); });
        } else {
            if (spill->colour != m_spillColour) {
                m_spillColour = spill->colour;
                m_previewProfiles.clear();
            }
            redrawSelectedLater();
        }
        return true;
    }
    if (auto *replaced = EventAs<ImageReplacedEvent>(event)) {
        // An auto computed profile comes from the picture's own pixels, so it is out of date once
        // the picture is replaced.
        m_previewProfiles.erase(replaced->id);
        return false;
    }
    if (auto *removed = EventAs<ImageRemovedEvent>(event)) {
        m_previewZooms.erase(removed->id);
        m_previewProfiles.erase(removed->id);
        return false;
    }
    return false;
}

// ---- Mouse ----

void CImagesView::keyerLButtonDown(int index, const CRect &cell, UINT flags, CPoint point)
{
    const CString id = GetCellText(index);
    const QRect preview = PreviewRect(id, cell);
    const bool ctrl = flags & MK_CONTROL;
    const bool shift = flags & MK_SHIFT;
    const bool alt = imagesview::altHeld();
    // Both rectangles are tested because a zoomed preview can extend past the picture area, while
    // a small one leaves part of the area empty.
    if (contains(pictureArea(cell), point) && contains(preview, point) && (ctrl || shift)) {
        if (shift) {
            ChromaKeyParameters key = m_keyerClipboard;
            const ChromaKeyParameters own = m_document->GetImageChromaKey(id);
            // A plain Shift paste keeps the image's own areas. Ctrl adds the copied protect areas
            // and Alt the copied garbage areas, so Shift, Ctrl and Alt together paste the whole
            // key.
            if (!ctrl)
                key.Opaque = own.Opaque;
            if (!alt)
                key.Garbage = own.Garbage;
            m_document->SetImageChromaKey(id, key);
            m_document->CloseUndoStep();
        } else {
            m_keyerClipboard = m_document->GetImageChromaKey(id);
        }
        m_suppressClick = true;
        return;
    }
    if (!m_list->GetCellMark(index))
        return;
    if (alt) {
        m_panning = true;
        m_panId = id;
        m_panPoint = point;
    } else if (contains(preview, point)) {
        beginSampling(id, cell, point, flags);
    }
}

// Starts one of three kinds of sampling. A marquee waits for the button to come up, continuous
// sampling sends a sample now and more as the mouse moves, and a click sends a single sample and
// is finished.
void CImagesView::beginSampling(const CString &imageId, const CRect &cell, CPoint point, UINT flags)
{
    if (m_document->IsImageMissing(imageId))
        return;
    const keyer::ToolState &state = keyer::GetToolState();
    m_sampleId = imageId;
    // The cell's rectangle at the time of the press is kept, because later mouse points are mapped
    // to the picture through it.
    m_sampleCell = cell;
    // The area operations need a box, so they draw a marquee whatever the sample mode is.
    const bool area = state.Operation == keyer::OpOpaqueArea || state.Operation == keyer::OpGarbageArea;
    if (area || state.SampleMode == keyer::SampleMarquee) {
        m_sampling = true;
        // Without Ctrl the shape starts as an ellipse; keyerKey flips it during the drag.
        m_marquee = {true, !(flags & MK_CONTROL), point, point};
        redrawImageNow(imageId);
        return;
    }
    if (state.SampleMode == keyer::SampleContinuous) {
        m_sampling = true;
        // Reset first, so that on release the flag tells whether this stroke sent a sample. The
        // undo step stays open until then, which makes the whole stroke one step.
        m_sampleSent = false;
        sendSample(point, point);
        if (isAdjustment(state.Operation)) {
            // An adjustment goes on working while the mouse rests, because OnTimer applies the
            // last sample again.
            SetTimer(kSampleTimer, kSampleRepeat);
            m_repeating = true;
        }
        return;
    }
    sendSample(point, point);
    m_document->CloseUndoStep();
}

// A pan takes precedence over sampling. With a marquee active the move just drags its corner; in
// continuous mode it sends another sample if the point is on the visible preview.
void CImagesView::keyerMouseMove(UINT, CPoint point)
{
    if (m_panning) {
        const auto found = m_cells.find(m_panId);
        if (found == m_cells.end())
            return;
        const int index = m_list->ResolveIndex(COwnerCellCtl::CELLREF::ById(found->second));
        // GetCellRect counts from the top cell, hence the subtraction.
        const QRect preview = PreviewRect(m_panId, m_list->GetCellRect(index - m_list->GetTopIndex()));
        if (preview.width() > 0 && preview.height() > 0) {
            PreviewZoom &entry = m_previewZooms[m_panId];
            // The distance is divided by the preview's size because PreviewRect multiplies it
            // back, so the picture keeps pace with the pointer. Moving 40 pixels on a preview 800
            // wide adds 0.05, which is 40 pixels again.
            entry.panX += double(point.x - m_panPoint.x) / preview.width();
            entry.panY += double(point.y - m_panPoint.y) / preview.height();
            redrawImageNow(m_panId);
        }
        // Each move is measured from the previous point, since the pan adds up in the map.
        m_panPoint = point;
        return;
    }
    if (!m_sampling)
        return;
    if (m_marquee.active) {
        setMarqueePoint(point);
        return;
    }
    const keyer::ToolState &state = keyer::GetToolState();
    if (state.SampleMode != keyer::SampleContinuous || state.Operation == keyer::OpOpaqueArea ||
        state.Operation == keyer::OpGarbageArea)
        return;
    if (contains(pictureArea(m_sampleCell), point) && contains(PreviewRect(m_sampleId, m_sampleCell), point))
        sendSample(point, point);
}

void CImagesView::setMarqueePoint(CPoint point)
{
    if (point == m_marquee.current)
        return;
    m_marquee.current = point;
    redrawImageNow(m_sampleId);
}

// Ends whatever the press began. The pan and the repeat timer are stopped before the sampling
// test, as a pan runs without the sampling flag. A marquee then becomes an area or one sample, and
// an open stroke is closed as an undo step.
void CImagesView::keyerLButtonUp(CPoint point)
{
    m_panning = false;
    if (m_repeating) {
        KillTimer(kSampleTimer);
        m_repeating = false;
    }
    if (!m_sampling)
        return;
    m_sampling = false;
    if (m_marquee.active) {
        m_marquee.current = point;
        // Copied because endMarquee resets the active marquee before its points are used.
        const Marquee marquee = m_marquee;
        endMarquee(false);
        const int operation = keyer::GetToolState().Operation;
        if (operation == keyer::OpOpaqueArea || operation == keyer::OpGarbageArea) {
            const QRect preview = PreviewRect(m_sampleId, m_sampleCell);
            if (preview.width() > 0 && preview.height() > 0) {
                const auto thousandths = [](int v, int origin, int length) {
                    // Turns a mouse position into thousandths of the preview. With a left edge of
                    // 100 and a width of 400, x = 300 gives 500, while x = 50 gives -125 and is
                    // clamped to 0, so a box dragged past the edge ends at the edge.
                    return LONG(std::clamp(std::lround((v - origin) * kThousandths / length), 0L, long(kThousandths)));
                };
                ChromaKeyArea box;
                box.Shape = marquee.ellipse ? 1 : 0;
                box.Left = thousandths(std::min(marquee.start.x, marquee.current.x), preview.left(), preview.width());
                box.Right = thousandths(std::max(marquee.start.x, marquee.current.x), preview.left(), preview.width());
                box.Top = thousandths(std::min(marquee.start.y, marquee.current.y), preview.top(), preview.height());
                box.Bottom = thousandths(std::max(marquee.start.y, marquee.current.y), preview.top(), preview.height());
                // The box is added to the areas already there, and to the sampled image alone, not
                // to the rest of the selection.
                ChromaKeyParameters key = m_document->GetImageChromaKey(m_sampleId);
                (operation == keyer::OpOpaqueArea ? key.Opaque : key.Garbage).push_back(box);
                m_document->SetImageChromaKey(m_sampleId, key);
                m_document->CloseUndoStep();
            }
        } else {
            // Cleared so that a marquee that yields no sample does not close an undo step below.
            m_sampleSent = false;
            sendSample(marquee.start, marquee.current);
        }
    }
    if (m_sampleSent) {
        m_document->CloseUndoStep();
        m_sampleSent = false;
    }
}

void CImagesView::endMarquee(bool keepSampling)
{
    if (!m_marquee.active)
        return;
    m_marquee.active = false;
    m_sampling = keepSampling;
    // Drawn again without the marquee, which removes the box from the cell.
    redrawImageNow(m_sampleId);
}

// The modifiers choose the view mode, and asking for the mode already shown goes back to the one
// before it. From the keyed view a plain right click shows mode 0, and a second one returns to the
// keyed view.
void CImagesView::keyerRButtonDown(UINT flags)
{
    const bool ctrl = flags & MK_CONTROL;
    const bool shift = flags & MK_SHIFT;
    int mode = ctrl && shift ? keyer::ViewKeyed : ctrl ? keyer::ViewMatte : shift ? keyer::ViewOnBackground : 0;
    if (mode == keyer::GetToolState().ViewMode)
        mode = m_previousViewModes[size_t(mode)];
    SetKeyerViewMode(mode);
}

// Returns true if the key was used. Escape and Ctrl count during a marquee, the zoom and pan keys
// with Alt; the rest is left to the caller.
bool CImagesView::keyerKey(UINT vk, bool alt)
{
    if (vk == VK_ESCAPE && m_marquee.active) {
        // This clears the sampling flag too, so releasing the button afterwards adds no area and
        // sends no sample.
        endMarquee(false);
        return true;
    }
    if (vk == VK_CONTROL && m_marquee.active) {
        m_marquee.ellipse = !m_marquee.ellipse;
        redrawImageNow(m_sampleId);
        return true;
    }
    if (!alt)
        return false;
    switch (vk) {
    case VK_PRIOR:
        // Page Up zooms out and Page Down zooms in.
        ZoomPreview(-1);
        return true;
    case VK_NEXT:
        ZoomPreview(1);
        return true;
    case VK_HOME:
        ResetPreviewZoom();
        return true;
    case VK_LEFT:
        PanPreview(-1, 0);
        return true;
    case VK_RIGHT:
        PanPreview(1, 0);
        return true;
    case VK_UP:
        PanPreview(0, -1);
        return true;
    case VK_DOWN:
        PanPreview(0, 1);
        return true;
    default:
        return false;
    }
}

// ---- Samples ----

bool CImagesView::sendSample(CPoint from, CPoint to)
{
    if (m_document->IsImageMissing(m_sampleId))
        return false;
    const QRect preview = PreviewRect(m_sampleId, m_sampleCell);
    if (preview.isEmpty() || (!contains(preview, from) && !contains(preview, to)))
        return false;
    const IBitmapPtr picture = m_document->GetImagePicture(m_sampleId, kUnkeyedCellPicture);
    ComPtr<IBitmapSampler> sampler;
    if (!picture || FAILED(picture.query(sampler)) || !sampler)
        return false;
    const QSize size = sizeOf(picture.get());
    // Multiplies before dividing, so whole numbers lose little: for a preview at 100, 400 wide,
    // and a picture 1200 wide, x = 150 maps to 50 * 1200 / 400 = 150.
    const auto mapX = [&](int x) { return (x - preview.left()) * size.width() / preview.width(); };
    const auto mapY = [&](int y) { return (y - preview.top()) * size.height() / preview.height(); };
    const int x1 = mapX(from.x), x2 = mapX(to.x), y1 = mapY(from.y), y2 = mapY(to.y);
    // The right and bottom edges lie one past the last pixel, so a click with equal points still
    // covers one pixel, such as 150 to 151. Clamping cuts off the part of a marquee that lies
    // outside the picture.
    const CRect rect(std::clamp(std::min(x1, x2), 0, size.width()), std::clamp(std::min(y1, y2), 0, size.height()),
                     std::clamp(std::max(x1, x2) + 1, 0, size.width()),
                     std::clamp(std::max(y1, y2) + 1, 0, size.height()));
    Variant sample;
    // Compared with S_OK and not tested with FAILED, so S_FALSE also counts as no sample.
    if (sampler->GetSample(&rect, &sample) != S_OK)
        return false;
    m_sample = std::move(sample);
    applySample();
    m_sampleSent = true;
    return true;
}

// Applies the last sample to each selected image, though it was taken from one of them. The undo
// step is left open for the mouse methods to close, so repeated calls from the timer fall into the
// same step.
void CImagesView::applySample()
{
    const IdList ids = setOfKind(2);
    if (ids.isEmpty())
        return;
    // The event carries a pointer to this local copy, so a receiver that needs the sample later
    // must copy it.
    const Variant copy(m_sample);
    m_document->RaiseEvent(KeyerSendSample(&copy));
    const int operation = keyer::GetToolState().Operation;
    // These operations do not alter stored profiles here; for them the sample goes out through the
    // event alone.
    if (operation == keyer::OpNone || operation == keyer::OpAutoCompute || operation == keyer::OpFineTune ||
        operation == keyer::OpPickSpill)
        return;
    const ComPtr<IChromaKeyerTuning> k = keyer::CreateKeyer();
    for (const CString &id : ids) {
        // Each image's own profile is the starting point, so the same sample adjusts different
        // keys separately.
        keyer::PutProfile(k.get(), m_document->GetImageChromaKey(id).Profile);
        ComCheck(runOperation(k.get(), operation, m_sample));
        storeProfileKey(id, keyer::TakeProfile(k.get()));
    }
}

void CImagesView::OnTimer(UINT_PTR id)
{
    // A timer message already in the queue can still arrive after KillTimer, so the flag is tested
    // as well.
    if (id == kSampleTimer && m_repeating)
        applySample();
}

// ---- Drawing ----

void CImagesView::drawMarquee(CDC &dc, int index, const CRect &cell)
{
    if (!m_marquee.active || GetCellText(index) != m_sampleId)
        return;
    // The marquee's points are in the grid's coordinates; the cell is drawn at `cell`.
    const QPoint offset = QPoint(cell.left, cell.top) - QPoint(m_sampleCell.left, m_sampleCell.top);
    // Normalized because a drag up or to the left gives a negative width or height.
    const QRect box = QRect(m_marquee.start.toQPoint(), m_marquee.current.toQPoint()).normalized().translated(offset);
    QPainter &p = *GetDCPainter(dc.GetSafeHdc());
    // The painter belongs to the device context and goes on being used, so its mode, pen and brush
    // are restored at the end.
    p.save();
    // Inverts the pixels beneath, which keeps the line visible on light and dark pictures.
    p.setCompositionMode(QPainter::RasterOp_NotDestination);
    // Width 0 makes a cosmetic pen, one pixel wide under any scaling.
    QPen dotted(Qt::black, 0);
    dotted.setDashPattern({1, 1});
    p.setPen(dotted);
    p.setBrush(Qt::NoBrush);
    if (m_marquee.ellipse)
        p.drawEllipse(box);
    else
        p.drawRect(box);
    p.restore();
}
