/*
 * Reads and writes the tweaks map as a counted run of entries, both functions going through the
 * fields in the same order, which must stay matched.
 */
#include "filestore/pages/pageholdings.h"

namespace gqv {

void ReadTweaks(Archive &ar, TweaksMap &tweaks)
{
    ar.ReadKnownSchema(1, "documentcompositegqv", __LINE__);
    tweaks.clear();
    DWORD count = 0;
    ar.ReadDword(count);
    for (DWORD i = 0; i < count; ++i) {
        TweakKey key;
        ReadId(ar, key.first);
        ar.ReadString(key.second);
        // Inserted before its frames are read, so a stream ending inside them leaves this entry
        // partly filled.
        TweakFrames &frames = tweaks[key];
        ReadItemFrames(ar, frames.staticFrames);
        ReadItemFrames(ar, frames.rotated);
    }
}

void WriteTweaks(Archive &ar, const TweaksMap &tweaks)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(DWORD(tweaks.size()));
    for (const auto &[key, frames] : tweaks) {
        WriteId(ar, key.first);
        ar.WriteString(key.second);
        WriteItemFrames(ar, frames.staticFrames);
        WriteItemFrames(ar, frames.rotated);
    }
}

} // namespace gqv
