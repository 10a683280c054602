#pragma once
// Whom an order item belongs to in the reports: a subject (2), a family (4), a folder (1), or the
// unidentified object (type 0, id "?") for an item that is not identified, whose folder is "?" too.
#include "model/objectid.h"
#include "platform/text/cstring.h"

class CTheDocument;
struct COrderItem;

// The id, and folder id, of the unidentified object.
extern const char kUnidentifiedId[];

// Whether the owner is the unidentified object.
bool IsUnidentifiedOwner(const CObjectID &owner);

// The item counts as identified when it carries neither an identification nor a contact, or when
// its identification was confirmed (status 1).
bool IsOrderItemIdentified(const COrderItem &item);

// The owner of an order item and the owner's home folder: for an identified item its target
// subject (target type 0) or family (4) found by key; any other target gives type 0 with an empty
// id. An item that is not identified belongs to the unidentified object, folder "?".
struct OrderItemOwner {
    CObjectID owner;
    CString folderId;

    bool IsUnidentified() const { return IsUnidentifiedOwner(owner); }
    // A subject, a family or the unidentified object: the owners the item lists show.
    bool IsListed() const { return owner.type == 2 || owner.type == 4 || IsUnidentified(); }
};
OrderItemOwner GetOrderItemOwner(CTheDocument &document, const COrderItem &item);

// How a report names an owner: the supplied name for the unidentified object, "last, first" for a
// subject, the name of a family or folder, else empty.
CString GetOwnerDisplayName(CTheDocument &document, const CObjectID &owner, const CString &suppliedName);
// The text owners are sorted by: a subject's sort key, the name of a family or folder, else (and for
// an owner that was not found) empty.
CString GetOwnerSortText(CTheDocument &document, const CObjectID &owner);
