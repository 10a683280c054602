/*
 * Builds a page around one job image and wraps its rendered picture for display. Construction
 * renders the image once in display mode, just to learn its proportions, and derives the page size
 * from them. GetComposition later renders the image per mode, puts it as a single item into a new
 * picture document of that size, and keeps the result or the failure under the mode.
 */
#include "packs/packpages/imagepage.h"

#include "imaging/include/hvz/framemaths.h"
#include "packs/layout/pagecodes.h"
#include "platform/com/comerror.h"
#include "render/devices/componentcalls.h"

namespace {

using namespace rendercalls;

// The whole of the item's picture, in relative units.
const hvzImage::THvzFrame kWholePicture{2, 0, 0, 1.0, 1.0, 0};

} // namespace

CImagePage::CImagePage(CTheDocument *document, const CString &imageId, const CString &backgroundId,
                       const CObjectID &owner, const CString &description, double side)
    : CPage(document), m_imageId(imageId), m_backgroundId(backgroundId), m_owner(owner), m_description(description)
{
    if (!imageId.IsEmpty())
        AddUsedImage(imageId);
    // The image is already noted as used here, so a page without a digital size still reports it
    // while keeping its relative size.
    if (side == 0)
        return;
    const ComPtr<IImage> picture = RenderImage({imageId, CString()}, backgroundId, kDisplayMode, true);
    if (!picture)
        return;
    PageSize size;
    if (FAILED(picture->GetSize(&size)) || size.width == 0 || size.height == 0)
        return;
    const hvzImage::THvzFrame square{kInches, side * 0.5, side * 0.5, side, side, 0};
    const hvzImage::THvzFrame fitted =
        hvzImage::FrameFitSize(square, {size.units, size.width, size.height, size.rotation});
    m_pageSize = {fitted.units, fitted.w, fitted.h, fitted.rotation};
}

CImagePage::~CImagePage() = default;

ComPtr<IImage> CImagePage::GetComposition(INT32 mode)
{
    // The lookup creates an empty record for a new mode, which means neither failed nor built yet.
    ModeRecord &record = m_modes[mode];
    if (record.failed)
        return nullptr;
    if (record.picture)
        return record.picture;
    const ComPtr<IImage> picture = RenderImage({m_imageId, CString()}, m_backgroundId, mode, true);
    if (!picture) {
        record.failed = true;
        return nullptr;
    }
    ComPtr<IUnknown> object;
    // A failure of either call raises E_POINTER instead of its own code. The record is still
    // untouched then, so the next request for the mode starts over.
    if (FAILED(CoCreateInstance(CLSID_ImageDocument, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                reinterpret_cast<void **>(object.put()))) ||
        FAILED(OleRun(object.get())))
        RaiseComError(E_POINTER);
    const ComPtr<IImageItems> items = QueryRequired<IImageItems>(object);
    const ComPtr<IImage> document = QueryRequired<IImage>(object);
    const PageSize size{m_pageSize.units, m_pageSize.w, m_pageSize.h, m_pageSize.rotation};
    ComCheck(document->SetSize(&size));
    // The frame is placed by its centre, hence half the width and height.
    const hvzImage::THvzFrame frame{m_pageSize.units, m_pageSize.w * 0.5, m_pageSize.h * 0.5,
                                    m_pageSize.w,     m_pageSize.h,       m_pageSize.rotation};
    hvzImage::THvzRegion placement;
    placement.kind = 0;
    placement.frame = kWholePicture;
    ComCheck(items->Add(Variant(int32_t(0)), nullptr, &frame, &placement, picture.get()));
    record.picture = document;
    return document;
}
