#include "model/details/detailstext.h"

#include "foundation/text/texthelpers.h"
#include "model/details/detailsnames.h"
#include "model/details/detailvalue.h"
#include "platform/com/bstr.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

namespace {

struct PseudoField {
    std::string_view name;
    int special;
};

// Searched in this order.
constexpr PseudoField kPseudoFields[] = {
    {"name", SpecialWholeName},        {"firstname", SpecialFirstName},
    {"first-name", SpecialFirstName},  {"surname", SpecialLastName},
    {"lastname", SpecialLastName},     {"last-name", SpecialLastName},
    {"middlename", SpecialMiddleName}, {"middle-name", SpecialMiddleName},
    {"birthdate", SpecialBirthdate},   {"birthday", SpecialBirthdate},
    {"unique", SpecialUnique},         {"order", SpecialOrder},
    {"password", SpecialPassword},     {"email", SpecialEmail},
    {"e-mail", SpecialEmail},          {"sort", SpecialSort},
    {"height", SpecialHeight},
};
static_assert(
    [] {
        for (const PseudoField &pseudo : kPseudoFields)
            if (pseudo.name.empty() || pseudo.name[0] < 'a' || pseudo.name[0] > 'z')
                return false;
        return true;
    }(),
    "a reference's first unit is folded to lower case and compared with the pseudo name's");

// Where an unquoted reference ends, as a table over ASCII (every delimiter is ASCII).
constexpr std::u16string_view kNameDelimiters = u" !~@#$%^&()[]{}\\|:;,.<>?/+\r\n";
constexpr char16_t kAsciiEnd = 0x80;
constexpr auto kIsNameDelimiter = [] {
    std::array<bool, kAsciiEnd> table{};
    for (const char16_t ch : kNameDelimiters)
        table[ch] = true;
    return table;
}();

const CString kListAll = u"@<>[, ]";

// Whether the two ids are the same text, without a call into Qt: the ids compared are short.
bool SameId(const CString &a, const CString &b)
{
    const QString &x = a.qstring(), &y = b.qstring();
    return x.size() == y.size() && std::memcmp(x.constData(), y.constData(), size_t(x.size()) * sizeof(QChar)) == 0;
}

// The text of a value of the field as its type holds it, appended; nothing for an empty value. A
// text field's text value goes in from its own characters, without a text made in between.
void AppendFieldValue(QString &out, const CDetailsField &field, const VARIANT &value)
{
    if (value.vt == VT_EMPTY)
        return;
    if (field.type == DetailText && value.vt == VT_BSTR)
        out.append(reinterpret_cast<const QChar *>(value.bstrVal), int(SysStringLen(value.bstrVal)));
    else
        out += DetailValueToText(ConvertDetailValue(value, field.type)).qstring();
}

CString Initial(const CString &name)
{
    return name.IsEmpty() ? CString() : name.Left(1);
}

// What a reference to no field of the set stands for.
enum class Fallback { Error, FirstName, LastName, MiddleName, FirstInitial, LastInitial, MiddleInitial, NameText, KeyText };

constexpr size_t kNoPlace = size_t(-1);

struct ResolvedReference {
    DetailFieldRef ref;
    Fallback fallback = Fallback::Error;
    // Where the field's value is first looked for among an object's values (see valueOf).
    size_t likelyPlace = kNoPlace;
};

// What a reference gives: a text, nothing (an empty or graphic value), or an error (no such field).
enum class ReferenceResult { Text, Empty, Error };

// The reference after the "@" at `at`; `next` is set to where reading goes on.
CString ReadReference(const CString &text, int at, bool &quoted, int &next)
{
    const char16_t opening = text[at + 1];
    if (opening == u'"' || opening == u'<') {
        quoted = true;
        const int close = text.Find(opening == u'"' ? u'"' : u'>', at + 2);
        const int end = close < 0 ? text.GetLength() : close;
        next = close < 0 ? end : close + 1;
        return text.Mid(at + 2, end - at - 2);
    }
    quoted = false;
    int end = at + 1;
    while (end < text.GetLength() && !(text[end] < kAsciiEnd && kIsNameDelimiter[text[end]]))
        ++end;
    next = end;
    return text.Mid(at + 1, end - at - 1);
}

// A unit case-folded as QString's comparison folds it; ASCII without a call into Qt.
uint foldedUnit(char16_t unit)
{
    if (unit < kAsciiEnd)
        return unit >= u'A' && unit <= u'Z' ? uint(unit - u'A' + u'a') : uint(unit);
    return QChar::toCaseFolded(uint(unit));
}

} // namespace

bool SameLengthNameIs(const CString &name, std::string_view candidate)
{
    // Compared in place: a text made for the name would cost more than the lookup. The first units,
    // folded as the comparison folds them, turn most candidates away before it starts.
    if (size_t(name.GetLength()) != candidate.size())
        return false;
    if (!candidate.empty() && foldedUnit(name[0]) != foldedUnit(static_cast<unsigned char>(candidate[0])))
        return false;
    // ASCII units fold alone, as the comparison folds them: names, which are ASCII, are compared
    // here; from the first other unit on the comparison decides.
    const QChar *units = name.qstring().constData();
    for (size_t i = 1; i < candidate.size(); ++i) {
        const char16_t unit = units[i].unicode();
        const auto wanted = static_cast<unsigned char>(candidate[i]);
        if (unit >= kAsciiEnd || wanted >= kAsciiEnd)
            return name.qstring().compare(QLatin1String(candidate.data(), int(candidate.size())),
                                          Qt::CaseInsensitive) == 0;
        if (foldedUnit(unit) != foldedUnit(wanted))
            return false;
    }
    return true;
}

DetailFieldRef ResolveDetailField(const CString &reference, bool quoted, const CDetailsFields &fields)
{
    DetailFieldRef ref;
    if (!quoted) {
        // The pseudo names are lower-case ASCII: the reference's length and folded first unit, read
        // once, turn nearly all of them away without a comparison.
        const size_t length = size_t(reference.GetLength());
        const uint first = length == 0 ? 0 : foldedUnit(reference[0]);
        for (const PseudoField &pseudo : kPseudoFields)
            if (length == pseudo.name.size() && first == uint(pseudo.name[0]) &&
                SameLengthNameIs(reference, pseudo.name)) {
                ref.special = pseudo.special;
                break;
            }
        if (ref.special != SpecialNone && fields.ContainsNumber(ref.special)) {
            ref.field = &fields.LookupNumber(ref.special);
            ref.id = ref.field->id;
            return ref;
        }
    }
    if (const CDetailsField *named = fields.FindKey(reference)) {
        ref.field = named;
        ref.id = named->id;
    }
    return ref;
}

namespace {

ResolvedReference resolveReference(const CString &reference, bool quoted, const CDetailsFields &fields)
{
    ResolvedReference resolved{ResolveDetailField(reference, quoted, fields)};
    if (resolved.ref.field)
        return resolved;
    switch (resolved.ref.special) {
    case SpecialFirstName:
        resolved.fallback = Fallback::FirstName;
        return resolved;
    case SpecialLastName:
        resolved.fallback = Fallback::LastName;
        return resolved;
    case SpecialMiddleName:
        resolved.fallback = Fallback::MiddleName;
        return resolved;
    case SpecialNone:
        if (SameLengthNameIs(reference, "firstinitial"))
            resolved.fallback = Fallback::FirstInitial;
        else if (SameLengthNameIs(reference, "lastinitial"))
            resolved.fallback = Fallback::LastInitial;
        else if (SameLengthNameIs(reference, "middleinitial"))
            resolved.fallback = Fallback::MiddleInitial;
        if (resolved.fallback != Fallback::Error)
            return resolved;
        break;
    }
    if (SameLengthNameIs(reference, "name"))
        resolved.fallback = Fallback::NameText;
    else if (SameLengthNameIs(reference, "key"))
        resolved.fallback = Fallback::KeyText;
    return resolved;
}

// The value of the reference's field. Values are held in id order, which is most often the
// fields' order too: the entry at the likely place is taken when it has the field's id, else the
// value is looked up.
const VARIANT &valueOf(const ResolvedReference &resolved, const CDetailsValues &values)
{
    if (resolved.likelyPlace < size_t(values.GetCount())) {
        const CDetailsValues::Entry &entry = values.begin()[std::ptrdiff_t(resolved.likelyPlace)];
        if (SameId(entry.first, resolved.ref.id))
            return entry.second;
    }
    return values.Get(resolved.ref.id);
}

// Appends the text the reference gives for the object, and tells what it gave.
ReferenceResult appendReference(QString &out, const ResolvedReference &resolved, const CDetailsFields &fields,
                                const CDetailsValues &values, const CString *nameText, const CString *keyText)
{
    if (resolved.ref.field) {
        const CDetailsField &field = *resolved.ref.field;
        const VARIANT &value = valueOf(resolved, values);
        if (field.type == DetailGraphic || value.vt == VT_EMPTY)
            return ReferenceResult::Empty;
        AppendFieldValue(out, field, value);
        return ReferenceResult::Text;
    }
    const CString *given = nullptr;
    switch (resolved.fallback) {
    case Fallback::FirstName:
        out += GetFirstName(fields, values).qstring();
        return ReferenceResult::Text;
    case Fallback::LastName:
        out += GetLastName(fields, values).qstring();
        return ReferenceResult::Text;
    case Fallback::MiddleName:
        out += GetMiddleName(fields, values).qstring();
        return ReferenceResult::Text;
    case Fallback::FirstInitial:
        out += Initial(GetFirstName(fields, values)).qstring();
        return ReferenceResult::Text;
    case Fallback::LastInitial:
        out += Initial(GetLastName(fields, values)).qstring();
        return ReferenceResult::Text;
    case Fallback::MiddleInitial:
        out += Initial(GetMiddleName(fields, values)).qstring();
        return ReferenceResult::Text;
    case Fallback::NameText:
        given = nameText;
        break;
    case Fallback::KeyText:
        given = keyText;
        break;
    case Fallback::Error:
        break;
    }
    if (!given)
        return ReferenceResult::Error;
    out += given->qstring();
    return ReferenceResult::Text;
}

} // namespace

Variant GetFieldText(const CString &reference, bool quoted, const CDetailsFields &fields, const CDetailsValues &values,
                     const CString *nameText, const CString *keyText)
{
    const ResolvedReference resolved = resolveReference(reference, quoted, fields);
    // A text field's text value is answered as it is stored, without a text made in between.
    if (resolved.ref.field && resolved.ref.field->type == DetailText) {
        const VARIANT &stored = values.Get(resolved.ref.id);
        if (stored.vt == VT_BSTR && stored.bstrVal) // a null string would come out empty
            return Variant(stored);
    }
    QString text;
    switch (appendReference(text, resolved, fields, values, nameText, keyText)) {
    case ReferenceResult::Text:
        return Variant(CString(text));
    case ReferenceResult::Empty:
        return Variant();
    case ReferenceResult::Error:
        break;
    }
    return Variant::fromError(E_INVALIDARG);
}

namespace {

// The place of the field in the set's order, or kNoPlace for none.
size_t fieldPlace(const CDetailsField *field, const CDetailsFields &fields)
{
    for (int i = 0; field && i < fields.GetCount(); ++i)
        if (&fields.GetAt(i) == field)
            return size_t(i);
    return kNoPlace;
}

} // namespace

struct DetailsTextTemplate::Part {
    enum Kind { Literal, Reference, Choice };
    Kind kind = Literal;
    CString text;                            // a literal
    ResolvedReference reference;             // a reference
    std::vector<DetailsTextTemplate> choice; // "{a|b|c}": a, b and c
};

DetailsTextTemplate::DetailsTextTemplate(const CString &text, const CDetailsFields &fields) : m_fields(&fields)
{
    if (text == kListAll) {
        m_listAll = true;
        return;
    }
    CString literal;
    const auto endLiteral = [&] {
        if (literal.IsEmpty())
            return;
        Part part;
        part.text = literal;
        m_parts.push_back(std::move(part));
        literal = CString();
    };
    const int length = text.GetLength();
    for (int i = 0; i < length;) {
        const char16_t ch = text[i];
        const char16_t following = i + 1 < length ? text[i + 1] : u'\0';
        if (ch == u'{' && following == u'{') {
            literal += u'{';
            i += 2;
        } else if (ch == u'{') {
            const int close = text.Find(u'}', i + 1);
            if (close < 0) {
                literal += u'{';
                ++i;
                continue;
            }
            // The choice's text splits into the test, the text when the test gives something, and
            // the rest, taken as it stands; none of them sees the name and key texts.
            CString choice = text.Mid(i + 1, close - i - 1);
            const CString test = NextCsvField(choice, u'|');
            const CString then = NextCsvField(choice, u'|');
            endLiteral();
            Part part;
            part.kind = Part::Choice;
            part.choice.emplace_back(test, fields);
            part.choice.emplace_back(then, fields);
            part.choice.emplace_back(choice, fields);
            m_parts.push_back(std::move(part));
            i = close + 1;
        } else if (ch == u'@' && i + 1 == length) {
            ++i;
        } else if (ch == u'@' && following == u'@') {
            literal += u'@';
            i += 2;
        } else if (ch == u'@') {
            bool quoted;
            const CString reference = ReadReference(text, i, quoted, i);
            if (reference.IsEmpty())
                continue;
            endLiteral();
            Part part;
            part.kind = Part::Reference;
            part.reference = resolveReference(reference, quoted, fields);
            part.reference.likelyPlace = fieldPlace(part.reference.ref.field, fields);
            m_parts.push_back(std::move(part));
        } else {
            literal += ch;
            ++i;
        }
    }
    endLiteral();
}

DetailsTextTemplate::~DetailsTextTemplate() = default;
DetailsTextTemplate::DetailsTextTemplate(DetailsTextTemplate &&) noexcept = default;
DetailsTextTemplate &DetailsTextTemplate::operator=(DetailsTextTemplate &&) noexcept = default;

CString DetailsTextTemplate::Expand(const CDetailsValues &values, const CString *nameText, const CString *keyText) const
{
    QString out;
    AppendTo(out, values, nameText, keyText);
    return CString(out);
}

void DetailsTextTemplate::AppendTo(QString &out, const CDetailsValues &values, const CString *nameText,
                                   const CString *keyText) const
{
    const CDetailsFields &fields = *m_fields;
    const int start = out.size();
    if (m_listAll) {
        // The values are held in id order, which is most often the fields' order too: the next
        // value is taken when it has the field's id, else the field's value is looked up.
        if (nameText)
            out += nameText->qstring();
        auto entry = values.begin();
        for (int i = 0; i < fields.GetCount(); ++i) {
            if (out.size() > start)
                out += QLatin1String(", ");
            const CDetailsField &field = fields.GetAt(i);
            const bool next = entry != values.end() && SameId(entry->first, field.id);
            AppendFieldValue(out, field, next ? (entry++)->second : values.Get(field.id));
        }
        return;
    }
    for (const Part &part : m_parts) {
        switch (part.kind) {
        case Part::Literal:
            out += part.text.qstring();
            break;
        case Part::Reference:
            appendReference(out, part.reference, fields, values, nameText, keyText);
            break;
        case Part::Choice: {
            // The test is expanded in place and taken back.
            const int test = out.size();
            part.choice[0].AppendTo(out, values);
            const bool empty = out.size() == test;
            out.truncate(test);
            part.choice[empty ? 2 : 1].AppendTo(out, values);
            break;
        }
        }
    }
}

bool DetailsTextTemplate::RefersTo(const CString &fieldId) const
{
    if (m_listAll)
        return true;
    for (const Part &part : m_parts) {
        if (part.kind == Part::Reference && part.reference.ref.field && part.reference.ref.id == fieldId)
            return true;
        for (const DetailsTextTemplate &choice : part.choice)
            if (choice.RefersTo(fieldId))
                return true;
    }
    return false;
}

CString FormatDetailsText(const CString &text, const CDetailsFields &fields, const CDetailsValues &values)
{
    return DetailsTextTemplate(text, fields).Expand(values);
}

CString FormatDetailsTextEx(const CString &text, const CDetailsFields &fields, const CDetailsValues &values,
                            const CString &nameText, const CString &keyText)
{
    return DetailsTextTemplate(text, fields).Expand(values, &nameText, &keyText);
}

bool GetDetailValueByName(const CDetails &details, const CString &reference, bool quoted, VARIANT &value)
{
    const DetailFieldRef ref = ResolveDetailField(reference, quoted, details.fields);
    if (!ref.field)
        return false;
    const VARIANT &stored = details.values.Get(ref.id);
    if (stored.vt != VT_EMPTY)
        VariantCopy(&value, &stored);
    return true;
}

bool GetDetailTextByName(const CDetails &details, const CString &reference, bool quoted, VARIANT &value)
{
    Variant text = GetFieldText(reference, quoted, details.fields, details.values, nullptr, nullptr);
    if (text.vt == VT_ERROR)
        return false;
    if (text.vt != VT_EMPTY) {
        VariantClear(&value);
        value = text.detach();
    }
    return true;
}
