// CRetouchPage: drawing a strip cell. The whole cell goes into a memory context over the clip
// rectangle that is copied to the strip in one step: the background by mark state, the frame, the
// picture (hatched letterbox, match and retouched flags, lightened caption, 3-D frame) and the labels
// (pose box, package codes).
#include "orders/retouch/retouchcell.h"
#include "orders/retouch/retouchpage.h"
#include "orders/layoutunits.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/graphics/bitmapdc.h"
#include "foundation/graphics/fitsize.h"
#include "foundation/graphics/memdc.h"
#include "platform/com/comerror.h"
#include "platform/graphics/dc.h"
#include "render/colour/icm.h"
#include "render/devices/renderdevice.h"

#include <QRectF>
#include <QStringList>
#include <mutex>

using namespace retouch;
using orders::Dux;
using orders::Duy;

namespace {

// Draws one strip cell from the back to the front. OwnerDrawCell splits the cell into a picture
// area above and a label row below, and takes the image id and the package codes from the cell's
// value. DrawCellPicture lays the picture down, then the flags, the caption and the frame over it,
// while DrawCellLabels fills the row below. The result tells the strip whether the picture was
// drawn: a first pass uses cached pictures alone and reports false for the others. Sizes are kept
// in dialog units and turned into pixels at drawing time.
const COLORREF kSpaceColour = RGB(224, 224, 224); // after the last cell
const COLORREF kMarkedColour = RGB(144, 144, 144);
const COLORREF kCellColour = RGB(208, 208, 208);
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kHatch = RGB(192, 192, 192);
const COLORREF kOwnMatchFlagged = RGB(32, 32, 32);
const COLORREF kOtherMatchFlagged = RGB(196, 196, 196);
const COLORREF kNoneFlagged = RGB(255, 96, 96);
const COLORREF kRetouched = RGB(64, 64, 192);
const COLORREF kCaptionFrame = RGB(196, 196, 196);
const COLORREF kFrameShadow = RGB(64, 64, 64);
const COLORREF kPoseShadow = RGB(64, 64, 64);
const COLORREF kPoseOutline = RGB(128, 128, 128);

constexpr DWORD kFolder = 1, kSubject = 2, kFamily = 4;
constexpr int kCellPictures = 4; // the document's picture size class of the strip
const QString kPoseSeparator = QStringLiteral(" \u00B7 ");
const QString kCodesSeparator = QStringLiteral(" / ");
// Centred both ways, one line, no prefix characters, an ellipsis at the end; and left aligned.
constexpr UINT kCentredText = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_CENTER;
constexpr UINT kLeftText = DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;

// Lengths in dialog units. The picture area's inset is 4 units, its side inset counted in vertical
// units and its top and bottom inset in horizontal ones.
constexpr double kInset = 4;
constexpr double kLabelHeight = 9.5;
constexpr double kLabelGap = 2;
constexpr double kFlagSize = 8.5;
constexpr double kCaptionNarrower = 16; // the caption at most this much narrower than the picture
constexpr double kCaptionPaddingX = 3;
constexpr double kCaptionPaddingY = 1.5;
constexpr double kCaptionLift = 3; // its bottom above the picture's
constexpr double kPoseGap = 3;
constexpr double kPoseShrink = 0.75;

constexpr int kLighteningNumerator = 31;
constexpr int kLighteningDenominator = 256;
constexpr int kLighteningShift = 32;

// QRect::right() is the last column inside, while CRect's right is the first one outside, hence
// left plus width: left 10 and width 5 give a right of 15, not 14.
CRect rectOf(const QRect &r)
{
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

void line(CDC &dc, COLORREF colour, CPoint from, CPoint to)
{
    CPen pen(PS_SOLID, 1, colour);
    CPen *old = dc.SelectObject(&pen);
    dc.MoveTo(from.x, from.y);
    dc.LineTo(to.x, to.y);
    // The old pen goes back before the local one is destroyed, so the context is not left with a
    // dead pen.
    dc.SelectObject(old);
}

void triangle(CDC &dc, COLORREF colour, const CPoint (&corners)[CDC::kPolygonCorners])
{
    const CBrush brush(colour);
    dc.FillPolygon(corners, CDC::kPolygonCorners, &brush);
}

// Every colour byte of `rect` of the context lightened through the caption table: the pixels are
// copied into a 24-bit bitmap of the rectangle's size and back. Nothing changes when that bitmap
// cannot be made.
void lighten(CDC &dc, const CRect &rect)
{
    // Works on a copy at origin 0,0, so the rectangle's own offset matters only in the two BitBlt
    // calls.
    CBitmapDC under;
    if (!under.Create(&dc, ui::LogicalDpi(), ui::LogicalDpi(), rect.Width(), rect.Height()))
        return;
    under.BitBlt(0, 0, rect.Width(), rect.Height(), &dc, rect.left, rect.top, SRCCOPY);
    CBitmap bits;
    // The bitmap must leave its context before its image can be detached and changed.
    under.Release(&bits);
    // Three bytes a pixel without alpha, so the same table can run over every byte whatever the
    // order of the colours.
    QImage pixels = bits.Detach().convertToFormat(QImage::Format_RGB888);
    const std::array<BYTE, 256> &table = CaptionLightening();
    constexpr int kColourBytes = 3;
    for (int y = 0; y < pixels.height(); ++y) {
        // Taken anew for each row, because image rows may be padded beyond width times three
        // bytes.
        uchar *byte = pixels.scanLine(y);
        for (int x = 0; x < pixels.width() * kColourBytes; ++x)
            byte[x] = table[byte[x]];
    }
    bits.Attach(std::move(pixels));
    CDC source;
    if (!source.CreateCompatibleDC(&dc))
        return;
    CBitmap *old = source.SelectObject(&bits);
    dc.BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &source, 0, 0, SRCCOPY);
    source.SelectObject(old);
}

} // namespace

namespace retouch {

// The table squeezes 0 to 255 into the light range 224 to 255, so dark picture parts turn pale and
// keep a trace of contrast. The sum is v * 31 / 256 - 32, which is negative and wraps when stored
// as a byte: 0 gives -32, stored as 224, and as the product is at most 31, the result stays at 255
// or below.
const std::array<BYTE, 256> &CaptionLightening()
{
    static std::array<BYTE, 256> table;
    static std::once_flag made;
    // Filled on the first call, once even if several threads draw; later calls just hand out the
    // reference.
    std::call_once(made, [] {
        for (int v = 0; v < int(table.size()); ++v)
            table[size_t(v)] = BYTE(ui::MulDiv(v, kLighteningNumerator, kLighteningDenominator) - kLighteningShift);
    });
    return table;
}

} // namespace retouch

// Returns false when the picture could not be drawn, which in the first pass includes one that is
// not cached yet. The space after the last cell and a closed job count as drawn, since there is
// nothing more to wait for.
bool CRetouchPage::OwnerDrawCell(COwnerCellCtl *ctl, CDC *dc, int index, const CRect &cell, const CRect &clip, int pass)
{
    if (ctl != m_strip)
        return COwnerCellCtlOwner::OwnerDrawCell(ctl, dc, index, cell, clip, pass);
    CMemDC mem(dc, clip);
    // The index is tested first because the space after the last cell has no mark to ask for.
    const bool marked = index >= 0 && ctl->GetCellMark(index) != 0;
    mem.FillSolidRect(clip, index < 0 ? kSpaceColour : marked ? kMarkedColour : kCellColour);
    bool drawn = true;
    if (m_jobOpen && index >= 0) {
        COwnerCellCtl::DrawCellFrame(&mem, &cell, true, marked);
        // The value is the image id followed by the package codes. Splitting yields at least one
        // part even for an empty text, so front() is valid.
        const QStringList parts = ctl->GetCellValue(index).toText().qstring().split(kCellCodeSeparator);
        const CString imageId(parts.front());
        // The side inset in vertical units and the top and bottom inset in horizontal ones.
        const int x4 = Duy(kInset);
        const int y4 = Dux(kInset);
        const int labelHeight = Duy(kLabelHeight);
        // The picture area ends kLabelGap above the label row, whose top is the cell's bottom less
        // the label height and the inset.
        const CRect picture(cell.left + x4, cell.top + y4, cell.right - x4,
                            cell.bottom - labelHeight - Duy(kLabelGap) - y4);
        const CRect labels(cell.left + x4, cell.bottom - labelHeight - y4, cell.right - x4, cell.bottom - y4);
        drawn = DrawCellPicture(mem, picture, imageId, pass == CELLPASS_FIRST);
        // Drawn even when the picture is missing, so pose and codes can be read before it arrives.
        DrawCellLabels(mem, labels, imageId, parts.mid(1));
    }
    mem.Flush();
    return drawn;
}

// With `fast` set, a picture that is not cached is not fetched and the area stays in the
// background colour. Otherwise it is fetched from the document, and false means there is none.
bool CRetouchPage::DrawCellPicture(CDC &dc, const CRect &area, const CString &imageId, bool fast)
{
    CTheDocument &document = *GetDocument();
    IBitmapPtr picture = document.GetCachedImagePicture(imageId, kCellPictures);
    if (!picture && fast)
        return false;
    if (!picture)
        picture = document.GetImagePicture(imageId, kCellPictures);
    if (!picture)
        return false;
    LONG width = 0, height = 0;
    ComCheck(picture->GetWidth(&width));
    ComCheck(picture->GetHeight(&height));

    const QRect f = FitSizeInside(area.toQRect(), int(width), int(height));
    const CRect frame = rectOf(f);
    const CImageCropScale crop = document.GetImageCropScale(imageId, CString());
    const QRect cover = FitSizeOutside(f, int(width), int(height));
    // Places the picture by its crop: moved by a fraction of the covering size, then resized about
    // its centre. With a cover 200 wide, a scale of 0.8 takes 20 off each side and leaves 160, and
    // an x of 0.1 moves it 20 to the right. A scale above 1 makes the insets negative, so the
    // picture grows.
    const double insetX = (1 - crop.scale) / 2 * cover.width();
    const double insetY = (1 - crop.scale) / 2 * cover.height();
    const QRectF moved = QRectF(cover).translated(cover.width() * crop.x, cover.height() * crop.y);
    const CRect drawing = rectOf(moved.adjusted(insetX, insetY, -insetX, -insetY).toRect());

    // The clip keeps a picture larger than the frame from spilling over the cell. It is undone by
    // RestoreDC before the flags, caption and frame are drawn.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(frame);
    // White and hatching go under the picture, so they show wherever a moved or shrunken picture
    // leaves the frame uncovered.
    dc.FillSolidRect(area, kWhite);
    CBrush hatch;
    hatch.CreateHatchBrush(HS_DIAGCROSS, kHatch);
    dc.FillRect(area, &hatch);
    {
        // The inner scope ends the device, which draws on this context's handle, before the
        // context's state is restored.
        DisplayDevice device(dc.GetSafeHdc());
        DocSourceSpace source(document);
        const CRect whole(0, 0, int(width), int(height));
        device.DrawImage(source, picture.get(), &drawing, &whole, SRCCOPY);
    }
    dc.RestoreDC(saved);

    // Both corner flags share these leg lengths, one horizontal and one vertical, as dialog units
    // differ in the two directions.
    const int s = Dux(kFlagSize);
    const int v = Duy(kFlagSize);
    drawMatchFlag(dc, frame, imageId, s, v);
    if (document.GetImageRetouchCount(imageId) > 0) {
        triangle(dc, kRetouched,
                 {CPoint(frame.left, frame.top), CPoint(frame.left + s, frame.top), CPoint(frame.left, frame.top + v)});
        line(dc, kBlack, CPoint(frame.left + s, frame.top), CPoint(frame.left, frame.top + v));
    }
    drawCaption(dc, frame, imageId);
    // Last, so that the border lies over the edges of the flags.
    dc.Draw3dRect(frame, kFrameShadow, kWhite);
    return true;
}

// Marks the bottom right corner when the image's match target has two or more matches; with a
// single one there is nothing to choose between. The colour tells whether this image's match is
// the flagged one, another is, or none is.
void CRetouchPage::drawMatchFlag(CDC &dc, const CRect &frame, const CString &imageId, int s, int v)
{
    CTheDocument &document = *GetDocument();
    if (!document.IsImageMatched(imageId))
        return;
    const CString own = document.GetImageMatchKey(imageId);
    const CObjectID object = document.GetMatchTarget(own);
    // Only folders, subjects and families have lists of matches.
    if (object.type != kFolder && object.type != kSubject && object.type != kFamily)
        return;
    const IdList matches = document.GetMatchesForObject(object);
    if (matches.size() < 2)
        return;
    CString flagged;
    const bool fromFirst = document.IsPrimaryImageFirst();
    // Stops at the first flagged entry, counted from the front or the back by IsPrimaryImageFirst.
    // With matches A, B, C and both B and C flagged, counting from the back finds C: the image of
    // C gets the dark flag, and that of B the light one, though B is flagged too.
    for (int i = 0; i < matches.size() && flagged.IsEmpty(); ++i) {
        const CString &entry = matches[fromFirst ? i : matches.size() - 1 - i];
        if (document.IsMatchFlagged(entry))
            flagged = entry;
    }
    const COLORREF colour = flagged.IsEmpty() ? kNoneFlagged : flagged == own ? kOwnMatchFlagged : kOtherMatchFlagged;
    // Right and bottom lie just outside the frame, so one less is the last pixel within it.
    const CPoint corner(frame.right - 1, frame.bottom - 1);
    const CPoint left(corner.x - s, corner.y);
    const CPoint up(corner.x, corner.y - v);
    triangle(dc, colour, {corner, left, up});
    line(dc, kWhite, left, up);
}

void CRetouchPage::drawCaption(CDC &dc, const CRect &frame, const CString &imageId)
{
    const CString tag = GetDocument()->GetImageTag(imageId, GetOptions().record.ViewImageTagExt);
    CFont *old = dc.SelectObject(&m_captionFont);
    const CSize text = dc.GetTextExtent(tag);
    // The text's width plus padding, limited by the frame. If the padding comes to 6 pixels and
    // the margin to 32, a frame 200 wide gives a text of 100 a caption of 106, and a text of 190
    // one of 168, where the ellipsis sets in.
    const int width = std::min(frame.Width() - Dux(kCaptionNarrower), text.cx + Dux(kCaptionPaddingX));
    const int height = text.cy + Duy(kCaptionPaddingY);
    // In a very narrow frame the limit falls to zero or below, and the caption is left out.
    if (width > 0 && height > 0) {
        const int left = frame.left + (frame.Width() - width) / 2;
        const int bottom = frame.bottom - Duy(kCaptionLift);
        CRect caption(left, bottom - height, left + width, bottom);
        // Before the border and the text, which would otherwise be made pale as well.
        lighten(dc, caption);
        const CBrush border(kCaptionFrame);
        dc.FrameRect(caption, &border);
        dc.SetTextColor(kBlack);
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText(tag, caption, kCentredText);
    }
    dc.SelectObject(old);
}

// Lays the row out from left to right, with x as the place where the next label starts. Without a
// pose there is no box and the codes begin at the left edge.
void CRetouchPage::DrawCellLabels(CDC &dc, const CRect &area, const CString &imageId, const QStringList &codes)
{
    const int gap = Dux(kPoseGap);
    int x = area.left;
    CFont *old = dc.SelectObject(&m_labelFont);
    dc.SetTextColor(kBlack);
    dc.SetBkMode(TRANSPARENT);
    QStringList poses;
    for (const CString &pose : GetDocument()->GetImagePose(imageId))
        poses.append(pose.qstring());
    const CString poseText(poses.join(kPoseSeparator));
    if (!poseText.IsEmpty()) {
        const int textWidth = dc.GetTextExtent(poseText).cx;
        const int shrinkX = Dux(kPoseShrink);
        const int shrinkY = Duy(kPoseShrink);
        // Shrunk at top and bottom, then moved left and up, by the same amounts.
        const CRect box(x - shrinkX, area.top, x + 2 * gap + textWidth - shrinkX, area.bottom - 2 * shrinkY);
        // The shadow is the box moved right and down by twice the shrink, which brings its bottom
        // back to the area's. With x 0, a gap of 6, a shrink of 1 and a text 40 wide, the box runs
        // from -1 to 51 and the shadow from 1 to 53.
        const CRect shadow(box.left + 2 * shrinkX, box.top + 2 * shrinkY, box.right + 2 * shrinkX,
                           box.bottom + 2 * shrinkY);
        // Painted before the box, which covers all of it but a strip at the right and the bottom.
        dc.FillSolidRect(shadow, kPoseShadow);
        dc.FillSolidRect(box, kWhite);
        const CBrush outline(kPoseOutline);
        dc.FrameRect(box, &outline);
        CRect text(box.left + gap, box.top, box.right - gap, box.bottom);
        dc.DrawText(poseText, text, kCentredText);
        // Two gaps are the padding inside the box and the third separates it from the codes: in
        // the example above they start at 58.
        x += textWidth + 3 * gap;
    }
    if (!codes.isEmpty()) {
        CRect text(x, area.top, area.right, area.bottom);
        // These flags have no ellipsis, so codes too long for the row are cut off at its right
        // edge.
        dc.DrawText(CString(codes.join(kCodesSeparator)), text, kLeftText);
    }
    dc.SelectObject(old);
}
