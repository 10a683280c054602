/*
 * Implements the table cells of the identification dialog and the merge that refreshes the found
 * list without emptying it. A search calls reset, then AddCandidate for each result and RemoveRest
 * at the end; the cursor separates rows already confirmed by this search from older ones still in
 * doubt. The merge relies on candidates arriving in the order that FoundTableWidgetItem's
 * operator< defines.
 */
#include "orders/identify/identifycells.h"

#include "controls/images/qtimagehelpers.h"
#include "document/document.h"

#include <map>
#include <tuple>

void OrdersItemsIdentifyDlg::FoundTableWidget::reset()
{
    // The base reset is not called, so rows and selection survive into the new merge.
    m_sequence = 0;
    m_cursor = 0;
}

void OrdersItemsIdentifyDlg::FoundTableWidget::AddCandidate(const COrderItemIdentifyIterator &search)
{
    auto *cell = new FoundTableWidgetItem(search.GetObjectID(), search.GetText().qstring(), m_sequence++);
    // Old rows that sort before the new candidate were not found again. With Ann, Bob, Cid in the
    // table and Bob, Dan arriving, Ann goes, Bob stays, Cid goes and Dan is inserted.
    while (m_cursor < rowCount() && *item(m_cursor, 0) < *cell)
        removeRow(m_cursor);
    const int place = m_cursor++;
    if (place < rowCount()) {
        const auto *kept = static_cast<const FoundTableWidgetItem *>(item(place, 0));
        // The old row is kept with its selection, and the new cell, not yet owned by the table, is
        // deleted.
        if (kept->object == cell->object) {
            delete cell;
            return;
        }
    }
    insertRow(place);
    setItem(place, 0, cell);
}

void OrdersItemsIdentifyDlg::FoundTableWidget::RemoveRest()
{
    while (rowCount() > m_cursor)
        removeRow(m_cursor);
}

OrdersItemsIdentifyDlg::OrderTableWidgetItem::OrderTableWidgetItem(DATE date, const CString &orderKey,
                                                                   const CString &itemKey, int index,
                                                                   const QString &text)
    : QTableWidgetItem(text), date(date), orderKey(orderKey), itemKey(itemKey), index(index)
{
}

bool OrdersItemsIdentifyDlg::OrderTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    const auto &o = static_cast<const OrderTableWidgetItem &>(other);
    // Date first, then order key, then position, which keeps the items of one order together and
    // in sequence.
    return std::make_tuple(date, orderKey.qstring(), index) < std::make_tuple(o.date, o.orderKey.qstring(), o.index);
}

OrdersItemsIdentifyDlg::ObjectTableWidgetItem::ObjectTableWidgetItem(
    std::unique_ptr<COrderItemIdentifiyObject> supplied)
    : QTableWidgetItem(supplied->GetText().qstring()), m_supplied(std::move(supplied))
{
}

void OrdersItemsIdentifyDlg::IdentifiedTableWidgetItem::Show(bool named, const char *icon)
{
    // With named false the text is blanked, but the object stays in the cell.
    setText(named ? m_document->GetObjectName(object).qstring() : QString());
    ShowIcon(icon);
}

void OrdersItemsIdentifyDlg::IdentifiedTableWidgetItem::ShowIcon(const char *icon)
{
    // Each picture is decoded once, on its first use.
    static std::map<std::string, QIcon> icons;
    if (!icon) {
        setIcon(QIcon());
        return;
    }
    auto found = icons.find(icon);
    if (found == icons.end())
        found = icons.emplace(icon, QIcon(LoadPngResourcePixmap(CString(icon)))).first;
    setIcon(found->second);
}

OrdersItemsIdentifyDlg::FoundTableWidgetItem::FoundTableWidgetItem(const CObjectID &object, const QString &text,
                                                                   int sequence)
    : QTableWidgetItem(text), object(object), sequence(sequence)
{
}

bool OrdersItemsIdentifyDlg::FoundTableWidgetItem::operator<(const QTableWidgetItem &other) const
{
    const auto &o = static_cast<const FoundTableWidgetItem &>(other);
    const int byText = text().compare(o.text(), Qt::CaseInsensitive);
    // Equal texts fall back to the order of arrival, so candidates of the same name keep a fixed
    // order.
    return byText != 0 ? byText < 0 : sequence < o.sequence;
}
