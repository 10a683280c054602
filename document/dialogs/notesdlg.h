#pragma once
// CNotesDlg (dialog 742): a job's notes in a multi-line text box, editable or read-only. Read-only
// it has no OK button and ignores typing; Cancel or Escape closes it.
#include "platform/ui/dialogs/dialog.h"

class QPlainTextEdit;

class CNotesDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 742;
    static constexpr UINT IDC_NOTES = 3649;

    CNotesDlg(const CString &notes, bool editable, QWidget *parent);

    // The text, as edited once DoModal answered IDOK.
    CString m_notes;

    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    // Read-only, Enter (the hidden OK) does nothing: only Cancel closes it.
    void OnOK() override;

private:
    bool m_editable;
};
