#pragma once
// What the form pages mode's three commands do to the job, apart from their dialogs: the values a
// selection of groups and versions has in common, and setting details, adding versions and
// removing versions of the selected items through the document.
#include "document/storagetypes.h"
#include "groups/groupslistctl.h"
#include "model/groups/group.h"

class CTheDocument;

struct GroupFormValues {
    CGroupVersion version;
    DescriptionPair group; // Description, SubType
};

// The first item's values; each later item keeps a text where it is equal (with case) and empties
// it where not, and keeps ExcludeOnline where equal and clears it where not. A version item's
// values are those of its version (empty when the id is missing), a group item's its base version's.
GroupFormValues MergeSelectionValues(CTheDocument &document, const GroupVersionIDs &selection);
// The version dialog's mode for set details: 1 when a version is among the items, else 2.
int SetDetailsMode(const GroupVersionIDs &selection);

// For each item in order, the touched values (flags of CGroupVersionDlg) go to its version: code and
// description to version items only, template, names format and exclusion to all; SubType to its
// group. A group's versions or pair are stored only when they differ from what the document gives;
// the group Description is never changed.
void ApplySetDetails(CTheDocument &document, const GroupVersionIDs &selection, const GroupFormValues &values,
                     UINT flags);
// Adds the version to every group of the selection once, however many of its items are selected.
void AddVersionToGroups(CTheDocument &document, const GroupVersionIDs &selection, const CGroupVersion &version);
// Removes the selected versions, storing each group once, groups in IdLess order; group items are
// passed over.
void RemoveSelectedVersions(CTheDocument &document, const GroupVersionIDs &selection);
