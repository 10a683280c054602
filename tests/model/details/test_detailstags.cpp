/*
 * Tests the comparison of tag slots and their stored form. A slot holds a flag for using the
 * default and a text, which counts in comparisons only while the flag is off. Writing and reading
 * cover slots 0 to 3, so reading replaces those and leaves slot 4 as it was.
 */
#include "model/details/detailstags.h"
#include "tests/foundation/archivetesting.h"

#include <gtest/gtest.h>

TEST(DetailsTags, EqualityIgnoresTheTextsOfDefaultSlots)
{
    CDetailsTags a, b;
    a.entries[2] = {true, "one"};
    b.entries[2] = {true, "two"};
    EXPECT_EQ(a, b);
    b.entries[2].useDefault = false;
    EXPECT_NE(a, b);
    CDetailsTags c, d;
    d.entries[4].text = "@name";
    EXPECT_NE(c, d); // slot 4 counts although job files do not keep it
}

TEST(DetailsTags, StoredFormKeepsFourSlots)
{
    CDetailsTags tags;
    tags.entries[0] = {false, "@id"};
    tags.entries[1] = {true, ""};
    tags.entries[4] = {false, "friendly"};
    ArchiveMemory ar(4000);
    WriteDetailsTags(ar, tags);
    // A version "00 01" comes first, then each slot as its own version, flag, text length and
    // text: "00 01", "00", "03", "40 69 64" for slot 0.
    EXPECT_EQ(Hex(ar), "00 01 00 01 00 03 40 69 64 00 01 01 00 00 01 00 00 00 01 00 00");

    ar.Seek(0, STREAM_SEEK_SET);
    CDetailsTags read;
    read.entries[3].text = "replaced";
    read.entries[4] = {true, "kept"};
    ReadDetailsTags(ar, read);
    EXPECT_EQ(read.entries[0].text, "@id");
    EXPECT_TRUE(read.entries[1].useDefault);
    EXPECT_TRUE(read.entries[3].text.IsEmpty());
    EXPECT_TRUE(read.entries[4].useDefault);
    EXPECT_EQ(read.entries[4].text, "kept");
}

TEST(DetailsTags, BrokenStoredForms)
{
    // The first form has a wrong version for the whole, the second a good slot 0 and a wrong
    // version in slot 1.
    for (const char *hex : {"00 02", "00 01 00 01 00 00 00 02 00 00"}) {
        QByteArray bytes = Bytes(hex);
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        CDetailsTags tags;
        EXPECT_THROW(ReadDetailsTags(ar, tags), Archive::BadSchema) << hex;
    }
    QByteArray cut = Bytes("00 01 00 01");
    ArchiveMemory ar(cut.data(), ULONG(cut.size()));
    CDetailsTags tags;
    EXPECT_THROW(ReadDetailsTags(ar, tags), Archive::EndOfFile);
}
