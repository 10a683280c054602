#include "imaging/include/hvz/identifiers.h"

#include "imagingtest.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Identifiers = ImagingTest;

// Class ids are written into stored bytes (objects saved with their class, design records): they
// must keep these values for good.
TEST_F(Identifiers, ClassIdsAreFrozen)
{
    struct Case {
        const char *name;
        CLSID id;
        const char *text;
    } cases[] = {
        {"Bitmap", CLSID_Bitmap, "{EDD70857-31F4-4D5B-A11E-C2726E9B8024}"},
        {"BitmapFile", CLSID_BitmapFile, "{F9A52912-E28E-445F-A191-3739ED8D2FC3}"},
        {"Graphic", CLSID_Graphic, "{4DA96EF2-38EF-4AF3-BA6E-BC6FF3CF388A}"},
        {"ChromaKeyer", CLSID_ChromaKeyer, "{BD28CC73-ABB5-433A-8D55-D1259B7E0EA9}"},
        {"Lut", CLSID_Lut, "{20FC43AE-74C7-4819-9412-153423788775}"},
        {"LutEditor", CLSID_LutEditor, "{49770D9C-7C99-4DB5-AB8E-C4C7A6E8C04D}"},
        {"ImageDocument", CLSID_ImageDocument, "{D221887E-1CDF-41F5-81BF-51B666950486}"},
        {"ImageRenderer", CLSID_ImageRenderer, "{7BC202E3-FFA6-46E7-AE77-A545A766150B}"},
        {"PrintScript", CLSID_PrintScript, "{26865824-ECB7-4AFA-8774-4E4EDCBA9F1B}"},
        {"HoleItem", CLSID_HoleItem, "{5E46FD99-6D49-4C7D-ADC0-EBBCD177FF7C}"},
        {"LabeledImageItem", CLSID_LabeledImageItem, "{B159BAC3-2E4E-4049-9460-8E36D1628D8B}"},
        {"ImageHolder", CLSID_ImageHolder, "{57C4143D-A289-4292-B68F-D26CB895F908}"},
        {"GraphicHolder", CLSID_GraphicHolder, "{245A8888-8868-4C7F-836A-17AA85308776}"},
        {"TextItem", CLSID_TextItem, "{FFBAE563-85A4-42A4-B605-7998A1A66D3B}"},
        {"CurvedTextItem", CLSID_CurvedTextItem, "{CA29F1B2-2CD3-4187-A88C-E1769099FA9C}"},
        {"BarcodeItem", CLSID_BarcodeItem, "{C959CE04-3E10-4D92-80F5-6AD2D8095BCB}"},
        {"Barcode2DItem", CLSID_Barcode2DItem, "{FCBC97A4-0D49-4786-A9C0-31F33EC26E10}"},
        {"NamesItem", CLSID_NamesItem, "{E822433F-C630-49C9-A77F-27FA4FBBB0DC}"},
        {"VerticalNamesItem", CLSID_VerticalNamesItem, "{E544D4D2-A6AD-418F-8FEB-BB5EF1BBE845}"},
        {"GridItem", CLSID_GridItem, "{06C7F89A-A4D7-49E5-A8F8-67BB44499121}"},
        {"FillItem", CLSID_FillItem, "{434756EF-8C59-41B3-8072-2E7633216E73}"},
        {"PageAreaItem", CLSID_PageAreaItem, "{322B69F4-C331-4F86-9C31-CC7BCE8175E1}"},
        {"CompositeArea", CLSID_CompositeArea, "{AFE7C83C-E852-4A9F-AB8F-3834786C6DF1}"},
        {"BlackWhiteFilter", CLSID_BlackWhiteFilter, "{4DD4A151-DEF8-4F0F-8A85-81A8FB3F1004}"},
        {"SepiaFilter", CLSID_SepiaFilter, "{A5F5DDA8-53ED-4C1B-8366-263626FB7826}"},
        {"CrossProcessFilter", CLSID_CrossProcessFilter, "{BBF4E1B3-DA88-4707-B606-6E703F98E14C}"},
        {"DropShadowEffect", CLSID_DropShadowEffect, "{88F04A05-6A43-4266-9B58-EBEDBF9CFCCA}"},
        {"OuterGlowEffect", CLSID_OuterGlowEffect, "{525FE57D-18DC-46FB-8E14-DB4C9629DCF6}"},
        {"InnerGlowEffect", CLSID_InnerGlowEffect, "{D70BD336-0AFF-465A-9ADD-69A070064802}"},
        {"OutlineEffect", CLSID_OutlineEffect, "{1E3FA7F2-9886-4A80-B88D-D47B3F85B7BA}"},
        {"BevelEmbossEffect", CLSID_BevelEmbossEffect, "{DC6975A2-AA14-40A6-9F5D-88F7FB488AFD}"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GuidToString(c.id), c.text) << c.name;
}

TEST_F(Identifiers, EveryIdIsDistinct)
{
    std::set<GUID> seen;
#define HVZ_CLSID(name, text) EXPECT_TRUE(seen.insert(CLSID_##name).second) << "CLSID_" #name " repeats an id";
#define HVZ_IID(name, text) EXPECT_TRUE(seen.insert(IID_##name).second) << "IID_" #name " repeats an id";
#include "imaging/include/hvz/identifiers.def"
#undef HVZ_CLSID
#undef HVZ_IID
}

} // namespace
