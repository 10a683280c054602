/*
 * Looks up entries by identity or by name, first by scanning and later from hash maps. Each scan
 * adds its steps to a Lazy counter, and the lookup that makes the counter due builds the map for
 * the ones after it. The maps hold positions in a list owned by the caller, who must report each
 * change through appended, replaced or dropped, or lookups return stale positions.
 */
#include "imaging/src/designs/entryindex.h"

#include "platform/com/bstr.h"

namespace imaging {

namespace {

// Below this many entries a scan costs less than hashing the key.
constexpr size_t kIndexedFrom = 16;

} // namespace

// With 20 entries, scans of 8, 5 and 7 steps add up to 20, so the third makes the map due. A list
// of 15 is not indexed however often it is scanned.
bool EntryIndex::Lazy::due(size_t steps, size_t count)
{
    scanned += steps;
    return count >= kIndexedFrom && scanned >= count;
}

void EntryIndex::Lazy::reset()
{
    built = false;
    scanned = 0;
}

std::optional<size_t> EntryIndex::byIdentity(const DocumentEntries &entries, IUnknown *identity)
{
    if (m_identityState.built) {
        const auto found = m_identities.find(identity);
        return found == m_identities.end() ? std::nullopt : std::optional<size_t>(found->second);
    }
    std::optional<size_t> position;
    size_t steps = 0;
    while (steps < entries.size() && !position) {
        if (entries[steps].identity == identity)
            position = steps;
        ++steps;
    }
    // A miss scans the whole list, so on a list long enough to index it makes the map due at once.
    if (m_identityState.due(steps, entries.size()))
        buildIdentities(entries);
    return position;
}

std::optional<size_t> EntryIndex::byName(const DocumentEntries &entries, const QString &name)
{
    if (m_nameState.built) {
        auto found = m_names.constFind(name);
        if (found != m_names.constEnd())
            return *found;
        found = m_keyTexts.constFind(name);
        return found == m_keyTexts.constEnd() ? std::nullopt : std::optional<size_t>(*found);
    }
    std::optional<size_t> position;
    size_t steps = 0;
    for (size_t i = 0; i < entries.size() && !position; ++i, ++steps) {
        if (entries[i].name == name)
            position = i;
    }
    // Key texts are tried only after every name has failed, so a name at a high position beats a
    // key text at a low one. The maps are asked in the same order.
    for (size_t i = 0; i < entries.size() && !position; ++i, ++steps) {
        const Variant &key = entries[i].key;
        if (key.vt == VT_BSTR && BstrToQString(key.bstrVal) == name)
            position = i;
    }
    if (m_nameState.due(steps, entries.size()))
        buildNames(entries);
    return position;
}

void EntryIndex::buildIdentities(const DocumentEntries &entries)
{
    m_identities.clear();
    m_identities.reserve(entries.size());
    m_repeatedItem = false;
    for (size_t i = 0; i < entries.size(); ++i)
        addIdentity(entries[i], i);
    m_identityState.built = true;
}

void EntryIndex::buildNames(const DocumentEntries &entries)
{
    m_names.clear();
    m_keyTexts.clear();
    for (size_t i = 0; i < entries.size(); ++i)
        addName(entries[i], i);
    m_nameState.built = true;
}

void EntryIndex::addIdentity(const DocumentEntry &entry, size_t position)
{
    // An item held twice keeps its lowest position.
    if (!m_identities.emplace(entry.identity, position).second)
        m_repeatedItem = true;
}

void EntryIndex::addName(const DocumentEntry &entry, size_t position)
{
    // QHash::insert would overwrite the position already stored; the check keeps the first one,
    // which is the lowest because positions arrive in rising order.
    if (!m_names.contains(entry.name))
        m_names.insert(entry.name, position);
    if (entry.key.vt == VT_BSTR) {
        const QString text = BstrToQString(entry.key.bstrVal);
        if (!m_keyTexts.contains(text))
            m_keyTexts.insert(text, position);
    }
}

void EntryIndex::appended(const DocumentEntries &entries)
{
    // Call this after the entry is in the list: on an empty list the subtraction would wrap.
    const size_t last = entries.size() - 1;
    if (m_identityState.built)
        addIdentity(entries[last], last);
    if (m_nameState.built)
        addName(entries[last], last);
}

void EntryIndex::replaced(size_t position, IUnknown *original, IUnknown *replacement)
{
    if (!m_identityState.built || original == replacement)
        return;
    // Without repeats, the original has a single position and its key can simply be exchanged. If
    // the replacement already sits elsewhere, emplace fails and the map is dropped below.
    if (!m_repeatedItem) {
        m_identities.erase(original);
        if (m_identities.emplace(replacement, position).second)
            return;
    }
    // The lowest position of an item held twice is not known here: the next lookup scans.
    m_identities.clear();
    m_identityState.reset();
}

void EntryIndex::dropped()
{
    if (m_identityState.built)
        m_identities.clear();
    if (m_nameState.built) {
        m_names.clear();
        m_keyTexts.clear();
    }
    m_identityState.reset();
    m_nameState.reset();
}

} // namespace imaging
