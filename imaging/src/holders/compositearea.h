#pragma once
// The composite area (CLSID_CompositeArea): a design item whose "area-kind" property says which of the
// four composite-area interfaces it answers (imaging/include/hvz/itemkinds.h).
#include "imaging/src/designs/designitem.h"

namespace imaging {

class CompositeArea final : public DesignObject<CompositeArea, ICompositeBlockArea, ICompositeMainBlockArea,
                                                ICompositeFeaturedArea, ICompositeUnfeaturedArea> {
public:
    static constexpr const CLSID &kClassId = CLSID_CompositeArea;
    static constexpr char16_t kSource[] = u"hvzImage.CompositeArea";
    uint16_t storedClass() const override { return kStoredCompositeArea; }

protected:
    bool answers(REFIID iid) const override;

private:
    friend class Object;
    friend Design;
    CompositeArea() = default;
    CompositeArea(const CompositeArea &original, CloneMemo &memo) : DesignObject(original, memo) {}
};

} // namespace imaging
