#pragma once
// CTemplateSet: the templates of one kind (or group of kinds) that a template holder found in its
// folders, by key without regard to case. An entry records where the template is and what its header
// says; its design is made on first request and shared by every caller. Entries are indexed by key
// (unique), folder and display name; equal index texts keep the order in which they were indexed.
// Main thread only: the holder's reloads change a set without a lock.
//
// Every CMyException raised here carries the source name jzb/ostrel/designs.
#include "model/cutmarks.h"
#include "templates/design.h"
#include "templates/designlocation.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

class CTemplateSet {
public:
    // Orders texts without regard to case (CString::CompareNoCase).
    struct NoCaseLess {
        bool operator()(const CString &a, const CString &b) const { return a.CompareNoCase(b) < 0; }
    };

    struct Entry {
        std::shared_ptr<CDesign> design; // null until first asked for; dropped on refresh
        CString key;                     // the file name without folder and extension
        CString displayName;             // the header's Description, else the key
        CDesignLocation location;
        CString folder; // relative to the scanned folder, "/" between names; empty at its top
        CString Key;
        CString priceCode;
        CString sizeCode;
        CString itemTags;
        CString defaultItem;
        int variant = 0;
    };

private:
    using Entries = std::list<Entry>;
    using TextIndex = std::multimap<CString, Entries::iterator, NoCaseLess>;

public:
    // A position in one order: 0 the order of adding, 1 display-name order, 2 the entries of one
    // folder in the order they were added. Valid until the set changes.
    class Iterator {
    public:
        bool IsValid() const { return m_valid; }
        int GetKind() const { return m_kind; }
        // The key of the entry at the position: E_HANDLE at the end, E_UNEXPECTED for a kind
        // other than 0 to 2.
        CString GetKey() const;

    private:
        friend class CTemplateSet;
        bool m_valid = false;
        int m_kind = 0;
        Entries::const_iterator m_entry;
        TextIndex::const_iterator m_index;
        TextIndex::const_iterator m_end;
        Entries::const_iterator m_entriesEnd;
        CString m_folder;
    };

    CTemplateSet() = default;
    // The indexes point into the entry list: a copy would point into the original's.
    CTemplateSet(const CTemplateSet &) = delete;
    CTemplateSet &operator=(const CTemplateSet &) = delete;

    // A new key appends an entry. An existing key whose old and new locations differ in that
    // exactly one of them is of kind 0 changes nothing; otherwise the entry keeps its location and
    // folder, takes the new texts and variant (re-indexed when the display name changed with regard
    // to case) and drops its design.
    void Add(const CString &key, const CDesignLocation &location, const CString &folder, const CString &displayName,
             const CString &Key, const CString &priceCode, const CString &sizeCode, const CString &itemTags,
             const CString &defaultItem, int variant);
    // Takes the entry of the key out of the list and the three indexes; the folder texts stay.
    // Nothing happens for a key that is not in the set.
    void Remove(const CString &key);
    // Empties the entries, the indexes and the folder texts.
    void Clear();

    bool Contains(const CString &key) const;
    int GetCount() const { return int(m_entries.size()); }
    // The entries in the order of adding (the holder's prune walks them).
    const std::list<Entry> &GetEntries() const { return m_entries; }

    // The design of the key, opened from its location on first request (OpenDesign) and shared.
    // A missing key raises E_INVALIDARG; a design that cannot be opened raises the model's error
    // and the entry stays without a design, so the next request tries again.
    std::shared_ptr<CDesign> GetDesign(const CString &key);
    // E_INVALIDARG for a missing key.
    CString GetEntryName(const CString &key) const;
    // The location's Describe text (the path of a file). E_INVALIDARG for a missing key.
    CString GetFilePath(const CString &key) const;
    // The following go through GetDesign and raise as it does.
    CCutMarks GetCutMarks(const CString &key);
    void GetComponentFiles(std::vector<CString> &files, const CString &key);
    bool GetVersionFlag(const CString &key, int version);
    bool HasPreviewVersion(const CString &key);
    bool HasCustomerVersion(const CString &key);

    // A new copy of one image of the design on every call; the caller may change it freely. `flag`
    // goes unchanged to the design's image getter. No image chosen raises E_FAIL; an image without
    // IImage raises the COM error E_POINTER; a failed copy raises the COM error of IImage::Clone.
    // The copy's IImageItems, null when it has none.
    // The plain image of the printable version.
    ComPtr<IImageItems> GetVersionImage(const CString &key, bool flag);
    // The horizontal or vertical image of the printable version when it has them, else its plain one.
    ComPtr<IImageItems> GetOrientedImage(const CString &key, bool horizontal, bool flag);
    // The horizontal or vertical image of the preview (customer) version when it has them, else its
    // plain image when the version exists, else none.
    ComPtr<IImageItems> GetPreviewImage(const CString &key, bool horizontal, bool flag);
    ComPtr<IImageItems> GetCustomerImage(const CString &key, bool horizontal, bool flag);

    // The first entry of order 0 or 1; another kind raises E_INVALIDARG.
    Iterator Begin(int kind) const;
    // The first entry whose folder equals the text without regard to case; at the end when none.
    Iterator BeginFolder(const CString &folder) const;
    // The following entry of the same order; at the end it stays at the end. A kind other than
    // 0 to 2 raises E_INVALIDARG.
    void Next(Iterator &it) const;
    // The first folder text sorting after `folder` without regard to case; empty when none. From
    // an empty text the first non-empty folder.
    CString NextFolder(const CString &folder) const;

private:
    Entries::iterator find(const CString &key);
    Entries::const_iterator find(const CString &key) const;
    const Entry &entry(const CString &key) const;
    ComPtr<IImageItems> versionImage(const CString &key, int version, bool horizontal, bool flag);
    static void removeFrom(TextIndex &index, const CString &text, Entries::iterator it);

    Entries m_entries;
    std::map<CString, Entries::iterator, NoCaseLess> m_byKey;
    TextIndex m_byFolder;
    TextIndex m_byName;
    std::set<CString, NoCaseLess> m_folders;
};
