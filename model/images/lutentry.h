#pragma once
// LUTEntry: a named look-up table of the image component (ILut, imaging/include/hvz/lut.h) as the
// image adjustments and the settings lists hold it, and its stored form. Copies share the table object.
#include "foundation/archive/archive.h"
#include "imaging/include/hvz/lut.h"
#include "imaging/include/hvz/luteditor.h"
#include "platform/text/cstring.h"

struct LUTEntry {
    CString Id;       // a key made from a new GUID (22 characters)
    CString Name;     // the user's description
    BYTE Output = 0;  // 1 for a table used on output (export, print), 0 on input: the table's kind
    ComPtr<ILut> Lut; // none: the entry is empty

    // Whether the entry holds a table object.
    bool IsSet() const { return bool(Lut); }

    // The table object, made first when there is none (CLSID_Lut, run, of kind 2 when Output is set,
    // else 1). A failing call raises _com_error; an object without ILut raises it with E_POINTER and
    // leaves the entry empty.
    ComPtr<ILut> GetLut();
    // Set Output to 0 / 1 and the kind of a table object the entry holds to 1 / 2; a failing call
    // raises _com_error.
    void SetInput();
    void SetOutput();
    // Clears *table, then fills it with the table object's table (ILut::GetTable); an empty entry
    // leaves it VT_EMPTY. A failing call raises _com_error.
    void GetTable(VARIANT *table) const;
    // Applies the table to a picture that offers IBitmapLut (IBitmapLut::ApplyTable of GetTable's
    // VARIANT). An empty entry, a null picture or one without IBitmapLut is left alone; a failing call
    // raises _com_error.
    void ApplyTo(IUnknown *picture) const;

    // Hands the table object to the editor; an empty entry hands it a new table of its kind and stays
    // empty. A failing call raises _com_error.
    void ShowInEditor(ILutEditor *editor) const;
    // The table object becomes the one the editor holds (as it was handed over, or as edited).
    void TakeFromEditor(ILutEditor *editor);
};

// The stored form of one entry, little-endian:
//   the bare id (WriteId: schema word 0x0100, then the text), the name (Archive string), the byte 42,
//   a 32-bit count n, then n bytes: the table object as OleSaveToStream writes it (its class id in
//   the Windows GUID byte order, then its own record).
// n is 0 for an empty entry, and for one whose table cannot be saved. Output is not stored.
void WriteLUTEntry(Archive &ar, const LUTEntry &entry);
// Reads what WriteLUTEntry writes. The n bytes are read first (in pieces, so that a count passing the
// end sizes no allocation and raises Archive::EndOfFile), then the table object is loaded from a
// global-memory stream of exactly those bytes with OleLoadFromStream. A bare id of another version or
// a marker other than 42 raises Archive::BadSchema; a block or stream that cannot be had, or a table
// that does not load (a damaged record, a class that is not registered or offers no ILut), raises
// Archive::Exception with its HRESULT. Once the count is read, a failure leaves the archive just after
// the entry, so the next entry can be read. On failure the entry is unchanged; Output is never changed.
void ReadLUTEntry(Archive &ar, LUTEntry &entry);
