// The designer settings in the profile: a fresh profile's values, the shifted list indexes, the
// one-decimal texts written with a point in a German locale (read back by python's json from the
// settings file), and the texts and numbers read back as a restart reads them.
#include "designer/designersettings.h"

#include "platform/settings/profile.h"
#include "tests/designer/designersettingstest.h"

#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace {

// The python check below spells this section name out itself, so the two have to be changed
// together.
constexpr const char16_t *kSection = u"Designer Settings";

using DesignerProfile = DesignerSettingsTest;

} // namespace

// Three values in memory are first moved off their defaults, so a load that left the settings
// alone would fail here. With no entry in the profile, the load has to put the default back over
// each of them.
TEST_F(DesignerProfile, AFreshProfileGivesTheDefaults)
{
    GetDesignerSettings().ShowRulers = false;
    GetDesignerSettings().GridAbsoluteSubdivisions = 9;
    GetDesignerSettings().NudgeAbsoluteX = 3;
    LoadDesignerSettings();
    const DesignerSettings &s = GetDesignerSettings();
    EXPECT_TRUE(s.ShowRulers);
    EXPECT_TRUE(s.ShowCutMarks);
    EXPECT_FALSE(s.ShowGrid);
    EXPECT_TRUE(s.SnapToGrid);
    EXPECT_TRUE(s.GridAbstractAuto);
    EXPECT_EQ(s.GridAbstractUnits, kAbstractGridUnits);
    EXPECT_EQ(s.GridAbstractSpacing, 1.0f);
    EXPECT_EQ(s.GridAbstractSubdivisions, 2);
    EXPECT_TRUE(s.GridAbsoluteAuto);
    EXPECT_EQ(s.GridAbsoluteUnits, kAbsoluteGridInches);
    EXPECT_EQ(s.GridAbsoluteSpacing, 1.0f);
    EXPECT_EQ(s.GridAbsoluteSubdivisions, 4);
    // The nudges are doubles and 0.1 has no exact binary form, hence the tolerant comparison. The
    // spacings of 1.0f are exact and can be compared directly.
    EXPECT_DOUBLE_EQ(s.NudgeAbstractX, 0.1);
    EXPECT_DOUBLE_EQ(s.NudgeAbstractY, 0.1);
    EXPECT_EQ(s.NudgeAbsoluteUnits, kNudgeInches);
    EXPECT_DOUBLE_EQ(s.NudgeAbsoluteX, 0.1);
    EXPECT_DOUBLE_EQ(s.NudgeAbsoluteY, 0.1);
}

// The two grid lists are stored as index plus one: inches, first in its list, is stored as 1 and
// Cm as 2. An index outside the list is stored as 0, which reads back as inches for layouts but as
// Percent for designs. The nudge units are not shifted: 0 is inches and any other number tried
// here, even -1, is millimetres.
TEST_F(DesignerProfile, ListIndexesAreStoredOneHigher)
{
    struct Stored {
        const char *what;
        const char16_t *key;
        int stored;
        int index;
    };
    // Read: what a stored number shows.
    const Stored reads[] = {
        {"Cm read back", u"GridAbsoluteUnits", 2, kAbsoluteGridCentimetres},
        {"Percent of layouts", u"GridAbsoluteUnits", 3, kAbsoluteGridPercent},
        {"layouts 0 read as inches", u"GridAbsoluteUnits", 0, kAbsoluteGridInches},
        {"layouts 7 read as inches", u"GridAbsoluteUnits", 7, kAbsoluteGridInches},
        {"layouts 1 read as inches", u"GridAbsoluteUnits", 1, kAbsoluteGridInches},
        {"designs 0 read as Percent", u"GridAbstractUnits", 0, kAbstractGridPercent},
        {"designs 1 read as Units", u"GridAbstractUnits", 1, kAbstractGridUnits},
        {"designs 2 read as Percent", u"GridAbstractUnits", 2, kAbstractGridPercent},
        {"nudge units non-zero", u"NudgeAbsoluteUnits", 5, kNudgeMillimetres},
        {"nudge units negative", u"NudgeAbsoluteUnits", -1, kNudgeMillimetres},
        {"nudge units zero", u"NudgeAbsoluteUnits", 0, kNudgeInches},
    };
    for (const Stored &c : reads) {
        SCOPED_TRACE(c.what);
        WriteProfileInt(kSection, c.key, c.stored);
        LoadDesignerSettings();
        const DesignerSettings &s = GetDesignerSettings();
        // The keys are plain pointers, and comparing those would compare addresses; the string
        // makes the comparisons below go by content.
        const std::u16string key(c.key);
        // A key that is neither of the two grid units falls through to the nudge units, so a row
        // for another key needs a branch of its own.
        EXPECT_EQ(key == u"GridAbsoluteUnits"   ? s.GridAbsoluteUnits
                  : key == u"GridAbstractUnits" ? s.GridAbstractUnits
                                                : s.NudgeAbsoluteUnits,
                  c.index);
        // A null text deletes the entry, as in MFC, so the next row does not start from this row's
        // number.
        WriteProfileString(kSection, c.key, nullptr);
    }

    // Written: what an index is stored as.
    const Stored writes[] = {
        {"Cm stored", u"GridAbsoluteUnits", 2, kAbsoluteGridCentimetres},
        {"inches stored", u"GridAbsoluteUnits", 1, kAbsoluteGridInches},
        {"layouts Percent stored", u"GridAbsoluteUnits", 3, kAbsoluteGridPercent},
        {"layouts unlisted index", u"GridAbsoluteUnits", 0, -1},
        {"designs Percent stored", u"GridAbstractUnits", 2, kAbstractGridPercent},
        {"designs Units stored", u"GridAbstractUnits", 1, kAbstractGridUnits},
        {"designs unlisted index", u"GridAbstractUnits", 0, 5},
    };
    // Indexes set by earlier rows stay in memory and are saved again, which does no harm because
    // each row looks at its own key alone.
    for (const Stored &c : writes) {
        SCOPED_TRACE(c.what);
        DesignerSettings &s = GetDesignerSettings();
        (std::u16string(c.key) == u"GridAbsoluteUnits" ? s.GridAbsoluteUnits : s.GridAbstractUnits) = c.index;
        SaveDesignerSettings();
        // The fallback 99 is expected by no row, so an entry that was never written fails instead
        // of passing for a stored 0.
        EXPECT_EQ(int(GetProfileInt(kSection, c.key, 99)), c.stored);
    }
}

TEST_F(DesignerProfile, DecimalsAreWrittenWithAPointInAGermanLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text that the returned
    // pointer refers to.
    const std::string old = std::setlocale(LC_ALL, nullptr);
    ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8")) << "the de_DE.UTF-8 locale is not installed";
    DesignerSettings &s = GetDesignerSettings();
    // Rounding to one decimal turns 2.26 into 2.3 and 0.26 into 0.3. -1.25 is held exactly, so it
    // is a tie and goes to the even -1.2, while the double nearest 0.05 lies just above it and
    // gives 0.1.
    s.GridAbsoluteSpacing = 2.26f;
    s.GridAbstractSpacing = 0.25f; // a tie: to even, as "%.1f" rounds the value it holds
    s.NudgeAbstractX = 0.26;
    s.NudgeAbstractY = 12.0;
    s.NudgeAbsoluteX = -1.25;
    s.NudgeAbsoluteY = 0.05;
    s.ShowGrid = true;
    // Stored as an unsigned 32-bit number, -3 becomes 0xFFFFFFFD, and the reload below has to turn
    // it back into -3.
    s.GridAbstractSubdivisions = -3;
    SaveDesignerSettings();
    // Restored before the next assertion, since a failing ASSERT leaves the test at once and would
    // hand the German locale on to later tests.
    std::setlocale(LC_ALL, old.c_str());

    // The count of 17 is the six texts plus the eleven numbers compared below, so an extra or
    // missing entry is caught too.
    ASSERT_TRUE(runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
values = app['Designer Settings']['values']
assert len(values) == 17, sorted(values)
texts = {k: v['data'] for k, v in values.items() if v['type'] == 'REG_SZ'}
assert texts == {'GridAbstractSpacing': '0.2', 'GridAbsoluteSpacing': '2.3', 'NudgeAbstractX': '0.3',
                 'NudgeAbstractY': '12.0', 'NudgeAbsoluteX': '-1.2', 'NudgeAbsoluteY': '0.1'}, texts
numbers = {k: v['data'] for k, v in values.items() if v['type'] == 'REG_DWORD'}
assert numbers == {'ShowRulers': 1, 'ShowCutMarks': 1, 'ShowGrid': 1, 'SnapToGrid': 1, 'GridAbstractAuto': 1,
                   'GridAbstractUnits': 1, 'GridAbstractSubdivisions': 0xFFFFFFFD, 'GridAbsoluteAuto': 1,
                   'GridAbsoluteUnits': 1, 'GridAbsoluteSubdivisions': 4, 'NudgeAbsoluteUnits': 0}, numbers
)")));

    // A restart reads what was written.
    GetDesignerSettings() = DesignerSettings();
    // The reset assigned into the same object, so `s` still refers to the live settings. What
    // comes back is the rounded text: 2.3 and not 2.26.
    LoadDesignerSettings();
    EXPECT_FLOAT_EQ(s.GridAbsoluteSpacing, 2.3f);
    EXPECT_DOUBLE_EQ(s.NudgeAbstractX, 0.3);
    EXPECT_DOUBLE_EQ(s.NudgeAbsoluteX, -1.2);
    EXPECT_EQ(s.GridAbstractSubdivisions, -3);
    EXPECT_TRUE(s.ShowGrid);
}

// A text without a number gives 0 and not the default 0.1, which applies when the entry is
// missing. Reading does not round to one decimal either: "2.75mm" gives 2.75.
TEST_F(DesignerProfile, TextsReadTheirLeadingNumberAndFlagsAnyNonZero)
{
    struct Case {
        const char *what;
        const char16_t *text;
        double value;
    };
    const Case cases[] = {
        {"plain", u"0.5", 0.5},
        {"trailing text", u"2.75mm", 2.75},
        {"blanks before", u"  3", 3},
        {"no number", u"abc", 0},
        {"empty", u"", 0},
        {"comma is no point", u"1,5", 1},
        {"exponent", u"1e1", 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WriteProfileString(kSection, u"NudgeAbsoluteY", c.text);
        LoadDesignerSettings();
        EXPECT_DOUBLE_EQ(GetDesignerSettings().NudgeAbsoluteY, c.value);
    }
    // Both numbers lead to the opposite of the default, grid off and rulers on, so the checks fail
    // if the entries are not read.
    WriteProfileInt(kSection, u"ShowGrid", 7);
    WriteProfileInt(kSection, u"ShowRulers", 0);
    LoadDesignerSettings();
    EXPECT_TRUE(GetDesignerSettings().ShowGrid);
    EXPECT_FALSE(GetDesignerSettings().ShowRulers);
}
