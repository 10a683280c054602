#pragma once
// CBitmapDC: a context that draws into an off-screen 24-bit bitmap of a given size and resolution,
// whose finished picture the caller keeps with Release.
#include "platform/graphics/dc.h"

class CBitmapDC : public CDC {
public:
    CBitmapDC() = default;
    ~CBitmapDC() override;

    // A context compatible with `reference` (the screen when null) holding a new bitmap of
    // width x height pixels at the given resolution, filled as the background colour says.
    // On failure nothing is left: no context and no bitmap.
    bool Create(CDC *reference, int xDpi, int yDpi, int width, int height);
    bool CreateForScreen(int xDpi, int yDpi, int width, int height);
    // Ends the context and hands the bitmap to `target`, or deletes it when `target` is null.
    void Release(CBitmap *target = nullptr);

    const BITMAPINFOHEADER &GetBitmapInfo() const { return m_header; }
    int GetXDpi() const { return m_xDpi; }
    int GetYDpi() const { return m_yDpi; }

protected:
    // Filling of a new bitmap: NoFill leaves it black, White whitens it, any other colour paints it.
    static constexpr COLORREF NoFill = 0xFFFFFFFF;
    static constexpr COLORREF White = 0x00FFFFFF;
    COLORREF m_background = NoFill;

private:
    int m_xDpi = 0;
    int m_yDpi = 0;
    BITMAPINFOHEADER m_header;
    CBitmap m_bitmap;
    CBitmap *m_oldBitmap = nullptr;
};
