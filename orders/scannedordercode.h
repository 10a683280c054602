#pragma once
// What an order code scanned or typed for some selected objects does to their pre-orders, and the
// order-code dialog for the job, shared by the pages that take order codes for a selection.
#include "model/objectid.h"
#include "platform/text/cstring.h"

#include <functional>
#include <memory>
#include <vector>

class CTheDocument;
class COrderCodeDlg;
class QWidget;

// A code beginning "$" sets the process-wide pre-order defaults and changes no object. A code that
// "CheckPreOrders" rejects is reported (ShowRefusedOrderCode) before any object is changed.
// Otherwise each object in turn: an empty code deletes its pre-orders in the set, another code is
// entered under the customer and set (EnterOrderCode). `changed` hears each object the code
// was applied to. False when the code was refused; the objects from there on are left as they are.
bool ApplyScannedOrderCode(CTheDocument &document, const CString &code, const std::vector<CObjectID> &objects,
                           const CString &customerKey, const CString &setKey,
                           const std::function<void(const CObjectID &)> &changed);

// Enters the code for the object under the customer and set (EnterPreOrderCode). An amendment
// ("+/", "%") leaves an object without a pre-order to amend under that customer and set alone, and
// answers true. A code the document does not take changes nothing, is reported
// (ShowRefusedOrderCode) and answers false.
bool EnterOrderCode(CTheDocument &document, const CObjectID &object, const CString &code, const CString &customerKey,
                    const CString &setKey);

// "Can't process order: " and the code, with an OK button.
void ShowRefusedOrderCode(const CString &code);

// The order-code dialog over `parent` for the document's job: a database job's offer; for a job
// file, the package code first when the job has packages or "JobSentToSQL" is on.
std::unique_ptr<COrderCodeDlg> MakeOrderCodeDlg(CTheDocument &document, QWidget *parent);
