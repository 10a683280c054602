#pragma once
// What the job file store holds of backgrounds, graphics, masks, group pages and composite pages
// while a job is open: the lists, the links from images to their background and mask, the caches of
// loaded pictures, the graphics in use at the last check, and the hand-adjusted holder frames
// (tweaks) of composite page versions. The pictures themselves stay in the file until asked for.
#include "model/composite/compositeslist.h"
#include "model/graphics/graphicscache.h"
#include "model/graphics/graphicslist.h"
#include "model/graphics/itemframes.h"
#include "model/groups/groupslist.h"
#include "model/images/backgrounds.h"
#include "model/images/imagecache.h"
#include "model/images/maskpicturecache.h"
#include "model/images/masks.h"
#include "model/objectid.h"
#include "model/objectlinks.h"

#include <map>
#include <set>
#include <utility>

namespace gqv {

constexpr int kPictureCacheSize = 16;

struct PictureHoldings {
    CBackgrounds backgrounds;
    CObjectLinksOneMany backgroundLinks; // image id to its background key
    CImageCache backgroundDrafts{kPictureCacheSize};
    CImageCache backgroundFulls{kPictureCacheSize};

    CGraphicsList graphics;
    CObjectLinksOneMany graphicLinks; // read and written, never changed by the store
    CGraphicsCache graphicDrafts{kPictureCacheSize};
    CGraphicsCache graphicFulls{kPictureCacheSize};
    std::set<CString> usedGraphics;

    CMasks masks;
    CObjectLinksOneMany maskLinks; // image id to its mask key
    CMaskPictureCache maskDrafts{kPictureCacheSize};
    CMaskPictureCache maskFulls{kPictureCacheSize};
};

// A composite page id and a version key: by IdLess of the id, then the key case-sensitively.
using TweakKey = std::pair<CString, CString>;
struct TweakKeyLess {
    bool operator()(const TweakKey &a, const TweakKey &b) const
    {
        if (IdLess()(a.first, b.first))
            return true;
        if (IdLess()(b.first, a.first))
            return false;
        return a.second.Compare(b.second) < 0;
    }
};
struct TweakFrames {
    ItemFrameMap staticFrames;
    ItemFrameMap rotated;
};
using TweaksMap = std::map<TweakKey, TweakFrames, TweakKeyLess>;

// Stored form of the tweaks ("@Tweaks" after the store word): schema word 0x0100, a 4-byte count,
// then per entry in key order the page id as a bare id, the version key (string), the static frames
// and the rotated frames (ReadItemFrames). A version other than 1 raises Archive::BadSchema (source
// documentcompositegqv); a short read Archive::EndOfFile, keeping the entries read so far.
void ReadTweaks(Archive &ar, TweaksMap &tweaks);
void WriteTweaks(Archive &ar, const TweaksMap &tweaks);

struct PageHoldings {
    CGroupsList groupPages;
    CCompositesList composites;
    TweaksMap tweaks;
};

} // namespace gqv
