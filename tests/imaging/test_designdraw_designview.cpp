// Designs drawn in design view and for output: the design view's placeholders, outlines and labels
// over the same drawing, design-only items in design view only.
#include "canvastest.h"
#include "holdertest.h"

#include "imaging/include/hvz/barcodes.h"
#include "imaging/include/hvz/curvedtext.h"
#include "imaging/include/hvz/graphic.h"
#include "imaging/include/hvz/names.h"
#include "imaging/include/hvz/fillgrid.h"
#include "imaging/include/hvz/render.h"
#include "imaging/include/hvz/textitem.h"

#include <functional>

namespace {

const QRgb kWhitePaper = qRgb(255, 255, 255);
// The item's frame on the 400 x 300 canvas, in device pixels.
constexpr int kLeft = 100, kTop = 90, kWidth = 200, kHeight = 120;
// Where a label tag sits: the frame's top-left corner, one line of small text.
const QRect kLabelArea(kLeft + 1, kTop + 1, 150, 14);

hvzImage::THvzFrame pixelFrame(double cx, double cy, double w, double h)
{
    return hvzImage::THvzFrame{0, cx, cy, w, h, 0};
}

const hvzImage::THvzFrame kItemFrame = pixelFrame(kLeft + kWidth / 2.0, kTop + kHeight / 2.0, kWidth, kHeight);

bool isPaper(QRgb pixel)
{
    return (pixel | ~RGB_MASK) == (kWhitePaper | ~RGB_MASK);
}

int inkIn(const QImage &image, const QRect &area)
{
    int ink = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ink += isPaper(image.pixel(x, y)) ? 0 : 1;
    return ink;
}

// The near-black pixels of an area: the text of a label, without what lies around it.
QVector<QPoint> textPixels(const QImage &image, const QRect &area)
{
    constexpr int kDark = 90;
    QVector<QPoint> dark;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) < kDark && qGreen(p) < kDark && qBlue(p) < kDark)
                dark.push_back(QPoint(x, y));
        }
    return dark;
}

// The colours along the frame's top edge, one pixel inside it, away from the label.
QVector<QRgb> topEdge(const QImage &image)
{
    QVector<QRgb> edge;
    for (int x = kLeft + kWidth / 2; x < kLeft + kWidth - 2; ++x)
        edge.push_back(image.pixel(x, kTop) | ~RGB_MASK);
    return edge;
}

class DesignView : public HolderTest {
public:
    using Maker = std::function<ComPtr<IImage>(DesignView &)>;

    static void SetUpTestSuite()
    {
        HolderTest::SetUpTestSuite();
        EnsureGuiApplication(); // labels and text need fonts
    }

    // A picture of one colour, through a PNG file.
    ComPtr<IBitmap> plainPicture(QColor colour)
    {
        QImage image(64, 48, QImage::Format_RGB888);
        image.fill(colour);
        EXPECT_TRUE(image.save(path("plain.png")));
        return loaded("plain.png");
    }
    static void setText(const ComPtr<IImage> &item, const QString &name, const QString &text)
    {
        setProperty(item, name, Variant(DocumentTest::wide(text)));
    }

    static ComPtr<IImage> emptyHole(DesignView &) { return as<IImage>(make<IHoleItem>(CLSID_HoleItem)); }
    static ComPtr<IImage> labeled(const QString &label)
    {
        const ComPtr<ILabeledImageItem> item = make<ILabeledImageItem>(CLSID_LabeledImageItem);
        EXPECT_EQ(item->SetLabelText(DocumentTest::wide(label)), S_OK);
        return as<IImage>(item);
    }
    static ComPtr<IImage> pageArea(DesignView &)
    {
        const ComPtr<IImage> area = as<IImage>(make<IPageAreaItem>(CLSID_PageAreaItem));
        setText(area, "kind", "group");
        setText(area, "name", "Class 5");
        return area;
    }
    static ComPtr<IImage> compositeArea(DesignView &)
    {
        const ComPtr<IImage> area = make<IImage>(CLSID_CompositeArea);
        setText(area, "area-kind", "block");
        return area;
    }
    static ComPtr<IImage> grid(DesignView &)
    {
        const ComPtr<IGridItem> grid = make<IGridItem>(CLSID_GridItem);
        EXPECT_EQ(grid->SetAcross(3), S_OK);
        EXPECT_EQ(grid->SetDown(2), S_OK);
        return as<IImage>(grid);
    }
    static ComPtr<IImage> barcode(const QString &data)
    {
        const ComPtr<IBarcodeItem> code = make<IBarcodeItem>(CLSID_BarcodeItem);
        EXPECT_EQ(code->SetType(BARCODE_TYPE_INTERLEAVED_2_OF_5), S_OK);
        EXPECT_EQ(code->SetData(DocumentTest::wide(data)), S_OK);
        return as<IImage>(code);
    }
    static ComPtr<IImage> fill(DesignView &)
    {
        const ComPtr<IFillItem> fill = make<IFillItem>(CLSID_FillItem);
        EXPECT_EQ(fill->SetColors(RGB(200, 30, 30), RGB(200, 30, 30)), S_OK);
        return as<IImage>(fill);
    }
    static ComPtr<IImage> text(DesignView &)
    {
        const ComPtr<ITextItem> text = make<ITextItem>(CLSID_TextItem);
        const QString words = QStringLiteral("Class of 2026");
        EXPECT_EQ(text->SetText(DocumentTest::wide(words), LONG(words.size())), S_OK);
        return as<IImage>(text);
    }
    static ComPtr<IImage> curvedText(DesignView &)
    {
        const ComPtr<ICurvedTextContent> text = make<ICurvedTextContent>(CLSID_CurvedTextItem);
        const QString words = QStringLiteral("Class of 2026");
        EXPECT_EQ(text->SetText(DocumentTest::wide(words), LONG(words.size())), S_OK);
        return as<IImage>(text);
    }
    template <class Names> static ComPtr<IImage> names(REFCLSID clsid)
    {
        const ComPtr<Names> names = make<Names>(clsid);
        LONG row = -1;
        EXPECT_EQ(names->AddRow(DocumentTest::wide("Front row:"), &row), S_OK);
        EXPECT_EQ(names->AddName(row, DocumentTest::wide("Ann Smith")), S_OK);
        EXPECT_EQ(names->AddName(row, DocumentTest::wide("Bo Lee")), S_OK);
        return as<IImage>(names);
    }
    static ComPtr<IImage> qrCode(DesignView &)
    {
        const ComPtr<IBarcode2DItem> code = make<IBarcode2DItem>(CLSID_Barcode2DItem);
        EXPECT_EQ(code->SetData(DocumentTest::wide("S-1234")), S_OK);
        return as<IImage>(code);
    }
    static ComPtr<IImage> graphic(DesignView &test)
    {
        test.makeMetafiles();
        const ComPtr<IGraphic> graphic = newGraphic();
        EXPECT_EQ(graphic->LoadFile(DocumentTest::wide(test.path("dib.emf"))), S_OK);
        const ComPtr<IGraphicHolder> holder = make<IGraphicHolder>(CLSID_GraphicHolder);
        EXPECT_EQ(holder->SetGraphic(graphic.get()), S_OK);
        return as<IImage>(holder);
    }
    static ComPtr<IImage> holeWithPicture(DesignView &test)
    {
        return as<IImage>(holeShowing(holderOf(test.plainPicture(QColor(20, 160, 220)))));
    }

    // A document of the canvas's size holding the item at kItemFrame under the entry name.
    static ComPtr<IImageItems> designOf(const ComPtr<IImage> &item, const QString &name = QString())
    {
        const ComPtr<IImageItems> design = DocumentTest::newDocument();
        EXPECT_EQ(design->Add(Variant(), name.isEmpty() ? nullptr : DocumentTest::wide(name), &kItemFrame, nullptr,
                              item.get()),
                  S_OK);
        return design;
    }
    static QImage drawn(const ComPtr<IImageItems> &design, LONG flags)
    {
        Canvas canvas(400, 300, kWhitePaper);
        EXPECT_EQ(canvas.draw(DocumentTest::imageOf(design).get(), flags), S_OK);
        return canvas.image().convertToFormat(QImage::Format_RGB32);
    }
};

// What each kind shows in design view and for output, and a design-only item of each kind: left out
// of output, drawn in design view as if it were not design-only.
TEST_F(DesignView, EachKindShowsItsMarksInDesignViewOnly)
{
    struct Case {
        const char *kind;
        Maker make;
        bool drawsForOutput; // ink in the frame without the design view
        bool placeholder;    // hatched, edged box
        bool outline;        // dashed, coloured edge
        bool label;
    };
    const Case cases[] = {
        {"empty hole", emptyHole, false, true, false, false},
        {"empty labeled image", [](DesignView &) { return labeled("Teacher"); }, false, true, false, true},
        {"page area", pageArea, false, true, true, true},
        {"composite area", compositeArea, false, false, true, true},
        {"grid", grid, false, false, false, false},
        {"barcode zint refuses", [](DesignView &) { return barcode("12A"); }, false, false, false, false},
        {"barcode", [](DesignView &) { return barcode("123456"); }, true, false, false, false},
        {"fill", fill, true, false, false, false},
        {"text", text, true, false, false, false},
        {"curved text", curvedText, true, false, false, false},
        {"names", [](DesignView &) { return names<INamesItem>(CLSID_NamesItem); }, true, false, false, false},
        {"vertical names", [](DesignView &) { return names<IVerticalNamesItem>(CLSID_VerticalNamesItem); }, true, false,
         false, false},
        {"QR code", qrCode, true, false, false, false},
        {"graphic", graphic, true, false, false, false},
        {"hole showing a picture", holeWithPicture, true, false, false, false},
    };
    const QRect inside(kLeft, kTop, kWidth, kHeight);
    const QRect centre(kLeft + 60, kTop + 40, kWidth - 120, kHeight - 60); // away from label and edges
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        const ComPtr<IImage> item = c.make(*this);
        const ComPtr<IImageItems> design = designOf(item);
        const QImage output = drawn(design, 0);
        const QImage view = drawn(design, kDesignView);

        EXPECT_EQ(inkIn(output, inside) > 0, c.drawsForOutput);
        EXPECT_GT(inkIn(view, inside), 0);
        const bool marked = c.placeholder || c.outline || c.label;
        if (marked) {
            // The marks stay in the frame.
            EXPECT_EQ(inkIn(view, QRect(0, 0, 400, 300)), inkIn(view, inside));
        }

        // A placeholder: two greys hatched inside, no white; its edge solid grey.
        const QRgb atCentre = view.pixel(centre.center());
        EXPECT_EQ(c.placeholder, inkIn(view, centre) == centre.width() * centre.height() &&
                                     qRed(atCentre) == qGreen(atCentre) && qGreen(atCentre) == qBlue(atCentre));
        const QVector<QRgb> edge = topEdge(view);
        const int coloured = int(std::count_if(edge.begin(), edge.end(), [](QRgb p) {
            return std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)}) > 100;
        }));
        const int paper = int(std::count_if(edge.begin(), edge.end(), isPaper));
        if (c.outline) {
            // Dashes: coloured pixels with gaps between them.
            EXPECT_GT(coloured, edge.size() / 3);
            EXPECT_GT(paper + int(edge.size()) - coloured, 0);
        } else if (marked) {
            EXPECT_EQ(coloured, 0);
        }
        if (c.drawsForOutput) {
            // What the designer shows is what prints: no marks over drawn items.
            EXPECT_EQ(view, output);
        } else {
            EXPECT_EQ(!textPixels(view, kLabelArea).isEmpty(), c.label);
        }

        // Design-only, the same item: left out of output, drawn in design view as before.
        setProperty(item, "design-only", Variant(true));
        ASSERT_TRUE(answers(item.get(), IID_IDesignOnlyItem));
        EXPECT_EQ(inkIn(drawn(design, 0), QRect(0, 0, 400, 300)), 0);
        EXPECT_EQ(drawn(design, kDesignView), view);
    }
}

// The labels read as written: an area's "kind:name" (a page area's properties, a composite area's
// "area-kind" and entry name), an empty hole's composed label, a labeled image's label over its
// picture. Each label's text pixels equal those of a labeled image labeled with the expected text.
TEST_F(DesignView, LabelsSayWhatTheItemIs)
{
    struct Case {
        const char *what;
        std::function<ComPtr<IImageItems>(DesignView &)> design;
        QString expected;
    };
    const Case cases[] = {
        {"page area", [](DesignView &t) { return designOf(pageArea(t)); }, "group:Class 5"},
        {"composite area", [](DesignView &t) { return designOf(compositeArea(t), "Block A"); }, "block:Block A"},
        {"composite area without a kind",
         [](DesignView &) { return designOf(make<IImage>(CLSID_CompositeArea), "Block A"); }, ":Block A"},
        {"empty hole with a composed label",
         [](DesignView &) {
             const ComPtr<IImage> hole = make<IImage>(CLSID_HoleItem);
             setText(hole, "^label", "Pose 1");
             return designOf(hole);
         },
         "Pose 1"},
        {"labeled image showing a picture",
         [](DesignView &t) {
             const ComPtr<IImage> item = labeled("Head teacher");
             EXPECT_EQ(as<IHoleItem>(item)->SetPicture(as<IImage>(holderOf(t.plainPicture(Qt::yellow))).get()), S_OK);
             return designOf(item);
         },
         "Head teacher"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QVector<QPoint> shown = textPixels(drawn(c.design(*this), kDesignView), kLabelArea);
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown, textPixels(drawn(designOf(labeled(c.expected)), kDesignView), kLabelArea));
        EXPECT_NE(shown, textPixels(drawn(designOf(labeled(c.expected + "x")), kDesignView), kLabelArea));
    }
    // A hole showing a picture is no placeholder and shows no label.
    const ComPtr<IImage> shown = holeWithPicture(*this);
    setText(shown, "^label", "Pose 1");
    const ComPtr<IImageItems> design = designOf(shown);
    EXPECT_EQ(drawn(design, kDesignView), drawn(design, 0));
}

// The marks turn with their frame: a page area turned a quarter shows its outline along the turned
// frame, upright 120 x 200 pixels.
TEST_F(DesignView, MarksTurnWithTheFrame)
{
    const ComPtr<IImageItems> design = designOf(pageArea(*this));
    hvzImage::THvzFrame turned = kItemFrame;
    turned.rotation = 0.25;
    ASSERT_EQ(design->SetItemFrame(DocumentTest::shortKey(0), &turned), S_OK);
    const QImage view = drawn(design, kDesignView);
    const QRect upright(kLeft + (kWidth - kHeight) / 2, kTop - (kWidth - kHeight) / 2, kHeight, kWidth);
    EXPECT_EQ(inkIn(view, QRect(0, 0, 400, 300)), inkIn(view, upright));
    EXPECT_GT(inkIn(view, upright), upright.width() * upright.height() / 2);
}

// A design with every kind of item, for a person to look at (TESSALIN_SCREENSHOTS): design view and
// output.
TEST_F(DesignView, EveryKindForALook)
{
    const std::vector<std::pair<Maker, QString>> kinds = {
        {emptyHole, "hole"},
        {[](DesignView &) { return labeled("Teacher"); }, "labeled"},
        {pageArea, "page area"},
        {compositeArea, "Block A"},
        {grid, "grid"},
        {[](DesignView &) { return barcode("12A"); }, "refused"},
        {[](DesignView &) { return barcode("123456"); }, "barcode"},
        {fill, "fill"},
        {text, "text"},
        {curvedText, "curved"},
        {[](DesignView &) { return names<INamesItem>(CLSID_NamesItem); }, "names"},
        {[](DesignView &) { return names<IVerticalNamesItem>(CLSID_VerticalNamesItem); }, "vertical names"},
        {qrCode, "qr"},
        {graphic, "graphic"},
        {holeWithPicture, "picture"},
    };
    const ComPtr<IImageItems> design = DocumentTest::newDocument();
    constexpr int kAcross = 4;
    constexpr double kCellW = 400.0 / kAcross, kCellH = 75;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const hvzImage::THvzFrame f =
            pixelFrame(kCellW * (i % kAcross + 0.5), kCellH * (i / kAcross + 0.5), kCellW - 10, kCellH - 10);
        ASSERT_EQ(design->Add(Variant(), DocumentTest::wide(kinds[i].second), &f, nullptr, kinds[i].first(*this).get()),
                  S_OK);
    }
    for (const LONG flags : {LONG(0), kDesignView}) {
        Canvas canvas(400, 300, kWhitePaper);
        ASSERT_EQ(canvas.draw(DocumentTest::imageOf(design).get(), flags), S_OK);
        canvas.keep(flags ? "designview-every-kind.png" : "designview-every-kind-output.png");
    }
}

} // namespace
