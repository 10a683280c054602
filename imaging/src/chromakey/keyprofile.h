#pragma once
// The chroma-key profile text "HVZK1;alg=0;key=R,G,B;wy=50;in=r0,...,r41;mid=...;out=...;spill=c;solid=R,G,B":
// the header and then ';'-separated "name=value" fields. Written canonically (ASCII, no blanks, the
// fields in that order); read in any order, unknown fields ignored and missing or malformed ones
// defaulted. Radii are written in tenths of a colour unit, one per shell direction (keyshells.h).
#include "imaging/src/chromakey/keyshells.h"
#include "platform/types.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace imaging {

constexpr COLORREF kWhite = 0x00FFFFFF;
constexpr COLORREF kDefaultSolid = 0x007F7F7F;

enum class KeyAlgorithm { Standard = 0, RealTime = 1, RefinedEdge = 2 };
enum class SpillReplacement { Complement, Solid, Defocus };

struct KeyProfile {
    KeyAlgorithm algorithm = KeyAlgorithm::Standard;
    COLORREF key = kWhite; // "key=R,G,B"
    int lumaWeight = 50;   // "wy": the weight of luma in the keying space, in hundredths
    KeyShells shells;      // "in", "mid", "out"
    SpillReplacement spill = SpillReplacement::Complement; // "spill=c|s|d"
    COLORREF solid = kDefaultSolid;                        // "solid=R,G,B"
};

// The profile the text holds, or none when the text is not ours (its first field is not "HVZK1").
// The shells read are brought within their invariants.
std::optional<KeyProfile> readKeyProfile(const QString &text);
// The canonical text of the profile.
QByteArray writeKeyProfile(const KeyProfile &profile);

} // namespace imaging
