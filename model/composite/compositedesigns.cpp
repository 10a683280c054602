// Part of model/composite/composite.h: the composite's designs and their stored forms.
#include "model/composite/composite.h"

#include "model/objectid.h"

// The extents are compared exactly, with no tolerance, and whatever the flags say. Designs can
// thus differ by an extent that no flag puts to use.
bool operator==(const CCompositeDesigns &a, const CCompositeDesigns &b)
{
    return a.PageLayout == b.PageLayout && a.PageResize == b.PageResize && a.BlockLayout == b.BlockLayout &&
           a.MainBlockLayout == b.MainBlockLayout && a.BoardLayout == b.BoardLayout && a.BoardPlace == b.BoardPlace &&
           a.DesignFlags == b.DesignFlags && a.PlaceHead == b.PlaceHead && a.PlaceFeet == b.PlaceFeet &&
           a.RandomizeMaxX == b.RandomizeMaxX && a.RandomizeMaxY == b.RandomizeMaxY;
}

// Version 1 holds the four ids, the board place and the flags; version 2 adds the page resize and
// version 3 the four extents.
void ReadCompositeDesigns(Archive &ar, CCompositeDesigns &designs)
{
    const int version = ar.ReadKnownSchema(3, __FILE__, __LINE__) >> 8;
    ReadId(ar, designs.PageLayout);
    ReadId(ar, designs.BlockLayout);
    ReadId(ar, designs.MainBlockLayout);
    ReadId(ar, designs.BoardLayout);
    ar.ReadDword(designs.BoardPlace);
    ar.ReadDword(designs.DesignFlags);
    // The caller's object may hold earlier values, and versions 1 and 2 lack some of these fields,
    // so they are set to their defaults before the conditional reads.
    designs.PageResize.Empty();
    designs.PlaceHead = designs.PlaceFeet = designs.RandomizeMaxX = designs.RandomizeMaxY = 0.0;
    if (version >= 2)
        ar.ReadString(designs.PageResize);
    if (version >= 3) {
        ar.ReadQword(designs.PlaceHead);
        ar.ReadQword(designs.PlaceFeet);
        ar.ReadQword(designs.RandomizeMaxX);
        ar.ReadQword(designs.RandomizeMaxY);
    }
}

// The lowest version that holds every value that is not the default: version 3 with a flag that
// uses the place and randomising extents or with any of them set, else 2 with a page resize.
void WriteCompositeDesigns(Archive &ar, const CCompositeDesigns &designs)
{
    // RelativeHeights (0x10) alone makes this true even with all extents at zero, while
    // PlaceBottomUp (0x04) alone does not.
    const bool extents = designs.DesignFlags & (CCompositeDesigns::RelativeHeights | CCompositeDesigns::Randomize) ||
                         designs.PlaceHead != 0.0 || designs.PlaceFeet != 0.0 || designs.RandomizeMaxX != 0.0 ||
                         designs.RandomizeMaxY != 0.0;
    // A version includes the fields of those below it: extents with an empty page resize give 3,
    // and the empty text is written too, as the reader expects it.
    const int version = extents ? 3 : !designs.PageResize.IsEmpty() ? 2 : 1;
    ar.WriteSchema(version << 8);
    WriteId(ar, designs.PageLayout);
    WriteId(ar, designs.BlockLayout);
    WriteId(ar, designs.MainBlockLayout);
    WriteId(ar, designs.BoardLayout);
    ar.WriteDword(designs.BoardPlace);
    ar.WriteDword(designs.DesignFlags);
    if (version >= 2)
        ar.WriteString(designs.PageResize);
    if (version >= 3) {
        ar.WriteQword(designs.PlaceHead);
        ar.WriteQword(designs.PlaceFeet);
        ar.WriteQword(designs.RandomizeMaxX);
        ar.WriteQword(designs.RandomizeMaxY);
    }
}
