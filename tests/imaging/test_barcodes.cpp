// The barcode items drawn at 300 dpi: every symbology read back by zbarimg, the width a density
// gives, the QR code square and centred, refused data, and the stored form.
#include "designtest.h"
#include "textlayouttest.h"

#include "imaging/include/hvz/barcodes.h"
#include "imaging/include/hvz/render.h"

#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

namespace {

using Barcodes = TextLayoutTest;

constexpr int kDpi = 300;

// The item drawn on a white canvas of w x h inches at 300 dpi, its frame the whole canvas.
std::unique_ptr<WhiteCanvas> drawn(const ComPtr<IImage> &item, double w, double h, LONG flags = 0)
{
    auto canvas = std::make_unique<WhiteCanvas>(int(w * kDpi), int(h * kDpi), kDpi);
    const DrawingRecord record = recordFor({3, w / 2, h / 2, w, h, 0}, canvas->rect());
    EXPECT_EQ(item->Draw(canvas->dc.GetSafeHdc(), &record, &record.context.frame, nullptr, flags), S_OK);
    return canvas;
}

// What zbarimg reads in the picture, or nothing.
QString decoded(const QImage &image)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("symbol.png");
    EXPECT_TRUE(image.save(file));
    QProcess zbar;
    zbar.start("zbarimg", {"--raw", "-q", file});
    EXPECT_TRUE(zbar.waitForFinished(60000));
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The columns (or rows) holding ink, first and last; -1, -1 when there is none.
std::pair<int, int> inkSpan(const QImage &image, bool columns)
{
    int first = -1, last = -1;
    const int n = columns ? image.width() : image.height();
    const int m = columns ? image.height() : image.width();
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < m; ++j) {
            if (image.pixel(columns ? i : j, columns ? j : i) != qRgb(255, 255, 255)) {
                if (first < 0)
                    first = i;
                last = i;
                break;
            }
        }
    }
    return {first, last};
}

// Code 39's full-ASCII pairs read as the characters they stand for: "+" before a letter makes it
// small, "/" before A to O gives the punctuation from "!" on ("/Z" a colon); zbarimg reads only the
// pairs.
QString fullAscii(const QString &pairs)
{
    QString out;
    for (int i = 0; i < pairs.size(); ++i) {
        const QChar c = pairs[i];
        if (i + 1 < pairs.size() && c == '+') {
            out += pairs[++i].toLower();
        } else if (i + 1 < pairs.size() && c == '/') {
            const char16_t next = pairs[++i].unicode();
            out += next == 'Z' ? QChar(':') : QChar(char16_t('!' + (next - 'A')));
        } else {
            out += c;
        }
    }
    return out;
}

ComPtr<IBarcodeItem> linear(LONG type, const QString &data, SHORT cpi = 0, LONG alignment = 0)
{
    const ComPtr<IBarcodeItem> item = make<IBarcodeItem>(CLSID_BarcodeItem);
    EXPECT_EQ(item->SetType(type), S_OK);
    EXPECT_EQ(item->SetData(TextTest::wide(data)), S_OK);
    EXPECT_EQ(item->SetCharsPerInch(cpi), S_OK);
    ComPtr<IBarcodeAlignment> align;
    EXPECT_EQ(item.query(align), S_OK);
    EXPECT_EQ(align->SetAlignment(alignment), S_OK);
    return item;
}

TEST_F(Barcodes, EverySymbologyReadsBack)
{
    const struct {
        const char *name;
        LONG type;
        QString data, read;
    } cases[] = {{"Code 39", BARCODE_TYPE_CODE39, "TESS-2026", "TESS-2026"},
                 {"extended Code 39", BARCODE_TYPE_EXTENDED_CODE39, "Tess lin 4, job/7", "Tess lin 4, job/7"},
                 {"Code 128", BARCODE_TYPE_CODE128, "Tessalin4/Job 17", "Tessalin4/Job 17"},
                 {"interleaved 2 of 5, even", BARCODE_TYPE_INTERLEAVED_2_OF_5, "123456", "123456"},
                 {"interleaved 2 of 5, odd", BARCODE_TYPE_INTERLEAVED_2_OF_5, "12345", "012345"},
                 {"Codabar", BARCODE_TYPE_CODABAR, "A40156B", "A40156B"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ComPtr<IBarcodeItem> item = linear(c.type, c.data);
        ASSERT_EQ(item->SetColor(RGB(0, 0, 80)), S_OK);
        const auto canvas = drawn(asImage(item), 3, 1);
        QString read = decoded(canvas->image());
        if (c.type == BARCODE_TYPE_EXTENDED_CODE39)
            read = fullAscii(read);
        EXPECT_EQ(read.toStdString(), c.read.toStdString());
    }

    const ComPtr<IBarcode2DItem> qr = make<IBarcode2DItem>(CLSID_Barcode2DItem);
    const QString text = QString::fromUtf16(u"https://example.org/job?id=17 Zo\u00eb");
    ASSERT_EQ(qr->SetData(TextTest::wide(text)), S_OK);
    const auto canvas = drawn(asImage(qr), 2, 1.5);
    EXPECT_EQ(decoded(canvas->image()).toStdString(), text.toStdString());
}

// With a density, the symbol is characters / density inches wide: measured from the ink of the
// symbol aligned left and right in a wide frame (quiet zones are blank, so each alignment shows one
// edge: left ink end plus the right aligned one's gap to the frame's end is the symbol's width).
TEST_F(Barcodes, DensityGivesTheWidthAndAlignmentPlacesIt)
{
    const QString data = "1234567890";
    for (const SHORT cpi : {SHORT(5), SHORT(10)}) {
        SCOPED_TRACE(cpi);
        const auto left = drawn(asImage(linear(BARCODE_TYPE_CODE128, data, cpi, 0)), 4, 0.5);
        const auto right = drawn(asImage(linear(BARCODE_TYPE_CODE128, data, cpi, 2)), 4, 0.5);
        const auto centre = drawn(asImage(linear(BARCODE_TYPE_CODE128, data, cpi, 1)), 4, 0.5);
        const auto [leftFirst, leftLast] = inkSpan(left->image(), true);
        const auto [rightFirst, rightLast] = inkSpan(right->image(), true);
        const auto [centreFirst, centreLast] = inkSpan(centre->image(), true);
        const int width = (leftLast + 1) + (4 * kDpi - (rightLast + 1));
        EXPECT_NEAR(width, data.size() * kDpi / cpi, 2);
        EXPECT_NEAR((centreFirst + centreLast) / 2.0, (leftFirst + rightLast) / 2.0, 1.5);
        EXPECT_EQ(inkSpan(left->image(), false), std::make_pair(0, int(0.5 * kDpi) - 1)) << "as tall as the frame";
    }
}

TEST_F(Barcodes, QrCodeIsSquareAndCentred)
{
    const ComPtr<IBarcode2DItem> qr = make<IBarcode2DItem>(CLSID_Barcode2DItem);
    ASSERT_EQ(qr->SetData(u"square"), S_OK);
    for (const auto &[w, h] : {std::pair(3.0, 1.0), std::pair(1.0, 2.0)}) {
        const auto canvas = drawn(asImage(qr), w, h);
        const auto [x0, x1] = inkSpan(canvas->image(), true);
        const auto [y0, y1] = inkSpan(canvas->image(), false);
        EXPECT_NEAR(x1 - x0, y1 - y0, 2);
        EXPECT_NEAR((x0 + x1) / 2.0, w * kDpi / 2, 2);
        EXPECT_NEAR((y0 + y1) / 2.0, h * kDpi / 2, 2);
        EXPECT_LT(std::max(x1 - x0, y1 - y0), std::min(w, h) * kDpi) << "quiet zones kept";
    }
}

// Data the symbology refuses draws nothing in output and zint's message in a hatched box in design
// view; the draw itself succeeds.
TEST_F(Barcodes, RefusedDataNeverFailsADraw)
{
    const ComPtr<IBarcodeItem> item = linear(BARCODE_TYPE_INTERLEAVED_2_OF_5, "12AB");
    const auto output = drawn(asImage(item), 3, 1);
    EXPECT_EQ(inkSpan(output->image(), true).first, -1);
    const auto design = drawn(asImage(item), 3, 1, kDesignView);
    EXPECT_NE(inkSpan(design->image(), true).first, -1);
}

TEST_F(Barcodes, SettingsOutsideTheirRangesAreRefused)
{
    const ComPtr<IBarcodeItem> item = make<IBarcodeItem>(CLSID_BarcodeItem);
    EXPECT_EQ(item->SetType(5), E_INVALIDARG);
    EXPECT_EQ(item->SetCharsPerInch(-1), E_INVALIDARG);
    ComPtr<IBarcodeAlignment> align;
    ASSERT_EQ(item.query(align), S_OK);
    EXPECT_EQ(align->SetAlignment(3), E_INVALIDARG);
    EXPECT_EQ(make<IBarcode2DItem>(CLSID_Barcode2DItem)->SetType(1), E_INVALIDARG);
}

// Barcode data is its UTF-16 units as given, unchecked, except that a leading byte-order mark is
// read as one: dropped, and a swapped one swaps the units after it. Both kinds of item alike.
TEST_F(Barcodes, DataKeepsItsUnits)
{
    const struct {
        std::u16string set;
        std::u16string stored;
    } cases[] = {
        {u"", u""},
        {u"caf\u00e9 12", u"caf\u00e9 12"},
        {std::u16string{u'a', char16_t(0xD800), u'b'}, std::u16string{u'a', char16_t(0xD800), u'b'}},
        {u"x\uFEFF", u"x\uFEFF"},
        {u"\uFEFFmark", u"mark"},
        {std::u16string{char16_t(0xFFFE), char16_t(0x3100), char16_t(0x3200)}, u"12"},
    };
    const ComPtr<IBarcodeItem> linearItem = make<IBarcodeItem>(CLSID_BarcodeItem);
    const ComPtr<IBarcode2DItem> qr = make<IBarcode2DItem>(CLSID_Barcode2DItem);
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.stored.data(), int(c.stored.size())).toStdString());
        BSTR linearData = nullptr, qrData = nullptr;
        ASSERT_EQ(linearItem->SetData(c.set.c_str()), S_OK);
        ASSERT_EQ(linearItem->GetData(&linearData), S_OK);
        ASSERT_EQ(qr->SetData(c.set.c_str()), S_OK);
        ASSERT_EQ(qr->GetData(&qrData), S_OK);
        EXPECT_EQ(std::u16string(linearData, SysStringLen(linearData)), c.stored);
        EXPECT_EQ(std::u16string(qrData, SysStringLen(qrData)), c.stored);
        SysFreeString(linearData);
        SysFreeString(qrData);
    }
}

using BarcodeStore = DesignTest;

// Each class comes back from the stored form with what was set, and saves to the same bytes.
TEST_F(BarcodeStore, RoundTripGivesTheSameBytes)
{
    const ComPtr<IBarcodeItem> bars = linear(BARCODE_TYPE_CODABAR, "A123B", 7, 2);
    ASSERT_EQ(bars->SetColor(RGB(10, 20, 30)), S_OK);
    const ComPtr<IBarcode2DItem> qr = make<IBarcode2DItem>(CLSID_Barcode2DItem);
    ASSERT_EQ(qr->SetData(u"qr data"), S_OK);
    ASSERT_EQ(qr->SetColor(RGB(200, 0, 0)), S_OK);
    const ComPtr<IImageItems> document = DocumentTest::newDocument();
    const hvzImage::THvzFrame frame{2, 0.5, 0.5, 0.5, 0.2, 0};
    ASSERT_EQ(document->Add(Variant(), u"bars", &frame, nullptr, asImage(bars).get()), S_OK);
    ASSERT_EQ(document->Add(Variant(), u"qr", &frame, nullptr, asImage(qr).get()), S_OK);

    const QByteArray first = saved(document.get());
    const ComPtr<IImageItems> copy = loaded(first);
    EXPECT_EQ(saved(copy.get()), first);

    ComPtr<IBarcodeItem> barsBack;
    ASSERT_EQ(itemAt(copy, 0).query(barsBack), S_OK);
    LONG type = -1, alignment = -1;
    SHORT cpi = -1;
    COLORREF colour = 0;
    BSTR data = nullptr;
    ASSERT_EQ(barsBack->GetType(&type), S_OK);
    ASSERT_EQ(barsBack->GetCharsPerInch(&cpi), S_OK);
    ASSERT_EQ(barsBack->GetColor(&colour), S_OK);
    ASSERT_EQ(barsBack->GetData(&data), S_OK);
    ComPtr<IBarcodeAlignment> align;
    ASSERT_EQ(barsBack.query(align), S_OK);
    ASSERT_EQ(align->GetAlignment(&alignment), S_OK);
    EXPECT_EQ(type, BARCODE_TYPE_CODABAR);
    EXPECT_EQ(cpi, 7);
    EXPECT_EQ(colour, RGB(10, 20, 30));
    EXPECT_EQ(alignment, 2);
    EXPECT_EQ(BstrToQString(data), "A123B");
    SysFreeString(data);

    ComPtr<IBarcode2DItem> qrBack;
    ASSERT_EQ(itemAt(copy, 1).query(qrBack), S_OK);
    ASSERT_EQ(qrBack->GetColor(&colour), S_OK);
    EXPECT_EQ(colour, RGB(200, 0, 0));

    const QJsonArray objects = walked(first)["objects"].toArray();
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects[1].toObject()["code"].toInt(), 25);
    EXPECT_EQ(objects[2].toObject()["code"].toInt(), 26);
}

} // namespace
