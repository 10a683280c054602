#pragma once
// The look-up table object (CLSID_Lut): its curves, table and kind (hvzl.h), reached through ILut, the
// editor's ILutPoints and IPersistStream.
#include "imaging/include/hvz/lut.h"
#include "imaging/src/filters/hvzl.h"
#include "imaging/src/core/object.h"

namespace imaging {

class Lut : public Object<Lut, ILut, ILutPoints, IPersistStream> {
public:
    static constexpr const CLSID &kClassId = CLSID_Lut;
    static constexpr char16_t kSource[] = u"hvzImage.Lut";

    HRESULT SetKind(LONG kind) override;
    HRESULT GetKind(LONG *kind) override;
    HRESULT GetTable(VARIANT *table) override;

    HRESULT SetPoints(LONG curve, LONG count, const LutPoint *points) override;
    HRESULT GetPoints(LONG curve, LONG *count, LutPoint *points) override;

    HRESULT GetClassID(CLSID *pClassID) override;
    HRESULT IsDirty() override;
    HRESULT Load(IStream *pStm) override;
    HRESULT Save(IStream *pStm, BOOL fClearDirty) override;
    HRESULT GetSizeMax(ULARGE_INTEGER *pcbSize) override;

private:
    friend class Object;
    Lut() = default;

    LutData m_data;
    bool m_dirty = false;
};

} // namespace imaging
