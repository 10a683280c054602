#pragma once
// Default page sizes of new templates by kind, the name-list text items of composite pages, and the
// parser of size texts ("width:height:count").
//
// Profile: section "Design", entries "Size%d" by type code, each "units width height" written with
// a decimal point whatever the locale; only the entry of group templates (4) is read back.
#include "imaging/include/hvz/textitem.h"

struct SizeSpec {
    PageSize size;
    int32_t count = 0;
};

// Restores the size of group templates: 10 x 8 inches unless the profile holds a valid
// "units width height" whose units are not 0 or 1.
void LoadDesignSizeSettings();
// Writes every size of the table, in ascending type code.
void SaveDesignSizeSettings();
// The kind's size in the user's units (millimetres with "UseMetricUnits", else inches); a size in
// device units as it is; a kind without a size gives 0 x 0.
PageSize GetDefaultDesignSize(int typeCode);
void SetDefaultDesignSize(int typeCode, const PageSize &size);

// A text item of the image component in Times New Roman (the 96-byte font record: size 96, then a
// LOGFONTW of height 256 and that face, all else 0) holding `text`. Raises CMyException
// E_NOINTERFACE (jzb/ostrel/design) when no item can be had, a COM error when a call fails.
ComPtr<ITextItem> CreateTextItem(const CString &text);
// The text item stored in the design's property `name` (a BSTR whose bytes are the item's stored
// form); `defaultItem` when the property is empty; a blank item for any other value.
ComPtr<ITextItem> GetStoredTextItem(IImage *image, const CString &name, const ComPtr<ITextItem> &defaultItem);
// "featured-text", default "[@name|, ]".
ComPtr<ITextItem> GetFeaturedTextItem(IImage *image);
// "unfeatured-text", default "Unfeatured: [@name|, ].".
ComPtr<ITextItem> GetUnfeaturedTextItem(IImage *image);

// "width:height:count", width and height in hundredths of millimetres, fields read as decimal
// integers (non-numbers are 0). An empty text gives the relative 1 x 1 size and leaves the count
// as it was in `spec`.
SizeSpec ParseSizeSpec(const CString &text, SizeSpec spec = SizeSpec());
