#pragma once
// What an order code scanned (or typed) for some selected objects does to their pre-orders, shared
// by the pages that take order codes for a selection.
#include "model/objectid.h"
#include "platform/cstring.h"

#include <functional>
#include <vector>

class CTheDocument;

// A code beginning "$" sets the process-wide pre-order defaults and changes no object. Otherwise
// each object in turn: an empty code deletes its pre-orders in the set, another code is entered
// (EnterPreOrderCode, no customer). A code that "CheckPreOrders" rejects, or that the document does
// not take, is reported (ShowRefusedOrderCode) and the objects from there on are left as they are.
// `changed` hears each object whose pre-orders were changed. False when the code was refused.
bool ApplyScannedOrderCode(CTheDocument &document, const CString &code, const std::vector<CObjectID> &objects,
                           const CString &setKey, const std::function<void(const CObjectID &)> &changed);

// "Can't process order: " and the code, with an OK button.
void ShowRefusedOrderCode(const CString &code);
