#pragma once
// What the parts of the composite page share: the source name of their failures, the page mode of
// final pictures, the group of subjects in no group of the design's areas, and the whole design as
// a rectangle.
#include "platform/cstring.h"
#include "platform/gditypes.h"
#include "platform/types.h"

constexpr const char *kCompositeSource = "compositepage";
// Page mode 2: the final picture, printed and written into print-job files.
constexpr INT32 kPrintMode = 2;
constexpr INT32 kUngrouped = -1;
// The whole design: parts are read in their own units.
constexpr RECT kWholeDesign{0, 0, 1, 1};
// The counter and group of a block cell name as CCompositePage::MakeBlockCellName writes it; false
// for any other text.
bool ReadBlockCellName(const CString &name, INT32 &counter, INT32 &group);
