#pragma once
// A pack plate made into a picture ready to be filled: the plate's picture with one shared hole,
// "image", that every plain hole of the plate shows, whatever its "fill". They work on the pack-plate
// template set of the designs the catalogue refers to and keep no state.
#include "imaging/include/hvz/image.h"
#include "model/packs/packs.h"
#include "platform/com/unknown.h"

// A fresh prepared plate picture; null when the key names no pack plate. The load flag goes unchanged
// to the template set. The shared hole cannot be made: CMyException E_NOINTERFACE.
ComPtr<IImage> GetPlateImage(CPacks &packs, const CString &key, bool horizontal, bool load);
// Whether the plate keeps separate horizontal and vertical main pictures; a key the set lacks raises
// the template set's error.
bool IsPlateOriented(CPacks &packs, const CString &key);
