#pragma once
// The TIFF probe's own reading of plain files. libtiff sets up its whole field table (and the codec's)
// for every directory it reads, which costs a probe twenty times a read of its first bytes; a file
// whose directories hold nothing libtiff would mend, refuse or warn about is read here instead, with
// exactly libtiff's answers. Anything else is left to libtiff (tifffile.h).
#include "imaging/src/codecs/pictureprobe.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

class QIODevice;

namespace imaging {

// A read of the device beyond the head takes at least this many bytes: a directory and the values it
// points at lie together, and libtiff reads them in many small parts.
constexpr int64_t kTiffProbeWindowBytes = 16 << 10;

// Where the plain reader stopped: the bytes of the device it read last (at windowAt) and how many it
// read in all, head included, for the libtiff probe to go on from.
struct TiffProbeReads {
    QByteArray window;
    uint64_t windowAt = 0;
    int64_t taken = 0;
};

// Probes a classic TIFF file on device (head: its first bytes), taking at most budget bytes in all,
// when every directory of its chain is plain: strips or tiles with their offsets and byte counts, a
// known compression (none, LZW, Deflate, PackBits, JPEG), min-is-white, min-is-black or RGB with equal
// bits per sample (1 to 16), tags in ascending order, every value within the file, no Exif directory,
// and no chain loop. Answers the pages' sizes, grey or colour from the first page and its
// ImageDescription, Orientation and X/YResolution as libtiff gives them (the format left 0). None
// when a directory is not plain, or when libtiff's reading of the chain could run past the budget;
// reads tells what was read either way.
std::optional<PictureProbe> probePlainTiff(QIODevice &device, const QByteArray &head, int64_t budget,
                                           TiffProbeReads &reads);

} // namespace imaging
