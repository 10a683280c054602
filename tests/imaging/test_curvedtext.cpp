// The curved text item: its content, formats, labels and settings as the text dialog copies them, its
// characters drawn along the top arc of the ellipse in its frame, and its stored form in a design.
#include "designtest.h"
#include "textlayouttest.h"

#include "imaging/include/hvz/curvedtext.h"

#include <QDir>
#include <QJsonArray>
#include <QRgb>

#include <cmath>
#include <map>

namespace {

using CurvedText = TextLayoutTest;

ComPtr<ICurvedTextItem> newCurved()
{
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(CLSID_CurvedTextItem, nullptr, CLSCTX_ALL, IUnknown::iid(),
                               reinterpret_cast<void **>(unknown.put())),
              S_OK);
    EXPECT_EQ(OleRun(unknown.get()), S_OK);
    ComPtr<ICurvedTextItem> item;
    EXPECT_EQ(unknown.query(item), S_OK);
    return item;
}

template <class I> ComPtr<I> curvedAs(const ComPtr<ICurvedTextItem> &item)
{
    ComPtr<I> result;
    EXPECT_EQ(item.query(result), S_OK);
    return result;
}

ComPtr<ICurvedTextItem> curvedWith(const QString &text)
{
    const ComPtr<ICurvedTextItem> item = newCurved();
    EXPECT_EQ(curvedAs<ICurvedTextContent>(item)->SetText(TextTest::wide(text), text.size()), S_OK);
    return item;
}

QString textOf(const ComPtr<ICurvedTextItem> &item)
{
    const ComPtr<ICurvedTextContent> content = curvedAs<ICurvedTextContent>(item);
    LONG count = -1;
    EXPECT_EQ(content->GetCount(&count), S_OK);
    BSTR text = nullptr;
    EXPECT_EQ(content->GetText(0, count, &text), S_OK);
    const QString out = BstrToQString(text);
    SysFreeString(text);
    return out;
}

// What the text dialog does in curved mode, both ways: text, size reference, scale, every format run
// and every label, from a text item to the curved item, and back.
TEST_F(CurvedText, TheDialogsCopyComesBackWhole)
{
    const ComPtr<ITextItem> edited = itemWith("Class of 2026");
    const CharFormat96 bold = TextTest::bold();
    ASSERT_EQ(edited->SetCharFormat(0, 5, &bold), S_OK);
    const CharFormat96 arial = withFace("Arial");
    ASSERT_EQ(edited->SetCharFormat(9, 4, &arial), S_OK);
    ASSERT_EQ(as<ITextItem2>(edited)->SetLabel(9, 4, u"year"), S_OK);

    const ComPtr<ICurvedTextItem> curved = newCurved();
    const ComPtr<ICurvedTextContent> content = curvedAs<ICurvedTextContent>(curved);
    ASSERT_EQ(content->Clear(), S_OK);
    const QString whole = TextTest::text(edited); // the final mark included
    ASSERT_EQ(content->SetText(wide(whole), whole.size()), S_OK);
    EXPECT_EQ(textOf(curved), "Class of 2026") << "the final mark stays behind";

    ComPtr<IRichTextRunEnum> editedRuns;
    ASSERT_EQ(as<IRichText>(edited)->EnumRuns(0, -1, -1, editedRuns.put()), S_OK);
    TextRunSpan run{};
    while (editedRuns->Next(1, &run, nullptr) == S_OK) {
        if (run.start + run.length > 13)
            run.length = 13 - run.start;
        const CharFormat96 f = formatOf(edited, run.start, run.length);
        ASSERT_EQ(content->SetCharFormat(run.start, run.length, &f), S_OK);
    }
    ASSERT_EQ(curvedAs<ICurvedTextLabels>(curved)->SetLabel(9, 4, u"year"), S_OK);

    // Back into a new text item.
    const ComPtr<ITextItem> back = itemWith(textOf(curved));
    ComPtr<IRichTextRunEnum> curvedRuns;
    ASSERT_EQ(content->EnumRuns(0, -1, -1, curvedRuns.put()), S_OK);
    QStringList starts;
    while (curvedRuns->Next(1, &run, nullptr) == S_OK) {
        starts << QString("%1+%2").arg(run.start).arg(run.length);
        CharFormat96 f;
        f.mask = 0xFFFFFFFF;
        ASSERT_EQ(content->GetCharFormat(run.start, run.length, &f), S_OK);
        ASSERT_EQ(back->SetCharFormat(run.start, run.length, &f), S_OK);
    }
    EXPECT_EQ(starts, QStringList({"0+5", "5+4", "9+4"}));
    EXPECT_EQ(runs(back).toStdString(), runs(edited).toStdString());
    EXPECT_EQ(formatOf(back, 9, 4).face[0], u'A');

    ComPtr<IRichTextRunEnum> ranges;
    ASSERT_EQ(curvedAs<ICurvedTextLabels>(curved)->EnumLabelRanges(u"year", ranges.put()), S_OK);
    ASSERT_EQ(ranges->Next(1, &run, nullptr), S_OK);
    EXPECT_EQ(run.start, 9);
    EXPECT_EQ(run.length, 4);
}

TEST_F(CurvedText, SettingsAndTheirLimits)
{
    const ComPtr<ICurvedTextItem> item = curvedWith("Arc");
    double kerning = -1, scale = -1;
    LONG alignment = -1;
    SizeMeasure reference{};
    ASSERT_EQ(item->GetKerning(&kerning), S_OK);
    ASSERT_EQ(item->GetScale(&scale), S_OK);
    ASSERT_EQ(item->GetAlignment(&alignment), S_OK);
    ASSERT_EQ(item->GetSizeReference(&reference), S_OK);
    EXPECT_EQ(kerning, 0);
    EXPECT_EQ(scale, 1);
    EXPECT_EQ(alignment, CURVED_ALIGN_CENTRE);
    EXPECT_EQ(reference.unit, 2);
    EXPECT_EQ(reference.value, 1.0);

    EXPECT_EQ(item->SetKerning(-0.1), S_OK) << "a negative kerning draws characters closer";
    EXPECT_EQ(item->SetKerning(std::nan("")), E_INVALIDARG);
    EXPECT_EQ(item->SetScale(0), E_INVALIDARG);
    EXPECT_EQ(item->SetAlignment(3), E_INVALIDARG);
    const SizeMeasure unknownUnit{1, 1};
    EXPECT_EQ(item->SetSizeReference(&unknownUnit), E_INVALIDARG);
    const ComPtr<ICurvedTextContent> content = curvedAs<ICurvedTextContent>(item);
    BSTR text = nullptr;
    EXPECT_EQ(content->GetText(4, 1, &text), E_INVALIDARG);
    EXPECT_EQ(content->GetText(1, 99, &text), S_OK);
    EXPECT_EQ(BstrToQString(text), "rc");
    SysFreeString(text);
    EXPECT_EQ(content->SetText(nullptr, -1), E_INVALIDARG);
    CharFormat96 wrongSize;
    wrongSize.size = 92;
    EXPECT_EQ(content->SetCharFormat(0, 1, &wrongSize), E_INVALIDARG);
}

// The ellipse inscribed in a device rectangle: the distance of a point from it, and the point's angle
// about its centre (turns, 0.5 at the left end, 0 at the right, rising over the top).
struct Ellipse {
    double cx, cy, a, b;

    double distance(double x, double y) const
    {
        constexpr int kSteps = 20000;
        double best = INFINITY;
        for (int k = 0; k < kSteps; ++k) {
            const double t = 2 * M_PI * k / kSteps;
            best = std::min(best, std::hypot(cx + a * std::cos(t) - x, cy - b * std::sin(t) - y));
        }
        return best;
    }
    double angle(double x, double y) const { return std::atan2(-(y - cy) / b, (x - cx) / a); }
};

// Pure colours, one per character, far enough apart to tell each one's pixels.
const QRgb kColours[] = {qRgb(255, 0, 0),   qRgb(0, 160, 0),   qRgb(0, 0, 255),  qRgb(255, 0, 255),
                         qRgb(0, 200, 200), qRgb(230, 150, 0), qRgb(120, 0, 200)};

// The centre of each colour's ink: pixels weighted by how much of the colour they hold over white.
std::vector<QPointF> inkCentres(const QImage &image, int colours)
{
    std::vector<double> sx(colours), sy(colours), sw(colours);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (p == qRgb(255, 255, 255))
                continue;
            int nearest = 0;
            double nearestDistance = INFINITY;
            for (int c = 0; c < colours; ++c) {
                // The pixel as white mixed with the colour by w: its distance from that line.
                const QRgb k = kColours[c];
                const double d[3] = {255.0 - qRed(k), 255.0 - qGreen(k), 255.0 - qBlue(k)};
                const double v[3] = {255.0 - qRed(p), 255.0 - qGreen(p), 255.0 - qBlue(p)};
                const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
                const double w = std::clamp((v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / dd, 0.0, 1.0);
                const double off = std::hypot(v[0] - w * d[0], v[1] - w * d[1], v[2] - w * d[2]);
                if (off < nearestDistance) {
                    nearestDistance = off;
                    nearest = c;
                }
            }
            const QRgb k = kColours[nearest];
            const double w = (765.0 - qRed(p) - qGreen(p) - qBlue(p)) / (765.0 - qRed(k) - qGreen(k) - qBlue(k));
            sx[nearest] += w * (x + 0.5);
            sy[nearest] += w * (y + 0.5);
            sw[nearest] += w;
        }
    }
    std::vector<QPointF> centres;
    for (int c = 0; c < colours; ++c)
        centres.emplace_back(sx[c] / sw[c], sy[c] / sw[c]);
    return centres;
}

// A curved text of round letters, each in its own colour, drawn on a canvas at the frame's place.
struct Drawn {
    Drawn(const RECT &frame)
        : canvas(frame.right + 60, frame.bottom + 60), ellipse{(frame.left + frame.right) / 2.0,
                                                               (frame.top + frame.bottom) / 2.0,
                                                               (frame.right - frame.left) / 2.0,
                                                               (frame.bottom - frame.top) / 2.0}
    {
    }
    WhiteCanvas canvas;
    Ellipse ellipse;
};

std::unique_ptr<Drawn> drawCurved(const QString &letters, LONG alignment, double kerning, double relativeSize,
                                  const RECT &frame)
{
    const ComPtr<ICurvedTextItem> item = curvedWith(letters);
    const ComPtr<ICurvedTextContent> content = curvedAs<ICurvedTextContent>(item);
    for (int i = 0; i < letters.size(); ++i) {
        CharFormat96 f = TextLayoutTest::format("Times New Roman", 1);
        f.colour = RGB(qRed(kColours[i]), qGreen(kColours[i]), qBlue(kColours[i]));
        EXPECT_EQ(content->SetCharFormat(i, 1, &f), S_OK);
    }
    EXPECT_EQ(item->SetAlignment(alignment), S_OK);
    EXPECT_EQ(item->SetKerning(kerning), S_OK);
    const SizeMeasure size{2, relativeSize};
    EXPECT_EQ(item->SetSizeReference(&size), S_OK);

    auto drawn = std::make_unique<Drawn>(frame);
    RenderContext context = TextLayoutTest::displayMapping(frame);
    DrawingRecord record;
    record.context = context;
    record.rect = drawn->canvas.rect();
    EXPECT_EQ(curvedAs<IImage>(item)->Draw(drawn->canvas.dc.GetSafeHdc(), &record, &context.frame, nullptr, 0), S_OK);
    return drawn;
}

void keepScreenshot(const QImage &image, const QString &name)
{
    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    if (!folder.isEmpty() && QDir().mkpath(folder))
        image.save(QDir(folder).filePath(name + ".png"));
}

// Each character's ink is centred on the ellipse within a pixel, and the characters follow one
// another from left to right over the top: the alignments place the run at the left end, the top
// and the right end; kerning spreads it.
TEST_F(CurvedText, EachCharacterStandsOnTheArcInOrder)
{
    const RECT frame{30, 60, 630, 420};
    const QString letters = "OOOOOOO";
    const struct {
        const char *name;
        LONG alignment;
        double kerning;
    } cases[] = {{"left", CURVED_ALIGN_LEFT, 0.1},
                 {"centre", CURVED_ALIGN_CENTRE, 0.1},
                 {"right", CURVED_ALIGN_RIGHT, 0.1},
                 {"centre spread", CURVED_ALIGN_CENTRE, 0.6}};
    std::map<std::string, std::vector<double>> angles;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto drawn = drawCurved(letters, c.alignment, c.kerning, 0.12, frame);
        keepScreenshot(drawn->canvas.image(), QString("curved-text-%1").arg(c.name).replace(' ', '-'));
        const std::vector<QPointF> centres = inkCentres(drawn->canvas.image(), letters.size());
        for (size_t i = 0; i < centres.size(); ++i) {
            EXPECT_LT(drawn->ellipse.distance(centres[i].x(), centres[i].y()), 1.0) << "character " << i;
            angles[c.name].push_back(drawn->ellipse.angle(centres[i].x(), centres[i].y()));
            if (i > 0) {
                EXPECT_LT(angles[c.name][i], angles[c.name][i - 1]) << "character " << i << " comes before";
            }
        }
    }
    // Left starts at the left end, right ends at the right end, centre is symmetric about the top.
    EXPECT_GT(angles["left"].front(), 0.8 * M_PI);
    EXPECT_LT(angles["right"].back(), 0.2 * M_PI);
    EXPECT_NEAR(angles["centre"].front() + angles["centre"].back(), M_PI, 0.02);
    EXPECT_GT(angles["centre spread"].front() - angles["centre spread"].back(),
              angles["centre"].front() - angles["centre"].back());
}

// The drawing does not depend on the device's resolution: the same frame on a 96 and a 300 dpi
// context puts the characters at the same places relative to the frame.
TEST_F(CurvedText, TheSameAtEveryResolution)
{
    const QString letters = "OOOO";
    const auto small = drawCurved(letters, CURVED_ALIGN_CENTRE, 0.2, 0.1, RECT{0, 0, 300, 200});
    const auto large = drawCurved(letters, CURVED_ALIGN_CENTRE, 0.2, 0.1, RECT{0, 0, 1200, 800});
    const std::vector<QPointF> a = inkCentres(small->canvas.image(), letters.size());
    const std::vector<QPointF> b = inkCentres(large->canvas.image(), letters.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x() / 300, b[i].x() / 1200, 1.5 / 300) << i;
        EXPECT_NEAR(a[i].y() / 200, b[i].y() / 800, 1.5 / 200) << i;
    }
}

using CurvedTextStore = DesignTest;

// In a design the item keeps its text, formats, labels and settings: save, load and save give the
// same bytes, and hvzd.py walks the design with the item in it.
TEST_F(CurvedTextStore, RoundTripGivesTheSameBytes)
{
    const ComPtr<ICurvedTextItem> item = curvedWith("Class of 2026");
    const CharFormat96 bold = TextTest::bold();
    ASSERT_EQ(curvedAs<ICurvedTextContent>(item)->SetCharFormat(0, 5, &bold), S_OK);
    ASSERT_EQ(curvedAs<ICurvedTextLabels>(item)->SetLabel(9, 4, u"year"), S_OK);
    ASSERT_EQ(item->SetKerning(0.25), S_OK);
    ASSERT_EQ(item->SetAlignment(CURVED_ALIGN_RIGHT), S_OK);
    ASSERT_EQ(item->SetScale(0.85), S_OK);
    const ComPtr<IImageItems> document = DocumentTest::newDocument();
    const hvzImage::THvzFrame frame{2, 0.5, 0.5, 0.8, 0.4, 0};
    ASSERT_EQ(document->Add(Variant(), u"arc", &frame, nullptr, curvedAs<IImage>(item).get()), S_OK);

    const QByteArray first = saved(document.get());
    const ComPtr<IImageItems> copy = loaded(first);
    EXPECT_EQ(saved(copy.get()), first);
    ComPtr<ICurvedTextItem> back;
    ASSERT_EQ(itemAt(copy, 0).query(back), S_OK);
    EXPECT_EQ(textOf(back), "Class of 2026");
    double kerning = 0;
    LONG alignment = 0;
    ASSERT_EQ(back->GetKerning(&kerning), S_OK);
    ASSERT_EQ(back->GetAlignment(&alignment), S_OK);
    EXPECT_EQ(kerning, 0.25);
    EXPECT_EQ(alignment, CURVED_ALIGN_RIGHT);
    BSTR label = nullptr;
    ASSERT_EQ(curvedAs<ICurvedTextLabels>(back)->GetLabel(9, 4, &label), S_OK);
    EXPECT_EQ(BstrToQString(label), "year");
    SysFreeString(label);

    const QJsonArray objects = walked(first)["objects"].toArray();
    ASSERT_EQ(objects.size(), 2);
    const QJsonObject arc = objects[1].toObject();
    EXPECT_EQ(arc["code"].toInt(), 24);
    EXPECT_EQ(arc["kerning"].toDouble(), 0.25);
    EXPECT_EQ(arc["alignment"].toInt(), CURVED_ALIGN_RIGHT);
}

} // namespace
