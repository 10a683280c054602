// Job merge, part: the copy of a whole job into a new job or into the open job, and the job-level details.
#include "document/merge/jobmerge.h"

#include "document/document.h"

#include "document/merge/detailsmerge.h"
#include "model/details/detailvalue.h"

namespace {

// Raises End on success and on failure, so listeners see each Begin closed. The last raise is
// outside the try block; otherwise an exception from it would raise End twice.
template <class Begin, class End, class Step> void RunBracketed(CTheDocument &document, Step &&step)
{
    document.RaiseEvent(Begin());
    try {
        step();
    } catch (...) {
        document.RaiseEvent(End());
        throw;
    }
    document.RaiseEvent(End());
}

// Works on a copy of the target's fields: `merged` is overwritten and the document stays as it
// was, so the caller must store the result. The filled map later translates the values. The answer
// tells whether the fields need storing.
bool MergeDetailLevel(CTheDocument &document, CTheDocument &source, CDetailsFields *(CTheDocument::*level)(),
                      MergeData::FieldMap &map, CDetailsFields &merged)
{
    merged = *(document.*level)();
    return MapDetailFields(*(source.*level)(), merged, map, document.IsDatabaseJob());
}

// Products are saved whenever the scope includes the offer, even if the source has no offer
// present.
void CopyOfferFrom(CTheDocument &document, CTheDocument &source, const MergeData &data)
{
    if (!data.copiesOffer())
        return;
    const COffer offer = source.GetOffer();
    if (offer.Present)
        document.SaveOffer(offer);
    document.SaveProduct(source.GetProducts());
}

void CopyAspectRatiosFrom(CTheDocument &document, CTheDocument &source)
{
    for (int kind : {-2, -1})
        document.SetAspectRatios(kind, source.GetAspectRatios(kind));
}

// A graphic without a value gives an empty key, which makes TranslateDetailValues leave that
// detail out.
CString CopyGraphicFrom(CTheDocument &document, CTheDocument &source, const CString &key)
{
    const CGraphicFile graphic = source.GetGraphic(key, true);
    if (graphic.value.GetKind() == CGraphicValue::None)
        return CString();
    return document.AddGraphic(graphic.value, graphic.name);
}

} // namespace

// Fills a new job: the detail fields of the four levels are stored first, then packages, profiles
// and offer, and MergeDocument brings the objects. The order matters because values are translated
// through the maps and fields set up here.
void CopyJobFrom(CTheDocument &document, CTheDocument &source, bool newKeys, bool matchImageKeys, bool copyAspectRatios,
                 UINT32 scope)
{
    RunBracketed<MergeBeginEvent, MergeEndEvent>(document, [&] {
        MergeData data(0, newKeys ? 1 : 0, matchImageKeys ? 1 : 0, scope);
        if (copyAspectRatios)
            CopyAspectRatiosFrom(document, source);
        CDetailsFields fields;
        // The answer is not needed, as this copy stores and announces each level whether or not it
        // changed.
        MergeDetailLevel(document, source, &CTheDocument::GetFileDetailFields, data.jobFields, fields);
        document.SetFileDetailFields(fields);
        document.RaiseEvent(DetailFileFieldsChangedEvent());
        MergeDetailLevel(document, source, &CTheDocument::GetFolderDetailFields, data.folderFields, fields);
        document.SetFolderDetailFields(fields);
        // The source's tags replace the target's as a whole, unlike in MergeJobFrom, which leaves
        // the level tags alone.
        document.SetFolderDetailTags(*source.GetFolderDetailTags());
        document.RaiseEvent(DetailFoldersFieldsChangedEvent());
        MergeDetailLevel(document, source, &CTheDocument::GetItemDetailFields, data.itemFields, fields);
        document.SetItemDetailFields(fields);
        document.SetItemDetailTags(*source.GetItemDetailTags());
        document.RaiseEvent(DetailItemsFieldsChangedEvent());
        MergeDetailLevel(document, source, &CTheDocument::GetFamilyDetailFields, data.familyFields, fields);
        document.SetFamilyDetailFields(fields);
        document.SetFamilyDetailTags(*source.GetFamilyDetailTags());
        document.RaiseEvent(DetailFamiliesFieldsChangedEvent());
        document.SetPackages(source.GetPackages());
        _CopyColorProfiles(document, source);
        CopyOfferFrom(document, source, data);
        MergeDocument(document, source, data);
    });
}

// Adds to a job that has content of its own, so a level is stored and announced only if the source
// brought something new. Packages and colour profiles stay those of the open job.
void MergeJobFrom(CTheDocument &document, CTheDocument &source, bool newKeys, bool matchImageKeys, bool copyOffer,
                  bool copyAspectRatios)
{
    RunBracketed<MergeBeginEvent, MergeEndEvent>(document, [&] {
        // Removes just the offer bit from the full scope, so CopyOfferFrom returns early and the
        // rest is still copied.
        const UINT32 scope = copyOffer ? MergeData::kEverything : MergeData::kEverything & ~MergeData::kOffer;
        MergeData data(1, newKeys ? 1 : 0, matchImageKeys ? 1 : 0, scope);
        if (copyAspectRatios)
            CopyAspectRatiosFrom(document, source);
        CDetailsFields fields;
        // The job level is mapped only, for the job's values: neither stored nor announced.
        MergeDetailLevel(document, source, &CTheDocument::GetFileDetailFields, data.jobFields, fields);
        bool changed = false;
        // The map is filled even when nothing changed, so values of fields both jobs share are
        // still translated.
        if (MergeDetailLevel(document, source, &CTheDocument::GetFolderDetailFields, data.folderFields, fields)) {
            document.SetFolderDetailFields(fields);
            document.RaiseEvent(DetailFoldersFieldsChangedEvent());
            changed = true;
        }
        if (MergeDetailLevel(document, source, &CTheDocument::GetItemDetailFields, data.itemFields, fields)) {
            document.SetItemDetailFields(fields);
            document.RaiseEvent(DetailItemsFieldsChangedEvent());
            changed = true;
        }
        if (MergeDetailLevel(document, source, &CTheDocument::GetFamilyDetailFields, data.familyFields, fields)) {
            document.SetFamilyDetailFields(fields);
            document.RaiseEvent(DetailFamiliesFieldsChangedEvent());
            changed = true;
        }
        // One common event after the separate ones, however many levels changed.
        if (changed)
            document.RaiseEvent(DetailFieldsChangedEvent());
        CopyOfferFrom(document, source, data);
        MergeDocument(document, source, data);
    });
}

// Each step can use the id maps filled by those before it. Folders, items and families precede the
// images, whose matches are translated through those maps; pages, queues and orders follow because
// they name images.
void MergeDocument(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    MergePreOrderSets(document, source, data);
    MergeJobDetails(document, source, data);
    CopyCustomersFrom(document, source, data);
    RunBracketed<FolderMultipleBeginEvent, FolderMultipleEndEvent>(document,
                                                                   [&] { CopyFoldersFrom(document, source, data); });
    RunBracketed<ItemMultipleBeginEvent, ItemMultipleEndEvent>(document,
                                                               [&] { CopyItemsFrom(document, source, data); });
    RunBracketed<FamilyMultipleBeginEvent, FamilyMultipleEndEvent>(document, [&] {
        CopyFamilySetsFrom(document, source, data);
        CopyFamiliesFrom(document, source, data);
    });
    // When the scope leaves images out, data.images gains nothing here, but the steps below still
    // run.
    if (data.copiesImages())
        MergeImagesFrom(document, source, data);
    CopyGroupPagesFrom(document, source, data);
    CopyCompositePagesFrom(document, source, data);
    MergeQueues(document, source, data);
    CopySheetsFrom(document, source, data);
    MergeOrders(document, source, data);
}

void MergeJobDetails(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    const int mode = MergeOptions::Current().detailsMode;
    // These are the fields the document has now. A source field that was mapped but not stored, as
    // in MergeJobFrom, is missing here and its value is dropped.
    const CDetailsFields &fields = *document.GetFileDetailFields();
    const CDetailsValues incoming = TranslateDetailValues(
        document, source, data.jobFields, *source.GetFileDetailFields(), fields, source.GetJobDetails());
    // Merged in a copy, so the document is written to only if the result differs.
    CDetailsValues values = document.GetJobDetails();
    if (MergeDetailValues(mode, fields, values, incoming))
        document.SetJobDetails(values);
    // Rule 0 leaves the tags as they are, also in a job without any.
    TagSet tags = document.GetJobTags();
    if (mode != 0 && MergeIdSets(mode, tags, source.GetJobTags()))
        document.SetJobTags(tags);
}

// Goes through the field map, so a value whose field was not mapped is lost. If source id 3 maps
// to the key Grade and Grade has id 8 in the target, the value of 3 is stored under 8.
CDetailsValues TranslateDetailValues(CTheDocument &document, CTheDocument &source, const MergeData::FieldMap &fields,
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
        // A graphic detail holds a key into the source job's graphics. The graphic itself is
        // copied and the value becomes its new key.
        if (sourceFields.Contains(sourceId) && sourceFields.Lookup(sourceId).type == DetailGraphic) {
            const CString key = DetailValueToText(value);
            // An empty key or a failed copy leaves the field blank, so merge rules 2 and 3 keep
            // what the target has.
            const CString copied = key.IsEmpty() ? CString() : CopyGraphicFrom(document, source, key);
            if (!copied.IsEmpty())
                translated.Set(targetId, Variant(copied));
        } else {
            translated.Set(targetId, value);
        }
    }
    return translated;
}
