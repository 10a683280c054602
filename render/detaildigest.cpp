/*
 * Feeds the detail values of a subject or folder into a digest, so that a changed value changes
 * what is fed. Both entry points test that the object exists before looking anything up, then pass
 * its field definitions and values to one shared loop.
 */
#include "render/detaildigest.h"

#include "document/document.h"
#include "model/details/detailsfields.h"
#include "model/details/detailsvalues.h"
#include "platform/variant.h"
#include "render/digestfeed.h"

namespace {

// What an object the job lacks feeds into a digest.
constexpr int32_t kMissingObject = 0;

void feedMark(DigestFeed &feed, char mark)
{
    feed.Bytes(&mark, 1);
}

} // namespace

void FeedMissingObject(DigestFeed &feed)
{
    feed.Int32(kMissingObject);
}

void FeedDetailValues(DigestFeed &feed, const CDetailsFields &fields, const CDetailsValues &values)
{
    // The order of the field definitions is part of the digest. A field A holding x feeds A, a
    // comma, x and a semicolon.
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField &field = fields.GetAt(i);
        // Texts and empty values are fed as held, without a converted copy; other values as their text.
        const VARIANT &held = values.Get(field.id);
        // Declared outside the branch because text may point into it until the units are fed.
        Variant converted;
        if (held.vt != VT_BSTR && held.vt != VT_EMPTY)
            converted.changeType(VT_BSTR, &held);
        const BSTR text = held.vt == VT_BSTR ? held.bstrVal : held.vt == VT_EMPTY ? nullptr : converted.bstrVal;
        feed.Text(field.name);
        feedMark(feed, ',');
        // An empty value and an empty text both feed zero units.
        feed.Units(reinterpret_cast<const char16_t *>(text), text ? SysStringLen(text) : 0);
        feedMark(feed, ';');
    }
}

void FeedSubjectDetails(DigestFeed &feed, CTheDocument &document, const CString &subjectId)
{
    if (!document.ItemExists(subjectId))
        return FeedMissingObject(feed);
    FeedDetailValues(feed, *document.GetItemDetailFields(), document.GetItemDetails(subjectId));
}

void FeedFolderDetails(DigestFeed &feed, CTheDocument &document, const CString &folderId)
{
    if (!document.FolderExists(folderId))
        return FeedMissingObject(feed);
    // The name goes in ahead of the details, so renaming a folder alters its digest input.
    feed.Text(document.GetFolderRecord(folderId).name);
    feedMark(feed, ',');
    FeedDetailValues(feed, *document.GetFolderDetailFields(), document.GetFolderDetails(folderId));
}
