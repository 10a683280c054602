// The canvas's frame mapping against numpy computing the same records from their definition, pixels
// taken back into design units against the mapping's own formula, and the box helpers of turned
// frames.
#include "designer/framemapping.h"

#include "tests/foundation/python.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

namespace {

using hvzImage::THvzFrame;

// The records of a mapping, each from its definition: a relative design is a unit-1 frame of the
// page's pixels, any other the design from its top-left corner.
const char *const kMappingScript = R"(
import json, sys
import numpy as np
out = []
for c in json.load(sys.stdin):
    l, t, r, b = c['page']
    W, H = np.float64(r - l), np.float64(b - t)
    u, w, h = c['units'], np.float64(c['w']), np.float64(c['h'])
    if u == 2:
        mapped = [1, W / 2, H / 2, W, H]
        frame = [1, W / 2, H / 2, W * w, H * h]
    else:
        mapped = [u, w / 2, h / 2, w, h]
        frame = mapped
    out.append({'frame': [float(v) for v in frame],
                'origin': [mapped[0], float(mapped[1]), float(mapped[2])],
                'centre': [0, float(l + W * 0.5), float(t + H * 0.5)],
                'scale': [mapped[0], float(mapped[3] / W), float(mapped[4] / H)]})
print(json.dumps(out))
)";

// One design size and the pixel rectangle it is laid out on. The same table feeds the script and
// both mapping tests, so a new row is checked by each of them, except that relative designs are
// skipped when pixels are taken back.
struct MappingCase {
    const char *what;
    // The initialisers give the unit code first, then width and height. Code 2 is relative to the
    // page, 3 is inches, 4 millimetres and 1 abstract.
    PageSize design;
    CRect page;
};

// The second case is the first one shifted by (37, 12), so only its device rectangle and centre
// differ. The relative 0.5 x 2 page makes a frame of 100 x 600 while its scale stays 1. The
// abstract page is 301 x 701, which puts its centre on half pixels, at (155.5, 359.5).
const MappingCase kMappingCases[] = {
    {"letter in inches onto 425 x 550", {3, 8.5, 11, 0}, {0, 0, 425, 550}},
    {"letter moved into the window", {3, 8.5, 11, 0}, {37, 12, 462, 562}},
    {"relative 1 x 1 in 200 x 300", {2, 1, 1, 0}, {0, 0, 200, 300}},
    {"relative 0.5 x 2 off the corner", {2, 0.5, 2, 0}, {10, 20, 210, 320}},
    {"A4 in millimetres", {4, 210, 297, 0}, {8, 8, 218, 305}},
    {"abstract units", {1, 3, 7, 0}, {5, 9, 306, 710}},
};

// The expected array holds units, x and y in that order. The coordinates may differ by a few
// last-place roundings between numpy and C++, but the unit code and the zero must match exactly.
void expectValue(const hvzImage::MappingValue &value, const QJsonArray &expected)
{
    EXPECT_EQ(value.units, expected[0].toInt());
    EXPECT_DOUBLE_EQ(value.x, expected[1].toDouble());
    EXPECT_DOUBLE_EQ(value.y, expected[2].toDouble());
    EXPECT_EQ(value.zero, 0.0);
}

} // namespace

TEST(FrameMapping, RecordsEqualNumpysFromTheirDefinition)
{
    QJsonArray input;
    for (const MappingCase &c : kMappingCases)
        input.append(QJsonObject{{"units", c.design.units},
                                 {"w", c.design.width},
                                 {"h", c.design.height},
                                 {"page", QJsonArray{c.page.left, c.page.top, c.page.right, c.page.bottom}}});
    const QJsonArray expected = RunPythonJson(kMappingScript, QJsonDocument(input)).array();
    // This has to stop the test, because the loop below indexes the answer by case and a failed
    // script would give a shorter array.
    ASSERT_EQ(expected.size(), int(std::size(kMappingCases)));
    for (std::size_t i = 0; i < std::size(kMappingCases); ++i) {
        const MappingCase &c = kMappingCases[i];
        SCOPED_TRACE(c.what);
        const QJsonObject e = expected[int(i)].toObject();
        const std::optional<FrameMapping> m = GetRenderMapping(c.design, c.page);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->deviceRect.left, c.page.left);
        EXPECT_EQ(m->deviceRect.bottom, c.page.bottom);
        const QJsonArray frame = e["frame"].toArray();
        // For a relative design the frame and the mapping differ: the frame is the page size times
        // the design's factors, while the origin and scale are taken from the whole page in
        // pixels.
        EXPECT_EQ(m->frame.units, frame[0].toInt());
        EXPECT_DOUBLE_EQ(m->frame.cx, frame[1].toDouble());
        EXPECT_DOUBLE_EQ(m->frame.cy, frame[2].toDouble());
        EXPECT_DOUBLE_EQ(m->frame.w, frame[3].toDouble());
        EXPECT_DOUBLE_EQ(m->frame.h, frame[4].toDouble());
        EXPECT_EQ(m->frame.rotation, 0.0);
        expectValue(m->mapping.sourceCentre, e["origin"].toArray());
        // The device centre is in pixels and carries unit code 0, whatever the design's units are.
        expectValue(m->mapping.deviceCentre, e["centre"].toArray());
        // The scale is design units per pixel, not pixels per unit.
        expectValue(m->mapping.scale, e["scale"].toArray());
        // The size comes from the member itself, so the comparison covers all the reserved bytes
        // if their number changes.
        const uint8_t zeros[sizeof m->reserved] = {};
        EXPECT_EQ(std::memcmp(m->reserved, zeros, sizeof zeros), 0);
    }
}

TEST(FrameMapping, LetterInInchesAtFiftyPixelsPerInch)
{
    const std::optional<FrameMapping> m = GetRenderMapping({3, 8.5, 11, 0}, {0, 0, 425, 550});
    ASSERT_TRUE(m);
    // 8.5 / 425 and 11 / 550 are both 0.02 inches per pixel.
    EXPECT_DOUBLE_EQ(m->mapping.scale.x, 0.02);
    EXPECT_DOUBLE_EQ(m->mapping.scale.y, 0.02);
    EXPECT_DOUBLE_EQ(m->mapping.sourceCentre.x, 4.25);
    EXPECT_DOUBLE_EQ(m->mapping.sourceCentre.y, 5.5);
    // Half of 425 stays 212.5; the centre is not rounded to a whole pixel.
    EXPECT_DOUBLE_EQ(m->mapping.deviceCentre.x, 212.5);
    EXPECT_DOUBLE_EQ(m->mapping.deviceCentre.y, 275);
}

TEST(FrameMapping, APageWithoutWidthOrHeightHasNoMapping)
{
    // The pages lack width, then height, then both.
    const CRect pages[] = {{10, 10, 10, 300}, {10, 10, 300, 10}, {0, 0, 0, 0}};
    for (const CRect &page : pages) {
        // The scale divides by the page's width and height, so an empty page gives no mapping
        // instead of an infinite one.
        EXPECT_FALSE(GetRenderMapping({3, 8.5, 11, 0}, page));
        // PixelToDesign has no way to report failure in its result, so it must still give finite
        // numbers for such a page.
        const hvzImage::THvzPoint p = PixelToDesign({3, 8.5, 11, 0}, page, {50, 50});
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

// A pixel taken into design units lands on the same pixel through the mapping:
// device centre + (p - origin) / scale.
TEST(FrameMapping, PixelToDesignInvertsTheMapping)
{
    for (const MappingCase &c : kMappingCases) {
        if (c.design.units == 2)
            continue; // laid out in page pixels, not in the design's units
        SCOPED_TRACE(c.what);
        const std::optional<FrameMapping> m = GetRenderMapping(c.design, c.page);
        ASSERT_TRUE(m);
        const hvzImage::THvzFrameMapping &f = m->mapping;
        // The last pixel lies left of the page, so points outside it must convert by the same
        // formula, without clamping. The second is the exclusive bottom right corner.
        for (const CPoint pixel : {CPoint(c.page.left, c.page.top), CPoint(c.page.right, c.page.bottom),
                                   CPoint(c.page.left + 17, c.page.top + 123), CPoint(c.page.left - 40, 3)}) {
            const hvzImage::THvzPoint p = PixelToDesign(c.design, c.page, pixel);
            EXPECT_EQ(p.units, c.design.units);
            // For the letter page, pixel x = 17 is 0.34 inches, and 212.5 + (0.34 - 4.25) / 0.02
            // gives 17 again.
            EXPECT_NEAR(f.deviceCentre.x + (p.x - f.sourceCentre.x) / f.scale.x, pixel.x, 1e-9);
            EXPECT_NEAR(f.deviceCentre.y + (p.y - f.sourceCentre.y) / f.scale.y, pixel.y, 1e-9);
        }
    }
}

TEST(FrameBounds, BoxOfATurnedFrame)
{
    struct Case {
        const char *what;
        // Counted in whole turns, so 0.25 is 90 degrees, and values above 1 wrap round.
        double turn;
        double width;
        double height;
    };
    // At 45 degrees both sides of the box are (4 + 2) * cos 45°, which is 3 * sqrt(2), about 4.24.
    const double diagonal = 3 * std::sqrt(2.0);
    const Case cases[] = {
        {"unturned", 0, 4, 2},
        {"a quarter turn swaps the sides", 0.25, 2, 4},
        {"a half turn keeps them", 0.5, 4, 2},
        {"three quarters", 0.75, 2, 4},
        {"an eighth spans the diagonal", 0.125, diagonal, diagonal},
        {"a whole turn and a quarter", 1.25, 2, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The frame is given as units, centre x and y, width, height and turn. Turning is about
        // the centre, so (10, 20) stays the middle of the box in each case.
        const FrameBox box = FrameBounds({3, 10, 20, 4, 2, c.turn});
        EXPECT_NEAR(box.right - box.left, c.width, 1e-5);
        EXPECT_NEAR(box.bottom - box.top, c.height, 1e-5);
        EXPECT_NEAR((box.left + box.right) / 2, 10, 1e-9);
        EXPECT_NEAR((box.top + box.bottom) / 2, 20, 1e-9);
    }
}

TEST(FrameBounds, FrameFromBoundsSpreadsTheChangeByTheTurn)
{
    // A quarter-turned frame shows its height across: a box one wider is one higher frame.
    THvzFrame turned{3, 10, 20, 4, 2, 0.25};
    // The box is given as left, right, top, bottom. The old one was 9 to 11 across and 18 to 22
    // down; the new one is 3 wide instead of 2, and the extra 1 goes to the height alone.
    FrameFromBounds(turned, {9 - 0.5, 11 + 0.5, 18, 22});
    EXPECT_EQ(turned.w, 4);
    EXPECT_EQ(turned.h, 3);
    EXPECT_EQ(turned.cx, 10);
    EXPECT_EQ(turned.rotation, 0.25);
    EXPECT_EQ(turned.units, 3);

    // Unturned: the frame becomes the box exactly.
    THvzFrame plain{1, 0, 0, 2, 2, 0};
    // The old centre and size play no part in the result: 3 to 7 and -1 to 5 give centre (5, 2)
    // and size 4 x 6.
    FrameFromBounds(plain, {3, 7, -1, 5});
    EXPECT_EQ(plain.cx, 5);
    EXPECT_EQ(plain.cy, 2);
    EXPECT_EQ(plain.w, 4);
    EXPECT_EQ(plain.h, 6);

    // An eighth of a turn: both sides grow by (cos + sin) of the same change.
    THvzFrame eighth{3, 0, 0, 4, 2, 0.125};
    const FrameBox box = FrameBounds(eighth);
    // Starting from the computed box makes the change exactly one in width and none in height.
    FrameFromBounds(eighth, {box.left, box.right + 1, box.top, box.bottom});
    // A change of 1 times cos 45° or sin 45° is about 0.707, so the sides become about 4.707 and
    // 2.707.
    EXPECT_NEAR(eighth.w, 4 + std::sqrt(0.5), 1e-9);
    EXPECT_NEAR(eighth.h, 2 + std::sqrt(0.5), 1e-9);
}

TEST(FrameBounds, ChangeFrameUnitsConvertsOnlyLengths)
{
    THvzFrame frame{3, 1, 2, 0.5, 10, 0.25};
    // One inch is 25.4 millimetres, so 0.5 becomes 12.7 and 10 becomes 254. The turn is a fraction
    // of a circle and has no unit to convert.
    ChangeFrameUnits(frame, 4);
    EXPECT_EQ(frame.units, 4);
    EXPECT_DOUBLE_EQ(frame.cx, 25.4);
    EXPECT_DOUBLE_EQ(frame.w, 12.7);
    EXPECT_DOUBLE_EQ(frame.h, 254);
    EXPECT_EQ(frame.rotation, 0.25);

    // Abstract units do not convert: only the code changes.
    THvzFrame abstract{1, 1, 2, 3, 4, 0};
    // Abstract units have no physical length, so there is no factor to apply and the width keeps
    // its number 3.
    ChangeFrameUnits(abstract, 3);
    EXPECT_EQ(abstract.units, 3);
    EXPECT_EQ(abstract.w, 3);
}
