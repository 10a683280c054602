// Exif blocks from arbitrary bytes, through the picture-file reader: the first byte chooses the
// container, a JPEG file's APP1 segment (libexif) or a TIFF file of the bytes themselves (libtiff's
// own and Exif directories). Every probe and tag answers a result and never crashes; the probe reads
// at most its bound of the file.
#include "imaging/include/hvz/bitmapfile.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"
#include "platform/com/comclasses.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// The shortest whole JPEG header: start of image, an 8 x 8 grey frame, a scan header and the end.
// The reader probes up to the scan and decodes nothing.
const char kJpegAfterApp1[] = "\xFF\xC0\x00\x0B\x08\x00\x08\x00\x08\x01\x01\x11\x00"
                              "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00"
                              "\xFF\xD9";
constexpr size_t kMaxSegmentData = 0xFFFF - 2 - 6;
constexpr int64_t kMaxProbeRead = 1 << 20;

// A file of this run that every input is written to.
const std::string &inputPath()
{
    static const std::string path = [] {
        char name[] = "/tmp/fuzz_exif_XXXXXX";
        const int fd = mkstemp(name);
        if (fd >= 0)
            close(fd);
        return std::string(name);
    }();
    return path;
}

std::string jpegWithExif(const std::string &block)
{
    const std::string body = "Exif" + std::string(2, '\0') + block.substr(0, kMaxSegmentData);
    const size_t length = body.size() + 2;
    return std::string("\xFF\xD8\xFF\xE1", 4) + char(length >> 8) + char(length & 0xFF) + body +
           std::string(kJpegAfterApp1, sizeof kJpegAfterApp1 - 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready =
        (RegisterImagingClasses(), imaging::testing::SetPictureLimits(4'000'000, 128 << 20), true);
    (void)ready;
    if (size < 1)
        return 0;
    const std::string rest(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::string bytes = data[0] & 1 ? rest : jpegWithExif(rest);
    std::FILE *file = std::fopen(inputPath().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);

    ComPtr<IBitmapFile> reader;
    if (FAILED(CoCreateInstance(CLSID_BitmapFile, nullptr, CLSCTX_ALL, IBitmapFile::iid(),
                                reinterpret_cast<void **>(reader.put()))))
        return 0;
    const std::u16string path(inputPath().begin(), inputPath().end());
    imaging::testing::TakeLargestProbeRead();
    if (reader->Open(path.c_str()) != S_OK)
        return 0;
    if (imaging::testing::TakeLargestProbeRead() > kMaxProbeRead)
        std::abort();
    LONG count = 0;
    reader->GetImageCount(&count);
    for (LONG i = 0; i < count; ++i) {
        CSize image;
        if (reader->GetImageSize(i, &image) != S_OK)
            std::abort();
    }
    ComPtr<IImageMetadata> metadata;
    if (FAILED(reader.query(metadata)))
        return 0;
    for (const LONG tag : {EXIF_TAG_IMAGE_DESCRIPTION, EXIF_TAG_ORIENTATION, EXIF_TAG_X_RESOLUTION,
                           EXIF_TAG_Y_RESOLUTION, EXIF_TAG_USER_COMMENT}) {
        VARIANT value;
        VariantInit(&value);
        metadata->GetTag(tag, &value);
        VariantClear(&value);
    }
    return 0;
}
