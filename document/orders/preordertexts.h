#pragma once
// The job's orders and pre-orders as texts, and order codes entered as pre-orders: work composed over
// the store's order operations.
#include "document/storagetypes.h"
#include "model/orders/orderidentification.h"
#include "platform/text/olecurrency.h"

#include <QList>

#include <exception>
#include <map>

class CTheDocument;

// The keys of the sets in which the object has pre-orders, each once, in key order.
IdList GetPreOrderSets(CTheDocument &document, const CObjectID &object);
// The ordered composites (component kind 2) and traditional groups (kind 3) of the object.
std::map<CString, std::map<CString, int>> GetCompositeOrderComponents(CTheDocument &document, const CObjectID &object);
std::map<CString, std::map<CString, int>> GetGroupOrderComponents(CTheDocument &document, const CObjectID &object);

// The object's pre-orders in the set ("*": every set) as text. Each walks the object's
// (set, customer) pairs in GetPreOrderOwners order and each pair's pre-orders in IdLess order of
// their keys, and answers an empty text on any failure.
// The order-code text: entries joined by "//", each "CODE[.copies]" with its image choices as
// "/P", "/C" or "/G" and the key ("[.copies]" after a selection) — a text ParsePreOrderCodes
// reads back.
CString GetPreOrderCodes(CTheDocument &document, const CObjectID &object, const CString &setKey);
// One line: pre-orders joined by " | ", entries by " / ", each "[CODE].copies pp(...) cmp(...)"
// with "%" shown as U+2022 and, for a customer whose user name is "Order#" and a number, "#"
// and the number first. With "*" the default set's summary comes first, then each named set with
// a summary as its name, ": " and the summary, separated by a space.
CString GetPreOrderSummary(CTheDocument &document, const CObjectID &object, const CString &setKey);
// Readable: entries joined by " / ", a package by its description in GetPackages (else
// "Package CODE"), choices without a package as "Portrait Pack key", "Composite Group",
// "Traditional Group" with " x copies".
CString GetPreOrderDescription(CTheDocument &document, const CObjectID &object, const CString &setKey);

// The object's orders within the set filter (empty: the default set, "*": every set) as the
// template fields show them. A job's orders are its pre-orders: the summary and codes are
// GetPreOrderSummary and GetPreOrderCodes, the cost GetPreOrderPrice.
inline CString GetOrderSummary(CTheDocument &document, const CObjectID &object, const CString &setKey)
{
    return GetPreOrderSummary(document, object, setKey);
}
inline CString GetOrderCodes(CTheDocument &document, const CObjectID &object, const CString &setKey)
{
    return GetPreOrderCodes(document, object, setKey);
}
bool HasOrders(CTheDocument &document, const CObjectID &object, const CString &setKey);
COleCurrency GetOrdersCost(CTheDocument &document, const CObjectID &object, const CString &setKey);

// The order's date in the user's short date form (nothing for date 0), " #" and its key. The
// store's error for a key the job lacks passes on.
CString GetOrderText(CTheDocument &document, const CString &orderKey);
// The subject, family or folder whose key is the identification's identifier, looked up by the
// identification's kind; type 0 with an empty id when it names none (or has no kind).
CObjectID ResolveIdentifyKey(CTheDocument &document, const COrderItemIdentifiyObject &identification);
// The object's order items that pass the source and destination lists (empty: all): for each
// new order key "#KEY" (orders separated by " / "), then per item " [product]" and " x copies"
// when not 1. The product is the offer's package code of the item's product key when the job has
// an offer, else the item's package name. The store's failures pass on.
CString GetOrderItemsSummary(CTheDocument &document, const CObjectID &object, const QList<INT32> &sources,
                             const QList<INT32> &destinations);

// Enters an order code for the object. An amendment ("+/", "%") changes the object's pre-order
// with the lowest key under that customer and set and answers its key; any other code adds a new
// pre-order and answers its key. Empty, nothing changed, when the code does not parse, there is
// nothing to amend, or the store did not take the amendment. The store's failures pass on.
CString EnterPreOrderCode(CTheDocument &document, const CObjectID &object, const CString &code,
                          const CString &customerKey, const CString &setKey);
// Replaces the object's pre-orders under that customer and set by the code's; the new key, or
// empty (nothing changed) when the code does not parse.
CString ReplacePreOrderCode(CTheDocument &document, const CObjectID &object, const CString &code,
                            const CString &customerKey, const CString &setKey);
// Stores the parsed order-code text as a new pre-order of the object under that customer and
// set (which marks the job modified) and answers its key; empty, nothing stored, when the text
// does not parse.
CString SetPreOrderFromText(CTheDocument &document, const CObjectID &object, const CString &text,
                            const CString &customerKey, const CString &setKey);
// The subject's forms of SetPreOrderFromText (no customer) and of DeletePreOrders.
inline CString SetItemPreOrderText(CTheDocument &document, const CString &subjectId, const CString &text,
                                   const CString &setKey)
{
    return SetPreOrderFromText(document, CObjectID(2, subjectId), text, CString(), setKey);
}
void DeleteItemPreOrders(CTheDocument &document, const CString &subjectId, const CString &setKey);
// Amendments and "$" codes are accepted without parsing; another code when it parses and the
// store's ValidatePreOrderEntries accepts its entries.
bool CheckPreOrderCode(CTheDocument &document, const CString &code);
// The keys of the objects of `objectType` with pre-orders in the set, in GetPreOrderObjects order.
IdList GetPreOrderObjectKeys(CTheDocument &document, DWORD objectType, const CString &setKey);

// A box over the main window with the context text, an empty line and the error's text, in the
// MB_* style; answers the button pressed. A framework exception stays the caller's to delete.
int ShowOrderError(const CString &context, std::exception_ptr error, UINT style);
