#pragma once
// Workspaces: named starting points for new job files (guides, detail fields, template folders),
// kept per user in the profile below "Workspaces", one section "Workspaces\Workspace<n>" each.
// CWorkspaces is the process-wide list in user order with an index by code (without regard to
// case; the entry added last wins when two share a code).
#include "model/details/details.h"
#include "model/images/aspectratios.h"
#include "platform/text/cstring.h"

#include <map>
#include <memory>
#include <vector>

class Archive;

struct CWorkspace {
    // Flags bits: the program's aspect-ratio and head guides, detail fields and templates are used
    // instead of the workspace's own.
    static constexpr int UseDefaultGuides = 1;
    static constexpr int UseDefaultDetailFields = 2;
    static constexpr int UseDefaultTemplates = 4;
    static constexpr int DefaultFlags = 7;

    CString Code;
    CString Description;
    int Flags = DefaultFlags;
    CAspectRatios AspectRatios;
    DetailLevels DetailFields;
    CString Templates; // folders separated by tab characters

    // The stored bytes of an "AspectRatios" or "DetailFields" value that did not read: the record
    // above is then a newly made one, and Save writes these bytes back unchanged so the damaged
    // value is not lost. The workspaces dialog drops them when the user edits that record.
    std::vector<BYTE> UnreadAspectRatios;
    std::vector<BYTE> UnreadDetailFields;
};

// The "DetailFields" stored form: schema word 0x0100 or 0x0200 (the version in the high byte), the
// field lists of the job, folder, subject and image levels, the tags of the folder and subject
// levels, and with version 2 the tags of the image level. The writer uses version 1 when the
// subject tags equal newly made ones (the image tags are then not kept). The family level is not
// stored: the reader leaves it, and with version 1 the image tags, as they were. Another version
// raises Archive::BadSchema ("workspaces", line 87); a failed read leaves what was read before it.
void ReadWorkspaceDetailFields(Archive &ar, DetailLevels &levels);
void WriteWorkspaceDetailFields(Archive &ar, const DetailLevels &levels);

// Orders workspace codes without regard to case.
struct CodeLess {
    bool operator()(const CString &a, const CString &b) const { return a.CompareNoCase(b) < 0; }
};

class CWorkspaces {
public:
    CWorkspaces();
    ~CWorkspaces();
    CWorkspaces(const CWorkspaces &) = delete;
    CWorkspaces &operator=(const CWorkspaces &) = delete;

    // Workspaces are offered when a job file is created.
    bool Enabled = false;

    // Reads the list from the profile ("Workspaces": "Enabled", "Count"; each workspace's section:
    // "Code", "Description", "Flags" (7 when missing), the binary "AspectRatios" and "DetailFields"
    // in their stored forms, "Templates"). A binary value that does not read is reported in the log
    // and the workspace gets a newly made record, the stored bytes kept for Save.
    void Load();
    // Writes the list, removes the sections of workspaces above the new count, and writes "Count".
    // A record that fails to encode keeps the value stored before (reported in the log).
    void Save() const;

    // Appends a copy and indexes it by its code.
    void Add(const CWorkspace &workspace);
    // Removes every workspace; Enabled stays.
    void Clear();
    // The workspace whose code equals `code` without regard to case; null when none does.
    const CWorkspace *Find(const CString &code) const;

    int GetCount() const { return int(m_list.size()); }
    const CWorkspace &GetAt(int index) const { return *m_list[size_t(index)]; }

private:
    std::vector<std::unique_ptr<CWorkspace>> m_list;
    std::map<CString, const CWorkspace *, CodeLess> m_index;
};

// The process-wide list, made empty on first use.
CWorkspaces &GetWorkspaces();
