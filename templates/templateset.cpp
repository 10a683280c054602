/*
 * Keeps template entries in a list that owns them, with indexes by key, folder and display name
 * that hold iterators into that list. List iterators survive the adding and removing of other
 * entries, so the indexes stay good as long as each change updates list and indexes together.
 * Requests look the key up, open the design through GetDesign if the entry has none yet, and ask
 * that design. Images take one more step through duplicate, which keeps callers from changing what
 * the design holds. Walks start with Begin or BeginFolder and go on with Next until the position
 * is no longer valid.
 */
#include "templates/templateset.h"

#include "foundation/errors/myexception.h"
#include "platform/com/comerror.h"

#include <tuple>

namespace {
[[noreturn]] void raiseSetFailure(HRESULT hr, const char *name, int line)
{
    throw CMyException(hr, name, "jzb/ostrel/designs", line);
}
} // namespace

// A default-constructed iterator has kind 0 and is not valid, so it raises E_HANDLE. Kind 0 reads
// the list position; kinds 1 and 2 go through an index.
CString CTemplateSet::Iterator::GetKey() const
{
    if (m_kind < 0 || m_kind > 2)
        raiseSetFailure(E_UNEXPECTED, "E_UNEXPECTED", __LINE__);
    if (!m_valid)
        raiseSetFailure(E_HANDLE, "E_HANDLE", __LINE__);
    return m_kind == 0 ? m_entry->key : m_index->second->key;
}

CTemplateSet::Entries::iterator CTemplateSet::find(const CString &key)
{
    const auto it = m_byKey.find(key);
    return it == m_byKey.end() ? m_entries.end() : it->second;
}

CTemplateSet::Entries::const_iterator CTemplateSet::find(const CString &key) const
{
    const auto it = m_byKey.find(key);
    return it == m_byKey.end() ? m_entries.cend() : Entries::const_iterator(it->second);
}

const CTemplateSet::Entry &CTemplateSet::entry(const CString &key) const
{
    const auto it = find(key);
    if (it == m_entries.end())
        raiseSetFailure(E_INVALIDARG, "E_INVALIDARG", __LINE__);
    return *it;
}

// Equal texts share a range, so the entry is told apart by its list iterator: with "Card" and
// "CARD" both indexed, only the one that is `it` goes. The text must be the one it was indexed
// under, otherwise nothing is removed.
void CTemplateSet::removeFrom(TextIndex &index, const CString &text, Entries::iterator it)
{
    auto [first, last] = index.equal_range(text);
    for (; first != last; ++first)
        if (first->second == it) {
            index.erase(first);
            return;
        }
}

void CTemplateSet::Add(const CString &key, const CDesignLocation &location, const CString &folder,
                       const CString &displayName, const CString &Key, const CString &priceCode,
                       const CString &sizeCode, const CString &itemTags, const CString &defaultItem, int variant)
{
    auto it = find(key);
    if (it == m_entries.end()) {
        // The values follow the member order of Entry, not the parameter order: displayName comes
        // before location. key and Key are separate parameters; only key is used for lookup.
        it = m_entries.insert(m_entries.end(), Entry{nullptr, key, displayName, location, folder, Key, priceCode,
                                                     sizeCode, itemTags, defaultItem, variant});
        m_byKey.emplace(key, it);
        m_byFolder.emplace(folder, it);
        m_byName.emplace(displayName, it);
        m_folders.insert(folder);
        return;
    }
    if ((it->location.kind == CDesignLocation::KindNone) != (location.kind == CDesignLocation::KindNone))
        return;
    // The old name is needed to find the index item, so this runs before displayName is
    // overwritten. A change from "Card" to "card" also re-indexes, which puts the entry behind
    // others of equal name.
    if (it->displayName != displayName) {
        removeFrom(m_byName, it->displayName, it);
        m_byName.emplace(displayName, it);
    }
    it->displayName = displayName;
    it->Key = Key;
    it->priceCode = priceCode;
    it->sizeCode = sizeCode;
    it->itemTags = itemTags;
    it->defaultItem = defaultItem;
    it->variant = variant;
    // Callers that already hold the design keep it; the next GetDesign opens a fresh one from the
    // entry's location.
    it->design.reset();
}

// The index items go first, because finding them takes the folder and name stored in the entry,
// which the last line destroys.
void CTemplateSet::Remove(const CString &key)
{
    const auto found = m_byKey.find(key);
    if (found == m_byKey.end())
        return;
    const auto it = found->second;
    removeFrom(m_byFolder, it->folder, it);
    removeFrom(m_byName, it->displayName, it);
    m_byKey.erase(found);
    m_entries.erase(it);
}

void CTemplateSet::Clear()
{
    m_byKey.clear();
    m_byFolder.clear();
    m_byName.clear();
    m_folders.clear();
    m_entries.clear();
}

bool CTemplateSet::Contains(const CString &key) const
{
    return m_byKey.count(key) != 0;
}

std::shared_ptr<CDesign> CTemplateSet::GetDesign(const CString &key)
{
    const auto it = find(key);
    if (it == m_entries.end())
        raiseSetFailure(E_INVALIDARG, "E_INVALIDARG", __LINE__);
    // An exception from OpenDesign comes before the assignment, so a failed opening is not
    // remembered.
    if (!it->design)
        it->design = std::shared_ptr<CDesign>(OpenDesign(it->location));
    return it->design;
}

CString CTemplateSet::GetEntryName(const CString &key) const
{
    return entry(key).displayName;
}

CString CTemplateSet::GetFilePath(const CString &key) const
{
    return entry(key).location.Describe();
}

CCutMarks CTemplateSet::GetCutMarks(const CString &key)
{
    return GetDesign(key)->GetCutMarks();
}

void CTemplateSet::GetComponentFiles(std::vector<CString> &files, const CString &key)
{
    files = GetDesign(key)->GetComponentFiles();
}

bool CTemplateSet::GetVersionFlag(const CString &key, int version)
{
    return GetDesign(key)->HasOrientationVersions(version);
}

bool CTemplateSet::HasPreviewVersion(const CString &key)
{
    return GetDesign(key)->HasVersion(1);
}

bool CTemplateSet::HasCustomerVersion(const CString &key)
{
    return GetDesign(key)->HasVersion(2);
}

namespace {
// The chosen image as the caller's own: itself when the design handed out an object nothing else
// holds, else a copy.
ComPtr<IImageItems> duplicate(const ComPtr<IImageItems> &chosen, bool own)
{
    if (!chosen)
        raiseSetFailure(E_FAIL, "E_FAIL", __LINE__);
    ComPtr<IImage> image;
    if (FAILED(chosen.query(image)) || !image)
        RaiseComError(E_POINTER);
    // Checked after the IImage query, so an image without that interface raises even when no copy
    // is needed.
    if (own)
        return chosen;
    ComPtr<IImage> copy;
    ComCheck(image->Clone(copy.put()));
    ComPtr<IImageItems> items;
    if (copy)
        copy.query(items);
    return items;
}
} // namespace

ComPtr<IImageItems> CTemplateSet::GetVersionImage(const CString &key, bool flag)
{
    const std::shared_ptr<CDesign> design = GetDesign(key);
    return duplicate(design->GetImage(flag), design->HandsOutOwnImages(flag));
}

ComPtr<IImageItems> CTemplateSet::GetOrientedImage(const CString &key, bool horizontal, bool flag)
{
    const std::shared_ptr<CDesign> design = GetDesign(key);
    const bool own = design->HandsOutOwnImages(flag);
    if (!design->HasOrientationVersions())
        return duplicate(design->GetVersionImage(flag), own);
    return duplicate(horizontal ? design->GetHorizontalImage(flag) : design->GetVerticalImage(flag), own);
}

// The plain image is asked for with false whatever flag says, and is copied because own stays
// false. When the design has neither oriented images nor the version itself, chosen stays null and
// duplicate raises E_FAIL.
ComPtr<IImageItems> CTemplateSet::versionImage(const CString &key, int version, bool horizontal, bool flag)
{
    const std::shared_ptr<CDesign> design = GetDesign(key);
    ComPtr<IImageItems> chosen;
    bool own = false;
    if (design->HasOrientationVersions(version)) {
        chosen = horizontal ? design->GetHorizontalImage(version, flag) : design->GetVerticalImage(version, flag);
        own = design->HandsOutOwnImages(flag);
    } else if (design->HasVersion(version)) {
        chosen = design->GetVersionImage(version, false);
    }
    return duplicate(chosen, own);
}

ComPtr<IImageItems> CTemplateSet::GetPreviewImage(const CString &key, bool horizontal, bool flag)
{
    return versionImage(key, 1, horizontal, flag);
}

ComPtr<IImageItems> CTemplateSet::GetCustomerImage(const CString &key, bool horizontal, bool flag)
{
    return versionImage(key, 2, horizontal, flag);
}

CTemplateSet::Iterator CTemplateSet::Begin(int kind) const
{
    Iterator it;
    it.m_kind = kind;
    if (kind == 0) {
        it.m_entry = m_entries.begin();
        it.m_entriesEnd = m_entries.end();
        it.m_valid = it.m_entry != it.m_entriesEnd;
    } else if (kind == 1) {
        it.m_index = m_byName.begin();
        it.m_end = m_byName.end();
        it.m_valid = it.m_index != it.m_end;
    } else {
        // Kind 2 ends here too, since it needs a folder text: BeginFolder starts that order.
        raiseSetFailure(E_INVALIDARG, "E_INVALIDARG", __LINE__);
    }
    return it;
}

CTemplateSet::Iterator CTemplateSet::BeginFolder(const CString &folder) const
{
    Iterator it;
    it.m_kind = 2;
    it.m_folder = folder;
    // The end of the range is kept in the iterator, so Next stops after the folder's last entry
    // and not at the end of the index.
    std::tie(it.m_index, it.m_end) = m_byFolder.equal_range(folder);
    it.m_valid = it.m_index != it.m_end;
    return it;
}

void CTemplateSet::Next(Iterator &it) const
{
    if (it.m_kind < 0 || it.m_kind > 2)
        raiseSetFailure(E_INVALIDARG, "E_INVALIDARG", __LINE__);
    if (!it.m_valid)
        return;
    if (it.m_kind == 0)
        it.m_valid = ++it.m_entry != it.m_entriesEnd;
    else
        it.m_valid = ++it.m_index != it.m_end;
}

// The given text need not be in the set. With folders "", "Cards" and "Cards/Small", an empty text
// gives "Cards", "CARDS" gives "Cards/Small", and that gives an empty text, which ends the walk.
// Remove leaves folder texts behind, so a returned folder may have no entries.
CString CTemplateSet::NextFolder(const CString &folder) const
{
    for (auto it = m_folders.upper_bound(folder); it != m_folders.end(); ++it)
        if (!it->IsEmpty())
            return *it;
    return CString();
}
