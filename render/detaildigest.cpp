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
    for (int i = 0; i < fields.GetCount(); ++i) {
        const CDetailsField &field = fields.GetAt(i);
        Variant value(values.Get(field.id));
        if (value.vt != VT_BSTR)
            value.changeType(VT_BSTR);
        feed.Text(field.name);
        feedMark(feed, ',');
        feed.Units(reinterpret_cast<const char16_t *>(value.bstrVal), value.bstrVal ? SysStringLen(value.bstrVal) : 0);
        feedMark(feed, ';');
    }
}

void FeedSubjectDetails(DigestFeed &feed, CTheDocument &document, const CString &subjectId)
{
    if (!document.ItemExists(subjectId))
        return FeedMissingObject(feed);
    FeedDetailValues(feed, *document.GetItemDetailFields(), document.GetItemDetails(subjectId));
}
