/*
 * Registers the factories of the imaging classes under their class ids, and the names of the
 * interfaces.
 */
#include "imaging/include/hvz/imaging.h"

#include "imaging/src/bitmap.h"
#include "imaging/src/chromakeyer.h"
#include "imaging/src/graphic.h"
#include "imaging/src/imagedocument.h"
#include "platform/comclasses.h"
#include "platform/interfacenames.h"

void RegisterImagingClasses()
{
    RegisterComClass(CLSID_Bitmap, &imaging::Bitmap::make);
    RegisterComClass(CLSID_ChromaKeyer, &imaging::ChromaKeyer::make);
    RegisterComClass(CLSID_Graphic, &imaging::Graphic::make);
    RegisterComClass(CLSID_ImageDocument, &imaging::ImageDocument::make);

// The included list is expanded with these macros: class entries vanish, and an entry
// HVZ_IID(IImage, ...) would register IID_IImage as "IImage".
#define HVZ_CLSID(name, text)
#define HVZ_IID(name, text) RegisterInterfaceName(IID_##name, QStringLiteral(#name));
#include "imaging/include/hvz/identifiers.def"
#undef HVZ_CLSID
#undef HVZ_IID
}
