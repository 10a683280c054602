#pragma once
// COrdersSetDlg (dialog 824, "Order set"): where newly made orders go: into no set, into a new set
// of a given name, or into an existing set of the job. It only collects the choice; the caller
// carries it out.
#include "document/dialogs/ordersetlist.h"
#include "platform/ui/dialogs/dialog.h"

class CTheDocument;

class COrdersSetDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 824;
    // The choices, in the order of their radio buttons.
    enum Choice { NoSet = 0, NewSet = 1, ExistingSet = 2 };
    static constexpr UINT IDC_NO_SET = 4094;       // choice 0
    static constexpr UINT IDC_NEW_SET = 4095;      // choice 1
    static constexpr UINT IDC_EXISTING_SET = 4102; // choice 2
    static constexpr UINT IDC_NAME = 4096;
    static constexpr UINT IDC_SETS = 4103;

    // `name`: the proposed name of a new set.
    COrdersSetDlg(CTheDocument *document, const CString &name, QWidget *parent = nullptr);

    // After OK: 0 no set, 1 a new set named GetName(), 2 the existing set GetSetId() ("" for the
    // default set). -1 until the dialog starts.
    int GetChoice() const { return m_choice; }
    const CString &GetName() const { return m_name; }
    const CString &GetSetId() const { return m_setId; }

    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    // The name edit for choice 1, the list for choice 2 when it has entries.
    void enableControls();

    CTheDocument *m_document;
    int m_choice = -1;
    CString m_name;
    CString m_setId;
    OrderSetList m_sets;
};
