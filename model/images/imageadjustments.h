#pragma once
// ImageAdjustments: the quarter turns, mirroring, look-up table and sharpening chosen for a picture
// when it was imported, which the stores apply again whenever they load it. The look-up table entry
// is held as the bytes of its stored form (StoredLut) until the table object of the image component
// is reached from here: its frame is checked and its bytes are written back unchanged.
#include "foundation/archive.h"
#include "model/render/sharpenvalues.h"
#include "platform/cstring.h"

#include <vector>

// A look-up table entry in its stored form: bare id, name, the byte 42, a 32-bit byte count n and n
// bytes of the persisted table object.
struct StoredLut {
    std::vector<BYTE> record; // the whole stored entry; empty for an entry without id, name or table
    // Whether the entry holds a table object (n is not 0).
    bool HasTable() const;

    friend bool operator==(const StoredLut &a, const StoredLut &b) { return a.record == b.record; }
};

// Reads one stored entry and keeps its bytes. A bare id of another version or a marker other than 42
// raises Archive::BadSchema; a count passing the end raises Archive::EndOfFile after reading only the
// bytes that exist (the count sizes no allocation).
void ReadStoredLut(Archive &ar, StoredLut &lut);
// Writes the kept bytes, or for an empty entry the stored form of an entry without a table.
void WriteStoredLut(Archive &ar, const StoredLut &lut);

struct ImageAdjustments {
    LONG Orientation = 0; // quarter turns: 0 to 3
    BYTE FlipVertical = 0;
    BYTE FlipHorizontal = 0;
    StoredLut Lut;
    SharpenValues Sharpen; // off, kernel 3, strength 100

    // A turn, a flip, a table or sharpening is set.
    bool IsSet() const;
};
