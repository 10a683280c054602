/*
 * A name part is found in two steps: findPart works out from the field set which field ids can
 * supply it, and readPart takes the text from an object's values by those ids. NameParts keeps the
 * result of the first step for many objects, while GetFirstName, GetLastName and GetMiddleName run
 * both steps on each call. The e-mail, id, height and sort functions go through FindField, where a
 * role beats a name, and through Guarded, which turns an exception into an empty text; the
 * name-part functions let one through.
 */
#include "model/details/detailsnames.h"

#include "model/details/detailvalue.h"

#include <QStringList>
#include <initializer_list>
#include <optional>

namespace {

// The first field with one of the names (ASCII, compared as they are, without a text made of each).
const CDetailsField *FindNamed(const CDetailsFields &fields, std::initializer_list<const char *> names)
{
    // The set's order decides, not the order of the names: with a field "unique" ahead of a field
    // "id", the names {"id", "unique"} find "unique". The result points into the set and must not
    // outlive it.
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField &field = fields.GetAt(i);
        for (const char *name : names)
            if (field.name.qstring().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return &field;
    }
    return nullptr;
}

// The field with the special role, else the first field with one of the names.
const CDetailsField *FindField(const CDetailsFields &fields, int special, std::initializer_list<const char *> names)
{
    return fields.ContainsNumber(special) ? &fields.LookupNumber(special) : FindNamed(fields, names);
}

CString FieldId(const CDetailsField *field)
{
    return field ? field->id : CString();
}

CString ValueText(const CDetailsValues &values, const CDetailsField &field)
{
    return DetailValueToText(values.Get(field.id));
}

// Each list is initialised straight from its braces, so the array behind it lives as long as the
// list; copies of the list share that array.
const std::initializer_list<const char *> kFirstNames{"firstname", "first name"};
const std::initializer_list<const char *> kLastNames{"lastname", "last name", "surname"};
const std::initializer_list<const char *> kMiddleNames{"middlename", "middle name"};
const CString kNameKey(u"name");

// The part of the name in the field's value; nothing when the value does not split.
std::optional<CString> PartOfName(const CDetailsValues &values, const CString &fieldId, NameParts::Part part)
{
    // SplitFullName appends to the middle name, so it has to start empty. "Ann Lee" splits without
    // a middle name and gives an empty text rather than nullopt, which ends the search in
    // readPart.
    CString first, middle, last;
    if (!SplitFullName(DetailValueToText(values.Get(fieldId)), first, middle, last))
        return std::nullopt;
    return part == NameParts::Part::First ? first : part == NameParts::Part::Middle ? middle : last;
}

// The part from its own field, else split from the whole-name field, else from a field of one of
// the names, else split from the field named "name".
NameParts::Source findPart(const CDetailsFields &fields, int special, std::initializer_list<const char *> names)
{
    NameParts::Source source;
    // A field with the part's role settles the matter: the other places stay unset, so an empty
    // value in it gives an empty part with no fallback.
    if (fields.ContainsNumber(special)) {
        source.own = fields.LookupNumber(special).id;
        return source;
    }
    if (fields.ContainsNumber(SpecialWholeName))
        source.whole = fields.LookupNumber(SpecialWholeName).id;
    // The whole-name field and a named field can both be set, because whether the whole name
    // splits is known only for each object's value. The field "name" is noted only when no named
    // field exists.
    if (const CDetailsField *named = FindNamed(fields, names))
        source.named = named->id;
    else if (fields.ContainsKey(kNameKey))
        source.nameField = fields.LookupKey(kNameKey).id;
    return source;
}

CString readPart(const NameParts::Source &source, const CDetailsValues &values, NameParts::Part part)
{
    if (source.own)
        return DetailValueToText(values.Get(*source.own));
    if (source.whole)
        if (const auto text = PartOfName(values, *source.whole, part))
            return *text;
    // Reached when there is no whole-name field or its value has fewer than two words. The text
    // counts as it is, even when empty.
    if (source.named)
        return DetailValueToText(values.Get(*source.named));
    if (source.nameField)
        if (const auto text = PartOfName(values, *source.nameField, part))
            return *text;
    return CString();
}

// The finder's text; a failure inside it gives an empty text.
template <class F> CString Guarded(F find)
{
    try {
        return find();
    } catch (...) {
        // A name part that cannot be read is empty, as one that is not there.
        return CString();
    }
}

} // namespace

// Ids are kept rather than pointers into the set, so later changes to the fields are not seen;
// build a new object after one.
NameParts::NameParts(const CDetailsFields &fields)
    : m_first(findPart(fields, SpecialFirstName, kFirstNames)),
      m_middle(findPart(fields, SpecialMiddleName, kMiddleNames)), m_last(findPart(fields, SpecialLastName, kLastNames))
{
}

CString NameParts::First(const CDetailsValues &values) const
{
    return readPart(m_first, values, Part::First);
}

CString NameParts::Middle(const CDetailsValues &values) const
{
    return readPart(m_middle, values, Part::Middle);
}

CString NameParts::Last(const CDetailsValues &values) const
{
    return readPart(m_last, values, Part::Last);
}

CString GetFirstName(const CDetailsFields &fields, const CDetailsValues &values)
{
    return readPart(findPart(fields, SpecialFirstName, kFirstNames), values, NameParts::Part::First);
}

CString GetLastName(const CDetailsFields &fields, const CDetailsValues &values)
{
    return readPart(findPart(fields, SpecialLastName, kLastNames), values, NameParts::Part::Last);
}

CString GetMiddleName(const CDetailsFields &fields, const CDetailsValues &values)
{
    return readPart(findPart(fields, SpecialMiddleName, kMiddleNames), values, NameParts::Part::Middle);
}

// Every field a name part may be read from, whichever of them it is read from for given fields.
std::vector<CString> GetNameSourceFields(const CDetailsFields &fields)
{
    // An id can appear more than once: a field with the first-name role that is also named
    // "firstname" is added by both loops.
    std::vector<CString> ids;
    for (const int special : {SpecialFirstName, SpecialMiddleName, SpecialLastName, SpecialWholeName})
        if (fields.ContainsNumber(special))
            ids.push_back(fields.LookupNumber(special).id);
    for (const auto &names : {kFirstNames, kMiddleNames, kLastNames})
        if (const CDetailsField *named = FindNamed(fields, names))
            ids.push_back(named->id);
    if (fields.ContainsKey(kNameKey))
        ids.push_back(fields.LookupKey(kNameKey).id);
    return ids;
}

CString GetEmailField(const CDetailsFields &fields)
{
    return Guarded([&] { return FieldId(FindField(fields, SpecialEmail, {"email", "e-mail"})); });
}

CString GetIdField(const CDetailsFields &fields)
{
    return Guarded([&] { return FieldId(FindField(fields, SpecialUnique, {"id", "unique"})); });
}

CString GetHeightField(const CDetailsFields &fields)
{
    return Guarded([&] { return FieldId(FindField(fields, SpecialHeight, {"height"})); });
}

CString GetSortField(const CDetailsFields &fields)
{
    // With no names to try, FindNamed matches nothing, so a set without the sort role gives an
    // empty id.
    return Guarded([&] { return FieldId(FindField(fields, SpecialSort, {})); });
}

CString GetEmailText(const CDetailsFields &fields, const CDetailsValues &values)
{
    return Guarded([&] {
        // Role and names must stay the same as in GetEmailField, or the text would come from
        // another field than the id given there. GetIdText and GetIdField are tied in the same
        // way.
        const CDetailsField *field = FindField(fields, SpecialEmail, {"email", "e-mail"});
        return field ? ValueText(values, *field) : CString();
    });
}

CString GetIdText(const CDetailsFields &fields, const CDetailsValues &values)
{
    return Guarded([&] {
        const CDetailsField *field = FindField(fields, SpecialUnique, {"id", "unique"});
        return field ? ValueText(values, *field) : CString();
    });
}

bool SplitFullName(const CString &fullName, CString &first, CString &middle, CString &last)
{
    static const char16_t *const prefixes[] = {u"Mc", u"Mac", u"Le", u"La", u"Van", u"Der"};
    // Empty parts are dropped so that doubled, leading or trailing spaces do not count as words.
    QStringList words = fullName.qstring().split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2)
        return false;
    // Joins prefixes to the last name from the right: "Jan Van Der Berg" becomes "Jan", "Van",
    // "Der Berg", then "Jan", "Van Der Berg". Stopping at two words keeps a first name, so "Van
    // Dyke" alone gives first "Van" and last "Dyke".
    while (words.size() > 2) {
        const CString secondLast = words[words.size() - 2];
        bool prefix = false;
        for (const char16_t *p : prefixes)
            prefix = prefix || secondLast.CompareNoCase(p) == 0;
        if (!prefix)
            break;
        const QString last = words.takeLast();
        words.last() += u' ' + last;
    }
    first = words.first();
    last = words.last();
    // What lies between the first and last entries is the middle name: "Anna Maria Luisa Rossi"
    // gives "Maria Luisa".
    for (int i = 1; i + 1 < words.size(); ++i) {
        if (!middle.IsEmpty())
            middle += u' ';
        middle += CString(words[i]);
    }
    return true;
}

CString ToProperCase(const CString &text)
{
    QString out = text.qstring();
    const auto isLetter = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c.unicode() > 127 && c.isLetter());
    };
    for (int i = 0; i < out.size();) {
        if (!isLetter(out[i])) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < out.size() && isLetter(out[i])) {
            out[i] = out[i].toLower();
            ++i;
        }
        // Tested while the word is still all lower case, so this must come before its first letter
        // is raised. The length check keeps a bare "mc" from reaching past the word.
        if (i - start > 2 && out[start] == u'm' && out[start + 1] == u'c')
            out[start + 2] = out[start + 2].toUpper();
        out[start] = out[start].toUpper();
    }
    return CString(out);
}
