// Vector graphics drawn on device contexts: EMF fixtures written by libEMF (and byte by byte for the
// DIB records libEMF cannot write) probed by pixel, a WMF against libwmf's own wmf2gd raster, the
// damaged-record table, the sRGB source of every graphic, and graphic holders by fill mode. With
// TESSALIN_SCREENSHOTS set, each drawing is also written there as a PNG for a person to look at.
#include "canvastest.h"
#include "graphictest.h"
#include "holdertest.h"

#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/colour/colour.h"
#include "platform/graphics/dc.h"
#include "platform/graphics/dccolour.h"

#include <QProcess>

#include <cstdlib>
#include <vector>

namespace {

const QRgb kPaper = qRgb(90, 90, 90);

bool near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

struct Probe {
    QPoint at;
    QRgb colour;
};

class GraphicDraw : public GraphicTest {
protected:
    void SetUp() override
    {
        EnsureGuiApplication(); // text needs fonts
        GraphicTest::SetUp();
        makeMetafiles();
        QProcess writer;
        writer.start(EMF_FIXTURES, {path(".")});
        ASSERT_TRUE(writer.waitForFinished(60000));
        ASSERT_EQ(writer.exitCode(), 0) << writer.readAllStandardError().toStdString();
    }

    ComPtr<IGraphic> loaded(const QString &name)
    {
        ComPtr<IGraphic> graphic = newGraphic();
        EXPECT_EQ(graphic->LoadFile(wide(path(name)).c_str()), S_OK) << name.toStdString();
        return graphic;
    }

    static void expectProbes(const Canvas &canvas, const std::vector<Probe> &probes, int tolerance = 8)
    {
        for (const Probe &p : probes)
            EXPECT_TRUE(near(canvas.at(p.at.x(), p.at.y()), p.colour, tolerance))
                << "at " << p.at.x() << "," << p.at.y() << ": " << std::hex << canvas.at(p.at.x(), p.at.y()) << " not "
                << p.colour;
    }
};

const QRgb kRed = qRgb(255, 0, 0), kGreen = qRgb(0, 255, 0), kBlue = qRgb(0, 0, 255), kBlack = qRgb(0, 0, 0);
const QRgb kWhite = qRgb(255, 255, 255), kYellow = qRgb(255, 255, 0), kCyan = qRgb(0, 255, 255);
const QRgb kMagenta = qRgb(255, 0, 255);

// Each fixture has a 200 x 100 frame drawn one to one onto a 200 x 100 context.
TEST_F(GraphicDraw, EmfFixturesProbedByPixel)
{
    const struct {
        const char *file;
        std::vector<Probe> probes;
    } cases[] = {
        {"lines.emf",
         {{{100, 20}, kBlack}, {{100, 50}, kRed}, {{100, 80}, kBlue}, {{100, 35}, kPaper}, {{5, 50}, kPaper}}},
        {"fills.emf",
         {{{35, 50}, kBlue}, {{100, 50}, kGreen}, {{165, 70}, kRed}, {{72, 12}, kPaper}, {{142, 15}, kPaper}}},
        {"paths.emf",
         {{{130, 25}, kYellow}, {{30, 25}, kPaper}, {{30, 75}, kCyan}, {{75, 70}, kMagenta}, {{75, 40}, kPaper}}},
        {"dib.emf", {{{50, 25}, kRed}, {{150, 25}, kGreen}, {{50, 75}, kBlue}, {{150, 75}, kWhite}}},
        {"bitblt.emf",
         {{{50, 50}, kYellow}, {{125, 25}, kRed}, {{175, 25}, kGreen}, {{125, 75}, kBlue}, {{175, 75}, kWhite}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        Canvas canvas(200, 100, kPaper);
        const RECT rect{0, 0, 200, 100};
        ASSERT_EQ(loaded(c.file)->Draw(canvas.hdc(), &rect), S_OK);
        expectProbes(canvas, c.probes);
        canvas.keep(QString("graphic-%1.png").arg(QString(c.file).replace(".emf", "")));
    }
}

// The text lands in its box, red, in glyph-like amounts: some pixels, not a filled block.
TEST_F(GraphicDraw, EmfTextIsDrawnInItsColourAndPlace)
{
    Canvas canvas(200, 100, kPaper);
    const RECT rect{0, 0, 200, 100};
    ASSERT_EQ(loaded("text.emf")->Draw(canvas.hdc(), &rect), S_OK);
    canvas.keep("graphic-text.png");
    int inside = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            if (!near(canvas.at(x, y), kRed, 40))
                continue;
            (x >= 20 && x < 110 && y >= 15 && y < 90 ? inside : outside) += 1;
        }
    EXPECT_GT(inside, 600);
    EXPECT_LT(inside, 90 * 75 / 2);
    EXPECT_EQ(outside, 0);
}

// Glyphs far larger than the device are drawn as outlines (Qt's glyph cache crashes on them).
TEST_F(GraphicDraw, HugeTextIsDrawn)
{
    Canvas canvas(200, 100, kPaper);
    const RECT rect{0, 0, 200, 100};
    ASSERT_EQ(loaded("huge-text.emf")->Draw(canvas.hdc(), &rect), S_OK);
    expectProbes(canvas, {{{0, 0}, kRed}, {{100, 50}, kRed}, {{199, 99}, kRed}});
}

// The frame is stretched onto the rectangle given, wherever it lies.
TEST_F(GraphicDraw, FrameMapsOntoTheRectangle)
{
    Canvas canvas(400, 200, kPaper);
    const RECT rect{100, 50, 300, 150};
    ASSERT_EQ(loaded("fills.emf")->Draw(canvas.hdc(), &rect), S_OK);
    expectProbes(canvas, {{{135, 100}, kBlue}, {{200, 100}, kGreen}, {{50, 25}, kPaper}, {{350, 175}, kPaper}});
    Canvas twice(400, 200, kPaper);
    const RECT whole{0, 0, 400, 200};
    ASSERT_EQ(loaded("fills.emf")->Draw(twice.hdc(), &whole), S_OK);
    expectProbes(twice, {{{70, 100}, kBlue}, {{200, 100}, kGreen}, {{10, 100}, kPaper}});
}

// libwmf's own raster tool and our SVG path draw the same picture; a placeable metafile's drawing
// keeps its place in the bounding box.
TEST_F(GraphicDraw, WmfMatchesWmf2gd)
{
    QProcess wmf2gd;
    wmf2gd.start("wmf2gd", {"-o", path("drawing.png"), path("drawing.wmf")});
    ASSERT_TRUE(wmf2gd.waitForFinished(60000));
    ASSERT_EQ(wmf2gd.exitCode(), 0);
    const QImage reference = QImage(path("drawing.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull());

    Canvas canvas(reference.width(), reference.height(), kPaper);
    const RECT rect{0, 0, reference.width(), reference.height()};
    ASSERT_EQ(loaded("drawing.wmf")->Draw(canvas.hdc(), &rect), S_OK);
    canvas.keep("graphic-wmf.png");
    int differing = 0;
    for (int y = 0; y < reference.height(); ++y)
        for (int x = 0; x < reference.width(); ++x)
            differing += near(canvas.at(x, y), reference.pixel(x, y), 64) ? 0 : 1;
    // Only edge pixels may differ: the two rasterise shapes' borders differently.
    EXPECT_LT(differing, reference.width() * reference.height() / 50);
    expectProbes(canvas, {{{reference.width() / 4, reference.height() / 2}, kRed},
                          {{reference.width() * 3 / 4, reference.height() / 2}, kBlue}});

    Canvas offset(200, 200, kPaper);
    const RECT square{0, 0, 200, 200};
    ASSERT_EQ(loaded("offset.wmf")->Draw(offset.hdc(), &square), S_OK);
    expectProbes(offset, {{{50, 50}, kPaper}, {{150, 50}, kPaper}, {{150, 150}, kRed}, {{105, 105}, kRed}});
}

// Each damaged metafile draws its first rectangle, then stops with the data error.
TEST_F(GraphicDraw, DamagedRecordsStopTheDrawing)
{
    const char *const files[] = {"play-bad-object.emf", "play-bad-deleted.emf", "play-bad-restore.emf",
                                 "play-bad-saves.emf",  "play-bad-text.emf",    "play-bad-dib.emf",
                                 "play-bad-points.emf", "play-bad-polypoly.emf"};
    for (const char *file : files) {
        SCOPED_TRACE(file);
        Canvas canvas(200, 100, kPaper);
        const RECT rect{0, 0, 200, 100};
        EXPECT_EQ(loaded(file)->Draw(canvas.hdc(), &rect), HR_ERROR_INVALID_DATA);
        expectProbes(canvas, {{{55, 30}, kWhite}, {{150, 80}, kPaper}});
    }
}

TEST_F(GraphicDraw, EmptyGraphicAndBadArguments)
{
    Canvas canvas(20, 20, kPaper);
    const RECT rect{0, 0, 20, 20};
    EXPECT_EQ(newGraphic()->Draw(canvas.hdc(), &rect), S_OK);
    expectProbes(canvas, {{{10, 10}, kPaper}}, 0);
    const RECT empty{5, 5, 5, 20};
    EXPECT_EQ(loaded("fills.emf")->Draw(canvas.hdc(), &empty), S_OK);
    expectProbes(canvas, {{{5, 10}, kPaper}}, 0);
    EXPECT_EQ(loaded("fills.emf")->Draw(nullptr, &rect), E_POINTER);
    EXPECT_EQ(loaded("fills.emf")->Draw(canvas.hdc(), nullptr), E_POINTER);
}

// A graphic's colours are sRGB whatever source the context holds: with Adobe RGB as both source and
// device, sRGB green still becomes what transicc makes of it in Adobe RGB.
TEST_F(GraphicDraw, SourceIsAlwaysSrgb)
{
    const auto adobe = colour::Profile::fromFile("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");
    ASSERT_TRUE(adobe);
    QProcess transicc;
    transicc.start("transicc",
                   {"-i", "*sRGB", "-o", "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", "-t", "0", "-n"});
    ASSERT_TRUE(transicc.waitForStarted());
    transicc.write("0 255 0\n");
    transicc.closeWriteChannel();
    ASSERT_TRUE(transicc.waitForFinished(60000));
    QList<QByteArray> numbers;
    for (const QByteArray &line : transicc.readAllStandardOutput().split('\n'))
        if (line.simplified().split(' ').size() == 3 && !line.contains("LittleCMS"))
            numbers = line.simplified().split(' ');
    ASSERT_EQ(numbers.size(), 3);
    const QRgb expected = qRgb(int(std::lround(numbers[0].toDouble())), int(std::lround(numbers[1].toDouble())),
                               int(std::lround(numbers[2].toDouble())));

    for (const char *file : {"fills.emf", "drawing.wmf"}) {
        SCOPED_TRACE(file);
        Canvas canvas(200, 100, kPaper);
        DeviceColourState state;
        state.enabled = true;
        state.source = adobe;
        state.device = adobe;
        ASSERT_TRUE(SetDeviceColourState(canvas.hdc(), state));
        const RECT rect{0, 0, 200, 100};
        ASSERT_EQ(loaded(file)->Draw(canvas.hdc(), &rect), S_OK);
        DeviceColourState after;
        ASSERT_TRUE(GetDeviceColourState(canvas.hdc(), &after));
        EXPECT_EQ(after.source, adobe); // the context's own state is left as it was
        if (QString(file).endsWith(".emf"))
            expectProbes(canvas, {{{100, 50}, expected}}, 1);
        else
            EXPECT_FALSE(near(canvas.at(150, 50), kBlue, 0)); // converted, not drawn as it is
    }
}

// A graphic holder places its graphic (200 x 100 natural) in a 400 x 100 frame by fill mode.
TEST_F(GraphicDraw, GraphicHolderFillsItsFrame)
{
    const struct {
        LONG fillMode;
        std::vector<Probe> probes;
    } cases[] = {
        {1, {{{50, 50}, kPaper}, {{135, 50}, kBlue}, {{200, 50}, kGreen}, {{350, 50}, kPaper}}}, // fit, centred
        {3, {{{70, 50}, kBlue}, {{200, 50}, kGreen}, {{330, 80}, kRed}}},                        // stretch
        {2, {{{70, 50}, kBlue}, {{200, 50}, kGreen}, {{330, 90}, kRed}}},                        // fill, cut
    };
    const ComPtr<IGraphic> graphic = loaded("fills.emf");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fillMode);
        const ComPtr<IGraphicHolder> holder = HolderTest::make<IGraphicHolder>(CLSID_GraphicHolder);
        ASSERT_EQ(holder->SetGraphic(graphic.get()), S_OK);
        const ComPtr<IImage> item = HolderTest::as<IImage>(holder);
        ASSERT_EQ(item->SetFillMode(c.fillMode), S_OK);
        Canvas canvas(400, 100, kPaper);
        ASSERT_EQ(canvas.draw(item.get()), S_OK);
        expectProbes(canvas, c.probes);
        canvas.keep(QString("graphic-holder-%1.png").arg(c.fillMode));
    }
}

} // namespace
