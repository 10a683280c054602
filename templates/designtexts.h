#pragma once
// DesignTexts: the texts a template's header carries and the designer edits.
#include "platform/text/cstring.h"

struct DesignTexts {
    CString description;
    CString key;
    CString priceCode;
    CString sizeCode;
    CString itemTags;
    CString defaultItem;
};
