#pragma once
// The copies of a group page as the print dialog adds them up: the document's table of who receives
// the page (per subject, and copies that belong to no subject), each by version name.
#include "document/pages/grouppagerecipients.h"

using GroupCopiesTable = GroupPageRecipients;

// Every count of the table, per-subject and group-wide, over all versions.
int SumAll(const GroupCopiesTable &table);
// The copies of one version: the group-wide count of the first name equal to `version` without
// regard to case (0 when none is), plus each subject's count of exactly that name.
int SumVersion(const GroupCopiesTable &table, const CString &version);
