#include "model/details/detailstext.h"

#include "foundation/texthelpers.h"
#include "model/details/detailsnames.h"
#include "model/details/detailvalue.h"
#include "platform/bstr.h"

#include <array>
#include <string>
#include <string_view>

namespace {

struct PseudoField {
    const char *name;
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

// The text of a value of the field as its type holds it; empty for an empty value.
CString FieldValueText(const CDetailsField &field, const VARIANT &value)
{
    if (value.vt == VT_EMPTY)
        return CString();
    // A text field's text value is its own text: no converted copy.
    if (field.type == DetailText && value.vt == VT_BSTR)
        return BstrToCString(value.bstrVal);
    return DetailValueToText(ConvertDetailValue(value, field.type));
}

CString Initial(const CString &name)
{
    return name.IsEmpty() ? CString() : name.Left(1);
}

CString Expand(const CString &text, const CDetailsFields &fields, const CDetailsValues &values, const CString *nameText,
               const CString *keyText);

// The choice "a|b|c" (the text between the braces).
CString ExpandChoice(CString choice, const CDetailsFields &fields, const CDetailsValues &values)
{
    const CString first = NextCsvField(choice, u'|');
    const CString second = NextCsvField(choice, u'|');
    if (Expand(first, fields, values, nullptr, nullptr).IsEmpty())
        return Expand(choice, fields, values, nullptr, nullptr);
    return Expand(second, fields, values, nullptr, nullptr);
}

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

CString Expand(const CString &text, const CDetailsFields &fields, const CDetailsValues &values, const CString *nameText,
               const CString *keyText)
{
    if (text == kListAll) {
        // One text grown in place; a text field's text value goes in from its own characters. The
        // values are held in id order, which is most often the fields' order too: the next value
        // is taken when it has the field's id, else the field's value is looked up.
        QString out = nameText ? nameText->qstring() : QString();
        auto entry = values.begin();
        for (int i = 0; i < fields.GetCount(); ++i) {
            if (!out.isEmpty())
                out += QLatin1String(", ");
            const CDetailsField &field = fields.GetAt(i);
            const bool next = entry != values.end() && entry->first == field.id;
            const VARIANT &value = next ? (entry++)->second : values.Get(field.id);
            if (field.type == DetailText && value.vt == VT_BSTR)
                out.append(reinterpret_cast<const QChar *>(value.bstrVal), int(SysStringLen(value.bstrVal)));
            else
                out += FieldValueText(field, value).qstring();
        }
        return CString(out);
    }

    CString out;
    const int length = text.GetLength();
    for (int i = 0; i < length;) {
        const char16_t ch = text[i];
        const char16_t following = i + 1 < length ? text[i + 1] : u'\0';
        if (ch == u'{' && following == u'{') {
            out += u'{';
            i += 2;
        } else if (ch == u'{') {
            const int close = text.Find(u'}', i + 1);
            if (close < 0) {
                out += u'{';
                ++i;
            } else {
                out += ExpandChoice(text.Mid(i + 1, close - i - 1), fields, values);
                i = close + 1;
            }
        } else if (ch == u'@' && i + 1 == length) {
            ++i;
        } else if (ch == u'@' && following == u'@') {
            out += u'@';
            i += 2;
        } else if (ch == u'@') {
            bool quoted;
            const CString reference = ReadReference(text, i, quoted, i);
            if (!reference.IsEmpty()) {
                const Variant value = GetFieldText(reference, quoted, fields, values, nameText, keyText);
                if (value.vt == VT_BSTR)
                    out += BstrToCString(value.bstrVal);
            }
        } else {
            out += ch;
            ++i;
        }
    }
    return out;
}

} // namespace

DetailFieldRef ResolveDetailField(const CString &reference, bool quoted, const CDetailsFields &fields)
{
    DetailFieldRef ref;
    if (!quoted) {
        for (const PseudoField &pseudo : kPseudoFields)
            if (reference.GetLength() == int(std::char_traits<char>::length(pseudo.name)) &&
                reference.qstring().compare(QLatin1String(pseudo.name), Qt::CaseInsensitive) == 0) {
                ref.special = pseudo.special;
                break;
            }
        if (ref.special != SpecialNone && fields.ContainsNumber(ref.special)) {
            ref.field = &fields.LookupNumber(ref.special);
            ref.id = ref.field->id;
            return ref;
        }
    }
    if (fields.ContainsKey(reference)) {
        ref.field = &fields.LookupKey(reference);
        ref.id = ref.field->id;
    }
    return ref;
}

Variant GetFieldText(const CString &reference, bool quoted, const CDetailsFields &fields, const CDetailsValues &values,
                     const CString *nameText, const CString *keyText)
{
    const DetailFieldRef ref = ResolveDetailField(reference, quoted, fields);
    if (!ref.field) {
        switch (ref.special) {
        case SpecialFirstName:
            return Variant(GetFirstName(fields, values));
        case SpecialLastName:
            return Variant(GetLastName(fields, values));
        case SpecialMiddleName:
            return Variant(GetMiddleName(fields, values));
        case SpecialNone:
            if (reference.CompareNoCase(u"firstinitial") == 0)
                return Variant(Initial(GetFirstName(fields, values)));
            if (reference.CompareNoCase(u"lastinitial") == 0)
                return Variant(Initial(GetLastName(fields, values)));
            if (reference.CompareNoCase(u"middleinitial") == 0)
                return Variant(Initial(GetMiddleName(fields, values)));
            break;
        }
        if (nameText && reference.CompareNoCase(u"name") == 0)
            return Variant(*nameText);
        if (keyText && reference.CompareNoCase(u"key") == 0)
            return Variant(*keyText);
        return Variant::fromError(E_INVALIDARG);
    }
    const CDetailsField &field = *ref.field;
    const VARIANT &value = values.Get(ref.id);
    if (field.type == DetailGraphic || value.vt == VT_EMPTY)
        return Variant();
    return Variant(FieldValueText(field, value));
}

CString FormatDetailsText(const CString &text, const CDetailsFields &fields, const CDetailsValues &values)
{
    return Expand(text, fields, values, nullptr, nullptr);
}

CString FormatDetailsTextEx(const CString &text, const CDetailsFields &fields, const CDetailsValues &values,
                            const CString &nameText, const CString &keyText)
{
    return Expand(text, fields, values, &nameText, &keyText);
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
    const Variant text = GetFieldText(reference, quoted, details.fields, details.values, nullptr, nullptr);
    if (text.vt == VT_ERROR)
        return false;
    if (text.vt != VT_EMPTY)
        VariantCopy(&value, &text);
    return true;
}
