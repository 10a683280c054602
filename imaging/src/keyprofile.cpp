/*
 * Converts a key profile to and from one line of text, a header followed by name=value fields.
 * Reading hands the fields one by one to readField, which overwrites a default only when the value
 * is valid, and settles the shells after the last one. Only a wrong header rejects the whole text.
 * Writing rounds radii to tenths, so writing and then reading, as canonicalise does, brings a
 * profile to exactly what its text can hold.
 */
#include "imaging/src/keyprofile.h"

#include <QStringList>
#include <QVector>

#include <cmath>

namespace imaging {

namespace {

const QString kHeader = QStringLiteral("HVZK1");
constexpr double kTenths = 10;
constexpr int kLargestLumaWeight = 100;

// "R,G,B" with each value 0 to 255, or none.
std::optional<COLORREF> colourField(const QStringRef &value)
{
    const QVector<QStringRef> parts = value.split(QLatin1Char(','));
    // Empty parts are kept by the split, so "1,2,3," has four parts and is refused.
    if (parts.size() != 3)
        return std::nullopt;
    BYTE rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok);
        if (!ok || v < 0 || v > 255)
            return std::nullopt;
        rgb[i] = BYTE(v);
    }
    return RGB(rgb[0], rgb[1], rgb[2]);
}

// One radius in tenths per direction, or none.
std::optional<ShellRadii> radiiField(const QStringRef &value)
{
    const QVector<QStringRef> parts = value.split(QLatin1Char(','));
    if (parts.size() != kShellDirections)
        return std::nullopt;
    ShellRadii radii{};
    for (int i = 0; i < kShellDirections; ++i) {
        bool ok = false;
        const int tenths = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
        // The text holds whole tenths: "123" becomes 12.3. The divisor is a double, so the
        // fraction survives.
        radii[size_t(i)] = tenths / kTenths;
    }
    return radii;
}

// Leaves the profile as it was when the name is unknown or the value is invalid. A repeated field
// overwrites the earlier one if it is valid.
void readField(const QStringRef &name, const QStringRef &value, KeyProfile &profile)
{
    bool ok = false;
    if (name == QLatin1String("alg")) {
        const int algorithm = value.toInt(&ok);
        if (ok && algorithm >= int(KeyAlgorithm::Standard) && algorithm <= int(KeyAlgorithm::RefinedEdge))
            profile.algorithm = KeyAlgorithm(algorithm);
    } else if (name == QLatin1String("key")) {
        if (const auto colour = colourField(value))
            profile.key = *colour;
    } else if (name == QLatin1String("wy")) {
        const int weight = value.toInt(&ok);
        if (ok && weight >= 0 && weight <= kLargestLumaWeight)
            profile.lumaWeight = weight;
    } else if (name == QLatin1String("in") || name == QLatin1String("mid") || name == QLatin1String("out")) {
        ShellRadii &radii = name == QLatin1String("in")    ? profile.shells.inner
                            : name == QLatin1String("mid") ? profile.shells.middle
                                                           : profile.shells.outer;
        // A shell is replaced whole or not at all: one bad number among the directions keeps all
        // its former radii.
        if (const auto read = radiiField(value))
            radii = *read;
    } else if (name == QLatin1String("spill")) {
        if (value == QLatin1String("c"))
            profile.spill = SpillReplacement::Complement;
        else if (value == QLatin1String("s"))
            profile.spill = SpillReplacement::Solid;
        else if (value == QLatin1String("d"))
            profile.spill = SpillReplacement::Defocus;
    } else if (name == QLatin1String("solid")) {
        if (const auto colour = colourField(value))
            profile.solid = *colour;
    }
}

QByteArray colourText(COLORREF colour)
{
    return QByteArray::number(GetRValue(colour)) + ',' + QByteArray::number(GetGValue(colour)) + ',' +
           QByteArray::number(GetBValue(colour));
}

QByteArray radiiText(const ShellRadii &radii)
{
    QByteArray text;
    for (int i = 0; i < kShellDirections; ++i) {
        if (i)
            text += ',';
        // Rounds to the nearest tenth: 12.34 is written as 123 and read back as 12.3.
        text += QByteArray::number(qint64(std::llround(radii[size_t(i)] * kTenths)));
    }
    return text;
}

} // namespace

std::optional<KeyProfile> readKeyProfile(const QString &text)
{
    const QVector<QStringRef> fields = text.splitRef(QLatin1Char(';'));
    // The split gives at least one field even for empty text, so first() is valid here.
    if (fields.first() != kHeader)
        return std::nullopt;
    KeyProfile profile;
    for (const QStringRef &field : fields.mid(1)) {
        const int equals = field.indexOf(QLatin1Char('='));
        // Skips fields with no equals sign (-1) and those with an empty name (0), including the
        // empty field after a trailing semicolon.
        if (equals > 0)
            readField(field.left(equals), field.mid(equals + 1), profile);
    }
    // Must wait for the last field, since the invariants tie the shells to each other and a
    // half-read profile would mix new radii with defaults.
    profile.shells.enforceInvariants();
    return profile;
}

QByteArray writeKeyProfile(const KeyProfile &profile)
{
    // Indexed by the enumerator's integer value, so the order must follow SpillReplacement and the
    // letters must match those in readField.
    static const char kSpillCodes[] = {'c', 's', 'd'};
    // The leading literal must stay equal to kHeader: canonicalise dereferences the profile read
    // back from this text without testing it.
    return "HVZK1;alg=" + QByteArray::number(int(profile.algorithm)) + ";key=" + colourText(profile.key) +
           ";wy=" + QByteArray::number(profile.lumaWeight) + ";in=" + radiiText(profile.shells.inner) +
           ";mid=" + radiiText(profile.shells.middle) + ";out=" + radiiText(profile.shells.outer) +
           ";spill=" + kSpillCodes[int(profile.spill)] + ";solid=" + colourText(profile.solid);
}

} // namespace imaging
