// CTheDocument: the folder texts, their sort and folder details set from text.
#include "document/document.h"

#include "document/subjects/objecttexts.h"
#include "model/details/detailsnames.h"
#include "model/details/detailstext.h"
#include "model/details/detailvalue.h"

// Without a label template the label is the folder's name. The template is formatted from the
// folder's own fields, details, name and key, unlike the caption and sort templates, which go
// through ExpandObjectTemplate.
CString CTheDocument::GetFolderLabel(const CString &folderId)
{
    if (!FolderExists(folderId))
        return CString();
    const CString name = GetFolderName(folderId);
    const CString label = TagTemplate(*GetFolderDetailTags(), kLabelSlot);
    if (label.IsEmpty())
        return name;
    return FormatDetailsTextEx(label, *GetFolderDetailFields(), GetFolderDetails(folderId), name,
                               GetFolderKey(folderId));
}

// Falls back in steps: caption template, then label template, then plain name. The image matters
// only to the caption template.
CString CTheDocument::GetFolderCaption(const CString &folderId, const CString &imageId)
{
    if (!FolderExists(folderId))
        return CString();
    const CString caption = TagTemplate(*GetFolderDetailTags(), kCaptionSlot);
    if (caption.IsEmpty())
        return GetFolderLabel(folderId);
    return ExpandObjectTemplate(*this, CObjectID(1, folderId), caption, imageId);
}

CString CTheDocument::GetFolderSortText(const CString &folderId, bool withKey)
{
    if (!FolderExists(folderId))
        return CString();
    CString sortText;
    const CString sortTemplate = TagTemplate(*GetFolderDetailTags(), kSortSlot);
    if (!sortTemplate.IsEmpty()) {
        sortText = ExpandObjectTemplate(*this, CObjectID(1, folderId), sortTemplate);
    } else {
        // Reached only without a sort template. If no sort field is set either, `sortText` stays
        // empty and the label and key are left to make the sort key.
        const CString sortField = GetSortField(*GetFolderDetailFields());
        if (!sortField.IsEmpty())
            sortText = DetailValueToText(GetFolderDetailValue(folderId, sortField));
    }
    return ObjectSortKey(sortText, GetFolderLabel(folderId), GetFolderKey(folderId), withKey);
}

IdList CTheDocument::SortFolderIds(const CIdSet &folderIds)
{
    // Holds everything the comparison needs, so texts and collation keys are made once per folder
    // and not once per comparison.
    struct Row {
        CString id;
        QCollatorSortKey shortKey;
        CString name;
        QCollatorSortKey fullKey;
    };
    std::vector<Row> rows;
    rows.reserve(folderIds.size());
    // A folder that does not exist still gets a row, with an empty name and the keys of empty
    // texts, so its id is not dropped at this step.
    for (const CString &id : folderIds)
        rows.push_back({id, CollationKey(GetFolderSortText(id, false)),
                        FolderExists(id) ? GetFolderName(id) : CString(), CollationKey(GetFolderSortText(id, true))});
    // The short key decides first, then the name without regard to case, and last the full key,
    // which includes the folder key.
    return SortRowIds(rows, [](const Row &a, const Row &b) {
        if (const int c = a.shortKey.compare(b.shortKey))
            return c;
        if (const int c = a.name.CompareNoCase(b.name))
            return c;
        return a.fullKey.compare(b.fullKey);
    });
}

CTheDocument::FieldValueText CTheDocument::ParseFieldValueText(const CString &text)
{
    const ReferenceText parts = SplitReferenceText(text);
    const CDetailsField *field = FindFieldReference(*GetFolderDetailFields(), parts.reference);
    if (!field)
        return {};
    // Gives the field's id, ready for SetFolderDetailValue. A reference that matches no field
    // gives an empty result, which SetFolderDetailText passes on as it is.
    return {field->id, Variant(parts.value)};
}

void CTheDocument::SetFolderDetailText(const CString &folderId, const CString &text)
{
    const FieldValueText parsed = ParseFieldValueText(text);
    SetFolderDetailValue(folderId, parsed.field, parsed.value);
}
