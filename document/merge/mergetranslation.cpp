/*
 * Rebuilds a selection of folders and subjects with the target job's ids, reading the run's maps
 * without changing them.
 */
#include "document/merge/mergetranslation.h"

CItemsSet TranslatedItemsSet(const CItemsSet &items, const MergeData &data)
{
    CItemsSet out;
    out.includedFolders = TranslatedIds(items.includedFolders, data.folders);
    out.excludedFolders = TranslatedIds(items.excludedFolders, data.folders);
    out.firstIds = TranslatedIds(items.firstIds, data.folders);
    out.includedSubjects = TranslatedIds(items.includedSubjects, data.items);
    out.excludedSubjects = TranslatedIds(items.excludedSubjects, data.items);
    out.secondIds = TranslatedIds(items.secondIds, data.items);
    out.flag = items.flag;
    out.number = items.number;
    for (const auto &[subject, label] : items.GetLabels()) {
        const CString to = subject.IsEmpty() ? subject : TranslatedId(data.items, subject);
        // An empty result means either an empty source key, which is kept, or an uncopied subject,
        // whose label would otherwise land on the empty key.
        if (subject.IsEmpty() || !to.IsEmpty())
            out.SetLabel(to, label);
    }
    return out;
}
