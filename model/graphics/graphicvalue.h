#pragma once
// A graphic as pages use it: nothing, a raster picture (with an optional transparent colour and
// mask) or a drawing, with its 16-byte content key; and the graphic with the name the job knows it
// by and the path it was loaded from. Copies share the pictures.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/graphic.h"
#include "platform/cstring.h"
#include "platform/unknown.h"

#include <array>

class CGraphicValue {
public:
    using Key = std::array<BYTE, 16>;
    enum Kind : INT32 { None = 0, Raster = 1, Vector = 2 };

    CGraphicValue() = default;
    // A raster value; transparencyColour -1 is none.
    CGraphicValue(IBitmap *picture, const Key &key, INT32 transparencyColour = -1, IBitmap *mask = nullptr);
    CGraphicValue(IGraphic *vector, const Key &key);

    Kind GetKind() const { return m_kind; }
    IBitmap *GetPicture() const { return m_picture.get(); }
    IGraphic *GetVector() const { return m_vector.get(); }
    IBitmap *GetMask() const { return m_mask.get(); }
    INT32 GetTransparencyColour() const { return m_transparency; }
    // The content key: the one given, or else an MD5 digest of the picture's stored bytes (with the
    // transparent colour and the mask) or of the drawing's, computed on first use. All zero for the
    // empty value. COM failures of the pictures are raised as _com_error.
    const Key &GetKey();

private:
    Kind m_kind = None;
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
