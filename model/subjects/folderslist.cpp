/*
 * Supplies the field layout with which the job list pattern stores a folder, and builds the
 * display text of folder filters. WriteSchema picks a version from the record's content, and the
 * two field methods follow that version, so all three must change together.
 */
#include "model/subjects/folderslist.h"

WORD FoldersTraits::WriteSchema(const FolderRecord &folder)
{
    // Only a folder with a key or tags needs version 2; any other is written as version 1, without
    // these two strings.
    return folder.key.IsEmpty() && folder.tags.IsEmpty() ? 0x0100 : 0x0200;
}

void FoldersTraits::ReadFields(Archive &ar, FolderRecord &folder, WORD schema)
{
    ar.ReadString(folder.name);
    ReadDetailsValues(ar, folder.details);
    ReadDetails(ar, folder.extras);
    if (schema >> 8 == 2) {
        ar.ReadString(folder.key);
        ar.ReadString(folder.tags);
    }
}

void FoldersTraits::WriteFields(Archive &ar, const FolderRecord &folder, WORD schema)
{
    ar.WriteString(folder.name);
    WriteDetailsValues(ar, folder.details);
    WriteDetails(ar, folder.extras);
    if (schema >> 8 == 2) {
        ar.WriteString(folder.key);
        ar.WriteString(folder.tags);
    }
}

void ReadFolders(Archive &ar, CFoldersList &list, DuplicateIdsReport *duplicates)
{
    list.Read(ar, duplicates);
}
void WriteFolders(Archive &ar, const CFoldersList &list)
{
    list.Write(ar);
}

CString GetFolderFilterName(DWORD filter)
{
    CString name;
    // Tested first because 0xFF contains every kind bit: 0x1FF gives "-Everything *", not a list
    // of kinds.
    if ((filter & 0xFF) == FolderFilterEverything) {
        name = "-Everything";
    } else {
        const std::pair<DWORD, const char *> kinds[] = {
            {FolderFilterSubjects, "-I/Subject"},
            {FolderFilterFamilies, "-I/Family"},
            {FolderFilterFolders, "-I/Folder"},
            {FolderFilterImages, "-Images"},
        };
        // Names follow the table's order, parted by spaces: 0x111 gives "-I/Subject -Images *".
        for (const auto &[bit, text] : kinds) {
            if (filter & bit) {
                if (!name.IsEmpty())
                    name += " ";
                name += text;
            }
        }
    }
    if (filter & FolderFilterMarked)
        name += " *";
    return name;
}
