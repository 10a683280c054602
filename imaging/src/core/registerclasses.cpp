/*
 * Fills two of the platform's registries: one maps a class id to the function that makes its
 * objects, the other an interface id to its name as text. This code hands over only function
 * pointers and builds no object itself. A maker, when called, creates the object and asks it for
 * the wanted interface, turning a failure into an HRESULT.
 */
#include "imaging/include/hvz/imaging.h"

#include "imaging/src/barcodes/barcodeitem.h"
#include "imaging/src/pictures/bitmap.h"
#include "imaging/src/codecs/bitmapfile.h"
#include "imaging/src/chromakey/chromakeyer.h"
#include "imaging/src/holders/compositearea.h"
#include "imaging/src/text/curvedtextitem.h"
#include "imaging/src/holders/fillgrid.h"
#include "imaging/src/graphics/graphic.h"
#include "imaging/src/holders/filteritem.h"
#include "imaging/src/graphics/graphicholder.h"
#include "imaging/src/holders/holeitem.h"
#include "imaging/src/designs/imagedocument.h"
#include "imaging/src/holders/imageholder.h"
#include "imaging/src/holders/layereffect.h"
#include "imaging/src/filters/lut.h"
#include "imaging/src/text/namesitem.h"
#include "imaging/src/designs/parselist.h"
#include "imaging/src/designs/printscript.h"
#include "imaging/src/text/textitem.h"
#include "platform/com/comclasses.h"
#include "platform/com/interfacenames.h"

void RegisterImagingClasses()
{
    // The makers share one signature, so the compiler accepts a class id paired with the wrong
    // class. The id given here has to be the class's own kClassId, because a query looks up hidden
    // interfaces under that one, whatever id the maker was registered with. A new class needs its
    // own line, or this function registers no maker for it.
    RegisterComClass(CLSID_Bitmap, &imaging::Bitmap::make);
    RegisterComClass(CLSID_BitmapFile, &imaging::BitmapFile::make);
    RegisterComClass(CLSID_ChromaKeyer, &imaging::ChromaKeyer::make);
    RegisterComClass(CLSID_Graphic, &imaging::Graphic::make);
    RegisterComClass(CLSID_ImageDocument, &imaging::ImageDocument::make);
    RegisterComClass(CLSID_HoleItem, &imaging::HoleItem::make);
    RegisterComClass(CLSID_LabeledImageItem, &imaging::LabeledImageItem::make);
    RegisterComClass(CLSID_PageAreaItem, &imaging::PageAreaItem::make);
    RegisterComClass(CLSID_ImageHolder, &imaging::ImageHolder::make);
    RegisterComClass(CLSID_GraphicHolder, &imaging::GraphicHolder::make);
    RegisterComClass(CLSID_CompositeArea, &imaging::CompositeArea::make);
    RegisterComClass(CLSID_BlackWhiteFilter, &imaging::BlackWhiteFilter::make);
    RegisterComClass(CLSID_SepiaFilter, &imaging::SepiaFilter::make);
    RegisterComClass(CLSID_CrossProcessFilter, &imaging::CrossProcessFilter::make);
    RegisterComClass(CLSID_DropShadowEffect, &imaging::DropShadowEffect::make);
    RegisterComClass(CLSID_OuterGlowEffect, &imaging::OuterGlowEffect::make);
    RegisterComClass(CLSID_InnerGlowEffect, &imaging::InnerGlowEffect::make);
    RegisterComClass(CLSID_OutlineEffect, &imaging::OutlineEffect::make);
    RegisterComClass(CLSID_BevelEmbossEffect, &imaging::BevelEmbossEffect::make);
    RegisterComClass(CLSID_Lut, &imaging::Lut::make);
    RegisterComClass(CLSID_TextItem, &imaging::TextItem::make);
    RegisterComClass(CLSID_CurvedTextItem, &imaging::CurvedTextItem::make);
    RegisterComClass(CLSID_BarcodeItem, &imaging::BarcodeItem::make);
    RegisterComClass(CLSID_Barcode2DItem, &imaging::Barcode2DItem::make);
    RegisterComClass(CLSID_FillItem, &imaging::FillItem::make);
    RegisterComClass(CLSID_GridItem, &imaging::GridItem::make);
    RegisterComClass(CLSID_NamesItem, &imaging::NamesItem::make);
    RegisterComClass(CLSID_VerticalNamesItem, &imaging::VerticalNamesItem::make);
    RegisterComClass(CLSID_ImageRenderer, &imaging::ImageRenderer::make);
    RegisterComClass(CLSID_PrintScript, &imaging::PrintScript::make);

// The list is expanded with class ids turned into nothing and interface ids into one call each: an
// entry named IImageAccessEvents registers IID_IImageAccessEvents under the text
// "IImageAccessEvents". Both macros must exist before the include, and they are undefined after it
// so that another use of the list can define its own.
#define HVZ_CLSID(name, text)
#define HVZ_IID(name, text) RegisterInterfaceName(IID_##name, QStringLiteral(#name));
#include "imaging/include/hvz/identifiers.def"
#undef HVZ_CLSID
#undef HVZ_IID
}
