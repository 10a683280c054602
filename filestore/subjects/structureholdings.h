#pragma once
// What the job file store holds of a job's structure while it is open: the detail definitions, the
// job's own details and tags, the folders, subjects, family sets, families and member attributes,
// every link table between them, and the derived subject indexes. The store reads, writes and
// changes these; the repairs that an open makes of a file's dangling or looping links live here so
// that they hold for any source of the tables.
//
// Link sides: a one-to-many table maps each object of its many side to one partner; in a
// many-to-many table the first-named object is side A.
#include "filestore/subjects/subjectindexes.h"
#include "model/details/details.h"
#include "model/objectlinks.h"
#include "model/subjects/familieslist.h"
#include "model/subjects/familymemberattributes.h"
#include "model/subjects/familysets.h"
#include "model/subjects/folderslist.h"
#include "model/subjects/itemrelationships.h"
#include "model/subjects/itemslist.h"

namespace gqv {

struct StructureHoldings {
    DetailLevels fields;
    CDetailsValues jobValues;
    CDetails jobRecord; // read from the file and written back unchanged
    CString jobTags;    // TAB-separated

    CFoldersList folders;
    CItemsList items;
    CFamilySets familySets;
    CFamiliesList families;
    CFamilyMemberAttributes memberAttributes;

    CObjectLinksOneMany folderTree;       // folder -> parent folder ("" for a root folder)
    CObjectLinksOneMany imageFolders;     // image -> folder
    CObjectLinksOneOne folderImage;       // folder (A) <-> image (B)
    CObjectLinksManyMany itemFolders;     // folder (A) -- member subject (B); stored subject first
    CObjectLinksOneMany itemHomes;        // subject -> home folder
    CItemRelationships relationships;     // (subject, folder) -> relationship text
    CObjectLinksManyMany familyFolders;   // folder (A) -- member family (B); stored family first
    CObjectLinksOneMany familyHomes;      // family -> home folder
    CObjectLinksOneMany familySetLinks;   // family -> family set ("" for none)
    CObjectLinksManyMany familyMembers;   // family (A) -- member subject (B); stored subject first
    CObjectLinksOneMany folderGroups;     // group record -> folder
    CObjectLinksOneMany folderComposites; // composite record -> folder

    SubjectIndexes indexes;

    // Empties every holding and resets the subject indexes.
    void Clear();

    // ---- Repairs of an open; each answers whether it changed anything ----
    // Links every folder without a tree entry to the root.
    bool RootUnlinkedFolders();
    // Moves to the root each folder at which a parent walk comes back to itself, so that every
    // walk up the tree ends.
    bool CutFolderCycles();
    // Drops the image and home links whose folder is not a folder of the list.
    bool DropLinksOfMissingFolders();
    // Drops the subject ids named in the membership, home, relationship and family member links
    // that are not subjects of the list.
    bool DropMissingSubjects();
    // Drops the family ids named in the folder membership, home and member links that are not families.
    bool DropMissingFamilies();
    // Links every family without a set entry to the empty set id.
    bool LinkFamiliesWithoutSet();

    // ---- Queries and changes of the folder tree ----
    // Whether `ancestorId` lies strictly above `folderId` on its parent walk.
    bool IsFolderInside(const CString &folderId, const CString &ancestorId) const;
    // Removes the folder from every link table that names it: its tree entry (its children lose
    // theirs), image, membership, home, relationship, group and composite links.
    void RemoveFolderLinks(const CString &folderId);
    // The family set links without the families of the empty set id.
    CObjectLinksOneMany FamilySetLinksWithoutEmptySet() const;
};

// Every many-side id of a one-to-many table, grouped by partner.
std::vector<CString> AllManyOf(const CObjectLinksOneMany &links);

} // namespace gqv
