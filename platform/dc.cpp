/*
 * Draws and copies pictures behind the GDI-style classes by running a QPainter on the QImage of
 * the selected bitmap. Context and bitmap point at each other, and select() changes both pointers
 * together, so a bitmap is in at most one context at a time. A context has a 1x1 stock bitmap to
 * fall back on, which gives its painter a target when no other bitmap is selected. Bitmaps that
 * are destroyed or given another image first leave their context, because the painter must not
 * stay active on an image that goes away.
 */
#include "platform/dc.h"

#include <QColor>
#include <QPainter>

#include <cstdlib>

// The drawing state behind an HDC: a painter on the selected bitmap, shifted by the window origin.
class DeviceContext {
public:
    // Selecting the stock bitmap here means `m_selected` is not null once construction is done.
    explicit DeviceContext(QImage::Format format) : m_format(format)
    {
        m_stock.Attach(QImage(1, 1, format));
        m_stock.m_image.fill(0);
        select(&m_stock);
    }

    ~DeviceContext()
    {
        endPainting();
        // Frees the selected bitmap for other contexts. When it is the stock bitmap, this also
        // stops its destructor from calling back into a context that is being destroyed.
        m_selected->m_selectedIn = nullptr;
    }

    // The format of bitmaps made compatible with this context: that of its own picture, else the
    // reference's.
    QImage::Format format() const { return m_selected == &m_stock ? m_format : m_selected->m_image.format(); }
    QImage &image() { return m_selected->m_image; }
    CBitmap *stock() { return &m_stock; }

    CBitmap *select(CBitmap *bitmap)
    {
        // An empty bitmap or one held by another context is refused, and nothing changes.
        if (bitmap->m_image.isNull() || (bitmap->m_selectedIn && bitmap->m_selectedIn != this))
            return nullptr;
        CBitmap *previous = m_selected;
        endPainting();
        // The old link is cleared before the new one is set, so selecting the current bitmap again
        // works.
        if (previous)
            previous->m_selectedIn = nullptr;
        m_selected = bitmap;
        bitmap->m_selectedIn = this;
        m_painter.begin(&bitmap->m_image);
        // Beginning on a new image resets the painter, so the origin has to be applied again.
        m_painter.setTransform(QTransform::fromTranslate(-m_origin.x, -m_origin.y));
        return previous;
    }

    CPoint origin() const { return m_origin; }
    // With origin (10, 20), the logical point (10, 20) lands on pixel (0, 0).
    CPoint setOrigin(CPoint origin)
    {
        CPoint previous = m_origin;
        m_origin = origin;
        m_painter.setTransform(QTransform::fromTranslate(-origin.x, -origin.y));
        return previous;
    }

    QPainter &painter() { return m_painter; }

private:
    void endPainting()
    {
        if (m_painter.isActive())
            m_painter.end();
    }

    QImage::Format m_format;
    CBitmap m_stock;
    CBitmap *m_selected = nullptr;
    CPoint m_origin;
    QPainter m_painter;
};

namespace {

// Bitmaps made for the screen, or for a context without a picture of its own, are 32-bit RGB.
QImage::Format compatibleFormat(CDC *dc)
{
    return dc && dc->m_hDC ? dc->m_hDC->format() : QImage::Format_RGB32;
}

QImage blackImage(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, format);
    // The image is also null when its memory could not be allocated.
    if (!image.isNull())
        image.fill(0);
    return image;
}

QColor toQColor(COLORREF colour) { return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)); }

} // namespace

CBitmap::~CBitmap() { deselect(); }

void CBitmap::deselect()
{
    if (m_selectedIn)
        m_selectedIn->select(m_selectedIn->stock());
}

bool CBitmap::CreateCompatibleBitmap(CDC *dc, int width, int height)
{
    QImage image = blackImage(width, height, compatibleFormat(dc));
    // The new image is made first, so a failure keeps the old picture. DeleteObject refuses while
    // the bitmap is selected, and then the new image is dropped.
    if (image.isNull() || !DeleteObject())
        return false;
    m_image = std::move(image);
    return true;
}

bool CBitmap::CreateDIBSection(const BITMAPINFOHEADER &header)
{
    if (header.biBitCount != 24 || header.biCompression != BI_RGB || header.biPlanes != 1)
        return false;
    // A negative height marks a top-down bitmap; just its size matters here.
    QImage image = blackImage(header.biWidth, std::abs(header.biHeight), QImage::Format_RGB888);
    if (image.isNull() || !DeleteObject())
        return false;
    image.setDotsPerMeterX(header.biXPelsPerMeter);
    image.setDotsPerMeterY(header.biYPelsPerMeter);
    m_image = std::move(image);
    return true;
}

bool CBitmap::DeleteObject()
{
    if (m_selectedIn)
        return false;
    m_image = QImage();
    return true;
}

// Unlike DeleteObject, this takes a selected bitmap out of its context and does not fail.
void CBitmap::Attach(QImage image)
{
    deselect();
    m_image = std::move(image);
}

QImage CBitmap::Detach()
{
    deselect();
    QImage image = std::move(m_image);
    m_image = QImage();
    return image;
}

CDC::~CDC() { DeleteDC(); }

bool CDC::Attach(HDC hdc)
{
    if (!hdc)
        return false;
    m_hDC = hdc;
    return true;
}

// The caller now owns the context; the destructor no longer deletes it.
HDC CDC::Detach()
{
    HDC hdc = m_hDC;
    m_hDC = nullptr;
    return hdc;
}

bool CDC::CreateCompatibleDC(CDC *reference)
{
    // Read before DeleteDC, since `reference` may be this very object.
    QImage::Format format = compatibleFormat(reference);
    DeleteDC();
    m_hDC = new DeviceContext(format);
    return true;
}

bool CDC::DeleteDC()
{
    if (!m_hDC)
        return false;
    delete m_hDC;
    m_hDC = nullptr;
    return true;
}

CBitmap *CDC::SelectObject(CBitmap *bitmap)
{
    return m_hDC && bitmap ? m_hDC->select(bitmap) : nullptr;
}

CPoint CDC::GetWindowOrg() const { return m_hDC ? m_hDC->origin() : CPoint(); }

CPoint CDC::SetWindowOrg(int x, int y) { return m_hDC ? m_hDC->setOrigin(CPoint(x, y)) : CPoint(); }

bool CDC::BitBlt(int x, int y, int width, int height, CDC *source, int xSource, int ySource, DWORD rop)
{
    if (rop != SRCCOPY)
        return PatBlt(x, y, width, height, rop);
    if (!m_hDC || !source || !source->m_hDC)
        return false;
    CPoint sourceOrigin = source->m_hDC->origin();
    // drawImage takes source positions in pixels, so the source's origin is subtracted here: with
    // origin x = 10, xSource 15 means column 5. The target position is shifted by the painter's
    // own transform.
    QRect from(xSource - sourceOrigin.x, ySource - sourceOrigin.y, width, height);
    QImage &sourceImage = source->m_hDC->image();
    // A copy within one picture reads the pixels before any of them is overwritten.
    QImage pixels = source->m_hDC == m_hDC ? sourceImage.copy(from) : sourceImage;
    // The copied pixels start at their own (0, 0).
    if (source->m_hDC == m_hDC)
        from.moveTopLeft(QPoint(0, 0));
    QPainter &painter = m_hDC->painter();
    painter.save();
    // Replaces the target pixels instead of blending; save and restore keep this mode from
    // affecting later drawing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(x, y, width, height), pixels, from);
    painter.restore();
    return true;
}

bool CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    if (!m_hDC || rop != WHITENESS)
        return false;
    QPainter &painter = m_hDC->painter();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(QRect(x, y, width, height), Qt::white);
    painter.restore();
    return true;
}

void CDC::FillSolidRect(const CRect &rect, COLORREF colour)
{
    FillSolidRect(rect.left, rect.top, rect.Width(), rect.Height(), colour);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF colour)
{
    if (m_hDC)
        m_hDC->painter().fillRect(QRect(x, y, width, height), toQColor(colour));
}
