// A group page's options text comes from pack layouts of other studios' template files: any text
// must give a resize transform whose values, and the frames it maps, are finite, for designs of
// any size and both orientations.
#include "groups/page/groupresize.h"

#include "imaging/include/hvz/framemaths.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

constexpr size_t kDoubles = 3;

bool finite(const GroupResizeTransform &t)
{
    return std::isfinite(t.scaleX) && std::isfinite(t.scaleY) && std::isfinite(t.offsetX) && std::isfinite(t.offsetY);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first bytes are the design's width, height and a rotation; the rest the options text as
    // UTF-16 units.
    double values[kDoubles] = {};
    const size_t head = std::min(size, sizeof values);
    std::memcpy(values, data, head);
    data += head;
    size -= head;
    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(data[2 * i] | data[2 * i + 1] << 8);
    const CString resize = GroupResizeText(CString(units));

    PageSize requested;
    INT32 mode = 0;
    if (!GroupResizeSize(resize, requested, mode))
        return 0;
    for (const bool landscape : {false, true}) {
        const PageSize design{4, landscape ? values[0] : values[1], landscape ? values[1] : values[0], 0};
        const GroupResizeTransform t =
            MakeGroupResizeTransform(design, {4, requested.width, requested.height, values[2]}, mode);
        if (!finite(t))
            __builtin_trap();
        if (!std::isfinite(design.width) || !std::isfinite(design.height))
            continue;
        // The design's own frame mapped by the transform stays finite (a frame far outside a tiny
        // design may overflow, as any scale would make it).
        const double x = t.scaleX * design.width / 2 + t.offsetX, y = t.scaleY * design.height / 2 + t.offsetY;
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(design.width * t.scaleX) ||
            !std::isfinite(design.height * t.scaleY))
            __builtin_trap();
    }
    return 0;
}
