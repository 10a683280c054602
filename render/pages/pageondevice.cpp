/*
 * Draws pages through frame mappings: a paper or view frame is mapped onto a device rectangle, the
 * page's frame is stated in that mapping's units, and CPage::DrawBackground draws from a
 * DrawingRecord that carries both mapping and rectangle. The two print functions find the page's
 * centre with PlaceOnPaper and draw in mode 2. The small sheet is drawn in mode 0, with its white
 * ground, outline and folded corner added through GDI around that call. The content key draws
 * nothing and feeds the display design to MD5 instead. The only state kept between calls is the
 * two pixel limits.
 */
#include "render/pages/pageondevice.h"

#include "foundation/text/md5.h"
#include "imaging/include/hvz/framemaths.h"
#include "platform/com/comerror.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "render/digests/designdigest.h"
#include "render/devices/frameunits.h"
#include "render/devices/rendercontext.h"
#include "render/devices/renderdevice.h"

#include <algorithm>
#include <cmath>

namespace {

using hvzImage::THvzFrame;

constexpr INT32 kDisplayMode = 0;
constexpr INT32 kFinalMode = 2;
// Dialog-unit quarters of the corner and inset limits and of the least rectangle with a corner.
constexpr double kCornerQuarters = 7.0;
constexpr double kInsetQuarters = 2.0;
constexpr double kCornerThresholdQuarters = 10.0;
// Shares of the rectangle's smaller side: the folded corner and the inset.
constexpr float kCornerShare = 0.1f;
constexpr float kInsetShare = 0.04f;
constexpr COLORREF kPageWhite = 0xFFFFFF;
constexpr COLORREF kOutlineGrey = 0x808080;
constexpr COLORREF kFoldColour = 0xFAFAFA;

// The low word of the dialog base units is the horizontal unit; the high word, masked off here, is
// the vertical one.
int dialogBaseWidth()
{
    return int(ui::GetDialogBaseUnits() & 0xFFFF);
}

// A horizontal dialog unit is a quarter of the base width, hence the 0.25. With a base width of 8,
// the 7 quarters of the corner limit give 14 pixels, the 2 of the inset limit 4 and the 10 of the
// threshold 20.
int quartersOfBaseUnit(double quarters)
{
    return int(std::trunc(dialogBaseWidth() * quarters * 0.25));
}

hvzImage::THvzRegion oneFrame(const THvzFrame &frame)
{
    hvzImage::THvzRegion region;
    region.kind = 1;
    region.frame = frame;
    return region;
}

DrawingRecord drawingRecord(const RenderContext &context, const RECT &rect)
{
    DrawingRecord record;
    record.context = context;
    record.rect = rect;
    return record;
}

// Draws the page's final picture onto the paper.
void drawOnPaper(ThePrinterDevice &device, CPage &page, const DrawingRecord &record, const THvzFrame &target,
                 const THvzFrame &clip, bool mirror)
{
    // Target and clip are separate frames: scaled printing passes the whole page as target and the
    // picture frame as clip, while printing at own size passes the page's frame for both.
    const hvzImage::THvzRegion region = oneFrame(clip);
    page.DrawBackground(device, kFinalMode, &record, &target, &region, mirror ? kPrintMirrored : kPrintFinal, 0);
}

// The device's context wrapped for drawing, handed back (not deleted) at the end.
class BorrowedDC : public CDC {
public:
    explicit BorrowedDC(HDC hdc) { Attach(hdc); }
    // Without Detach the CDC destructor would delete a device context that belongs to the device.
    ~BorrowedDC() override { Detach(); }
};

// Draws a grey line through the points, as GDI draws a polyline.
void outline(CDC &dc, std::initializer_list<CPoint> points)
{
    // LineTo leaves out its end pixel, so a closed figure has to repeat its first point at the
    // end. The list must hold at least one point, as the first is read unchecked.
    auto point = points.begin();
    dc.MoveTo(point->x, point->y);
    for (++point; point != points.end(); ++point)
        dc.LineTo(point->x, point->y);
}

// The folded corner's side in a rectangle of width x height pixels: none in a rectangle too small.
int foldSize(int width, int height)
{
    if (width <= quartersOfBaseUnit(kCornerThresholdQuarters) || height <= quartersOfBaseUnit(kCornerThresholdQuarters))
        return 0;
    // With a limit of 14, a rectangle of 200 x 100 gets a corner of 10, and one of 300 x 200 gets
    // 14 instead of 20.
    const int m = int(std::trunc(std::min(float(width) * kCornerShare, float(height) * kCornerShare)));
    return std::min(m, PageCornerLimit());
}

// The inset of the sheet from a rectangle of width x height pixels.
int insetSize(int width, int height)
{
    // There is no lower bound: a smaller side of 60 pixels gives 2, and one under 25 gives 0,
    // which leaves the sheet without inset.
    const int n = int(std::trunc(std::min(float(width) * kInsetShare, float(height) * kInsetShare)));
    return std::min(n, PageInsetLimit());
}

} // namespace

PaperCentre PlaceOnPaper(int alignment, double pw, double ph, double w, double h)
{
    // Half the free space on each axis. A page of 8 x 10 on paper of 8.5 x 11 has dx 0.25 and dy
    // 0.5; top left then gives the centre (4, 5), which puts the page's left and top edges at 0.
    const float dx = float((pw - w) * 0.5);
    const float dy = float((ph - h) * 0.5);
    double x = pw * 0.5;
    double y = ph * 0.5;
    switch (alignment) {
    case kAlignTopLeft:
        x -= dx, y -= dy;
        break;
    case kAlignBottomLeft:
        x -= dx, y += dy;
        break;
    case kAlignTopRight:
        x += dx, y -= dy;
        break;
    case kAlignBottomRight:
        x += dx, y += dy;
        break;
    case kAlignLeft:
        x -= dx;
        break;
    case kAlignRight:
        x += dx;
        break;
    case kAlignTop:
        y -= dy;
        break;
    case kAlignBottom:
        y += dy;
        break;
    default:
        break;
    }
    return {float(x), float(y)};
}

void RenderPrintPageScaled(ThePrinterDevice &device, const RECT &rect, CPage &page, const hvzImage::THvzSize &paper,
                           const THvzFrame &picture, bool mirror)
{
    if (paper.rotation != 0 || picture.rotation != 0)
        throw hvzImage::IllegalMappingParameter();
    const THvzFrame paperFrame{paper.units, paper.w * 0.5, paper.h * 0.5, paper.w, paper.h, paper.rotation};
    // This context serves only to carry the paper's mapping, so its own rectangle does not matter.
    // Drawing uses the second context below.
    RenderContext onPaper = MakeRenderContext(RECT{0, 0, 1, 1});
    hvzImage::SetFrameMappingFromFrames(onPaper.mapping, paperFrame, FrameFromRect(rect, 0));
    const double w = hvzImage::ConvertUnits(picture.w, picture.units, paper.units);
    const double h = hvzImage::ConvertUnits(picture.h, picture.units, paper.units);
    const PaperCentre centre = PlaceOnPaper(device.GetAlignment(), paper.w, paper.h, w, h);
    // The frame is stated in inches, while w, h and the centre are in the paper's units, so the
    // paper has to be given in inches.
    const THvzFrame placed{kInches, centre.x, centre.y, float(w), float(h), 0};
    const THvzFrame onDevice = hvzImage::MapFrameToDevice(onPaper.mapping, placed);
    RenderContext context = MakeRenderContext(rect);
    // The second mapping takes the picture frame onto the device frame just found. The page is
    // drawn through it, so whatever scale the picture needs applies to the whole page.
    hvzImage::SetFrameMappingFromFrames(context.mapping, picture, onDevice);
    const hvzImage::THvzSize size = page.GetPageSize();
    const THvzFrame target{kInches, size.w * 0.5, size.h * 0.5, size.w, size.h, 0};
    drawOnPaper(device, page, drawingRecord(context, rect), target, picture, mirror);
}

void RenderPrintPageRotated(ThePrinterDevice &device, const RECT &rect, CPage &page, const hvzImage::THvzSize &paper,
                            bool mirror)
{
    const THvzFrame paperFrame{kInches, paper.w * 0.5, paper.h * 0.5, paper.w, paper.h, 0};
    const hvzImage::THvzSize size = page.GetPageSize();
    const double width = hvzImage::ConvertUnits(size.w, size.units, kInches);
    const double height = hvzImage::ConvertUnits(size.h, size.units, kInches);
    const PaperCentre centre = PlaceOnPaper(device.GetAlignment(), paper.w, paper.h, width, height);
    const THvzFrame target{kInches, centre.x, centre.y, float(width), float(height), 0};
    RenderContext context = MakeRenderContext(rect);
    // One mapping is enough here: the page keeps its own size in inches, and only the paper is
    // fitted to the device rectangle.
    hvzImage::SetFrameMappingFromFrames(context.mapping, paperFrame, FrameFromRect(rect, 0));
    drawOnPaper(device, page, drawingRecord(context, rect), target, target, mirror);
}

int PageCornerLimit()
{
    // Measured at the first call and kept for the life of the process. The threshold in foldSize,
    // by contrast, is worked out at each call.
    static const int limit = quartersOfBaseUnit(kCornerQuarters);
    return limit;
}

int PageInsetLimit()
{
    static const int limit = quartersOfBaseUnit(kInsetQuarters);
    return limit;
}

// The order of the steps matters: the corner's pixels are saved first, then come white ground,
// page and outline, and the fold goes on top last.
void DrawPageImageAt(RenderDevice &device, const RECT &rect, CPage &page, const hvzImage::THvzSize &size, BYTE corner,
                     INT32 subject, RECT *fitted)
{
    // Corner and inset are measured on the full rectangle, not on the sheet that is fitted into it
    // later.
    const int m = foldSize(rect.right - rect.left, rect.bottom - rect.top);
    const int n = insetSize(rect.right - rect.left, rect.bottom - rect.top);
    const RECT inner{rect.left + n, rect.top + n, rect.right - n, rect.bottom - n};
    const hvzImage::THvzSize pageSize = page.GetPageSize();
    if (pageSize.w == 0 || pageSize.h == 0)
        return;
    // The view, in its units, fitted into the inner rectangle; the page centred on it.
    const bool wholePage = size.w == 1.0 && size.h == 1.0 && size.rotation == 0;
    // A size of 1 by 1 without rotation is a marker in whatever unit it comes, so a view of really
    // that size cannot be asked for.
    const hvzImage::THvzSize view = wholePage ? pageSize : size;
    const RECT r3 =
        hvzImage::FrameToRect(hvzImage::FrameBoundingFrame(hvzImage::FrameFitSize(FrameFromRect(inner, 0), view)));
    RenderContext context = MakeRenderContext(inner);
    hvzImage::SetFrameMapping(context.mapping, {view.units, view.w * 0.5, view.h * 0.5, view.w, view.h, 0}, r3);
    // The whole page in the view's units, centred on the view. With a page of 8 x 10 and a view of
    // 4 x 5, the target is twice as large as r3 on each axis and reaches beyond it on all sides.
    const THvzFrame target{view.units,
                           view.w * 0.5,
                           view.h * 0.5,
                           hvzImage::ConvertUnits(pageSize.w, pageSize.units, view.units),
                           hvzImage::ConvertUnits(pageSize.h, pageSize.units, view.units),
                           0};
    RECT rp = hvzImage::FrameToRect(hvzImage::FrameBoundingFrame(hvzImage::MapFrameToDevice(context.mapping, target)));
    // The sheet is the page's pixel rectangle grown by the inset. For a whole page this uses up
    // the margin taken off for the inner rectangle.
    rp.left -= n, rp.top -= n, rp.right += n, rp.bottom += n;

    BorrowedDC dc(device.GetSafeHdc());
    // The corner square as it was, put back under the fold.
    const CRect square(rp.right - m, rp.top, rp.right, rp.top + m);
    CDC saved;
    CBitmap savedPixels;
    // Has to run before the fill and the page draw, which overwrite these pixels. With m at 0 no
    // bitmap is made, and the fold below is skipped too.
    if (m > 0 && saved.CreateCompatibleDC(&dc) && savedPixels.CreateCompatibleBitmap(&dc, m, m)) {
        saved.SelectObject(&savedPixels);
        saved.BitBlt(0, 0, m, m, &dc, square.left, square.top, SRCCOPY);
    }
    if (subject == 0)
        dc.FillSolidRect(CRect(rp.left, rp.top, rp.right, rp.bottom), kPageWhite);
    const DrawingRecord record = drawingRecord(context, inner);
    const hvzImage::THvzRegion region = oneFrame(target);
    page.DrawBackground(device, kDisplayMode, &record, &target, &region, 0, subject);
    CPen grey(PS_SOLID, 1, kOutlineGrey);
    CPen *previous = dc.SelectObject(&grey);
    // The right and bottom of a rectangle lie just outside it, hence the - 1: a sheet from 10 to
    // 110 has its outline at 10 and 109.
    outline(dc, {{rp.left, rp.top},
                 {rp.right - 1, rp.top},
                 {rp.right - 1, rp.bottom - 1},
                 {rp.left, rp.bottom - 1},
                 {rp.left, rp.top}});
    if (corner && m > 0) {
        dc.BitBlt(square.left, square.top, m, m, &saved, 0, 0, SRCCOPY);
        // With the sheet's right at 110, its top at 20 and m at 10, the points are (99, 20), (99,
        // 30) and (109, 30). The triangle below the diagonal is the turned paper; above it the
        // restored pixels show, so the corner seems cut off.
        const CPoint fold[] = {{rp.right - m - 1, rp.top}, {rp.right - m - 1, rp.top + m}, {rp.right - 1, rp.top + m}};
        const CBrush fill(kFoldColour);
        dc.FillPolygon(fold, CDC::kPolygonCorners, &fill);
        outline(dc, {fold[0], fold[1], fold[2], fold[0]});
    }
    // The grey pen must be out of the context before it is destroyed, and the context itself lives
    // on after this call.
    if (previous)
        dc.SelectObject(previous);
    // This is the view's rectangle without the inset added to the sheet, so it is not the
    // outline's rectangle.
    if (fitted)
        *fitted = r3;
}

PageDigest GetPageContentKey(CPage &page, const THvzFrame &view)
{
    PageDigest key{};
    const ComPtr<IImage> design = page.GetComposition(kDisplayMode);
    if (!design)
        return key;
    // The size is the design's own, not that of GetPageSize, and the target frame starts at the
    // design's top left corner.
    PageSize size;
    ComCheck(design->GetSize(&size));
    const THvzFrame target{size.units, size.width * 0.5, size.height * 0.5, size.width, size.height, size.rotation};
    // The frame centred on 0, 0 with size 1 by 1 is a marker, not a real view; it is replaced by
    // the target, so that the design is hashed against its full extent.
    const bool whole = view.cx == 0 && view.cy == 0 && view.w == 1 && view.h == 1 && view.rotation == 0;
    MD5_CTX md5;
    MD5Init(&md5);
    HashDesignContent(design.get(), target, whole ? target : view, &md5);
    MD5Final(&md5, key.data());
    return key;
}
