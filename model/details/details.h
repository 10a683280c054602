#pragma once
// A level's detail fields with one object's values, and the detail definitions of a whole job.
#include "foundation/archive/archive.h"
#include "model/details/detailsfields.h"
#include "model/details/detailstags.h"
#include "model/details/detailsvalues.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <vector>

// Copies share both members until one of them changes.
struct CDetails {
    CDetailsFields fields;
    CDetailsValues values;

    // Merges the other's fields into these, then sets each of its values.
    void Merge(const CDetails &other);
    void Clear();
};

// Stored form: schema word 0x0100, the fields, then the values.
void ReadDetails(Archive &ar, CDetails &details);
void WriteDetails(Archive &ar, const CDetails &details);

// The detail definitions of a job: the fields of each level and the tags of all but the job level.
struct DetailLevels {
    CDetailsFields fileFields;
    CDetailsFields folderFields;
    CDetailsFields itemFields;
    CDetailsFields familyFields;
    CDetailsFields imageFields;
    CDetailsTags folderTags;
    CDetailsTags itemTags;
    CDetailsTags familyTags;
    CDetailsTags imageTags;
};

// The 22-character key of 16 bytes (a GUID): standard Base64 without "=", "/" written as "-".
CString MakeKeyFromGuid(const BYTE bytes[16]);
// The key of a new GUID: the id of a new field or object.
CString MakeNewKey();
// The keys of `count` new GUIDs, drawn at once: ids for many new objects.
std::vector<CString> MakeNewKeys(size_t count);
