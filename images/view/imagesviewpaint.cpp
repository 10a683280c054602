// CImagesView, part 3: drawing one cell (picture area, tool overlays, label, number box). Each cell is
// drawn into a memory bitmap over the cell and copied to the grid at the end, so the mask blend and
// the lightening can work on its bytes.
#include "images/view/imagesview.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/graphics/fitsize.h"
#include "images/chromakey/keyertool.h"
#include "imaging/include/hvz/bitmapmask.h"
#include "imaging/include/hvz/framemaths.h"
#include "model/images/aspectratios.h"
#include "platform/com/comerror.h"
#include "platform/graphics/dc.h"
#include "platform/graphics/icm.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "render/colour/icm.h"
#include "render/devices/renderdevice.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace {

// Colours of the cell (COLORREF).
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kHatch = 0xC0C0C0;
constexpr COLORREF kShadow = 0x404040;
constexpr COLORREF kFolderBox = 0xFFF0DC;
constexpr COLORREF kOffBox = 0xC4C4C4;
constexpr COLORREF kLabelFrame = 0xC4C4C4;
constexpr COLORREF kBoxFrame = 0x808080;
constexpr COLORREF kHeadMark = 0x0000FF;
// The chroma-key tool's hatch: light on white, and darker in the matte view (before it is inverted).
constexpr COLORREF kKeyHatch = 0xA0A0A0;
constexpr COLORREF kMatteBack = 0x808080;
constexpr COLORREF kMatteHatch = 0x404040;
constexpr int kUnkeyedView = 0;
constexpr int kMatteView = 1;
constexpr int kBackgroundView = 3;
constexpr COLORREF kFeetMark = 0xFF0000;
// The picture size class the cells show, and the mask's (its draft, not the full size).
constexpr int kCellPictures = 4;
constexpr int kUnkeyedCellPictures = 3;
constexpr int kDraftMask = 0;
// Outward markers: depth and width in pixels, inset from the crop frame's edge.
constexpr int kMarkerDepth = 10;
constexpr int kMarkerHalfWidth = 5;
// Head-oval outline styles.
constexpr int kOvalDotted = 1;
constexpr int kOvalSolid = 2;
// Tenths of a degree in a full turn (the image's fine rotation).
constexpr double kTenthsPerTurn = 3600;
// Label lightening: v becomes kLabelBase + round(v x kLabelRange / 256).
constexpr int kLabelBase = 224;
constexpr int kLabelRange = 31;

constexpr int kByteMax = 255;

// Lengths of the cell in dialog units: horizontal ones in quarters of the horizontal base unit,
// vertical ones in eighths of the vertical base unit (results truncated).
constexpr int kQuarters = 4;
constexpr int kEighths = 8;
constexpr int kMarginY = 10;        // around the picture area
constexpr int kCaptionY = 12;       // the band of the number box
constexpr double kNumberBoxY = 7.8; // the number box's height
constexpr int kBoxInsetX = 1;       // the number box from the band's left
constexpr int kShadowX = 1;         // the box's shadow offset: a quarter of each base unit
constexpr int kShadowY = 1;
constexpr int kCaptionGapX = 3;     // between the box and the caption
constexpr int kLabelInsetX = 2;     // the label narrower than the display rectangle
constexpr int kLabelPaddingX = 3;   // the label wider than its text
constexpr int kLabelPaddingY = 1;   // the label higher than its text
constexpr double kLabelLiftY = 2.5; // the label's bottom above the display rectangle's

QColor colour(COLORREF c)
{
    return ColorRefToQColor(c);
}

// i x j / 255 for every pair of bytes, built on first use.
const std::array<uint8_t, 256 * 256> &blendTable()
{
    static const auto table = [] {
        std::array<uint8_t, 256 * 256> t{};
        for (int i = 0; i <= kByteMax; ++i)
            for (int j = 0; j <= kByteMax; ++j)
                t[size_t(i * 256 + j)] = uint8_t(i * j / kByteMax);
        return t;
    }();
    return table;
}

const std::array<uint8_t, 256> &labelTable()
{
    static const auto table = [] {
        std::array<uint8_t, 256> t{};
        for (int v = 0; v <= kByteMax; ++v)
            t[size_t(v)] = uint8_t(kLabelBase + std::lround(v * kLabelRange / 256.0));
        return t;
    }();
    return table;
}

// Lightens every colour byte of the bitmap (24 or 32 bits a pixel) inside `area` (cell coordinates)
// through `table`, where `keep` (when given, of the area's size) is not set.
void lighten(QImage &bits, const QRect &area, const std::array<uint8_t, 256> &table, const QImage *keep = nullptr)
{
    constexpr int kColourBytes = 3;
    constexpr int kBitsPerByte = 8;
    const int step = bits.depth() / kBitsPerByte;
    const QRect r = area & bits.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        uchar *line = bits.scanLine(y);
        const uchar *kept = keep ? keep->constScanLine(y - area.top()) : nullptr;
        for (int x = r.left(); x <= r.right(); ++x) {
            if (kept && kept[x - area.left()])
                continue;
            for (int c = 0; c < kColourBytes; ++c)
                line[x * step + c] = table[line[x * step + c]];
        }
    }
}

// The diagonal-cross hatch of `lines` on `back` from the origin over at least `size`. It is filled
// once from one period of the pattern and copied from then on: a copy runs at memory speed where a
// pattern fill works pixel by pixel. Kept per pair of colours, grown when a larger area asks.
const QImage &hatchImage(COLORREF back, COLORREF lines, const QSize &size)
{
    static std::map<std::pair<COLORREF, COLORREF>, QImage> images;
    QImage &image = images[{back, lines}];
    if (image.width() < size.width() || image.height() < size.height()) {
        constexpr int kPeriod = 8;
        constexpr int kGrowth = 256; // sizes rounded up to this: a growing cell does not refill each time
        const auto rounded = [](int a, int b) { return (std::max(a, b) + kGrowth - 1) / kGrowth * kGrowth; };
        QImage tile(kPeriod, kPeriod, QImage::Format_RGB32);
        tile.fill(ColorRefToQColor(back));
        QPainter p(&tile);
        p.fillRect(tile.rect(), QBrush(ColorRefToQColor(lines), Qt::DiagCrossPattern));
        p.end();
        QImage grown(rounded(size.width(), image.width()), rounded(size.height(), image.height()),
                     QImage::Format_RGB32);
        p.begin(&grown);
        p.fillRect(grown.rect(), QBrush(tile));
        p.end();
        image = grown;
    }
    return image;
}

QSize pictureSize(IBitmap *picture)
{
    LONG w = 0, h = 0;
    ComCheck(picture->GetWidth(&w));
    ComCheck(picture->GetHeight(&h));
    return QSize(int(w), int(h));
}

// The whole picture as a source rectangle.
CRect wholeOf(IBitmap *picture)
{
    const QSize size = pictureSize(picture);
    return CRect(0, 0, size.width(), size.height());
}

CRect toCRect(const QRect &r)
{
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

// A size turned like the picture: its long side across for a landscape picture, else upright.
QSize oriented(LONG x, LONG y, bool landscape)
{
    const int longSide = int(std::max(x, y));
    const int shortSide = int(std::min(x, y));
    return landscape ? QSize(longSide, shortSide) : QSize(shortSide, longSide);
}

// A 1-pixel line of `length` from (x, y), across or down, as GDI draws it (end excluded).
void line(QPainter &p, int x, int y, int length, bool across, const QColor &c)
{
    if (length > 0)
        p.fillRect(across ? QRect(x, y, length, 1) : QRect(x, y, 1, length), c);
}

// Every other pixel of the line, starting with the first.
void dottedLine(QPainter &p, int x, int y, int length, bool across, const QColor &c)
{
    for (int i = 0; i < length; i += 2)
        p.fillRect(across ? QRect(x + i, y, 1, 1) : QRect(x, y + i, 1, 1), c);
}

// Draws the parts of one cell into its memory bitmap, in cell coordinates.
class CellPainter {
public:
    // The fonts: the number box's, the caption's and the label's.
    CellPainter(CTheDocument &doc, CDC &mem, CBitmap &bits, const CString &id, const std::array<QFont, 3> &fonts)
        : m_doc(doc), m_mem(mem), m_bits(bits), m_p(*GetDCPainter(mem.GetSafeHdc())), m_id(id), m_numberFont(fonts[0]),
          m_captionFont(fonts[1]), m_labelFont(fonts[2])
    {
        const ui::DialogUnits &units = ui::DialogUnits::Standard();
        m_x = units.BaseX();
        m_y = units.BaseY();
        m_margin = m_y * kMarginY / kEighths;
        m_captionHeight = m_y * kCaptionY / kEighths;
        m_boxHeight = int(m_y * kNumberBoxY / kEighths);
    }

    // White with the diagonal-cross hatch over `d`, the pattern aligned to the cell's origin.
    void Hatch(const QRect &d, COLORREF back = kWhite, COLORREF lines = kHatch)
    {
        const QRect r = d & QRect(QPoint(0, 0), d.bottomRight()); // the cell starts at the origin
        if (!r.isEmpty())
            m_p.drawImage(r.topLeft(), hatchImage(back, lines, QSize(r.right() + 1, r.bottom() + 1)), r);
    }

    // The chroma-key tool's picture: the preview rectangle clipped to the picture area hatched, the
    // background first in view mode 3, the keyed picture over it (its matte in view mode 1, which
    // is then inverted) and a frame around it.
    void DrawKeyed(const QRect &area, const QRect &preview, IBitmap *picture, IBitmap *background, int viewMode)
    {
        const QRect d = preview & area;
        if (d.isEmpty())
            return;
        const bool matte = viewMode == kMatteView;
        if (matte)
            Hatch(d, kMatteBack, kMatteHatch);
        else
            Hatch(d, kWhite, kKeyHatch);
        const int saved = m_mem.SaveDC();
        m_mem.IntersectClipRect(toCRect(d));
        if (matte) {
            drawMatte(preview, picture);
        } else {
            IBitmap *back = viewMode == kBackgroundView ? background : nullptr;
            QRect backPlacement;
            if (back) {
                const QSize bs = pictureSize(back);
                backPlacement = FitSizeOutside(preview, bs.width(), bs.height());
            }
            DrawPictures(m_mem.GetSafeHdc(), QPoint(), picture, preview, back, backPlacement);
        }
        m_mem.RestoreDC(saved);
        if (matte)
            m_mem.PatBlt(d.left(), d.top(), d.width(), d.height(), DSTINVERT);
        frameRect(d, colour(kBlack));
    }

    // The background (when there is one) and the picture on `target`, whose origin is `origin` of
    // the cell, through the screen device in the job's colour space.
    void DrawPictures(HDC target, const QPoint &origin, IBitmap *picture, const QRect &placement,
                      IBitmap *background = nullptr, const QRect &backPlacement = QRect())
    {
        DisplayDevice device(target);
        DocSourceSpace source(m_doc);
        if (background) {
            const CRect r = toCRect(backPlacement.translated(-origin));
            const CRect whole = wholeOf(background);
            ComCheck(device.DrawImage(source, background, &r, &whole, SRCCOPY));
        }
        const CRect r = toCRect(placement.translated(-origin));
        const CRect whole = wholeOf(picture);
        ComCheck(device.DrawImage(source, picture, &r, &whole, SRCCOPY));
    }

    // The mask blend over `d`: the backdrop shows where the mask is white, the picture where it is
    // black, byte by byte through the table; copied with colour matching off.
    void DrawMasked(const QRect &d, IBitmap *picture, const QRect &placement, IBitmap *background,
                    const QRect &backPlacement, IBitmap *mask)
    {
        QImage out = m_bits.GetImage().copy(d).convertToFormat(QImage::Format_RGB888);
        const QImage drawn = layer(
            d.size(), [&](HDC hdc) { DrawPictures(hdc, d.topLeft(), picture, placement, background, backPlacement); });
        const QImage masks = layer(d.size(), [&](HDC hdc) {
            const CRect r(0, 0, d.width(), d.height());
            const CRect whole = wholeOf(mask);
            ComCheck(mask->Draw(hdc, &r, &whole, SRCCOPY));
        });
        const auto &table = blendTable();
        for (int y = 0; y < out.height(); ++y) {
            uchar *b1 = out.scanLine(y);
            const uchar *b2 = drawn.constScanLine(y);
            const uchar *m = masks.constScanLine(y);
            for (int x = 0; x < out.width() * 3; ++x)
                b1[x] = uint8_t(table[size_t((kByteMax - m[x]) * 256 + b2[x])] + table[size_t(m[x] * 256 + b1[x])]);
        }
        SetICMMode(m_mem.GetSafeHdc(), ICM_OFF);
        m_p.save();
        m_p.setCompositionMode(QPainter::CompositionMode_Source);
        m_p.drawImage(d.topLeft(), out);
        m_p.restore();
    }

    // The height tool's mark lines across the displayed picture `d`.
    void DrawMarks(const QRect &d)
    {
        const CImageMarks marks = m_doc.GetImageMarks(m_id);
        const int bottom = d.top() + d.height();
        if (marks.head)
            line(m_p, d.left(), bottom - int(d.height() * *marks.head), d.width(), true, colour(kHeadMark));
        if (marks.feet)
            line(m_p, d.left(), bottom - int(d.height() * *marks.feet + 1), d.width(), true, colour(kFeetMark));
    }

    // The crop tool's overlay over the display rectangle `d` of a picture placed at `placement`.
    void DrawCropOverlay(const QRect &d, const QRect &placement, const CImageCropScale &crop, bool landscape)
    {
        const CAspectRatios &guides = m_doc.GetAspectRatios(-1);
        QRect frame = d;
        QSize ratio;
        if (crop.aspect) {
            ratio = oriented(crop.aspectX, crop.aspectY, landscape);
            frame = FitSizeInside(d, ratio.width(), ratio.height());
        }
        if (guides.HeadGuide.IsOn)
            drawHeadOval(d, frame, guides.HeadGuide);
        const bool solid = GetOptions().record.SolidARLines;
        for (auto guide = guides.Guides.rbegin(); guide != guides.Guides.rend(); ++guide) {
            if (!guide->IsOn)
                continue;
            const QRect g = guideRect(*guide, frame, ratio, landscape);
            const QColor c = colour(guide->Color);
            const int across = g.width() + 2 * m_margin;
            const int down = g.height() + 2 * m_margin;
            const int left = g.left() - m_margin;
            const int top = g.top() - m_margin;
            const std::array<std::pair<QPoint, bool>, 4> lines{{{{left, g.top()}, true},
                                                                {{left, g.top() + g.height() - 1}, true},
                                                                {{g.left(), top}, false},
                                                                {{g.left() + g.width() - 1, top}, false}}};
            for (const auto &[at, isAcross] : lines) {
                const int length = isAcross ? across : down;
                if (solid) {
                    line(m_p, at.x(), at.y(), length, isAcross, c);
                } else {
                    line(m_p, at.x(), at.y(), length, isAcross, colour(kBlack));
                    dottedLine(m_p, at.x(), at.y(), length, isAcross, c);
                }
            }
        }
        const double turns = m_doc.GetImageRotation(m_id) / kTenthsPerTurn;
        for (auto guide = guides.Guides.rbegin(); guide != guides.Guides.rend(); ++guide)
            if (guide->IsOn)
                drawMarkers(frame, guideRect(*guide, frame, ratio, landscape), placement, turns, colour(guide->Color));
    }

    // The file-name label at the foot of `d`.
    void DrawLabel(const QRect &d)
    {
        const CString text = m_doc.GetImageFileName(m_id, GetOptions().record.ViewImageTagExt);
        const QFontMetrics metrics(m_labelFont);
        const int width = std::min(d.width() - m_x * kLabelInsetX / kQuarters,
                                   metrics.horizontalAdvance(text.qstring()) + m_x * kLabelPaddingX / kQuarters);
        const int height = metrics.height() + m_y * kLabelPaddingY / kEighths;
        const int bottom = d.top() + d.height() - int(m_y * kLabelLiftY / kEighths);
        const QRect label(d.left() + (d.width() - width) / 2, bottom - height, width, height);
        if (label.width() <= 0 || label.height() <= 0)
            return;
        QImage &bits = const_cast<QImage &>(m_bits.GetImage());
        lighten(bits, label, labelTable());
        frameRect(label, colour(kLabelFrame));
        m_p.setFont(m_labelFont);
        m_p.setPen(colour(kBlack));
        m_p.drawText(label, Qt::AlignCenter | Qt::TextSingleLine,
                     metrics.elidedText(text.qstring(), Qt::ElideRight, label.width()));
    }

    // The number box and the caption in the band at the foot of `cell`.
    void DrawNumberBox(const QRect &cell, const CString &caption)
    {
        const int bottom = cell.bottom(); // the cell less one pixel at the bottom
        const QRect band(cell.left() + 1, bottom - m_captionHeight + 1, cell.width() - 2, m_captionHeight);
        const QString text = QStringLiteral("  %1  ").arg(m_doc.GetImageNumber(m_id));
        const QFontMetrics metrics(m_numberFont);
        const QRect box(band.left() + m_x * kBoxInsetX / kQuarters, band.top() + (m_captionHeight - m_boxHeight) / 2,
                        metrics.horizontalAdvance(text), m_boxHeight);
        m_p.fillRect(box.translated(m_x * kShadowX / kQuarters, m_y * kShadowY / kQuarters), colour(kShadow));
        const bool off = m_doc.IsImageOff(m_id);
        m_p.fillRect(box, colour(m_doc.IsImageForFolder(m_id) ? kFolderBox : off ? kOffBox : kWhite));
        frameRect(box, colour(kBoxFrame));
        m_p.setFont(m_numberFont);
        m_p.setPen(colour(off ? kShadow : kBlack));
        m_p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text);
        const int left = box.left() + box.width() + m_x * kCaptionGapX / kQuarters;
        const QRect captionBand(left, box.top(), band.left() + band.width() - left, box.height());
        if (!caption.IsEmpty() && captionBand.width() > 0) {
            m_p.setFont(m_captionFont);
            m_p.setPen(colour(kBlack));
            m_p.drawText(captionBand, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption.qstring());
        }
    }

private:
    // The picture's mask as drawn grey (black opaque, white transparent); black all over without one.
    void drawMatte(const QRect &preview, IBitmap *picture)
    {
        ComPtr<IBitmapMask> masks;
        ComPtr<IBitmap> mask;
        if (SUCCEEDED(ComPtr<IBitmap>(picture).query(masks)) && masks)
            ComCheck(masks->GetMask(mask.put()));
        if (!mask) {
            m_p.fillRect(preview, colour(kBlack));
            return;
        }
        const CRect r = toCRect(preview);
        const CRect whole = wholeOf(mask.get());
        ComCheck(mask->DrawTo(m_mem.GetSafeHdc(), &r, &whole, SRCCOPY));
    }

    // A white 24-bit bitmap of `size` with `draw` done on it.
    QImage layer(const QSize &size, const std::function<void(HDC)> &draw)
    {
        CDC dc;
        CBitmap bitmap;
        BITMAPINFOHEADER header;
        header.biWidth = size.width();
        header.biHeight = size.height();
        header.biPlanes = 1;
        header.biBitCount = 24;
        if (!dc.CreateCompatibleDC(&m_mem) || !bitmap.CreateDIBSection(header) || !dc.SelectObject(&bitmap))
            ComCheck(E_OUTOFMEMORY);
        dc.FillSolidRect(CRect(0, 0, size.width(), size.height()), kWhite);
        draw(dc.GetSafeHdc());
        return bitmap.GetImage().convertToFormat(QImage::Format_RGB888);
    }

    void frameRect(const QRect &r, const QColor &c)
    {
        line(m_p, r.left(), r.top(), r.width(), true, c);
        line(m_p, r.left(), r.top() + r.height() - 1, r.width(), true, c);
        line(m_p, r.left(), r.top(), r.height(), false, c);
        line(m_p, r.left() + r.width() - 1, r.top(), r.height(), false, c);
    }

    // The guide's size turned like the picture, fitted inside the crop frame (the frame itself for a
    // guide of the locked crop ratio).
    static QRect guideRect(const CAspectRatioGuide &guide, const QRect &frame, const QSize &ratio, bool landscape)
    {
        const QSize size = oriented(guide.X, guide.Y, landscape);
        if (ratio.isValid() && qint64(size.width()) * ratio.height() == qint64(size.height()) * ratio.width())
            return frame;
        return FitSizeInside(frame, size.width(), size.height());
    }

    void drawHeadOval(const QRect &d, const QRect &frame, const CHeadGuide &head)
    {
        const HeadOvalSettings &settings = GetHeadOvalSettings();
        const double height = (head.Bottom - head.Top) * frame.height();
        const double width = height * head.X / head.Y;
        const QRectF oval(frame.left() + frame.width() * head.Center - width / 2,
                          frame.top() + frame.height() * head.Top, width, height);
        if (settings.Shading) {
            const int k = std::min(int(settings.ShadingPercent / 100.0 * kByteMax), kByteMax);
            std::array<uint8_t, 256> table{};
            for (int v = 0; v <= kByteMax; ++v)
                table[size_t(v)] = uint8_t(std::lround(v * (kByteMax - k) / double(kByteMax)) + k);
            QImage inside(d.size(), QImage::Format_Grayscale8);
            inside.fill(0);
            QPainter mask(&inside);
            mask.setPen(Qt::NoPen);
            mask.setBrush(Qt::white);
            mask.drawEllipse(oval.translated(-d.topLeft()));
            mask.end();
            lighten(const_cast<QImage &>(m_bits.GetImage()), d, table, &inside);
        }
        if (settings.OutlineStyle != kOvalDotted && settings.OutlineStyle != kOvalSolid)
            return;
        QPainterPath path;
        path.addEllipse(oval);
        const QColor c = colour(settings.OutlineColor);
        m_p.save();
        m_p.setBrush(Qt::NoBrush);
        if (settings.OutlineStyle == kOvalDotted) {
            m_p.setPen(QPen(colour(kBlack), 0));
            m_p.drawPath(path);
            QPen dotted(c, 0);
            dotted.setDashPattern({1, 1});
            m_p.setPen(dotted);
        } else {
            m_p.setPen(QPen(c, 0));
        }
        m_p.drawPath(path);
        m_p.restore();
    }

    // A marker at the middle of each side of the crop frame where the guide, turned with the image
    // about its centre, reaches beyond the picture's placement.
    void drawMarkers(const QRect &frame, const QRect &g, const QRect &placement, double turns, const QColor &c)
    {
        const QPointF centre = QRectF(g).center();
        bool beyond[4] = {}; // left, right, top, bottom
        for (const QPointF &corner :
             {QPointF(g.left(), g.top()), QPointF(g.left() + g.width(), g.top()),
              QPointF(g.left(), g.top() + g.height()), QPointF(g.left() + g.width(), g.top() + g.height())}) {
            const hvzImage::PlanePoint q = hvzImage::RotatePoint(corner.x(), corner.y(), centre.x(), centre.y(), turns);
            beyond[0] |= q.x < placement.left();
            beyond[1] |= q.x > placement.left() + placement.width();
            beyond[2] |= q.y < placement.top();
            beyond[3] |= q.y > placement.top() + placement.height();
        }
        const int left = frame.left();
        const int right = frame.left() + frame.width() - 1;
        const int top = frame.top();
        const int bottom = frame.top() + frame.height() - 1;
        const int midX = frame.left() + frame.width() / 2;
        const int midY = frame.top() + frame.height() / 2;
        const int d = kMarkerDepth + 1;
        const int half = kMarkerHalfWidth;
        const QPolygon shapes[4] = {
            QPolygon({QPoint(left + 1, midY), QPoint(left + d, midY - half), QPoint(left + d, midY + half)}),
            QPolygon({QPoint(right - 1, midY), QPoint(right - d, midY - half), QPoint(right - d, midY + half)}),
            QPolygon({QPoint(midX, top + 1), QPoint(midX - half, top + d), QPoint(midX + half, top + d)}),
            QPolygon({QPoint(midX, bottom - 1), QPoint(midX - half, bottom - d), QPoint(midX + half, bottom - d)}),
        };
        m_p.save();
        m_p.setRenderHint(QPainter::Antialiasing, false);
        m_p.setPen(QPen(c, 0));
        m_p.setBrush(colour(kWhite));
        for (int side = 0; side < 4; ++side)
            if (beyond[side])
                m_p.drawPolygon(shapes[side]);
        m_p.restore();
    }

    CTheDocument &m_doc;
    CDC &m_mem;
    CBitmap &m_bits;
    QPainter &m_p;
    const CString &m_id;
    QFont m_numberFont;
    QFont m_captionFont;
    QFont m_labelFont;
    int m_x = 0;
    int m_y = 0;
    int m_margin = 0;
    int m_captionHeight = 0;
    int m_boxHeight = 0;
};

// A memory bitmap of the screen's kind over one cell, copied to the grid when it goes.
class CellBuffer {
public:
    CellBuffer(CDC &target, const CRect &cell) : m_target(target), m_cell(cell)
    {
        if (!mem.CreateCompatibleDC(&target) || !bits.CreateCompatibleBitmap(nullptr, cell.Width(), cell.Height()) ||
            !mem.SelectObject(&bits))
            ComCheck(E_OUTOFMEMORY);
    }
    ~CellBuffer() { m_target.BitBlt(m_cell.left, m_cell.top, m_cell.Width(), m_cell.Height(), &mem, 0, 0, SRCCOPY); }
    CellBuffer(const CellBuffer &) = delete;
    CellBuffer &operator=(const CellBuffer &) = delete;

    CDC mem;
    CBitmap bits;

private:
    CDC &m_target;
    CRect m_cell;
};

} // namespace

bool CImagesView::OwnerDrawCell(COwnerCellCtl *, CDC *dc, int index, const CRect &cell, const CRect &, int pass)
{
    try {
        return drawCell(*dc, index, cell, pass == CELLPASS_FIRST);
    } catch (const _com_error &) {
        // A failing picture ends the drawing of its own cell, not of the page.
        return true;
    }
}

QRect CImagesView::pictureArea(const CRect &cell) const
{
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    const int margin = units.BaseY() * kMarginY / kEighths;
    const int caption = units.BaseY() * kCaptionY / kEighths;
    return QRect(cell.left + margin, cell.top + margin, cell.Width() - 2 * margin, cell.Height() - margin - caption);
}

QRect CImagesView::displayedPicture(const CString &imageId, const CRect &cell)
{
    const IBitmapPtr picture = m_document->GetImagePicture(imageId, kCellPictures);
    if (!picture)
        return QRect();
    const QSize size = pictureSize(picture.get());
    return FitSizeInside(pictureArea(cell), size.width(), size.height());
}

bool CImagesView::drawCell(CDC &dc, int index, const CRect &cell, bool quick)
{
    if (cell.Width() <= 0 || cell.Height() <= 0)
        return true;
    const ImageCellColours &colours = GetImageCellColours();
    CellBuffer buffer(dc, cell);
    CDC &mem = buffer.mem;
    const CRect local(0, 0, cell.Width(), cell.Height());
    const CString id = index == -1 ? CString() : GetCellText(index);
    if (index == -1 || (m_bulk && !m_document->ImageExists(id))) {
        mem.FillSolidRect(local, colours.Void);
        COwnerCellCtl::DrawCellFrame(&mem, &local, false, false);
        return true;
    }
    const bool selected = m_list->GetCellMark(index) != 0;
    mem.FillSolidRect(local, selected ? colours.Selected : colours.Background);
    COwnerCellCtl::DrawCellFrame(&mem, &local, true, selected);

    CellPainter painter(*m_document, mem, buffer.bits, id, {m_numberFont, m_captionFont, m_labelFont});
    const QRect area = pictureArea(local);

    // The chroma-key tool keys its pictures itself.
    const int pictures = m_tool == ToolChromaKey ? kUnkeyedCellPictures : kCellPictures;
    IBitmapPtr picture = m_document->GetCachedImagePicture(id, pictures);
    if (!picture && !quick)
        picture = m_document->GetImagePicture(id, pictures);
    if (picture) {
        const QSize size = pictureSize(picture.get());
        if (m_tool == ToolChromaKey) {
            const int viewMode = keyer::GetToolState().ViewMode;
            const IBitmapPtr shown = viewMode == kUnkeyedView ? picture : keyedPicture(id, picture.get());
            const IBitmapPtr background =
                viewMode == kBackgroundView ? m_document->GetImageBackgroundImage(id) : IBitmapPtr();
            painter.DrawKeyed(area, PreviewRect(id, local), shown.get(), background.get(), viewMode);
            drawMarquee(mem, index, local);
        } else if (m_tool == ToolHeight) {
            const QRect d = FitSizeInside(area, size.width(), size.height());
            painter.Hatch(d);
            painter.DrawPictures(mem.GetSafeHdc(), QPoint(), picture.get(), d);
            painter.DrawMarks(d);
        } else {
            QSize display = size;
            if (m_tool != ToolCrop) {
                const GuideSize aspect =
                    m_document->GetAspectRatios(-1).GuideForSize({LONG(size.width()), LONG(size.height())}, true);
                display = QSize(int(aspect.cx), int(aspect.cy));
            }
            const QRect d = FitSizeInside(area, display.width(), display.height());
            const CImageCropScale crop = m_document->GetImageCropScale(id, m_viewName);
            const QRect cover = FitSizeOutside(d, size.width(), size.height());
            const double grow = (crop.scale - 1) / 2;
            const QRect placement = QRectF(cover.left() + crop.x * d.width() - grow * cover.width(),
                                           cover.top() + crop.y * d.height() - grow * cover.height(),
                                           cover.width() * crop.scale, cover.height() * crop.scale)
                                        .toRect();
            const IBitmapPtr background = m_document->GetImageBackgroundImage(id);
            QRect backPlacement;
            if (background) {
                const QSize bs = pictureSize(background.get());
                backPlacement = FitSizeOutside(d, bs.width(), bs.height());
            }
            const int saved = mem.SaveDC();
            mem.IntersectClipRect(toCRect(d));
            painter.Hatch(d);
            if (const IBitmapPtr mask = m_document->GetImageMaskPicture(id, kDraftMask))
                painter.DrawMasked(d, picture.get(), placement, background.get(), backPlacement, mask.get());
            else
                painter.DrawPictures(mem.GetSafeHdc(), QPoint(), picture.get(), placement, background.get(),
                                     backPlacement);
            mem.RestoreDC(saved);
            if (m_tool == ToolCrop)
                painter.DrawCropOverlay(d, placement, crop, size.height() < size.width());
            if (GetOptions().record.ViewImageTags)
                painter.DrawLabel(d);
        }
    }
    painter.DrawNumberBox(QRect(0, 0, local.Width(), local.Height()), GetCellCaption(id));
    return bool(picture);
}
