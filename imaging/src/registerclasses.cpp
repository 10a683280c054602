#include "imaging/include/hvz/imaging.h"

#include "imaging/src/bitmap.h"
#include "platform/comclasses.h"

void RegisterImagingClasses() { RegisterComClass(CLSID_Bitmap, &imaging::Bitmap::make); }
