// A prepared pack layout drawn into a bitmap, with red in "default", blue in "bitmap" and green in
// the labeled item, against the page ImageMagick draws from the hole frames (RMSE) and PIL's
// pixels at every hole centre.
#include "packs/layout/packslayout.h"

#include "render/devices/renderbitmap.h"
#include "tests/packs/packstest.h"

#include <QStringList>

namespace {

using namespace packstest;

// Twice as wide as high, like the 4 x 2 inch page below, so one inch is 100 pixels both ways. The
// rendering, the reference picture and the probed points must all use this same pair.
constexpr int kWidth = 400;
constexpr int kHeight = 200;

// One list of these feeds the template, the reference picture and the pixel check, so the expected
// colour stays next to the frame it belongs to.
struct DrawnHole {
    PackHoleRecipe recipe;
    const char *colour;
};

// The hole's pixel rectangle on the kWidth x kHeight page, as ImageMagick's inclusive corners.
QString rectangleOf(const THvzFrame &frame)
{
    // Frames are centre and size as fractions of the page. The first hole (0.125, 0.5, 0.2 x 0.6)
    // gives left 10, top 40, right 89 and bottom 159; without the "- 1" each rectangle would be
    // one pixel too wide and too high.
    const int left = qRound((frame.cx - frame.w / 2) * kWidth), top = qRound((frame.cy - frame.h / 2) * kHeight);
    const int right = qRound((frame.cx + frame.w / 2) * kWidth) - 1;
    const int bottom = qRound((frame.cy + frame.h / 2) * kHeight) - 1;
    return QString("rectangle %1,%2 %3,%4").arg(left).arg(top).arg(right).arg(bottom);
}

QByteArray run(const QString &program, const QStringList &arguments, bool errors = false)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return errors ? process.readAllStandardError() : process.readAllStandardOutput();
}

class PackLayoutDrawn : public PacksTest {};

TEST_F(PackLayoutDrawn, FillOneShowsBitmapOtherFillsDefaultAndTheLabeledItemItsOwn)
{
    // Only fill 1 is blue; 0, 2 and no fill are red. The labeled item has fill 1 too, yet must
    // come out lime. No two frames overlap, so each colour can be checked alone.
    const std::vector<DrawnHole> holes = {
        {{{2, 0.125, 0.5, 0.2, 0.6, 0}, int16_t(1)}, "blue"},     {{{2, 0.375, 0.5, 0.2, 0.6, 0}, int16_t(0)}, "red"},
        {{{2, 0.625, 0.5, 0.2, 0.6, 0}, int16_t(2)}, "red"},      {{{2, 0.875, 0.5, 0.2, 0.6, 0}, std::nullopt}, "red"},
        {{{2, 0.5, 0.9, 0.2, 0.1, 0}, int16_t(1), true}, "lime"},
    };
    TemplateRecipe recipe;
    recipe.size = {kInches, 4, 2, 0};
    for (const DrawnHole &hole : holes)
        recipe.holes.push_back(hole.recipe);
    MakeTemplate("Drawn", recipe);

    const ComPtr<IImage> page = GetLayoutImage(Packs(), u"drawn", true, false);
    ASSERT_TRUE(page);
    const auto items = As<IImageItems>(page);
    // An ASSERT inside the lambda leaves only the lambda: the failure is recorded and the test
    // goes on.
    const auto put = [&](const char16_t *key, const char *colour) {
        ComPtr<IImage> hole;
        ASSERT_EQ(items->Item(Variant(key), hole.put()), S_OK);
        ASSERT_EQ(As<IHoleItem>(hole)->SetPicture(SolidPicture(colour).get()), S_OK);
    };
    // Three pictures colour five holes: the plain ones get theirs only through the shared holes.
    put(u"default", "red");
    put(u"bitmap", "blue");
    put(u"hole4", "lime");

    const ComPtr<IBitmap> bitmap = RenderPageToDevice(nullptr, page.get(), kWidth, kHeight);
    ASSERT_TRUE(bitmap);
    const QString drawn = path("drawn.png"), expected = path("expected.png");
    ASSERT_EQ(bitmap->SaveFile(drawn.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);

    QStringList draw{"-size", QString("%1x%2").arg(kWidth).arg(kHeight), "xc:white"};
    for (const DrawnHole &hole : holes)
        draw << "-fill" << hole.colour << "-draw" << rectangleOf(hole.recipe.frame);
    ASSERT_EQ(QProcess::execute("convert", draw << "PNG24:" + expected), 0);
    // "compare" prints the absolute and, in brackets, the normalised error.
    const QByteArray rmse = run("compare", {"-metric", "RMSE", drawn, expected, "null:"}, true);
    // The metric reads like "327.7 (0.005)", and 0.005 is taken. Without brackets both positions
    // are -1 and the assertion below stops the test.
    const int open = rmse.indexOf('('), close = rmse.indexOf(')');
    ASSERT_GT(close, open) << rmse.toStdString();
    EXPECT_LT(rmse.mid(open + 1, close - open - 1).toDouble(), 0.01) << rmse.toStdString();

    QStringList probe{
        "-c",
        "import sys\nfrom PIL import Image\nimage = Image.open(sys.argv[1]).convert('RGB')\n"
        "for p in sys.argv[2:]:\n    x, y = map(int, p.split(','))\n    print('%d %d %d' % image.getpixel((x, y)))",
        drawn};
    // The first hole is probed at "50,100".
    for (const DrawnHole &hole : holes)
        probe << QString("%1,%2").arg(int(hole.recipe.frame.cx * kWidth)).arg(int(hole.recipe.frame.cy * kHeight));
    // Trimming drops the last newline, which would otherwise split into an extra empty entry.
    const QList<QByteArray> pixels = run("/usr/bin/python3", probe).trimmed().split('\n');
    ASSERT_EQ(pixels.size(), int(holes.size()));
    const std::map<std::string, std::string> rgb = {{"red", "255 0 0"}, {"blue", "0 0 255"}, {"lime", "0 255 0"}};
    for (size_t i = 0; i < holes.size(); ++i)
        EXPECT_EQ(pixels[int(i)].toStdString(), rgb.at(holes[i].colour)) << "hole " << i;
}

} // namespace
