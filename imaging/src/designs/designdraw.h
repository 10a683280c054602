#pragma once
// Drawing designs on device contexts (IImage::Draw, IRenderIcm::Draw): the walk over a design's items
// in z-order, the holes with their access events, the image holders, drawn from the rendition
// cache (renditioncache.h), and the graphic holders, played into their frames. RenderIcmAdapter gives a design item
// class IRenderIcm over the same walk.
#include "imaging/include/hvz/rendericm.h"
#include "imaging/src/core/failure.h"

namespace imaging {

// The work of IImage::Draw (callback null) and IRenderIcm::Draw for item, with their contracts;
// failures are raised. Items that are neither a design, a hole nor a holder fail with E_NOTIMPL.
void drawDesign(IImage *item, HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                const hvzImage::THvzRegion *region, LONG flags, hvzImage::IRenderIcmCallback *callback);

// Class lists RenderIcmAdapter<Class> among its interfaces to answer IRenderIcm.
template <class Class> struct RenderIcmAdapter : IRenderIcm {
    HRESULT Draw(HDC hdc, const DrawingRecord *record, const hvzImage::THvzFrame *target,
                 const hvzImage::THvzRegion *region, LONG flags, hvzImage::IRenderIcmCallback *callback) final
    {
        static const QString source = QString::fromUtf16(Class::kSource);
        return ComGuard(IID_IRenderIcm, source, [&] {
            if (!callback)
                fail(E_POINTER, QStringLiteral("A required pointer is null."));
            drawDesign(static_cast<Class *>(this)->image(), hdc, record, target, region, flags, callback);
            return S_OK;
        });
    }
};

} // namespace imaging
