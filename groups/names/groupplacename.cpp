#include "groups/names/groupplacename.h"

#include "document/document.h"

#include <algorithm>

namespace {

// The fields a names format reaches the place's prefix and suffix by, true for the suffix.
constexpr std::pair<const char16_t *, bool> kPlaceFields[] = {
    {u"name-prefix", false}, {u"name-suffix", true}, {u"{prefix}", false}, {u"{suffix}", true}};

// Starts reading the text's characters.
void prefetchText(const CString &text)
{
    __builtin_prefetch(text.qstring().constData());
}

} // namespace

GroupPlaceNamer::GroupPlaceNamer(CTheDocument &document, const CString &nameFormat)
    : m_document(document), m_fields(*document.GetItemDetailFields())
{
    if (nameFormat.IsEmpty()) {
        // No name text is given, so "@name" gives text only through a field that answers it.
        if (ResolveDetailField(CString(u"name"), false, m_fields).field)
            m_name.emplace(CString(u"@name"), m_fields);
        m_firstAndLast.emplace(CString(u"@firstname @lastname"), m_fields);
        return;
    }
    // Each added only when the job has no field of that name.
    for (const auto &[name, suffix] : kPlaceFields) {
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
    // Only the added fields the format refers to are given each place's texts: setting a value
    // copies the subject's values.
    m_added.erase(std::remove_if(m_added.begin(), m_added.end(),
                                 [this](const auto &added) { return !m_format->RefersTo(added.first); }),
                  m_added.end());
}

std::optional<CDetailsValues> GroupPlaceNamer::subjectDetails(const CString &subjectId) const
{
    // One look-up for a subject the job has: a store raises for a subject it does not have, or
    // answers it without values. The answer is taken over as it comes: no empty values are made
    // first to be replaced (each costs two atomic counts).
    FoundDetails found;
    try {
        found.emplace(m_document.GetItemDetails(subjectId));
    } catch (...) {
        if (m_document.ItemExists(subjectId))
            throw;
        return std::nullopt;
    }
    if (found->IsEmpty() && !m_document.ItemExists(subjectId))
        return std::nullopt;
    return found;
}

CString GroupPlaceNamer::Name(const CGroupNames::POSITION &position) const
{
    if (position.Type == CGroupNames::POSITION::TypeText)
        return position.Text;
    QString name;
    AppendName(position, name);
    return CString(name);
}

GroupPlaceNamer::FoundDetails GroupPlaceNamer::placeDetails(const CGroupNames::POSITION &position) const
{
    if (position.Type != CGroupNames::POSITION::TypeSubject || position.SubjectKey.IsEmpty())
        return std::nullopt;
    return subjectDetails(position.SubjectKey);
}

void GroupPlaceNamer::AppendName(const CGroupNames::POSITION &position, QString &out) const
{
    FoundDetails found = placeDetails(position);
    appendName(position, found, out);
}

void GroupPlaceNamer::AppendNames(const std::vector<CGroupNames::POSITION> &places, QLatin1String separator,
                                  QString &out) const
{
    // Each pass only starts the reads the next one makes, so that they overlap.
    for (const CGroupNames::POSITION &place : places)
        prefetchText(place.SubjectKey);
    std::vector<FoundDetails> found;
    found.reserve(places.size());
    for (const CGroupNames::POSITION &place : places) {
        found.push_back(placeDetails(place));
        if (found.back() && !found.back()->IsEmpty())
            __builtin_prefetch(&*found.back()->begin());
    }
    for (const FoundDetails &values : found) {
        if (!values)
            continue;
        for (const CDetailsValues::Entry &entry : *values) {
            prefetchText(entry.first);
            if (entry.second.vt == VT_BSTR)
                __builtin_prefetch(entry.second.bstrVal);
        }
    }
    for (size_t i = 0; i < places.size(); ++i) {
        if (i > 0)
            out += separator;
        appendName(places[i], found[i], out);
    }
}

void GroupPlaceNamer::appendName(const CGroupNames::POSITION &position, FoundDetails &found, QString &out) const
{
    if (position.Type == CGroupNames::POSITION::TypeText) {
        out += position.Text.qstring();
        return;
    }
    if (!found)
        return;
    CDetailsValues &values = *found;
    if (m_format) {
        for (const auto &[id, suffix] : m_added)
            values.Set(id, Variant(suffix ? position.Suffix : position.Prefix));
        m_format->AppendTo(out, values);
        return;
    }
    // Each part appended on its own: a joined text would be made for every name.
    if (!position.Prefix.IsEmpty()) {
        out += position.Prefix.qstring();
        out += QLatin1Char(' ');
    }
    const int name = out.size();
    if (m_name)
        m_name->AppendTo(out, values);
    if (out.size() == name)
        m_firstAndLast->AppendTo(out, values);
    if (!position.Suffix.IsEmpty()) {
        out += QLatin1Char(' ');
        out += position.Suffix.qstring();
    }
}

CString GroupPlaceName(CTheDocument &document, const CGroupNames::POSITION &position, const CString &nameFormat)
{
    return GroupPlaceNamer(document, nameFormat).Name(position);
}
