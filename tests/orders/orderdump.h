#pragma once
// The customers, orders and backgrounds a job holds as JSON, in the form
// onlineorders_fixtures.py compares field by field: customers and orders by key, the order keys in
// the job's order, items with their target, identification, components and texts.
#include "model/orders/customer.h"
#include "model/orders/order.h"

#include <QJsonObject>
#include <QList>

#include <map>

class CTheDocument;

QJsonObject DumpCustomersAndOrders(const QList<CCustomer> &customers, const QList<COrder> &orders,
                                   const std::map<CString, CString> &backgroundCodes);
// The same of a document's job; `keptFieldsOnly` leaves out what job files do not keep (the order's
// e-mail and the items' offer key).
QJsonObject DumpDocumentOrders(CTheDocument &document, bool keptFieldsOnly = false);
