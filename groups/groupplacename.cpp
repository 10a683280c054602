/*
 * Makes the text shown for one position of a group's names. The constructor prepares either the
 * default formats or the caller's own format, and Name then picks by the position's type, fetches
 * the subject's details and expands the prepared format with them. A namer can serve many
 * positions, since the prefix and suffix are supplied anew for each.
 */
#include "groups/groupplacename.h"

#include "document/document.h"

namespace {

// The fields a names format reaches the place's prefix and suffix by, true for the suffix.
constexpr std::pair<const char16_t *, bool> kPlaceFields[] = {
    {u"name-prefix", false}, {u"name-suffix", true}, {u"{prefix}", false}, {u"{suffix}", true}};

CString joined(const CString &prefix, const CString &name, const CString &suffix)
{
    CString text = name;
    if (!prefix.IsEmpty())
        text = prefix + CString(u" ") + text;
    if (!suffix.IsEmpty())
        text = text + CString(u" ") + suffix;
    return text;
}

} // namespace

// Without a format m_format stays unset, which is how Name recognises the default way.
GroupPlaceNamer::GroupPlaceNamer(CTheDocument &document, const CString &nameFormat)
    : m_document(document), m_fields(*document.GetItemDetailFields())
{
    if (nameFormat.IsEmpty()) {
        m_name.emplace(CString(u"@name"), m_fields);
        m_firstAndLast.emplace(CString(u"@firstname @lastname"), m_fields);
        return;
    }
    // Each added only when the job has no field of that name.
    for (const auto &[name, suffix] : kPlaceFields) {
        // A job's own field of the same name wins, and as it is not entered in m_added, Name
        // leaves its value alone.
        if (m_fields.ContainsKey(CString(name)))
            continue;
        CDetailsField field;
        field.id = CString(name);
        field.name = field.id;
        field.type = DetailText;
        m_fields.Add(field);
        m_added.emplace_back(field.id, suffix);
    }
    m_format.emplace(nameFormat, m_fields);
}

std::optional<CDetailsValues> GroupPlaceNamer::subjectDetails(const CString &subjectId) const
{
    // One look-up for a subject the job has: a store raises for a subject it does not have, or
    // answers it without values.
    CDetailsValues values;
    try {
        values = m_document.GetItemDetails(subjectId);
    } catch (...) {
        if (m_document.ItemExists(subjectId))
            throw;
        return std::nullopt;
    }
    // A subject that exists but has no values still goes on to be expanded.
    if (values.IsEmpty() && !m_document.ItemExists(subjectId))
        return std::nullopt;
    return values;
}

CString GroupPlaceNamer::Name(const CGroupNames::POSITION &position) const
{
    // A text position gives its text alone, without prefix or suffix.
    if (position.Type == CGroupNames::POSITION::TypeText)
        return position.Text;
    if (position.Type != CGroupNames::POSITION::TypeSubject || position.SubjectKey.IsEmpty())
        return CString();
    std::optional<CDetailsValues> found = subjectDetails(position.SubjectKey);
    if (!found)
        return CString();
    CDetailsValues &values = *found;
    if (!m_format) {
        CString name = m_name->Expand(values);
        if (name.IsEmpty())
            name = m_firstAndLast->Expand(values);
        // Prefix "Dr", name "Ann Lee" and no suffix give "Dr Ann Lee".
        return joined(position.Prefix, name, position.Suffix);
    }
    // With a caller's format the prefix and suffix appear just where the format names them;
    // nothing is joined on afterwards.
    for (const auto &[id, suffix] : m_added)
        values.Set(id, Variant(suffix ? position.Suffix : position.Prefix));
    return m_format->Expand(values);
}

// Prepares the fields and formats for a single name, so a loop over positions does better to keep
// one GroupPlaceNamer.
CString GroupPlaceName(CTheDocument &document, const CGroupNames::POSITION &position, const CString &nameFormat)
{
    return GroupPlaceNamer(document, nameFormat).Name(position);
}
