#include "platform/dccolour.h"

#include "platform/colourtransforms.h"

#include <vector>

namespace {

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
    // Row by row through one spare row, as lcms2 takes no overlapping input and output.
    std::vector<uchar> row(size_t(pixels.width()) * 3);
    for (int y = 0; y < pixels.height(); ++y) {
        uchar *line = pixels.scanLine(y);
        transform->apply(line, 0, row.data(), 0, pixels.width(), 1);
        std::copy(row.begin(), row.end(), line);
    }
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
