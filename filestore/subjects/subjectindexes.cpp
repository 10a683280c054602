/*
 * Keeps lookups that are built on demand and dropped when their inputs change. Name keys and the
 * name-part reader come from the caller on a miss and are then reused, while the id-text indexes
 * carry a stale flag that the next query acts on. Changes therefore only erase or mark, and the
 * cost of rebuilding falls on the following lookup.
 */
#include "filestore/subjects/subjectindexes.h"

#include <algorithm>

namespace gqv {

namespace {

bool knownLevel(int level)
{
    return level == SubjectIndexes::kSubjectLevel || level == SubjectIndexes::kFamilyLevel;
}

} // namespace

CString SubjectIndexes::NameKey(const CString &subjectId, const std::function<CString()> &make)
{
    const auto it = m_nameKeys.find(subjectId);
    if (it != m_nameKeys.end())
        return it->second;
    return m_nameKeys.emplace(subjectId, make()).first->second;
}

const NameParts &SubjectIndexes::SubjectNames(const CDetailsFields &fields)
{
    if (!m_subjectNames)
        m_subjectNames.emplace(fields);
    return *m_subjectNames;
}

std::vector<CString> SubjectIndexes::FindByIdText(int level, const CString &text,
                                                  const std::function<void(const AddEntry &)> &build)
{
    // Tested before the map access below, because operator[] would create an entry for an unknown
    // level.
    if (!knownLevel(level))
        return {};
    IdTextIndex &index = m_idTexts[level];
    if (index.stale) {
        index.ids.clear();
        build([&index](const CString &idText, const CString &id) { index.ids.emplace(idText, id); });
        // Cleared only after `build` returns, so if it throws, the next query empties the partial
        // entries and starts again.
        index.stale = false;
    }
    std::vector<CString> found;
    const auto [first, last] = index.ids.equal_range(text);
    for (auto it = first; it != last; ++it)
        found.push_back(it->second);
    return found;
}

bool SubjectIndexes::IsStale(int level) const
{
    const auto it = m_idTexts.find(level);
    return it == m_idTexts.end() || it->second.stale;
}

void SubjectIndexes::MarkStale(int level)
{
    if (knownLevel(level))
        m_idTexts[level].stale = true;
}

void SubjectIndexes::Reset()
{
    m_nameKeys.clear();
    m_nameSources.reset();
    m_subjectNames.reset();
    m_idTexts[kSubjectLevel] = IdTextIndex();
    // The family entries stay in memory, but the stale flag makes the next query clear them before
    // searching.
    MarkStale(kFamilyLevel);
}

void SubjectIndexes::Drop(const CString &subjectId)
{
    m_nameKeys.erase(subjectId);
    MarkStale(kSubjectLevel);
}

void SubjectIndexes::DropForField(const CString &subjectId, const CString &fieldId,
                                  const std::function<std::vector<CString>()> &nameSources)
{
    if (!m_nameSources)
        m_nameSources = nameSources();
    // A field outside the name sources leaves the key valid.
    if (std::find(m_nameSources->begin(), m_nameSources->end(), fieldId) != m_nameSources->end())
        m_nameKeys.erase(subjectId);
    MarkStale(kSubjectLevel);
}

} // namespace gqv
