#pragma once
// The parts of a pack page's identity and field texts that need nothing of the page itself: the base
// fields every pack page feeds into its identity digest, the text form of a digest, the colour
// corrections text, the page's cut marks, the bracketed code-and-name text, the set name of an
// "order(...)" field, the customer fields by name and the path of a file beside the layout.
#include "model/cutmarks.h"
#include "model/objectid.h"
#include "model/orders/customer.h"
#include "platform/text/cstring.h"
#include "render/digests/digestfeed.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

// Feeds, in order: the owner's type (4 bytes little-endian), its id (UTF-16 units, 2 bytes each, no
// terminator), ",", the layout key, ",", the plate key, ",", the variant (4 bytes little-endian), ",".
void FeedPackPageBase(DigestFeed &feed, const CObjectID &owner, const CString &layoutKey, const CString &plateKey,
                      int32_t variant);

// Feeds each text as its UTF-16 units (2 bytes each, little-endian, no terminator) followed by ",".
void FeedPackPageTexts(DigestFeed &feed, std::initializer_list<std::reference_wrapper<const CString>> texts);

// The fields of a hole's list ("poses", "views"): separated by tabs, a field may be quoted (two
// quotes inside stand for one), each trimmed of blanks; empty fields are left out.
std::vector<CString> SplitHoleList(const CString &list);

// The 16 bytes read as a GUID: bytes 0-3 as one little-endian 32-bit number, 4-5 and 6-7 as
// little-endian 16-bit numbers, then bytes 8-15; 32 upper-case hexadecimal digits, no braces or dashes.
CString PageDigestText(const uint8_t digest[16]);

// "[" code "]" when the code is set, then the name, with one blank between them when both are set.
CString CodeAndNameText(const CString &code, const CString &name);

// The set name of a field "order(" set name ")": "order" in lower case, "(" right after it, and the
// name up to the first ")". False for any other name.
bool OrderSetFieldName(const CString &field, CString &setName);

// The customer's field of that name (without regard to case): "key", "firstname", "lastname",
// "username", "address" (line feeds as carriage returns), "city", "state", "postal"/"postcode"/
// "zipcode", "country", "countrycode", "email", "phone"/"mobile"/"cell". False for other names.
bool CustomerFieldValue(const CCustomer &customer, const CString &name, CString &value);

// The layout's cut marks with the child pages' marks appended to the list (their flags and units
// are not used), sorted by offset, then the hard flag, then the piece flag.
CCutMarks MergeCutMarks(const CCutMarks &layout, const CCutMarks &children);

// The path of a field name ".\" + file beside the layout file `layoutSource`: the layout's folder,
// "/", and the file with its "\" turned into "/". False for other names or an empty source.
bool FileBesideLayout(const CString &layoutSource, const CString &name, CString &path);

// The number in base 32, most significant digit first, digits "0"-"9" and "A"-"V"; 0 gives the
// empty text. Numbers are not negative.
CString FormatBase32(uint32_t number);
