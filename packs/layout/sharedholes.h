#pragma once
// The shared holes of a prepared pack picture: holes added to the picture's own items that every
// plain hole of the picture is linked to, so that one picture put into a shared hole shows in all the
// holes linked to it. A plain hole answers IHoleItem and not ILabeledImageItem; labeled image holes
// keep their own content.
#include "imaging/include/hvz/image.h"
#include "platform/com/unknown.h"

#include <functional>
#include <vector>

// A new, started hole object held through IImage. When the class is not available or the hole lacks
// IHoleItem or IImage, raises CMyException E_NOINTERFACE with the source name and line given.
ComPtr<IImage> CreateSharedHole(const char *sourceName, int line);

// Adds the hole to the picture's items under the text key, without a name. A picture without
// IImageItems raises the COM error E_POINTER.
void AddSharedHole(IImage *picture, const char16_t *key, IImage *hole);

// Replaces every plain hole of the picture, other than the shared holes, in its parent's items by a
// copy of itself and shows in the copy the shared hole that `choose` picks for the replaced hole.
// The parts are listed once, from a parse over the unit rectangle. A part without IImageParseItem
// or a hole without a parent part raises the COM error E_POINTER. `linked`, when given, is called
// with the parent's items and each copy once it shows its shared hole.
void LinkPlainHoles(IImage *picture, const std::vector<ComPtr<IImage>> &sharedHoles,
                    const std::function<IImage *(IImage *hole)> &choose,
                    const std::function<void(IImageItems *parent, IImage *copy)> &linked = {});
