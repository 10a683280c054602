/*
 * Implements GDI-style device contexts with QPainter. A context paints on the bitmap selected into
 * it, on a painter lent by its creator or on a printer's pages. What is selected or set is kept in
 * DrawState; applyState puts the font, pen, brush and mapping on the current painter, so they
 * survive a change of bitmap or page. The methods of CDC check that there is a context and, where
 * they draw, that its painter is active. Printing runs in the order StartDoc, StartPage, EndPage,
 * EndDoc, and StartPage and EndPage also ask the abort callback.
 */
#include "platform/graphics/dc.h"

#include "platform/graphics/dccolour.h"
#include "platform/graphics/icm.h"
#include "platform/printing/printers.h"
#include "platform/printing/qtprinters.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

// Everything SaveDC keeps besides the painter's clip.
struct DrawState {
    // Width 0 is Qt's cosmetic pen, one pixel wide whatever the transform; CPen::CreatePen makes
    // its thin pens the same way.
    QPen pen{Qt::black, 0};
    QBrush brush{Qt::white};
    QFont font;
    // The objects selected last, kept so that SelectObject can answer them; null means that none
    // was selected yet and the stock object is answered. Drawing uses the Qt copies above.
    CPen *penObject = nullptr;
    CBrush *brushObject = nullptr;
    CFont *fontObject = nullptr;
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF bkColour = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int mapMode = MM_TEXT;
    CPoint windowOrg;
    CSize windowExt{1, 1};
    CPoint viewportOrg;
    CSize viewportExt{1, 1};
    CPoint position;
};

namespace {

QFont defaultFont()
{
    return QFont(ResolveFontFace(CString("MS Shell Dlg 2")), 8);
}

} // namespace

// The drawing state behind an HDC: a painter on the selected bitmap, on a window's paint, or on a
// printer, with the mapping and the selected objects.
class DeviceContext {
public:
    enum class Target { Memory, Painter, Printer };

    DeviceContext(QImage::Format format, int technology)
        : m_target(Target::Memory), m_format(format), m_technology(technology)
    {
        m_state.font = defaultFont();
        m_stock.Attach(QImage(1, 1, format));
        m_stock.m_image.fill(0);
        // With the stock bitmap selected at once, a memory context has a picture and a painter
        // from the start, which image() relies on.
        select(&m_stock);
    }

    explicit DeviceContext(QPainter *painter) : m_target(Target::Painter), m_painter(painter)
    {
        m_state.font = defaultFont();
        m_screenProfilePending = true;
        // The lent painter is to be given back as it came: the destructor undoes this save last.
        // The painter therefore has to outlive the context.
        painter->save();
        // The transform found here stays underneath the context's own mapping, see applyTransform.
        m_base = painter->transform();
        applyState();
    }

    // m_own has no device before the first page, so drawing calls made earlier do nothing, while
    // selections are kept in the state and applied when painting begins.
    explicit DeviceContext(std::unique_ptr<PrinterDevice> device)
        : m_target(Target::Printer), m_painter(&m_own), m_device(std::move(device)), m_technology(DT_RASPRINTER)
    {
        m_state.font = defaultFont();
    }

    ~DeviceContext()
    {
        if (m_target == Target::Painter) {
            // Each SaveDC level still open has left one save on the lent painter; these come off
            // before the constructor's own.
            while (!m_saved.empty()) {
                m_saved.pop_back();
                m_painter->restore();
            }
            m_painter->restore();
            return;
        }
        endPainting();
        // Otherwise a bitmap that outlives the context would keep a dangling pointer to it, and
        // the stock bitmap, destroyed right after this body, would select itself into a context
        // that is going away.
        if (m_selected)
            m_selected->m_selectedIn = nullptr;
    }

    Target target() const { return m_target; }
    int technology() const { return m_technology; }
    QImage::Format format() const
    {
        return m_selected == &m_stock || !m_selected ? m_format : m_selected->m_image.format();
    }
    QImage &image() { return m_selected->m_image; }
    CBitmap *stock() { return &m_stock; }
    QPainter &painter() { return *m_painter; }
    // The gate for drawing; false, for example, for a printer context before its first page.
    bool active() const { return m_painter && m_painter->isActive(); }
    DrawState &state() { return m_state; }
    // A painter's context on the screen takes the screen's profile name from the settings when its
    // colour state is first asked for: few paints ask, and reading the settings looks up a file.
    DeviceColourState &colourState()
    {
        if (m_screenProfilePending) {
            m_screenProfilePending = false;
            m_colour.deviceName = ScreenProfileName();
        }
        return m_colour;
    }
    PrinterDevice *printerDevice() { return m_device.get(); }
    // What text is measured against: the device painted on, else the printer's resolution (a printer
    // context measures before its first page too), else the screen (null).
    QPaintDevice *metricsDevice()
    {
        if (active())
            return m_painter->device();
        return m_device ? m_device->MetricsDevice() : nullptr;
    }

    CBitmap *select(CBitmap *bitmap)
    {
        // Refused over a printer or a lent painter, for an empty bitmap and for one held by
        // another context, as a QImage takes one active painter at a time.
        if (m_target != Target::Memory || bitmap->m_image.isNull() ||
            (bitmap->m_selectedIn && bitmap->m_selectedIn != this))
            return nullptr;
        CBitmap *previous = m_selected;
        // The painter has to end before its picture is let go. This drops the open SaveDC levels
        // as well, while m_state stays and is applied to the new painter below.
        endPainting();
        // Cleared before the new mark is set, so that selecting the bitmap that is already in
        // leaves it marked as selected.
        if (previous)
            previous->m_selectedIn = nullptr;
        m_selected = bitmap;
        bitmap->m_selectedIn = this;
        m_painter = &m_own;
        m_own.begin(&bitmap->m_image);
        applyState();
        return previous;
    }

    // Printing: the device starts painting at the first page, so that a reset before it shapes it.
    int startDoc(const CString &name, const CString &outputFile)
    {
        if (!m_device || m_inDocument)
            return SP_ERROR;
        // Only the names are noted here; the device hears of the document when startPage asks for
        // the first page.
        m_documentName = name.qstring();
        m_outputFile = outputFile.qstring();
        m_inDocument = true;
        m_pages = 0;
        return 1;
    }
    int startPage()
    {
        if (!m_inDocument || m_inPage)
            return SP_ERROR;
        // m_pages is still 0 for the first page, which opens the document; later pages ask the
        // device for a new page only.
        QPaintDevice *device =
            m_pages == 0 ? m_device->BeginDocument(m_documentName, m_outputFile) : m_device->NewPage();
        if (!device)
            return SP_ERROR;
        if (device->devType() == QInternal::Picture) {
            // A recording of this page alone: the document's painter stays on its device.
            if (!beginPainting(m_recording, device))
                return SP_ERROR;
        } else if (!m_own.isActive() || m_own.device() != device) {
            // A device that keeps each page apart answers a new one.
            if (m_own.isActive())
                m_own.end();
            if (!beginPainting(m_own, device))
                return SP_ERROR;
        }
        ++m_pages;
        m_inPage = true;
        return 1;
    }
    int endPage()
    {
        if (!m_inPage)
            return SP_ERROR;
        // The page counts as ended even if a step below fails, so a second EndPage is an error and
        // not a repeat.
        m_inPage = false;
        if (m_painter == &m_recording) {
            const bool recorded = m_recording.end();
            m_painter = &m_own;
            applyState(); // what the page changed, on the document's painter
            if (!recorded)
                return SP_ERROR;
        }
        return m_device->EndPage(m_own) ? 1 : SP_ERROR;
    }
    int endDoc(bool abort)
    {
        if (!m_inDocument)
            return SP_ERROR;
        // Both flags fall before anything can fail, so the context accepts a new document whatever
        // the outcome below.
        m_inDocument = m_inPage = false;
        if (abort) {
            if (m_pages > 0)
                m_device->AbortDocument();
            endPainting();
            return 1;
        }
        if (m_recording.isActive())
            m_recording.end(); // a page never ended is not issued
        m_painter = &m_own;
        // The painter ends before EndDocument, since ending it finishes the output on its device.
        // If that fails, EndDocument is skipped and the answer is SP_ERROR. A document without
        // pages succeeds without either.
        const bool painted = !m_own.isActive() || m_own.end();
        m_saved.clear();
        return m_pages == 0 || (painted && m_device->EndDocument()) ? 1 : SP_ERROR;
    }
    // Refused within a page, where the painter is already working with the present settings.
    bool reset(const DEVMODE &settings) { return m_device && !m_inPage && m_device->Reset(settings); }
    void setAbortProc(std::function<bool()> proc) { m_abortProc = std::move(proc); }
    // Runs the abort callback while a document is open; when it asks to stop, the document is dropped.
    bool queryAbort()
    {
        // The callback answers true to go on. Without an open document or a callback there is
        // nothing to stop, so the answer is true as well.
        if (!m_inDocument || !m_abortProc || m_abortProc())
            return true;
        endDoc(true);
        return false;
    }

    // The transform from logical units to the painter's base coordinates.
    QTransform logicalToDevice() const
    {
        double sx = 1, sy = 1;
        // In MM_TEXT the factors stay 1; extents set in that mode are kept but have no effect
        // until the mode changes.
        if (m_state.mapMode == MM_ANISOTROPIC && m_state.windowExt.cx && m_state.windowExt.cy) {
            sx = double(m_state.viewportExt.cx) / m_state.windowExt.cx;
            sy = double(m_state.viewportExt.cy) / m_state.windowExt.cy;
        }
        QTransform t;
        // QTransform applies the step added last first: a point loses the window origin, is scaled
        // and then gains the viewport origin. With window origin 10, extents 100 to 200 and
        // viewport origin 5, logical 20 becomes (20 - 10) * 2 + 5 = 25.
        t.translate(m_state.viewportOrg.x, m_state.viewportOrg.y);
        t.scale(sx, sy);
        t.translate(-m_state.windowOrg.x, -m_state.windowOrg.y);
        return t;
    }

    void applyTransform()
    {
        // In Qt the left factor acts first, so the logical mapping comes before the transform the
        // painter was lent with. Swapping them would scale that base offset too.
        if (active())
            m_painter->setTransform(logicalToDevice() * m_base);
    }

    void applyState()
    {
        if (!active())
            return;
        applyTransform();
        m_painter->setFont(m_state.font);
        // The state keeps the colours as they were selected and only copies are converted.
        // Converting the state itself would apply the transform again at each call.
        QPen pen = m_state.pen;
        pen.setColor(solid(pen.color()));
        m_painter->setPen(pen);
        m_painter->setBrush(solid(m_state.brush));
    }

    // A solid colour as the context's colour management draws it.
    QColor solid(const QColor &colour)
    {
        // Reads m_colour directly and not through colourState(), so drawing without colour
        // management does not set off the lookup of the screen's profile.
        if (!m_colour.enabled)
            return colour;
        const COLORREF converted = DeviceColour(this, QColorToColorRef(colour));
        return QColor(GetRValue(converted), GetGValue(converted), GetBValue(converted), colour.alpha());
    }
    QColor solid(COLORREF colour) { return solid(ColorRefToQColor(colour)); }
    QBrush solid(QBrush brush)
    {
        if (brush.style() != Qt::NoBrush)
            brush.setColor(solid(brush.color()));
        return brush;
    }

    int save()
    {
        // m_saved and the painter's own stack of saves have to stay equally deep, so nothing is
        // saved without an active painter. The first save answers 1, the level that restore
        // expects.
        if (!active())
            return 0;
        m_saved.push_back(m_state);
        m_painter->save();
        return int(m_saved.size());
    }

    bool restore(int level)
    {
        const int depth = int(m_saved.size());
        // A negative level counts back from the latest save, a positive one names a save by the
        // number SaveDC answered. With three saves, -1 gives target 2 and undoes one, 1 gives
        // target 0 and undoes all three; 0 gives -1 and is refused.
        const int target = level < 0 ? depth + level : level - 1;
        if (target < 0 || target >= depth || !active())
            return false;
        while (int(m_saved.size()) > target) {
            m_state = m_saved.back();
            m_saved.pop_back();
            m_painter->restore();
        }
        // The colour state is not part of what is saved, so pen and brush are converted anew under
        // the one in force now.
        applyState();
        return true;
    }

    // The device's size in its pixels.
    QSize deviceSize() const
    {
        if (!m_painter || !m_painter->device())
            return QSize();
        const QPaintDevice *device = m_painter->device();
        return QSize(device->width(), device->height());
    }

private:
    bool beginPainting(QPainter &painter, QPaintDevice *device)
    {
        if (!painter.begin(device))
            return false;
        // Pictures go onto paper as they are: without the hint a PDF keeps them as JPEG.
        painter.setRenderHint(QPainter::LosslessImageRendering);
        m_painter = &painter;
        applyState();
        return true;
    }

    void endPainting()
    {
        if (m_recording.isActive())
            m_recording.end();
        if (m_own.isActive())
            m_own.end();
        m_painter = &m_own;
        // Ending a painter discards its saves, so the levels kept here go too; one left over would
        // have no painter save to match it.
        m_saved.clear();
    }

    Target m_target;
    QImage::Format m_format = QImage::Format_RGB32;
    CBitmap m_stock;
    // Not owned. Null over a printer or a lent painter; in a memory context it is the stock bitmap
    // until another is selected.
    CBitmap *m_selected = nullptr;
    QPainter m_own;
    // Paints a page the printer device records to issue again.
    QPainter m_recording;
    // The painter in use: m_own, m_recording during a recorded page, or the lent one, which
    // belongs to the creator.
    QPainter *m_painter = nullptr;
    std::unique_ptr<PrinterDevice> m_device;
    QString m_documentName;
    QString m_outputFile;
    bool m_inDocument = false;
    bool m_inPage = false;
    int m_technology = DT_RASDISPLAY;
    // Pages begun in the current document; startDoc sets it back to 0.
    int m_pages = 0;
    std::function<bool()> m_abortProc;
    // Stays the identity except over a lent painter.
    QTransform m_base;
    DrawState m_state;
    std::vector<DrawState> m_saved;
    DeviceColourState m_colour;
    bool m_screenProfilePending = false;
};

namespace {

// Bitmaps made for the screen, or for a context without a picture of its own, are 32-bit RGB.
QImage::Format compatibleFormat(HDC hdc)
{
    return hdc && hdc->target() == DeviceContext::Target::Memory ? hdc->format() : QImage::Format_RGB32;
}
QImage::Format compatibleFormat(CDC *dc)
{
    return compatibleFormat(dc ? dc->m_hDC : nullptr);
}

QImage blackImage(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, format);
    // A new QImage has uninitialised pixels, so the black has to be written; the image is null
    // when the memory cannot be had.
    if (!image.isNull())
        image.fill(0);
    return image;
}

QRect qrect(int left, int top, int right, int bottom)
{
    // GDI's right and bottom lie one past the last pixel while QRect wants a size: (2, 3, 5, 7) is
    // 3 wide and 4 high and ends at pixel (4, 6).
    return QRect(left, top, right - left, bottom - top);
}

// Fills with the pixels' inverse; only raster devices can (printers cannot and skip it).
void invert(QPainter &painter, const QRect &rect)
{
    if (!painter.paintEngine() || !painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes))
        return;
    painter.save();
    // This mode looks only at the pixels already there, so the fill colour has no effect, and a
    // second call on the same area brings the old pixels back.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.fillRect(rect, Qt::black);
    painter.restore();
}

// A one-pixel frame with the far edges in `bottomRight`: its bottom row and right column include
// the corners they share with the near edges, as GDI draws it.
void frame3d(QPainter &painter, const QRect &r, const QColor &topLeft, const QColor &bottomRight)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    // In a frame 4 wide and 3 high at the origin, the top takes x 0 to 2 and the left side y 0 to
    // 1; the right column x = 3 and the bottom row y = 2 are drawn in full. In a frame one pixel
    // wide only the far colour shows.
    painter.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    painter.fillRect(QRect(r.left() + r.width() - 1, r.top(), 1, r.height()), bottomRight);
    painter.fillRect(QRect(r.left(), r.top() + r.height() - 1, r.width(), 1), bottomRight);
}

const CPen &stockPen(int index)
{
    // Static, because SelectObject hands out the address as the previous object and callers may
    // select it again at any later time. An index other than WHITE_PEN and NULL_PEN answers the
    // black pen.
    static CPen white(PS_SOLID, 0, RGB(255, 255, 255));
    static CPen black(PS_SOLID, 0, RGB(0, 0, 0));
    static CPen none(PS_NULL, 0, 0);
    return index == WHITE_PEN ? white : index == NULL_PEN ? none : black;
}

const CBrush &stockBrush(int index)
{
    static const COLORREF colours[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                       RGB(0, 0, 0)};
    static CBrush brushes[5];
    static CBrush none;
    // Indexes outside the five colours answer a brush that was never created; the others serve
    // directly as positions in both arrays.
    if (index < WHITE_BRUSH || index > BLACK_BRUSH)
        return none;
    if (!brushes[index].IsCreated())
        brushes[index].CreateSolidBrush(colours[index]);
    return brushes[index];
}

const CFont &stockFont()
{
    // Allocated once and never deleted, so no destructor runs for it at exit. 80 tenths of a point
    // at 96 dpi come to a height of 11 pixels.
    static CFont *font = [] {
        auto *made = new CFont;
        made->CreatePointFont(80, CString("MS Shell Dlg 2"));
        return made;
    }();
    return *font;
}

QString elideAtWord(const QFontMetrics &metrics, const QString &text, int width, int flags)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    const QString ellipsis(QChar(0x2026));
    // Tries ever shorter pieces that end at a space, "Save the picture" as "Save the" and then
    // "Save", each with the ellipsis. The loop must stop before end is 0: lastIndexOf would then
    // be called with -1, which means the last character, and start over.
    for (int end = text.lastIndexOf(QLatin1Char(' ')); end > 0; end = text.lastIndexOf(QLatin1Char(' '), end - 1)) {
        const QString candidate = text.left(end).trimmed() + ellipsis;
        if (metrics.horizontalAdvance(candidate) <= width)
            return candidate;
    }
    // Not even the first word fits, so the text is cut within it.
    return metrics.elidedText(text, Qt::ElideRight, width, flags);
}

} // namespace

QColor ColorRefToQColor(COLORREF colour)
{
    return QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

COLORREF QColorToColorRef(const QColor &colour)
{
    return RGB(BYTE(colour.red()), BYTE(colour.green()), BYTE(colour.blue()));
}

COLORREF GetSysColor(int index)
{
    // The application's palette is asked at each call, so the answers follow a change of theme; an
    // index not listed is black.
    const QPalette palette = QGuiApplication::palette();
    switch (index) {
    case COLOR_WINDOW:
        return QColorToColorRef(palette.color(QPalette::Base));
    case COLOR_WINDOWTEXT:
        return QColorToColorRef(palette.color(QPalette::Text));
    case COLOR_BTNFACE:
        return QColorToColorRef(palette.color(QPalette::Button));
    case COLOR_BTNTEXT:
        return QColorToColorRef(palette.color(QPalette::ButtonText));
    case COLOR_BTNSHADOW:
        return QColorToColorRef(palette.color(QPalette::Mid));
    case COLOR_3DDKSHADOW:
        return QColorToColorRef(palette.color(QPalette::Shadow));
    case COLOR_BTNHIGHLIGHT:
        return QColorToColorRef(palette.color(QPalette::Light));
    case COLOR_3DLIGHT:
        return QColorToColorRef(palette.color(QPalette::Midlight));
    case COLOR_HIGHLIGHT:
        return QColorToColorRef(palette.color(QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT:
        return QColorToColorRef(palette.color(QPalette::HighlightedText));
    case COLOR_GRAYTEXT:
        return QColorToColorRef(palette.color(QPalette::Disabled, QPalette::Text));
    case COLOR_ACTIVEBORDER:
        return QColorToColorRef(palette.color(QPalette::Dark));
    case COLOR_INFOBK:
        return QColorToColorRef(palette.color(QPalette::ToolTipBase));
    case COLOR_INFOTEXT:
        return QColorToColorRef(palette.color(QPalette::ToolTipText));
    default:
        return RGB(0, 0, 0);
    }
}

QString ResolveFontFace(const CString &face)
{
    // Names are compared without case and surrounding blanks. One that is not replaced goes to Qt
    // as it is, trimmed.
    const QString name = face.qstring().trimmed();
    if (name.compare(QLatin1String("MS Shell Dlg"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("MS Shell Dlg 2"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("DejaVu Sans");
    for (const char *liberation : {"HELV", "MS Sans Serif", "Tahoma"})
        if (name.compare(QLatin1String(liberation), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Liberation Sans");
    return name;
}

// GDI objects

bool CGdiObject::DeleteObject()
{
    // Only the flag falls; the Qt pen, brush or font in the derived object stays until the next
    // Create call replaces it.
    const bool was = m_created;
    m_created = false;
    return was;
}

bool CPen::CreatePen(int style, int width, COLORREF colour)
{
    // Indexed by the PS_ number, so the range test has to come before the lookup. The last entry
    // draws PS_INSIDEFRAME as a plain solid line.
    static const Qt::PenStyle styles[] = {Qt::SolidLine,      Qt::DashLine, Qt::DotLine,  Qt::DashDotLine,
                                          Qt::DashDotDotLine, Qt::NoPen,    Qt::SolidLine};
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
        return false;
    m_pen = QPen(ColorRefToQColor(colour));
    m_pen.setStyle(styles[style]);
    m_pen.setCapStyle(Qt::FlatCap);
    m_pen.setJoinStyle(Qt::MiterJoin);
    // Widths up to 1 become Qt's cosmetic width 0, so a thin line stays one pixel wide when the
    // mapping scales.
    m_pen.setWidth(width <= 1 ? 0 : width);
    m_created = true;
    return true;
}

bool CBrush::CreateSolidBrush(COLORREF colour)
{
    m_brush = QBrush(ColorRefToQColor(colour));
    m_created = true;
    return true;
}

bool CBrush::CreateHatchBrush(int style, COLORREF colour)
{
    // Indexed by the HS_ number in the same way, behind its own range test.
    static const Qt::BrushStyle patterns[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                              Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    if (style < HS_HORIZONTAL || style > HS_DIAGCROSS)
        return false;
    m_brush = QBrush(ColorRefToQColor(colour), patterns[style]);
    m_created = true;
    return true;
}

bool CBrush::CreateSysColorBrush(int index)
{
    // The colour is taken once, here; a later change of the palette does not reach the brush.
    return CreateSolidBrush(GetSysColor(index));
}

bool CFont::CreateFontIndirect(const LOGFONTW *font)
{
    if (!font)
        return false;
    // Kept as it was asked for, so GetLogFont answers the request and not the face and size that
    // came out of it.
    m_log = *font;
    int length = 0;
    // A face name may fill all 32 units without a terminating zero, so the search stops there.
    while (length < 32 && font->lfFaceName[length])
        ++length;
    QFont made(ResolveFontFace(CString(font->lfFaceName, length)));
    // Used when the height is 0, which leaves the size to the system; a negative height is the
    // character height in pixels.
    int pixels = 12;
    if (font->lfHeight < 0) {
        pixels = -font->lfHeight;
    } else if (font->lfHeight > 0) {
        // A cell height: the character height is what remains without the internal leading.
        made.setPixelSize(100);
        // Measured at 100 pixels to learn the ratio of cell to character height. If ascent and
        // descent add up to 116 there, a cell height of 20 gives 20 * 100 / 116 = 17.2, so 17
        // pixels.
        const QFontMetricsF metrics(made);
        pixels = qMax(1, int(std::lround(font->lfHeight * 100.0 / (metrics.ascent() + metrics.descent()))));
    }
    made.setPixelSize(pixels);
    // Weight 0 means no preference and is taken as normal. Weights between the steps fall to the
    // lower one: 650 becomes DemiBold.
    const LONG weight = font->lfWeight ? font->lfWeight : FW_NORMAL;
    made.setWeight(weight >= 800   ? QFont::Black
                   : weight >= 700 ? QFont::Bold
                   : weight >= 600 ? QFont::DemiBold
                   : weight >= 500 ? QFont::Medium
                   : weight >= 400 ? QFont::Normal
                   : weight >= 300 ? QFont::Light
                                   : QFont::Thin);
    made.setItalic(font->lfItalic != 0);
    made.setUnderline(font->lfUnderline != 0);
    made.setStrikeOut(font->lfStrikeOut != 0);
    made.setStyleStrategy(QFont::PreferMatch);
    m_font = made;
    m_created = true;
    return true;
}

bool CFont::CreatePointFont(int tenths, const CString &face, CDC *dc)
{
    LOGFONTW log;
    const int dpi = dc && dc->m_hDC ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // Negative, so that CreateFontIndirect takes it as the character height. 8 points are 8 * 96 /
    // 72 = 10.7, so 11 pixels on a screen of 96 dpi, and 67 on a printer of 600 dpi.
    log.lfHeight = -LONG(std::lround(tenths / 10.0 * dpi / 72.0));
    const std::u16string name = face.toStdU16();
    // Longer names are cut at 31 units, the most that a field of 32 holds beside its terminating
    // zero.
    for (std::size_t i = 0; i < name.size() && i < 31; ++i)
        log.lfFaceName[i] = name[i];
    return CreateFontIndirect(&log);
}

bool CFont::GetLogFont(LOGFONTW *font) const
{
    if (!font || !m_created)
        return false;
    *font = m_log;
    return true;
}

// Bitmaps

CBitmap::~CBitmap()
{
    deselect();
}

void CBitmap::deselect()
{
    // Going back to the stock bitmap ends the painter on this picture and leaves the context with
    // something to draw on.
    if (m_selectedIn)
        m_selectedIn->select(m_selectedIn->stock());
}

bool CBitmap::CreateCompatibleBitmap(CDC *dc, int width, int height)
{
    // Built before the old picture is given up, so a failure leaves the object as it was.
    // DeleteObject refuses while the bitmap is selected, and then the new picture is dropped.
    QImage image = blackImage(width, height, compatibleFormat(dc));
    if (image.isNull() || !DeleteObject())
        return false;
    m_image = std::move(image);
    return true;
}

bool CBitmap::CreateDIBSection(const BITMAPINFOHEADER &header)
{
    if (header.biBitCount != 24 || header.biCompression != BI_RGB || header.biPlanes != 1)
        return false;
    // A negative height marks a top-down picture in the header. A QImage stores its top row first
    // in either case, so only the size is taken.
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

void CBitmap::Attach(QImage image)
{
    // Deselecting ends the painter that is active on the old picture; it has to happen before that
    // picture is replaced.
    deselect();
    m_image = std::move(image);
}

QImage CBitmap::Detach()
{
    deselect();
    QImage image = std::move(m_image);
    // Makes the object empty for certain, whatever the move left behind, so that IsNull() holds
    // afterwards.
    m_image = QImage();
    return image;
}

// Contexts

CDC::~CDC()
{
    DeleteDC();
}

bool CDC::Attach(HDC hdc)
{
    if (!hdc)
        return false;
    // From here on this object owns the context and deletes it in DeleteDC or its destructor,
    // unless Detach gives it away first.
    m_hDC = hdc;
    return true;
}

HDC CDC::Detach()
{
    HDC hdc = m_hDC;
    m_hDC = nullptr;
    return hdc;
}

bool CDC::CreateCompatibleDC(CDC *reference)
{
    // Made before the old context is deleted, because `reference` may be this very object.
    HDC made = ::CreateCompatibleDC(reference ? reference->m_hDC : nullptr);
    DeleteDC();
    m_hDC = made;
    return true;
}

HDC CreateCompatibleDC(HDC reference)
{
    return new DeviceContext(compatibleFormat(reference), reference ? reference->technology() : DT_RASDISPLAY);
}

BOOL DeleteDC(HDC hdc)
{
    if (!hdc)
        return false;
    delete hdc;
    return true;
}

bool CDC::CreateOverPainter(QPainter *painter)
{
    if (!painter || !painter->isActive())
        return false;
    // Deleted only after the painter has passed the test, so a refusal leaves the present context
    // in place.
    DeleteDC();
    m_hDC = new DeviceContext(painter);
    return true;
}

bool CDC::CreatePrinterDC(QPrinter *printer)
{
    if (!printer)
        return false;
    DeleteDC();
    m_hDC = new DeviceContext(MakeQtPrinterDevice(printer));
    return true;
}

bool CDC::CreateDC(const CString &printer, const DEVMODE *settings)
{
    PrinterBackend &backend = GetPrinterBackend();
    // Declared outside the block because `settings` points into it until the device has been made.
    std::optional<DEVMODE> defaults;
    if (!settings) {
        defaults = backend.DefaultSettings(printer.qstring());
        if (!defaults)
            return false;
        settings = &*defaults;
    }
    // The device comes before DeleteDC, so a printer that cannot be opened leaves the present
    // context untouched.
    std::unique_ptr<PrinterDevice> device = backend.CreateDevice(printer.qstring(), *settings);
    if (!device)
        return false;
    DeleteDC();
    m_hDC = new DeviceContext(std::move(device));
    return true;
}

bool CDC::ResetDC(const DEVMODE &settings)
{
    return m_hDC && m_hDC->reset(settings);
}

bool CDC::DeleteDC()
{
    if (!m_hDC)
        return false;
    delete m_hDC;
    m_hDC = nullptr;
    return true;
}

bool CDC::IsPrinting() const
{
    return m_hDC && m_hDC->target() == DeviceContext::Target::Printer;
}

int CDC::StartDoc(const CString &documentName, const CString &outputFile)
{
    return m_hDC ? m_hDC->startDoc(documentName, outputFile) : SP_ERROR;
}
int CDC::StartPage()
{
    if (!m_hDC)
        return SP_ERROR;
    // The callback is asked first; when it stops the job, queryAbort has already dropped the
    // document and no page is begun.
    return m_hDC->queryAbort() ? m_hDC->startPage() : SP_APPABORT;
}
int CDC::EndPage()
{
    if (!m_hDC)
        return SP_ERROR;
    const int result = m_hDC->endPage();
    // The callback is asked only after a page that ended well, so an error is reported as such and
    // not hidden behind SP_APPABORT.
    return result > 0 && !m_hDC->queryAbort() ? SP_APPABORT : result;
}
int CDC::EndDoc()
{
    return m_hDC ? m_hDC->endDoc(false) : SP_ERROR;
}
int CDC::AbortDoc()
{
    return m_hDC ? m_hDC->endDoc(true) : SP_ERROR;
}

void CDC::SetAbortProc(std::function<bool()> proc)
{
    if (m_hDC)
        m_hDC->setAbortProc(std::move(proc));
}

bool CDC::QueryAbort()
{
    return !m_hDC || m_hDC->queryAbort();
}

int CDC::ExtEscape(int escape, int inputSize, const char *input, int outputSize, char *output)
{
    PrinterDevice *device = m_hDC ? m_hDC->printerDevice() : nullptr;
    // A size without a buffer is refused, while null with size 0 is accepted. Contexts other than
    // printers answer -1.
    if (!device || inputSize < 0 || outputSize < 0 || (inputSize && !input) || (outputSize && !output))
        return -1;
    QByteArray answer;
    const int result = device->Escape(escape, QByteArray(input, inputSize), &answer, outputSize);
    // An answer longer than the caller's buffer is cut to outputSize; a shorter one leaves the
    // rest of the buffer as it was.
    std::memcpy(output, answer.constData(), std::min<size_t>(answer.size(), size_t(outputSize)));
    return result;
}

int CDC::GetDeviceCaps(int index) const
{
    return ::GetDeviceCaps(m_hDC, index);
}

QPainter *GetDCPainter(HDC hdc)
{
    return hdc && hdc->active() ? &hdc->painter() : nullptr;
}

bool GetDeviceColourState(HDC hdc, DeviceColourState *state)
{
    if (!hdc || !state)
        return false;
    *state = hdc->colourState();
    return true;
}

bool SetDeviceColourState(HDC hdc, const DeviceColourState &state)
{
    if (!hdc)
        return false;
    // Going through colourState() settles the pending screen profile first. Were m_colour written
    // directly, the next query would still replace the device name given here.
    hdc->colourState() = state;
    hdc->applyState(); // the selected pen and brush in the new colours
    return true;
}

namespace {

constexpr double kMillimetresPerInch = 25.4;

int printerCaps(const PrinterDevice &printer, int index)
{
    switch (index) {
    case LOGPIXELSX:
        return printer.DpiX();
    case LOGPIXELSY:
        return printer.DpiY();
    case HORZRES:
        return printer.PrintableSize().width();
    case VERTRES:
        return printer.PrintableSize().height();
    case HORZSIZE:
        // 4800 pixels at 600 dpi are 8 inches, 203.2 and so 203 millimetres. A resolution of 0
        // answers 0 and is not divided by.
        return printer.DpiX() ? int(std::lround(printer.PrintableSize().width() * kMillimetresPerInch / printer.DpiX()))
                              : 0;
    case VERTSIZE:
        return printer.DpiY()
                   ? int(std::lround(printer.PrintableSize().height() * kMillimetresPerInch / printer.DpiY()))
                   : 0;
    case PHYSICALWIDTH:
        return printer.PhysicalSize().width();
    case PHYSICALHEIGHT:
        return printer.PhysicalSize().height();
    case PHYSICALOFFSETX:
        return printer.PhysicalOffset().x();
    case PHYSICALOFFSETY:
        return printer.PhysicalOffset().y();
    default:
        return 0;
    }
}

} // namespace

int GetDeviceCaps(HDC hdc, int index)
{
    if (!hdc)
        return 0;
    // Answered before the others as it needs neither a device nor an active painter.
    if (index == TECHNOLOGY)
        return hdc->technology();
    // A printer is asked directly, so its measures are known before the first page starts.
    // Elsewhere the painter's device answers, and the physical size is the same as the drawable
    // one.
    if (PrinterDevice *printer = hdc->printerDevice())
        return printerCaps(*printer, index);
    const QPaintDevice *device = hdc->active() ? hdc->painter().device() : nullptr;
    if (!device)
        return 0;
    switch (index) {
    case LOGPIXELSX:
        return device->logicalDpiX();
    case LOGPIXELSY:
        return device->logicalDpiY();
    case HORZRES:
    case PHYSICALWIDTH:
        return device->width();
    case VERTRES:
    case PHYSICALHEIGHT:
        return device->height();
    case HORZSIZE:
        return device->widthMM();
    case VERTSIZE:
        return device->heightMM();
    default:
        return 0;
    }
}

CBitmap *CDC::SelectObject(CBitmap *bitmap)
{
    return m_hDC && bitmap ? m_hDC->select(bitmap) : nullptr;
}

CPen *CDC::SelectObject(CPen *pen)
{
    if (!m_hDC || !pen)
        return nullptr;
    DrawState &s = m_hDC->state();
    // Before any selection the stock pen is answered, so the usual pattern of selecting the
    // previous object again at the end works from the first call. The brush and font versions do
    // the same.
    CPen *previous = s.penObject ? s.penObject : const_cast<CPen *>(&stockPen(BLACK_PEN));
    s.penObject = pen;
    // The Qt pen is copied: creating the CPen anew later does not change what is drawn until it is
    // selected again.
    s.pen = pen->GetQPen();
    m_hDC->applyState();
    return previous;
}

CBrush *CDC::SelectObject(CBrush *brush)
{
    if (!m_hDC || !brush)
        return nullptr;
    DrawState &s = m_hDC->state();
    CBrush *previous = s.brushObject ? s.brushObject : const_cast<CBrush *>(&stockBrush(WHITE_BRUSH));
    s.brushObject = brush;
    // Copied like the pen, with its colour left unconverted; applyState converts it for the
    // painter.
    s.brush = brush->GetQBrush();
    m_hDC->applyState();
    return previous;
}

CFont *CDC::SelectObject(CFont *font)
{
    if (!m_hDC || !font)
        return nullptr;
    DrawState &s = m_hDC->state();
    CFont *previous = s.fontObject ? s.fontObject : const_cast<CFont *>(&stockFont());
    s.fontObject = font;
    // GetTextExtent and GetTextMetrics read this copy too, so a new font counts for measuring even
    // while nothing can be drawn.
    s.font = font->GetQFont();
    m_hDC->applyState();
    return previous;
}

CGdiObject *CDC::SelectStockObject(int index)
{
    switch (index) {
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
        return SelectObject(const_cast<CPen *>(&stockPen(index)));
    case DEFAULT_GUI_FONT:
        return SelectObject(const_cast<CFont *>(&stockFont()));
    default:
        // Any index that is neither a known pen nor the font is taken for a brush; an unknown one
        // selects the brush that was never created.
        return SelectObject(const_cast<CBrush *>(&stockBrush(index)));
    }
}

COLORREF CDC::SetTextColor(COLORREF colour)
{
    if (!m_hDC)
        return CLR_DEFAULT;
    // Only the state changes: DrawText reads both text colours and the background mode at each
    // call, so the painter need not be told.
    return std::exchange(m_hDC->state().textColour, colour);
}
COLORREF CDC::GetTextColor() const
{
    return m_hDC ? m_hDC->state().textColour : CLR_DEFAULT;
}
COLORREF CDC::SetBkColor(COLORREF colour)
{
    if (!m_hDC)
        return CLR_DEFAULT;
    return std::exchange(m_hDC->state().bkColour, colour);
}
COLORREF CDC::GetBkColor() const
{
    return m_hDC ? m_hDC->state().bkColour : CLR_DEFAULT;
}
int CDC::SetBkMode(int mode)
{
    return m_hDC ? std::exchange(m_hDC->state().bkMode, mode) : 0;
}
int CDC::GetBkMode() const
{
    return m_hDC ? m_hDC->state().bkMode : 0;
}
int CDC::SetROP2(int mode)
{
    // LineTo and Rectangle look the mode up when they draw; R2_NOT is the one value they treat
    // differently.
    return m_hDC ? std::exchange(m_hDC->state().rop2, mode) : 0;
}

int CDC::SetMapMode(int mode)
{
    // Other modes are refused with 0, which no valid previous mode shares, and the present mode
    // stays.
    if (!m_hDC || (mode != MM_TEXT && mode != MM_ANISOTROPIC))
        return 0;
    const int previous = std::exchange(m_hDC->state().mapMode, mode);
    m_hDC->applyTransform();
    return previous;
}
int CDC::GetMapMode() const
{
    return m_hDC ? m_hDC->state().mapMode : 0;
}

CSize CDC::SetWindowExt(int cx, int cy)
{
    // Zero is refused because logicalToDevice divides by the window extent. Negative values are
    // accepted and turn the axis round.
    if (!m_hDC || !cx || !cy)
        return CSize();
    const CSize previous = std::exchange(m_hDC->state().windowExt, CSize(cx, cy));
    m_hDC->applyTransform();
    return previous;
}

CSize CDC::SetViewportExt(int cx, int cy)
{
    // A viewport extent of zero would flatten the mapping, and DPtoLP could not invert it.
    if (!m_hDC || !cx || !cy)
        return CSize();
    const CSize previous = std::exchange(m_hDC->state().viewportExt, CSize(cx, cy));
    m_hDC->applyTransform();
    return previous;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    if (!m_hDC)
        return CPoint();
    const CPoint previous = std::exchange(m_hDC->state().viewportOrg, CPoint(x, y));
    m_hDC->applyTransform();
    return previous;
}
CPoint CDC::GetViewportOrg() const
{
    return m_hDC ? m_hDC->state().viewportOrg : CPoint();
}

CPoint CDC::GetWindowOrg() const
{
    return m_hDC ? m_hDC->state().windowOrg : CPoint();
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    if (!m_hDC)
        return CPoint();
    const CPoint previous = std::exchange(m_hDC->state().windowOrg, CPoint(x, y));
    m_hDC->applyTransform();
    return previous;
}

void CDC::LPtoDP(CPoint *points, int count) const
{
    if (!m_hDC)
        return;
    // Device points here are those of the context's own mapping; the base transform of a lent
    // painter is not included.
    const QTransform t = m_hDC->logicalToDevice();
    for (int i = 0; i < count; ++i) {
        const QPointF p = t.map(QPointF(points[i].x, points[i].y));
        // Rounded to the nearest unit, halves away from zero, so a trip through DPtoLP and back
        // may shift a point where the mapping scales.
        points[i] = CPoint(int(std::lround(p.x())), int(std::lround(p.y())));
    }
}

void CDC::DPtoLP(CPoint *points, int count) const
{
    if (!m_hDC)
        return;
    // Can be inverted because the setters keep zero out of both extents.
    const QTransform t = m_hDC->logicalToDevice().inverted();
    for (int i = 0; i < count; ++i) {
        const QPointF p = t.map(QPointF(points[i].x, points[i].y));
        points[i] = CPoint(int(std::lround(p.x())), int(std::lround(p.y())));
    }
}

int CDC::SaveDC()
{
    return m_hDC ? m_hDC->save() : 0;
}

bool CDC::RestoreDC(int level)
{
    return m_hDC && m_hDC->restore(level);
}

int CDC::GetClipBox(CRect *rect) const
{
    if (!m_hDC || !m_hDC->active() || !rect)
        return RGN_ERROR;
    QPainter &painter = m_hDC->painter();
    // Everything in the painter's logical coordinates, which are ours.
    QRectF visible = painter.transform().inverted().mapRect(QRectF(QPointF(0, 0), m_hDC->deviceSize()));
    if (QPaintEngine *engine = painter.paintEngine()) {
        const QRegion system = engine->systemClip();
        // The system clip is in device coordinates, which for a widget inside a window are the
        // window's backing store: the device transform holds that offset, the world one does not.
        if (!system.isEmpty())
            visible &= painter.deviceTransform().inverted().mapRect(QRectF(system.boundingRect()));
    }
    if (painter.hasClipping())
        visible &= painter.clipBoundingRect();
    // Rounded outwards, so a pixel that is visible only in part still lies in the box.
    const QRect box = visible.toAlignedRect();
    *rect = CRect(box.left(), box.top(), box.left() + box.width(), box.top() + box.height());
    return box.isEmpty() ? NULLREGION : SIMPLEREGION;
}

int CDC::IntersectClipRect(const CRect &rect)
{
    if (!m_hDC || !m_hDC->active())
        return RGN_ERROR;
    // The rectangle is in logical coordinates and can only narrow the clip. The clip belongs to
    // the painter, so the way to widen it again is RestoreDC to a level saved before.
    m_hDC->painter().setClipRect(rect.toQRect(), Qt::IntersectClip);
    CRect box;
    return GetClipBox(&box);
}

int CDC::DrawText(const CString &text, CRect &rect, UINT format)
{
    if (!m_hDC || !m_hDC->active())
        return 0;
    DrawState &s = m_hDC->state();
    QPainter &painter = m_hDC->painter();
    // Measured against the painter's own device, so that the widths match what is drawn there.
    const QFontMetrics metrics(s.font, painter.device());
    const bool single = format & DT_SINGLELINE;
    int flags = format & DT_CENTER ? Qt::AlignHCenter : format & DT_RIGHT ? Qt::AlignRight : Qt::AlignLeft;
    // Vertical placement counts only for a single line, as in GDI.
    flags |= single && (format & DT_VCENTER)  ? Qt::AlignVCenter
             : single && (format & DT_BOTTOM) ? Qt::AlignBottom
                                              : Qt::AlignTop;
    if (single)
        flags |= Qt::TextSingleLine;
    else if (format & DT_WORDBREAK)
        flags |= Qt::TextWordWrap;
    if (format & DT_EXPANDTABS)
        flags |= Qt::TextExpandTabs;
    if (!(format & DT_NOPREFIX))
        flags |= Qt::TextShowMnemonic;
    if (format & DT_NOCLIP)
        flags |= Qt::TextDontClip;

    QString shown = text.qstring();
    const int width = rect.Width();
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        // With prefixes on, a line is left to elidedText even if it seems to fit, as the plain
        // measure would count the ampersands that are not drawn.
        const int elideFlags = flags & Qt::TextShowMnemonic;
        QStringList lines = single ? QStringList{shown} : shown.split(QLatin1Char('\n'));
        for (QString &line : lines) {
            // A line as wide as GetTextExtent measures it fits, as in GDI; Qt's fractional widths would
            // cut it.
            if (!elideFlags && metrics.horizontalAdvance(line) <= width)
                continue;
            if (format & DT_WORD_ELLIPSIS)
                line = elideAtWord(metrics, line, width, elideFlags);
            else
                line = metrics.elidedText(line, format & DT_PATH_ELLIPSIS ? Qt::ElideMiddle : Qt::ElideRight, width,
                                          elideFlags);
        }
        shown = lines.join(QLatin1Char('\n'));
    }

    painter.setFont(s.font);
    if (format & DT_CALCRECT) {
        // A bound that text does not reach in practice. A single line gets it as its width too, so
        // it is measured in full, while wrapped text is held to the width of the rectangle.
        const int limit = 1 << 24;
        // Vertical alignment is taken out, since centring within the huge height would move the
        // text far from rect.top.
        const QRect bounds = metrics.boundingRect(QRect(rect.left, rect.top, single ? limit : width, limit),
                                                  flags & ~(Qt::AlignVCenter | Qt::AlignBottom), shown);
        // Empty text still takes the height of one line.
        const int height = shown.isEmpty() ? metrics.height() : bounds.height();
        // Only wrapped text keeps the given width; otherwise the rectangle shrinks or grows to the
        // text.
        rect.right = rect.left + (single || !(format & DT_WORDBREAK) ? bounds.width() : width);
        rect.bottom = rect.top + height;
        return height;
    }
    const QRect area = rect.toQRect();
    const QRect bounds = painter.boundingRect(area, flags, shown);
    // The background goes behind the text's own bounds and not the whole rectangle. Without
    // DT_NOCLIP it is cut to the rectangle, as the text is.
    if (s.bkMode == OPAQUE && !shown.isEmpty())
        painter.fillRect(format & DT_NOCLIP ? bounds : bounds & area, m_hDC->solid(s.bkColour));
    // The text colour is set as a pen, so the selected pen has to be brought back afterwards.
    painter.save();
    painter.setPen(m_hDC->solid(s.textColour));
    painter.drawText(area, flags, shown);
    painter.restore();
    // For text placed at the centre or bottom the answer runs from the top of the rectangle to the
    // end of the text: a line of 16 in a height of 100 is centred at 42, which answers 58.
    const bool fromTop = !(single && (format & (DT_VCENTER | DT_BOTTOM)));
    return fromTop ? bounds.height() : bounds.top() + bounds.height() - rect.top;
}

bool CDC::TextOut(int x, int y, const CString &text)
{
    if (!m_hDC || !m_hDC->active())
        return false;
    // The rectangle is made to measure, and clipping is off so that a glyph reaching past its
    // advance width is not cut.
    const CSize size = GetTextExtent(text);
    CRect rect(x, y, x + size.cx, y + size.cy);
    DrawText(text, rect, DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP);
    return true;
}

CSize CDC::GetTextExtent(const CString &text) const
{
    if (!m_hDC)
        return CSize();
    const QFontMetrics metrics(m_hDC->state().font, m_hDC->metricsDevice());
    return CSize(metrics.horizontalAdvance(text.qstring()), metrics.height());
}

bool CDC::GetTextMetrics(TEXTMETRICW *tm) const
{
    if (!m_hDC || !tm)
        return false;
    const QFont &font = m_hDC->state().font;
    const QFontMetrics metrics(font, m_hDC->metricsDevice());
    tm->tmAscent = metrics.ascent();
    tm->tmDescent = metrics.descent();
    tm->tmHeight = metrics.ascent() + metrics.descent();
    tm->tmInternalLeading = qMax(0, tm->tmHeight - font.pixelSize());
    tm->tmExternalLeading = qMax(0, metrics.leading());
    tm->tmAveCharWidth = metrics.averageCharWidth();
    tm->tmMaxCharWidth = metrics.maxWidth();
    tm->tmWeight = font.bold() ? FW_BOLD : FW_NORMAL;
    return true;
}

CPoint CDC::MoveTo(int x, int y)
{
    if (!m_hDC)
        return CPoint();
    // Kept in logical units and in DrawState, so a later change of mapping moves the point with
    // the drawing and RestoreDC brings the old one back.
    return std::exchange(m_hDC->state().position, CPoint(x, y));
}

bool CDC::LineTo(int x, int y)
{
    if (!m_hDC || !m_hDC->active())
        return false;
    DrawState &s = m_hDC->state();
    QPainter &painter = m_hDC->painter();
    const CPoint from = s.position;
    // Moved before the pen is looked at, so a null pen still carries the position on for the next
    // line.
    s.position = CPoint(x, y);
    if (s.pen.style() == Qt::NoPen)
        return true;
    // Thin level or upright lines are filled as rectangles, which fixes exactly the pixels
    // covered; other lines go through the painter's own pen.
    const bool thin = s.pen.width() <= 1;
    const bool straight = from.x == x || from.y == y;
    if (thin && straight && s.pen.style() == Qt::SolidLine) {
        // A pixel run without its last point.
        QRect run = from.x == x ? qrect(x, qMin(from.y, y + 1), x + 1, qMax(from.y + 1, y))
                                : qrect(qMin(from.x, x + 1), y, qMax(from.x + 1, x), y + 1);
        // A line to its own start has no pixel left once its last point is dropped.
        if (from.x == x && from.y == y)
            return true;
        if (s.rop2 == R2_NOT)
            invert(painter, run);
        else
            painter.fillRect(run, m_hDC->solid(s.pen.color()));
        return true;
    }
    // The painter already has the selected pen in its converted colour from applyState; only the
    // composition mode may change here.
    painter.save();
    if (s.rop2 == R2_NOT)
        painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.drawLine(QPoint(from.x, from.y), QPoint(x, y));
    painter.restore();
    return true;
}

bool CDC::Rectangle(int left, int top, int right, int bottom)
{
    if (!m_hDC || !m_hDC->active())
        return false;
    DrawState &s = m_hDC->state();
    QPainter &painter = m_hDC->painter();
    const QRect area = qrect(left, top, right, bottom);
    // Nothing to draw counts as success; this includes a rectangle with its sides the wrong way
    // round.
    if (area.isEmpty())
        return true;
    // The whole area is inverted once; pen and brush play no part.
    if (s.rop2 == R2_NOT) {
        invert(painter, area);
        return true;
    }
    if (s.brush.style() != Qt::NoBrush)
        painter.fillRect(area, m_hDC->solid(s.brush));
    // The frame lies over the outermost pixels of the filled area, so the fill has to come first.
    if (s.pen.style() == Qt::SolidLine && s.pen.width() <= 1) {
        const QColor colour = m_hDC->solid(s.pen.color());
        frame3d(painter, area, colour, colour);
    } else if (s.pen.style() != Qt::NoPen) {
        painter.save();
        painter.setBrush(Qt::NoBrush);
        // drawRect outlines one pixel beyond the size it is given, hence the smaller rectangle.
        // The brush is off because the inside has been filled already.
        painter.drawRect(area.adjusted(0, 0, -1, -1));
        painter.restore();
    }
    return true;
}

void CDC::FillRect(const CRect &rect, const CBrush *brush)
{
    if (m_hDC && m_hDC->active() && brush)
        m_hDC->painter().fillRect(rect.toQRect(), m_hDC->solid(brush->GetQBrush()));
}

void CDC::FillPolygon(const CPoint *points, int count, const CBrush *brush)
{
    if (!m_hDC || !m_hDC->active() || !points || count < kPolygonCorners || !brush)
        return;
    QPolygon polygon;
    for (int i = 0; i < count; ++i)
        polygon << QPoint(points[i].x, points[i].y);
    QPainter &painter = m_hDC->painter();
    // The save keeps the selected pen and brush; no pen is used, so the outline adds nothing to
    // the area.
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_hDC->solid(brush->GetQBrush()));
    // With the winding rule, parts that the outline crosses twice in the same direction are filled
    // too and not left as holes.
    painter.drawPolygon(polygon, Qt::WindingFill);
    painter.restore();
}

void CDC::FrameRect(const CRect &rect, const CBrush *brush)
{
    if (!m_hDC || !m_hDC->active() || !brush)
        return;
    // Only the brush's colour counts, so a hatched brush gives a solid frame one unit wide.
    const QColor colour = m_hDC->solid(brush->GetQBrush().color());
    frame3d(m_hDC->painter(), rect.toQRect(), colour, colour);
}

void CDC::InvertRect(const CRect &rect)
{
    if (m_hDC && m_hDC->active())
        invert(m_hDC->painter(), rect.toQRect());
}

void CDC::FillSolidRect(const CRect &rect, COLORREF colour)
{
    FillSolidRect(rect.left, rect.top, rect.Width(), rect.Height(), colour);
}

void CDC::FillSolidRect(int x, int y, int width, int height, COLORREF colour)
{
    if (m_hDC && m_hDC->active())
        m_hDC->painter().fillRect(QRect(x, y, width, height), m_hDC->solid(colour));
}

void CDC::Draw3dRect(const CRect &rect, COLORREF topLeft, COLORREF bottomRight)
{
    Draw3dRect(rect.left, rect.top, rect.Width(), rect.Height(), topLeft, bottomRight);
}

void CDC::Draw3dRect(int x, int y, int width, int height, COLORREF topLeft, COLORREF bottomRight)
{
    if (m_hDC && m_hDC->active())
        frame3d(m_hDC->painter(), QRect(x, y, width, height), m_hDC->solid(topLeft), m_hDC->solid(bottomRight));
}

bool CDC::DrawEdge(CRect *rect, UINT edge, UINT flags)
{
    if (!m_hDC || !m_hDC->active() || !rect)
        return false;
    QPainter &painter = m_hDC->painter();
    QRect r = rect->toQRect();
    // Outer then inner border, each a pair of colours (top-left, bottom-right).
    struct Border {
        UINT raised, sunken;
        int raisedTopLeft, raisedBottomRight, sunkenTopLeft, sunkenBottomRight;
    };
    const Border borders[] = {
        {BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT},
        {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
    };
    for (const Border &border : borders) {
        if (!(edge & (border.raised | border.sunken)))
            continue;
        // If an edge names both forms of a border, the raised one wins.
        int topLeft = edge & border.raised ? border.raisedTopLeft : border.sunkenTopLeft;
        int bottomRight = edge & border.raised ? border.raisedBottomRight : border.sunkenBottomRight;
        // Mono takes precedence over flat, and both give the two sides one colour.
        if (flags & BF_MONO)
            topLeft = bottomRight = COLOR_WINDOWTEXT;
        else if (flags & BF_FLAT)
            topLeft = bottomRight = &border == &borders[0] ? COLOR_BTNSHADOW : COLOR_BTNFACE;
        const QColor tl = m_hDC->solid(GetSysColor(topLeft));
        const QColor br = m_hDC->solid(GetSysColor(bottomRight));
        // The rectangle shrinks with each border, so a small one may have nothing left for the
        // inner border.
        if (r.width() <= 0 || r.height() <= 0)
            break;
        // A near side leaves its last pixel to the far side, but only if that side is drawn;
        // otherwise it runs to the corner.
        if (flags & BF_TOP)
            painter.fillRect(QRect(r.left(), r.top(), r.width() - (flags & BF_RIGHT ? 1 : 0), 1), tl);
        if (flags & BF_LEFT)
            painter.fillRect(QRect(r.left(), r.top(), 1, r.height() - (flags & BF_BOTTOM ? 1 : 0)), tl);
        if (flags & BF_RIGHT)
            painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), br);
        if (flags & BF_BOTTOM)
            painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), br);
        // Only the sides that were drawn move inwards. A 10 x 10 rectangle with both borders on
        // all sides leaves 6 x 6 from (2, 2).
        r.adjust(flags & BF_LEFT ? 1 : 0, flags & BF_TOP ? 1 : 0, flags & BF_RIGHT ? -1 : 0,
                 flags & BF_BOTTOM ? -1 : 0);
    }
    if ((flags & BF_MIDDLE) && r.width() > 0 && r.height() > 0)
        painter.fillRect(r, m_hDC->solid(GetSysColor(COLOR_BTNFACE)));
    // Reports the inside to the caller; the sizes are held at 0 so that the rectangle does not
    // turn over.
    if (flags & BF_ADJUST)
        *rect = CRect(r.left(), r.top(), r.left() + qMax(0, r.width()), r.top() + qMax(0, r.height()));
    return true;
}

void CDC::DrawFocusRect(const CRect &rect)
{
    if (!m_hDC || !m_hDC->active() || rect.IsRectEmpty())
        return;
    QPainter &painter = m_hDC->painter();
    // Every other pixel along the outline, starting at the top-left corner.
    int step = 0;
    // The counter runs on through all four sides, which visit each outline pixel once, so the
    // pattern continues round the corners. A 4 x 3 rectangle has 10 outline pixels, of which 5 are
    // inverted; drawing it again removes it.
    auto dot = [&](int x, int y) {
        if (step++ % 2 == 0)
            invert(painter, QRect(x, y, 1, 1));
    };
    for (int x = rect.left; x < rect.right; ++x)
        dot(x, rect.top);
    for (int y = rect.top + 1; y < rect.bottom; ++y)
        dot(rect.right - 1, y);
    // In a rectangle one pixel high the bottom row is the top row, and going over it again would
    // turn dots back. The width test below does the same for the left column.
    if (rect.Height() > 1)
        for (int x = rect.right - 2; x >= rect.left; --x)
            dot(x, rect.bottom - 1);
    if (rect.Width() > 1)
        for (int y = rect.bottom - 2; y > rect.top; --y)
            dot(rect.left, y);
}

bool CDC::DrawFrameControl(CRect *rect, UINT type, UINT state)
{
    // Widget styles need a QApplication; under a plain QGuiApplication or QCoreApplication the
    // cast gives null and nothing is drawn.
    if (!m_hDC || !m_hDC->active() || !rect || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    // Created at the first call and kept for the life of the program, so the controls do not
    // depend on the style the application uses.
    static QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    if (!fusion)
        return false;
    QPainter &painter = m_hDC->painter();
    QStyleOption base;
    base.rect = rect->toQRect();
    base.palette = fusion->standardPalette();
    base.state = state & DFCS_INACTIVE ? QStyle::State_None : QStyle::State_Enabled;
    if (state & DFCS_PUSHED)
        base.state |= QStyle::State_Sunken;
    else
        base.state |= QStyle::State_Raised;
    if (type == DFC_BUTTON) {
        // The low five bits choose the kind of control; pushed, inactive, checked and flat are
        // flags above them.
        const UINT kind = state & 0x1F;
        if (kind == DFCS_BUTTONPUSH) {
            QStyleOptionButton option;
            static_cast<QStyleOption &>(option) = base;
            if (state & DFCS_FLAT)
                option.features |= QStyleOptionButton::Flat;
            fusion->drawControl(QStyle::CE_PushButtonBevel, &option, &painter);
            return true;
        }
        if (kind == DFCS_BUTTONCHECK || kind == DFCS_BUTTONRADIO) {
            QStyleOptionButton option;
            static_cast<QStyleOption &>(option) = base;
            option.state |= state & DFCS_CHECKED ? QStyle::State_On : QStyle::State_Off;
            fusion->drawPrimitive(kind == DFCS_BUTTONRADIO ? QStyle::PE_IndicatorRadioButton
                                                           : QStyle::PE_IndicatorCheckBox,
                                  &option, &painter);
            return true;
        }
        return false;
    }
    if (type == DFC_SCROLL) {
        QStyle::PrimitiveElement arrow;
        // The same low bits choose the arrow here, and a value that is not listed draws nothing
        // and answers false.
        switch (state & 0x1F) {
        case DFCS_SCROLLUP:
            arrow = QStyle::PE_IndicatorArrowUp;
            break;
        case DFCS_SCROLLLEFT:
            arrow = QStyle::PE_IndicatorArrowLeft;
            break;
        case DFCS_SCROLLRIGHT:
            arrow = QStyle::PE_IndicatorArrowRight;
            break;
        case DFCS_SCROLLDOWN:
        case DFCS_SCROLLCOMBOBOX:
            arrow = QStyle::PE_IndicatorArrowDown;
            break;
        default:
            return false;
        }
        QStyleOptionButton panel;
        static_cast<QStyleOption &>(panel) = base;
        fusion->drawControl(QStyle::CE_PushButtonBevel, &panel, &painter);
        fusion->drawPrimitive(arrow, &base, &painter);
        return true;
    }
    return false;
}

bool CDC::BitBlt(int x, int y, int width, int height, CDC *source, int xSource, int ySource, DWORD rop)
{
    // The other operations need no source, so PatBlt decides about them and `source` may be null.
    if (rop != SRCCOPY)
        return PatBlt(x, y, width, height, rop);
    if (!m_hDC || !m_hDC->active() || !source || !source->m_hDC ||
        source->m_hDC->target() != DeviceContext::Target::Memory)
        return false;
    // The corner is mapped by the source's own mapping, while width and height are taken in its
    // pixels without scaling.
    const QPoint at = source->m_hDC->logicalToDevice().map(QPoint(xSource, ySource));
    QRect from(at.x(), at.y(), width, height);
    const QImage &sourceImage = source->m_hDC->image();
    // A copy within one picture reads the pixels before any of them is overwritten. Another picture
    // is read in place: a QImage copied while a painter is active on it copies all its pixels.
    QImage overlapping;
    if (source->m_hDC == m_hDC) {
        overlapping = sourceImage.copy(from);
        // The copy holds nothing but the block, so the rectangle now starts at its corner.
        from.moveTopLeft(QPoint(0, 0));
    }
    const QImage &pixels = source->m_hDC == m_hDC ? overlapping : sourceImage;
    QPainter &painter = m_hDC->painter();
    painter.save();
    // Source mode replaces the pixels, alpha included, where the default mode would blend them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRect(x, y, width, height), pixels, from);
    painter.restore();
    return true;
}

bool CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    if (!m_hDC || !m_hDC->active())
        return false;
    QPainter &painter = m_hDC->painter();
    const QRect area(x, y, width, height);
    if (rop == DSTINVERT) {
        invert(painter, area);
        return true;
    }
    // An unknown operation is refused before the painter is touched. White and black are written
    // as they are, without the colour conversion that the fills above go through.
    if (rop != WHITENESS && rop != BLACKNESS)
        return false;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(area, rop == WHITENESS ? Qt::white : Qt::black);
    painter.restore();
    return true;
}
