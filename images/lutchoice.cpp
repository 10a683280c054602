/*
 * Puts look-up tables into a combo box and turns the chosen item back into a table's id. Fill
 * records the ids in item order, so Chosen must be asked about the list that was last filled.
 */
#include "images/lutchoice.h"

#include "images/imagesstrings.h"
#include "model/images/lutlist.h"

#include <QComboBox>

void LutChoice::Fill(QComboBox *list, const LUTList &luts, const CString &id)
{
    if (!list)
        return;
    list->setUpdatesEnabled(false);
    list->clear();
    m_ids.clear();
    list->addItem(ImagesString(kNoneText).qstring());
    int selected = 0;
    for (const LUTEntry &entry : luts.Entries()) {
        list->addItem(entry.Name.qstring());
        m_ids.push_back(entry.Id);
        if (selected == 0 && !id.IsEmpty() && entry.Id == id)
            selected = int(m_ids.size());
    }
    list->setCurrentIndex(selected);
    list->setUpdatesEnabled(true);
}

CString LutChoice::Chosen(const QComboBox *list) const
{
    const int index = list ? list->currentIndex() : 0;
    // Item 3 reads m_ids[2], because "[none]" takes index 0; -1 (no current item) gives the empty
    // id.
    return index > 0 && size_t(index) <= m_ids.size() ? m_ids[size_t(index - 1)] : CString();
}
