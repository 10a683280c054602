/*
 * Makes hole objects through COM, adds them to a picture and points the picture's other plain
 * holes at them. A caller creates a hole, adds it and then links, passing the very objects it
 * added, since the linking recognises them by identity. Nothing is kept between calls, and failed
 * COM calls leave as exceptions.
 */
#include "packs/layout/sharedholes.h"

#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/render.h"
#include "packs/layout/pagecodes.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "render/devices/componentcalls.h"
#include "render/devices/renderitems.h"

#include <algorithm>

using rendercalls::QueryOptional;
using rendercalls::Required;

namespace {

// COM guarantees one pointer per object only for IUnknown, so two IImage pointers are compared
// through it. A null item gives a null identity.
ComPtr<IUnknown> identityOf(const ComPtr<IImage> &item)
{
    ComPtr<IUnknown> unknown;
    if (item)
        ComCheck(item.query(unknown));
    return unknown;
}

bool isPlainHole(const ComPtr<IImage> &item)
{
    return QueryOptional<IHoleItem>(item) && !QueryOptional<ILabeledImageItem>(item);
}

} // namespace

ComPtr<IImage> CreateSharedHole(const char *sourceName, int line)
{
    ComPtr<IUnknown> object;
    ComPtr<IHoleItem> hole;
    ComPtr<IImage> image;
    // The tests run left to right, so each call relies on the success of the one before it.
    if (FAILED(CoCreateInstance(CLSID_HoleItem, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                reinterpret_cast<void **>(object.put()))) ||
        FAILED(OleRun(object.get())) || FAILED(object.query(hole)) || !hole || FAILED(hole.query(image)) || !image)
        throw CMyException(E_NOINTERFACE, "E_NOINTERFACE", sourceName, line);
    return image;
}

void AddSharedHole(IImage *picture, const char16_t *key, IImage *hole)
{
    const ComPtr<IImageItems> items = QueryOptional<IImageItems>(ComPtr<IImage>(picture));
    ComCheck(Required(items).Add(Variant(key), nullptr, hole));
}

void LinkPlainHoles(IImage *picture, const std::vector<ComPtr<IImage>> &sharedHoles,
                    const std::function<IImage *(IImage *hole)> &choose,
                    const std::function<void(IImageItems *parent, IImage *copy)> &linked)
{
    std::vector<ComPtr<IUnknown>> shared;
    for (const ComPtr<IImage> &hole : sharedHoles)
        shared.push_back(identityOf(hole));
    const ComPtr<IImageRender> parts = CreateImageRenderItem(picture, kUnitRect);
    // The count is asked again before every part.
    for (LONG i = 0;; ++i) {
        LONG count = 0;
        ComCheck(Required(parts).GetCount(&count));
        if (i >= count)
            break;
        ComPtr<IImageParseItem> part;
        ComCheck(parts->GetItem(Variant(int32_t(i)), part.put()));
        ComPtr<IImage> hole;
        ComCheck(Required(part).GetImage(hole.put()));
        // A shared hole linked to itself or to the other would show nothing.
        if (!isPlainHole(hole) || std::find(shared.begin(), shared.end(), identityOf(hole)) != shared.end())
            continue;
        ComPtr<IImageParseItem> parent;
        ComCheck(part->GetParent(parent.put()));
        ComPtr<IImage> parentImage;
        ComCheck(Required(parent).GetImage(parentImage.put()));
        const ComPtr<IImageItems> parentItems = QueryOptional<IImageItems>(parentImage);
        // From here on the picture shows the copy, so the copy, not the hole found in the parse,
        // must get the shared image.
        const ComPtr<IImage> copy = SetImageItemValues(parentItems.get(), hole.get(), false);
        // The choice is still made from the replaced hole. A copy without IHoleItem gets no image
        // but is reported to `linked` all the same.
        if (const ComPtr<IHoleItem> copiedHole = QueryOptional<IHoleItem>(copy))
            ComCheck(copiedHole->SetImage(choose(hole.get())));
        if (linked)
            linked(parentItems.get(), copy.get());
    }
}
