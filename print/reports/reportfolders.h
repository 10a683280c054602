#pragma once
// How the reports name folders: by their name, or by the value of a folder detail field chosen in
// the report's options.
#include "model/objectid.h"
#include "platform/text/cstring.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

class CTheDocument;

// The folder detail field stored for report `kind` in the report settings, by the name the job's
// folder fields give it (the stored name matched without regard to case); empty when none is
// stored or the job no longer has that field.
CString GetReportFolderField(CTheDocument &document, int kind);

// The folder's value of the folder detail field named `fieldName`, as text; empty when the job has
// no such field.
CString GetFolderFieldText(CTheDocument &document, const CString &fieldName, const CString &folderId);

// The label of a folder in a report: empty for no folder, "[Unidentified]" for the unidentified
// object's folder "?", else the folder's name or, with a folder field, its value for that field.
CString GetReportFolderLabel(CTheDocument &document, const CString &folderField, const CString &folderId);

// The rows of a folder map in printing order: each folder's label (GetReportFolderLabel) with its
// value, by label without regard to case, equal labels kept in the map's folder-id order.
template <typename Value>
std::vector<std::pair<CString, Value>> GetReportFolderRows(CTheDocument &document, const CString &folderField,
                                                           const std::map<CString, Value, IdLess> &folders)
{
    std::vector<std::pair<CString, Value>> rows;
    for (const auto &[folderId, value] : folders)
        rows.emplace_back(GetReportFolderLabel(document, folderField, folderId), value);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first.CompareNoCase(b.first) < 0; });
    return rows;
}
