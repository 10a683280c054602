#pragma once
// A picture of the image component: colour or grey pixels with a resolution, an optional mask plane
// and a 16-byte identity. Pixels enter and leave only as picture files, the picture's own persisted
// form in a stream, packed DIBs (SetHBitmap, GetDIB), raster lines (Process) and drawing on a device
// context (platform/graphics/dc.h). Calls that change the pixels drop the file bytes a load kept and derive a
// new identity from the old one, the operation and its arguments, so that equal chains of operations
// give equal identities.
#include "imaging/include/hvz/bitmapprocess.h"
#include "imaging/include/hvz/identifiers.h"
#include "platform/graphics/gditypes.h"
#include "platform/com/globalmemory.h"
#include "platform/graphics/rect.h"
#include "platform/storage/storageinterfaces.h"

#include <cstdint>

// File type codes of IBitmap::SaveFile and IBitmap::SaveToStream.
constexpr LONG BITMAP_FILE_PCX = 1;
constexpr LONG BITMAP_FILE_TIFF = 3;
constexpr LONG BITMAP_FILE_TGA = 4;
constexpr LONG BITMAP_FILE_BMP = 6;
constexpr LONG BITMAP_FILE_JPEG = 10;
constexpr LONG BITMAP_FILE_JPEG_PROGRESSIVE = 11;
constexpr LONG BITMAP_FILE_PNG_ARCHIVE = 17; // PNG at the strongest compression
constexpr LONG BITMAP_FILE_PICT = 56;        // written only
constexpr LONG BITMAP_FILE_PNG = 75;

struct IBitmap : IUnknown {
    static const IID &iid() { return IID_IBitmap; }

    // Resets the options (persisted form, file mode) to their defaults; never touches the pixels, the
    // mask or the kept file bytes. options must be 0.
    virtual HRESULT Initialize(LONG options) = 0;
    // Sets the persisted-form options used by Save: form 0 lossless (level unused), form 1 compact
    // (the kept file bytes while the pixels are unchanged, else JPEG at level). Save writes the compact
    // form losslessly for now. Other forms E_INVALIDARG.
    virtual HRESULT PrepareLoad(LONG form, LONG level) = 0;

    // The size in pixels; 0 x 0 before anything was loaded.
    virtual HRESULT GetWidth(LONG *width) = 0;
    virtual HRESULT GetHeight(LONG *height) = 0;

    // Loads a picture file of any readable format (PNG, BMP, GIF, ICO, WebP, TGA, PCX, JPEG, TIFF),
    // recognised by its content, never by its name. flags: 24 colour, 8 grey (luma as MakeGrey), 0 as
    // the file stores it (grey and bilevel files give grey pictures, palettes are expanded); 16-bit
    // samples are rounded to 8 bits. An alpha channel becomes the mask (255 - alpha) and transparency
    // kind 3; a key colour (PNG tRNS, GIF transparent index) becomes a mask of 255 where the pixels
    // are that colour, kind 2 with the colour (IBitmapAdjust). The resolution is the file's (PNG pHYs,
    // BMP pels per metre, TIFF resolution tags), else 96 dpi. A TIFF file gives its first page. S_OK when loaded;
    // S_FALSE when not (unreadable, damaged or truncated, unknown format, above the picture limits, checked from the
    // header before pixel memory is taken), leaving the picture as it was, with the reason as the caller's error
    // information (for a TIFF file libtiff's own text where it gave one). A loaded picture keeps the file's bytes as
    // IBitmapStream::SetFileMode says, and its identity is derived from the file's canonical path,
    // size, modification time and the flags. Other flags E_INVALIDARG.
    virtual HRESULT LoadFile(LPCWSTR path, LONG flags) = 0;
    // Loads the first picture of exactly size (cx x cy) in the file, as LoadFile loads the first:
    // the first TIFF page of that size (a bounded number of pages is searched; a directory chain
    // that loops ends the search), or the picture of a file of another format when it has that size.
    // S_FALSE, leaving the picture as it was and the reason as LoadFile does, when there is none or
    // LoadFile would answer S_FALSE. The identity is derived from LoadFile's and the size; only the
    // first page keeps the file's bytes.
    virtual HRESULT LoadFileImage(LPCWSTR path, CSize size, LONG flags) = 0;
    // Writes the picture as a file of the type with bits 24 (colour), 8 (grey) or 0 (8 when the
    // picture is grey, else 24):
    //  - BITMAP_FILE_TIFF: LZW, with its resolution;
    //  - BITMAP_FILE_JPEG, BITMAP_FILE_JPEG_PROGRESSIVE: baseline or progressive JPEG with the JFIF
    //    density of its resolution in whole dpi and its colour profile; quality -1 and below means
    //    level 2, 0 to 10 a level L (quality 98 - 4L), 11 to 100 the quality itself, above 100
    //    E_INVALIDARG; chroma in full at quality 90 and above, else halved both ways;
    //  - BITMAP_FILE_PNG: RGB or grey, alpha = 255 - mask when the picture has a mask, pHYs of its
    //    resolution, quality = zlib level (1 to 9; below 1 means 6);
    //  - BITMAP_FILE_PNG_ARCHIVE: as BITMAP_FILE_PNG at zlib level 9;
    //  - BITMAP_FILE_PCX: version 5 with run-length lines, three 8-bit planes or, grey, one 8-bit
    //    plane and a grey 256-colour table at the end; the resolution in whole dpi;
    //  - BITMAP_FILE_TGA: uncompressed, top-down: 24-bit BGR, or 32-bit BGRA with alpha = 255 - mask
    //    when the picture has a mask; grey as 8-bit indices into a grey 256-entry map (no mask);
    //  - BITMAP_FILE_BMP: 24-bit BGR, or grey as 8-bit indices into a grey palette; the resolution as
    //    pels per metre;
    //  - BITMAP_FILE_PICT: a PICT 2 file (with its 512-byte header) of one DirectBitsRect, 32 bits per
    //    pixel, lines packed with PackBits a component at a time; grey as equal components; the
    //    resolution in its header and pixel map. Not read back.
    // Other types or bits E_INVALIDARG; an empty picture E_UNEXPECTED. The file is written in a
    // temporary file of the same folder, synced and renamed over the path: S_OK only once it is
    // complete, and a failure leaves no part of it under the path and nothing beside it; a full disk
    // gives STG_E_MEDIUMFULL. Equal pictures give equal bytes.
    virtual HRESULT SaveFile(LPCWSTR path, LONG type, LONG bits, LONG quality) = 0;

    // Writes the persisted form at the stream's position: versioned, self-delimiting, and equal bytes
    // for equal pictures. clearDirty has no effect.
    virtual HRESULT Save(IStream *stream, BOOL clearDirty) = 0;
    // Reads the persisted form from the stream's position, leaving the stream just after its last
    // byte. A damaged form fails and leaves the picture as it was. reserved must be 0.
    virtual HRESULT Load(IStream *stream, LONG reserved) = 0;

    // Makes the picture width x height black pixels: bits 24 colour, 8 grey; no mask, 96 dpi, no
    // kept file bytes and a new random identity. reserved must be 0. A size below 1 or other bits give
    // E_INVALIDARG, more pixels than the limit E_OUTOFMEMORY, before anything is allocated; a failure
    // leaves the picture as it was.
    virtual HRESULT Create(LONG width, LONG height, LONG bits, LONG reserved) = 0;
    // Makes the picture a copy of source: pixels, mask, recorded transparency, resolution, kept file
    // bytes, options and identity. The two share pixel memory until one of them changes. E_POINTER for
    // null; E_INVALIDARG for an empty source or one that is not a picture of this component; a failure
    // leaves the picture as it was.
    virtual HRESULT CopyFrom(IBitmap *source) = 0;
    // Makes the picture a copy of the part rect of source (right and bottom edges outside it), clipped
    // to source, with its mask, resolution and grey flag; no kept file bytes. The identity is derived
    // from source's. Failures as CopyFrom; a rect with nothing inside source gives E_INVALIDARG.
    virtual HRESULT CopyRect(IBitmap *source, const CRect *rect) = 0;
    // Whether the picture keeps the file bytes it was loaded from (IBitmapStream::SetFileMode).
    virtual HRESULT HasExtraPlane(VARIANT_BOOL *kept) = 0;

    // 255 - c in every channel; the mask is not touched. An empty picture gives E_UNEXPECTED.
    virtual HRESULT Invert() = 0;
    // Every pixel becomes its luma (77R + 150G + 29B + 128) >> 8 in all three channels and the picture
    // is grey. Nothing changes for a picture that is grey already. Empty: E_UNEXPECTED.
    virtual HRESULT MakeGrey() = 0;

    // Scale the picture to width x height pixels. Resize is bilinear (fast); Resample takes the area
    // average along a side that shrinks and bicubic samples along one that grows. bits 8 makes the
    // picture grey with MakeGrey's luma; 24 leaves it colour, or grey when it was. The mask scales with
    // the pixels (bilinear); the resolution and the colour profile stay; the kept file bytes go. The
    // same bytes come out on every CPU. The picture's own size (and bits) changes nothing. A size
    // below 1 or other bits give E_INVALIDARG, more pixels than the limit E_OUTOFMEMORY, an empty
    // picture E_UNEXPECTED; a failure leaves the picture as it was.
    virtual HRESULT Resize(LONG width, LONG height, LONG bits) = 0;
    virtual HRESULT Resample(LONG width, LONG height, LONG bits) = 0;
    // Shrinks the picture as Resample does to at most pixels pixels, keeping its aspect within a
    // pixel: k = sqrt(pixels / (w h)), W = floor(w k), H = floor(h k), each at least 1, then the
    // larger side made smaller while W H > pixels. A picture within the budget is left as it is.
    // bits must be 24; pixels below 1 give E_INVALIDARG; an empty picture E_UNEXPECTED.
    virtual HRESULT ReduceToPixels(LONG pixels, LONG bits) = 0;

    // The mask plane: 0 opaque to 255 transparent per pixel. Mask calls leave the pixels and the kept
    // file bytes as they are; those that set a mask need a picture that is not empty (E_UNEXPECTED).
    virtual HRESULT HasMask(VARIANT_BOOL *has) = 0;
    virtual HRESULT ClearMask() = 0;
    // Keys a hue: the mask becomes round(255 k w) per pixel, from the pixel's HSV hue and saturation
    // (hue in turns, 0 red). With d the circular distance of the hue to hue (taken modulo 1), k is 1
    // for d <= tolerance and falls linearly to 0 at tolerance + softness; w is 0 for a saturation at
    // or below low, 1 at or above high and linear between. A hue below 0 keys nothing: the picture
    // stays as it is. A value that is not a number gives E_INVALIDARG; an empty picture E_UNEXPECTED.
    virtual HRESULT SetMaskHue(float hue, float tolerance, float softness, float low, float high) = 0;
    // The mask is 255 where a pixel equals the COLORREF colour exactly and 0 elsewhere; -1 clears it.
    // Other values E_INVALIDARG.
    virtual HRESULT SetMaskColor(LONG colour) = 0;
    // The mask becomes the luma of mask's pixels, stretched bilinearly (pixel centres aligned) to this
    // picture's size; null clears it. An empty mask picture gives E_INVALIDARG.
    virtual HRESULT SetMask(IBitmap *mask) = 0;
    // Readies a picture that holds a mask (as IBitmapMask::GetMask gives it) for a writer of grey
    // soft masks: the pixels become grey as MakeGrey makes them, keeping the polarity (255 stays
    // transparent). Empty: E_UNEXPECTED.
    virtual HRESULT PrepareMask() = 0;

    // Hands every pixel row, top to bottom, to processor (mode must be 1). First the picture asks
    // GetProperty(0) (non-zero: the processor writes back) and the raster part's three queries,
    // once; then each row goes to ProcessRaster as a uint16 byte count and blue, green, red bytes.
    // Written-back rows replace the pixels only when every row succeeded and something changed;
    // otherwise the picture and its identity stay as they were. The failing call's result is
    // returned (E_FAIL for an exception out of the processor). A picture wider than 21,845 pixels
    // (its line byte count would not fit 16 bits) gives E_INVALIDARG before any call of the
    // processor; so do raster answers other than the expected ones. An empty picture has no rows:
    // S_OK without a call.
    virtual HRESULT Process(IBitmapProcess *processor, LONG mode) = 0;

    // Turns the picture by t turns counter-clockwise on screen (0.75 turns it clockwise); t is taken
    // modulo 1. Quarter turns are exact and swap width and height (and the resolutions across and
    // down); other angles keep the canvas, turning about the centre with bicubic samples, and the
    // uncovered corners become white (and transparent in the mask, when there is one). The mask turns
    // with the pixels. t = 0 changes nothing. A t that is not finite gives E_INVALIDARG; an empty
    // picture E_UNEXPECTED.
    virtual HRESULT Rotate(double t) = 0;

    // Writes the same bytes as SaveFile at the stream's position. A failing stream gives its own
    // failure (STG_E_MEDIUMFULL when it takes fewer bytes than given); what it took stays in it.
    virtual HRESULT SaveToStream(IStream *stream, LONG type, LONG bits, LONG quality) = 0;

    // Draws the part source of the picture (right and bottom edges outside; clipped to the picture)
    // stretched onto destination, in the context's logical coordinates. SRCCOPY lays the picture over
    // what is there through its mask; SRCAND, SRCPAINT and SRCINVERT combine the two bit by bit (and,
    // or, exclusive or), NOTSRCCOPY copies the inverted picture, all four without the mask and on
    // raster devices only (E_FAIL on a printer). The picture is scaled to its size on the device: on a
    // printer as Resample scales, at the device's resolution or the picture's own, whichever is
    // lower; elsewhere the area average where it shrinks and bilinear samples where it grows. Then
    // the context's colour management converts it (platform/graphics/dccolour.h). Only the part the device
    // shows is scaled up. An empty source or destination draws nothing. Other raster operations give
    // E_INVALIDARG, an empty picture E_UNEXPECTED, a context that draws nowhere E_FAIL, and a colour
    // transform that cannot be made E_FAIL, before anything is drawn.
    virtual HRESULT Draw(HDC hdc, const CRect *destination, const CRect *source, DWORD rop) = 0;
    // As Draw, but the colours are never converted: the picture's own values reach the device.
    virtual HRESULT DrawTo(HDC hdc, const CRect *destination, const CRect *source, DWORD rop) = 0;

    // A memory context over the pixels (a raster display, colour management off): what is drawn into
    // it changes the picture. One context at a time: another GetDC before ReleaseDC gives E_UNEXPECTED;
    // an empty picture too. ReleaseDC takes the drawn pixels (the mask, the resolution and the colour
    // profile stay, the kept file bytes go) and derives the identity from them; a context that is not
    // the picture's gives E_INVALIDARG. When the picture changed its size while the context was out,
    // ReleaseDC still deletes the context but drops what was drawn (E_UNEXPECTED).
    virtual HRESULT GetDC(HDC *hdc) = 0;
    virtual HRESULT ReleaseDC(HDC hdc) = 0;

    // Takes over a packed DIB (a BITMAPINFOHEADER or a larger header, bit fields, colour table and
    // rows, in a global memory block): 1, 4 and 8 bits through the colour table, 16 bits (5-5-5
    // unless bit fields say otherwise), 24 bits, 32 bits (the fourth byte left over unless bit fields
    // say otherwise), BI_RGB or BI_BITFIELDS, bottom-up or top-down. The header is checked against the
    // block (every size in 64 bits) and the picture limits before anything is read: a header that
    // claims more rows or colours than the block holds gives HR_ERROR_INVALID_DATA, and the block
    // stays the caller's. Taken (S_OK), the block is freed; the pixels, the resolution of its dots
    // per metre and an identity from its bytes replace the picture. E_POINTER for a null block.
    virtual HRESULT SetHBitmap(HGLOBAL block) = 0;
    // A new packed DIB of the pixels, which the caller frees: a 40-byte header, 24 bits, bottom-up,
    // rows padded to 4 bytes, the resolution in dots per metre. E_UNEXPECTED for an empty picture.
    virtual HRESULT GetDIB(HGLOBAL *block) = 0;

    // Asks for the progress of the picture's file reads (LoadFile, LoadFileImage) and writes
    // (SaveFile) from now on, raised as IBitmapEvents (imaging/include/hvz/bitmapevents.h) to the sinks
    // connected to the picture's connection point for IID_IBitmapEvents (IConnectionPointContainer):
    // Notify(BITMAP_NOTIFY_START) and Notify(BITMAP_NOTIFY_END) around each one, and between them
    // about steps ReadProgress or WriteProgress events, each after another part of the file's bytes
    // (done of total, the last with done = total), with context. A sink answering 0 stops the read or
    // write: it fails with E_ABORT, the picture stays as it was and no part of a written file is left.
    // steps 0 or below asks for no progress.
    virtual HRESULT SetProgressEvents(LONG steps, intptr_t context) = 0;
};
