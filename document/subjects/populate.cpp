// CTheDocument::PopulateItemDetailField and the process's populate settings.
#include "document/document.h"

#include "document/subjects/fieldtext.h"
#include "document/subjects/objectinfosource.h"
#include "foundation/random.h"
#include "model/details/detailvalue.h"
#include "platform/com/bstr.h"
#include "platform/ui/strings.h"
#include "platform/text/wconv.h"

#include <set>

namespace {

constexpr UINT IDS_POPULATE_NO_FREE_VALUE = 2990;
// Candidates tried for one subject beyond the values in use before giving up.
constexpr size_t kExtraCandidates = 1000;

// The order of the values in use: integers by value before texts, texts by the locale's
// case-sensitive collation.
struct UsedValueLess {
    bool operator()(const Variant &a, const Variant &b) const
    {
        const bool aText = a.vt == VT_BSTR, bText = b.vt == VT_BSTR;
        // True only when b alone is text, which puts the integers first.
        if (aText != bText)
            return bText;
        // Texts that collate as equal count as one value, so a candidate equal to a used text in
        // this sense is taken.
        if (aText)
            return BstrToCString(a.bstrVal).Collate(BstrToCString(b.bstrVal)) < 0;
        return a.lVal < b.lVal;
    }
};

// An empty text counts as unfilled, like no value at all; SysStringLen gives 0 for a null string
// too.
bool isFilled(const VARIANT &value)
{
    return value.vt != VT_EMPTY && !(value.vt == VT_BSTR && SysStringLen(value.bstrVal) == 0);
}

// Raises ItemMultipleEndEvent however the run ends.
class MultipleChangeScope {
public:
    explicit MultipleChangeScope(CTheDocument &document) : m_document(document)
    {
        m_document.RaiseEvent(ItemMultipleBeginEvent());
    }
    ~MultipleChangeScope() { m_document.RaiseEvent(ItemMultipleEndEvent()); }
    // A copy would raise the end event a second time.
    MultipleChangeScope(const MultipleChangeScope &) = delete;
    MultipleChangeScope &operator=(const MultipleChangeScope &) = delete;

private:
    CTheDocument &m_document;
};

// Makes the candidate values of the sequential and random modes.
class CandidateMaker {
public:
    // Keeps a reference to the settings, which must outlive the maker.
    CandidateMaker(const PopulateSettings &settings, const CDetailsField &field)
        : m_settings(settings), m_integer(field.type == DetailInteger), m_counter(settings.start)
    {
    }

    Variant next() { return m_settings.mode == PopulateSettings::Sequential ? sequential() : random(); }

private:
    Variant sequential()
    {
        const INT32 number = m_counter;
        // Adds as unsigned, because a signed overflow would be undefined; after the largest number
        // the counter goes on from the smallest.
        m_counter = INT32(UINT32(m_counter) + 1u);
        if (m_integer)
            return Variant(number);
        CString digits;
        digits.Format(CString(u"%d"), number);
        // The length covers the digits without the prefix: 7 at length 3 gives "007", while 1234
        // stays whole.
        if (m_settings.leadingZeros && digits.GetLength() < m_settings.length)
            digits = CString(u'0', m_settings.length - digits.GetLength()) + digits;
        return Variant(m_settings.prefix + digits);
    }

    Variant random() const
    {
        const bool both = m_settings.bothCases;
        // A window on the scale of character(): 0 to 9 are digits, 10 to 35 capitals, 36 to 61
        // small letters. Letters in one case start at 10 and span 26, A to Z.
        int first = 0, count = 10;
        if (m_settings.randomKind == PopulateSettings::Mixture)
            count = both ? 62 : 36;
        else if (m_settings.randomKind == PopulateSettings::Letters)
            first = 10, count = both ? 52 : 26;
        // An integer gets no prefix, which could keep _wtoi from reading the digits.
        CString text = m_integer ? CString() : m_settings.prefix;
        const int start = text.GetLength();
        while (text.GetLength() - start < m_settings.length) {
            const char16_t ch = character(RandomInt(count - 1) + first);
            // A rejected draw is repeated and does not count towards the length: for numbers of
            // length 2 the draws 0, 4, 0 give "40".
            if (!rejected(ch, text.GetLength() == start))
                text += ch;
        }
        return m_integer ? Variant(INT32(_wtoi(text))) : Variant(text);
    }

    static char16_t character(int draw)
    {
        if (draw < 10)
            return char16_t(u'0' + draw);
        if (draw < 36)
            return char16_t(u'A' + draw - 10);
        return char16_t(u'a' + draw - 36);
    }

    // Vowels never; for numbers a leading zero; for a mixture zero, and with both cases l and 1.
    bool rejected(char16_t ch, bool firstDrawn) const
    {
        if (CString(u"AEIOUaeiou").Find(ch) >= 0)
            return true;
        switch (m_settings.randomKind) {
        case PopulateSettings::Numbers:
            return ch == u'0' && firstDrawn;
        case PopulateSettings::Mixture:
            return ch == u'0' || (m_settings.bothCases && (ch == u'l' || ch == u'1'));
        default:
            return false;
        }
    }

    const PopulateSettings &m_settings;
    const bool m_integer;
    INT32 m_counter;
};

} // namespace

PopulateSettings &GetPopulateSettings()
{
    static PopulateSettings settings;
    return settings;
}

void CTheDocument::PopulateItemDetailField(const IdList &subjectIds, const PopulateSettings &settings)
{
    // A copy, so the field stays usable whatever the changes below do to the field list.
    const CDetailsField field = GetItemDetailFields()->LookupKey(settings.fieldName);
    std::set<Variant, UsedValueLess> used;
    // When everything is overwritten the old values do not count as taken. Otherwise only the
    // values of the listed subjects do, not those of other subjects.
    if (!settings.overwriteAll)
        for (const CString &subject : subjectIds) {
            const Variant value = GetItemDetailValue(subject, field.id);
            if (!value.isEmpty())
                if (Variant converted = ConvertDetailValue(value, field.type); !converted.isEmpty())
                    used.insert(std::move(converted));
        }

    // Its destructor also runs when the search below throws. Nothing here undoes the values set
    // before that.
    const MultipleChangeScope scope(*this);
    CandidateMaker candidates(settings, field);
    for (const CString &subject : subjectIds) {
        // Reads the value afresh, so it sees what this run has already set.
        if (!settings.overwriteAll && isFilled(GetItemDetailValue(subject, field.id)))
            continue;
        if (settings.mode == PopulateSettings::FixedText) {
            CString text = settings.fixedText;
            // The source is made for each subject, since the same text may expand differently for
            // each.
            if (text.Find(u'@') >= 0)
                text = ExpandFieldText(*MakeObjectInfoSource(*this, CObjectID(2, subject)), text);
            SetItemDetailValue(subject, field.id,
                               field.type == DetailInteger ? Variant(INT32(_wtoi(text))) : Variant(text));
            continue;
        }
        // Converted like the values in use, so that the set compares like with like.
        Variant value = ConvertDetailValue(candidates.next(), field.type);
        for (size_t tried = 1; used.count(value); ++tried) {
            // Ends a search that could go on forever: random numbers of length 1 offer only 1 to
            // 9, so a tenth subject finds none free. With 5 values in use, the 1006th taken
            // candidate throws.
            if (tried > used.size() + kExtraCandidates) {
                CString message = ui::LoadString(IDS_POPULATE_NO_FREE_VALUE);
                message.Replace(CString(u"%1!s!"), field.name);
                throw CMyException(E_FAIL, message);
            }
            value = ConvertDetailValue(candidates.next(), field.type);
        }
        // Keeps later subjects of this run from getting the same value.
        used.insert(value);
        SetItemDetailValue(subject, field.id, value);
    }
}
