#pragma once
// CPacks: the pack catalogue of a design library. One text record per registered pack layout and
// pack plate, found by key without regard to case, and the pack sets (named lists of packs with key
// codes) with their stored form. Copies share the catalogue, and a set its includes, until one of
// them changes (copy on write). The owning design set registers the layouts and plates; it is named
// here only by pointer.
#include "foundation/archive/archive.h"
#include "platform/text/cstring.h"

#include <memory>
#include <vector>

class CDesigns;

class CPacks {
public:
    struct LAYOUT {
        CString source; // path of the design file; empty for designs not read from a file
        CString key;
        CString description;
        CString designKey;
        CString priceCode;
        CString sizeCode;
        CString defaultItem;
    };
    struct PLATE {
        CString source;
        CString key;
        CString description;
        CString designKey;
        CString priceCode;
        CString sizeCode;
        // A plate without a key stands for no plate, whatever its other texts.
        bool IsEmpty() const { return key.IsEmpty(); }
    };
    // A non-empty text selects by key; an empty text selects the record at the index.
    struct KEY {
        LONG index = -1;
        CString key;
    };

    class CSet {
    public:
        struct INCLUDE {
            CString layoutKey;
            CString description;
            CString keyCode;
        };

        CString key;
        CString description;

        void AddInclude(const CString &layoutKey, const CString &description, const CString &keyCode);
        void ClearIncludes() { m_includes.reset(); }
        const std::vector<INCLUDE> &GetIncludes() const;

    private:
        std::shared_ptr<std::vector<INCLUDE>> m_includes;
    };

    struct DATA {
        std::vector<LAYOUT> layouts;
        std::vector<PLATE> plates;
        std::vector<CSet> sets;
    };

    explicit CPacks(CDesigns *designs = nullptr) : m_designs(designs) {}

    CDesigns *GetDesigns() const { return m_designs; }

    // Replace the record whose key equals the record's key without regard to case, in its place, or
    // append it.
    void SetLayout(const LAYOUT &layout);
    void SetPlate(const PLATE &plate);
    // Removes every layout, then every plate, whose source equals the text without regard to case.
    void RemoveSource(const CString &source);
    void ClearLayouts();
    void ClearPlates();
    void ClearSets();
    // Appends without looking for a repeated key.
    void AddSet(const CSet &set);

    // The index of the first record whose key equals the key text without regard to case, -1 when
    // none; for an empty key text the key's index unchanged (which may lie outside the records).
    LONG FindLayout(const KEY &key) const;
    LONG FindPlate(const KEY &key) const;
    bool HasLayout(const KEY &key) const { return FindLayout(key) != -1; }
    // True for the empty key (index -1, empty text) as well.
    bool HasPlate(const KEY &key) const;
    // The record FindLayout selects; an index outside the layouts (-1 included) raises
    // std::out_of_range. The reference is valid until the catalogue changes.
    const LAYOUT &GetEntry(const KEY &key) const;
    // The empty key gives an empty plate; otherwise as GetEntry over the plates.
    const PLATE &GetPlate(const KEY &key) const;

    // The data for change: a private copy once it is shared.
    DATA &Detach();
    // The data for reading; made empty when absent, never copied.
    const DATA &GetData() const;

private:
    CDesigns *m_designs = nullptr;
    mutable std::shared_ptr<DATA> m_data;
};

// The stored pack sets: schema word (version 1, else Archive::BadSchema), set count (int32; 0 or less
// none), then each set. The reader clears the sets first, gives a set stored with an empty key a new
// 22-character key, and appends each; sets read before a failure stay.
void ReadPacks(Archive &ar, CPacks &packs);
// One set: schema word (version 1), key (bare id), description, include count (int32), then per
// include layout key (bare id), description and key code. The set is emptied before the fields are
// read; a short read raises Archive::EndOfFile.
void ReadPackSet(Archive &ar, CPacks::CSet &set);
