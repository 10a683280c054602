#pragma once
// COrdersToolsDlg (dialog bar 817, "Orders Tools"): the bar docked at the left of the Orders mode
// that finds subjects, families, folders, customers and orders through the view's find operations.
// So far the bare bar: active while the mode shows, holding the target of its finds.
#include "app/active.h"
#include "platform/ui/dialogbar.h"

class CTheDocument;
class COrdersActions;

class COrdersToolsDlg : public ui::DialogBar, public CActive {
public:
    static constexpr UINT IDD = 817;

    explicit COrdersToolsDlg(CTheDocument *document);

    // The finds' target (the view); null until the frame gives it.
    void SetActions(COrdersActions *actions) { m_actions = actions; }
    COrdersActions *GetActions() const { return m_actions; }
    CTheDocument *GetDocument() const { return m_document; }

    static const ui::DialogTemplate &Template();

private:
    CTheDocument *m_document;
    COrdersActions *m_actions = nullptr;
};
