/*
 * Draws text as a barcode inside an item's frame, as a linear symbol or as a QR code. The setters
 * store a value and then call changed(), and they encode nothing, so whether the data suits the
 * symbology only shows when the item is drawn. Both Draw methods go through drawSymbol, which
 * encodes the data and asks a callback of the item for the area the symbol fills. saveOwn and
 * loadOwn keep the same fields in the same order, and loadOwn repeats the setters' range checks
 * because stored values do not pass through them.
 */
#include "imaging/src/barcodes/barcodeitem.h"

#include "imaging/include/hvz/render.h"
#include "imaging/src/barcodes/barcodesymbol.h"
#include "imaging/src/text/textspace.h"
#include "platform/graphics/dc.h"
#include "platform/graphics/dccolour.h"

#include <QPainter>

#include <algorithm>

namespace imaging {

namespace {

// The inch unit of SizeMeasure, in which Draw expresses a width derived from characters per inch.
constexpr int32_t kInches = 3;
// Alignment 0 is left and has no name here: Draw treats whatever is neither of these as left.
constexpr int32_t kCentre = 1, kRight = 2;

Symbology linearSymbology(int32_t type)
{
    // Indexed by the type value itself, so the order must follow the BARCODE_TYPE constants. The
    // lookup checks nothing and relies on the range tests in SetType and loadOwn.
    constexpr Symbology kByType[] = {Symbology::Code39, Symbology::ExtendedCode39, Symbology::Code128,
                                     Symbology::Interleaved2Of5, Symbology::Codabar};
    return kByType[type];
}

// Setters call this before they assign, so that the range is tested while the old value is still
// in place.
void requireChoice(bool ok, const char *what, LONG value)
{
    if (!ok)
        fail(E_INVALIDARG, QStringLiteral("%1 %2 is not allowed.").arg(QLatin1String(what)).arg(value));
}

// Draws the symbol of data in the frame's design space, into the area place gives for it; refused
// data as its box in design view, else not at all.
template <class Place>
void drawSymbol(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                const hvzImage::THvzRegion *region, LONG flags, Symbology symbology, const QString &data,
                COLORREF colour, Place &&place)
{
    drawInFrame(hdc, record, target, region, [&](QPainter &painter, const TextSpace &space) {
        // Encoded anew on each draw from the current data, so a setter has no stored symbol to
        // discard.
        const BarcodeSymbol symbol = encodeBarcode(symbology, data);
        // The area is in design units: the height is the constant kDesignHeight and only the width
        // varies with the frame. place must answer in these units too.
        const QRectF frame(0, 0, space.designWidth(), kDesignHeight);
        if (!symbol.error.isEmpty()) {
            if (flags & kDesignView)
                drawRefusedBarcode(painter, frame, symbol.error);
            return;
        }
        // The colour is converted for this device context at drawing time, so the item keeps the
        // colour as the caller gave it. place runs only for data that could be encoded.
        drawBarcode(painter, symbol, place(space, frame), ColorRefToQColor(DeviceColour(hdc, colour)));
    });
}

} // namespace

// A field added to the item must be copied here as well as written and read in saveOwn and
// loadOwn, or clones lose it.
BarcodeItem::BarcodeItem(const BarcodeItem &original, CloneMemo &memo)
    : DesignObject(original, memo), m_data(original.m_data), m_type(original.m_type), m_cpi(original.m_cpi),
      m_colour(original.m_colour), m_alignment(original.m_alignment)
{
}

HRESULT BarcodeItem::GetData(BSTR *data)
{
    return guarded<IBarcodeItem>([&] {
        requirePointer(data);
        *data = SysAllocString(m_data);
        return S_OK;
    });
}

HRESULT BarcodeItem::SetData(LPCWSTR data)
{
    return guarded<IBarcodeItem>([&] {
        // Null clears the data. Text is not tested against the type here, so type and data may be
        // set in either order.
        m_data = data ? unitsText(data) : QString();
        changed();
        return S_OK;
    });
}

HRESULT BarcodeItem::GetType(LONG *type)
{
    return guarded<IBarcodeItem>([&] {
        requirePointer(type);
        *type = m_type;
        return S_OK;
    });
}

HRESULT BarcodeItem::SetType(LONG type)
{
    return guarded<IBarcodeItem>([&] {
        requireChoice(type >= BARCODE_TYPE_CODE39 && type <= BARCODE_TYPE_CODABAR, "Barcode type", type);
        m_type = type;
        changed();
        return S_OK;
    });
}

HRESULT BarcodeItem::GetCharsPerInch(SHORT *cpi)
{
    return guarded<IBarcodeItem>([&] {
        requirePointer(cpi);
        *cpi = m_cpi;
        return S_OK;
    });
}

HRESULT BarcodeItem::SetCharsPerInch(SHORT cpi)
{
    return guarded<IBarcodeItem>([&] {
        // 0 is allowed and means no fixed density: Draw then fills the frame's width.
        requireChoice(cpi >= 0, "A density of characters per inch of", cpi);
        m_cpi = cpi;
        changed();
        return S_OK;
    });
}

HRESULT BarcodeItem::GetColor(COLORREF *colour)
{
    return guarded<IBarcodeItem>([&] {
        requirePointer(colour);
        *colour = m_colour;
        return S_OK;
    });
}

HRESULT BarcodeItem::SetColor(COLORREF colour)
{
    return guarded<IBarcodeItem>([&] {
        m_colour = colour;
        changed();
        return S_OK;
    });
}

HRESULT BarcodeItem::GetAlignment(LONG *alignment)
{
    return guarded<IBarcodeAlignment>([&] {
        requirePointer(alignment);
        *alignment = m_alignment;
        return S_OK;
    });
}

HRESULT BarcodeItem::SetAlignment(LONG alignment)
{
    return guarded<IBarcodeAlignment>([&] {
        requireChoice(alignment >= 0 && alignment <= kRight, "Barcode alignment", alignment);
        m_alignment = alignment;
        changed();
        return S_OK;
    });
}

HRESULT BarcodeItem::Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                          const hvzImage::THvzRegion *region, LONG flags)
{
    return guardedImage([&] {
        drawSymbol(hdc, record, target, region, flags, linearSymbology(m_type), m_data, m_colour,
                   [&](const TextSpace &space, const QRectF &frame) {
                       // The width follows the number of UTF-16 units in the data, not the bars
                       // encoded: 12 units at 10 per inch make 1.2 inches, converted to design
                       // units. The test for a density above 0 also keeps the division from
                       // meeting a zero.
                       const double width =
                           m_cpi > 0 ? space.unitLength(SizeMeasure{kInches, double(m_data.size()) / m_cpi}, hdc)
                                     : frame.width();
                       // In a frame 1000 wide, a symbol 400 wide starts at 300 when centred and at
                       // 600 when right-aligned. One wider than the frame gets a negative start:
                       // 1400 wide and centred, it starts at -200 and overhangs both sides
                       // equally.
                       const double left = m_alignment == kCentre  ? (frame.width() - width) / 2
                                           : m_alignment == kRight ? frame.width() - width
                                                                   : 0;
                       return QRectF(left, 0, width, frame.height());
                   });
        return S_OK;
    });
}

void BarcodeItem::saveOwn(StoredBodyWriter &out) const
{
    // The order and the integer widths are the stored form; loadOwn must read exactly the same
    // sequence.
    out.data.putText(m_data);
    out.data.put<int32_t>(m_type);
    out.data.put<int16_t>(m_cpi);
    out.data.put<uint32_t>(m_colour);
    out.data.put<int32_t>(m_alignment);
}

void BarcodeItem::loadOwn(StoredBodyReader &in)
{
    m_data = in.data.text();
    m_type = in.data.get<int32_t>();
    m_cpi = in.data.get<int16_t>();
    m_colour = in.data.get<uint32_t>();
    m_alignment = in.data.get<int32_t>();
    // The same limits as in the setters. The type matters most, since linearSymbology uses it as
    // an array index. Any colour value is accepted.
    if (m_type < BARCODE_TYPE_CODE39 || m_type > BARCODE_TYPE_CODABAR || m_cpi < 0 || m_alignment < 0 ||
        m_alignment > kRight)
        in.damaged();
}

Barcode2DItem::Barcode2DItem(const Barcode2DItem &original, CloneMemo &memo)
    : DesignObject(original, memo), m_data(original.m_data), m_type(original.m_type), m_colour(original.m_colour)
{
}

HRESULT Barcode2DItem::GetData(BSTR *data)
{
    return guarded<IBarcode2DItem>([&] {
        requirePointer(data);
        *data = SysAllocString(m_data);
        return S_OK;
    });
}

HRESULT Barcode2DItem::SetData(LPCWSTR data)
{
    return guarded<IBarcode2DItem>([&] {
        m_data = data ? unitsText(data) : QString();
        changed();
        return S_OK;
    });
}

HRESULT Barcode2DItem::GetType(LONG *type)
{
    return guarded<IBarcode2DItem>([&] {
        requirePointer(type);
        *type = m_type;
        return S_OK;
    });
}

HRESULT Barcode2DItem::SetType(LONG type)
{
    return guarded<IBarcode2DItem>([&] {
        // QR is the one type accepted, which lets Draw name its symbology outright without looking
        // at m_type; a further type would need a choice there.
        requireChoice(type == BARCODE_2D_TYPE_QR, "Two-dimensional barcode type", type);
        m_type = type;
        changed();
        return S_OK;
    });
}

HRESULT Barcode2DItem::GetColor(COLORREF *colour)
{
    return guarded<IBarcode2DItem>([&] {
        requirePointer(colour);
        *colour = m_colour;
        return S_OK;
    });
}

HRESULT Barcode2DItem::SetColor(COLORREF colour)
{
    return guarded<IBarcode2DItem>([&] {
        m_colour = colour;
        changed();
        return S_OK;
    });
}

HRESULT Barcode2DItem::Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                            const hvzImage::THvzRegion *region, LONG flags)
{
    return guardedImage([&] {
        drawSymbol(hdc, record, target, region, flags, Symbology::QrCodeM, m_data, m_colour,
                   [](const TextSpace &, const QRectF &frame) {
                       // The largest centred square that fits: a frame 1600 by 1000 gives a side
                       // of 1000, starting at 300 across and 0 down.
                       const double side = std::min(frame.width(), frame.height());
                       return QRectF(frame.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
                   });
        return S_OK;
    });
}

void Barcode2DItem::saveOwn(StoredBodyWriter &out) const
{
    // Shorter than the linear item's record: there is no density or alignment, since the square is
    // always centred and sized by the frame.
    out.data.putText(m_data);
    out.data.put<int32_t>(m_type);
    out.data.put<uint32_t>(m_colour);
}

void Barcode2DItem::loadOwn(StoredBodyReader &in)
{
    m_data = in.data.text();
    m_type = in.data.get<int32_t>();
    m_colour = in.data.get<uint32_t>();
    if (m_type != BARCODE_2D_TYPE_QR)
        in.damaged();
}

} // namespace imaging
