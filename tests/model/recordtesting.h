#pragma once
// Helpers shared by the record tests: the stored bytes of empty detail parts, and reading a record
// from hex text.
#include "tests/foundation/archivetesting.h"

#include <string>

// The stored form of empty detail values, and of an empty details block (fields, then values).
inline const std::string EmptyValues = "00 01 00 00 00 00";
inline const std::string EmptyDetails = "00 01 00 01 00 00 00 00 " + EmptyValues;

// Reads `value` from the bytes of the hex text with `read`; checks that every byte was read.
template <class T, class Read> void ReadHex(const std::string &hex, T &value, Read read)
{
    QByteArray bytes = Bytes(hex);
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    read(ar, value);
    EXPECT_EQ(ar.GetPosition(), ar.GetSize()) << hex;
}
