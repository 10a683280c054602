/*
 * Finds the pack plates through the catalogue's designs and prepares a picture in a fixed order:
 * the shared hole is made, added to the picture and only then linked to the plain holes.
 */
#include "packs/layout/packsplate.h"

#include "packs/layout/sharedholes.h"
#include "platform/com/comerror.h"
#include "render/devices/componentcalls.h"
#include "templates/designs.h"

using rendercalls::QueryOptional;
using rendercalls::Required;

namespace {

// Where a shared hole that cannot be made is reported.
constexpr const char *kPlateHoleErrorSource = "packsplate";
constexpr int kPlateHoleErrorLine = 51;

CTemplateSet &plates(CPacks &packs)
{
    if (!packs.GetDesigns())
        RaiseComError(E_POINTER);
    return packs.GetDesigns()->GetPackPlates(false);
}

} // namespace

ComPtr<IImage> GetPlateImage(CPacks &packs, const CString &key, bool horizontal, bool load)
{
    CTemplateSet &set = plates(packs);
    if (!set.Contains(key))
        return nullptr;
    // Once the key is known, a set that yields no IImage raises an error instead of returning
    // null.
    const ComPtr<IImage> picture = &Required(QueryOptional<IImage>(set.GetOrientedImage(key, horizontal, load)));
    const ComPtr<IImage> shared = CreateSharedHole(kPlateHoleErrorSource, kPlateHoleErrorLine);
    AddSharedHole(picture.get(), u"image", shared.get());
    // The added hole is itself a plain hole among the picture's parts, so it is also passed in the
    // list of holes to skip.
    LinkPlainHoles(picture.get(), {shared}, [&](IImage *) { return shared.get(); });
    return picture;
}

bool IsPlateOriented(CPacks &packs, const CString &key)
{
    return plates(packs).GetVersionFlag(key, 0);
}
