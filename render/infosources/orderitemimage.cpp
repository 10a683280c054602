/*
 * Builds the picture item for an ordered image: it copies the picture, gets the mask and
 * background, turns the stored crop into a placement and hands all of them to the image holder
 * item. The image's type is set last, as a property of the finished item.
 */
#include "render/infosources/orderitemimage.h"

#include "document/document.h"
#include "document/images/onerror.h"
#include "foundation/graphics/bitmapobject.h"
#include "platform/com/comerror.h"
#include "render/colour/icm.h"
#include "render/composition/imageholderitem.h"

namespace {

// The size code of the prepared pictures that pages show.
constexpr int kPreparedSize = 2;

} // namespace

ComPtr<IImage> MakeOrderItemImage(CTheDocument &document, const CString &imageId, const CString &backgroundId,
                                  bool full)
{
    const IBitmapPtr picture =
        full ? document.GetImageFullPicture(imageId) : document.GetImagePicture(imageId, kPreparedSize);
    const IBitmapPtr bitmap = CreateBitmapObject();
    if (!bitmap)
        RaiseComError(E_POINTER);
    // The holder item gets this copy, not the bitmap that the document returned. A failed copy
    // gives null, whereas a failure to create an object raises an error.
    if (FAILED(bitmap->CopyFrom(picture.get())))
        return nullptr;
    const IBitmapPtr mask = document.GetImageMaskPicture(imageId, 0);
    const CString background = backgroundId.IsEmpty() ? document.GetImageBackground(imageId) : backgroundId;
    IBitmapPtr backgroundPicture;
    if (!background.IsEmpty()) {
        if (full) {
            // The guard lasts only for the full-size read. If that leaves no picture, the prepared
            // size is read below without it.
            OnErrorIgnore ignore;
            backgroundPicture = document.GetBackgroundPicture(background, ignore);
        }
        if (!backgroundPicture)
            backgroundPicture = document.GetBackgroundImage(background, kPreparedSize);
    }
    const CImageCropScale crop = document.GetImageCropScale(imageId, CString());
    const PicturePlacement placement{
        crop.x, crop.y, crop.scale, crop.aspect, UINT32(crop.aspectX), UINT32(crop.aspectY)};
    const ComPtr<IImage> item = CreateImageHolderItem(bitmap.get(), mask.get(), backgroundPicture.get(), placement);
    if (!item)
        RaiseComError(E_POINTER);
    const Variant type(int32_t(document.GetImageType(imageId)));
    const HRESULT hr = item->SetProperty(kIcmTransformProperty, &type);
    if (FAILED(hr))
        RaiseComError(hr);
    return item;
}
