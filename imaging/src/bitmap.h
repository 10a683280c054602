/*
 * Declares a COM-style object whose own state is a single Picture, which loading replaces and the
 * other calls read or leave alone.
 */
#pragma once
// The picture object (CLSID_Bitmap).
#include "imaging/include/hvz/bitmap.h"
#include "imaging/src/object.h"
#include "imaging/src/picture.h"

namespace imaging {

class Bitmap : public Object<Bitmap, IBitmap> {
public:
    static constexpr const CLSID &kClassId = CLSID_Bitmap;
    static constexpr char16_t kSource[] = u"hvzImage.Bitmap";

    HRESULT Initialize(LONG options) override;
    HRESULT PrepareLoad(LONG form, LONG level) override;
    HRESULT GetWidth(LONG *width) override;
    HRESULT GetHeight(LONG *height) override;
    HRESULT LoadFile(LPCWSTR path, LONG flags) override;
    HRESULT SaveFile(LPCWSTR path, LONG type, LONG bits, LONG quality) override;
    HRESULT Save(IStream *stream, BOOL clearDirty) override;
    HRESULT Load(IStream *stream, LONG reserved) override;

private:
    // The constructor is private, so the base needs friendship to create the object.
    friend class Object<Bitmap, IBitmap>;
    Bitmap() = default;
    // Hides the base's guarded and fixes its interface to IBitmap, so the methods need not name
    // it.
    template <class Body> static HRESULT guarded(Body &&body) { return Object::guarded<IBitmap>(std::forward<Body>(body)); }

    Picture m_picture;
};

} // namespace imaging
