#pragma once
// LUTList: the look-up tables of one settings block (an import, the export, printing to bitmap files)
// in the user's order, with its stored form and its place in the settings. Every list alive is
// registered, so that ReleaseAllLUTLists can let go of every table object before the image component
// shuts down.
#include "model/images/lutentry.h"

#include <mutex>
#include <vector>

class LUTList {
public:
    LUTList();
    LUTList(const LUTList &other);
    LUTList &operator=(const LUTList &other);
    ~LUTList();

    // A copy of the first entry whose Id equals `id` (case-sensitive); an empty entry when none.
    // Import workers call it while their dialog is open.
    LUTEntry Find(const CString &id) const;
    LUTEntry GetAt(size_t index) const;
    size_t GetCount() const;
    bool IsEmpty() const { return GetCount() == 0; }
    void Add(const LUTEntry &entry);
    void RemoveAll();
    // The entries in order, copied.
    std::vector<LUTEntry> Entries() const;

    // The list as the binary value `name` of the section "LUTs". Loading reads what it can of a
    // damaged value and never fails; a missing value leaves the list as it is. Saving never fails:
    // whatever bytes were written are stored.
    void LoadFromProfile(const CString &name);
    void SaveToProfile(const CString &name) const;

private:
    mutable std::mutex m_mutex; // Find from the import workers against the main thread's changes
    std::vector<LUTEntry> m_entries;
};

// Empties every list alive (each table object is released); the lists stay usable.
void ReleaseAllLUTLists();

// Schema word 0x0100, a 32-bit count, then each entry as WriteLUTEntry stores it.
void WriteLUTList(Archive &ar, const LUTList &list);
// Another version raises Archive::BadSchema, a short count Archive::EndOfFile. The list is emptied,
// then filled with the entries read: an entry whose table does not load is skipped by its byte count;
// an entry whose frame is broken (bad id or marker, cut short) ends the list with what was read.
void ReadLUTList(Archive &ar, LUTList &list);
