// The sheet defaults in the profile, and the base-32 number text.
#include "packs/packpages/packpagefields.h"
#include "packs/sheets/sheetdefaults.h"
#include "tests/platform/settingsfixture.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// Checks that the sheet defaults survive a save and a load, that their stored bytes have the
// expected layout, that absent or damaged bytes leave earlier values in place, and that base-32
// text agrees with Python. The defaults are shared objects changed through the references their
// accessor functions return, so the fixture clears them before and after a test. The main path
// fills them, saves, clears the copy in memory, loads and compares.
class SheetDefaultsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        reset();
    }
    void TearDown() override
    {
        reset();
        SettingsTest::TearDown();
    }
    // Clears memory alone and leaves the stored profile as it is; the round trip relies on this
    // when it calls it between saving and loading.
    static void reset()
    {
        SheetDefaultSettings() = CSheetSettings();
        SheetDefaultDesigns() = CSheetDesigns();
        SheetDefaultArrangements().clear();
    }
};

CSheetDesign arrangement(SHORT across, double gap)
{
    CSheetDesign design;
    design.FormNoAcross = across;
    design.FormGapVertical = gap;
    design.Flow = 1;
    return design;
}

// With an empty layout name, an entry with a one-letter key takes 4 bytes of key and 77 of design,
// so two entries and the count make 166 bytes. The script's last offset check catches bytes left
// over.
TEST_F(SheetDefaultsTest, RoundTripAndPythonReadsTheStoredValues)
{
    SheetDefaultSettings().FilterOrder = "\t";
    SheetDefaultSettings().WhatImages = 2;
    SheetDefaultDesigns().Item = "plate-7";
    // The gaps 0.125, 0.25 and 0.5 are exact in binary, so both the C++ and the Python checks can
    // ask for equality.
    SheetDefaultDesigns().Design = arrangement(4, 0.125);
    // Kept in IdLess order whatever the order of adding.
    SheetDefaultArrangements()["b"] = arrangement(3, 0.5);
    SheetDefaultArrangements()["A"] = arrangement(2, 0.25);
    // Copies, not references: reset() would otherwise clear both sides of the comparisons below.
    const CSheetSettings settings = SheetDefaultSettings();
    const CSheetDesigns designs = SheetDefaultDesigns();
    const SheetArrangements arrangements = SheetDefaultArrangements();
    SaveSheetDefaults();
    reset();
    LoadSheetDefaults();
    EXPECT_EQ(SheetDefaultSettings(), settings);
    EXPECT_EQ(SheetDefaultDesigns(), designs);
    EXPECT_EQ(SheetDefaultArrangements(), arrangements);

    // The "Arrange" bytes decoded on their own: count, then key (schema 0x0100 and a short string)
    // and design record per entry.
    EXPECT_TRUE(runPython(QStringLiteral(R"(
import base64, json, struct, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = app['Sheet Defaults']['values']
assert all(values[n]['type'] == 'REG_BINARY' for n in ('Settings', 'Designs', 'Arrange')), values
data = base64.b64decode(values['Arrange']['data'])
(count,), at = struct.unpack_from('<i', data), 4
entries = []
for _ in range(count):
    schema, length = struct.unpack_from('<HB', data, at)
    assert schema == 0x0100, schema
    key = data[at + 3:at + 3 + length].decode(); at += 3 + length
    schema, flags = struct.unpack_from('<Hi', data, at); at += 6
    assert schema == 0x0100 and flags == 0
    layout_schema, layout_length = struct.unpack_from('<HB', data, at); at += 3 + layout_length
    across, down, landscape, units, explicit = struct.unpack_from('<hhBiB', data, at); at += 10
    doubles = struct.unpack_from('<6d', data, at); at += 48
    flow, copies, place = struct.unpack_from('<ihi', data, at); at += 10
    entries.append((key, across, doubles[2], flow))
assert at == len(data), (at, len(data))
assert entries == [('A', 2, 0.25, 1), ('b', 3, 0.5, 1)], entries
)")));
}

TEST_F(SheetDefaultsTest, AbsentKeepsDamagedLeavesWhatWasRead)
{
    SheetDefaultDesigns().Item = "kept";
    SheetDefaultArrangements()["old"] = arrangement(5, 0);
    LoadSheetDefaults(); // nothing stored: all kept
    EXPECT_EQ(SheetDefaultDesigns().Item, "kept");
    EXPECT_EQ(SheetDefaultArrangements().size(), 1u);

    // Two entries announced, one whole entry stored, the second cut short; the count says far more
    // than the bytes hold and sizes nothing.
    ArchiveMemory whole(4000);
    SheetArrangements one{{"new", arrangement(2, 0)}};
    WriteSheetArrangements(whole, one);
    std::vector<BYTE> bytes(whole.GetData(), whole.GetData() + whole.GetSize());
    // Replaces the leading four-byte count with the largest signed value, so the loop over entries
    // must stop at the end of the bytes.
    const LONG huge = 0x7fffffff;
    std::memcpy(bytes.data(), &huge, sizeof huge);
    // Schema 0x0100 low byte first, a key length of 2, then one character: the second entry ends
    // inside its key.
    bytes.insert(bytes.end(), {0x00, 0x01, 0x02, 'x'});
    WriteProfileBinary(u"Sheet Defaults", u"Arrange", bytes.data(), UINT(bytes.size()));
    // Schema 0x0100 and the four-byte value 7, ending before the item name, which therefore keeps
    // its earlier text.
    const BYTE damagedDesigns[] = {0x00, 0x01, 0x07, 0x00, 0x00, 0x00};
    WriteProfileBinary(u"Sheet Defaults", u"Designs", damagedDesigns, sizeof damagedDesigns);
    LoadSheetDefaults();
    EXPECT_EQ(SheetDefaultDesigns().Value, 7); // read before the damage
    EXPECT_EQ(SheetDefaultDesigns().Item, "kept");
    // Loading adds to the map in memory instead of replacing it: "old" stays, "new" joins it, and
    // the cut entry leaves nothing.
    ASSERT_EQ(SheetDefaultArrangements().size(), 2u);
    EXPECT_EQ(SheetDefaultArrangements().at("new").FormNoAcross, 2);
    EXPECT_EQ(SheetDefaultArrangements().at("old").FormNoAcross, 5);

    CSheetSettings settings;
    const BYTE badSchema[] = {0x00, 0x07};
    EXPECT_FALSE(ParseSheetSettingsValue(badSchema, sizeof badSchema, settings));
}

TEST(FormatBase32, AgreesWithPython)
{
    // Both sides of a digit boundary: 31 is "V" and 32 is "10". 1000 is 31 * 32 + 8, so "V8", and
    // the largest gives "1VVVVVV".
    const uint32_t numbers[] = {0, 1, 31, 32, 37, 1000, 2147483647u};
    QStringList arguments{"-c", R"(
import sys
def b32(n):
    s = ''
    while n:
        s = '0123456789ABCDEFGHIJKLMNOPQRSTUV'[n % 32] + s
        n //= 32
    return s
print(' '.join('[' + b32(int(a)) + ']' for a in sys.argv[1:]))
)"};
    QString ours;
    for (const uint32_t number : numbers) {
        arguments << QString::number(number);
        // The brackets keep the empty text of 0 visible and out of reach of trimmed(): the line
        // starts "[] [1] [V] [10]".
        ours += (ours.isEmpty() ? "[" : " [") + FormatBase32(number).qstring() + "]";
    }
    QProcess python;
    python.start("/usr/bin/python3", arguments);
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(ours, QString::fromUtf8(python.readAllStandardOutput()).trimmed());
    EXPECT_EQ(FormatBase32(37), "15");
    EXPECT_EQ(FormatBase32(0), "");
}

} // namespace
