/*
 * Stores chroma-key parameters in an archive in one of three layouts and converts the area lists
 * to and from plain text. WriteChromaKey picks the layout from the content and ReadChromaKey from
 * the version, the high byte of the schema word, so a change to one needs the matching change in
 * the other. The areas travel as decimal numbers in groups of five.
 */
#include "model/images/chromakey.h"

#include <QByteArray>
#include <QList>
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr WORD HueKeySchema = 0x0100;
constexpr WORD ProfileSchema = 0x0200;
constexpr WORD AreasSchema = 0x0300;

// Decimal text to a 32-bit integer as atoi reads it: a token without leading digits gives 0, a value
// beyond 32 bits the nearest limit.
LONG tokenValue(const QByteArray &token)
{
    const long long value = std::strtoll(token.constData(), nullptr, 10);
    return LONG(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

} // namespace

// The two area lists and the profile count as default when empty; a field added to the record
// needs a comparison here too.
bool ChromaKeyParameters::IsDefault() const
{
    const ChromaKeyParameters defaults;
    return IsOn == defaults.IsOn && Method == defaults.Method && Opaque.empty() && Garbage.empty() &&
           KeyColour == defaults.KeyColour && HueOffset == defaults.HueOffset &&
           HueTolerance == defaults.HueTolerance && HueSoftness == defaults.HueSoftness &&
           LowThreshold == defaults.LowThreshold && HighThreshold == defaults.HighThreshold && Profile.empty();
}

void ReadChromaKey(Archive &ar, ChromaKeyParameters &key)
{
    const int version = ar.ReadKnownSchema(3, __FILE__, __LINE__) >> 8;
    // Reset first, so fields that the stored version does not carry have their defaults and not
    // values from an earlier read.
    key = ChromaKeyParameters();
    switch (version) {
    case 1:
        key.Method = ChromaKeyParameters::HueKey;
        ar.ReadByte(key.IsOn);
        ar.ReadDword(key.KeyColour);
        ar.ReadWord(key.HueOffset);
        ar.ReadWord(key.HueTolerance);
        ar.ReadWord(key.HueSoftness);
        ar.ReadDword(key.LowThreshold);
        ar.ReadDword(key.HighThreshold);
        break;
    case 2:
        key.Method = ChromaKeyParameters::ProfileKey;
        ar.ReadByte(key.IsOn);
        ar.ReadStringA(key.Profile);
        break;
    case 3:
        key.Method = ChromaKeyParameters::ProfileKey;
        ar.ReadByte(key.IsOn);
        ar.ReadStringA(key.Profile);
        ReadChromaKeyAreas(ar, key.Opaque);
        ReadChromaKeyAreas(ar, key.Garbage);
        break;
    }
}

void WriteChromaKey(Archive &ar, const ChromaKeyParameters &key)
{
    // Areas are tested before the method because version 3 is the one layout with room for them;
    // it is read back as ProfileKey.
    if (!key.Opaque.empty() || !key.Garbage.empty()) {
        ar.WriteSchema(AreasSchema);
        ar.WriteByte(key.IsOn);
        ar.WriteStringA(key.Profile);
        WriteChromaKeyAreas(ar, key.Opaque);
        WriteChromaKeyAreas(ar, key.Garbage);
    } else if (key.Method == ChromaKeyParameters::ProfileKey) {
        ar.WriteSchema(ProfileSchema);
        ar.WriteByte(key.IsOn);
        ar.WriteStringA(key.Profile);
    } else {
        ar.WriteSchema(HueKeySchema);
        ar.WriteByte(key.IsOn);
        ar.WriteDword(key.KeyColour);
        ar.WriteWord(key.HueOffset);
        ar.WriteWord(key.HueTolerance);
        ar.WriteWord(key.HueSoftness);
        ar.WriteDword(key.LowThreshold);
        ar.WriteDword(key.HighThreshold);
    }
}

std::string FormatIntQuintuples(const std::vector<ChromaKeyArea> &areas)
{
    QByteArray text;
    for (const ChromaKeyArea &area : areas) {
        // The space goes before the value, so an area 1, 10, 20, 30, 40 becomes " 1 10 20 30 40".
        // The parser drops empty tokens, so the leading space adds no value.
        for (const LONG value : {area.Shape, area.Left, area.Top, area.Right, area.Bottom})
            text += ' ' + QByteArray::number(value);
    }
    return text.toStdString();
}

std::vector<ChromaKeyArea> ParseChromaKeyAreas(const std::string &text)
{
    QList<QByteArray> tokens;
    QByteArray token;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!token.isEmpty())
                tokens.append(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.isEmpty())
        tokens.append(token);

    // Four values make a group: a text that ends after them gives the fifth as 0.
    std::vector<ChromaKeyArea> areas;
    // Nine tokens give two areas, the second with Bottom 0, while one to three left over are
    // dropped.
    for (int at = 0; tokens.size() - at >= 4; at += 5) {
        LONG values[5] = {};
        for (int i = 0; i < 5 && at + i < tokens.size(); ++i)
            values[i] = tokenValue(tokens[at + i]);
        // The unsigned cast turns a negative shape into a large number, so one test admits just 0
        // and 1. Another shape ends the parsing: areas before it are kept and whatever follows is
        // ignored.
        if (ULONG(values[0]) > 1)
            break;
        areas.push_back({values[0], values[1], values[2], values[3], values[4]});
    }
    return areas;
}

void ReadChromaKeyAreas(Archive &ar, std::vector<ChromaKeyArea> &areas)
{
    std::string text;
    ar.ReadStringA(text);
    areas = ParseChromaKeyAreas(text);
}

void WriteChromaKeyAreas(Archive &ar, const std::vector<ChromaKeyArea> &areas)
{
    ar.WriteStringA(FormatIntQuintuples(areas));
}
