#pragma once
// Which program wrote a job file, on which computer, by which user and when. The job file keeps two
// of these: one for the save that created the file and one for the latest save.
#include "foundation/archive/archive.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <array>

struct CUsageRecord {
    CString applicationTitle;
    CString buildText;
    DWORD reserved = 0; // kept and written back, never interpreted
    CString user;
    CString computer;
    double time = 0; // OLE DATE, local time; 0 when it could not be made
    std::array<BYTE, 16> reservedBytes{};
    bool empty = true; // set by construction and Clear, cleared by Build and Read; never stored

    void Clear() { *this = CUsageRecord(); }
    // Fills the record from the running program, the user and the computer (the whole host name,
    // however long), and the local time now. Never fails: what cannot be found stays empty.
    void Build();

    // Stored form, little-endian: schema word 0x0100, title and build strings, the reserved 4 bytes,
    // user and computer strings, the time as an 8-byte double, then 16 reserved bytes. A reader takes
    // any minor version of major 1 and raises Archive::BadSchema for another major; a short value
    // before the reserved bytes raises Archive::EndOfFile. The record may be half read on failure.
    void Write(Archive &ar) const;
    void Read(Archive &ar);

    friend bool operator==(const CUsageRecord &a, const CUsageRecord &b);
    friend bool operator!=(const CUsageRecord &a, const CUsageRecord &b) { return !(a == b); }
};
