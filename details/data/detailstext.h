#pragma once
// The texts the details windows show and read back: a tag set as one line of text, a graphic's file
// as a short path, and the check that refuses typed cell text its cell type cannot read.
#include "document/storagetypes.h"
#include "platform/text/cstring.h"

// The tags joined with ";" in the set's order. A tag that holds ";" or a double quote, and an empty
// tag, is written in double quotes with every quote doubled, so that SplitTagText gives the set back.
CString JoinTagText(const TagSet &tags);
// The tags of a tag text, cut at ";" as a CSV line is: a field that begins with a double quote runs
// to the quote that ends it (a doubled quote stands for one; a quote followed by neither ";" nor
// the end is kept), any other field to the next ";". An empty field between two ";" is a tag; a
// ";" at the very end adds nothing.
TagSet SplitTagText(const CString &text);
// "..." for an empty path; otherwise the part after the last "/", ":" or "\", with "...\" before it
// when that is not the whole path.
CString CompactPathText(const CString &path);

// Whether a non-empty `text` reads whole as a value of grid cell type `type` (whole numbers within
// 32 bits, numbers in the C locale, dates as the grid reads them, amounts of money); texts of the
// other types always do, and so does the empty text.
bool TypedTextReadsWhole(int type, const CString &text);
// Before typed text of a cell of `type` for field `fieldName` is stored: false, after a message
// that names the text, the field and the kind of value expected (for a date, with an example in the
// user's short date format), when it does not read whole.
bool CheckTypedText(int type, const CString &text, const CString &fieldName);
