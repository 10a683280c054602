#pragma once
// A vector graphic of the image component (CLSID_Graphic): a Windows metafile, WMF (placeable or
// plain) or EMF, kept as the file's bytes. IGraphic loads it and tells its size; IGraphicStream and
// IGraphicPersist keep it in a stream, both in the same stored form (HVZG), so either may write what
// the other reads.
#include "imaging/include/hvz/identifiers.h"
#include "platform/graphics/gditypes.h"
#include "platform/storage/storageinterfaces.h"

struct IGraphic : IUnknown {
    static const IID &iid() { return IID_IGraphic; }

    // The natural size in pixels at 96 dpi: a placeable WMF's bounding box over its units per inch, an
    // EMF's frame, a plain WMF's first window extent at one unit a pixel. 0 x 0 for a plain WMF without
    // a window extent and for the empty graphic (before anything was loaded).
    virtual HRESULT GetWidth(LONG *width) = 0;
    virtual HRESULT GetHeight(LONG *height) = 0;
    // Makes this graphic a copy of source (another CLSID_Graphic object; E_INVALIDARG for any other
    // IGraphic). The copy is independent of source from then on.
    virtual HRESULT CopyFrom(IGraphic *source) = 0;
    // Loads a WMF or EMF file, recognised by its header; the record chain is checked without playing
    // it. S_OK when loaded; S_FALSE, leaving the graphic as it was, for anything else: a missing or
    // unreadable file, another kind of file, a damaged metafile, one above 64 MiB.
    virtual HRESULT LoadFile(LPCWSTR path) = 0;
    // Plays the metafile into rect on hdc, clipped to it: its picture (a placeable WMF's bounding box,
    // an EMF's frame) stretched onto the rectangle. The colours are taken to be sRGB whatever source
    // colour space hdc holds, and are converted by hdc's colour management. An EMF draws the records of
    // its usual subset (header, mapping, world transform, pens, brushes, fonts, saved states, lines,
    // polygons, beziers, rectangles, ellipses, paths, text, DIBs) and skips the others; a WMF is drawn
    // whole. A damaged record stops the drawing with HR_ERROR_INVALID_DATA, what was drawn before it
    // staying. The empty graphic and an empty rectangle draw nothing (S_OK). E_POINTER for a null
    // hdc or rect, E_INVALIDARG for a context that draws nowhere.
    virtual HRESULT Draw(HDC hdc, const RECT *rect) = 0;
};

// Both interfaces write and read the stored form at the stream's position:
//   "HVZG", uint16 version 1, uint8 format (0 the empty graphic, 1 WMF, 2 EMF), uint32 length, then
//   the metafile's bytes unchanged (none for the empty graphic); little-endian.
// Equal graphics give equal bytes (keys are digests of them). A load reads exactly one record and
// leaves the stream just after it. A damaged record fails with HR_ERROR_INVALID_DATA, a newer version
// with STG_E_OLDDLL, a failing stream with its own result; the graphic stays as it was. The second
// argument of each method is reserved and must be 0 (E_INVALIDARG).
struct IGraphicStream : IUnknown {
    static const IID &iid() { return IID_IGraphicStream; }

    // Also called IGraphicStream::Save.
    virtual HRESULT SaveToStream(IStream *stream, LONG reserved) = 0;
    virtual HRESULT LoadFromStream(IStream *stream, LONG reserved) = 0;
};

struct IGraphicPersist : IUnknown {
    static const IID &iid() { return IID_IGraphicPersist; }

    virtual HRESULT Save(IStream *stream, LONG reserved) = 0;
    virtual HRESULT Load(IStream *stream, LONG reserved) = 0;
};
