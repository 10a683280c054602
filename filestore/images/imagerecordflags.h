#pragma once
// How the job file keeps image records: the flags of a record it sets beside CImageRecord's own, and
// the one group every record of an image list is kept under.
#include "model/images/imagerecord.h"

constexpr DWORD kNoPicture = 0x0001;
constexpr DWORD kDuplicate = 0x0008;
constexpr DWORD kKeptAsFile = CImageRecord::FlagFullPath;
constexpr LONG kImageListGroup = 0;
