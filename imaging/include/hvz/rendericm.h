#pragma once
// Drawing with colour management per item: IRenderIcm::Draw draws as IImage::Draw does, but before each
// leaf it hands the leaf to the caller's callback, which sets the device context's colour state
// (platform/graphics/dccolour.h) for it; the context then converts that leaf's pixels and colours. The leaf is
// the innermost drawable item: for a picture the image holder (never the hole or the picture itself),
// otherwise the item that draws. A holder's background, mask and filter share its callback. Designs,
// holes and image holders answer IRenderIcm.
#include "imaging/include/hvz/image.h"

namespace hvzImage {

// A plain interface of the caller's, without reference counting: it outlives the draw.
struct IRenderIcmCallback {
    // Sets hdc's colour state for drawing item. A failure stops the draw, which returns it.
    virtual HRESULT PrepareIcm(HDC hdc, IImage *item) = 0;

protected:
    ~IRenderIcmCallback() = default;
};

} // namespace hvzImage

struct IRenderIcm : IUnknown {
    static const IID &iid() { return IID_IRenderIcm; }
    // IImage::Draw with callback->PrepareIcm before each leaf. E_POINTER for a null callback.
    virtual HRESULT Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                         const hvzImage::THvzRegion *region, LONG flags, hvzImage::IRenderIcmCallback *callback) = 0;
};
