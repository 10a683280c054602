/*
 * Keeps the one in-memory set of designer settings and moves it to and from the "Designer
 * Settings" profile section. A table pairs each key with a member, or with a read and a write
 * function where the stored form differs from the value in memory. Loading and saving both pass
 * that table to the profile helpers, so the two directions stay in step. Edits to the shared
 * object reach the profile only through a save.
 */
#include "designer/designersettings.h"

#include "foundation/settings/profiletable.h"

#include <charconv>
#include <locale>
#include <sstream>

namespace {

constexpr LPCWSTR kDesignerSection = u"Designer Settings";

// The value with one decimal and a point, as "%.1f" writes it in the C locale; to_chars ignores the
// locale. It passes through single precision first, as the steps always have.
CString oneDecimal(double value)
{
    // Room enough: the largest float takes 39 digits, plus a sign, the point and one decimal, and
    // the last byte is held back for the terminator to_chars doesn't write.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text - 1, double(float(value)), std::chars_format::fixed, 1).ptr;
    *end = '\0';
    return CString(text);
}

// The leading decimal number of the text in the C locale; none reads as 0.
double leadingNumber(const CString &text)
{
    // Reading stops at the first character that can't continue the number, so "2.5 cm" gives 2.5
    // and "1,5" gives 1.
    std::istringstream stream(text.toUtf8());
    stream.imbue(std::locale::classic());
    double value = 0;
    stream >> value;
    // An out-of-range number also sets fail, so it gives 0 rather than the limit value the stream
    // leaves behind.
    return stream.fail() ? 0 : value;
}

template <auto member>
void readDecimal(LPCWSTR section, LPCWSTR key, DesignerSettings &s, const DesignerSettings &fallback)
{
    using Value = std::remove_reference_t<decltype(s.*member)>;
    // The default goes through the same one-decimal text as a stored value, so a default of 0.125
    // would come back as 0.1.
    s.*member = Value(leadingNumber(GetProfileString(section, key, oneDecimal(fallback.*member))));
}

template <auto member> void writeDecimal(LPCWSTR section, LPCWSTR key, const DesignerSettings &s)
{
    WriteProfileString(section, key, oneDecimal(s.*member));
}

template <auto member> constexpr profile::Field<DesignerSettings> decimalField(const char16_t *key)
{
    return {key, readDecimal<member>, writeDecimal<member>};
}

// List indexes are stored one higher; an index outside the list is stored as 0.
int storedIndex(int index, int count)
{
    // With a count of 2, index 1 is stored as 2, while -1 and 2 are both stored as 0.
    return index >= 0 && index < count ? index + 1 : 0;
}

constexpr int kAbstractUnitsCount = 2;
constexpr int kAbsoluteUnitsCount = 3;

void readAbstractUnits(LPCWSTR section, LPCWSTR key, DesignerSettings &s, const DesignerSettings &fallback)
{
    const int stored = int(GetProfileInt(section, key, storedIndex(fallback.GridAbstractUnits, kAbstractUnitsCount)));
    // Everything but 1 reads as percent, including the 0 written for an index outside the list.
    s.GridAbstractUnits = stored == 1 ? kAbstractGridUnits : kAbstractGridPercent;
}

void writeAbstractUnits(LPCWSTR section, LPCWSTR key, const DesignerSettings &s)
{
    WriteProfileInt(section, key, storedIndex(s.GridAbstractUnits, kAbstractUnitsCount));
}

void readAbsoluteUnits(LPCWSTR section, LPCWSTR key, DesignerSettings &s, const DesignerSettings &fallback)
{
    const int stored = int(GetProfileInt(section, key, storedIndex(fallback.GridAbsoluteUnits, kAbsoluteUnitsCount)));
    // Here 0 and unknown numbers fall back to inches, unlike the abstract units, which fall back
    // to percent.
    s.GridAbsoluteUnits = stored == 2   ? kAbsoluteGridCentimetres
                          : stored == 3 ? kAbsoluteGridPercent
                                        : kAbsoluteGridInches;
}

void writeAbsoluteUnits(LPCWSTR section, LPCWSTR key, const DesignerSettings &s)
{
    WriteProfileInt(section, key, storedIndex(s.GridAbsoluteUnits, kAbsoluteUnitsCount));
}

void readNudgeUnits(LPCWSTR section, LPCWSTR key, DesignerSettings &s, const DesignerSettings &fallback)
{
    s.NudgeAbsoluteUnits =
        GetProfileInt(section, key, fallback.NudgeAbsoluteUnits) != 0 ? kNudgeMillimetres : kNudgeInches;
}

void writeNudgeUnits(LPCWSTR section, LPCWSTR key, const DesignerSettings &s)
{
    // Stored as it is, without the shift by one; the reader takes every nonzero number as
    // millimetres.
    WriteProfileInt(section, key, s.NudgeAbsoluteUnits);
}

// The keys are the stored names: renaming one leaves the value saved under the old name unread.
const profile::Field<DesignerSettings> kDesignerFields[] = {
    {u"ShowRulers", &DesignerSettings::ShowRulers},
    {u"ShowCutMarks", &DesignerSettings::ShowCutMarks},
    {u"ShowGrid", &DesignerSettings::ShowGrid},
    {u"SnapToGrid", &DesignerSettings::SnapToGrid},
    {u"GridAbstractAuto", &DesignerSettings::GridAbstractAuto},
    {u"GridAbstractUnits", readAbstractUnits, writeAbstractUnits},
    decimalField<&DesignerSettings::GridAbstractSpacing>(u"GridAbstractSpacing"),
    {u"GridAbstractSubdivisions", &DesignerSettings::GridAbstractSubdivisions},
    {u"GridAbsoluteAuto", &DesignerSettings::GridAbsoluteAuto},
    {u"GridAbsoluteUnits", readAbsoluteUnits, writeAbsoluteUnits},
    decimalField<&DesignerSettings::GridAbsoluteSpacing>(u"GridAbsoluteSpacing"),
    {u"GridAbsoluteSubdivisions", &DesignerSettings::GridAbsoluteSubdivisions},
    decimalField<&DesignerSettings::NudgeAbstractX>(u"NudgeAbstractX"),
    decimalField<&DesignerSettings::NudgeAbstractY>(u"NudgeAbstractY"),
    {u"NudgeAbsoluteUnits", readNudgeUnits, writeNudgeUnits},
    decimalField<&DesignerSettings::NudgeAbsoluteX>(u"NudgeAbsoluteX"),
    decimalField<&DesignerSettings::NudgeAbsoluteY>(u"NudgeAbsoluteY"),
};

} // namespace

DesignerSettings &GetDesignerSettings()
{
    static DesignerSettings settings;
    return settings;
}

void LoadDesignerSettings()
{
    // The defaults come from a fresh object, not the live one, so unsaved edits don't serve as
    // fallbacks.
    profile::LoadFields(kDesignerSection, kDesignerFields, GetDesignerSettings(), DesignerSettings());
}

void SaveDesignerSettings()
{
    profile::SaveFields(kDesignerSection, kDesignerFields, GetDesignerSettings());
}
