#pragma once
// The drop-down of the job's pre-order sets (order sets to the user) that the two order-set
// dialogs share: "[default]" first, standing for the default set (empty id), then every set of
// the job in the document's order; each entry's data is its position in the list of ids.
#include "document/storagetypes.h"
#include "platform/text/cstring.h"

class CTheDocument;
class QComboBox;

class OrderSetList {
public:
    // Empties `combo` and the ids, fills both from `document`'s sets and selects "[default]".
    void Fill(QComboBox &combo, CTheDocument &document);
    // The id behind `combo`'s selected entry; nothing when no entry is selected.
    bool Chosen(const QComboBox &combo, CString &id) const;
    const IdList &Ids() const { return m_ids; }

private:
    IdList m_ids;
};
