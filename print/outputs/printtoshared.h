#pragma once
// What the print outputs share: the frame units they place pages in, the whole page as a frame, the
// file-name choice that numbers the files, and the error of a failed file call.
#include "foundation/files/savefile.h"
#include "imaging/include/hvz/records.h"
#include "render/devices/frameunits.h"

#include <cerrno>

// The file-name use that numbers files with "FilenameNextNo".
constexpr int kNameByNumber = 2;
// The whole page as a region: relative units at full size.
inline const hvzImage::THvzFrame kWholePage{kRelativeUnits, 0, 0, 1, 1, 0};

// The error of a file call that set `error` (errno), EIO when it set none.
inline HRESULT errnoResult(int error)
{
    return savefile::HResultFromErrno(error ? error : EIO);
}
