#pragma once
// Colour tables as IBitmapLut::ApplyTable takes them: a VARIANT of 256 x 4 bytes, column-major, the
// columns master, red, green and blue, composed into one table per channel.
#include "platform/com/variant.h"

#include <QByteArray>

#include <array>

namespace imaging {

struct ChannelTables {
    std::array<uchar, 256> red, green, blue; // out = table[in]

    bool sameForAll() const { return red == green && green == blue; }
};

// The composed tables of the VARIANT, each channel's own column first, then the master column:
// out_c = master[column_c[in_c]]. raw receives the VARIANT's 1024 bytes. A VARIANT other than a
// VT_ARRAY|VT_UI1 of two dimensions, 256 then 4 elements, fails with E_INVALIDARG.
ChannelTables channelTables(const VARIANT &table, QByteArray &raw);

} // namespace imaging
