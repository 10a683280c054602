/*
 * Decides which of the four area interfaces an item answers, by comparing its property with the
 * name paired with the requested interface.
 */
#include "imaging/src/holders/compositearea.h"

namespace imaging {

namespace {

struct AreaKind {
    const IID &iid;
    const char16_t *name;
};

const AreaKind kAreaKinds[] = {
    {IID_ICompositeBlockArea, u"block"},
    {IID_ICompositeMainBlockArea, u"main-block"},
    {IID_ICompositeFeaturedArea, u"featured"},
    {IID_ICompositeUnfeaturedArea, u"unfeatured"},
};

} // namespace

bool CompositeArea::answers(REFIID iid) const
{
    for (const AreaKind &kind : kAreaKinds) {
        if (iid == kind.iid) {
            // Read at each query; a missing or non-string value answers no, without asking the
            // base.
            const VARIANT *value = property(QStringLiteral("area-kind"));
            return value && value->vt == VT_BSTR && BstrToQString(value->bstrVal) == QString::fromUtf16(kind.name);
        }
    }
    return DesignItem::answers(iid);
}

} // namespace imaging
