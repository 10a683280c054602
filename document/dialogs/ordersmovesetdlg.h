#pragma once
// COrdersMoveSetDlg (dialog 833, "Order set"): the set of the orders shown: create a new set,
// rename the current one, or choose an existing set, and optionally move the shown orders into
// the chosen set. Choosing an existing set needs the move flag. It only collects the choice; the
// caller carries it out.
#include "document/dialogs/ordersetlist.h"
#include "platform/ui/dialogs/dialog.h"

class CTheDocument;

class COrdersMoveSetDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 833;
    static constexpr UINT IDC_MOVE = 4170;
    static constexpr UINT IDC_CREATE = 4095;   // choice 0
    static constexpr UINT IDC_RENAME = 4168;   // choice 1
    static constexpr UINT IDC_EXISTING = 4102; // choice 2
    static constexpr UINT IDC_NEW_NAME = 4096;
    static constexpr UINT IDC_RENAME_TEXT = 4169;
    static constexpr UINT IDC_SETS = 4103;

    // `name`: the proposed name of a new set; `rename`: the proposed new name of the current set.
    COrdersMoveSetDlg(CTheDocument *document, const CString &name, const CString &rename, QWidget *parent = nullptr);

    // After OK: 0 create a set named GetName(), 1 rename the current set to GetRename(), 2 the
    // existing set GetSetId() ("" for the default set); GetMove() whether the shown orders move
    // into the chosen set. -1 until the dialog starts.
    int GetChoice() const { return m_choice; }
    const CString &GetName() const { return m_name; }
    const CString &GetRename() const { return m_rename; }
    bool GetMove() const { return m_move != 0; }
    const CString &GetSetId() const { return m_setId; }

    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    // Ends only while OK is enabled: Enter sends OK even when the button is grey.
    void OnOK() override;

private:
    void enableControls();

    CTheDocument *m_document;
    int m_choice = -1;
    CString m_name;
    CString m_rename;
    int m_move = 0;
    CString m_setId;
    OrderSetList m_sets;
};
