#include "model/graphics/graphicvalue.h"

#include "foundation/bytestreams.h"
#include "platform/comerror.h"

#include <QtEndian>

#include <algorithm>

CGraphicValue::CGraphicValue(IBitmap *picture, const Key &key, INT32 transparencyColour, IBitmap *mask)
    : m_kind(Raster), m_picture(picture), m_transparency(transparencyColour), m_mask(mask), m_key(key)
{
}

CGraphicValue::CGraphicValue(IGraphic *vector, const Key &key) : m_kind(Vector), m_vector(vector), m_key(key) {}

const CGraphicValue::Key &CGraphicValue::GetKey()
{
    if (std::any_of(m_key.begin(), m_key.end(), [](BYTE b) { return b != 0; }))
        return m_key;
    const auto md5 = MakeCom<CMD5_IStream>();
    if (m_kind == Raster && m_picture) {
        ComCheck(m_picture->Save(md5.get(), FALSE));
        const quint32 colour = qToLittleEndian(quint32(m_transparency));
        ComCheck(md5->Write(&colour, sizeof colour, nullptr));
        if (m_mask)
            ComCheck(m_mask->Save(md5.get(), FALSE));
    } else if (m_kind == Vector && m_vector) {
        ComPtr<IGraphicStream> stream;
        ComCheck(ComPtr<IGraphic>(m_vector).query(stream));
        ComCheck(stream->SaveToStream(md5.get(), 0));
    } else {
        return m_key;
    }
    md5->GetDigest(m_key.data());
    return m_key;
}
