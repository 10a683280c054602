/*
 * Passes a picture through a COM raster processor row by row and gathers what it writes back.
 * Width, write-back property and line layout are checked before the first row is handed over. A
 * single buffer carries the rows: filled from the source, given to ProcessRaster, then compared
 * with the source to find changes.
 */
#include "imaging/src/pictures/rasterprocess.h"

#include "imaging/src/core/failure.h"

#include <QtEndian>

#include <cstring>
#include <vector>

namespace imaging {

namespace {

void check(HRESULT hr, const char *call)
{
    if (FAILED(hr))
        fail(hr, QStringLiteral("The raster processor's %1 failed.").arg(QLatin1String(call)));
}

// Property 0: whether the processor writes its lines back.
bool writesBack(IBitmapProcess *processor)
{
    VARIANT answer;
    VariantInit(&answer);
    check(processor->GetProperty(0, &answer), "GetProperty");
    VARIANT number;
    VariantInit(&number);
    // An empty property is not converted, so number stays VT_EMPTY and the answer is false. A
    // VT_BOOL true converts to -1, which counts as true.
    const HRESULT hr = answer.vt == VT_EMPTY ? S_OK : VariantChangeType(&number, &answer, 0, VT_I4);
    // Cleared before hr is tested, so that the failure below cannot leave the property's memory
    // behind.
    VariantClear(&answer);
    if (FAILED(hr))
        fail(E_INVALIDARG, QStringLiteral("The raster processor's write-back property is not a number."));
    return number.vt == VT_I4 && number.lVal != 0;
}

// The lines are only ever given as blue, green, red: a processor that expects another layout is
// refused before it sees one.
ComPtr<IBitmapProcessRaster> rasterPart(IBitmapProcess *processor)
{
    ComPtr<IBitmapProcessRaster> raster;
    check(processor->QueryInterface(IBitmapProcessRaster::iid(), reinterpret_cast<void **>(raster.put())),
          "QueryInterface");
    // -1 is not an accepted value: a processor that reports success without filling these in is
    // refused.
    LONG flags = -1, options = -1;
    RasterChannels channels;
    check(raster->GetRasterFlags(&flags), "GetRasterFlags");
    check(raster->GetChannels(&channels), "GetChannels");
    check(raster->GetRasterOptions(&options), "GetRasterOptions");
    if (flags != 0 || options != 0 || channels.blue != 2 || channels.green != 1 || channels.red != 0)
        fail(E_INVALIDARG, QStringLiteral("The raster processor asks for a line layout the picture does not give."));
    return raster;
}

} // namespace

QImage runRasterProcess(const QImage &rgb, IBitmapProcess *processor)
{
    const int width = rgb.width();
    if (width > kMaxRasterWidth)
        fail(E_INVALIDARG, QStringLiteral("A line of %1 pixels is too wide for a raster processor.").arg(width));
    const bool writeBack = writesBack(processor);
    const ComPtr<IBitmapProcessRaster> raster = rasterPart(processor);

    const size_t lineBytes = size_t(width) * 3;
    // Two bytes of count, then three per pixel: a row 2 pixels wide has a count of 6 in a buffer
    // of 8.
    std::vector<BYTE> line(2 + lineBytes);
    QImage out;
    for (int y = 0; y < rgb.height(); ++y) {
        qToLittleEndian<quint16>(quint16(lineBytes), line.data());
        const uchar *src = rgb.constScanLine(y);
        BYTE *bgr = line.data() + 2;
        for (size_t i = 0; i < lineBytes; i += 3) {
            bgr[i] = src[i + 2];
            bgr[i + 1] = src[i + 1];
            bgr[i + 2] = src[i];
        }
        const HRESULT hr = raster->ProcessRaster(y, line.data());
        if (FAILED(hr))
            fail(hr, QStringLiteral("The raster processor failed at row %1.").arg(y));
        if (!writeBack)
            continue;
        uchar *dst = nullptr;
        for (size_t i = 0; i < lineBytes; i += 3) {
            const uchar r = bgr[i + 2], g = bgr[i + 1], b = bgr[i];
            // At the first difference the row becomes writable, and the rest of it is stored
            // without comparing. Earlier pixels and unchanged rows need no store, because out
            // starts as a copy of rgb.
            if (!dst && (r != src[i] || g != src[i + 1] || b != src[i + 2])) {
                if (out.isNull()) {
                    out = rgb.copy();
                    if (out.isNull())
                        throw std::bad_alloc();
                }
                dst = out.scanLine(y);
            }
            if (dst) {
                dst[i] = r;
                dst[i + 1] = g;
                dst[i + 2] = b;
            }
        }
    }
    return out;
}

} // namespace imaging
