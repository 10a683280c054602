// Job merge, part: the copy of another job's folders during a merge.
#include "document/merge/jobmerge.h"

#include "document/document.h"

#include "document/merge/detailsmerge.h"
#include "document/merge/mergetranslation.h"
#include "model/details/detailsnames.h"

namespace {

// The text a folder is matched by: its id field's text, else its name.
CString FolderMatchText(CTheDocument &document, const CString &folderId)
{
    const CString idText = GetIdText(*document.GetFolderDetailFields(), document.GetFolderDetails(folderId));
    return idText.IsEmpty() ? document.GetFolderName(folderId) : idText;
}

} // namespace

namespace {

CString CopyFolderOnce(CTheDocument &document, CTheDocument &source, const CString &folderId, MergeData &data,
                       std::set<CString, IdLess> &inProgress)
{
    if (folderId.IsEmpty())
        return CString();
    if (const auto done = data.folders.find(folderId); done != data.folders.end())
        return done->second;
    CTheDocument &to = document;
    const bool sameKind = document.HasSameStoreKind(source);
    if (!source.FolderExists(folderId)) {
        CString target = folderId;
        // A folder id unknown to the source is kept if the same store kind has it here; otherwise
        // an empty top-level folder stands in for it.
        if (!sameKind || !to.FolderExists(folderId)) {
            FolderRecord empty;
            empty.id = folderId;
            target = to.InsertFolder(empty, CString());
            data.newFolders.insert(target);
        }
        return data.folders[folderId] = target;
    }

    inProgress.insert(folderId);
    const CString sourceParent = source.GetFolderParent(folderId);
    // A parent already in progress means a cycle, and an empty parent breaks it. If A lies in B
    // and B in A, copying A starts B, B finds A in progress and goes to the top level, and A is
    // then inserted under B.
    const CString parent =
        inProgress.count(sourceParent) ? CString() : CopyFolderOnce(document, source, sourceParent, data, inProgress);
    CString target;
    if (data.matchExisting) {
        if (sameKind && to.FolderExists(folderId))
            target = folderId;
        if (const std::string gid = source.GetFolderGID(folderId); target.IsEmpty() && !gid.empty())
            target = to.FindFolderByGID(gid);
        if (const CString key = source.GetFolderKey(folderId); target.IsEmpty() && !key.IsEmpty())
            target = to.FindFolderByKey(key);
        // The text is the last resort, after id, GID and key. It works only for ids that
        // CopyFoldersFrom entered in data.folderText.
        if (const auto text = data.folderText.find(folderId); target.IsEmpty() && text != data.folderText.end())
            if (const auto found = data.folderByText.find(text->second); found != data.folderByText.end())
                target = found->second;
    }

    const CDetailsFields &fields = *document.GetFolderDetailFields();
    const CDetailsValues incoming =
        TranslateDetailValues(document, source, data.folderFields, *source.GetFolderDetailFields(), fields,
                              source.GetFolderDetails(folderId));
    if (target.IsEmpty()) {
        FolderRecord record = source.GetFolderRecord(folderId);
        record.details = incoming;
        if (data.renewsKeys())
            record.key = CString();
        target = to.InsertFolder(record, parent);
        data.newFolders.insert(target);
        if (const TagSet tags = source.GetFolderTags(folderId); !tags.empty())
            to.SetFolderTags(target, tags);
    } else {
        // A matched folder keeps its own parent here; just its details and tags are merged, and
        // the parent found above is not applied.
        CDetailsValues values = to.GetFolderDetails(target);
        if (MergeDetailValues(MergeOptions::Current().detailsMode, fields, values, incoming))
            to.SetFolderDetails(target, values);
        TagSet tags = to.GetFolderTags(target);
        if (MergeIdSets(3, tags, source.GetFolderTags(folderId)))
            to.SetFolderTags(target, tags);
    }
    inProgress.erase(folderId);
    // The entry has to exist before MergeObjectPreOrders looks up the target in data.folders.
    data.folders[folderId] = target;
    MergeObjectPreOrders(document, source, CObjectID(1, folderId), data);
    return target;
}

} // namespace

// Both text tables are filled before any folder is copied, so folders inserted by this merge are
// not matched by text.
void CopyFoldersFrom(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    const IdList sourceFolders = source.GetFolders();
    for (const CString &id : sourceFolders)
        if (const CString text = FolderMatchText(source, id); !text.IsEmpty())
            data.folderText[id] = text;
    // Of several folders here with the same text, the last one listed becomes the match.
    for (const CString &id : document.GetFolders())
        if (const CString text = FolderMatchText(document, id); !text.IsEmpty())
            data.folderByText[text] = id;
    for (const CString &id : sourceFolders)
        CopyFolder(document, source, id, data);
}

// Each outer call starts with an empty inProgress set, which is then shared by the whole climb
// through the parents.
CString CopyFolder(CTheDocument &document, CTheDocument &source, const CString &folderId, MergeData &data)
{
    std::set<CString, IdLess> inProgress;
    return CopyFolderOnce(document, source, folderId, data, inProgress);
}
