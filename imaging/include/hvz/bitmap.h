#pragma once
// A picture of the image component: colour or grey pixels with a resolution. Pixels enter and leave
// only as picture files and as the picture's own persisted form in a stream.
#include "imaging/include/hvz/identifiers.h"
#include "platform/storageinterfaces.h"

// File type codes of IBitmap::SaveFile.
constexpr LONG BITMAP_FILE_TIFF = 3;

struct IBitmap : IUnknown {
    static const IID &iid() { return IID_IBitmap; }

    // Resets the persisted-form options to their defaults; never touches the pixels. options must be 0.
    virtual HRESULT Initialize(LONG options) = 0;
    // Sets the persisted-form options used by Save: form 0 is lossless (level unused).
    virtual HRESULT PrepareLoad(LONG form, LONG level) = 0;

    // The size in pixels; 0 x 0 before anything was loaded.
    virtual HRESULT GetWidth(LONG *width) = 0;
    virtual HRESULT GetHeight(LONG *height) = 0;

    // Loads a picture file of any readable format, recognised by its content. flags: 24 colour, 8 grey,
    // 0 as the file stores it. S_OK when loaded; S_FALSE when not (unreadable, unknown format, above
    // the pixel limit), leaving the picture as it was.
    virtual HRESULT LoadFile(LPCWSTR path, LONG flags) = 0;
    // Writes the picture as a file of the type (BITMAP_FILE_TIFF: LZW, with its resolution) with bits
    // 24 (colour) or 8 (grey). quality is for the types that have one. The file is replaced only once
    // it is complete; equal pictures give equal bytes.
    virtual HRESULT SaveFile(LPCWSTR path, LONG type, LONG bits, LONG quality) = 0;

    // Writes the persisted form at the stream's position: versioned, self-delimiting, and equal bytes
    // for equal pictures. clearDirty has no effect.
    virtual HRESULT Save(IStream *stream, BOOL clearDirty) = 0;
    // Reads the persisted form from the stream's position, leaving the stream just after its last
    // byte. A damaged form fails and leaves the picture as it was. reserved must be 0.
    virtual HRESULT Load(IStream *stream, LONG reserved) = 0;
};
