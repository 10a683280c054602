#pragma once
// Windows metafiles as data: recognising a WMF (with or without the placeable header) or an EMF from
// its bytes, checking its record chain without playing it, and its natural size. Pure functions: the
// bytes come from users' folders and job files, so every size in them is checked before it is used.
#include <QByteArray>

#include <optional>

namespace imaging {

// The placeable WMF header: its key and its size before the metafile's own header.
constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr int kPlaceableHeaderBytes = 22;

// Larger metafiles are refused, and so are headers that declare larger sizes.
constexpr qint64 kMaxMetafileBytes = qint64(64) << 20;

enum class MetafileFormat { Wmf, Emf };

struct Metafile {
    MetafileFormat format = MetafileFormat::Wmf;
    QByteArray bytes; // the whole file, unchanged; copies share it
    int width = 0;    // natural size in pixels at 96 dpi, 0 x 0 when the file gives none
    int height = 0;
};

// The metafile in bytes, or none when they are not a valid WMF or EMF. Valid means:
// - WMF: an optional placeable header (key 0x9AC6CDD7, units per inch not 0), then a header of type 1
//   or 2, 9 words long, version 0x0100 or 0x0300, its declared file and largest record sizes within
//   the limit; then records {uint32 size in words, uint16
//   function, parameters}, each at least 3 words and inside the bytes, up to the end-of-file record
//   (function 0); the first window extent must hold its two parameters. Bytes after the end-of-file
//   record (of either format) are kept and not read.
// - EMF: a header record (type 1, at least 88 bytes, signature " EMF" at offset 40, declared size and
//   record count within the limit), then records {uint32 type, uint32 size in bytes, at least 8, inside the bytes}
//   up to the end-of-file record (type 14).
// Natural size: a placeable WMF's bounding box times 96 over its units per inch; an EMF's frame
// (hundredths of a millimetre) times 96 over 2540; a plain WMF's first window extent (record 0x020C)
// as pixels, else 0 x 0. Rounded to the nearest pixel; a box drawn right to left or bottom to top
// gives the same size.
std::optional<Metafile> parseMetafile(const QByteArray &bytes);

} // namespace imaging
