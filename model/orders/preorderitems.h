#pragma once
// Pre-orders: what a customer ordered for a subject, family or folder before the photographs were
// taken, one PreOrderItem per package, with its image choices held either in the list form
// (Selections) or in the options form (Options, with its options text), the helpers on selection
// keys, and the stored item list record. Older texts call the item CPreOrderItem.
#include "foundation/archive/archive.h"
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <QList>
#include <map>
#include <utility>
#include <vector>

// One image choice in the list form. Key parts are joined by "%": portrait 0 pack layout, 1 pack
// item, 2 pose, 3 view; composite and group 0 subtype, 1 version.
struct PreOrderSelection {
    enum : LONG { Portrait = 1, Composite = 2, Group = 3 };

    LONG Type = 0;
    CString Key;
    LONG Copies = 1;

    friend bool operator==(const PreOrderSelection &a, const PreOrderSelection &b)
    {
        return a.Type == b.Type && a.Key == b.Key && a.Copies == b.Copies;
    }
};

// Tag -> key -> value: "portrait", "composite" or "group" and the key names of PreOrderOptionKeyName.
using PreOrderOptions = std::map<CString, std::map<CString, CString>>;

// One package line of a pre-order.
struct PreOrderItem {
    QList<PreOrderSelection> Selections; // list form; empty in the options form
    CString AuxText;                     // kept by job files, not interpreted here
    CString PackageCode;                 // may be empty in the list form
    PreOrderOptions Options;             // options form; empty in the list form
    SHORT Copies = 1;

    friend bool operator==(const PreOrderItem &a, const PreOrderItem &b)
    {
        return a.AuxText == b.AuxText && a.PackageCode == b.PackageCode && a.Options == b.Options &&
               a.Copies == b.Copies && a.Selections == b.Selections;
    }
    friend bool operator!=(const PreOrderItem &a, const PreOrderItem &b) { return !(a == b); }
};

// The pre-orders of one subject, family or folder. Lists are equal item by item.
using PreOrderItemList = QList<PreOrderItem>;

// The tag of a selection type ("portrait", "composite", "group"), empty for any other type.
CString PreOrderOptionTag(LONG type);
// The options key of part `part` of a selection type: portrait 1 "item-key", 2 "pose", 3 "view";
// composite and group 0 "subtype", 1 "version"; empty for any other type or part.
CString PreOrderOptionKeyName(LONG type, int part);

// The options text: per tag with values, "<tag>key=value,...</tag>", keys in order; values escaped
// for XML and then every "," as "&comma;". Example: "<portrait>item-key=12,pose=2</portrait>".
CString FormatPreOrderItem(const PreOrderItem &item);
// An item in the options form read from its options text. Text after a tag without its closing
// tag is ignored; the last pair for a key wins.
PreOrderItem ParsePreOrderItem(const CString &packageCode, const CString &auxText, const CString &optionsText,
                               SHORT copies);

// The one-line display text of an options text: the value of each "<name>value</name>" group in
// turn, "&comma;" shown as ",", separated by "; " (an empty value after another still adds the
// separator). The walk ends at a "<" without ">", an empty name or a group that is never closed.
CString DescribeOptions(const CString &optionsText);

// The selection key of one type rebuilt from the item's Options: the values of the type's key
// names, each preceded by as many "%" as put it in its place ("%12%2", "%%%3"); empty when the
// item has no options of that type.
CString GetPreOrderOptionsKeyText(const PreOrderItem &item, LONG type);
// Part `part` of the selection's key (cut at "%"), the whole key for -1, empty past the last part.
CString GetPreOrderSelectionKeyPart(const PreOrderSelection &selection, int part);
// The (key name, part) pairs of a selection key, split at "%" with quotes respected; parts without
// a key name and empty parts are left out.
std::vector<std::pair<CString, CString>> SplitPreOrderSelectionKey(LONG type, const CString &key);

// The list in the options form: each item keeps its aux text, package code, copies and options
// (read back through its options text) and takes its selections' key parts under their tags, keys
// already present keeping their value. A portrait's pack layout (key part 0) becomes the package
// code of an item that has none; a selection's copies other than 1 become the item's copies.
PreOrderItemList ConvertPreOrderItemsToOptions(const PreOrderItemList &items);

// The item list record: schema word 0x0100 or 0x0200, the item count, per item its package code,
// in version 2 also its aux text, options text and copies (16 bits), then its selections (count;
// type, key, copies). The writer uses version 2 only when some item has aux text, options or more
// than 1 copy; version 1 items read back with 1 copy. Another version raises Archive::BadSchema
// ("preorder", 788); a short read Archive::EndOfFile. A failed read keeps the items read before.
void ReadPreOrderItems(Archive &ar, PreOrderItemList &items);
void WritePreOrderItems(Archive &ar, const PreOrderItemList &items);
