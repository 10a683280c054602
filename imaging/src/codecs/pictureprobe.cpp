#include "imaging/src/codecs/pictureprobe.h"

#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmapfile.h"
#include "imaging/include/hvz/testing.h"
#include "imaging/src/codecs/bmpfile.h"
#include "imaging/src/codecs/jpegfile.h"
#include "imaging/src/codecs/pcxfile.h"
#include "imaging/src/codecs/picturefile.h"
#include "imaging/src/codecs/picturelimits.h"
#include "imaging/src/codecs/pngfile.h"
#include "imaging/src/codecs/tgafile.h"
#include "imaging/src/codecs/tifffile.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <cstring>

namespace imaging {

namespace {

std::atomic<int64_t> g_largestProbeRead{0};

constexpr int64_t kFirstProbeBytes = 64 << 10;

// Probes GIF, ICO and WebP headers through Qt's plugins: every frame or entry with the size the
// plugin reports for it before decoding. None of them has a file type code.
bool probeWithQt(const QByteArray &head, const char *format, PictureProbe &out)
{
    QBuffer buffer;
    buffer.setData(head);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // The count first: a plugin counts from where the device stands.
    const int count = reader.imageCount();
    const QSize first = reader.size();
    if (!first.isValid() || first.isEmpty() || !withinPictureLimitsPerPixel(first.width(), first.height(), 4))
        return false;
    PictureProbe probe;
    const QImage::Format pixels = reader.imageFormat();
    probe.bits = pixels == QImage::Format_Grayscale8 || pixels == QImage::Format_Grayscale16 ? 8 : 24;
    probe.images.push_back(first);
    // GIF frames cannot be jumped to: each one is drawn onto the logical screen, the first's size.
    for (int i = 1; i < count; ++i)
        probe.images.push_back(reader.jumpToImage(i) ? reader.size() : first);
    out = std::move(probe);
    return true;
}

bool probeBytes(const QByteArray &head, const char *format, PictureProbe &probe)
{
    return std::strcmp(format, "jpeg") == 0  ? probeJpeg(head, probe)
           : std::strcmp(format, "png") == 0 ? probePng(head, probe)
           : std::strcmp(format, "bmp") == 0 ? probeBmp(head, probe)
           : std::strcmp(format, "tga") == 0 ? probeTga(head, probe)
                                             : probeWithQt(head, format, probe);
}

// Probes the file from its first bytes (head, what the file holds up to kFirstProbeBytes): JPEG and
// PNG headers nearly always lie within them, and the rest up to kMaxProbeBytes is read only when they
// do not; Qt's plugins count GIF frames and ICO entries through the data, so they get it all at once.
bool probeHead(QFile &file, QByteArray head, const char *format, PictureProbe &probe)
{
    const bool staged = std::strcmp(format, "jpeg") == 0 || std::strcmp(format, "png") == 0;
    bool probed = staged && probeBytes(head, format, probe);
    if (!probed) {
        const int before = head.size();
        if (before == kFirstProbeBytes)
            head += file.read(kMaxProbeBytes - kFirstProbeBytes);
        // A staged probe that failed on every byte there is fails again.
        probed = (!staged || head.size() > before) && probeBytes(head, format, probe);
    }
    noteProbeRead(head.size());
    return probed;
}

} // namespace

void noteProbeRead(int64_t bytes)
{
    int64_t largest = g_largestProbeRead.load(std::memory_order_relaxed);
    while (bytes > largest && !g_largestProbeRead.compare_exchange_weak(largest, bytes, std::memory_order_relaxed)) {
    }
}

bool probePictureFile(const QString &path, PictureProbe &out)
{
    // Unbuffered: the reads are few and large, and libtiff's small ones mostly fall within the head.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray head = file.read(kFirstProbeBytes);
    const char *format = formatOf(head);
    if (!format)
        return false;
    PictureProbe probe;
    bool probed = false;
    if (std::strcmp(format, "tiff") == 0) {
        int64_t bytesRead = 0;
        probed = probeTiff(file, head, kMaxProbeBytes, probe, bytesRead);
        noteProbeRead(bytesRead);
    } else if (std::strcmp(format, "pcx") == 0) {
        // A 256-colour file's table, which says whether it is grey, is at its end.
        const qint64 tailAt = std::max<qint64>(file.size() - kPcxTrailingPaletteBytes, 0);
        const QByteArray tail = file.seek(tailAt) ? file.read(kPcxTrailingPaletteBytes) : QByteArray();
        probed = probePcx(head, tail, probe);
        noteProbeRead(head.size() + tail.size());
    } else {
        probed = probeHead(file, head, format, probe);
    }
    if (!probed)
        return false;
    probe.fileSize = file.size();
    out = std::move(probe);
    return true;
}

int64_t testing::TakeLargestProbeRead()
{
    return g_largestProbeRead.exchange(0, std::memory_order_relaxed);
}

} // namespace imaging
