/*
 * Converts a key profile to and from one line of text: a header, then name=value fields separated
 * by semicolons. Reading is lenient: readKeyProfile insists only on the header, and readField
 * leaves a default in place when a field is absent, unknown or malformed. Writing is strict:
 * TextWriter puts the fields in a fixed order into a buffer sized for the longest text. The radii
 * lists make up the bulk, so the form the writer produces has its own quick parser, with a general
 * one behind it.
 */
#include "imaging/src/chromakey/keyprofile.h"

#include <QStringList>
#include <QVector>

#include <cmath>
#include <cstring>

namespace imaging {

namespace {

const QString kHeader = QStringLiteral("HVZK1");
constexpr int kLargestLumaWeight = 100;

// "R,G,B" with each value 0 to 255, or none.
std::optional<COLORREF> colourField(const QStringRef &value)
{
    const QVector<QStringRef> parts = value.split(QLatin1Char(','));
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

// The canonical form of a list of radii read without splitting it: exactly one optional '-' and up to
// nine digits per value, as toInt reads them. False, radii untouched, for any other text.
bool canonicalRadii(const QStringRef &value, ShellRadii &radii)
{
    // Nine digits reach at most 999,999,999, below the int limit of 2,147,483,647.
    constexpr int kLongestDigits = 9; // within an int whatever they are
    const QChar *at = value.constData(), *const end = at + value.size();
    for (int i = 0; i < kShellDirections; ++i) {
        // A comma is required between values but not before the first, so a list that is too short
        // fails here.
        if (i > 0 && (at == end || *at++ != QLatin1Char(',')))
            return false;
        const bool negative = at != end && *at == QLatin1Char('-');
        at += negative ? 1 : 0;
        int tenths = 0, digits = 0;
        for (; at != end && at->unicode() >= '0' && at->unicode() <= '9'; ++at, ++digits)
            tenths = tenths * 10 + (at->unicode() - '0');
        if (digits == 0 || digits > kLongestDigits)
            return false;
        radii[size_t(i)] = (negative ? -tenths : tenths) / kRadiusTenths;
    }
    // Text left over after the last direction, such as one value too many, makes the list
    // non-canonical.
    return at == end;
}

// One radius in tenths per direction, or none.
std::optional<ShellRadii> radiiField(const QStringRef &value)
{
    // The quick parser fills its array as it goes, so it gets one of its own, dropped if the text
    // proves not to be canonical.
    ShellRadii canonical{};
    if (canonicalRadii(value, canonical))
        return canonical;
    // Takes what toInt accepts beyond the canonical form, such as "+12" or the ten digits of
    // 1000000000.
    const QVector<QStringRef> parts = value.split(QLatin1Char(','));
    if (parts.size() != kShellDirections)
        return std::nullopt;
    ShellRadii radii{};
    for (int i = 0; i < kShellDirections; ++i) {
        bool ok = false;
        const int tenths = parts[i].toInt(&ok);
        if (!ok)
            return std::nullopt;
        radii[size_t(i)] = tenths / kRadiusTenths;
    }
    return radii;
}

// Sets one field, or nothing when the name is unknown or the value is refused. If a name occurs
// twice, the later valid value wins.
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
        // The list is taken whole or not at all; one bad number keeps the shell's earlier radii.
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

// The text is written through a cursor into a buffer long enough for any profile.
class TextWriter {
public:
    // Does no bounds checking: the caller must provide kLongestText characters, and end() tells
    // how many were used.
    explicit TextWriter(char *at) : m_at(at) {}
    char *end() const { return m_at; }

    template <size_t N> void literal(const char (&text)[N])
    {
        // N counts the literal's closing null, which is left out.
        std::memcpy(m_at, text, N - 1);
        m_at += N - 1;
    }
    void character(char c) { *m_at++ = c; }
    // The decimal digits of a number, as QByteArray::number writes them, last digit first.
    void number(qint64 value)
    {
        // Negating as unsigned also works for the lowest qint64, whose positive counterpart does
        // not fit the signed type.
        quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
        if (value < 0)
            *m_at++ = '-';
        // The digits are counted first so that they can be filled in backwards. For −125 the sign
        // is written, the cursor moves on by 3, and 5, 2 and 1 go in from the right. Starting at 1
        // gives zero its single digit.
        int length = 1;
        for (quint64 rest = magnitude / 10; rest != 0; rest /= 10)
            ++length;
        m_at += length;
        char *digit = m_at;
        do {
            *--digit = char('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
    }
    void colour(COLORREF colour)
    {
        number(GetRValue(colour));
        character(',');
        number(GetGValue(colour));
        character(',');
        number(GetBValue(colour));
    }
    void radii(const ShellRadii &radii)
    {
        for (int i = 0; i < kShellDirections; ++i) {
            if (i)
                character(',');
            // Rounded to whole tenths, so 12.34 is written as 123 and reads back as 12.3.
            number(qint64(std::llround(radii[size_t(i)] * kRadiusTenths)));
        }
    }

    // The longest number (a sign and 19 digits) and the longest text: the radii, their commas, the
    // names, separators and the four short fields.
    static constexpr int kLongestNumber = 20;
    // The 128 covers 47 characters of header, names and separators and up to 22 for the two
    // colours, leaving 59 for the other short fields. A field added to the text has to fit in
    // there, or this must grow.
    static constexpr int kLongestText = 3 * kShellDirections * (kLongestNumber + 1) + 128;

private:
    char *m_at;
};

} // namespace

std::optional<KeyProfile> readKeyProfile(const QString &text)
{
    const QVector<QStringRef> fields = text.splitRef(QLatin1Char(';'));
    // Splitting yields at least one piece even for an empty text, so first() has something to
    // compare.
    if (fields.first() != kHeader)
        return std::nullopt;
    KeyProfile profile;
    for (const QStringRef &field : fields.mid(1)) {
        const int equals = field.indexOf(QLatin1Char('='));
        // Pieces without '=' or with nothing before it are skipped.
        if (equals > 0)
            readField(field.left(equals), field.mid(equals + 1), profile);
    }
    // Done after the last field because the shells may come in any order or be partly absent, so
    // their relation can be settled only once all are read.
    profile.shells.enforceInvariants();
    return profile;
}

QByteArray writeKeyProfile(const KeyProfile &profile)
{
    // Indexed by the enum's number, so the order must follow SpillReplacement, and the letters
    // must be those readField knows.
    static const char kSpillCodes[] = {'c', 's', 'd'};
    QByteArray text(TextWriter::kLongestText, Qt::Uninitialized);
    TextWriter out(text.data());
    out.literal("HVZK1;alg=");
    out.number(int(profile.algorithm));
    out.literal(";key=");
    out.colour(profile.key);
    out.literal(";wy=");
    out.number(profile.lumaWeight);
    out.literal(";in=");
    out.radii(profile.shells.inner);
    out.literal(";mid=");
    out.radii(profile.shells.middle);
    out.literal(";out=");
    out.radii(profile.shells.outer);
    out.literal(";spill=");
    out.character(kSpillCodes[int(profile.spill)]);
    out.literal(";solid=");
    out.colour(profile.solid);
    // The buffer was allocated uninitialised at full length; this cuts off the part the cursor did
    // not reach.
    text.truncate(int(out.end() - text.constData()));
    return text;
}

} // namespace imaging
