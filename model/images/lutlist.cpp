/*
 * Keeps look-up table entries in order under a mutex per list and moves them to and from archives
 * and profile values. The constructors enrol each list in a shared registry and the destructor
 * takes it out, so ReleaseAllLUTLists can reach the living ones. Copying and writing work on the
 * snapshot from Entries, which holds the lock only while copying. Where both locks are held, the
 * registry's is taken before the list's.
 */
#include "model/images/lutlist.h"

#include "platform/settings/profile.h"

#include <memory>
#include <set>

namespace {

constexpr WORD LutListSchema = 0x0100;
constexpr LPCWSTR ProfileSection = u"LUTs";
// The saved list grows in blocks of this size.
constexpr ULONG SaveBlock = 4000;

// The lists alive.
struct Registry {
    std::mutex mutex;
    std::set<LUTList *> lists;
};

// Built on first use, so a list with static storage can enrol during start-up, and the registry
// then outlives that list.
Registry &registry()
{
    static Registry r;
    return r;
}

void enrol(LUTList *list)
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.lists.insert(list);
}

} // namespace

LUTList::LUTList()
{
    enrol(this);
}

LUTList::LUTList(const LUTList &other) : m_entries(other.Entries())
{
    enrol(this);
}

LUTList &LUTList::operator=(const LUTList &other)
{
    if (this != &other) {
        // The other list's lock is released before this one's is taken, so two threads assigning a
        // pair of lists to each other cannot deadlock.
        std::vector<LUTEntry> entries = other.Entries();
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_entries = std::move(entries);
    }
    return *this;
}

LUTList::~LUTList()
{
    Registry &r = registry();
    // Waits for a running ReleaseAllLUTLists, so that walk never meets a list whose members are
    // already destroyed.
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.lists.erase(this);
}

LUTEntry LUTList::Find(const CString &id) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (const LUTEntry &entry : m_entries)
        if (entry.Id == id)
            return entry;
    return LUTEntry();
}

LUTEntry LUTList::GetAt(size_t index) const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // An index past the end raises std::out_of_range.
    return m_entries.at(index);
}

size_t LUTList::GetCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries.size();
}

void LUTList::Add(const LUTEntry &entry)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(entry);
}

void LUTList::RemoveAll()
{
    // Declared outside the inner block so that it is destroyed after the lock is released.
    std::vector<LUTEntry> released;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        released.swap(m_entries);
    }
    // The table objects go outside the lock.
}

std::vector<LUTEntry> LUTList::Entries() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_entries;
}

void LUTList::LoadFromProfile(const CString &name)
{
    BYTE *data = nullptr;
    UINT bytes = 0;
    if (!GetProfileBinary(ProfileSection, name, &data, &bytes))
        return;
    const std::unique_ptr<BYTE[]> owned(data);
    try {
        ArchiveMemory ar(owned.get(), bytes);
        ReadLUTList(ar, *this);
    } catch (...) {
        // Damaged settings never stop start-up: the list keeps what was read.
    }
}

void LUTList::SaveToProfile(const CString &name) const
{
    ArchiveMemory ar(SaveBlock);
    try {
        WriteLUTList(ar, *this);
    } catch (...) {
        // Whatever was written is stored.
    }
    WriteProfileBinary(ProfileSection, name, ar.GetData(), ar.GetSize());
}

void ReleaseAllLUTLists()
{
    Registry &r = registry();
    const std::lock_guard<std::mutex> lock(r.mutex);
    for (LUTList *list : r.lists)
        list->RemoveAll();
}

void WriteLUTList(Archive &ar, const LUTList &list)
{
    // One snapshot supplies both the count and the entries, so they agree even if another thread
    // changes the list meanwhile.
    const std::vector<LUTEntry> entries = list.Entries();
    ar.WriteSchema(LutListSchema);
    ar.WriteDword(DWORD(entries.size()));
    for (const LUTEntry &entry : entries)
        WriteLUTEntry(ar, entry);
}

void ReadLUTList(Archive &ar, LUTList &list)
{
    // Checked before the list is emptied, so an unknown version leaves the old entries in place.
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    list.RemoveAll();
    DWORD count = 0;
    ar.ReadDword(count);
    for (DWORD i = 0; i < count; ++i) {
        LUTEntry entry;
        // With a count of 3 and a second table that does not load, the list ends up with the first
        // and third entries.
        try {
            ReadLUTEntry(ar, entry);
        } catch (const Archive::BadSchema &) {
            return; // the frame is broken: nothing after it can be found
        } catch (const Archive::EndOfFile &) {
            return;
        } catch (const Archive::Exception &) {
            continue; // the table did not load; the archive stands after its bytes
        }
        list.Add(entry);
    }
}
