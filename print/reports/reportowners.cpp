/*
 * Finds the owner of an order item and turns owners into text for display and sorting.
 * GetOrderItemOwner makes the owner, and the two text functions take it from there, sharing the
 * lookup for families and folders. Type 0 has two meanings, told apart by the id: "?" is the
 * unidentified object, and an empty id is a target of another type.
 */
#include "print/reports/reportowners.h"

#include "document/document.h"
#include "model/orders/order.h"
#include "print/reports/reportobjects.h"

namespace {

constexpr DWORD kFolder = 1;
constexpr LONG kIdentifyConfirmed = 1;

const CString &unidentifiedId()
{
    // Built once and kept, since the function returns a reference to it.
    static const CString unidentified(kUnidentifiedId);
    return unidentified;
}

// The name of a family or folder owner; empty for any other.
CString familyOrFolderName(CTheDocument &document, const CObjectID &owner)
{
    switch (owner.type) {
    case kFamily:
        return document.GetFamilyName(owner.id);
    case kFolder:
        return document.GetFolderName(owner.id);
    default:
        return CString();
    }
}

} // namespace

const char kUnidentifiedId[] = "?";

bool IsUnidentifiedOwner(const CObjectID &owner)
{
    return owner.type == 0 && owner.id == unidentifiedId();
}

bool IsOrderItemIdentified(const COrderItem &item)
{
    return (!item.identification && !item.contact.HasContact()) || item.identifyStatus == kIdentifyConfirmed;
}

OrderItemOwner GetOrderItemOwner(CTheDocument &document, const COrderItem &item)
{
    // Comes before the target is looked at, so an unconfirmed item never reaches its target's
    // owner.
    if (!IsOrderItemIdentified(item))
        return {CObjectID(0, unidentifiedId()), unidentifiedId()};
    if (item.targetType == kTargetSubject) {
        const CString subject = document.FindItemByKey(item.targetKey);
        return {CObjectID(kSubject, subject), document.GetItemHomeFolder(subject)};
    }
    if (item.targetType == kTargetFamily) {
        const CString family = document.FindFamilyByKey(item.targetKey);
        return {CObjectID(kFamily, family), document.GetFamilyHomeFolder(family)};
    }
    return {};
}

CString GetOwnerDisplayName(CTheDocument &document, const CObjectID &owner, const CString &suppliedName)
{
    if (IsUnidentifiedOwner(owner))
        return suppliedName;
    // Catches a subject that was not found, which would otherwise be shown as a bare ", ".
    if (owner.id.IsEmpty())
        return CString();
    if (owner.type == kSubject)
        return document.GetItemLastName(owner.id) + ", " + document.GetItemFirstName(owner.id);
    return familyOrFolderName(document, owner);
}

CString GetOwnerSortText(CTheDocument &document, const CObjectID &owner)
{
    if (owner.id.IsEmpty())
        return CString();
    if (owner.type == kSubject)
        return document.GetItemNameKey(owner.id);
    // The unidentified object gets here with its "?" and falls to the default case, so it sorts as
    // empty text.
    return familyOrFolderName(document, owner);
}
