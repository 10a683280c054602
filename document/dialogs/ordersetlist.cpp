/*
 * Fills a combo box and a matching list of ids together, then turns the selected entry's data back
 * into an id.
 */
#include "document/dialogs/ordersetlist.h"

#include "document/document.h"

#include <QComboBox>

void OrderSetList::Fill(QComboBox &combo, CTheDocument &document)
{
    combo.clear();
    m_ids.clear();
    m_ids.append(CString());
    combo.addItem(QStringLiteral("[default]"), 0);
    for (const CString &id : document.GetPreOrderSets()) {
        // The size is read before the append, so the first set gets 1, the index its id takes
        // next.
        combo.addItem(document.GetPreOrderSetName(id).qstring(), m_ids.size());
        m_ids.append(id);
    }
    combo.setCurrentIndex(0);
}

bool OrderSetList::Chosen(const QComboBox &combo, CString &id) const
{
    if (combo.currentIndex() < 0)
        return false;
    const int position = combo.currentData().toInt();
    if (position < 0 || position >= m_ids.size())
        return false;
    id = m_ids[position];
    return true;
}
