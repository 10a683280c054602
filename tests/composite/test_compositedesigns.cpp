// The composite page's design pictures: the page design resized to the page resize text (its item
// frames, clips and identity against a Python computation of the same formulas), the cut marks
// moved with it, and the block designs.
#include "compositetest.h"

#include "templates/designsizes.h"
#include "tests/foundation/python.h"

#include <QJsonArray>
#include <QJsonObject>

namespace compositetest {
namespace {

using hvzImage::THvzRegion;

// The expected array holds units, centre x, centre y, width, height and rotation in that order,
// the layout the Python move() returns. The centre and size pass through arithmetic, so they may
// differ by a few units in the last place. Units and rotation are copied unchanged by the
// transform and must match exactly.
void expectFrame(const THvzFrame &actual, const QJsonArray &expected)
{
    EXPECT_EQ(actual.units, expected[0].toInt());
    EXPECT_DOUBLE_EQ(actual.cx, expected[1].toDouble());
    EXPECT_DOUBLE_EQ(actual.cy, expected[2].toDouble());
    EXPECT_DOUBLE_EQ(actual.w, expected[3].toDouble());
    EXPECT_DOUBLE_EQ(actual.h, expected[4].toDouble());
    EXPECT_EQ(actual.rotation, expected[5].toDouble());
}

// Fixture with one stored page design, "page", that the tests resize, read cut marks from or use
// in the wrong role. Its item list is repeated by hand in the Python script below, so a change to
// a frame or clip here has to be made there as well.
class CompositeDesigns : public CompositeTest {
protected:
    void SetUp() override
    {
        CompositeTest::SetUp();
        room = folder("Room");
        DesignRecipe design;
        // A 200 x 100 mm design: an item in millimetres with a clip in millimetres, one in relative
        // units with a relative clip (which stays), and one without a clip.
        design.items = {{{4, 50, 25, 40, 20, 0}, THvzFrame{4, 50, 25, 30, 10, 0}, {}},
                        {{2, 0.75, 0.5, 0.25, 0.5, 0.125}, THvzFrame{2, 0.5, 0.5, 0.5, 0.5, 0}, {}},
                        {{4, 150, 80, 20, 10, 0}, {}, {}}};
        // Horizontal marks are offsets along x, so only the x scale and x corner move them. In
        // each mark the second value is Hard: the mark at 120 is hard, the one at 50 is not.
        design.cutMarks.Horizontal = true;
        design.cutMarks.Units = 4;
        design.cutMarks.Marks = {{50, false, false}, {120, true, false}};
        MakeDesign("page", design);
    }
    // Builds a new page on each call, so nothing cached for one resize text can answer for
    // another.
    std::unique_ptr<CCompositePage> resizedPage(const char *resize)
    {
        CCompositeVersion version;
        version.Designs.PageLayout = CString("page");
        version.Designs.PageResize = CString(resize);
        return page(composite("Class", room, version));
    }
    CString room;
};

// The pictures are read first for every resize text, then one Python run computes all expected
// values. The vectors and the JSON input are filled in the same order, and the index of the resize
// text ties them together.
TEST_F(CompositeDesigns, TheResizedDesignFollowsTheTransform)
{
    // The text is width:height:mode, with the size in hundredths of a millimetre. Mode 1 fits the
    // design inside, mode 2 covers the whole size and 0 stretches each axis on its own. The first
    // two share the design's 2:1 shape, so both give scale 0.5 and no offset. With 10000:8000,
    // mode 1 gives scale 0.5 and corner (0, 15), mode 2 gives 0.8 and corner (-30, 0). The last
    // gives 0.75 by 0.5.
    const char *resizes[] = {"10000:5000:1", "10000:5000:2", "10000:8000:1", "10000:8000:2", "15000:5000:0"};
    QJsonArray input;
    std::vector<std::vector<std::pair<THvzFrame, THvzRegion>>> items;
    std::vector<QByteArray> identities;
    std::vector<CCompositePage::ResizeTransform> transforms;
    for (const char *resize : resizes) {
        const auto shown = resizedPage(resize);
        const ComPtr<IImage> base = shown->GetPageDesign(false, 0, false);
        const ComPtr<IImage> resized = shown->GetPageDesign(true, 0, false);
        ASSERT_TRUE(base && resized);
        // A resize must yield a picture of its own, because the unresized design can still be
        // asked for.
        ASSERT_NE(base.get(), resized.get());
        EXPECT_EQ(shown->GetPageDesign(true, 0, false).get(), resized.get()); // cached
        PageSize size;
        ASSERT_EQ(resized->GetSize(&size), S_OK);
        EXPECT_EQ(size.units, 4);
        const SizeSpec spec = ParseSizeSpec(CString(resize));
        EXPECT_EQ(size.width, spec.size.width);
        EXPECT_EQ(size.height, spec.size.height);

        const ComPtr<IImageItems> copy = As<IImageItems>(resized);
        std::vector<std::pair<THvzFrame, THvzRegion>> entries;
        for (int k = 0; k < 3; ++k) {
            std::pair<THvzFrame, THvzRegion> entry;
            ASSERT_EQ(copy->GetItemFrame(Variant(int32_t(k)), &entry.first), S_OK);
            ASSERT_EQ(copy->GetItemClip(Variant(int32_t(k)), &entry.second), S_OK);
            entries.push_back(entry);
        }
        items.push_back(entries);
        identities.push_back(identityHex(resized.get()));
        transforms.push_back(shown->PageResizeTransform(0));
        // The script cannot work out the base design's identity, so it is handed over as hex and
        // only the step from base to resized identity is checked.
        input.append(QJsonObject{{"resize", resize}, {"base", QString(identityHex(base.get()))}});
    }
    // The resized identity is the MD5 of the base identity's bytes followed by scale x, scale y,
    // corner x and corner y as little-endian doubles. One differing bit in the transform changes
    // the digest, so the order of the arithmetic matters here, not just its result.
    const QJsonArray expected = RunPythonJson(R"(
import hashlib, json, struct, sys
W, H = 200.0, 100.0
items = [([4, 50.0, 25.0, 40.0, 20.0, 0.0], [4, 50.0, 25.0, 30.0, 10.0, 0.0]),
         ([2, 0.75, 0.5, 0.25, 0.5, 0.125], [2, 0.5, 0.5, 0.5, 0.5, 0.0]),
         ([4, 150.0, 80.0, 20.0, 10.0, 0.0], None)]
def move(f, t):
    sx, sy, x, y = t
    return [f[0], sx * f[1] + x, sy * f[2] + y, f[3] * sx, f[4] * sy, f[5]]
out = []
for case in json.load(sys.stdin):
    w, h, mode = (int(v) for v in case["resize"].split(":"))
    tw, th = w / 100.0, h / 100.0
    if mode in (1, 2):
        s = (min if mode == 1 else max)(tw / W, th / H)
        fw, fh = W * s, H * s
    else:
        fw, fh = tw, th
    t = (fw / W, fh / H, tw / 2 - fw / 2, th / 2 - fh / 2)
    frames = [move(f, t) for f, _ in items]
    clips = [move(c, t) if c and c[0] != 2 else c for _, c in items]
    data = bytes.fromhex(case["base"]) + struct.pack("<4d", *t)
    out.append({"t": list(t), "frames": frames, "clips": clips, "id": hashlib.md5(data).hexdigest()})
print(json.dumps(out))
)",
                                              QJsonDocument(input))
                                    .array();
    ASSERT_EQ(expected.size(), int(std::size(resizes)));
    for (size_t i = 0; i < std::size(resizes); ++i) {
        SCOPED_TRACE(resizes[i]);
        const QJsonObject want = expected[int(i)].toObject();
        const QJsonArray t = want["t"].toArray();
        // Compared exactly, as these four doubles go into the identity. Python prints doubles so
        // that they read back to the same value, so the JSON trip loses nothing.
        EXPECT_EQ(transforms[i].scaleX, t[0].toDouble());
        EXPECT_EQ(transforms[i].scaleY, t[1].toDouble());
        EXPECT_EQ(transforms[i].cornerX, t[2].toDouble());
        EXPECT_EQ(transforms[i].cornerY, t[3].toDouble());
        for (int k = 0; k < 3; ++k) {
            expectFrame(items[i][size_t(k)].first, want["frames"].toArray()[k].toArray());
            const QJsonValue clip = want["clips"].toArray()[k];
            // Python's None arrives as null and stands for an item without a clip, which reads
            // back as kind 0.
            if (clip.isNull())
                EXPECT_EQ(items[i][size_t(k)].second.kind, 0);
            else
                expectFrame(items[i][size_t(k)].second.frame, clip.toArray());
        }
        EXPECT_EQ(identities[i], want["id"].toString().toLatin1());
    }
}

TEST_F(CompositeDesigns, AnEmptyResizeTextKeepsTheDesignAndItsCutMarks)
{
    const auto shown = resizedPage("");
    // Without a resize text no copy is made: both calls return the same object, not merely an
    // equal one.
    EXPECT_EQ(shown->GetPageDesign(true, 0, false).get(), shown->GetPageDesign(false, 0, false).get());
    EXPECT_EQ(shown->GetPageDesign(true, 0, true).get(), shown->GetPageDesign(false, 0, true).get());
    EXPECT_NE(shown->GetPageDesign(false, 0, true).get(), shown->GetPageDesign(false, 0, false).get());
    const CCompositePage::ResizeTransform t = shown->PageResizeTransform(0);
    EXPECT_TRUE(t.IsIdentity());
    const CCutMarks marks = shown->GetCutMarks();
    ASSERT_EQ(marks.Marks.size(), 2u);
    EXPECT_EQ(marks.Marks[0].Offset, 50);
    EXPECT_EQ(marks.Marks[1].Offset, 120);
    EXPECT_TRUE(marks.Marks[1].Hard);
}

TEST_F(CompositeDesigns, CutMarksMoveWithTheTransform)
{
    DesignRecipe vertical;
    vertical.cutMarks.Horizontal = false;
    vertical.cutMarks.Units = 4;
    vertical.cutMarks.Marks = {{40, false, false}};
    // The recipe is changed and used again after this call, so Horizontal stays false for the inch
    // design too.
    MakeDesign("vertical", vertical);
    // Marks in inches move by the corner in inches.
    vertical.cutMarks.Units = 3;
    vertical.cutMarks.Marks = {{1, false, false}};
    MakeDesign("inchmarks", vertical);
    const auto marksOf = [this](const char *layout) {
        CCompositeVersion version;
        version.Designs.PageLayout = CString(layout);
        version.Designs.PageResize = CString("10000:8000:1");
        return page(composite(layout, room, version))->GetCutMarks();
    };

    // 200 x 100 fitted into 100 x 80: scale 0.5, the design 50 mm high in the middle (y from 15).
    CCutMarks marks = marksOf("page");
    ASSERT_EQ(marks.Marks.size(), 2u);
    // The horizontal marks take the x part, whose corner is 0: 50 x 0.5 = 25 and 120 x 0.5 = 60.
    EXPECT_DOUBLE_EQ(marks.Marks[0].Offset, 25);
    EXPECT_DOUBLE_EQ(marks.Marks[1].Offset, 60);
    marks = marksOf("vertical");
    ASSERT_EQ(marks.Marks.size(), 1u);
    EXPECT_DOUBLE_EQ(marks.Marks[0].Offset, 40 * 0.5 + 15);
    marks = marksOf("inchmarks");
    ASSERT_EQ(marks.Marks.size(), 1u);
    // The scale has no unit, but the 15 mm corner must become inches before it is added: 0.5 +
    // 0.59 is about 1.09 inches.
    EXPECT_DOUBLE_EQ(marks.Marks[0].Offset, 1 * 0.5 + 15 / 25.4);
    // No design of this name was made; the page then reports empty marks instead of failing.
    EXPECT_TRUE(marksOf("nothing").IsEmpty());
}

TEST_F(CompositeDesigns, BlockDesignsComeFromTheBlockTemplates)
{
    // The size is given in units 3, inches, and is 2 wide by 3 high; the width read back below is
    // in the same units.
    MakeDesign("block", {kBlockTemplate, {3, 2, 3, 0}, {}, false, {}});
    CCompositeVersion version;
    version.Designs.PageLayout = CString("page");
    version.Designs.BlockLayout = CString("block");
    version.Designs.MainBlockLayout = CString("page"); // a page design is no block design
    const auto shown = page(composite("Blocks", room, version));
    const ComPtr<IImage> block = shown->GetBlockDesign(false);
    ASSERT_TRUE(block);
    PageSize size;
    ASSERT_EQ(block->GetSize(&size), S_OK);
    EXPECT_EQ(size.width, 2);
    EXPECT_EQ(shown->GetBlockDesign(false).get(), block.get());
    EXPECT_NE(shown->GetBlockDesign(true).get(), block.get());
    EXPECT_FALSE(shown->GetMainBlockDesign(false));
    // A composite without a version names no page layout, and the result is a null picture, not an
    // exception.
    EXPECT_FALSE(page(composite("No page", room))->GetPageDesign(false, 0, false));
}

} // namespace
} // namespace compositetest
