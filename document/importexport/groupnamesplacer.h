#pragma once
// Places the subjects named by the lines of a group names file into the name rows of their folders'
// group pages: rows are counted from the end of the list (row 1 is the last) and added at its start,
// places are added to a row as needed, a later line for a place wins. The pages' rows are read once
// per run and a line stores back only the pages whose rows it changed.
#include "model/groups/group.h"
#include "model/groups/groupnames.h"
#include "platform/text/cstring.h"

#include <map>

class CTheDocument;

// One parsed line of the file.
struct GroupNameLine {
    CString SubjectText;
    int Row = 0;
    int Position = 0;
    CString FolderName;
    CString RowName;
};

class GroupNamesPlacer {
public:
    struct Options {
        CString UniqueField;        // a subject field's name (without regard to case); else the subject key
        bool HaveNamed = false;     // the line's folder name chooses the folder
        bool HaveRowNames = false;  // the line's row name names its row
        CGroupCopies NewPageCopies; // the copies of a group page made for a folder without one
    };

    // Builds the subject index (first subject of a text wins, texts compared with regard to case)
    // and, with HaveNamed, the folder index (first folder of a name wins).
    GroupNamesPlacer(CTheDocument &document, const Options &options);

    // Places the line's subject. False when the line is skipped before anything is stored: row not 1
    // to 99 or position not 1 to 9999, or no folder (a subject not found still counts as placed).
    bool Place(const GroupNameLine &line);

private:
    CString folderOf(const GroupNameLine &line, const CString &subject);

    CTheDocument &m_doc;
    const Options m_options;
    std::map<CString, CString> m_subjects;
    std::map<CString, CString> m_folders;
    std::map<CString, CGroupNames> m_pages; // page id: its rows as this run holds them
};
