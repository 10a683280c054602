#include "render/digests/detaildigest.h"

#include "document/document.h"
#include "model/details/detailsfields.h"
#include "model/details/detailsvalues.h"
#include "platform/com/variant.h"
#include "render/digests/digestfeed.h"

namespace {

// What an object the job lacks feeds into a digest.
constexpr int32_t kMissingObject = 0;

void feedMark(DigestFeed &feed, char mark)
{
    feed.Bytes(&mark, 1);
}

void feedText(DigestFeed &feed, BSTR text)
{
    feed.Units(reinterpret_cast<const char16_t *>(text), text ? SysStringLen(text) : 0);
}

// Texts and empty values are fed as held, without a converted copy; other values as their text.
void feedValue(DigestFeed &feed, const VARIANT &held)
{
    if (held.vt == VT_BSTR)
        return feedText(feed, held.bstrVal);
    if (held.vt == VT_EMPTY)
        return;
    Variant converted;
    converted.changeType(VT_BSTR, &held);
    feedText(feed, converted.bstrVal);
}

} // namespace

void FeedMissingObject(DigestFeed &feed)
{
    feed.Int32(kMissingObject);
}

void FeedDetailValues(DigestFeed &feed, const CDetailsFields &fields, const CDetailsValues &values)
{
    // An object without values feeds every field empty, without a look-up per field.
    const bool none = values.IsEmpty();
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField &field = fields.GetAt(i);
        feed.Text(field.name);
        feedMark(feed, ',');
        if (!none)
            feedValue(feed, values.Get(field.id));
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
    feed.Text(document.GetFolderRecord(folderId).name);
    feedMark(feed, ',');
    FeedDetailValues(feed, *document.GetFolderDetailFields(), document.GetFolderDetails(folderId));
}
