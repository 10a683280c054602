#pragma once
// A reader of ICC colour profiles that walks the header and the tag table and hands each tag to a
// receiver, plus the parsers of the text tags with which profiles describe themselves. It never
// interprets colour data. All numbers in a profile are big-endian; header and tag data are handed on
// exactly as read.
#include "platform/text/cstring.h"

#include <cstdint>
#include <vector>

namespace hvz {

// The source of a profile's bytes.
class iccReader {
public:
    virtual ~iccReader() = default;
    // Makes size bytes at offset available at *data and answers 0. When *data is null the reader may
    // point it at its own memory, or answer 3 to be called again with a buffer of the size in *data.
    // −2: fewer bytes than asked exist; any other negative value: a read error.
    virtual int Read(uint32_t offset, uint8_t **data, uint32_t size) = 0;
};

// The receiver of a walk.
class iccReadFn {
public:
    virtual ~iccReadFn() = default;
    // The 128-byte header. 0 goes on; any other value ends the walk with it.
    virtual int OnHeader(const uint8_t *header) = 0;
    // A tag, by its four signature bytes in file order. Called first with null data: 0 asks for the
    // data, 2 skips the tag. Then with the data, valid only during the call: 0 or 2 goes on. Any other
    // value ends the walk with it.
    virtual int OnTag(const char *signature, const uint8_t *data, uint32_t size) = 0;
};

// A Unicode text of a text tag: big-endian UTF-16 units inside the tag data.
struct iccUnicodeText {
    uint16_t language = 0; // the low half of the stored 32-bit code
    uint32_t length = 0;   // in UTF-16 units, without the terminating 0
    const uint8_t *units = nullptr;
};

// A parsed text tag. The pointers point into the tag data and are valid as long as it is.
struct iccText {
    uint32_t asciiLength = 0;
    const char *ascii = nullptr;
    uint16_t scriptCode = 0;
    uint32_t scriptLength = 0; // in bytes
    const uint8_t *script = nullptr;
    std::vector<iccUnicodeText> unicode;
};

// Results of the walk and the parser besides the reader's own negative values.
constexpr int iccNotAProfile = -3;
constexpr int iccDamaged = -4;
constexpr int iccUnsupported = -5;

// Walks a profile: 0 when every tag was offered, a receiver's value when it ended the walk, or a
// negative error. Reads only the header, the tag table and the tags the receiver asks for.
// Throws std::bad_alloc when a buffer cannot be had.
int iccReadProfile(iccReader &reader, iccReadFn &receiver);

// Parses a "text", "desc" or "mluc" tag (data starts with the type signature): 0 or a negative error.
// An "mluc" tag gives its en-US record, else its first one, as the one Unicode text (none when it has
// no records), the language its two letters.
int iccParseText(const uint8_t *data, uint32_t size, iccText &out);

// The text of count UTF-16 units: big-endian unless they start with a little-endian byte-order mark;
// a leading big-endian mark is dropped.
CString iccUnicodeToWide(const uint8_t *units, uint32_t count);

} // namespace hvz
