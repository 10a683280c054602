#pragma once
// The persisted form of a picture ("HVZP"), little-endian throughout:
//   "HVZP", uint16 version 1, then chunks of {4-byte tag, uint32 length, payload}:
//   "HEAD"  uint32 width, height; uint16 flags (1 grey); uint32 dpi x 1000 (x, y);
//           uint8 transparency kind (0 none); uint32 key colour (0xFFFFFFFF none)
//   "PIXL"  uint8 encoding (0 PNG: RGB, or grey when flagged, at the default zlib level); the encoded
//           pixels. Absent for the empty picture.
//   "END "  length 0: the last chunk.
// Chunks of other tags are skipped. Nothing else is stored (no time stamps, no identity), so equal
// pictures give equal bytes; MD5 of them is used as a key.
#include "imaging/src/picture.h"
#include "platform/storageinterfaces.h"

namespace imaging {

// Both fail with ComFailure (failure.h): a failing stream with its own code, damaged or truncated data with
// HR_ERROR_INVALID_DATA, a newer version with STG_E_OLDDLL.
void savePersistedPicture(IStream *stream, const Picture &picture);
// Reads exactly the bytes of one persisted picture.
Picture loadPersistedPicture(IStream *stream);

} // namespace imaging
