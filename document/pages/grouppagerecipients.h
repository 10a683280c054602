#pragma once
// Who receives copies of a group page, and the comparison of name rows.
#include "model/groups/groupnames.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"

#include <map>

class CTheDocument;

// Who receives copies of a group page: copies per subject and per product or version text (empty
// for a plain copy), and copies that belong to no subject.
struct GroupPageRecipients {
    std::map<CString, std::map<CString, int>, IdLess> bySubject;
    std::map<CString, int> nameless;
};
// Mode 0 counts the page's name rows (a subject place gives its subject one copy, any other place
// one nameless copy); 1 gives every subject of the page's folder one copy; 2 adds up the ordered
// group components of the folder's subjects: those whose text is the page's sub type (without
// regard to case), or all of them when the page has none; any other mode uses the page's own
// setting, and a setting outside 0-2 gives the explicit copies as nameless copies (with the
// extra copies added for -1). The store's failures pass on.
GroupPageRecipients GetGroupPageRecipients(CTheDocument &document, const CString &pageId, int mode);
// Same rows in order, each with the same caption, type and places; places of the same type with
// the same prefix and suffix, and the same name (typed-in) or subject (subject place).
bool GroupRowsEqual(const CGroupNames &a, const CGroupNames &b);
