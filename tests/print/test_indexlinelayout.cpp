// The index line's text from a page's facts, and its side and box beside a picture on a sheet.
#include "print/indexlinelayout.h"

#include <gtest/gtest.h>

namespace {

// Every fact is filled in, so a code that expands to nothing in the table below points to the
// expansion and not to the data.
IndexLineFacts studioFacts()
{
    IndexLineFacts facts;
    facts.Path = CString("/studio/2026/IMG_0042.jpg");
    facts.Date = CString("18/12/2026");
    facts.Time = CString("10:05");
    facts.ImageNumber = CString("42");
    facts.ImageTag = CString("IMG_0042");
    facts.Corrections = CString("C+2 M-1");
    facts.Pack = CString("P5");
    facts.Queue = CString("Proofs");
    return facts;
}

IndexLineSettings settings(int height, int gap, int position, int align = 0)
{
    IndexLineSettings s;
    s.Height = height;
    s.Gap = gap;
    s.Position = position;
    s.Align = align;
    return s;
}

} // namespace

TEST(IndexLineText, TheCodesTakeThePagesFacts)
{
    // The text is read from left to right and "@@" is used up as a pair giving one "@". So "@@f"
    // becomes "@f" and not the file name, while "@@@n" is a pair followed by "@n" and gives "@42".
    // Codes are case-sensitive: "@d" is unknown and stays as written, as does a lone "@" at the
    // end.
    const struct {
        const char *text;
        const char *expanded;
    } cases[] = {
        {"@f @D @T @n @q @p", "IMG_0042.jpg 18/12/2026 10:05 42 Proofs P5"},
        {"@F", "/studio/2026/IMG_0042.jpg"},
        {"[@t|@c]", "[IMG_0042|C+2 M-1]"},
        {"no codes", "no codes"},
        {"100@@ off", "100@ off"},
        {"@@f", "@f"},
        {"@x @d @", "@x @d @"},
        {"@@@n", "@42"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExpandIndexLine(CString(c.text), studioFacts()), c.expanded);
    }
}

TEST(IndexLineText, TheFileNameComesFromEitherSeparatorAndAMissingFactIsNothing)
{
    const struct {
        const char *path;
        const char *fileName;
    } paths[] = {
        {"C:\\Jobs\\Spring\\A 7.tif", "A 7.tif"},
        {"/pictures/a.jpg", "a.jpg"},
        {"bare.png", "bare.png"},
        {"", ""},
    };
    for (const auto &p : paths) {
        SCOPED_TRACE(p.path);
        IndexLineFacts facts;
        facts.Path = CString(p.path);
        // The angle brackets make an empty result visible: an empty path has to give exactly "<>".
        EXPECT_EQ(ExpandIndexLine(CString("<@f>"), facts), CString(QString("<%1>").arg(p.fileName)));
    }
    // Six slashes and the bar are all that is left, since each missing fact expands to nothing and
    // leaves no trace of its code.
    EXPECT_EQ(ExpandIndexLine(CString("@n/@q/@p/@c/@t/@F/@D@T|"), IndexLineFacts()), "//////|");
}

// At 72 units to the inch a unit is a point: the default line is 12 high with a gap of 6.
TEST(IndexLinePlacement, TheSideWithTheMostAllowedRoomTakesTheLine)
{
    using S = IndexLineSide;
    // Position 0 allows all four sides, 1 only right and left, 2 only below and above. The gap is
    // a percentage of the line's height: 12 at 50 leaves 6, so a picture ending at 150 puts the
    // line at 156. When room is short both shrink together: 9 units hold a line of 6 with a gap of
    // 3, and 6 units hold 4 with 2. With 5 units the line would fall below the minimum of 4, so no
    // side is chosen.
    const struct {
        const char *what;
        QRect sheet, picture;
        IndexLineSettings settings;
        S side;
        QRect line;
    } cases[] = {
        {"room below only", {0, 0, 100, 200}, {0, 0, 100, 150}, settings(12, 50, 0), S::Below, {0, 156, 100, 12}},
        {"room right only, below or above", {0, 0, 200, 100}, {0, 0, 150, 100}, settings(12, 50, 2), S::None, {}},
        {"room right only, right or left",
         {0, 0, 200, 100},
         {0, 0, 150, 100},
         settings(12, 50, 1),
         S::Right,
         {156, 0, 12, 100}},
        {"more above than below", {0, 0, 100, 200}, {0, 30, 100, 150}, settings(12, 50, 0), S::Above, {0, 12, 100, 12}},
        {"more left than right", {0, 0, 300, 100}, {100, 0, 150, 100}, settings(12, 50, 0), S::Left, {82, 0, 12, 100}},
        {"more left, but below or above",
         {0, 0, 300, 140},
         {100, 0, 150, 100},
         settings(12, 50, 2),
         S::Below,
         {100, 106, 150, 12}},
        {"equal room goes below",
         {0, 0, 100, 200},
         {0, 50, 100, 100},
         settings(12, 50, 0),
         S::Below,
         {0, 156, 100, 12}},
        {"no gap", {0, 0, 100, 200}, {0, 0, 100, 150}, settings(12, 0, 0), S::Below, {0, 150, 100, 12}},
        {"lowered to fit with its gap",
         {0, 0, 100, 159},
         {0, 0, 100, 150},
         settings(12, 50, 0),
         S::Below,
         {0, 153, 100, 6}},
        {"too little room for the smallest line", {0, 0, 100, 155}, {0, 0, 100, 150}, settings(12, 50, 0), S::None, {}},
        {"the smallest line", {0, 0, 100, 156}, {0, 0, 100, 150}, settings(12, 50, 0), S::Below, {0, 152, 100, 4}},
        {"a picture filling the sheet", {0, 0, 100, 150}, {0, 0, 100, 150}, settings(12, 50, 0), S::None, {}},
        {"a picture larger than the sheet", {0, 0, 100, 150}, {-10, -10, 120, 170}, settings(12, 50, 0), S::None, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const IndexLinePlacement placed = PlaceIndexLine(c.sheet, c.picture, c.settings, 72);
        EXPECT_EQ(placed.side, c.side);
        // Without a side there is no box to compare, so only the side is checked.
        if (c.side == S::None)
            continue;
        EXPECT_EQ(placed.line, c.line);
        // The height is the line's thickness, whichever way it runs: beside the picture it is the
        // box's width, as in the 12 x 100 box on the right.
        EXPECT_EQ(placed.height, c.line.height() < c.line.width() ? c.line.height() : c.line.width());
        EXPECT_TRUE(c.sheet.contains(placed.line)) << "on the sheet";
        EXPECT_FALSE(placed.line.intersects(c.picture)) << "off the picture";
    }
}

TEST(IndexLinePlacement, TheHeightIsInPointsAtTheDevicesResolutionAndTheAlignmentGoesWithIt)
{
    for (int align : {0, 1, 2}) {
        SCOPED_TRACE(align);
        // 12 points at 300 dpi are 12 * 300 / 72 = 50 pixels, and half of that is a gap of 25, so
        // the box starts at 1500 + 25 = 1525. The 300 pixels below the picture leave room for both
        // without shrinking.
        const IndexLinePlacement placed =
            PlaceIndexLine({0, 0, 1200, 1800}, {0, 0, 1200, 1500}, settings(12, 50, 0, align), 300);
        EXPECT_EQ(placed.side, IndexLineSide::Below);
        EXPECT_EQ(placed.height, 50) << "12 points at 300 dpi";
        EXPECT_EQ(placed.line, QRect(0, 1525, 1200, 50));
        EXPECT_EQ(placed.align, align);
    }
}
