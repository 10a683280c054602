/*
 * Builds the design item for a picture or drawing by putting it into a new holder object, and
 * computes the content key when none was given. GetKey reads the content back through the holder
 * behind the item, not from the stored picture or drawing pointer, and keeps the digest for later
 * calls.
 */
#include "model/graphics/graphicvalue.h"

#include "foundation/files/bytestreams.h"
#include "imaging/include/hvz/holders.h"

#include <QtEndian>

#include <algorithm>

namespace {

// The holder's design item; null when it answers no IImage.
template <class Holder> ComPtr<IImage> itemOf(const ComPtr<Holder> &holder)
{
    ComPtr<IImage> item;
    const HRESULT hr = holder.query(item);
    // Only a missing interface is accepted, leaving the item null; any other failure raises.
    if (hr != E_NOINTERFACE)
        ComCheck(hr);
    return item;
}

} // namespace

CGraphicValue::CGraphicValue(IBitmap *picture, const Key &key, INT32 transparencyColour, IBitmap *mask)
    : m_kind(Raster), m_picture(picture), m_transparency(transparencyColour), m_mask(mask), m_key(key)
{
    const auto holder = CreateImagingObject<IImageHolder>(CLSID_ImageHolder);
    ComCheck(holder->SetImage(picture));
    m_item = itemOf(holder);
}

CGraphicValue::CGraphicValue(IGraphic *vector, const Key &key) : m_kind(Vector), m_vector(vector), m_key(key)
{
    const auto holder = CreateImagingObject<IGraphicHolder>(CLSID_GraphicHolder);
    ComCheck(holder->SetGraphic(vector));
    m_item = itemOf(holder);
}

const CGraphicValue::Key &CGraphicValue::GetKey()
{
    // A non-zero byte means the key was given or is already computed; all zeros stands for "not
    // yet known".
    if (std::any_of(m_key.begin(), m_key.end(), [](BYTE b) { return b != 0; }))
        return m_key;
    const auto md5 = MakeCom<CMD5_IStream>();
    ComPtr<IImageHolder> imageHolder;
    ComPtr<IGraphicHolder> graphicHolder;
    if (m_kind == Raster && m_item && SUCCEEDED(m_item.query(imageHolder))) {
        ComPtr<IBitmap> picture;
        ComCheck(imageHolder->GetImage(picture.put()));
        if (picture) {
            // The digest covers the picture, then the colour as four little-endian bytes, then the
            // mask if there is one. Changing this order or the byte order changes the keys of the
            // same content.
            ComCheck(picture->Save(md5.get(), FALSE));
            const quint32 colour = qToLittleEndian(quint32(m_transparency));
            ComCheck(md5->Write(&colour, sizeof colour, nullptr));
            if (m_mask)
                ComCheck(m_mask->Save(md5.get(), FALSE));
        }
    } else if (m_kind == Vector && m_item && SUCCEEDED(m_item.query(graphicHolder))) {
        ComPtr<IGraphic> drawing;
        ComCheck(graphicHolder->GetGraphic(drawing.put()));
        // Leaves before GetDigest, so the key stays zero and a later call tries again.
        if (!drawing)
            return m_key;
        ComPtr<IGraphicStream> stream;
        ComCheck(drawing.query(stream));
        ComCheck(stream->SaveToStream(md5.get(), 0));
    } else {
        return m_key;
    }
    md5->GetDigest(m_key.data());
    return m_key;
}
