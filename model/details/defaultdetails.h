#pragma once
// The program-wide default detail definitions for new jobs, kept as binary entries in the profile
// section "General\Details" in their stored forms.
#include "model/details/details.h"
#include "platform/cstring.h"

// Reads a set or tags from the binary profile entry; false, leaving them unchanged, when the entry
// is missing or does not read.
bool ReadProfileDetailsFields(const CString &section, const CString &entry, CDetailsFields &fields);
bool ReadProfileDetailsTags(const CString &section, const CString &entry, CDetailsTags &tags);
// Stores a set or tags as the binary profile entry; false when writing them failed (what was
// written is stored all the same).
bool WriteProfileDetailsFields(const CString &section, const CString &entry, const CDetailsFields &fields);
bool WriteProfileDetailsTags(const CString &section, const CString &entry, const CDetailsTags &tags);

// Loads the defaults from the profile. Without a readable "Items" entry the item fields are the
// seven defaults: Lastname, Firstname, ID, Birthdate, Email, Height and Sort, each with its role.
// Families have no entries; other entries that are missing leave their set as it was.
void InitSubjectDetailFields(DetailLevels &levels);
void SaveDefaultDetailFields(const DetailLevels &levels);
