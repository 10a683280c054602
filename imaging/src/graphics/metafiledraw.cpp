#include "imaging/src/graphics/metafiledraw.h"

#include "imaging/src/graphics/emfplayer.h"
#include "imaging/src/holders/holderrendition.h"
#include "imaging/src/graphics/wmfplayer.h"
#include "platform/graphics/dccolour.h"

#include <QPainter>

namespace imaging {

namespace {

// Makes sRGB the context's source colour space for a scope. Setting a context's colour state applies
// its state to the painter again, so the painter's own state (the caller's transform and clip) is
// kept around each change.
class SrgbSource {
public:
    SrgbSource(HDC hdc, QPainter &painter) : m_hdc(hdc), m_painter(painter)
    {
        GetDeviceColourState(m_hdc, &m_saved);
        DeviceColourState srgb = m_saved;
        srgb.source = nullptr;
        set(srgb);
    }
    ~SrgbSource() { set(m_saved); }
    SrgbSource(const SrgbSource &) = delete;
    SrgbSource &operator=(const SrgbSource &) = delete;

    bool managed() const { return m_saved.enabled; }

private:
    void set(const DeviceColourState &state)
    {
        if (!m_saved.source)
            return; // sRGB already
        m_painter.save();
        SetDeviceColourState(m_hdc, state);
        m_painter.restore();
    }

    HDC m_hdc;
    QPainter &m_painter;
    DeviceColourState m_saved;
};

// The WMF drawn into device pixels (the part of target the painter's clip lets show), converted by
// the context, then put in place.
void drawManagedWmf(HDC hdc, QPainter &painter, const QByteArray &wmf, const QRectF &target)
{
    const QTransform toDevice = painter.transform();
    QRectF shown = toDevice.mapRect(target);
    if (painter.hasClipping())
        shown &= painter.clipBoundingRect().isEmpty() ? QRectF() : toDevice.mapRect(painter.clipBoundingRect());
    const QRect pixels = shown.toAlignedRect();
    if (pixels.isEmpty())
        return;
    QImage drawn(pixels.size(), QImage::Format_ARGB32);
    if (drawn.isNull())
        throw std::bad_alloc();
    drawn.fill(Qt::transparent);
    {
        QPainter into(&drawn);
        into.setRenderHints(painter.renderHints());
        into.setTransform(toDevice * QTransform::fromTranslate(-pixels.left(), -pixels.top()));
        playWmf(wmf, into, target);
    }
    const QImage converted = deviceColours(hdc, drawn);
    painter.save();
    painter.resetTransform();
    painter.drawImage(pixels.topLeft(), converted);
    painter.restore();
}

} // namespace

void drawMetafile(HDC hdc, QPainter &painter, const Metafile &metafile, const QRectF &target)
{
    const SrgbSource srgb(hdc, painter);
    if (metafile.format == MetafileFormat::Emf)
        playEmf(hdc, metafile.bytes, painter, target);
    else if (srgb.managed())
        drawManagedWmf(hdc, painter, metafile.bytes, target);
    else
        playWmf(metafile.bytes, painter, target);
}

} // namespace imaging
