#pragma once
// The stored form of a vector graphic ("HVZG"), little-endian:
//   "HVZG", uint16 version 1, uint8 format (0 the empty graphic, 1 WMF, 2 EMF), uint32 length, then the
//   metafile's bytes unchanged (length 0 for the empty graphic).
// Nothing else is stored, so equal graphics give equal bytes; their MD5 is used as a key.
#include "imaging/src/graphics/metafile.h"
#include "platform/storage/storageinterfaces.h"

#include <optional>

namespace imaging {

// Both fail with ComFailure (failure.h): a failing stream with its own result, a damaged or truncated record
// with HR_ERROR_INVALID_DATA, a newer version with STG_E_OLDDLL.

// Writes the record of the graphic, or of the empty graphic for none.
void saveGraphicRecord(IStream *stream, const std::optional<Metafile> &graphic);
// Reads exactly one record, leaving the stream just after it when it succeeds: the graphic, or none
// for the empty graphic. The metafile inside must be valid (parseMetafile) and of the stored format.
std::optional<Metafile> loadGraphicRecord(IStream *stream);

} // namespace imaging
