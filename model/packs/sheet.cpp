/*
 * Computes a fingerprint of a sheet and reads and writes its stored record in versions 1 to 3. The
 * fingerprint covers the description, pose, view, items, settings and designs but not the sheet's
 * Value or Details, so sheets that differ only in those two share it. The writer picks the lowest
 * version that can hold the pose and view, and the reader empties what a lower version lacks.
 */
#include "model/packs/sheet.h"

#include "model/composite/composite.h"
#include "model/digestbytes.h"

namespace {

void digestSort(DigestBytes &f, const CItemsSort &sort)
{
    // The keys are fed in list order, so the same keys in another order give different input to
    // the digest.
    for (const CSortKey &key : sort.keys) {
        f.dword(uint32_t(key.Type));
        f.dword(uint32_t(key.By));
        f.text(key.Field);
        f.byte(key.Ascending ? 1 : 0);
    }
}

void digestDesigns(DigestBytes &f, const CSheetDesigns &designs)
{
    const CSheetDesign &d = designs.Design;
    // The order and width of these calls are part of the result: moving a field or widening a word
    // to a dword changes the bytes fed for an unchanged sheet.
    f.dword(uint32_t(designs.Value));
    f.textComma(designs.Item);
    f.dword(uint32_t(d.Flags));
    f.textComma(d.Layout);
    f.word(uint16_t(d.FormNoAcross));
    f.word(uint16_t(d.FormNoDown));
    f.byte(d.FormLandscape);
    f.dword(uint32_t(d.FormUnits));
    f.byte(d.FormExplicitSize);
    for (double length :
         {d.FormWidth, d.FormHeight, d.FormGapVertical, d.FormGapHorizontal, d.FormMarginLeft, d.FormMarginTop})
        f.real(length);
    f.dword(uint32_t(d.Flow));
    f.word(uint16_t(d.DuplicateCount));
    f.dword(uint32_t(d.DuplicatePlace));
}

} // namespace

CString CSheet::GetFingerprint() const
{
    DigestBytes f;
    f.textComma(Description);
    f.textComma(ImagePose);
    f.textComma(ImageView);
    f.itemsSet(Items);
    digestSort(f, Settings.Sort);
    f.dword(uint32_t(Settings.UnmatchedWhat));
    f.byte(Settings.ExtraFlag);
    f.dword(uint32_t(Settings.WhatImages));
    f.dword(uint32_t(Settings.PageBreak));
    digestDesigns(f, Designs);
    return f.digest();
}

void ReadSheetItems(Archive &ar, CItemsSet &items)
{
    // The same record as a composite's items.
    ReadCompositeItems(ar, items);
}

void ReadSheet(Archive &ar, CSheet &sheet)
{
    const WORD schema = ar.ReadSchema();
    // The whole word is compared, so a value such as 0x0101 is refused although its high byte is
    // 1.
    if (schema != 0x0100 && schema != 0x0200 && schema != 0x0300)
        throw Archive::BadSchema(__FILE__, __LINE__);
    const int version = schema >> 8;
    ar.ReadString(sheet.Description);
    ReadSheetItems(ar, sheet.Items);
    ReadSheetSettings(ar, sheet.Settings);
    ReadSheetDesigns(ar, sheet.Designs);
    ar.ReadDword(sheet.Value);
    ReadDetailsValues(ar, sheet.Details);
    // Emptied first, so that reading a version 1 record into a used sheet does not leave the old
    // pose and view.
    sheet.ImagePose.Empty();
    sheet.ImageView.Empty();
    if (version >= 2)
        ar.ReadString(sheet.ImagePose);
    if (version >= 3)
        ar.ReadString(sheet.ImageView);
}

void WriteSheet(Archive &ar, const CSheet &sheet)
{
    // The view decides first: a sheet with a view and no pose is version 3, one with only a pose
    // is version 2, one with neither is version 1.
    const int version = !sheet.ImageView.IsEmpty() ? 3 : !sheet.ImagePose.IsEmpty() ? 2 : 1;
    ar.WriteSchema(version << 8);
    ar.WriteString(sheet.Description);
    WriteCompositeItems(ar, sheet.Items);
    WriteSheetSettings(ar, sheet.Settings);
    WriteSheetDesigns(ar, sheet.Designs);
    ar.WriteDword(sheet.Value);
    WriteDetailsValues(ar, sheet.Details);
    // Version 3 writes the pose even when it is empty, because the reader expects it ahead of the
    // view.
    if (version >= 2)
        ar.WriteString(sheet.ImagePose);
    if (version >= 3)
        ar.WriteString(sheet.ImageView);
}
