#pragma once
// The order-code text in which operators type pre-orders ("B.3/P%12%2/C%1//A"), its three command
// forms ("$" defaults, "+/" modifier of the last item, "%" percent code) and the process-wide
// defaults that "$" commands set. The parsers report invalid text by their result only.
#include "model/orders/preorderitems.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

// Appends the items of `text` to `items`: package segments "CODE[.COPIES]" each followed by
// selections "/P key[.copies]", "/C ...", "/G ..." and ended by "//". `optionsForm` puts the image
// choices in Options (an empty package code is then invalid), otherwise in Selections. A text
// beginning "$" goes to SetPreOrderDefaults and appends nothing; "+/" changes the last item; "%"
// applies a percent code to every item. The defaults are applied to every new item. True when the
// whole text is valid (an empty text is); on false, items of earlier segments may have been
// appended and the caller discards the list.
bool ParsePreOrderCodes(PreOrderItemList &items, const CString &text, bool optionsForm);

// The "$" command: "$" alone empties the defaults; "$/" and a modifier ("$/P32") sets the default
// of that selection type and key part, or removes it when the value is empty. False for any other
// text, the defaults unchanged.
bool SetPreOrderDefaults(const CString &text);
// Empties the defaults (when a job closes).
void ClearPreOrderDefaults();

// The first character is "$".
bool PreOrderCodeStartsWithDollar(const CString &text);
// The text begins "+/" or "%": it amends pre-orders already entered.
bool IsPreOrderModifierCode(const CString &text);

// A modifier "Xnvalue": letter P, C or G (either case; types 1, 2, 3), a digit 1 to 9 (the key part
// is one less), and the rest as the value (may be empty). Type and part are -1 when it is invalid.
struct PreOrderModifier {
    LONG type = -1;
    int part = -1;
    CString value;
};
PreOrderModifier ParsePreOrderModifier(const CString &text);

// Applies a modifier to one item. Options form: sets the part's option, replacing an earlier value
// (an empty value or a part without a key name changes nothing); true. List form: sets key part
// `part` of every selection of the type; an item without one gets a selection (type, empty key, 1
// copy) unless its package code is empty. True when a selection was set.
bool ApplyPreOrderModifier(PreOrderItem &item, const PreOrderModifier &modifier, bool optionsForm);
