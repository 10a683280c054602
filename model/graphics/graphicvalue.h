#pragma once
// A graphic as pages use it: nothing, a raster picture (with an optional transparent colour and
// mask) or a drawing, with its 16-byte content key and the design item pages place (an image holder
// of the picture, a graphic holder of the drawing); and the graphic with the name the job knows it
// by and the path it was loaded from. Copies share the pictures and the item.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/graphic.h"
#include "imaging/include/hvz/image.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "platform/text/cstring.h"
#include "platform/com/unknown.h"

#include <array>

// A new object of an image component class, asked for I. A failed creation raises _com_error with
// its result; a class without I raises E_POINTER.
template <class I> ComPtr<I> CreateImagingObject(REFCLSID clsid)
{
    ComPtr<I> object;
    const HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid(), reinterpret_cast<void **>(object.put()));
    if (hr == E_NOINTERFACE || (SUCCEEDED(hr) && !object))
        RaiseComError(E_POINTER);
    ComCheck(hr);
    return object;
}

class CGraphicValue {
public:
    using Key = std::array<BYTE, 16>;
    enum Kind : INT32 { None = 0, Raster = 1, Vector = 2 };

    CGraphicValue() = default;
    // A raster value whose item is a new image holder of the picture; transparencyColour -1 is none.
    // A holder that cannot be made or given the picture raises _com_error (E_POINTER when the class
    // lacks the holder interface).
    CGraphicValue(IBitmap *picture, const Key &key, INT32 transparencyColour = -1, IBitmap *mask = nullptr);
    // A vector value whose item is a new graphic holder of the drawing; failures as above.
    CGraphicValue(IGraphic *vector, const Key &key);

    Kind GetKind() const { return m_kind; }
    // The design item; null for the empty value, or when the holder answers no IImage.
    IImage *GetItem() const { return m_item.get(); }
    IBitmap *GetPicture() const { return m_picture.get(); }
    IGraphic *GetVector() const { return m_vector.get(); }
    IBitmap *GetMask() const { return m_mask.get(); }
    INT32 GetTransparencyColour() const { return m_transparency; }
    // The content key: the one given, or else an MD5 digest of the item's picture's stored bytes (with
    // the transparent colour and the mask) or of its drawing's, computed on first use. All zero for
    // the empty value and for an item without a holder. COM failures are raised as _com_error.
    const Key &GetKey();

private:
    // Released in reverse: mask, drawing, picture, then the item.
    Kind m_kind = None;
    ComPtr<IImage> m_item;
    ComPtr<IBitmap> m_picture;
    ComPtr<IGraphic> m_vector;
    INT32 m_transparency = -1;
    ComPtr<IBitmap> m_mask;
    Key m_key{};
};

struct CGraphicFile {
    CGraphicFile() = default;
    explicit CGraphicFile(const CGraphicValue &value) : value(value) {}
    CGraphicFile(const CGraphicValue &value, const CString &name, const CString &path)
        : value(value), name(name), path(path)
    {
    }

    CGraphicValue value;
    CString name; // the name the job knows it by: a file name, a full path, or empty
    CString path; // where it was loaded from; empty when not loaded from a file
};
