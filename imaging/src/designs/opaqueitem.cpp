/*
 * Carries an object of unknown class through load, copy and save: the class code, references and
 * data bytes are held as given, and save writes the references in their order, then the bytes.
 */
#include "imaging/src/designs/opaqueitem.h"

#include "imaging/src/holders/itemlayers.h"

namespace imaging {

ComPtr<IImage> OpaqueItem::make(uint16_t code, std::vector<ComPtr<IUnknown>> refs, const QByteArray &data)
{
    return ComPtr<IImage>(new OpaqueItem(code, std::move(refs), data));
}

OpaqueItem::OpaqueItem(uint16_t code, std::vector<ComPtr<IUnknown>> refs, const QByteArray &data)
    : m_code(code), m_refs(std::move(refs)), m_data(data)
{
}

OpaqueItem::OpaqueItem(const OpaqueItem &original, CloneMemo &memo)
    : DesignObject(original, memo), m_code(original.m_code), m_data(original.m_data)
{
    m_refs.reserve(original.m_refs.size());
    for (const ComPtr<IUnknown> &ref : original.m_refs) {
        // Pictures are copied without the memo; other references, null ones included, go through
        // copyOfLayer with it. Their order is kept, since save writes them by position.
        ComPtr<IBitmap> picture;
        if (ref && SUCCEEDED(ref.query(picture)))
            m_refs.emplace_back(copyOfPicture(picture.get()).get());
        else
            m_refs.push_back(copyOfLayer(ref.get(), memo));
    }
}

void OpaqueItem::save(StoredBodyWriter &out) const
{
    for (const ComPtr<IUnknown> &ref : m_refs)
        out.ref(ref.get());
    out.data.putBytes(m_data);
}

} // namespace imaging
