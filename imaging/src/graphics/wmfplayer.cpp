/*
 * Converts a WMF to SVG with libwmf and paints the SVG with Qt. wmfToSvg opens the bytes, scans
 * them for the drawn box, asks for the display size and plays them into a memory stream, whose
 * text it copies out. playWmf then places that drawn part: over the whole target for a plain
 * metafile, or in proportion to the bounding box for a placeable one.
 */
#include "imaging/src/graphics/wmfplayer.h"

#include "imaging/src/core/failure.h"
#include "imaging/src/graphics/metafile.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <memory>
#include <mutex>
#include <optional>

namespace imaging {

namespace {

constexpr double kDotsPerInch = 96;
constexpr double kPointsPerInch = 72;

// The step is named in the message only; the result code is the same for each.
[[noreturn]] void refused(const char *step)
{
    fail(HR_ERROR_INVALID_DATA, QStringLiteral("The metafile cannot be played (%1).").arg(QLatin1String(step)));
}

struct ApiDeleter {
    void operator()(wmfAPI *api) const { wmf_api_destroy(api); }
};

// A placeable metafile's bounding box in points; none for a plain one.
std::optional<QRectF> placeableBox(const QByteArray &wmf)
{
    const char *at = wmf.constData();
    if (wmf.size() < kPlaceableHeaderBytes || qFromLittleEndian<quint32>(at) != kPlaceableKey)
        return std::nullopt;
    const double unitsPerInch = qFromLittleEndian<quint16>(at + 14);
    if (unitsPerInch == 0)
        return std::nullopt;
    // Points, the unit of WmfDrawing::box, so that both rectangles share one scale: at 1440 units
    // per inch k is 0.05, and 2880 units become 144 points.
    const double k = kPointsPerInch / unitsPerInch;
    return QRectF(QPointF(qFromLittleEndian<qint16>(at + 6) * k, qFromLittleEndian<qint16>(at + 8) * k),
                  QPointF(qFromLittleEndian<qint16>(at + 10) * k, qFromLittleEndian<qint16>(at + 12) * k))
        .normalized();
}

} // namespace

WmfDrawing wmfToSvg(const QByteArray &wmf)
{
    static std::mutex oneAtATime;
    const std::lock_guard<std::mutex> lock(oneAtATime);

    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    // Quiet: a damaged record is reported by the result, not on the standard error.
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    wmfAPI *raw = nullptr;
    // A failed start may still leave an API behind, which nothing owns yet, so it is destroyed by
    // hand.
    if (wmf_api_create(&raw, flags, &options) != wmf_E_None) {
        if (raw)
            wmf_api_destroy(raw);
        refused("start");
    }
    // Declared after the lock and so destroyed before it is released, also when refused leaves
    // early.
    const std::unique_ptr<wmfAPI, ApiDeleter> api(raw);
    // libwmf reads the bytes in place and never writes them.
    auto *bytes = reinterpret_cast<unsigned char *>(const_cast<char *>(wmf.constData()));
    if (wmf_mem_open(api.get(), bytes, long(wmf.size())) != wmf_E_None)
        refused("open");
    wmfD_Rect box{};
    if (wmf_scan(api.get(), 0, &box) != wmf_E_None)
        refused("scan");
    unsigned int width = 0;
    unsigned int height = 0;
    if (wmf_display_size(api.get(), &width, &height, kDotsPerInch, kDotsPerInch) != wmf_E_None)
        refused("size");

    wmf_svg_t *svg = WMF_SVG_GetData(api.get());
    svg->out = wmf_stream_create(api.get(), nullptr); // in memory
    if (!svg->out)
        refused("output");
    svg->bbox = box;
    svg->width = width;
    svg->height = height;
    // Bitmaps go into the SVG text itself, so the document needs no image files beside it.
    svg->flags |= WMF_SVG_INLINE_IMAGES;
    // The result is tested only after the stream and the input are closed, so a failed play is
    // cleaned up in the same way.
    const wmf_error_t played = wmf_play(api.get(), 0, &box);
    char *text = nullptr;
    unsigned long length = 0;
    // Closing the memory stream is what hands over the text and its length.
    wmf_stream_destroy(api.get(), svg->out, &text, &length);
    svg->out = nullptr;
    wmf_mem_close(api.get());
    if (played != wmf_E_None || !text)
        refused("play");
    // The text belongs to libwmf's memory, freed with the API.
    return WmfDrawing{QByteArray(text, int(length)), QRectF(QPointF(box.TL.x, box.TL.y), QPointF(box.BR.x, box.BR.y))};
}

void playWmf(const QByteArray &wmf, QPainter &painter, const QRectF &target)
{
    const WmfDrawing drawing = wmfToSvg(wmf);
    QSvgRenderer renderer(drawing.svg);
    if (!renderer.isValid())
        refused("drawing");
    // Where the drawn part lies in the picture, on the target.
    QRectF drawn = target;
    // An empty picture would divide by zero in the scaling below, so it is treated like a plain
    // metafile.
    if (const std::optional<QRectF> picture = placeableBox(wmf); picture && !picture->isEmpty()) {
        // Applied from left to right: picture corner to the origin, scale, then out to the target.
        // With a picture 144 points wide on a target 288 wide, a part starting 36 points in lands
        // 72 in.
        const QTransform onto =
            QTransform::fromTranslate(-picture->left(), -picture->top()) *
            QTransform::fromScale(target.width() / picture->width(), target.height() / picture->height()) *
            QTransform::fromTranslate(target.left(), target.top());
        drawn = onto.mapRect(drawing.box);
    }
    painter.save();
    // Intersecting keeps the caller's own clip in force; normalising gives a usable clip for a
    // target with negative width or height.
    painter.setClipRect(target.normalized(), Qt::IntersectClip);
    renderer.render(&painter, drawn);
    painter.restore();
}

} // namespace imaging
