/*
 * Checks how chroma key settings compare with their defaults, how they are stored and how they
 * read back. The tests build a key, write it to a memory archive, and either compare the bytes or
 * rewind and read them into another value. The contents decide the stored version: areas give
 * version 3, a profile key without areas version 2, and the other keys tried here version 1.
 * Further tests cover the text form of the areas and the errors for an unknown version or a block
 * cut short.
 */
#include "model/images/chromakey.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>

namespace {

ChromaKeyParameters profileKey(const std::string &profile)
{
    ChromaKeyParameters key;
    key.Method = ChromaKeyParameters::ProfileKey;
    key.Profile = profile;
    return key;
}

// The target comes by value, so a caller can pass settings that are already filled and keep its
// own copy unchanged. The position check shows that the reader consumed exactly what the writer
// produced.
ChromaKeyParameters readBack(const ChromaKeyParameters &written, ChromaKeyParameters into = {})
{
    ArchiveMemory ar(4000);
    WriteChromaKey(ar, written);
    // Writing leaves the position after the last byte, so the read has to start from a rewound
    // archive.
    ar.Seek(0, STREAM_SEEK_SET);
    ReadChromaKey(ar, into);
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());
    return into;
}

// Covers the method, the switch and the hue fields only; callers compare Profile, Opaque and
// Garbage themselves.
void expectHueKeysEqual(const ChromaKeyParameters &a, const ChromaKeyParameters &b)
{
    EXPECT_EQ(a.Method, b.Method);
    EXPECT_EQ(a.IsOn, b.IsOn);
    EXPECT_EQ(a.KeyColour, b.KeyColour);
    EXPECT_EQ(a.HueOffset, b.HueOffset);
    EXPECT_EQ(a.HueTolerance, b.HueTolerance);
    EXPECT_EQ(a.HueSoftness, b.HueSoftness);
    EXPECT_EQ(a.LowThreshold, b.LowThreshold);
    EXPECT_EQ(a.HighThreshold, b.HighThreshold);
}

} // namespace

TEST(ChromaKey, Defaults)
{
    const ChromaKeyParameters key;
    EXPECT_EQ(key.Method, 0);
    EXPECT_EQ(key.IsOn, 0);
    EXPECT_EQ(key.KeyColour, 0);
    EXPECT_EQ(key.HueOffset, 0);
    EXPECT_EQ(key.HueTolerance, 10);
    EXPECT_EQ(key.HueSoftness, 3);
    // The f suffix matters: the double 0.05 differs from the float nearest to it, and this
    // comparison is exact.
    EXPECT_EQ(key.LowThreshold, 0.05f);
    EXPECT_EQ(key.HighThreshold, 0.2f);
    EXPECT_TRUE(key.Profile.empty() && key.Opaque.empty() && key.Garbage.empty());
    EXPECT_TRUE(key.IsDefault());
}

TEST(ChromaKey, WriterVersionAndDefaultness)
{
    struct Case {
        const char *what;
        ChromaKeyParameters key;
        int version;
        bool isDefault;
    };
    std::vector<Case> cases;
    cases.push_back({"default hue key", {}, 1, true});
    ChromaKeyParameters on;
    on.IsOn = 1;
    cases.push_back({"hue key switched on", on, 1, false});
    ChromaKeyParameters tolerance;
    tolerance.HueTolerance = 11;
    cases.push_back({"hue key with another tolerance", tolerance, 1, false});
    ChromaKeyParameters threshold;
    threshold.HighThreshold = 0.25f;
    cases.push_back({"hue key with another threshold", threshold, 1, false});
    // A profile key is the user's choice even before a profile is made: an image record keeps it.
    cases.push_back({"profile key without a profile", profileKey(""), 2, false});
    ChromaKeyParameters profileOn = profileKey("");
    profileOn.IsOn = 1;
    cases.push_back({"profile key on without a profile", profileOn, 2, false});
    cases.push_back({"profile key", profileKey("P1"), 2, false});
    ChromaKeyParameters hueAreas;
    hueAreas.Garbage = {{0, 1, 2, 3, 4}};
    cases.push_back({"hue key with areas", hueAreas, 3, false});
    ChromaKeyParameters areasOnly = profileKey("");
    areasOnly.Opaque = {{1, 10, 20, 30, 40}};
    cases.push_back({"profile key with areas and no profile", areasOnly, 3, false});
    // Method 2 is neither the hue key (0) nor the profile key, and without areas it is stored as
    // version 1.
    ChromaKeyParameters otherMethod;
    otherMethod.Method = 2;
    cases.push_back({"unknown method", otherMethod, 1, false});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveMemory ar(4000);
        WriteChromaKey(ar, c.key);
        // An assertion rather than an expectation, because the next lines index the first two
        // bytes.
        ASSERT_GE(ar.GetSize(), 2u);
        // The schema word is stored low byte first and has the version in its high byte, so
        // version 3 appears as 00 03.
        EXPECT_EQ(ar.GetData()[1], c.version);
        EXPECT_EQ(ar.GetData()[0], 0);
        EXPECT_EQ(c.key.IsDefault(), c.isDefault);
    }
}

TEST(ChromaKey, HueKeyBytesAndRoundTrip)
{
    ChromaKeyParameters key;
    key.IsOn = 1;
    key.KeyColour = 2;
    key.HueOffset = -5;
    key.HueTolerance = 12;
    key.HueSoftness = 4;
    key.LowThreshold = 0.5f;
    key.HighThreshold = 1.0f;
    // After the schema word 00 01 come IsOn in one byte, KeyColour in four, and offset, tolerance
    // and softness in two each, low byte first: -5 is FB FF and 12 is 0C 00. The two thresholds
    // follow as floats, 0.5 as 00 00 00 3F and 1.0 as 00 00 80 3F.
    EXPECT_EQ(Written([&](Archive &ar) { WriteChromaKey(ar, key); }),
              "00 01 01 02 00 00 00 FB FF 0C 00 04 00 00 00 00 3F 00 00 80 3F");
    expectHueKeysEqual(readBack(key), key);
}

TEST(ChromaKey, ReadingIntoUsedSettingsGivesWhatANewValueGets)
{
    ChromaKeyParameters used;
    used.Opaque = {{1, 1, 1, 2, 2}};
    used.Garbage = {{0, 3, 3, 4, 4}};
    used.HueTolerance = 40;
    used.KeyColour = 7;
    used.Profile = "old";
    // Neither key has areas, so the reader itself must clear the old ones, along with the old
    // profile, tolerance and colour.
    for (const ChromaKeyParameters &written : {profileKey("profile text"), ChromaKeyParameters()}) {
        SCOPED_TRACE(written.Method);
        const ChromaKeyParameters intoUsed = readBack(written, used);
        const ChromaKeyParameters intoNew = readBack(written);
        EXPECT_EQ(intoUsed.Method, intoNew.Method);
        EXPECT_EQ(intoUsed.Profile, intoNew.Profile);
        EXPECT_TRUE(intoUsed.Opaque.empty());
        EXPECT_TRUE(intoUsed.Garbage.empty());
        expectHueKeysEqual(intoUsed, intoNew);
    }
}

TEST(ChromaKey, AreasReadBackAsAProfileKey)
{
    // Method stays at its default of 0 here; the areas alone select version 3, and reading that
    // version gives Method 1.
    ChromaKeyParameters key;
    key.IsOn = 1;
    key.Opaque = {{1, 10, 20, 30, 40}, {0, 5, 5, 50, 50}};
    key.Garbage = {{0, 0, 0, 1000, 1000}};
    ArchiveMemory ar(4000);
    WriteChromaKey(ar, key);
    // Hex gives three characters for a byte including the space, so 12 characters are the first
    // four bytes.
    EXPECT_EQ(Hex(ar).substr(0, 12), "00 03 01 00 ");
    ar.Seek(0, STREAM_SEEK_SET);
    ChromaKeyParameters read;
    ReadChromaKey(ar, read);
    EXPECT_EQ(read.Method, 1);
    EXPECT_EQ(read.IsOn, 1);
    EXPECT_EQ(read.Opaque, key.Opaque);
    EXPECT_EQ(read.Garbage, key.Garbage);
}

TEST(ChromaKey, AreaTexts)
{
    EXPECT_EQ(FormatIntQuintuples({}), "");
    EXPECT_EQ(FormatIntQuintuples({{1, 10, 20, 30, 40}, {0, -1, 0, 5, 6}}), " 1 10 20 30 40 0 -1 0 5 6");

    // An area needs a first number of 0 or 1 and at least three more; a missing fifth number
    // becomes 0. The first area that breaks this ends the parsing, so a valid area after it is not
    // taken, while the areas before it are kept.
    struct Case {
        // Any run of spaces, tabs or line ends separates numbers. Text that is no number counts as
        // 0, "7y" counts as 7, and a number too large for an int becomes 2147483647.
        const char *text;
        std::vector<ChromaKeyArea> areas;
    } cases[] = {
        {"", {}},
        {"1 10 20 30 40 0 5 5 50 50", {{1, 10, 20, 30, 40}, {0, 5, 5, 50, 50}}},
        {" 1\t10\r\n20  30\n40", {{1, 10, 20, 30, 40}}},
        {"2 10 20 30 40", {}},
        {"0 1 2 3 4 2 1 1 1 1 0 1 1 1 1", {{0, 1, 2, 3, 4}}},
        {"-1 10 20 30 40", {}},
        {"0 1 2 3", {{0, 1, 2, 3, 0}}},
        {"0 1 2", {}},
        {"0 1 2 3 4 1 5", {{0, 1, 2, 3, 4}}},
        {"x 7y 2 3 4", {{0, 7, 2, 3, 4}}},
        {"1 99999999999 2 3 4", {{1, 2147483647, 2, 3, 4}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ParseChromaKeyAreas(c.text), c.areas) << '"' << c.text << '"';

    ArchiveMemory ar(4000);
    WriteChromaKeyAreas(ar, {{1, 10, 20, 30, 40}});
    // 0E is the length, 14: two characters for " 1" and three for each of the four two-digit
    // numbers.
    EXPECT_EQ(Hex(ar), "0E 20 31 20 31 30 20 32 30 20 33 30 20 34 30");
    ar.Seek(0, STREAM_SEEK_SET);
    // Starts with an area in it to show that reading replaces the contents instead of appending.
    std::vector<ChromaKeyArea> read = {{0, 9, 9, 9, 9}};
    ReadChromaKeyAreas(ar, read);
    EXPECT_EQ(read, (std::vector<ChromaKeyArea>{{1, 10, 20, 30, 40}}));
}

TEST(ChromaKey, ReadFailures)
{
    ChromaKeyParameters key;
    ArchiveMemory unknown(4000);
    // The high byte 4 is one past the newest version that the writer produces.
    unknown.WriteSchema(0x0400);
    unknown.Seek(0, STREAM_SEEK_SET);
    EXPECT_THROW(ReadChromaKey(unknown, key), Archive::BadSchema);

    ArchiveMemory whole(4000);
    WriteChromaKey(whole, key);
    // Dropping one byte cuts into the last float, so the schema word is still accepted and the
    // failure comes from the missing data.
    QByteArray bytes(reinterpret_cast<const char *>(whole.GetData()), int(whole.GetSize()) - 1);
    ArchiveMemory shortened(bytes.data(), ULONG(bytes.size()));
    EXPECT_THROW(ReadChromaKey(shortened, key), Archive::EndOfFile);
}
