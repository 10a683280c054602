/*
 * Compares a sheet's page design and moves it to and from an archive as two nested records. The
 * outer record holds a value and an item id and hands over to the inner one, which begins with a
 * schema word of its own. No name or marker separates the fields, so each reader must take them in
 * the order and widths its writer uses.
 */
#include "model/packs/sheetdesigns.h"

#include "model/objectid.h"
#include "model/units.h"

// This initialiser takes the place of the 3 given in the class, so a fresh design depends on the
// units in force when it is built.
CSheetDesign::CSheetDesign() : FormUnits(DefaultUnits()) {}

// Exact comparison, doubles included: widths of 210.0 and 210.0001 differ. A field added to the
// design has to be added here too, or designs that differ only in it compare equal.
bool operator==(const CSheetDesign &a, const CSheetDesign &b)
{
    return a.Flags == b.Flags && a.Layout == b.Layout && a.FormNoAcross == b.FormNoAcross &&
           a.FormNoDown == b.FormNoDown && a.FormLandscape == b.FormLandscape && a.FormUnits == b.FormUnits &&
           a.FormExplicitSize == b.FormExplicitSize && a.FormWidth == b.FormWidth && a.FormHeight == b.FormHeight &&
           a.FormGapVertical == b.FormGapVertical && a.FormGapHorizontal == b.FormGapHorizontal &&
           a.FormMarginLeft == b.FormMarginLeft && a.FormMarginTop == b.FormMarginTop && a.Flow == b.Flow &&
           a.DuplicateCount == b.DuplicateCount && a.DuplicatePlace == b.DuplicatePlace;
}

void ReadSheetDesign(Archive &ar, CSheetDesign &d)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    ar.ReadDword(d.Flags);
    ReadId(ar, d.Layout);
    ar.ReadWord(d.FormNoAcross);
    ar.ReadWord(d.FormNoDown);
    ar.ReadByte(d.FormLandscape);
    ar.ReadDword(d.FormUnits);
    ar.ReadByte(d.FormExplicitSize);
    // The pointers let one loop fill six members in place. The list order is the stored order and
    // must match the list in WriteSheetDesign.
    for (double *length :
         {&d.FormWidth, &d.FormHeight, &d.FormGapVertical, &d.FormGapHorizontal, &d.FormMarginLeft, &d.FormMarginTop})
        ar.ReadQword(*length);
    ar.ReadDword(d.Flow);
    ar.ReadWord(d.DuplicateCount);
    ar.ReadDword(d.DuplicatePlace);
}

void WriteSheetDesign(Archive &ar, const CSheetDesign &d)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(d.Flags);
    WriteId(ar, d.Layout);
    ar.WriteWord(d.FormNoAcross);
    ar.WriteWord(d.FormNoDown);
    ar.WriteByte(d.FormLandscape);
    ar.WriteDword(d.FormUnits);
    ar.WriteByte(d.FormExplicitSize);
    for (double length :
         {d.FormWidth, d.FormHeight, d.FormGapVertical, d.FormGapHorizontal, d.FormMarginLeft, d.FormMarginTop})
        ar.WriteQword(length);
    ar.WriteDword(d.Flow);
    ar.WriteWord(d.DuplicateCount);
    ar.WriteDword(d.DuplicatePlace);
}

void ReadSheetDesigns(Archive &ar, CSheetDesigns &designs)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    ar.ReadDword(designs.Value);
    ReadId(ar, designs.Item);
    ReadSheetDesign(ar, designs.Design);
}

void WriteSheetDesigns(Archive &ar, const CSheetDesigns &designs)
{
    ar.WriteSchema(0x0100);
    ar.WriteDword(designs.Value);
    WriteId(ar, designs.Item);
    WriteSheetDesign(ar, designs.Design);
}
