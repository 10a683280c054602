#pragma once
// One image of a job file: its file, number, key and name, its crop and scale for the default view and
// for named views, its marks, colour correction, chroma key, rotation, flags, detail values and the
// adjustments recorded when it was imported; and the record's stored form.
#include "foundation/archive/archive.h"
#include "model/images/chromakey.h"
#include "model/images/colourcorrection.h"
#include "model/images/cropscale.h"
#include "model/images/imageadjustments.h"
#include "model/details/details.h"
#include "model/details/detailsvalues.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <array>
#include <map>
#include <optional>
#include <string>

// The measuring marks of an image, as positions.
struct CImageMarks {
    std::optional<double> head;
    std::optional<double> feet;
    std::optional<double> navel;
};

struct CImageRecord {
    // Flags of the record; other bits are kept as they are.
    enum : DWORD {
        FlagOff = 0x2,
        FlagTagged = 0x4,
        FlagInLab = 0x100,
        FlagMaskOn = 0x200,
        FlagBackgroundOn = 0x400,
        FlagAdjustments = 0x2000, // the adjustments below are held and stored
        FlagFullPath = 0x8000,    // `file` is a full path, not a file name
    };

    CString id;
    std::string gid; // made from the id on first use; never stored
    LONG group = 0;  // the group the list keeps the record under; not stored
    LONG number = -1;
    CString key;
    CString file;
    CString name;
    // Kept as stored: their use belongs to the picture code.
    std::array<WORD, 3> extraWords = {0, 0, 255};
    std::array<double, 5> extraDoubles = {0, 0, 1, 0, 0};
    CImageCropScale crop;
    std::map<CString, CImageCropScale, IdLess> viewCrops;
    CImageMarks marks;
    ColourCorrection colourCorrection;
    ChromaKeyParameters chromaKey;
    LONG rotation = 0;
    DWORD flags = 0;
    CString extraText; // stored only by lists read and written with the extra-text option
    CDetailsValues values;
    CDetails details; // a details block stored with the image
    // Adjustments, meaningful with FlagAdjustments: quarter turns, the two flips, and the look-up table
    // and sharpening values in the stored forms the picture code writes into them.
    LONG orientation = 0;
    BYTE flipVertical = 0;
    BYTE flipHorizontal = 0;
    // Both hold some tens of bytes and a job keeps a record per image: their blocks grow in small steps.
    static constexpr ULONG kAdjustmentBlockSize = 64;
    ArchiveMemory lut{kAdjustmentBlockSize};
    ArchiveMemory sharpen{kAdjustmentBlockSize};

    // The recorded adjustments, or the defaults while FlagAdjustments is clear; raises the Archive
    // errors of the stored look-up table entry and sharpen values.
    ImageAdjustments GetAdjustments() const;
    // Records the adjustments: sets FlagAdjustments, the three fields, and rewrites both archives.
    void SetAdjustments(const ImageAdjustments &adjustments);
};

// One record in its stored form. The writer uses the lowest version that holds the record's data
// (ImageRecordVersion). The reader first resets the record to the defaults, so what it answers does
// not depend on what the record held (fields not yet read keep the defaults on a failure); it turns
// every "|" of the id into "/".
void ReadImageRecord(Archive &ar, CImageRecord &image, bool extraText);
// The same read into a new record, which a reader hands on without resetting a record it holds.
CImageRecord ReadImageRecord(Archive &ar, bool extraText);
void WriteImageRecord(Archive &ar, const CImageRecord &image, bool extraText);
// 7 with a name or with extra words or doubles that are not the defaults, 6 with a mark, 5 with a
// view crop, 4 with a key, 3 with a rotation, 2 with a chroma key that is not the default, else 1.
int ImageRecordVersion(const CImageRecord &image);
