#pragma once
// An object of the stored design form whose class this version does not know: kept as read, its data
// unchanged and its references as live objects, so it is written back as it came. It sits in a design
// like any item but answers nothing beyond IImage's common operations and draws nothing.
#include "imaging/src/designs/designitem.h"

namespace imaging {

class OpaqueItem final : public DesignObject<OpaqueItem> {
public:
    static constexpr CLSID kNoClass{}; // never made by class id
    static constexpr const CLSID &kClassId = kNoClass;
    static constexpr char16_t kSource[] = u"hvzImage.StoredObject";

    static ComPtr<IImage> make(uint16_t code, std::vector<ComPtr<IUnknown>> refs, const QByteArray &data);

    uint16_t storedClass() const override { return m_code; }
    void save(StoredBodyWriter &out) const override;
    void load(StoredBodyReader &) override {}

private:
    friend Design;
    OpaqueItem(uint16_t code, std::vector<ComPtr<IUnknown>> refs, const QByteArray &data);
    OpaqueItem(const OpaqueItem &original, CloneMemo &memo);

    uint16_t m_code;
    std::vector<ComPtr<IUnknown>> m_refs;
    QByteArray m_data;
};

} // namespace imaging
