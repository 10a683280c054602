#pragma once
// Probing a picture file: what its headers say, without decoding pixels and reading at most
// kMaxProbeBytes of it, for the picture-file reader (CLSID_BitmapFile).
#include "imaging/src/codecs/exiftags.h"
#include "platform/types.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

namespace imaging {

constexpr int64_t kMaxProbeBytes = 1 << 20;

struct PictureProbe {
    int64_t fileSize = 0;
    LONG format = 0;           // the file type code (imaging/include/hvz/bitmapfile.h); 0 for none
    LONG bits = 24;            // 8 for grey pictures
    std::vector<QSize> images; // the file's pictures, the first first; never empty once probed
    PictureTags tags;
};

// Probes the file at path into out. False, with out untouched, when it cannot be read or is not a
// picture file LoadFile reads (its first picture's header damaged, cut within the bytes probed, or
// above the picture limits).
bool probePictureFile(const QString &path, PictureProbe &out);

// Notes that a probe read this many bytes of a file (for imaging::testing::TakeLargestProbeRead).
void noteProbeRead(int64_t bytes);

} // namespace imaging
