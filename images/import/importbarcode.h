#pragma once
// The barcode texts of the import from disk: the barcode written into a picture file's Exif
// UserComment or ImageDescription, and the prefix that says what a barcode names.
#include "platform/text/cstring.h"

#include <optional>

// The first item of a UserComment text: after trimming its spaces and skipping blanks, tabs and
// line breaks, everything up to the first ',', ';' or '&'. Empty when there is none.
CString UserCommentBarcode(const CString &text);

// The barcode of an ImageDescription made of key=value pairs separated by ';': the value of the
// last "Auxiliary" key (any letter case) up to its first ',', without a trailing "(...)" part.
// Nothing when no pair has that key.
std::optional<CString> ImageDescriptionBarcode(const CString &text);

// What a barcode names, by its first three characters compared without regard to case.
enum class BarcodeKind { Other = 0, Subject = 1, FolderKey = 2, FolderName = 3, Family = 4 };

struct PrefixedBarcode {
    BarcodeKind kind = BarcodeKind::Other;
    CString text; // the barcode without its prefix when one matched, else the whole barcode
};
PrefixedBarcode SplitBarcodePrefix(const CString &barcode);
