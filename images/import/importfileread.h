#pragma once
// Reading one picture file for the import from disk, on a reader thread: the largest picture of a
// file that holds several, reading progress, and the barcode the picture or its Exif data carries.
#include "imaging/include/hvz/bitmap.h"
#include "platform/text/cstring.h"

#include <functional>

struct ImportReadOptions {
    bool useBarcode = false; // read the barcode the picture shows (ImportUseBarcode)
    bool useExif = true;     // else read it from the Exif tags (ImportUseExif)
};

// Told the percent read of the file; answering false stops the read (the picture then is not read).
using ImportReadProgress = std::function<bool(int percent)>;

// The step of progress events: one per 32 KiB of the file.
constexpr LONG kImportProgressStepBytes = 32768;

struct ImportFileRead {
    ComPtr<IBitmap> picture; // null when the file could not be read (or the read was stopped)
    CString barcode;         // found also when the picture was not read
};

// Reads the picture file at `path`. A file the image component cannot open or read gives no picture
// and no error. Progress comes only for files of at least 32 KiB. The barcode is the picture's own
// with useBarcode; when that is empty and useExif, the first item of the Exif UserComment, replaced
// by the "Auxiliary" item of the ImageDescription when it has one. A failing component call other
// than those (objects that cannot be made, a failing probe) raises _com_error.
ImportFileRead LoadImageFile(const CString &path, const ImportReadOptions &options, const ImportReadProgress &progress);
