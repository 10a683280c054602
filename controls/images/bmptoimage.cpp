/*
 * Turns lines of packed blue, green and red bytes into rows of a 32-bit image. A caller gets the
 * raster interface through QueryInterface, can read the channel order from it, and passes lines
 * one by one to ProcessRaster. Rows may come in any order or more than once; a row that never
 * comes stays black.
 */
#include "controls/images/bmptoimage.h"

#include "platform/com/bstr.h"

#include <QtEndian>

namespace {

constexpr SHORT kPropertyWritesBack = 0;
constexpr SHORT kPropertyOne = 1;
constexpr SHORT kPropertyOneAnswer = 4;
constexpr int kPixelBytes = 3;
constexpr int kCountBytes = 2;

} // namespace

CBmpToImage::CBmpToImage(int width, int height) : m_image(width, height, QImage::Format_RGB32)
{
    m_image.fill(Qt::black);
}

HRESULT CBmpToImage::QueryInterface(REFIID riid, void **ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (riid == IUnknown::iid() || riid == IBitmapProcess::iid())
        *ppv = static_cast<IBitmapProcess *>(this);
    else if (riid == IBitmapProcessRaster::iid())
        *ppv = static_cast<IBitmapProcessRaster *>(&m_raster);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CBmpToImage::AddRef()
{
    return ++m_refs;
}

ULONG CBmpToImage::Release()
{
    // The new count is kept in a local because the members are gone once the object has deleted
    // itself.
    const ULONG n = --m_refs;
    if (n == 0)
        delete this;
    return n;
}

HRESULT CBmpToImage::GetName(BSTR *name)
{
    if (!name)
        return E_POINTER;
    *name = SysAllocString(u"");
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT CBmpToImage::GetProperty(SHORT id, VARIANT *value)
{
    if (!value)
        return E_POINTER;
    VariantInit(value);
    if (id == kPropertyWritesBack || id == kPropertyOne) {
        value->vt = VT_I2;
        value->iVal = id == kPropertyWritesBack ? 0 : kPropertyOneAnswer;
    }
    return S_OK;
}

HRESULT CBmpToImage::Raster::GetRasterFlags(LONG *flags)
{
    if (!flags)
        return E_POINTER;
    *flags = 0;
    return S_OK;
}

HRESULT CBmpToImage::Raster::GetChannels(RasterChannels *channels)
{
    if (!channels)
        return E_POINTER;
    *channels = RasterChannels{2, 1, 0};
    return S_OK;
}

HRESULT CBmpToImage::Raster::GetRasterOptions(LONG *options)
{
    if (!options)
        return E_POINTER;
    *options = 0;
    return S_OK;
}

HRESULT CBmpToImage::Raster::ProcessRaster(LONG row, BYTE *line)
{
    QImage &image = m_owner.m_image;
    if (!line)
        return E_POINTER;
    if (row < 0 || row >= image.height())
        return E_INVALIDARG;
    // The line's own byte count sets the number of pixels: 15 bytes make 5, of which an image 4
    // wide takes 4. Bytes left over from an incomplete pixel are dropped.
    const int pixels = std::min<int>(qFromLittleEndian<quint16>(line) / kPixelBytes, image.width());
    const BYTE *bgr = line + kCountBytes;
    // scanLine detaches shared data first, so a QImage copied earlier from GetImage keeps its old
    // pixels.
    auto *out = reinterpret_cast<QRgb *>(image.scanLine(row));
    for (int i = 0; i < pixels; ++i, bgr += kPixelBytes)
        out[i] = qRgb(bgr[2], bgr[1], bgr[0]);
    return S_OK;
}
