/*
 * Gives pages their common behaviour: answering field requests, drawing their picture, collecting
 * their images and feeding digests. Requests go through the info sources in order until one
 * answers. A draw takes the composition from the derived page, paints the target white and draws
 * the picture over it; in final mode missing files are settled first and the draw runs through
 * drawFinal, which holds back failures until the device returns. The digest helpers write into an
 * MD5 context the caller owns, so the order in which a page calls them is part of its identity.
 */
#include "render/pages/page.h"
#include "document/document.h"
#include "imaging/include/hvz/framemaths.h"
#include "model/details/detailsfields.h"
#include "model/details/detailsvalues.h"
#include "model/images/chromakey.h"
#include "platform/com/comerror.h"
#include "platform/com/variant.h"
#include "render/digests/detaildigest.h"
#include "render/digests/digestfeed.h"
#include "render/pages/finalimages.h"
#include "render/pages/pageaccesssink.h"
#include "render/colour/icm.h"
#include "render/devices/renderdevice.h"

namespace {

constexpr COLORREF kBackgroundWhite = RGB(255, 255, 255);

void feedChar(DigestFeed &feed, char c)
{
    feed.Bytes(&c, 1);
}

void feedMissing(MD5_CTX *md5)
{
    DigestFeed feed;
    FeedMissingObject(feed);
    feed.FlushInto(md5);
}

void feedNarrow(DigestFeed &feed, const std::string &text)
{
    feed.Bytes(text.data(), text.size());
}

} // namespace

// The registry holds a weak pointer, so this reference is what keeps the document's final images
// alive between mode scopes.
CPage::CPage(CTheDocument *document) : CInfoPage(document), m_finalImages(GetFinalImages(document)) {}

CPage::~CPage()
{
    // Runs in the destructor's body, while the bindings and the sink they are connected to still
    // exist.
    unadviseHolders();
}

bool CPage::GetItemValue(const ItemProperties *properties, const CString *object, const CString &field, UINT32 flags,
                         VARIANT *value, int kind)
{
    // A virtual call, so a derived page's own data is asked first. The base version asks the
    // children without the item properties, and a child that gave no answer there is asked again
    // below with them.
    if (GetValue(object, field, flags, value, kind))
        return true;
    // Each child is held by a copy of its reference, so that it may leave the list during its call.
    for (size_t i = 0; i < m_infoSources.size(); ++i) {
        const std::shared_ptr<CInfoSource> child = m_infoSources[i];
        if (child->GetItemValue(properties, object, field, flags, value, kind))
            return true;
    }
    return false;
}

bool CPage::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    // Walks by index and reads the size afresh each round, because a child's call may change the
    // list and an iterator would then be invalid.
    for (size_t i = 0; i < m_infoSources.size(); ++i) {
        const std::shared_ptr<CInfoSource> child = m_infoSources[i];
        if (child->GetValue(object, field, flags, value, kind))
            return true;
    }
    return false;
}

CInfoPage *CPage::GetEmbeddedPage(INT32 kind, const CString &name, const ItemProperties *properties)
{
    for (size_t i = 0; i < m_infoSources.size(); ++i) {
        const std::shared_ptr<CInfoSource> child = m_infoSources[i];
        if (CInfoPage *page = child->GetEmbeddedPage(kind, name, properties))
            return page;
    }
    return nullptr;
}

void CPage::DrawBackground(RenderDevice &device, INT32 mode, const DrawingRecord *record,
                           const hvzImage::THvzFrame *frame, const hvzImage::THvzRegion *region, INT32 flags,
                           INT32 subjectNumber)
{
    (void)subjectNumber;
    // Without a picture the method returns before the white fill and leaves the device untouched.
    const ComPtr<IImage> picture = GetComposition(mode);
    if (!picture)
        return;
    const bool final = mode == FinalImages::kFinalMode;
    // The questions about missing files come before anything is drawn.
    if (final)
        askAboutMissingFiles();
    const hvzImage::THvzFrame onDevice = hvzImage::MapFrameToDevice(record->context.mapping, *frame);
    // The fill takes the upright rectangle around the mapped frame, so under a rotating mapping
    // the white reaches beyond the picture's edges.
    const RECT target = hvzImage::FrameToRect(hvzImage::FrameBoundingFrame(onDevice));
    device.FillRect(CRect(target.left, target.top, target.right, target.bottom), kBackgroundWhite);
    ImageSourceSpace source(GetDocument());
    HRESULT hr = S_OK;
    if (final) {
        // The result leaves the lambda through hr. A failure kept from a holder item's request is
        // raised by drawFinal itself and so comes before the device's own code, which is checked
        // below.
        drawFinal([&] { hr = device.DrawImageRect(source, picture.get(), record, frame, region, flags); });
    } else {
        hr = device.DrawImageRect(source, picture.get(), record, frame, region, flags);
    }
    if (FAILED(hr))
        RaiseComError(hr);
}

ImageKeySet CPage::GetUsedImages()
{
    ImageKeySet images;
    VisitedPages visited;
    CollectUsedImages(images, visited);
    return images;
}

void CPage::CollectUsedImages(ImageKeySet &images, VisitedPages &visited)
{
    (void)visited;
    const ImageKeySet own = GetInfoSourceImages();
    // Adds to what the set already holds, so a page that contains others can gather their images
    // in one set without duplicates.
    images.insert(own.begin(), own.end());
}

void CPage::AddInfoSource(std::shared_ptr<CInfoSource> source)
{
    m_infoSources.push_back(std::move(source));
}

CDesigns *CPage::GetDesigns()
{
    return GetDocument() ? GetDocument()->GetDesigns() : nullptr;
}

// Each helper fills a feed of its own and flushes it before returning, so the bytes reach the
// context in call order.
void CPage::HashDetailValues(MD5_CTX *md5, const CDetailsFields &fields, const CDetailsValues &values)
{
    DigestFeed feed;
    FeedDetailValues(feed, fields, values);
    feed.FlushInto(md5);
}

// The page must have a document: the pointer is followed without a test, as in the two helpers
// below.
void CPage::HashFolderDetails(MD5_CTX *md5, const CString &folderId)
{
    DigestFeed feed;
    FeedFolderDetails(feed, *GetDocument(), folderId);
    feed.FlushInto(md5);
}

void CPage::CollectDetails(MD5_CTX *md5, const CString &subjectId)
{
    DigestFeed feed;
    FeedSubjectDetails(feed, *GetDocument(), subjectId);
    feed.FlushInto(md5);
}

// Order and width of the fields below shape the digest; a changed order or an added field gives
// images a different digest although their look is the same.
void CPage::HashImageContent(MD5_CTX *md5, const CString &imageKey)
{
    CTheDocument *document = GetDocument();
    // Feeds the marker alone and ends, so no settings are asked for an image the job lacks.
    if (!document->ImageExists(imageKey))
        return feedMissing(md5);
    DigestFeed feed;
    const ImageAdjustments adjustments = document->GetImageAdjustments(imageKey);
    feed.Int32(adjustments.Orientation);
    feed.Bytes(&adjustments.FlipVertical, 1);
    feed.Bytes(&adjustments.FlipHorizontal, 1);
    feed.Int32(document->GetImageRotation(imageKey));
    const CImageCropScale crop = document->GetImageCropScale(imageKey);
    feed.Double(crop.x);
    feed.Double(crop.y);
    feed.Double(crop.scale);
    const ColourCorrection corrections = document->GetImageColourCorrection(imageKey);
    for (const LONG step : {corrections.Red, corrections.Green, corrections.Blue, corrections.Intensity,
                            corrections.Saturation, corrections.Contrast})
        feed.Int32(step);
    const ChromaKeyParameters key = document->GetImageChromaKey(imageKey);
    // A key that is off and a key of another method both feed "-". Editing the stored profile of a
    // switched-off key therefore leaves the digest as it was.
    if (key.IsOn && key.Method == ChromaKeyParameters::ProfileKey) {
        feedNarrow(feed, key.Profile);
        feedNarrow(feed, FormatIntQuintuples(key.Opaque));
        feedNarrow(feed, FormatIntQuintuples(key.Garbage));
    } else {
        feedChar(feed, '-');
    }
    // Has to come before HashDetailValues, which writes to the context through its own feed;
    // flushed later, the settings would follow the detail values.
    feed.FlushInto(md5);
    HashDetailValues(md5, *document->GetImageDetailFields(), document->GetImageDetails(imageKey));
}
