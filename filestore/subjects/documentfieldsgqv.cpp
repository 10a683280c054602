// CTheDocumentGQV, part: the detail-field definitions and tags of every level, their edit sheet, and
// the job's own detail values and tags (which raise no events).
#include "filestore/documentgqv.h"
#include "filestore/documentgqvdata.h"

#include "filestore/filestore.h"
#include "filestore/subjects/tagtext.h"

#include <functional>

void CTheDocumentGQV::StoreDetailFields(CDetailsFields DetailLevels::*level, const CDetailsFields &fields)
{
    // Ids are given on a copy, so a duplicate name or special leaves the stored list as it was.
    CDetailsFields normalised;
    for (int i = 0; i < fields.GetCount(); ++i) {
        CDetailsField field = fields.GetAt(i);
        if (field.id.IsEmpty())
            field.id = MakeNewKey();
        normalised.Add(field);
    }
    d->m_structure.fields.*level = normalised;
    // Id texts and name keys are made from the subjects' and families' fields.
    if (level == &DetailLevels::itemFields || level == &DetailLevels::familyFields)
        d->m_structure.indexes.Reset();
    SetDetailsChanged();
}

// Replace one level's definitions; a definition without id gets a new one. Two definitions of
// one name or special raise CMyException E_INVALIDARG and leave the level as it was. They raise
// no event (EditDetailFields does) but mark the job modified, so that a merged set is saved.
void CTheDocumentGQV::SetFileDetailFields(const CDetailsFields &fields)
{
    StoreDetailFields(&DetailLevels::fileFields, fields);
}

void CTheDocumentGQV::SetFolderDetailFields(const CDetailsFields &fields)
{
    StoreDetailFields(&DetailLevels::folderFields, fields);
}

void CTheDocumentGQV::SetItemDetailFields(const CDetailsFields &fields)
{
    StoreDetailFields(&DetailLevels::itemFields, fields);
}

void CTheDocumentGQV::SetFamilyDetailFields(const CDetailsFields &fields)
{
    StoreDetailFields(&DetailLevels::familyFields, fields);
}

void CTheDocumentGQV::SetImageDetailFields(const CDetailsFields &fields)
{
    StoreDetailFields(&DetailLevels::imageFields, fields);
}

// Replace one level's tags (the subject tags also reset the subject indexes); no event, modified.
void CTheDocumentGQV::SetFolderDetailTags(const CDetailsTags &tags)
{
    d->m_structure.fields.folderTags = tags;
    SetDetailsChanged();
}

void CTheDocumentGQV::SetItemDetailTags(const CDetailsTags &tags)
{
    d->m_structure.fields.itemTags = tags;
    ResetSubjectIndexes();
    SetDetailsChanged();
}

void CTheDocumentGQV::SetFamilyDetailTags(const CDetailsTags &tags)
{
    d->m_structure.fields.familyTags = tags;
    SetDetailsChanged();
}

void CTheDocumentGQV::SetImageDetailTags(const CDetailsTags &tags)
{
    d->m_structure.fields.imageTags = tags;
    SetDetailsChanged();
}

// The detail-fields sheet (through the host) over copies of the definitions. On OK stores each
// changed level with its event (job, folders, subjects, families, images), then each changed tag
// set with its event, then DetailFieldsChangedEvent and DetailTagsChangedEvent when any of theirs
// changed; modified only when something changed. Without a host nothing happens.
void CTheDocumentGQV::EditDetailFields(QWidget *parent)
{
    FileStoreHost *host = GetFileStoreHost();
    DetailLevels edited = d->m_structure.fields;
    if (!host || !host->EditDetailFields(parent, edited))
        return;

    struct FieldLevel {
        CDetailsFields DetailLevels::*fields;
        void (CTheDocumentGQV::*store)(const CDetailsFields &);
        std::function<void()> raise;
    };
    const FieldLevel fieldLevels[] = {
        {&DetailLevels::fileFields, &CTheDocumentGQV::SetFileDetailFields,
         [this] { RaiseEvent(DetailFileFieldsChangedEvent()); }},
        {&DetailLevels::folderFields, &CTheDocumentGQV::SetFolderDetailFields,
         [this] { RaiseEvent(DetailFoldersFieldsChangedEvent()); }},
        {&DetailLevels::itemFields, &CTheDocumentGQV::SetItemDetailFields,
         [this] { RaiseEvent(DetailItemsFieldsChangedEvent()); }},
        {&DetailLevels::familyFields, &CTheDocumentGQV::SetFamilyDetailFields,
         [this] { RaiseEvent(DetailFamiliesFieldsChangedEvent()); }},
        {&DetailLevels::imageFields, &CTheDocumentGQV::SetImageDetailFields,
         [this] { RaiseEvent(DetailImagesFieldsChangedEvent()); }},
    };
    bool fieldsChanged = false;
    for (const FieldLevel &level : fieldLevels) {
        if (edited.*level.fields == d->m_structure.fields.*level.fields)
            continue;
        (this->*level.store)(edited.*level.fields);
        level.raise();
        fieldsChanged = true;
    }

    struct TagLevel {
        CDetailsTags DetailLevels::*tags;
        void (CTheDocumentGQV::*store)(const CDetailsTags &);
        std::function<void()> raise;
    };
    const TagLevel tagLevels[] = {
        {&DetailLevels::folderTags, &CTheDocumentGQV::SetFolderDetailTags,
         [this] { RaiseEvent(DetailFoldersTagsChangedEvent()); }},
        {&DetailLevels::itemTags, &CTheDocumentGQV::SetItemDetailTags,
         [this] { RaiseEvent(DetailItemsTagsChangedEvent()); }},
        {&DetailLevels::familyTags, &CTheDocumentGQV::SetFamilyDetailTags,
         [this] { RaiseEvent(DetailFamiliesTagsChangedEvent()); }},
        {&DetailLevels::imageTags, &CTheDocumentGQV::SetImageDetailTags,
         [this] { RaiseEvent(DetailImagesTagsChangedEvent()); }},
    };
    bool tagsChanged = false;
    for (const TagLevel &level : tagLevels) {
        if (edited.*level.tags == d->m_structure.fields.*level.tags)
            continue;
        (this->*level.store)(edited.*level.tags);
        level.raise();
        tagsChanged = true;
    }

    if (fieldsChanged)
        RaiseEvent(DetailFieldsChangedEvent());
    if (tagsChanged)
        RaiseEvent(DetailTagsChangedEvent());
}

void CTheDocumentGQV::SetJobDetails(const CDetailsValues &values)
{
    d->m_structure.jobValues = values;
    SetDetailsChanged();
}

// An equal value changes nothing, not even the modified flag; an empty value removes the field's.
void CTheDocumentGQV::SetJobDetailValue(const CString &fieldId, const VARIANT &value)
{
    if (Variant(d->m_structure.jobValues.Get(fieldId)) == value)
        return;
    d->m_structure.jobValues.Set(fieldId, value);
    SetDetailsChanged();
}

// The tags text split at TAB (an empty text: no tags).
TagSet CTheDocumentGQV::GetJobTags()
{
    return gqv::SplitTags(d->m_structure.jobTags);
}

// Joins the tags in set order with single TABs.
void CTheDocumentGQV::SetJobTags(const TagSet &tags)
{
    d->m_structure.jobTags = gqv::JoinTags(tags);
    SetDetailsChanged();
}
