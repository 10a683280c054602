#pragma once
// The chroma-key profile text: "HVZK1" and then ';'-separated "name=value" fields in any order
// (alg, key, wy, in, mid, out, spill, solid); unknown fields are ignored and missing ones defaulted.
// Only the key colour is read so far.
#include "platform/types.h"

#include <QString>

#include <optional>

namespace imaging {

constexpr COLORREF kWhite = 0x00FFFFFF;

struct KeyProfile {
    COLORREF key = kWhite; // "key=R,G,B"; white when missing or malformed
};

// The profile the text holds, or none when the text is not ours (its first field is not "HVZK1").
std::optional<KeyProfile> readKeyProfile(const QString &text);

} // namespace imaging
