#pragma once
// Small helpers of the online-order download and the database store's order code: filling an order
// item's contact texts and identification, keeping downloaded orders by key, and reading an HTTP
// status.
#include "model/orders/order.h"
#include "platform/text/cstring.h"

#include <cstdint>
#include <map>

// Copies the four texts, in this order, into the item's contact: name, phone, e-mail and notes.
void SetOrderItemTexts(COrderItem &item, const CString &name, const CString &phone, const CString &email,
                       const CString &notes);
// The item holds a copy of `identification` from now on; the record it held before is released.
void SetOrderItemIdentifyObject(COrderItem &item, const COrderItemIdentifiyObject &identification);
// Puts the order under its key text; an order already there under that text keeps its place.
void AddOrderByKey(std::map<CString, COrder> &orders, const CString &key, const COrder &order);
// A status from 200 to 299.
bool IsHttpSuccess(uint32_t status);
