/*
 * Makes captions for the rows of a group from a set of naming settings, and keeps those settings
 * as named properties of an item. MakeRowNames gets the settings from Read, picks a typed or an
 * automatic caption for each place from the back row to the front, then applies the word
 * replacement and the affixes to all of them. Read and Write both walk kRowNamesFields, so a
 * setting listed there is carried both ways. Read answers from a cache after its first success.
 */
#include "model/groups/rownames.h"

#include "platform/com/bstr.h"
#include "platform/com/comerror.h"
#include "platform/com/variant.h"

using Settings = RowNamesSettings;

// Each entry sets exactly one of the flag, number and text members; Read and Write test the first
// two and take the text when both are null. The length is spelled out, so a new entry needs it
// raised.
const RowNamesField kRowNamesFields[15] = {
    {u"On", &Settings::On},
    {u"Naming", nullptr, &Settings::Naming},
    {u"Order", nullptr, &Settings::Order},
    {u"BackNameOn", &Settings::BackNameOn},
    {u"BackName", nullptr, nullptr, &Settings::BackName},
    {u"FrontNameOn", &Settings::FrontNameOn},
    {u"FrontName", nullptr, nullptr, &Settings::FrontName},
    {u"Override1On", &Settings::Override1On},
    {u"Override1Single", nullptr, nullptr, &Settings::Override1Single},
    {u"Override3On", &Settings::Override3On},
    {u"Override3Middle", nullptr, nullptr, &Settings::Override3Middle},
    {u"ReplaceRow", nullptr, nullptr, &Settings::ReplaceRow},
    {u"Prepend", nullptr, nullptr, &Settings::Prepend},
    {u"Append", nullptr, nullptr, &Settings::Append},
    {u"Delimiter", nullptr, nullptr, &Settings::Delimiter},
};

namespace {

const char *const kCardinalWords[] = {"One",     "Two",     "Three",     "Four",     "Five",    "Six",      "Seven",
                                      "Eight",   "Nine",    "Ten",       "Eleven",   "Twelve",  "Thirteen", "Fourteen",
                                      "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
const char *const kOrdinalWords[] = {"First",     "Second",      "Third",      "Fourth",     "Fifth",
                                     "Sixth",     "Seventh",     "Eighth",     "Ninth",      "Tenth",
                                     "Eleventh",  "Twelfth",     "Thirteenth", "Fourteenth", "Fifteenth",
                                     "Sixteenth", "Seventeenth", "Eighteenth", "Nineteenth", "Twentieth"};

// The captions built in automatic must spell this word the same way, or ReplaceRow would no longer
// find it in them.
const QString kRow = QStringLiteral("Row");

template <size_t N> QString word(const char *const (&table)[N], int index)
{
    // Past the table's end the word is empty, and automatic then gives an empty caption instead of
    // a bare "Row". Index 19 lies past the 19 cardinal words but is "Twentieth" among the 20
    // ordinal ones. The index must not be negative.
    return index < int(N) ? QString::fromLatin1(table[index]) : QString();
}

// "st", "nd", "rd" after a last digit 1, 2 or 3, except in 11, 12 and 13 (11th, 112th); else "th".
QString ordinalSuffix(int number)
{
    constexpr int kTeensFrom = 11, kTeensTo = 13;
    // Has to come before the test of the last digit: 112 leaves 12 here and gets "th", though its
    // last digit alone would give "nd"; 122 leaves 22 and does get "nd".
    const int lastTwo = number % 100;
    if (lastTwo >= kTeensFrom && lastTwo <= kTeensTo)
        return QStringLiteral("th");
    switch (number % 10) {
    case 1:
        return QStringLiteral("st");
    case 2:
        return QStringLiteral("nd");
    case 3:
        return QStringLiteral("rd");
    default:
        return QStringLiteral("th");
    }
}

// The automatic caption of the row numbered k from 0.
QString automatic(int naming, int k)
{
    // The word tables count from 0 and the figures from 1: k = 2 gives "Row Three", "3rd Row",
    // "Third Row" or "Row 3".
    const int number = k + 1;
    switch (naming) {
    case Settings::CardinalWords: {
        const QString w = word(kCardinalWords, k);
        return w.isEmpty() ? w : QStringLiteral("Row %1").arg(w);
    }
    case Settings::OrdinalNumbers:
        return QStringLiteral("%1%2 Row").arg(number).arg(ordinalSuffix(number));
    case Settings::OrdinalWords: {
        const QString w = word(kOrdinalWords, k);
        return w.isEmpty() ? w : QStringLiteral("%1 Row").arg(w);
    }
    default:
        return QStringLiteral("Row %1").arg(number);
    }
}

QString finished(QString caption, const Settings &s)
{
    // An empty replacement means none; without the test it would delete the word. Typed captions
    // pass through here too, so "Back Row" with "Line" becomes "Back Line". The affixes are added
    // afterwards and are not searched.
    if (!s.ReplaceRow.isEmpty())
        caption.replace(kRow, s.ReplaceRow, Qt::CaseSensitive);
    return s.Prepend + caption + s.Append;
}

} // namespace

QStringList RowNames::MakeRowNames(int count)
{
    const Settings s = Read();
    if (!s.On)
        return {};
    // The setting comes from a stored property and can be any number, so one outside the known
    // range falls back to plain figures.
    const int naming = s.Naming >= Settings::CardinalWords && s.Naming <= Settings::OrdinalWords
                           ? s.Naming
                           : Settings::CardinalNumbers;
    // Only the numbers turn, not the list, which runs from the back row in either case. With 4
    // rows numbered from the front, the back row has i = 0 and gets 4 - 1 - 0 = 3, shown as "Row
    // 4".
    const bool fromFront = s.Order == Settings::FrontToBack;
    // The number of the row at index i from the back.
    const auto numbered = [&](int i) { return automatic(naming, fromFront ? count - 1 - i : i); };

    QStringList captions;
    if (count == 1) {
        // A single row is back and front at once, so neither BackName nor FrontName is used for
        // it.
        captions << (s.Override1On ? s.Override1Single : automatic(naming, 0));
    } else {
        constexpr int kOverriddenRows = 3;
        captions << (s.BackNameOn ? s.BackName : numbered(0));
        // Covers the rows between back and front. With 3 rows it runs once, for the middle one
        // that Override3Middle can name; with 2 it does not run, and with 4 both inner rows are
        // numbered.
        for (int i = 1; i < count - 1; ++i)
            captions << (count == kOverriddenRows && s.Override3On ? s.Override3Middle : numbered(i));
        captions << (s.FrontNameOn ? s.FrontName : numbered(count - 1));
    }
    for (QString &caption : captions)
        caption = finished(caption, s);
    return captions;
}

namespace {

// What a missing "Delimiter" reads as.
const QString kDefaultDelimiter = QStringLiteral(": ");

Variant shortValue(int value)
{
    Variant v;
    v.vt = VT_I2;
    v.iVal = SHORT(value);
    return v;
}

// The property as a 16-bit integer, or `empty` when it is missing.
int readNumber(const Variant &value, int empty)
{
    if (value.isEmpty())
        return empty;
    // The type Write stores is taken directly; a number held in another type, such as VT_I4, goes
    // through the COM conversion.
    if (value.vt == VT_I2)
        return value.iVal;
    Variant converted;
    converted.changeType(VT_I2, &value);
    return converted.iVal;
}

QString readText(const Variant &value, const QString &empty)
{
    if (value.isEmpty())
        return empty;
    if (value.vt == VT_BSTR)
        return BstrToCString(value.bstrVal).qstring();
    Variant converted;
    converted.changeType(VT_BSTR, &value);
    return BstrToCString(converted.bstrVal).qstring();
}

} // namespace

RowNamesSettings ImageRowNames::Read()
{
    if (!m_cache) {
        Settings read;
        for (const RowNamesField &p : kRowNamesFields) {
            // Declared inside the loop so that each property starts from an empty value and cannot
            // pick up the one before it.
            Variant value;
            ComCheck(m_item->GetProperty(p.name, &value));
            // Any nonzero number means on, so a COM true (-1) counts just as the 1 that Write
            // stores.
            if (p.flag)
                read.*p.flag = readNumber(value, 0) != 0;
            else if (p.number)
                read.*p.number = readNumber(value, 0);
            else
                read.*p.text = readText(value, p.text == &Settings::Delimiter ? kDefaultDelimiter : QString());
        }
        // Set only after the whole loop, so an exception midway leaves no half-filled cache and
        // the next call reads again.
        m_cache = read;
    }
    return *m_cache;
}

void ImageRowNames::Write(const RowNamesSettings &settings)
{
    for (const RowNamesField &p : kRowNamesFields) {
        // Flags and numbers go out as 16-bit integers, which readNumber takes without conversion,
        // and the rest as strings.
        const Variant value = p.flag     ? shortValue(settings.*p.flag ? 1 : 0)
                              : p.number ? shortValue(settings.*p.number)
                                         : Variant(CString(settings.*p.text));
        ComCheck(m_item->SetProperty(p.name, &value));
    }
    // An existing cache must follow the write, or Read would go on answering the old settings.
    // Without one nothing is kept, and the next Read asks the item.
    if (m_cache)
        *m_cache = settings;
}
