// CTheDocument: the copy of a whole job into a new job or into the open job, and the job-level details.
#include "document/document.h"

#include "document/merge/detailsmerge.h"
#include "model/details/detailvalue.h"

template <class Begin, class End, class Step> void CTheDocument::RunBracketed(Step &&step)
{
    RaiseEvent(Begin());
    try {
        step();
    } catch (...) {
        RaiseEvent(End());
        throw;
    }
    RaiseEvent(End());
}

void CTheDocument::CopyJobFrom(CTheDocument &source, bool newKeys, bool matchImageKeys, bool copyAspectRatios,
                               UINT32 scope)
{
    RunBracketed<MergeBeginEvent, MergeEndEvent>([&] {
        MergeData data(0, newKeys ? 1 : 0, matchImageKeys ? 1 : 0, scope);
        if (copyAspectRatios)
            CopyAspectRatiosFrom(source);
        CDetailsFields fields;
        MergeDetailLevel(source, &CTheDocument::GetFileDetailFields, data.jobFields, fields);
        SetFileDetailFields(fields);
        RaiseEvent(DetailFileFieldsChangedEvent());
        MergeDetailLevel(source, &CTheDocument::GetFolderDetailFields, data.folderFields, fields);
        SetFolderDetailFields(fields);
        SetFolderDetailTags(*source.GetFolderDetailTags());
        RaiseEvent(DetailFoldersFieldsChangedEvent());
        MergeDetailLevel(source, &CTheDocument::GetItemDetailFields, data.itemFields, fields);
        SetItemDetailFields(fields);
        SetItemDetailTags(*source.GetItemDetailTags());
        RaiseEvent(DetailItemsFieldsChangedEvent());
        MergeDetailLevel(source, &CTheDocument::GetFamilyDetailFields, data.familyFields, fields);
        SetFamilyDetailFields(fields);
        SetFamilyDetailTags(*source.GetFamilyDetailTags());
        RaiseEvent(DetailFamiliesFieldsChangedEvent());
        SetPackages(source.GetPackages());
        _CopyColorProfiles(source);
        CopyOfferFrom(source, data);
        MergeDocument(source, data);
    });
}

void CTheDocument::MergeJobFrom(CTheDocument &source, bool newKeys, bool matchImageKeys, bool copyOffer,
                                bool copyAspectRatios)
{
    RunBracketed<MergeBeginEvent, MergeEndEvent>([&] {
        const UINT32 scope = copyOffer ? MergeData::kEverything : MergeData::kEverything & ~MergeData::kOffer;
        MergeData data(1, newKeys ? 1 : 0, matchImageKeys ? 1 : 0, scope);
        if (copyAspectRatios)
            CopyAspectRatiosFrom(source);
        CDetailsFields fields;
        // The job level is mapped only, for the job's values: neither stored nor announced.
        MergeDetailLevel(source, &CTheDocument::GetFileDetailFields, data.jobFields, fields);
        bool changed = false;
        if (MergeDetailLevel(source, &CTheDocument::GetFolderDetailFields, data.folderFields, fields)) {
            SetFolderDetailFields(fields);
            RaiseEvent(DetailFoldersFieldsChangedEvent());
            changed = true;
        }
        if (MergeDetailLevel(source, &CTheDocument::GetItemDetailFields, data.itemFields, fields)) {
            SetItemDetailFields(fields);
            RaiseEvent(DetailItemsFieldsChangedEvent());
            changed = true;
        }
        if (MergeDetailLevel(source, &CTheDocument::GetFamilyDetailFields, data.familyFields, fields)) {
            SetFamilyDetailFields(fields);
            RaiseEvent(DetailFamiliesFieldsChangedEvent());
            changed = true;
        }
        if (changed)
            RaiseEvent(DetailFieldsChangedEvent());
        CopyOfferFrom(source, data);
        MergeDocument(source, data);
    });
}

void CTheDocument::MergeDocument(CTheDocument &source, MergeData &data)
{
    MergePreOrderSets(source, data);
    MergeJobDetails(source, data);
    CopyCustomersFrom(source, data);
    RunBracketed<FolderMultipleBeginEvent, FolderMultipleEndEvent>([&] { CopyFoldersFrom(source, data); });
    RunBracketed<ItemMultipleBeginEvent, ItemMultipleEndEvent>([&] { CopyItemsFrom(source, data); });
    RunBracketed<FamilyMultipleBeginEvent, FamilyMultipleEndEvent>([&] {
        CopyFamilySetsFrom(source, data);
        CopyFamiliesFrom(source, data);
    });
    if (data.copiesImages())
        MergeImagesFrom(source, data);
    CopyGroupPagesFrom(source, data);
    CopyCompositePagesFrom(source, data);
    MergeQueues(source, data);
    CopySheetsFrom(source, data);
    MergeOrders(source, data);
}

void CTheDocument::MergeJobDetails(CTheDocument &source, MergeData &data)
{
    const int mode = MergeOptions::Current().detailsMode;
    const CDetailsFields &fields = *GetFileDetailFields();
    const CDetailsValues incoming =
        TranslateDetailValues(source, data.jobFields, *source.GetFileDetailFields(), fields, source.GetJobDetails());
    CDetailsValues values = GetJobDetails();
    if (MergeDetailValues(mode, fields, values, incoming))
        SetJobDetails(values);
    // Rule 0 leaves the tags as they are, also in a job without any.
    TagSet tags = GetJobTags();
    if (mode != 0 && MergeIdSets(mode, tags, source.GetJobTags()))
        SetJobTags(tags);
}

bool CTheDocument::MergeDetailLevel(CTheDocument &source, CDetailsFields *(CTheDocument::*level)(),
                                    MergeData::FieldMap &map, CDetailsFields &merged)
{
    merged = *(this->*level)();
    return MapDetailFields(*(source.*level)(), merged, map, IsDatabaseJob());
}

void CTheDocument::CopyOfferFrom(CTheDocument &source, const MergeData &data)
{
    if (!data.copiesOffer())
        return;
    const COffer offer = source.GetOffer();
    if (offer.Present)
        SaveOffer(offer);
    SaveProduct(source.GetProducts());
}

void CTheDocument::CopyAspectRatiosFrom(CTheDocument &source)
{
    for (int kind : {-2, -1})
        SetAspectRatios(kind, source.GetAspectRatios(kind));
}

CString CTheDocument::CopyGraphicFrom(CTheDocument &source, const CString &key)
{
    const CGraphicFile graphic = source.GetGraphic(key, true);
    if (graphic.value.GetKind() == CGraphicValue::None)
        return CString();
    return store().AddGraphic(graphic.value, graphic.name);
}

CDetailsValues CTheDocument::TranslateDetailValues(CTheDocument &source, const MergeData::FieldMap &fields,
                                                   const CDetailsFields &sourceFields, const CDetailsFields &target,
                                                   const CDetailsValues &values)
{
    CDetailsValues translated;
    for (const auto &[sourceKey, name] : fields) {
        const CString &sourceId = sourceKey.id();
        const VARIANT &value = values.Get(sourceId);
        if (value.vt == VT_EMPTY || !target.ContainsKey(name))
            continue;
        const CString &targetId = target.LookupKey(name).id;
        if (sourceFields.Contains(sourceId) && sourceFields.Lookup(sourceId).type == DetailGraphic) {
            const CString key = DetailValueToText(value);
            const CString copied = key.IsEmpty() ? CString() : CopyGraphicFrom(source, key);
            if (!copied.IsEmpty())
                translated.Set(targetId, Variant(copied));
        } else {
            translated.Set(targetId, value);
        }
    }
    return translated;
}
