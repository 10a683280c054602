#pragma once
// The program-wide default detail definitions for new jobs, kept as binary entries in the profile
// section "General\Details" in their stored forms, and the process-wide records new jobs start from:
// the application's (from the profile) and the database's (answered by the SQL store).
#include "model/details/details.h"
#include "platform/text/cstring.h"

#include <functional>

class Archive;

// Reads a set or tags from the binary profile entry; false, leaving them unchanged, when the entry
// is missing or does not read.
bool ReadProfileDetailsFields(const CString &section, const CString &entry, CDetailsFields &fields);
bool ReadProfileDetailsTags(const CString &section, const CString &entry, CDetailsTags &tags);
// Stores what `write` encodes as the binary profile entry, only when the whole encoding succeeded;
// false, the entry left as it was, when `write` throws.
bool WriteProfileArchive(const CString &section, const CString &entry, const std::function<void(Archive &)> &write);
// Stores a set or tags as the binary profile entry; false, the entry left as it was, when encoding
// them failed.
bool WriteProfileDetailsFields(const CString &section, const CString &entry, const CDetailsFields &fields);
bool WriteProfileDetailsTags(const CString &section, const CString &entry, const CDetailsTags &tags);

// Loads the defaults from the profile. Without a readable "Items" entry the item fields are the
// seven defaults: Lastname, Firstname, ID, Birthdate, Email, Height and Sort, each with its role.
// Families have no entries; other entries that are missing leave their set as it was.
void InitSubjectDetailFields(DetailLevels &levels);
void SaveDefaultDetailFields(const DetailLevels &levels);

// The defaults a new job of the store kind starts from: kind 1 the database's (the registered
// source below; CMyException E_NOTIMPL when none is registered, and its failures pass on), any other
// kind the application's process-wide record. That record is filled by InitSubjectDetailFields on
// the first call that succeeds; a failure is dropped, the record stays empty, and the next call tries
// again. Main thread only.
DetailLevels &GetDefaultDetailLevels(int kind);
// Makes the application's defaults a copy of `levels` and saves them (SaveDefaultDetailFields).
void SetDefaultDetailFields(const DetailLevels &levels);

// The database's process-wide defaults, which the SQL store reads from its server.
using DatabaseDetailLevels = std::function<DetailLevels &()>;
// Installs the source of kind 1 (the SQL store does at start-up) and answers the one before.
DatabaseDetailLevels RegisterDatabaseDetailLevels(DatabaseDetailLevels source);
