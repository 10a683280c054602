#pragma once
// The folder orders report (command 34502, database jobs) and the checked and delivered report
// (command 34504): folder by folder, what was ordered, to work through when orders are packed and
// handed out. A database job lists the items of its pre-order orders, landscape; a job file lists
// the subjects with pre-orders in the default set, portrait. The checked and delivered report gives
// each line a paid box and empty "Checked" and "Delivered" boxes; the folder orders report gives the
// customer's name, phone and e-mail instead.
#include "model/objectid.h"
#include "model/orders/customer.h"
#include "model/orders/order.h"
#include "platform/text/cstring.h"

#include <memory>
#include <vector>

class CTheDocument;

// What the lines read from an order, held once for the lines of all its items: its key, source,
// items and customer record (held once for all orders of that customer; empty when it has none).
struct FolderOrder {
    CString key;
    LONG source = 0;
    QList<COrderItem> items;
    const CCustomer *customer = nullptr;
};

// One item line of a database job's report: its owner and folder label, and what orders the lines:
// the owner's sort text, the name supplied with an item of the unidentified object, the item's key,
// its package's sequence number, its order's key and its position in the order. The item (with its
// key and supplied name), the order's key and source and the customer are read from the order the
// line shares with the other lines of that order: a report has tens of thousands of lines.
struct FolderOrderRow {
    CString folderLabel;
    CString folderId;
    CObjectID owner;
    CString ownerSortText;
    int packageSequence = 0;
    int position = 0;
    std::shared_ptr<const FolderOrder> order;

    const COrderItem &Item() const { return order->items[position]; }
    const CString &ItemKey() const { return Item().key; }
    CString SuppliedName() const;
    const CString &OrderKey() const { return order->key; }
    LONG Source() const { return order->source; }
    const CCustomer &Customer() const { return *order->customer; }
};

// Whether row `a` comes before row `b`: by folder label (case-sensitive); the unidentified object's
// rows last; subjects before families; the unidentified object's rows by supplied name, then item
// key; other owners by sort text, then id; one owner's rows by package sequence, order key and
// position.
bool CompareFolderOrderRows(const FolderOrderRow &a, const FolderOrderRow &b);

// The lines of the items of the job's pre-order orders that belong to a subject, a family or the
// unidentified object, folders labelled with the folder field, in CompareFolderOrderRows order.
std::vector<FolderOrderRow> GetFolderOrderRows(CTheDocument &document, const CString &folderField);

// The commands' body for report kind 7 (checked and delivered) or 8 (folder orders).
void RunFolderOrdersReport(CTheDocument &document, int kind);
