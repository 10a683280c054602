#pragma once
// Picture files: reading any format Qt's image plugins read, writing the file types of SaveFile.
#include "imaging/src/picture.h"
#include "platform/types.h"

#include <QString>

namespace imaging {

// Decodes the bytes of a picture file, recognising its format by content; out.source holds the bytes,
// the format and the mode. False when they are not a readable picture or it is above the pixel limit.
bool readPictureBytes(const QByteArray &bytes, ColourMode mode, Picture &out);
// Reads a picture file as readPictureBytes does; false also when the file cannot be read.
bool readPictureFile(const QString &path, ColourMode mode, Picture &out);

// Writes the picture as a file of the type with bits 24 or 8, replacing the file only once the new
// one is complete. Fails with ComFailure (failure.h).
void writePictureFile(const QString &path, LONG type, LONG bits, const Picture &picture);

} // namespace imaging
