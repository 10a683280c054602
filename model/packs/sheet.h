#pragma once
// CSheet: one item sheet of a job (what it covers, how its images are sorted and filtered, how its
// page is built, and a value and detail values kept with it), its stored form, and the content
// fingerprint by which a job recognises a sheet it already has.
#include "foundation/archive/archive.h"
#include "model/details/detailsvalues.h"
#include "model/packs/sheetdesigns.h"
#include "model/packs/sheetsettings.h"
#include "model/subjects/itemsset.h"
#include "platform/text/cstring.h"

struct CSheet {
    CString Description;
    CString ImagePose; // pose selector of the images; empty for none
    CString ImageView; // view selector of the images; empty for none
    // Included folders, included subjects, excluded folders, excluded subjects; an empty id stands for
    // all; the label map gives a label per subject.
    CItemsSet Items;
    CSheetSettings Settings;
    CSheetDesigns Designs;
    LONG Value = 0;         // kept and stored; nothing acts on it
    CDetailsValues Details; // kept and stored; nothing acts on them

    // MD5 of the content fields in the 22-character key form. The filter fields, Value and Details
    // do not enter it.
    CString GetFingerprint() const;
};

// Stored form: schema word 0x0100, 0x0200 or 0x0300 (any other word raises Archive::BadSchema),
// Description, the items record, the settings record, the designs record, Value (int32), the detail
// values, ImagePose (from 0x0200) and ImageView (0x0300); an older record empties the texts it lacks.
// The writer uses 0x0300 when ImageView is set, else 0x0200 when ImagePose is set, else 0x0100.
void ReadSheet(Archive &ar, CSheet &sheet);
void WriteSheet(Archive &ar, const CSheet &sheet);
// The items record: schema word of version 1 (else Archive::BadSchema), then the item set, which
// replaces what `items` held. Its writer is WriteCompositeItems.
void ReadSheetItems(Archive &ar, CItemsSet &items);
