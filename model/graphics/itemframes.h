#pragma once
// Frames of the named items of a design: taken from an edited design and put back onto a design
// made afresh, so that holders a user moved or resized by hand stay where they were put. Both job
// stores keep such maps for composite page versions; the stored form here is the job file's.
#include "imaging/include/hvz/image.h"
#include "imaging/include/hvz/records.h"
#include "foundation/archive/archive.h"
#include "platform/text/cstring.h"

#include <map>

struct CaseSensitiveLess {
    bool operator()(const CString &a, const CString &b) const { return a.Compare(b) < 0; }
};

// Item name (case-sensitive) to its frame.
using ItemFrameMap = std::map<CString, hvzImage::THvzFrame, CaseSensitiveLess>;

// Sets the frame of every item of the design whose name has a frame in the map (every such item when
// several share a name); a holder whose clip is one frame in units other than relative gets that
// clip set to the same frame too. Names in the map that the design lacks are ignored. Nothing
// happens for a null design or an empty map. Failing calls of the design raise _com_error; frames
// set before stay set.
void ApplyDesignHolderFrames(IImageItems *design, const ItemFrameMap &frames);
inline void ApplyItemFrames(IImageItems *design, const ItemFrameMap &frames)
{
    ApplyDesignHolderFrames(design, frames);
}

// The frames of the design's named items by index; items without a name are skipped, and of items
// sharing a name the first wins. A null design gives the empty map. Failures raise _com_error.
ItemFrameMap CollectDesignHolderFrames(IImageItems *design);

// Stored form: a 4-byte count, then per item in name order its name (string), the unit code (4 bytes)
// and centre x, centre y, width, height and rotation (8-byte doubles). A short read raises
// Archive::EndOfFile and leaves the items read so far.
void ReadItemFrames(Archive &ar, ItemFrameMap &frames);
void WriteItemFrames(Archive &ar, const ItemFrameMap &frames);
