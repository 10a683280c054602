#pragma once
// The aspect-ratio guides of a job for one type of image: named width:height ratios that the image
// views indicate over images, an image trim to one fixed ratio, and the head guide.
#include "foundation/archive/archive.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <vector>

struct CAspectRatioGuide {
    bool Locked = false; // shown read-only; never stored in the job file
    CString Id;
    CString Description;
    LONG X = 1;
    LONG Y = 1;
    DWORD Color = 0; // 0x00BBGGRR
    bool IsOn = true;
};

struct CImageTrim {
    bool IsOn = false;
    LONG X = 1;
    LONG Y = 1;

    bool IsDefault() const { return !IsOn && X == 1 && Y == 1; }
};

// Where a subject's head belongs; the three fractions are single precision and compared as such.
struct CHeadGuide {
    bool IsOn = false;
    float Center = 0.5f;
    float Top = 0.08f;
    float Bottom = 0.82f;
    LONG X = 2;
    LONG Y = 3;

    bool IsDefault() const;
};

// A width and height pair, as the guides answer it.
struct GuideSize {
    LONG cx = 0;
    LONG cy = 0;

    bool operator==(const GuideSize &o) const { return cx == o.cx && cy == o.cy; }
};

class CAspectRatios {
public:
    // Appends a copy of the guide and returns the stored one.
    CAspectRatioGuide &AddGuide(const CAspectRatioGuide &guide);

    // The ratio of the guide that best fits an image of `size` (only guides that are on, with onlyOn).
    GuideSize GuideForSize(GuideSize size, bool onlyOn) const;

    // The program-wide defaults for new jobs, profile value "General"/"AspectRatios".
    bool LoadDefaults();
    bool SaveDefaults() const;

    std::vector<CAspectRatioGuide> Guides;
    CImageTrim ImageTrim;
    CHeadGuide HeadGuide;
};

// How the image views draw the head oval: process-wide values, the same for every job.
struct HeadOvalSettings {
    int OutlineStyle = 1;
    COLORREF OutlineColor = 0xFFFFFF;
    bool Shading = true;
    int ShadingPercent = 60;
};
// The one set of head-oval settings of the run.
HeadOvalSettings &GetHeadOvalSettings();

void ReadAspectRatios(Archive &ar, CAspectRatios &ratios);
void WriteAspectRatios(Archive &ar, const CAspectRatios &ratios);
