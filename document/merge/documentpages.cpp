// Job merge, part: the copies of group pages, composite pages and item sheets from another job.
#include "document/merge/jobmerge.h"

#include "document/document.h"

#include "document/merge/mergetranslation.h"
#include "model/packs/sheet.h"

namespace {

// A composite page of the store as one record.
CComposite compositeOf(CTheDocument &job, const CString &pageId)
{
    CComposite composite;
    composite.Key = job.GetCompositePageKey(pageId);
    std::tie(composite.Description, composite.SubType) = job.GetCompositePageDescription(pageId);
    composite.Items = job.GetCompositeObjects(pageId);
    composite.Versions = job.GetCompositePage(pageId);
    return composite;
}

// An item sheet of the store as one record.
CSheet sheetOf(CTheDocument &job, const CString &sheetKey)
{
    CSheet sheet;
    const ItemSheetNames names = job.GetItemSheetNames(sheetKey);
    sheet.Description = names.description;
    sheet.ImagePose = names.imagePose;
    sheet.ImageView = names.imageView;
    sheet.Items = job.GetItemSheetObjects(sheetKey);
    sheet.Settings.Sort = job.GetItemSheetSort(sheetKey);
    sheet.Designs = job.GetItemSheet(sheetKey);
    return sheet;
}

// The source rows with each subject translated; a subject not copied leaves its place without one.
CGroupNames translatedRows(const CGroupNames &rows, const MergeData &data)
{
    CGroupNames out;
    for (UINT r = 0; r < rows.GetRowCount(); ++r) {
        const CGroupNames::ROW &row = rows.GetRow(r);
        out.AddRow(row.Description, row.Type);
        for (CGroupNames::POSITION place : row.Positions) {
            place.SubjectKey = TranslatedId(data.items, place.SubjectKey);
            out.AddPosition(r, place);
        }
    }
    return out;
}

} // namespace

void CopyGroupPagesFrom(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    for (const CString &page : source.GetGroupPages())
        CopyGroupPage(document, source, page, data);
}

void CopyGroupPage(CTheDocument &document, CTheDocument &source, const CString &sourcePageId, MergeData &data)
{
    CTheDocument &to = document;
    const CString folder = TranslatedId(data.folders, source.GetGroupPageFolder(sourcePageId));
    if (folder.IsEmpty())
        return;
    CString page = to.GetFolderGroupPage(folder);
    if (page.IsEmpty())
        page = to.CreateGroupPage(folder, DescriptionPair(), CGroupVersions(), CGroupCopies(), CGroupImages());
    to.SetGroupPageDescription(page, source.GetGroupPageDescription(sourcePageId));
    to.SetGroupPageVersion(page, source.GetGroupPageVersion(sourcePageId));

    CGroupImages images = to.GetGroupPageImages(page);
    const std::vector<CString> listed = images.GetImageIDs();
    const std::set<CString> shown(listed.begin(), listed.end());
    const CGroupImages sourceImages = source.GetGroupPageImages(sourcePageId);
    for (int i = 0; i < sourceImages.GetCount(); ++i) {
        // An image matching found in this job may be on the page already (a job merged again).
        const CString image = TranslatedId(data.images, sourceImages[i].ImageID);
        if (!image.IsEmpty() && !shown.count(image))
            images.Insert(images.GetCount(), {image, sourceImages[i].Description, CString()});
    }
    to.SetGroupPageImage(page, images);

    const CGroupNames rows = source.GetGroupPageNames(sourcePageId);
    if (!rows.IsEmpty())
        to.SetGroupPageRow(page, translatedRows(rows, data));
    if (to.GetGroupPageCopies(page).IsEmpty())
        to.SetGroupPageCopies(page, source.GetGroupPageCopies(sourcePageId));
    data.groupPages[sourcePageId] = page;
}

void CopyCompositePagesFrom(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    CTheDocument &to = document;
    // Pages made by this copy stay out of the index: two equal source pages give two pages.
    std::map<CString, CString> byFingerprint;
    for (const CString &page : to.GetCompositePages())
        byFingerprint[compositeOf(to, page).Fingerprint()] = page;

    for (const CString &page : source.GetCompositePages()) {
        const CString key = source.GetCompositePageKey(page);
        CString target = key.IsEmpty() ? CString() : to.FindCompositePageByKey(key);
        if (target.IsEmpty()) {
            CComposite composite = compositeOf(source, page);
            composite.Items = TranslatedItemsSet(composite.Items, data);
            const auto found = byFingerprint.find(composite.Fingerprint());
            target = found != byFingerprint.end() ? found->second
                                                  : to.CreateCompositePage({composite.Description, composite.SubType},
                                                                           composite.Items, composite.Versions);
        }
        data.queueType5[page] = target;
    }
}

void CopySheetsFrom(CTheDocument &document, CTheDocument &source, MergeData &data)
{
    CTheDocument &to = document;
    // Sheets added by this copy stay out: two equal source sheets are both added.
    std::set<CString> known;
    for (const CString &sheet : to.GetItemSheets())
        known.insert(sheetOf(to, sheet).GetFingerprint());

    for (const CString &key : source.GetItemSheets()) {
        CSheet sheet = sheetOf(source, key);
        sheet.Items = TranslatedItemsSet(sheet.Items, data);
        if (!known.count(sheet.GetFingerprint()))
            to.AddItemSheet({sheet.Description, sheet.ImagePose, sheet.ImageView}, sheet.Items, sheet.Designs,
                            sheet.Settings.Sort);
    }
}
