// TIFF files from arbitrary bytes (a TIFF header put in front when missing): libtiff's errors, the
// file and limit checks, the page search and the row conversion answer a result and never crash or
// take more than the limits allow. The first page goes through the stream load (and back as PNG);
// then a page size no page has makes LoadFileImage walk the whole directory chain. Where the probe's
// own reader of plain files answers, libtiff's probe must answer the same.
#include "picturefuzz.h"

#include "imaging/src/codecs/picturelimits.h"
#include "imaging/src/codecs/tifffile.h"
#include "imaging/src/codecs/tiffprobe.h"

#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

bool hasTiffHeader(const std::string &bytes)
{
    for (const char *header : {"II*\0", "MM\0*", "II+\0", "MM\0+"})
        if (bytes.compare(0, 4, header, 4) == 0)
            return true;
    return false;
}

// A file of this run that every input is written to.
const std::string &inputPath()
{
    static const std::string path = [] {
        char name[] = "/tmp/fuzz_tiff_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        return std::string(name);
    }();
    return path;
}

bool sameProbes(const imaging::PictureProbe &a, const imaging::PictureProbe &b)
{
    return a.bits == b.bits && a.images == b.images && a.tags.imageDescription == b.tags.imageDescription &&
           a.tags.userComment == b.tags.userComment && a.tags.orientation == b.tags.orientation &&
           a.tags.xResolution == b.tags.xResolution && a.tags.yResolution == b.tags.yResolution;
}

// The plain reader's answer, when it gives one, is libtiff's (which refuses a first page above the
// limits besides).
void comparePlainProbe(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray head = file.read(64 << 10);
    imaging::TiffProbeReads reads;
    const std::optional<imaging::PictureProbe> plain =
        imaging::probePlainTiff(file, head, imaging::kMaxProbeBytes, reads);
    if (!plain)
        return;
    imaging::TiffProbeReads fresh;
    imaging::PictureProbe libtiff;
    if (!imaging::probeTiffWithLibtiff(file, head, imaging::kMaxProbeBytes, libtiff, fresh)) {
        // libtiff's probe refuses a plain file only for the picture limits.
        if (imaging::withinPictureLimitsPerPixel(plain->images[0].width(), plain->images[0].height(), 4))
            std::abort();
    } else if (!sameProbes(*plain, libtiff)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string bytes(reinterpret_cast<const char *>(data), size);
    if (!hasTiffHeader(bytes))
        bytes.insert(0, "II*\0", 4);
    loadAndWriteBack(bytes.data(), bytes.size());

    std::FILE *file = std::fopen(inputPath().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    comparePlainProbe(QString::fromStdString(inputPath()));
    const std::u16string path(inputPath().begin(), inputPath().end());
    ComPtr<IBitmap> bitmap;
    if (SUCCEEDED(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                   reinterpret_cast<void **>(bitmap.put()))))
        bitmap->LoadFileImage(path.c_str(), CSize(3, 5), 0);
    return 0;
}
