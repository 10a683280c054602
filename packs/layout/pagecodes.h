#pragma once
// Codes the pack, collage and sheet pages share: what an info lookup asks for, the page modes and
// units, the pack layouts' variants, the holes filled with the page's folder or family, the
// document's prepared picture, and what their pictures are made over and marked with.
#include "platform/graphics/gditypes.h"
#include "platform/types.h"
#include "render/devices/frameunits.h"

#include <cstdint>

// What an info source lookup asks for: text, or a picture; and its flag to load picture files.
constexpr int kTextRequest = 0;
constexpr int kPictureRequest = 1;
constexpr UINT32 kLoadFlag = 0x10;

// Page modes.
constexpr INT32 kDisplayMode = 0;
constexpr INT32 kFinalMode = 2;

// The pictures of a pack layout: the main one, the preview and the customer's.
constexpr int kMainVariant = 0;
constexpr int kPreviewVariant = 1;
constexpr int kCustomerVariant = 2;

// Holes filled with the pictures of the page's folder or family.
constexpr INT32 kFolderFill = 3;
constexpr INT32 kFamilyFill = 4;

// The document's picture size code of the prepared picture.
constexpr int kPreparedSize = 2;

// A cell picture made without a pixel budget.
constexpr LONG kNoBudget = -1;

// The unit rectangle a picture's parse is made over.
constexpr RECT kUnitRect{0, 0, 1, 1};
