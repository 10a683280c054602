#include "platform/graphics/dccolour.h"

#include "platform/colour/colourtransforms.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// Below this many pixels a picture is converted on the calling thread alone.
constexpr qsizetype kPixelsPerBand = qsizetype(1) << 18;

// The transform of the context's state; null when nothing is converted or it cannot be made (why
// says which: empty when nothing is converted).
std::shared_ptr<const colour::Transform> deviceTransform(HDC hdc, QString &why)
{
    DeviceColourState state;
    if (!GetDeviceColourState(hdc, &state) || !state.enabled)
        return nullptr;
    colour::TransformRequest request;
    request.source = state.source ? state.source : colour::Profile::srgb();
    request.destination = state.device ? state.device : colour::Profile::srgb();
    request.proof = state.proof;
    request.intent = state.intent;
    if (!request.proof && request.source->digest() == request.destination->digest())
        return nullptr;
    auto transform = colour::TransformCache::shared().get(request, &why);
    if (!transform && why.isEmpty())
        why = QStringLiteral("The colour transform cannot be made.");
    return transform;
}

// Converts rows first to last (exclusive) in place, through one spare row, as lcms2 takes no
// overlapping input and output.
void convertRows(const colour::Transform &transform, QImage &pixels, int first, int last)
{
    std::vector<uchar> row(size_t(pixels.width()) * 3);
    for (int y = first; y < last; ++y) {
        uchar *line = pixels.scanLine(y);
        transform.apply(line, 0, row.data(), 0, pixels.width(), 1);
        std::copy(row.begin(), row.end(), line);
    }
}

} // namespace

bool ConvertDevicePixels(HDC hdc, QImage &pixels, QString *why)
{
    QString reason;
    const auto transform = deviceTransform(hdc, reason);
    if (!transform) {
        if (why)
            *why = reason;
        return reason.isEmpty();
    }
    Q_ASSERT(pixels.format() == QImage::Format_RGB888);
    // Large pictures are converted in bands on several threads (lcms2 transforms may be shared);
    // the picture is made its own first, so that no band detaches it.
    pixels.bits();
    const int rows = pixels.height();
    const qsizetype total = qsizetype(pixels.width()) * rows;
    const qsizetype cores = std::max(1u, std::thread::hardware_concurrency());
    const int bands = int(std::clamp<qsizetype>(total / kPixelsPerBand, 1, cores));
    const int step = (rows + bands - 1) / bands;
    std::vector<std::thread> workers;
    int first = step;
    try {
        for (; first < rows; first += step)
            workers.emplace_back(convertRows, std::cref(*transform), std::ref(pixels), first,
                                 std::min(rows, first + step));
    } catch (const std::system_error &) {
        convertRows(*transform, pixels, first, rows); // no more threads: the rest here
    }
    convertRows(*transform, pixels, 0, std::min(rows, step));
    for (std::thread &worker : workers)
        worker.join();
    return true;
}

COLORREF DeviceColour(HDC hdc, COLORREF colour)
{
    QString why;
    const auto transform = deviceTransform(hdc, why);
    if (!transform)
        return colour;
    const uchar in[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
    uchar out[3];
    transform->apply(in, 3, out, 3, 1, 1);
    return RGB(out[0], out[1], out[2]);
}
