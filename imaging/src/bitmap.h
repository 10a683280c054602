#pragma once
// The picture object (CLSID_Bitmap).
#include "imaging/include/hvz/bitmap.h"
#include "imaging/src/picture.h"

namespace imaging {

class Bitmap : public ComObject<IBitmap> {
public:
    // The maker registered for CLSID_Bitmap.
    static HRESULT make(REFIID riid, void **ppv);

    HRESULT Initialize(LONG options) override;
    HRESULT PrepareLoad(LONG form, LONG level) override;
    HRESULT GetWidth(LONG *width) override;
    HRESULT GetHeight(LONG *height) override;
    HRESULT LoadFile(LPCWSTR path, LONG flags) override;
    HRESULT SaveFile(LPCWSTR path, LONG type, LONG bits, LONG quality) override;
    HRESULT Save(IStream *stream, BOOL clearDirty) override;
    HRESULT Load(IStream *stream, LONG reserved) override;

private:
    Picture m_picture;
};

} // namespace imaging
