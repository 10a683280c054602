/*
 * Reads and writes the details of selected groups and versions, always by way of copies: a group's
 * versions are fetched from the document, changed locally and stored back whole. An item with
 * version id 0 means the group itself and works on its base version; any other id picks one
 * version of the group. Merging prepares what a dialog shows, and the other functions carry its
 * outcome to the document.
 */
#include "groups/form/groupformcommands.h"

#include "document/document.h"
#include "groups/form/groupversiondlg.h"

#include <map>
#include <set>

namespace {

// ApplySetDetails stores a group only when this finds a difference, so a field it learns to change
// must be compared here too, or a change to that field alone is dropped.
bool sameVersion(const CGroupVersion &a, const CGroupVersion &b)
{
    return a.Code == b.Code && a.Description == b.Description && a.PageLayout == b.PageLayout &&
           a.NameFormat == b.NameFormat && a.ExcludeOnline == b.ExcludeOnline;
}

bool sameVersions(const CGroupVersions &a, const CGroupVersions &b)
{
    // Once the orders match, both sides list the same ids, so the loop can look each one up in
    // both.
    if (!sameVersion(a.base, b.base) || a.GetOrder() != b.GetOrder())
        return false;
    for (LONG id : a.GetOrder())
        if (!sameVersion(a.GetVersion(id), b.GetVersion(id)))
            return false;
    return true;
}

// An emptied text does not come back: codes A, B, A merge to A, then empty, then empty.
void keepEqual(CString &merged, const CString &value)
{
    if (merged != value)
        merged.Empty();
}

} // namespace

GroupFormValues MergeSelectionValues(CTheDocument &document, const GroupVersionIDs &selection)
{
    GroupFormValues merged;
    bool first = true;
    for (const GroupVersionID &item : selection) {
        const CGroupVersions versions = document.GetGroupPageVersion(item.groupId);
        const CGroupVersion version = item.versionId == 0 ? versions.base : versions.GetVersion(item.versionId);
        const DescriptionPair group = document.GetGroupPageDescription(item.groupId);
        if (first) {
            // The first item is copied rather than compared, since comparing it with the blank
            // start values would empty its texts. An empty selection returns those blank values.
            merged = {version, group};
            first = false;
            continue;
        }
        keepEqual(merged.version.Code, version.Code);
        keepEqual(merged.version.Description, version.Description);
        keepEqual(merged.version.PageLayout, version.PageLayout);
        keepEqual(merged.version.NameFormat, version.NameFormat);
        merged.version.ExcludeOnline = merged.version.ExcludeOnline && version.ExcludeOnline;
        keepEqual(merged.group.first, group.first);
        keepEqual(merged.group.second, group.second);
    }
    return merged;
}

int SetDetailsMode(const GroupVersionIDs &selection)
{
    for (const GroupVersionID &item : selection)
        if (item.versionId != 0)
            return CGroupVersionDlg::VersionDetails;
    return CGroupVersionDlg::GroupDetails;
}

void ApplySetDetails(CTheDocument &document, const GroupVersionIDs &selection, const GroupFormValues &values,
                     UINT flags)
{
    for (const GroupVersionID &item : selection) {
        const CGroupVersions stored = document.GetGroupPageVersion(item.groupId);
        CGroupVersions versions = stored;
        // Refers into the local copy, so nothing reaches the document before the store below.
        CGroupVersion &target = item.versionId == 0 ? versions.base : versions.GetVersionRef(item.versionId);
        if (item.versionId != 0) {
            // The flag decides, not the text: a blank may only mean that the items differed, and
            // writing it untouched would wipe their codes.
            if (flags & CGroupVersionDlg::kCodeChanged)
                target.Code = values.version.Code;
            if (flags & CGroupVersionDlg::kDescriptionChanged)
                target.Description = values.version.Description;
        }
        if (flags & CGroupVersionDlg::kLayoutChanged)
            target.PageLayout = values.version.PageLayout;
        if (flags & CGroupVersionDlg::kNameFormatChanged)
            target.NameFormat = values.version.NameFormat;
        if (flags & CGroupVersionDlg::kExcludeChanged)
            target.ExcludeOnline = values.version.ExcludeOnline;
        if (!sameVersions(versions, stored))
            document.SetGroupPageVersion(item.groupId, versions);

        const DescriptionPair storedPair = document.GetGroupPageDescription(item.groupId);
        DescriptionPair pair = storedPair;
        if (flags & CGroupVersionDlg::kSubTypeChanged)
            pair.second = values.group.second;
        if (pair != storedPair)
            document.SetGroupPageDescription(item.groupId, pair);
    }
}

void AddVersionToGroups(CTheDocument &document, const GroupVersionIDs &selection, const CGroupVersion &version)
{
    // Selecting a group and two of its versions gives three items but one id here, so the version
    // is added once.
    std::set<CString, IdLess> groups;
    for (const GroupVersionID &item : selection)
        groups.insert(item.groupId);
    for (const CString &group : groups) {
        CGroupVersions versions = document.GetGroupPageVersion(group);
        versions.AddVersion(version);
        document.SetGroupPageVersion(group, versions);
    }
}

void RemoveSelectedVersions(CTheDocument &document, const GroupVersionIDs &selection)
{
    // Removals from one group gather in one copy. The document is changed only after the loop, so
    // fetching the group again for its second item would bring back the version just removed.
    std::map<CString, CGroupVersions, IdLess> working;
    for (const GroupVersionID &item : selection) {
        if (item.versionId == 0)
            continue;
        auto found = working.find(item.groupId);
        if (found == working.end())
            found = working.emplace(item.groupId, document.GetGroupPageVersion(item.groupId)).first;
        found->second.RemoveVersion(item.versionId);
    }
    for (const auto &[group, versions] : working)
        document.SetGroupPageVersion(group, versions);
}
