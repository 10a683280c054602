// The barcode texts: the first UserComment item, the "Auxiliary" item of an ImageDescription, and
// the prefixes that say what a barcode names.
#include "images/import/importbarcode.h"

#include <gtest/gtest.h>

namespace {

// An item ends at a comma, semicolon or ampersand, and blanks, tabs and line breaks before it are
// skipped. Blanks inside or after the item stay, so "A 1 ;B" gives "A 1 " with its last space. A
// separator at the front gives an empty barcode; the next item is not tried.
TEST(UserCommentBarcode, FirstItem)
{
    const struct {
        const char16_t *text;
        const char16_t *barcode;
    } cases[] = {
        {u"  A123, B456; C789", u"A123"},
        {u"\t\r\nX1&Y2", u"X1"},
        {u"only", u"only"},
        {u"A 1 ;B", u"A 1 "},
        {u",leading", u""},
        {u"   ", u""},
        {u"", u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UserCommentBarcode(c.text), CString(c.barcode)) << CString(c.text).toUtf8();
}

// Only a closing bracketed part is cut off: "A1(b)(c)" becomes "A1(b)", while "A1(b)c" stays
// whole. Of two Auxiliary items the last one counts. A bare "Auxiliary" is found with empty text,
// unlike a description without the item, which gives no value.
TEST(ImageDescriptionBarcode, AuxiliaryItem)
{
    const struct {
        const char16_t *text;
        bool found;
        const char16_t *barcode;
    } cases[] = {
        {u"Model=X; Auxiliary=F0042(Class 4),extra;", true, u"F0042"},
        {u"auxiliary=(x)", true, u""},
        {u"AUXILIARY==A1(b)c;", true, u"A1(b)c"},
        {u"Auxiliary=A1(b)(c)", true, u"A1(b)"},
        {u"Auxiliary=A1;Auxiliary=B2", true, u"B2"},
        {u"Auxiliary=a)b", true, u"a)b"},
        {u"Model=X;Make=Y", false, u""},
        {u"Auxiliary", true, u""},
        {u"", false, u""},
    };
    for (const auto &c : cases) {
        const std::optional<CString> barcode = ImageDescriptionBarcode(c.text);
        EXPECT_EQ(barcode.has_value(), c.found) << CString(c.text).toUtf8();
        if (barcode) {
            EXPECT_EQ(*barcode, CString(c.barcode)) << CString(c.text).toUtf8();
        }
    }
}

// A known prefix is three characters long and is removed from the text. With an unknown letter, or
// with "/%" alone, the barcode comes back whole as Other.
TEST(SplitBarcodePrefix, KindsWithoutCase)
{
    const struct {
        const char16_t *barcode;
        BarcodeKind kind;
        const char16_t *text;
    } cases[] = {
        {u"/%FClass 4A", BarcodeKind::FolderName, u"Class 4A"},
        {u"/%fx", BarcodeKind::FolderName, u"x"},
        {u"/%k12", BarcodeKind::FolderKey, u"12"},
        {u"/%S7", BarcodeKind::Subject, u"7"},
        {u"/%h7", BarcodeKind::Family, u"7"},
        {u"/%X7", BarcodeKind::Other, u"/%X7"},
        {u"/%", BarcodeKind::Other, u"/%"},
        {u"", BarcodeKind::Other, u""},
    };
    for (const auto &c : cases) {
        const PrefixedBarcode split = SplitBarcodePrefix(c.barcode);
        EXPECT_EQ(split.kind, c.kind) << CString(c.barcode).toUtf8();
        EXPECT_EQ(split.text, CString(c.text)) << CString(c.barcode).toUtf8();
    }
}

} // namespace
