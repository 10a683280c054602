#pragma once
// Barcode symbols made by zint (BarcodeSymbol): the dark modules of a symbol as rectangles in zint's
// own units, quiet zones included and no human-readable text; or zint's message when the symbology
// cannot encode the data. And their drawing: stretched onto a rectangle, or, refused, as a hatched
// box with the message.
#include <QColor>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace imaging {

struct BarcodeSymbol {
    std::vector<QRectF> modules;
    QSizeF size;   // of the whole symbol
    QString error; // zint's message when it refused the data; empty otherwise
};

// zint's symbologies (BARCODE_* of zint.h) with the options the items use.
enum class Symbology { Code39, ExtendedCode39, Code128, Interleaved2Of5, Codabar, QrCodeM };

BarcodeSymbol encodeBarcode(Symbology symbology, const QString &data);

// Fills the symbol's modules, the whole symbol stretched onto target, without antialiasing.
void drawBarcode(QPainter &painter, const BarcodeSymbol &symbol, const QRectF &target, const QColor &colour);
// A hatched box over the area with the message, for design view.
void drawRefusedBarcode(QPainter &painter, const QRectF &area, const QString &message);

} // namespace imaging
