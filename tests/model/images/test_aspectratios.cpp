/*
 * Tests aspect ratio guides, with their trim and head guide, along three paths: the stored bytes,
 * the choice of a guide for a picture's size, and the defaults kept in the profile. The archive
 * tests write to memory, then either look at the bytes or rewind and read them into another
 * object. The profile tests use the settings fixture and load into fresh objects, so what they
 * compare comes from the profile or from the built-in defaults.
 */
#include "model/images/aspectratios.h"
#include "tests/foundation/archivetesting.h"
#include "tests/platform/settingsfixture.h"

#include <gtest/gtest.h>

namespace {

// Leaves the id and the lock as they are by default; tests that need them set them afterwards.
CAspectRatioGuide guide(const char *description, LONG x, LONG y, bool on = true, DWORD color = 0)
{
    CAspectRatioGuide g;
    g.Description = description;
    g.X = x;
    g.Y = y;
    g.IsOn = on;
    g.Color = color;
    return g;
}

WORD writtenSchema(const CAspectRatios &ratios)
{
    ArchiveMemory ar(4000);
    WriteAspectRatios(ar, ratios);
    // The schema is the first two bytes, low byte first: 00 02 gives 0x0200.
    return WORD(ar.GetData()[0] | ar.GetData()[1] << 8);
}

// The target is passed by value, so a caller can hand in an object that already holds something
// and its own stays unchanged.
CAspectRatios roundTrip(const CAspectRatios &ratios, CAspectRatios into = CAspectRatios())
{
    ArchiveMemory ar(4000);
    WriteAspectRatios(ar, ratios);
    ar.Seek(0, STREAM_SEEK_SET);
    ReadAspectRatios(ar, into);
    // Reading must end exactly where writing did; a field skipped or read twice would show here
    // even if the values looked right.
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());
    return into;
}

TEST(AspectRatiosStoredForm, TheLowestSchemaThatHoldsTheObjectIsWritten)
{
    CAspectRatios ratios;
    ratios.AddGuide(guide("4:5", 4, 5));
    EXPECT_EQ(writtenSchema(ratios), 0x0100);
    ratios.ImageTrim.Y = 2;
    EXPECT_EQ(writtenSchema(ratios), 0x0200);
    // Back to the default first, so that the 0x0300 below is due to the head guide alone.
    ratios.ImageTrim = CImageTrim();
    ratios.HeadGuide.Top = 0.1f;
    EXPECT_EQ(writtenSchema(ratios), 0x0300);
    ratios.HeadGuide = CHeadGuide();
    // Switching the head guide on is enough to need the higher schema, even with its positions at
    // their defaults.
    ratios.HeadGuide.IsOn = true;
    EXPECT_EQ(writtenSchema(ratios), 0x0300);
}

TEST(AspectRatiosStoredForm, AGuideIsStoredFieldByFieldWithoutItsLock)
{
    CAspectRatios ratios;
    CAspectRatioGuide g = guide("4:5", 4, 5, false, 0x00112233);
    g.Id = "G1";
    g.Locked = true;
    ratios.AddGuide(g);
    // After the schema 00 01 comes the count 01 00 00 00. Further on, each text has its length in
    // front, 02 for "G1" and 03 for "4:5"; then X, Y and the colour follow low byte first,
    // 0x00112233 as 33 22 11 00. The last byte is the guide being off, and the lock leaves no byte
    // at all.
    EXPECT_EQ(Written([&](Archive &ar) { WriteAspectRatios(ar, ratios); }),
              "00 01 01 00 00 00 00 01 00 01 02 47 31 03 34 3A 35 04 00 00 00 05 00 00 00 33 22 11 00 00");
}

TEST(AspectRatiosStoredForm, EverySectionRoundTrips)
{
    CAspectRatios ratios;
    ratios.AddGuide(guide("4:5", 4, 5, true, 0xFF));
    ratios.AddGuide(guide("5:7", 5, 7, false, 0xFFFF));
    ratios.Guides[1].Id = "key";
    ratios.ImageTrim = {true, 3, 4};
    ratios.HeadGuide = {true, 0.4f, 0.1f, 0.9f, 5, 6};
    const CAspectRatios read = roundTrip(ratios);
    // ASSERT, because the loop below indexes both guides.
    ASSERT_EQ(read.Guides.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(read.Guides[i].Id, ratios.Guides[i].Id);
        EXPECT_EQ(read.Guides[i].Description, ratios.Guides[i].Description);
        EXPECT_EQ(read.Guides[i].X, ratios.Guides[i].X);
        EXPECT_EQ(read.Guides[i].Y, ratios.Guides[i].Y);
        EXPECT_EQ(read.Guides[i].Color, ratios.Guides[i].Color);
        EXPECT_EQ(read.Guides[i].IsOn, ratios.Guides[i].IsOn);
    }
    EXPECT_TRUE(read.ImageTrim.IsOn);
    EXPECT_EQ(read.ImageTrim.Y, 4);
    // Exact comparison of floats is right here, as the same single-precision value must come back.
    EXPECT_EQ(read.HeadGuide.Center, 0.4f);
    EXPECT_EQ(read.HeadGuide.Bottom, 0.9f);
    EXPECT_EQ(read.HeadGuide.Y, 6);
}

TEST(AspectRatiosStoredForm, OnlyTheSchemasHighByteCountsAndReadingResetsWhatTheSchemaLacks)
{
    // Schema 0x01FF with no guides: it is read like 0x0100, which has neither trim nor head guide.
    QByteArray bytes = Bytes("FF 01 00 00 00 00");
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    CAspectRatios ratios;
    // Filled beforehand, so that anything reading fails to reset would still be there afterwards.
    ratios.AddGuide(guide("old", 1, 2));
    ratios.ImageTrim = {true, 2, 3};
    ratios.HeadGuide.IsOn = true;
    ReadAspectRatios(ar, ratios);
    EXPECT_TRUE(ratios.Guides.empty());
    EXPECT_TRUE(ratios.ImageTrim.IsDefault());
    EXPECT_TRUE(ratios.HeadGuide.IsDefault());

    // Schema 0x0400 lies above 0x0300, the highest one written, and is refused.
    QByteArray newer = Bytes("00 04 00 00 00 00");
    ArchiveMemory bad(newer.data(), ULONG(newer.size()));
    // The expected text contains a line number of aspectratios.cpp, so edits above that place need
    // this text changed as well.
    EXPECT_EQ(BadSchemaPlace([&] { ReadAspectRatios(bad, ratios); }), "aspectratios.cpp(222)");
    // The outer schema and the count of 1 are accepted; it is the guide's own schema, 0x0200, that
    // is refused.
    QByteArray badGuide = Bytes("00 01 01 00 00 00 00 02");
    ArchiveMemory guideSchema(badGuide.data(), ULONG(badGuide.size()));
    EXPECT_THROW(ReadAspectRatios(guideSchema, ratios), Archive::BadSchema);
}

TEST(AspectRatiosStoredForm, TheHeadGuideDefaultsAreTheSinglePrecisionValues)
{
    const CHeadGuide head;
    // The bits are compared, not decimal values: they are the floats nearest to 0.5, 0.08 and
    // 0.82, and a default differing in its last bit would fail.
    uint32_t bits[3];
    std::memcpy(&bits[0], &head.Center, 4);
    std::memcpy(&bits[1], &head.Top, 4);
    std::memcpy(&bits[2], &head.Bottom, 4);
    EXPECT_EQ(bits[0], 0x3F000000u);
    EXPECT_EQ(bits[1], 0x3DA3D70Au);
    EXPECT_EQ(bits[2], 0x3F51EB85u);
    EXPECT_TRUE(head.IsDefault());
}

struct GuideCase {
    const char *name;
    std::vector<CAspectRatioGuide> guides;
    GuideSize size;
    GuideSize expected;
};

TEST(AspectRatiosGuideForSize, PicksTheMostElongatedGuideThatIsOn)
{
    const std::vector<CAspectRatioGuide> all = {guide("4:5", 4, 5), guide("5:7", 5, 7), guide("2:3", 2, 3)};
    const std::vector<CAspectRatioGuide> no23 = {guide("4:5", 4, 5), guide("5:7", 5, 7), guide("2:3", 2, 3, false)};
    const std::vector<CAspectRatioGuide> off = {guide("4:5", 4, 5, false), guide("2:3", 2, 3, false)};
    // Guides are compared by longer side over shorter: 4:5 is 1.25, 5:7 is 1.4 and 2:3 is 1.5. The
    // winner is turned to lie as the picture does, so 3000 x 2000 gets {3, 2}, or {7, 5} once 2:3
    // is off. With no guide to use, a landscape picture gets {1, 1}, while a portrait or square
    // one gets its own size back. 3:2 and 6:4 tie at 1.5, and the earlier wins.
    const GuideCase cases[] = {
        {"landscape", all, {3000, 2000}, {3, 2}},
        {"portrait", all, {2000, 3000}, {2, 3}},
        {"landscape, 2:3 off", no23, {3000, 2000}, {7, 5}},
        {"portrait, 2:3 off", no23, {2000, 3000}, {5, 7}},
        {"landscape, none on", off, {3000, 2000}, {1, 1}},
        {"portrait, none on", off, {2000, 3000}, {2000, 3000}},
        {"square, none on", off, {500, 500}, {500, 500}},
        {"landscape, 1:1", {guide("1:1", 1, 1)}, {3000, 2000}, {1, 1}},
        {"portrait, 1:1", {guide("1:1", 1, 1)}, {2000, 3000}, {1, 1}},
        {"ties keep the earlier", {guide("a", 3, 2), guide("b", 6, 4)}, {2000, 3000}, {2, 3}},
        {"a zero part", {guide("4:5", 4, 5), guide("0:3", 0, 3)}, {3000, 2000}, {3, 0}},
        {"no guides, landscape", {}, {3000, 2000}, {1, 1}},
    };
    for (const GuideCase &c : cases) {
        CAspectRatios ratios;
        for (const CAspectRatioGuide &g : c.guides)
            ratios.AddGuide(g);
        EXPECT_EQ(ratios.GuideForSize(c.size, true), c.expected) << c.name;
    }
    CAspectRatios ratios;
    for (const CAspectRatioGuide &g : no23)
        ratios.AddGuide(g);
    // With false, guides that are off take part too, so the 2:3 guide wins although it is switched
    // off.
    EXPECT_EQ(ratios.GuideForSize({3000, 2000}, false), (GuideSize{3, 2}));
}

class AspectRatiosDefaults : public SettingsTest {};

TEST_F(AspectRatiosDefaults, WithoutAStoredValueTheThreeStandardGuidesAreGiven)
{
    CAspectRatios ratios;
    // A missing value is no failure: the call succeeds and supplies the standard guides.
    ASSERT_TRUE(ratios.LoadDefaults());
    ASSERT_EQ(ratios.Guides.size(), 3u);
    const struct {
        const char *description;
        LONG x, y;
        DWORD color;
    } expected[] = {{"4:5", 4, 5, 0xFF}, {"5:7", 5, 7, 0xFFFF}, {"2:3", 2, 3, 0x40FF00}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ratios.Guides[i].Description, expected[i].description);
        EXPECT_EQ(ratios.Guides[i].X, expected[i].x);
        EXPECT_EQ(ratios.Guides[i].Y, expected[i].y);
        EXPECT_EQ(ratios.Guides[i].Color, expected[i].color);
        EXPECT_TRUE(ratios.Guides[i].IsOn);
        EXPECT_TRUE(ratios.Guides[i].Id.IsEmpty());
    }
}

TEST_F(AspectRatiosDefaults, SavedDefaultsLoadBackAndADamagedValueFails)
{
    CAspectRatios saved;
    saved.AddGuide(guide("1:2", 1, 2, false, 7));
    saved.ImageTrim = {true, 4, 5};
    ASSERT_TRUE(saved.SaveDefaults());
    CAspectRatios loaded;
    ASSERT_TRUE(loaded.LoadDefaults());
    ASSERT_EQ(loaded.Guides.size(), 1u);
    EXPECT_EQ(loaded.Guides[0].Description, "1:2");
    EXPECT_FALSE(loaded.Guides[0].IsOn);
    EXPECT_EQ(loaded.ImageTrim.X, 4);

    // Schema 0x0100 and a count of 2, but the bytes end right after the first guide's schema. The
    // failure must come out as false, not as an exception.
    const BYTE damaged[] = {0x00, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01};
    WriteProfileBinary(u"General", u"AspectRatios", damaged, sizeof damaged);
    CAspectRatios failed;
    EXPECT_FALSE(failed.LoadDefaults());
}

} // namespace
