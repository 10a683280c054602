// Reads arbitrary text as the Exif texts of an imported picture: the first item of a UserComment,
// the "Auxiliary" item of an ImageDescription, and the prefix rule of the barcode either gives.
// The barcode never grows beyond its text.
#include "images/import/importbarcode.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const CString text(QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)));
    const CString comment = UserCommentBarcode(text);
    const std::optional<CString> description = ImageDescriptionBarcode(text);
    if (comment.GetLength() > text.GetLength() || (description && description->GetLength() > text.GetLength()))
        std::abort();
    for (const CString &barcode : {comment, description.value_or(CString()), text}) {
        const PrefixedBarcode split = SplitBarcodePrefix(barcode);
        if (split.text.GetLength() > barcode.GetLength())
            std::abort();
    }
    return 0;
}
