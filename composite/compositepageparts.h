#pragma once
// What the parts of the composite page share: the source name of their failures, the page mode of
// final pictures, the group of subjects in no group of the design's areas, the whole design as a
// rectangle, the positions of a design's parts that find the same parts in its copies, and the key
// that finds a named item of a composition.
#include "imaging/include/hvz/image.h"
#include "imaging/include/hvz/render.h"
#include "platform/text/cstring.h"
#include "platform/graphics/gditypes.h"
#include "platform/types.h"
#include "platform/com/variant.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

constexpr const char *kCompositeSource = "compositepage";
// Page mode 2: the final picture, printed and written into print-job files.
constexpr INT32 kPrintMode = 2;
constexpr INT32 kUngrouped = -1;
// The whole design: parts are read in their own units.
constexpr RECT kWholeDesign{0, 0, 1, 1};
// The counter and group of a block cell name as CCompositePage::MakeBlockCellName writes it; false
// for any other text.
bool ReadBlockCellName(const CString &name, INT32 &counter, INT32 &group);
// The positions from the design down to the parsed part, each in the container above it; false when
// the part has none there (it is shown through another item).
bool PartPath(const ComPtr<IImageParseItem> &part, IUnknown *design, std::vector<LONG> &path);
// The item at those positions in the design (or a copy of it), and its container.
ComPtr<IImage> ItemAtPath(IImage *design, const std::vector<LONG> &path, ComPtr<IImageItems> &container);
// The first position of each item name of a composition, looked up once per cell: block cell names
// by their group and counter (a build fills every cell and would otherwise write each name again),
// other names by their text.
struct NamePositions {
    std::unordered_map<CString, LONG> names;
    std::unordered_map<uint64_t, LONG> cells;
    static uint64_t CellKey(INT32 counter, INT32 group) { return uint64_t(uint32_t(group)) << 32 | uint32_t(counter); }
};
// The key of the composition's item of that name: its position where `positions` knows it, since a
// look-up by name scans the composition; else the name.
Variant NamedItemKey(const CString &name, const NamePositions *positions);
// The same for the block cell of that counter and group.
Variant CellItemKey(INT32 counter, INT32 group, const NamePositions &positions);
