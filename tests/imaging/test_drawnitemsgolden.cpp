// The stored form of the items that draw themselves (curved text, barcodes, fill, grid, names) stays
// readable: a golden design of one of each, with settings away from their defaults, reads back and
// saves to its own bytes, which are also the bytes the same design built now gives.
#include "designtest.h"

#include "imaging/include/hvz/barcodes.h"
#include "imaging/include/hvz/curvedtext.h"
#include "imaging/include/hvz/fillgrid.h"
#include "imaging/include/hvz/names.h"

namespace {

using DrawnItemsGolden = DesignTest;

// Creates the object through IUnknown and then queries for I, so one helper serves each item class
// here. Its checks are EXPECT, which records a failure and lets the test run on.
template <class I> ComPtr<I> made(const CLSID &clsid)
{
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IUnknown::iid(), reinterpret_cast<void **>(unknown.put())),
              S_OK);
    ComPtr<I> item;
    EXPECT_EQ(unknown.query(item), S_OK);
    return item;
}

// Returns a borrowed pointer: the reference QueryInterface added is given back before the return,
// so the result may be used only while the caller still holds the item.
template <class I> IImage *imageOf(const ComPtr<I> &item)
{
    IImage *image = nullptr;
    EXPECT_EQ(item->QueryInterface(IImage::iid(), reinterpret_cast<void **>(&image)), S_OK);
    image->Release(); // the item keeps it alive
    return image;
}

// The order of the Add calls, the identities and each setting must match the golden file, because
// the result is compared with it byte for byte.
ComPtr<IImageItems> drawnItems()
{
    ComPtr<IImageItems> document = DocumentTest::newDocument();
    DesignTest::setIdentity(document.get(), 1);
    const hvzImage::THvzFrame frame{2, 0.5, 0.5, 0.5, 0.25, 0.125};
    // Raised by 16 before each use, so the seven items get 26, 42, 58 and so on up to 122, all
    // distinct from the document's 1 and within a uint8_t.
    uint8_t seed = 10;
    const auto add = [&](IImage *item, LPCWSTR name) {
        DesignTest::setIdentity(item, seed += 16);
        EXPECT_EQ(document->Add(Variant(), name, &frame, nullptr, item), S_OK);
    };

    const ComPtr<ICurvedTextItem> curved = made<ICurvedTextItem>(CLSID_CurvedTextItem);
    ComPtr<ICurvedTextContent> content;
    EXPECT_EQ(curved.query(content), S_OK);
    EXPECT_EQ(content->SetText(u"Class of 2026", 13), S_OK);
    ComPtr<ICurvedTextLabels> labels;
    EXPECT_EQ(curved.query(labels), S_OK);
    // The label's 9 and 4 match the "2026" in the text: "Class of " takes positions 0 to 8, and
    // the 13 characters end with the year.
    EXPECT_EQ(labels->SetLabel(9, 4, u"year"), S_OK);
    EXPECT_EQ(curved->SetKerning(0.2), S_OK);
    EXPECT_EQ(curved->SetAlignment(CURVED_ALIGN_LEFT), S_OK);
    add(imageOf(curved), u"arc");

    const ComPtr<IBarcodeItem> bars = made<IBarcodeItem>(CLSID_BarcodeItem);
    EXPECT_EQ(bars->SetType(BARCODE_TYPE_CODE128), S_OK);
    EXPECT_EQ(bars->SetData(u"@id"), S_OK);
    EXPECT_EQ(bars->SetCharsPerInch(8), S_OK);
    EXPECT_EQ(bars->SetColor(RGB(0, 0, 128)), S_OK);
    add(imageOf(bars), u"bars");

    const ComPtr<IBarcode2DItem> qr = made<IBarcode2DItem>(CLSID_Barcode2DItem);
    EXPECT_EQ(qr->SetData(u"https://example.org/@id"), S_OK);
    add(imageOf(qr), u"qr");

    const ComPtr<IFillItem> fill = made<IFillItem>(CLSID_FillItem);
    EXPECT_EQ(fill->SetType(FILL_TYPE_FOUNTAIN), S_OK);
    EXPECT_EQ(fill->SetOpacity(0.5f), S_OK);
    EXPECT_EQ(fill->SetAngle(0.125f), S_OK);
    EXPECT_EQ(fill->SetColors(RGB(255, 0, 0), RGB(0, 0, 255)), S_OK);
    add(imageOf(fill), u"fill");

    const ComPtr<IGridItem> grid = made<IGridItem>(CLSID_GridItem);
    EXPECT_EQ(grid->SetAcross(3), S_OK);
    EXPECT_EQ(grid->SetDown(2), S_OK);
    add(imageOf(grid), u"grid");

    for (const CLSID &clsid : {CLSID_NamesItem, CLSID_VerticalNamesItem}) {
        ComPtr<IUnknown> item = made<IUnknown>(clsid);
        ComPtr<INamesItem> horizontal;
        // Both pointers are declared outside the branches because block borrows from whichever one
        // is filled and is used until the end of the pass.
        ComPtr<IVerticalNamesItem> vertical;
        INamesBlock *block = nullptr;
        if (clsid == CLSID_NamesItem) {
            EXPECT_EQ(item.query(horizontal), S_OK);
            EXPECT_EQ(horizontal->SetNamesAlignment(NAMES_ALIGN_CENTRE), S_OK);
            block = horizontal.get();
        } else {
            EXPECT_EQ(item.query(vertical), S_OK);
            block = vertical.get();
        }
        EXPECT_EQ(block->SetScaleLabels(1), S_OK);
        EXPECT_EQ(block->SetFirstGap(25), S_OK);
        LONG row = -1;
        EXPECT_EQ(block->AddRow(u"First Row", &row), S_OK);
        // AddRow wrote the new row's index into row, and both names go into that row.
        EXPECT_EQ(block->AddName(row, u"First Name"), S_OK);
        EXPECT_EQ(block->AddName(row, u"Second Name"), S_OK);
        add(imageOf(item), clsid == CLSID_NamesItem ? u"names" : u"columns");
    }
    return document;
}

TEST_F(DrawnItemsGolden, Version1StillReads)
{
    const QByteArray golden = fixture("design-v1-drawn-items.hvzd");
    ASSERT_FALSE(golden.isEmpty());
    const ComPtr<IImageItems> document = loaded(golden);
    EXPECT_EQ(saved(document.get()), golden);
    // Loading and saving alone could repeat a misread value unnoticed; building the design afresh
    // ties the bytes to the settings made above.
    EXPECT_EQ(saved(drawnItems().get()), golden);
    LONG count = 0;
    ASSERT_EQ(document->GetCount(&count), S_OK);
    // Curved text, two barcodes, fill, grid and the two names items.
    EXPECT_EQ(count, 7);
}

} // namespace
