#include "imaging/include/hvz/imaging.h"

#include "imaging/src/bitmap.h"
#include "imaging/src/graphic.h"
#include "platform/comclasses.h"

void RegisterImagingClasses()
{
    RegisterComClass(CLSID_Bitmap, &imaging::Bitmap::make);
    RegisterComClass(CLSID_Graphic, &imaging::Graphic::make);
}
