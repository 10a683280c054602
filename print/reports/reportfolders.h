#pragma once
// How the reports name folders: by their name, or by the value of a folder detail field chosen in
// the report's options.
#include "platform/cstring.h"

class CTheDocument;

// The folder detail field stored for report `kind` in the report settings, by the name the job's
// folder fields give it (the stored name matched without regard to case); empty when none is
// stored or the job no longer has that field.
CString GetReportFolderField(CTheDocument &document, int kind);

// The folder's value of the folder detail field named `fieldName`, as text; empty when the job has
// no such field.
CString GetFolderFieldText(CTheDocument &document, const CString &fieldName, const CString &folderId);
