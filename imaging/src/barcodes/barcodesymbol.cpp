/*
 * Turns text into rectangles of dark modules through zint and paints them with a QPainter.
 * encodeBarcode reports a refusal in the result's error and leaves its size empty. drawBarcode
 * paints nothing for such a result, so showing the message is a separate call to
 * drawRefusedBarcode.
 */
#include "imaging/src/barcodes/barcodesymbol.h"

#include <QPainter>

#include <zint.h>

#include <memory>

namespace imaging {

namespace {

// QR code's error correction level M.
constexpr int kQrLevelM = 2;
// The design-view box of refused data: its outline and hatching, and its message's share of the box.
const QColor kRefusedColour(200, 0, 0);
constexpr double kMessageHeight = 0.15;

int zintCode(Symbology symbology)
{
    switch (symbology) {
    case Symbology::Code39:
        return BARCODE_CODE39;
    case Symbology::ExtendedCode39:
        return BARCODE_EXCODE39;
    case Symbology::Code128:
        return BARCODE_CODE128;
    case Symbology::Interleaved2Of5:
        return BARCODE_C25INTER;
    case Symbology::Codabar:
        return BARCODE_CODABAR;
    case Symbology::QrCodeM:
        return BARCODE_QRCODE;
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return BARCODE_CODE128;
}

// Frees the zint symbol on every return path of encodeBarcode. Its message and rectangles go with
// it, so the result must hold copies.
struct SymbolDeleter {
    void operator()(zint_symbol *symbol) const { ZBarcode_Delete(symbol); }
};

} // namespace

BarcodeSymbol encodeBarcode(Symbology symbology, const QString &data)
{
    BarcodeSymbol out;
    const std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        out.error = QStringLiteral("No barcode symbol could be made.");
        return out;
    }
    symbol->symbology = zintCode(symbology);
    symbol->show_hrt = 0;
    symbol->output_options |= BARCODE_QUIET_ZONES;
    // Tells zint that the input is UTF-8, which is what toUtf8 below produces.
    symbol->input_mode = UNICODE_MODE;
    // zint gives option_1 a different meaning for each symbology, so it is set for QR codes alone.
    if (symbology == Symbology::QrCodeM)
        symbol->option_1 = kQrLevelM;
    const QByteArray bytes = data.toUtf8();
    const int result = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size(), 0);
    // Results below ZINT_ERROR are warnings: the symbol was still made and is used.
    if (result >= ZINT_ERROR || !symbol->vector) {
        out.error = QString::fromUtf8(symbol->errtxt);
        if (out.error.isEmpty())
            out.error = QStringLiteral("The data cannot be encoded.");
        return out;
    }
    out.size = QSizeF(symbol->vector->width, symbol->vector->height);
    for (const zint_vector_rect *r = symbol->vector->rectangles; r; r = r->next)
        out.modules.emplace_back(r->x, r->y, r->width, r->height);
    return out;
}

void drawBarcode(QPainter &painter, const BarcodeSymbol &symbol, const QRectF &target, const QColor &colour)
{
    // A refused symbol has a default QSizeF, which counts as empty; going on would divide by its
    // size.
    if (symbol.size.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Translating before scaling keeps the offset in target units. With a symbol 100 wide on a
    // target 200 wide at x = 10, a module at 5 starts at 10 + 5 · 2 = 20.
    painter.translate(target.topLeft());
    painter.scale(target.width() / symbol.size.width(), target.height() / symbol.size.height());
    for (const QRectF &module : symbol.modules)
        painter.fillRect(module, colour);
    painter.restore();
}

void drawRefusedBarcode(QPainter &painter, const QRectF &area, const QString &message)
{
    painter.save();
    // A pen of width 0 is cosmetic: the outline stays one pixel wide whatever the painter's scale.
    painter.setPen(QPen(kRefusedColour, 0));
    painter.setBrush(QBrush(kRefusedColour, Qt::BDiagPattern));
    painter.drawRect(area);
    QFont font = painter.font();
    font.setPointSizeF(area.height() * kMessageHeight);
    painter.setFont(font);
    painter.drawText(area, Qt::AlignCenter | Qt::TextWordWrap, message);
    painter.restore();
}

} // namespace imaging
