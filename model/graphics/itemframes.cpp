/*
 * Copies item frames between a design and a map keyed by item name, and stores such a map in an
 * archive. Collecting and applying both walk the items by zero-based index and pass over nameless
 * ones. COM failures raise, so a failed apply leaves the earlier items already changed.
 */
#include "model/graphics/itemframes.h"

#include "platform/com/bstr.h"
#include "platform/com/comerror.h"
#include "platform/com/variant.h"

namespace {

constexpr int32_t kRelativeUnits = 2;

LONG itemCount(IImageItems *design)
{
    LONG count = 0;
    ComCheck(design->GetCount(&count));
    return count;
}

CString itemName(IImageItems *design, const Variant &index)
{
    Bstr name;
    ComCheck(design->GetReference(index, name.put()));
    return BstrToCString(name.get());
}

} // namespace

void ApplyDesignHolderFrames(IImageItems *design, const ItemFrameMap &frames)
{
    if (!design || frames.empty())
        return;
    const LONG count = itemCount(design);
    for (LONG i = 0; i < count; ++i) {
        const Variant index{int32_t(i)};
        const CString name = itemName(design, index);
        // Several items may share a name; each of them gets the same frame.
        const auto found = name.IsEmpty() ? frames.end() : frames.find(name);
        if (found == frames.end())
            continue;
        ComCheck(design->SetItemFrame(index, &found->second));
        // A clip kept in absolute units would stay behind when the holder moves.
        hvzImage::THvzRegion clip;
        ComCheck(design->GetItemClip(index, &clip));
        // Only a clip of kind 1 in other units is given the holder's new frame; one in relative
        // units is left as it is.
        if (clip.kind == 1 && clip.frame.units != kRelativeUnits) {
            clip.frame = found->second;
            ComCheck(design->SetItemClip(index, &clip));
        }
    }
}

ItemFrameMap CollectDesignHolderFrames(IImageItems *design)
{
    ItemFrameMap frames;
    if (!design)
        return frames;
    const LONG count = itemCount(design);
    for (LONG i = 0; i < count; ++i) {
        const Variant index{int32_t(i)};
        const CString name = itemName(design, index);
        // The first item of a name decides its frame; later ones are skipped.
        if (name.IsEmpty() || frames.count(name))
            continue;
        hvzImage::THvzFrame frame;
        ComCheck(design->GetItemFrame(index, &frame));
        frames.emplace(name, frame);
    }
    return frames;
}

void ReadItemFrames(Archive &ar, ItemFrameMap &frames)
{
    DWORD count = 0;
    ar.ReadDword(count);
    for (DWORD i = 0; i < count; ++i) {
        CString name;
        ar.ReadString(name);
        hvzImage::THvzFrame frame;
        ar.ReadDword(frame.units);
        // These five values must keep the order in which WriteItemFrames stores them.
        for (double *value : {&frame.cx, &frame.cy, &frame.w, &frame.h, &frame.rotation})
            ar.ReadQword(*value);
        // The map is not cleared first: entries read join those it holds, and a repeated name
        // takes the last frame read.
        frames[name] = frame;
    }
}

void WriteItemFrames(Archive &ar, const ItemFrameMap &frames)
{
    ar.WriteDword(DWORD(frames.size()));
    for (const auto &[name, frame] : frames) {
        ar.WriteString(name);
        ar.WriteDword(frame.units);
        for (double value : {frame.cx, frame.cy, frame.w, frame.h, frame.rotation})
            ar.WriteQword(value);
    }
}
