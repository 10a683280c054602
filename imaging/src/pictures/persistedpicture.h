#pragma once
// The persisted form of a picture ("HVZP"), little-endian throughout:
//   "HVZP", uint16 version 1, then chunks of {4-byte tag, uint32 length, payload} in this order:
//   "HEAD"  uint32 width, height; uint16 flags (1 grey, 2 mask, 4 file bytes, 8 file transparency
//           mask); uint32 dpi x 1000 (x, y); uint8 transparency kind; uint32 key colour (0xFFFFFFFF none)
//   "PIXL"  uint8 encoding (0 PNG, 1 JPEG); the encoded pixels, grey when flagged, else RGB. Absent for
//           the empty picture, and when "SRC " alone stands for the pixels.
//   "MASK"  PNG grey of the mask plane (0 opaque, 255 transparent); present with flag 2.
//   "TMSK"  PNG grey of the file's transparency mask, when flag 8 is set and it differs from the mask
//           plane (without it, flag 8 means it equals the mask plane).
//   "ICCP"  the colour profile, when the picture keeps one.
//   "SRC "  uint16 file type code, uint16 load flags (0, 8, 24), uint16 page index; the picture file's
//           bytes unchanged; present with flag 4.
//   "END "  length 0: the last chunk.
// Chunks of other tags are skipped. Nothing else is stored (no time stamps, no identity), and the
// encoders are deterministic, so equal pictures with equal options give equal bytes; MD5 of them is
// used as a key.
#include "imaging/src/core/identity.h"
#include "imaging/src/pictures/picture.h"
#include "imaging/src/pictures/picturestate.h"
#include "platform/storage/storageinterfaces.h"

namespace imaging {

// Writes the picture at the stream's position in the form the options choose:
//  - form 0 (lossless): the pixels as PNG; with file mode 1 also the kept file bytes;
//  - form 1 (compact): the kept file bytes alone when there are any, else the pixels as JPEG at the
//    persist level (jpegQuality of jpegfile.h).
// The form and level are the state's options. The mask, the recorded transparency and the colour
// profile are written in both. Fails with ComFailure (failure.h): E_INVALIDARG for a level above 100,
// a failing stream with its own code, and as PictureState::picture() when the pixels must be made.
// The encoded pixels are taken from, and left in, the derived-result cache (derivedcache.h) under the
// picture's identity: a picture whose pixels are still to be made and whose encoding is found there
// is written without making them.
void savePersistedPicture(IStream *stream, const PictureState &state);

// Reads exactly the bytes of one persisted picture, leaving the stream just after them, and gives the
// MD5 of those bytes as the identity when asked (RecordBytes: a record under 4 MiB is hashed only
// when its identity is first read). The header's size is checked against the picture limits
// before anything is decoded, and every payload must decode to that size. Fails with ComFailure:
// a failing stream with its own code, damaged or truncated data with HR_ERROR_INVALID_DATA, a newer
// version with STG_E_OLDDLL.
Picture loadPersistedPicture(IStream *stream, PictureIdentity *identity = nullptr);

} // namespace imaging
