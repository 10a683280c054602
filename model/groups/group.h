#pragma once
// A group page record: one group photograph page of the job with its images, name rows, versions,
// print-copies rule and detail values, and its stored form in the job file.
#include "foundation/archive/archive.h"
#include "model/details/detailsvalues.h"
#include "model/groups/groupimages.h"
#include "model/groups/groupnames.h"

#include <map>
#include <vector>

struct CGroupVersion {
    CString Code; // order items name a version by it
    CString Description;
    CString PageLayout; // key of the group design template
    CString NameFormat; // field text that makes a subject's name for the rows
    bool ExcludeOnline = false;
};

// The base version and the further versions, by ids that are never reused while the record lives
// and are given afresh (1, 2, 3 ...) when a record is read.
class CGroupVersions {
public:
    CGroupVersion base;

    // Id 0 gives the base version; another id its version, or an empty version.
    CGroupVersion GetVersionById(LONG id) const;
    // The version of the id, or an empty version (never the base).
    CGroupVersion GetVersion(LONG id) const;
    // The version of the id to change; a missing id is put in the map (not in the order) first.
    CGroupVersion &GetVersionRef(LONG id);
    // The version whose id stands at `index` of the order; E_INVALIDARG outside the order.
    CGroupVersion GetVersionAt(size_t index) const;
    // Stores the version under last id + 1 and appends that id to the order; answers the id.
    LONG AddVersion(const CGroupVersion &version);
    // Stores the version under the id without touching the order.
    void SetVersion(LONG id, const CGroupVersion &version);
    // Removes the id from the map and every place of it from the order.
    void RemoveVersion(LONG id);
    // The first id of the order whose code equals `code` without regard to case; 0 for an empty
    // code or when none does.
    LONG FindVersion(const CString &code) const;
    // The version FindVersion names, else the base version.
    CGroupVersion GetVersionByCode(const CString &code) const;
    // The version ids in display order.
    const std::vector<LONG> &GetOrder() const { return m_order; }
    // No versions; the last id is kept.
    void ClearVersions();

private:
    std::vector<LONG> m_order;
    std::map<LONG, CGroupVersion> m_versions;
    LONG m_lastId = 0;
};

struct CGroupCopies {
    LONG CopiesFrom = 0; // 0 subjects in the photo, 1 subjects in the folder, 2 by order, 3 explicit
    SHORT ExplicitCopies = 0;
    SHORT ExtraCopies = 0;
    LONG Reserved = 0; // carried and stored

    bool IsEmpty() const { return CopiesFrom == 0 && ExplicitCopies == 0 && ExtraCopies == 0 && Reserved == 0; }
    void Clear() { *this = CGroupCopies(); }
};

struct CGroup {
    CString Key;
    CString Description;
    CString SubType;
    CGroupImages Images;
    CGroupVersions Versions;
    CGroupNames Names;
    CGroupCopies Copies;
    LONG Reserved = 0; // carried and stored
    CDetailsValues Details;
};

// Stored form: schema 1 to 5 (the lowest that holds the record is written); see the writer.
void ReadGroup(Archive &ar, CGroup &group);
void WriteGroup(Archive &ar, const CGroup &group);
void ReadGroupCopies(Archive &ar, CGroupCopies &copies);
void WriteGroupCopies(Archive &ar, const CGroupCopies &copies);

// The group page record as the groups list reads and writes it.
inline void ReadGroupPage(Archive &ar, CGroup &group)
{
    ReadGroup(ar, group);
}
inline void WriteGroupPage(Archive &ar, const CGroup &group)
{
    WriteGroup(ar, group);
}
