#pragma once
// The info source of one order: its own fields (from a copy taken at construction), its
// customer's (read at each request), lists gathered over its items ("items:"), and, while a
// template repeats over the items, the current item's fields ("item:"). A name it does not know
// and that has no qualifier goes to the document's own fields. A picture holder's bare order
// shows the picture of the item its "index" property names, counting from 1.
#include "document/subjects/infosource.h"
#include "model/orders/order.h"
#include "platform/text/cstring.h"

#include <memory>
#include <vector>

class COrderItemInfoSource;

class COrderInfoSource : public CInfoSource {
public:
    COrderInfoSource(CTheDocument *document, const CString &orderId);
    ~COrderInfoSource() override;

    bool GetItemValue(const ItemProperties *properties, const CString *object, const CString &field, UINT32 flags,
                      VARIANT *value, int kind) override;
    bool GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind) override;

    // The repeat over the order's items; a step after the last ends the repeat (false) and the next
    // one starts again at the first item.
    bool IsMultiple() override { return true; }
    void Rewind() override;
    bool NextRecord() override;
    // Drops the current item; the position stays.
    void EndRecords() override;

private:
    bool orderText(CTheDocument &document, const CString &field, CString &text);
    bool customerText(CTheDocument &document, const CString &field, CString &text);
    CString gatheredItemValues(CTheDocument &document, const CString &field);

    CString m_orderId;
    CString m_orderKey;
    COrder m_order;
    std::vector<CString> m_itemIds;
    size_t m_position;
    std::unique_ptr<COrderItemInfoSource> m_current;
};
