#pragma once
// The parse of a design: IImage::Render fills a renderer (CLSID_ImageRenderer, IImageRender) with the
// parts of the design, each an IImageParseItem that knows its parent part, its item and the frame and
// clip its container stored for it. Part 0 is the design itself; then come the items depth first, a
// parent before its children, the bottom of each list first. A hole lists under it the composition it
// shows (a design answering IImageItems, reached directly or through holes showing holes), and that
// composition's items under the composition. Entries added with the short IImageItems::Add are listed
// with their zero-size frame; a document's named objects are not parts.
//
// The list holds references to the parts and their items, so it stays as it was while items are
// removed from or replaced in their containers; only IImageRender::Remove changes it.
#include "imaging/include/hvz/image.h"

// The render flags a parse reads; every other bit is for drawing and is ignored by a parse.
constexpr LONG kRenderLayout = 0x1;     // lay out every part
// A drawing flag: the design view, which shows what output leaves out (IImage::Draw, image.h).
constexpr LONG kDesignView = 0x2;
constexpr LONG kRenderStructure = 0x8;  // a structural walk: nothing is loaded (a parse never loads)
constexpr LONG kRenderShallow = 0x1000; // the design and its direct children only

struct IImageParseItem : IUnknown {
    static const IID &iid() { return IID_IImageParseItem; }
    // The part this one sits in, with a reference; null and S_FALSE for the design itself.
    virtual HRESULT GetParent(IImageParseItem **parent) = 0;
    // The item, with a reference: the very object its container held at the parse.
    virtual HRESULT GetImage(IImage **image) = 0;
    // The frame its container stored for it at the parse, in its own units (relative to the parent for
    // units 2). The design's part has the target frame of the parse; a composition under a hole has
    // the relative frame covering the hole, {2, 0.5, 0.5, 1, 1, 0}.
    virtual HRESULT GetFrame(hvzImage::THvzFrame *frame) = 0;
    // The frame resolved into the design's units: the target frame of the parse, then each part's frame
    // placed into its parent's (hvzImage::MapFrameIntoParent, framemaths.h). E_INVALIDARG when the
    // units along the way do not combine.
    virtual HRESULT GetPlacementFrame(hvzImage::THvzFrame *frame) = 0;
    // The placement frame in device pixels through the mapping of the parse's render context.
    virtual HRESULT GetDeviceFrame(hvzImage::THvzFrame *frame) = 0;
    // The clip region its container stored for it (kind 0: none). The design's part has the region
    // of the parse; a composition under a hole has none.
    virtual HRESULT GetClip(hvzImage::THvzRegion *clip) = 0;
};

struct IImageRender : IUnknown {
    static const IID &iid() { return IID_IImageRender; }
    virtual HRESULT GetCount(LONG *count) = 0;
    // The part at a position (VT_I2 or VT_I4, from 0), with a reference. E_INVALIDARG for another key
    // or a position outside the list.
    virtual HRESULT Item(const VARIANT &index, IImageParseItem **part) = 0;
    HRESULT GetItem(const VARIANT &index, IImageParseItem **part) { return Item(index, part); }
    // Takes the part at the position out of the list; the parts after it move down one, and its
    // children keep it as their parent. E_INVALIDARG, changing nothing, for a position outside the list.
    virtual HRESULT Remove(LONG index) = 0;
};
