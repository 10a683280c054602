#pragma once
// The picture-file reader (CLSID_BitmapFile): what a picture file holds, read from its headers alone
// (no pixels are decoded, and at most 1 MiB of the file is read), and a few of its Exif tags.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/identifiers.h"
#include "platform/graphics/rect.h"
#include "platform/com/variant.h"

// File type codes GetFormat answers besides those of IBitmap::SaveFile: JPEG files with an Exif
// block, and Adobe or CMYK JPEG files, baseline and progressive. Such a file is written back as
// BITMAP_FILE_JPEG or BITMAP_FILE_JPEG_PROGRESSIVE.
constexpr LONG BITMAP_FILE_JPEG_EXIF = 21;
constexpr LONG BITMAP_FILE_JPEG_PROGRESSIVE_EXIF = 22;
constexpr LONG BITMAP_FILE_JPEG_ADOBE = 23;
constexpr LONG BITMAP_FILE_JPEG_PROGRESSIVE_ADOBE = 24;

struct IBitmapFile : IUnknown {
    static const IID &iid() { return IID_IBitmapFile; }

    // Reads the headers of a picture file of any format LoadFile reads (recognised by its content)
    // and keeps what they say. S_OK when they are readable; S_FALSE otherwise (a missing file, an
    // unknown format, damaged or cut headers, a picture above the limits), after which the object
    // holds nothing. ReadInfo is the same call.
    virtual HRESULT Open(LPCWSTR path) = 0;
    virtual HRESULT ReadInfo(LPCWSTR path) = 0;
    // The size of the file's first picture, in pixels.
    virtual HRESULT GetWidth(LONG *width) = 0;
    virtual HRESULT GetHeight(LONG *height) = 0;
    // The size of the file in bytes (clamped to the largest LONG).
    virtual HRESULT GetSize(LONG *bytes) = 0;
    // The number of pictures: TIFF pages, GIF frames, ICO entries; 1 for the other formats.
    virtual HRESULT GetImageCount(LONG *count) = 0;
    // The size of picture index (0 the first); E_INVALIDARG outside the count.
    virtual HRESULT GetImageSize(LONG index, CSize *size) = 0;
    // The file type code: those of IBitmap::SaveFile (PCX, TIFF, BMP, TGA, PNG, JPEG baseline or
    // progressive) and the JPEG codes above; 0 for a format without one (GIF, ICO, WebP).
    virtual HRESULT GetFormat(LONG *format) = 0;
    // The bits per pixel a rewrite keeps: 8 for grey pictures, else 24.
    virtual HRESULT GetFormatOption(LONG *bits) = 0;
};
// Before a successful Open every getter answers E_UNEXPECTED.

// Exif tags the reader answers. Orientation is only reported: loading never turns the pixels by it.
constexpr LONG EXIF_TAG_IMAGE_DESCRIPTION = 270;
constexpr LONG EXIF_TAG_ORIENTATION = 274;
constexpr LONG EXIF_TAG_X_RESOLUTION = 282;
constexpr LONG EXIF_TAG_Y_RESOLUTION = 283;
constexpr LONG EXIF_TAG_USER_COMMENT = 37510;

struct IImageMetadata : IUnknown {
    static const IID &iid() { return IID_IImageMetadata; }

    // The value of an Exif tag of the opened file (a JPEG file's Exif block, a PNG file's eXIf chunk,
    // a TIFF file's own and Exif directories) into value, which is cleared first:
    // ImageDescription and UserComment as VT_BSTR (UserComment's character code decoded: ASCII,
    // UNICODE in the block's byte order, an undefined code as ASCII; trailing NULs dropped),
    // Orientation as VT_I4, X/YResolution as VT_R8. S_OK when found; S_FALSE when the file has no
    // such tag, holds it with another type or count, or the tag is not one of these; E_UNEXPECTED
    // before a successful Open.
    virtual HRESULT GetTag(LONG tag, VARIANT *value) = 0;
};
