#pragma once
// The renderer's parse list (imaging/include/hvz/render.h): ParsePart, one part of a parse;
// ImageRenderer, the class CLSID_ImageRenderer that keeps the parts; and parseInto, the walk behind
// every IImage::Render.
#include "imaging/include/hvz/render.h"
#include "imaging/src/core/object.h"

#include <vector>

namespace imaging {

class ParsePart final : public Object<ParsePart, IImageParseItem> {
public:
    // Parts belong to the renderer: its class id, so hiding IImageParseItem there hides it here.
    static constexpr const CLSID &kClassId = CLSID_ImageRenderer;
    static constexpr char16_t kSource[] = u"hvzImage.ImageRenderer";

    ParsePart(ComPtr<ParsePart> parent, ComPtr<IImage> image, const hvzImage::THvzFrame &frame,
              const hvzImage::THvzRegion &clip, const hvzImage::THvzFrameMapping &mapping);

    HRESULT GetParent(IImageParseItem **parent) override;
    HRESULT GetImage(IImage **image) override;
    HRESULT GetFrame(hvzImage::THvzFrame *frame) override;
    HRESULT GetClip(hvzImage::THvzRegion *clip) override;
    HRESULT GetPlacementFrame(hvzImage::THvzFrame *frame) override;
    HRESULT GetDeviceFrame(hvzImage::THvzFrame *frame) override;

    IImage *image() const { return m_image.get(); }

private:
    // The frame in the design's units; fails with the frame maths' exceptions.
    hvzImage::THvzFrame placement() const;

    const ComPtr<ParsePart> m_parent;
    const ComPtr<IImage> m_image;
    const hvzImage::THvzFrame m_frame;
    // The clip in the room it needs (a whole region is 448 bytes, mostly unused): its kind, its frame,
    // and the frames of a list, which most parts lack.
    const int32_t m_clipKind;
    const hvzImage::THvzFrame m_clipFrame;
    const std::vector<hvzImage::THvzFrame> m_clipList;
    const hvzImage::THvzFrameMapping m_mapping; // of the parse's render context
};

using ParseList = std::vector<ComPtr<IImageParseItem>>;

class ImageRenderer final : public Object<ImageRenderer, IImageRender> {
public:
    static constexpr const CLSID &kClassId = CLSID_ImageRenderer;
    static constexpr char16_t kSource[] = u"hvzImage.ImageRenderer";

    HRESULT GetCount(LONG *count) override;
    HRESULT Item(const VARIANT &index, IImageParseItem **part) override;
    HRESULT Remove(LONG index) override;

    // Appends the parts of one parse.
    void append(ParseList &&parts);

private:
    friend class Object;
    ImageRenderer() = default;

    // The position index names; fails with E_INVALIDARG when it names none.
    size_t position(LONG index) const;

    ParseList m_parts;
};

// The work of IImage::Render for root, with its contract (imaging/include/hvz/image.h); failures are
// raised (imaging/src/core/failure.h).
void parseInto(IImage *root, IImageRender *renderer, LONG parentPart, const RenderContext *context,
               const hvzImage::THvzFrame *target, const hvzImage::THvzRegion *region, LONG flags);

} // namespace imaging
