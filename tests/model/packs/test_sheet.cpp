/*
 * Sends sample sheets through an in-memory archive and compares what comes back, including which
 * record version the writer picked. Hand-written bytes cover versions that must be refused and the
 * flags that the settings record packs into its schema word. The fingerprint tests show which
 * fields leave it unchanged and compare it with a digest computed by a script. The last test
 * checks the values of freshly built designs and settings.
 */
#include "model/packs/sheet.h"

#include "tests/model/packs/packstesting.h"
#include "tests/model/packs/sheettesting.h"
#include "tests/model/recordtesting.h"
#include "tests/model/unitsfixture.h"

namespace {

CSheet roundTrip(const CSheet &sheet, WORD *schema = nullptr)
{
    ArchiveMemory ar(4000);
    WriteSheet(ar, sheet);
    // The schema word is stored low byte first: bytes 00 02 give 0 | 2 << 8 = 0x0200.
    if (schema)
        *schema = WORD(ar.GetData()[0] | ar.GetData()[1] << 8);
    ar.Seek(0, STREAM_SEEK_SET);
    CSheet back;
    // After this the position must equal the size, which shows that the reader took exactly the
    // bytes the writer made.
    ReadSheet(ar, back);
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());
    return back;
}

void expectSame(const CSheet &a, const CSheet &b)
{
    EXPECT_EQ(a.Description, b.Description);
    EXPECT_EQ(a.ImagePose, b.ImagePose);
    EXPECT_EQ(a.ImageView, b.ImageView);
    EXPECT_EQ(a.Items.includedSubjects, b.Items.includedSubjects);
    EXPECT_EQ(a.Items.GetLabels(), b.Items.GetLabels());
    EXPECT_TRUE(a.Settings == b.Settings);
    EXPECT_TRUE(a.Designs == b.Designs);
    EXPECT_EQ(a.Value, b.Value);
    EXPECT_EQ(a.GetFingerprint(), b.GetFingerprint());
}

} // namespace

TEST(Sheet, VersionFollowsTheViewTexts)
{
    // The view alone forces 0x0300, with or without a pose. A pose without a view needs only
    // 0x0200.
    struct Case {
        const char *what;
        const char16_t *pose;
        const char16_t *view;
        WORD schema;
    } cases[] = {
        {"no texts", u"", u"", 0x0100},
        {"pose only", u"p", u"", 0x0200},
        {"view only", u"", u"v", 0x0300},
        {"both", u"p", u"v", 0x0300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CSheet sheet = SampleSheet(1);
        sheet.ImagePose = c.pose;
        sheet.ImageView = c.view;
        WORD schema = 0;
        expectSame(roundTrip(sheet, &schema), sheet);
        EXPECT_EQ(schema, c.schema);
    }
}

TEST(Sheet, OlderRecordsEmptyTheTextsTheyLack)
{
    CSheet sheet = SampleSheet(2); // pose and view
    // Version 1 has neither text and version 2 only the pose. Emptying those fields in the copy
    // makes WriteSheet choose that version.
    for (WORD version : {1, 2}) {
        SCOPED_TRACE(version);
        CSheet older = sheet;
        if (version == 1)
            older.ImagePose.Empty();
        older.ImageView.Empty();
        CSheet back = sheet; // filled: the reader must empty what the record lacks
        ArchiveMemory ar(4000);
        WriteSheet(ar, older);
        ar.Seek(0, STREAM_SEEK_SET);
        ReadSheet(ar, back);
        EXPECT_EQ(back.ImagePose, older.ImagePose);
        EXPECT_TRUE(back.ImageView.IsEmpty());
    }
    CSheet back;
    // As words these are 0x0400, above the highest version, 0x0101, with a low byte that is not
    // zero, and 0.
    for (const char *schema : {"00 04", "01 01", "00 00"}) {
        SCOPED_TRACE(schema);
        EXPECT_THROW(ReadHex(schema, back, ReadSheet), Archive::BadSchema);
    }
}

TEST(Sheet, SettingsFlagsInTheSchemaWord)
{
    // In the low byte, bits 0-1 are WhatImages, bit 3 FilterOrdered, bits 4-5 PageBreak and bit 7
    // HasFilterOrdered. A9 is 1010 1001, giving 1, 1, 2 and 1. The writer drops bit 3 when
    // HasFilterOrdered is 0, so 08 goes back as 00.
    struct Case {
        const char *what;
        const char *hex;
        LONG whatImages, pageBreak;
        BYTE has, ordered;
        const char *rewritten; // the schema word written back
    } cases[] = {
        {"two-bit fields of 3 read 0", "33 01", 0, 0, 0, 0, "00 01"},
        {"bit 3 without bit 7", "08 01", 0, 0, 0, 1, "00 01"},
        {"all set", "A9 01", 1, 2, 1, 1, "A9 01"},
        {"has, not ordered", "82 01", 2, 0, 1, 0, "82 01"},
    };
    // The sort record (flag, number, reserved, four keys of type 0), UnmatchedWhat and the extra flag.
    std::string rest = " 00 01 01 00 00 00 00 00 00 00 00";
    for (int key = 0; key < 4; ++key)
        rest += " 00 01 00 00 00 00";
    rest += " 00 00 00 00 00";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CSheetSettings s;
        ReadHex(c.hex + rest, s, ReadSheetSettings);
        EXPECT_EQ(s.WhatImages, c.whatImages);
        EXPECT_EQ(s.PageBreak, c.pageBreak);
        EXPECT_EQ(s.HasFilterOrdered, c.has);
        EXPECT_EQ(s.FilterOrdered, c.ordered);
        // Five characters of the hex text are the first two bytes with the space between them.
        EXPECT_EQ(Written([&](Archive &ar) { WriteSheetSettings(ar, s); }).substr(0, 5), c.rewritten);
    }
    CSheetSettings tab;
    // A FilterOrder text raises the settings record to version 2, and a lone tab must not be
    // trimmed away.
    tab.FilterOrder = u"\t";
    CSheetSettings back;
    const std::string written = Written([&](Archive &ar) { WriteSheetSettings(ar, tab); });
    EXPECT_EQ(written.substr(0, 5), "00 02");
    ReadHex(written, back, ReadSheetSettings);
    EXPECT_EQ(back.FilterOrder, CString(u"\t"));
    EXPECT_THROW(ReadHex("00 03", back, ReadSheetSettings), Archive::BadSchema);
}

TEST(Sheet, FingerprintIgnoresFiltersValueAndDetails)
{
    const CSheet base = SampleSheet(3);
    const CString print = base.GetFingerprint();
    EXPECT_EQ(print.GetLength(), 22);
    CSheet other = base;
    other.Settings.FilterOrder = u"x";
    // Turns the flag over, 0 to 1 or 1 to 0, so the field differs from the base whatever the
    // sample holds.
    other.Settings.HasFilterOrdered = 1 - other.Settings.HasFilterOrdered;
    other.Settings.FilterOrdered = 0;
    other.Value = 99;
    other.Details.Set(u"1", Variant(int32_t(5)));
    EXPECT_EQ(other.GetFingerprint(), print);
    CSheet swapped = base;
    // The order of the included subjects counts, not only which ones they are.
    std::swap(swapped.Items.includedSubjects[0], swapped.Items.includedSubjects[1]);
    EXPECT_NE(swapped.GetFingerprint(), print);
}

TEST(Sheet, FingerprintEqualsThePythonDigest)
{
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        const CSheet sheet = SampleSheet(n);
        EXPECT_EQ(sheet.GetFingerprint().qstring(),
                  RunPacksScript("fingerprint", SheetJson(u"", sheet))["key"].toString());
    }
    // A default-built sheet has to match as well, since the samples need not cover empty fields.
    const CSheet empty;
    EXPECT_EQ(empty.GetFingerprint().qstring(), RunPacksScript("fingerprint", SheetJson(u"", empty))["key"].toString());
}

using SheetDesignDefaults = MetricUnitsTest;

TEST_F(SheetDesignDefaults, UnitsFollowTheMetricOption)
{
    // Each construction looks at the metric option again: 3 without it, and 4 for the next object
    // once it is on.
    EXPECT_EQ(CSheetDesign().FormUnits, 3);
    metric(true); // as the options dialog sets it, without a restart
    EXPECT_EQ(CSheetDesign().FormUnits, 4);
    const CSheetDesign d;
    EXPECT_EQ(d.FormNoAcross, 1);
    EXPECT_EQ(d.FormLandscape, 1);
    EXPECT_EQ(d.DuplicateCount, 1);
    EXPECT_EQ(CSheetSettings().Sort.keys[0].Type, 1);
}
