// CImagesView, part 4: the mouse on the grid for each tool: crop moves and Shift zooming with the
// crop tool, head and feet marks with the height tool, and drag and drop of the selected images.
#include "images/view/imagesview.h"

#include "document/document.h"
#include "foundation/events/events.h"
#include "images/view/imagesviewinput.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/window/wnd.h"

#include <cmath>

namespace {

// Crop offsets and scale are kept in hundredths, marks in steps of 1/200.
constexpr double kHundredths = 100;
constexpr double kMarkSteps = 200;
constexpr double kCropLimit = 1.5;
constexpr double kMinScale = 0.15;
constexpr double kMaxScale = 5;
// A wheel notch (120) makes two scale steps.
constexpr int kWheelStep = -60;

// To hundredths, halves away from zero.
double roundHundredths(double v)
{
    return std::round(v * kHundredths) / kHundredths;
}

// Toward zero, to steps of 1 / `steps`.
double truncSteps(double v, double steps)
{
    // Truncation lets the result lag behind the mouse until a full step is reached: 0.038 in steps
    // of 1/200 is 7.6 steps, giving 7 / 200 = 0.035.
    return std::trunc(v * steps) / steps;
}

// The crop with new offsets, when both are within the limits; else unchanged.
void setCropOffsets(CImageCropScale &crop, double x, double y)
{
    x = roundHundredths(x);
    y = roundHundredths(y);
    // Both offsets are taken or neither is: x = 1.51 with y = 0.2 leaves y as it was too. Rounding
    // comes first, so 1.504 counts as 1.5 and still passes.
    if (std::abs(x) <= kCropLimit && std::abs(y) <= kCropLimit) {
        crop.x = x;
        crop.y = y;
    }
}

// The crop with a new scale, when within the limits; else unchanged.
void setCropScale(CImageCropScale &crop, double scale)
{
    scale = roundHundredths(scale);
    if (scale >= kMinScale && scale <= kMaxScale)
        crop.scale = scale;
}

// Sets the mark to `position` when 0 < position <= 1; answers whether it did.
bool setMarkPosition(CImageMarks &marks, bool head, double position)
{
    // Zero is refused as well, so a position that truncSteps cut down to 0 leaves the old mark
    // standing instead of storing one at the very bottom.
    if (position <= 0 || position > 1)
        return false;
    (head ? marks.head : marks.feet) = position;
    return true;
}

bool operator!=(const CImageCropScale &a, const CImageCropScale &b)
{
    return a.x != b.x || a.y != b.y || a.scale != b.scale;
}

bool contains(const CRect &r, CPoint p)
{
    return r.toQRect().contains(p.toQPoint());
}

} // namespace

// ---- Operations on the selected images ----

void CImagesView::MoveCrop(int dx, int dy)
{
    // The arguments are hundredths of the offset's unit, so dx = 3 adds 0.03. An image whose new
    // offsets pass the limit gets its unchanged crop written back.
    for (const CString &id : setOfKind(2)) {
        if (m_document->IsImageMissing(id))
            continue;
        CImageCropScale crop = m_document->GetImageCropScale(id, m_viewName);
        setCropOffsets(crop, crop.x + dx / kHundredths, crop.y + dy / kHundredths);
        m_document->SetImageCropScale(id, crop, m_viewName);
    }
}

void CImagesView::ZoomCrop(int n)
{
    for (const CString &id : setOfKind(2)) {
        if (m_document->IsImageMissing(id))
            continue;
        CImageCropScale crop = m_document->GetImageCropScale(id, m_viewName);
        setCropScale(crop, crop.scale + n / kHundredths);
        m_document->SetImageCropScale(id, crop, m_viewName);
    }
    // dragZoom subtracts this total from the zoom the mouse position calls for. Steps made here
    // during a Shift drag therefore count as part of that drag.
    m_zoomTotal += n / kHundredths;
}

void CImagesView::NudgeMark(bool head, int n)
{
    for (const CString &id : setOfKind(2)) {
        if (m_document->IsImageMissing(id))
            continue;
        CImageMarks marks = m_document->GetImageMarks(id);
        const std::optional<double> &mark = head ? marks.head : marks.feet;
        // A positive n lowers the mark: 0.5 with n = 1 becomes 0.495. A missing mark counts as 0,
        // so only a negative n can create one, the first step placing it at 0.005.
        if (setMarkPosition(marks, head, mark.value_or(0) - n / kMarkSteps))
            m_document->SetImageMarks(id, marks);
    }
}

void CImagesView::dragCrop(int dx, int dy)
{
    for (const CString &id : setOfKind(2)) {
        if (m_document->IsImageMissing(id))
            continue;
        const QRect d = displayedPicture(id, m_dragCell);
        if (d.isEmpty())
            continue;
        // The mouse distance becomes a fraction of this image's own displayed size, so one drag
        // can shift differently shaped images by different amounts. For example, 37 pixels on a
        // width of 200 give 0.185, cut to 0.18.
        const double fx = truncSteps(dx / double(d.width()), kHundredths);
        const double fy = truncSteps(dy / double(d.height()), kHundredths);
        const ORIGINAL &original = m_originals[id];
        const CImageCropScale current = m_document->GetImageCropScale(id, m_viewName);
        CImageCropScale crop = current;
        // The distance is counted from the press and added to the offsets kept in m_originals, not
        // to the current ones; otherwise each mouse move would add the whole distance again. Past
        // a limit the crop keeps its last accepted offsets and is not clamped to the limit.
        setCropOffsets(crop, original.cropX + fx, original.cropY + fy);
        if (crop != current)
            m_document->SetImageCropScale(id, crop, m_viewName);
    }
}

void CImagesView::dragZoom(int dx, int dy)
{
    const CRect &r = m_dragCell;
    // An empty cell would make the divisor below zero.
    if ((dx == 0 && dy == 0) || r.IsRectEmpty())
        return;
    // Horizontal and vertical distances are weighed against the cell's half diagonal, and the sine
    // of the angle gives the sign: down enlarges, up shrinks, purely sideways asks for no zoom. In
    // a 100 by 100 cell, dy = 50 and dx = 0 give 25 / 70.7 = 0.354, halved to 0.177. With a total
    // of 0 the step is 0.17; at dy = 60 the target is 0.212, so the next step is only 0.04.
    const double reach = std::hypot(dy / 2.0, double(dx)) / std::hypot(r.Height() / 2.0, r.Width() / 2.0);
    const double angle = std::atan2(double(dy), double(dx));
    const double step = truncSteps(reach * std::sin(angle) * 0.5 - m_zoomTotal, kHundredths);
    if (step == 0)
        return;
    for (const CString &id : setOfKind(2)) {
        if (m_document->IsImageMissing(id))
            continue;
        CImageCropScale crop = m_document->GetImageCropScale(id, m_viewName);
        setCropScale(crop, crop.scale + step);
        m_document->SetImageCropScale(id, crop, m_viewName);
    }
    // One total serves the whole selection. It advances even when an image at its scale limit
    // refused the step.
    m_zoomTotal += step;
}

void CImagesView::setMark(bool head, int y)
{
    const QRect d = displayedPicture(m_pressedId, m_dragCell);
    if (d.isEmpty())
        return;
    // A mark is a fraction of the displayed picture height, measured upward from the bottom of the
    // picture area. With top 10, height 200, a displayed height of 160 and y = 110, it is 100 /
    // 160 = 0.625. Top plus height is used because QRect::bottom() lies one pixel higher.
    const QRect area = pictureArea(m_dragCell);
    const double position = truncSteps((area.top() + area.height() - y) / double(d.height()), kMarkSteps);
    for (const CString &id : setOfKind(2)) {
        if (m_document->IsImageMissing(id))
            continue;
        CImageMarks marks = m_document->GetImageMarks(id);
        if (setMarkPosition(marks, head, position))
            m_document->SetImageMarks(id, marks);
    }
}

void CImagesView::dragMark(bool head, int y, int dy)
{
    const QRect d = displayedPicture(m_pressedId, m_dragCell);
    if (d.isEmpty())
        return;
    const QRect area = pictureArea(m_dragCell);
    for (const CString &id : setOfKind(2)) {
        if (m_document->IsImageMissing(id))
            continue;
        const std::optional<double> &start = head ? m_originals[id].marks.head : m_originals[id].marks.feet;
        // An existing mark moves by the mouse distance from where it was at the press, so it does
        // not jump to the pointer; a downward drag lowers it. An image that had no mark takes the
        // pointer's own position.
        const double position = start ? *start - truncSteps(dy / double(d.height()), kMarkSteps)
                                      : truncSteps((area.top() + area.height() - y) / double(d.height()), kMarkSteps);
        CImageMarks marks = m_document->GetImageMarks(id);
        const std::optional<double> before = head ? marks.head : marks.feet;
        // An empty optional differs from every number, so a first mark passes this test, while a
        // move within the same step writes nothing.
        if (before != position && setMarkPosition(marks, head, position))
            m_document->SetImageMarks(id, marks);
    }
}

void CImagesView::startDrag()
{
    OnDragBegin();
    // The state is set before StartDragDrop so that anything handled during the drag sees it as
    // running. The capture release and the flush match what a normal button release does;
    // OwnerCellMouseMove then resets the state.
    m_dragState = DragRunning;
    StartDragDrop();
    m_list->ReleaseCapture();
    FlushPendingAdditions();
    OnDragEnd();
}

// ---- The grid's mouse callbacks ----

void CImagesView::OwnerCellLButtonDown(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point)
{
    if (index != -1) {
        m_list->setFocus();
        const CString id = GetCellText(index);
        m_document->RaiseEvent(ImageClickEvent(id));
        // With Alt held, the crop and height tools fall through to the last branch, where a press
        // can begin drag and drop instead.
        if ((m_tool == ToolCrop || m_tool == ToolHeight) && !imagesview::altHeld()) {
            m_pressPoint = m_zoomPoint = m_lastPoint = point;
            m_dragCell = cell;
            m_pressedId = id;
            // dragZoom needs a total that starts from zero at each press.
            m_zoomTotal = 0;
            storeOriginal(id);
        } else if (m_tool == ToolChromaKey) {
            keyerLButtonDown(index, cell, flags, point);
        } else if (m_dragEnabled) {
            m_dragState = DragMayStart;
            m_dragCell = cell;
        }
    }
    COwnerCellCtlOwner::OwnerCellLButtonDown(ctl, index, cell, flags, point);
}

void CImagesView::OwnerCellClicked(COwnerCellCtl *ctl, UINT flags, int index)
{
    // The flag swallows a single click and then clears itself.
    if (m_suppressClick) {
        m_suppressClick = false;
        return;
    }
    const bool selected = m_list->GetCellMark(index) != 0;
    if (m_tool == ToolChromaKey) {
        if (!selected)
            COwnerCellCtlOwner::OwnerCellClicked(ctl, flags, index);
        return;
    }
    m_deferred = DeferredClick();
    // A click on an already selected image waits for the button release, so a drag starting from
    // it still carries the selection as it stood.
    if (m_dragState == DragMayStart && m_tool == ToolNone && selected)
        m_deferred = {true, index, flags};
    else
        COwnerCellCtlOwner::OwnerCellClicked(ctl, flags, index);
}

void CImagesView::OwnerCellMouseMove(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point)
{
    // Only the left button drags; the right one belongs to the chroma-key tool.
    if (m_tool == ToolChromaKey && m_list->HasCapture())
        keyerMouseMove(flags, point);
    if (!m_list->HasCapture() || !(flags & MK_LBUTTON) || m_tool == ToolChromaKey) {
        COwnerCellCtlOwner::OwnerCellMouseMove(ctl, index, cell, flags, point);
        return;
    }
    m_lastPoint = point;
    if (m_tool == ToolCrop && m_dragState == DragNone) {
        if (flags & MK_SHIFT)
            dragZoom(point.x - m_zoomPoint.x, point.y - m_zoomPoint.y);
        else
            dragCrop(point.x - m_pressPoint.x, point.y - m_pressPoint.y);
        return;
    }
    if (m_tool == ToolHeight && m_dragState == DragNone) {
        // The half of the cell where the press happened picks head or feet, so crossing the middle
        // during the drag does not switch marks. Moves outside the cell are ignored.
        if (contains(m_dragCell, point))
            dragMark(m_pressPoint.y < (m_dragCell.top + m_dragCell.bottom) / 2, point.y, point.y - m_pressPoint.y);
    } else if (m_dragState == DragMayStart && contains(m_dragCell, point)) {
        startDrag();
    }
    // A first move that already lies outside the pressed cell cancels the pending drag, and the
    // deferred click with it.
    m_dragState = DragNone;
}

void CImagesView::OwnerCellLButtonUp(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point)
{
    if (m_tool == ToolChromaKey)
        keyerLButtonUp(point);
    if (!m_list->HasCapture() || m_tool == ToolChromaKey) {
        COwnerCellCtlOwner::OwnerCellLButtonUp(ctl, index, cell, flags, point);
        return;
    }
    m_list->ReleaseCapture();
    FlushPendingAdditions();
    if (m_tool == ToolCrop && m_dragState == DragNone) {
        m_originals.clear();
        return;
    }
    // The held-back click is delivered only if no move ended the wait and the release is on the
    // same cell.
    if (m_dragState == DragMayStart && m_deferred.set && m_deferred.index == index)
        COwnerCellCtlOwner::OwnerCellClicked(ctl, m_deferred.flags, index);
    m_deferred = DeferredClick();
    m_dragState = DragNone;
}

void CImagesView::OwnerCellLButtonDblClk(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point)
{
    if (index == -1 || m_tool == ToolChromaKey) {
        COwnerCellCtlOwner::OwnerCellLButtonDblClk(ctl, index, cell, flags, point);
        return;
    }
    if (m_tool == ToolHeight) {
        const QRect d = displayedPicture(GetCellText(index), cell);
        if (d.contains(point.toQPoint())) {
            // setMark reads the cell and the pressed image from these members, so they must be set
            // first.
            m_dragCell = cell;
            m_pressedId = GetCellText(index);
            setMark(point.y < d.top() + d.height() / 2, point.y);
        }
    }
    if (flags & MK_CONTROL)
        m_list->SelectCell(index, true);
    m_document->RaiseEvent(ImageDblClickEvent(GetCellText(index)));
}

void CImagesView::OwnerCellMouseWheel(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, short delta,
                                      CPoint point)
{
    if (m_tool == ToolNone) {
        COwnerCellCtlOwner::OwnerCellMouseWheel(ctl, index, cell, flags, delta, point);
    } else if (m_tool == ToolChromaKey) {
        // Deltas smaller than 60 are dropped here, unlike with the crop tool.
        if (const int n = delta / kWheelStep)
            ZoomPreview(n);
    } else if (m_tool == ToolCrop) {
        // Touchpads send small deltas: they are summed until they make a step.
        m_wheelRest += delta;
        const int n = m_wheelRest / kWheelStep;
        // The remainder keeps its sign: two deltas of -40 sum to -80, which makes n = 1 and leaves
        // -20 for the next event.
        m_wheelRest -= n * kWheelStep;
        if (n != 0)
            ZoomCrop(n);
    }
}

void CImagesView::OwnerCellRButtonDown(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point)
{
    if (m_tool == ToolChromaKey)
        keyerRButtonDown(flags);
    COwnerCellCtlOwner::OwnerCellRButtonDown(ctl, index, cell, flags, point);
}

void CImagesView::OwnerCellKeyUp(COwnerCellCtl *ctl, UINT vk, UINT repeat, UINT flags)
{
    if (m_tool == ToolChromaKey && vk == VK_CONTROL && keyerKey(vk, false))
        return;
    if (m_list->HasCapture() && m_tool == ToolCrop && vk == VK_SHIFT) {
        // A crop move resumes from where the zoom left the mouse.
        m_pressPoint.x += m_lastPoint.x - m_zoomPoint.x;
        // With a press at 100, a zoom start at 130 and the mouse now at 180, the press point
        // becomes 150. The distance is again 30, as when the zoom began, so the crop does not
        // jump.
        m_pressPoint.y += m_lastPoint.y - m_zoomPoint.y;
        return;
    }
    COwnerCellCtlOwner::OwnerCellKeyUp(ctl, vk, repeat, flags);
}
