// TIFF files from arbitrary bytes (a TIFF header put in front when missing): libtiff's errors, the
// file and limit checks, the page search and the row conversion answer a result and never crash or
// take more than the limits allow. The first page goes through the stream load (and back as PNG);
// then a page size no page has makes LoadFileImage walk the whole directory chain.
#include "picturefuzz.h"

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
    const std::u16string path(inputPath().begin(), inputPath().end());
    ComPtr<IBitmap> bitmap;
    if (SUCCEEDED(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                   reinterpret_cast<void **>(bitmap.put()))))
        bitmap->LoadFileImage(path.c_str(), CSize(3, 5), 0);
    return 0;
}
