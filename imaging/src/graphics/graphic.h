#pragma once
// The vector graphic object (CLSID_Graphic): a metafile's bytes with its natural size, or nothing.
#include "imaging/include/hvz/graphic.h"
#include "imaging/src/graphics/metafile.h"
#include "imaging/src/core/object.h"

#include <optional>

namespace imaging {

class Graphic : public Object<Graphic, IGraphic, IGraphicStream, IGraphicPersist> {
public:
    static constexpr const CLSID &kClassId = CLSID_Graphic;
    static constexpr char16_t kSource[] = u"hvzImage.Graphic";

    HRESULT GetWidth(LONG *width) override;
    HRESULT GetHeight(LONG *height) override;
    HRESULT CopyFrom(IGraphic *source) override;
    HRESULT LoadFile(LPCWSTR path) override;
    HRESULT Draw(HDC hdc, const RECT *rect) override;

    HRESULT SaveToStream(IStream *stream, LONG reserved) override;
    HRESULT LoadFromStream(IStream *stream, LONG reserved) override;

    HRESULT Save(IStream *stream, LONG reserved) override;
    HRESULT Load(IStream *stream, LONG reserved) override;

    // The metafile, or none for the empty graphic.
    const std::optional<Metafile> &metafile() const { return m_metafile; }

private:
    friend class Object;
    Graphic() = default;

    template <class I> HRESULT saveRecord(IStream *stream, LONG reserved);
    template <class I> HRESULT loadRecord(IStream *stream, LONG reserved);

    std::optional<Metafile> m_metafile; // none: the empty graphic
};

} // namespace imaging
