// TIFF files from arbitrary bytes (a TIFF header put in front when missing): libtiff's errors, the
// file and limit checks, the page search and the row conversion answer a result and never crash or
// take more than the limits allow; a page that loads is written back as TIFF.
#include "picturefuzz.h"

#include "imaging/src/tifffile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    if (!imaging::isTiff(bytes))
        bytes.prepend(QByteArray("II*\0", 4));
    loadAndWriteBack(bytes.constData(), size_t(bytes.size()));

    // A page size no page has makes the search walk the whole directory chain.
    imaging::Picture picture;
    imaging::TiffPage page;
    page.size = QSize(3, 5);
    if (imaging::decodeTiff(bytes, imaging::ColourMode::AsStored, picture, &page))
        (void)imaging::encodeTiff(picture, picture.grey);
    return 0;
}
