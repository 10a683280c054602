#pragma once
// Device contexts over QPainter: a context draws into the bitmap selected into it (a QImage),
// in logical coordinates that its window origin shifts (device = logical - origin).
// Bitmaps are QImages owned by CBitmap objects; a bitmap can be selected into one context at a time.
#include "platform/rect.h"
#include "platform/types.h"

#include <QImage>

class CDC;
class DeviceContext;
using HDC = DeviceContext *;

// Raster operations of BitBlt and PatBlt, with their Windows codes.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD WHITENESS = 0x00FF0062;

// The header of a device-independent bitmap, with the layout of the bitmap file format.
constexpr DWORD BI_RGB = 0;
struct BITMAPINFOHEADER {
    DWORD biSize = 0;
    LONG biWidth = 0;
    LONG biHeight = 0;
    WORD biPlanes = 0;
    WORD biBitCount = 0;
    DWORD biCompression = 0;
    DWORD biSizeImage = 0;
    LONG biXPelsPerMeter = 0;
    LONG biYPelsPerMeter = 0;
    DWORD biClrUsed = 0;
    DWORD biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "stored layout");

class CBitmap {
public:
    CBitmap() = default;
    // A bitmap still selected into a context is taken out of it first.
    ~CBitmap();
    CBitmap(const CBitmap &) = delete;
    CBitmap &operator=(const CBitmap &) = delete;

    // A black bitmap in the pixel format of the context's own picture (32-bit RGB for the screen, when
    // `dc` is null, and for a context that holds only its stock bitmap).
    // False for an empty size or when the memory cannot be had.
    bool CreateCompatibleBitmap(CDC *dc, int width, int height);
    // A zeroed (black) 24-bit RGB bitmap of the header's size and resolution; false for other kinds.
    bool CreateDIBSection(const BITMAPINFOHEADER &header);
    // False while the bitmap is selected into a context, as the picture is in use there.
    bool DeleteObject();
    // Takes `image`, deleting what the object held.
    void Attach(QImage image);
    // Gives the picture away; the object is empty afterwards.
    QImage Detach();

    bool IsNull() const { return m_image.isNull(); }
    // The live picture: drawing into the context that holds it changes it, also in shallow copies
    // taken from it (use QImage::copy to keep a state).
    const QImage &GetImage() const { return m_image; }

private:
    friend class DeviceContext;
    void deselect();

    QImage m_image;
    DeviceContext *m_selectedIn = nullptr;
};

class CDC {
public:
    CDC() = default;
    // Deletes the context it holds.
    virtual ~CDC();
    CDC(const CDC &) = delete;
    CDC &operator=(const CDC &) = delete;

    HDC GetSafeHdc() const { return m_hDC; }
    // False when `hdc` is null.
    bool Attach(HDC hdc);
    HDC Detach();

    // A memory context whose bitmaps match the reference (the screen when it is null); it holds a 1 x 1
    // stock bitmap until another is selected.
    bool CreateCompatibleDC(CDC *reference);
    bool DeleteDC();

    // Selects `bitmap` into the context and answers the bitmap selected before; null when there is no
    // context or the bitmap is empty or selected elsewhere.
    CBitmap *SelectObject(CBitmap *bitmap);

    CPoint GetWindowOrg() const;
    // Answers the previous origin.
    CPoint SetWindowOrg(int x, int y);

    // Copies a block of pixels from `source` (SRCCOPY) or fills it white (WHITENESS); coordinates are
    // logical in each context. False without a context or with another operation.
    bool BitBlt(int x, int y, int width, int height, CDC *source, int xSource, int ySource, DWORD rop);
    bool PatBlt(int x, int y, int width, int height, DWORD rop);
    void FillSolidRect(const CRect &rect, COLORREF colour);
    void FillSolidRect(int x, int y, int width, int height, COLORREF colour);

    HDC m_hDC = nullptr;
};
