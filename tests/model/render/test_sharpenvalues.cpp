/*
 * Covers the two stored forms of SharpenValues: a tagged binary record in an archive, and three
 * integers in a profile section named by the caller. Both are written and read back, then tried
 * with odd input. The record reader throws on a bad tag, a bad version or missing bytes, while the
 * profile reader falls back to defaults.
 */
#include "model/render/sharpenvalues.h"

#include "platform/settings/profile.h"
#include "tests/model/recordtesting.h"
#include "tests/platform/settingsfixture.h"

TEST(SharpenValues, StoredForm)
{
    const SharpenValues values{true, 7, -300};
    const std::string hex = Written([&](Archive &ar) { WriteSharpenValuesRecord(ar, values); });
    // Tag 2A, schema word 00 01, the on flag, then two 16-bit numbers with the low byte first: 07
    // 00 is 7, and D4 FE is 0xFED4, or -300.
    EXPECT_EQ(hex, "2A 00 01 01 07 00 D4 FE");
    SharpenValues back;
    ReadHex(hex, back, ReadSharpenValuesRecord);
    EXPECT_TRUE(back == values);
    ReadHex("2A 7F 01 00 05 00 32 00", back, ReadSharpenValuesRecord); // the low byte is not looked at
    EXPECT_EQ(back.Kernel, 5);
    // A wrong tag counts as BadSchema, just like a wrong version; too few bytes, even none, give
    // EndOfFile.
    struct Case {
        const char *what;
        const char *hex;
        bool schema;
    } failures[] = {
        {"another tag", "2B 00 01 01 03 00 32 00", true},
        {"version 2", "2A 00 02 01 03 00 32 00", true},
        {"cut after the kernel", "2A 00 01 01 03 00", false},
        {"empty", "", false},
    };
    for (const Case &c : failures) {
        SCOPED_TRACE(c.what);
        if (c.schema)
            EXPECT_THROW(ReadHex(c.hex, back, ReadSharpenValuesRecord), Archive::BadSchema);
        else
            EXPECT_THROW(ReadHex(c.hex, back, ReadSharpenValuesRecord), Archive::EndOfFile);
    }
}

class SharpenSettings : public SettingsTest {};

TEST_F(SharpenSettings, MissingValuesReadAsTheDefaults)
{
    // None of these are the defaults, so the read has to overwrite all three although nothing is
    // stored.
    SharpenValues values{true, 7, 1};
    ReadSharpenValues(u"Print", values);
    EXPECT_EQ(values, (SharpenValues{false, 3, 50}));
}

TEST_F(SharpenSettings, StoredValuesReadWithTheKernelKeptToThreeFiveOrSeven)
{
    // Any On value other than 0 reads as true, as the row with 2 shows. A kernel that is not 3, 5
    // or 7 becomes 3, not the nearest: 9 does not become 7. Strength is not limited, so 500 and -5
    // pass unchanged.
    struct Case {
        int on, kernel, strength;
        SharpenValues read;
    } cases[] = {
        {1, 5, 500, {true, 5, 500}}, {2, 7, 0, {true, 7, 0}},    {0, 4, 50, {false, 3, 50}},
        {1, 9, 20, {true, 3, 20}},   {1, -3, -5, {true, 3, -5}},
    };
    for (const Case &c : cases) {
        WriteProfileInt(u"Sharpen\\ImportFromHot", u"On", c.on);
        WriteProfileInt(u"Sharpen\\ImportFromHot", u"Kernel", c.kernel);
        WriteProfileInt(u"Sharpen\\ImportFromHot", u"Strength", c.strength);
        SharpenValues values;
        ReadSharpenValues(u"ImportFromHot", values);
        EXPECT_EQ(values, c.read) << c.kernel;
    }
}

TEST_F(SharpenSettings, WrittenValuesRoundTripAndAreIntegersInTheirSection)
{
    const SharpenValues written{true, 5, 80};
    WriteSharpenValues(u"ImportFromDisk", written);
    SharpenValues read;
    ReadSharpenValues(u"ImportFromDisk", read);
    EXPECT_EQ(read, written);
    // Compares the whole section, so an extra value would fail as well as a missing one. The
    // backslash in a section name makes a nested key.
    EXPECT_TRUE(runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = app['Sharpen']['keys']['ImportFromDisk']['values']
assert values == {'On': {'type': 'REG_DWORD', 'data': 1}, 'Kernel': {'type': 'REG_DWORD', 'data': 5},
                  'Strength': {'type': 'REG_DWORD', 'data': 80}}, values
)")));
}
