#pragma once
// Picture files: reading any format Qt's image plugins read, writing the file types of SaveFile.
#include "imaging/src/picture.h"
#include "platform/types.h"

#include <QString>

namespace imaging {

// Reads a picture file, recognising its format by content. False when the file cannot be read, its
// format is unknown or the picture is above the pixel limit.
bool readPictureFile(const QString &path, ColourMode mode, Picture &out);

// Writes the picture as a file of the type with bits 24 or 8, replacing the file only once the new
// one is complete. Fails with ComFailure (failure.h).
void writePictureFile(const QString &path, LONG type, LONG bits, const Picture &picture);

} // namespace imaging
