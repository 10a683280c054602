#pragma once
// CZKRCutterSetupDlg (dialog 764): the ZKR cutter's settings: the folder of the batch files (with a
// folder browser), the range of batch numbers and the next one, the bar code's side and the four
// envelope-text lines. OK checks the numbers, in order, and keeps the dialog open on the first that
// fails, its message shown and its edit focused; Cancel changes nothing.
#include "platform/ui/dialogs/dialog.h"
#include "print/cutter/zkrcutter.h"

class CZKRCutterSetupDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 764;
    static constexpr UINT IDC_PATH = 3755;
    static constexpr UINT IDC_BROWSE = 3756;
    static constexpr UINT IDC_OTHER_SIDE = 3758;
    static constexpr UINT IDC_FROM = 3759;
    static constexpr UINT IDC_TO = 3760;
    static constexpr UINT IDC_NEXT = 3761;
    static constexpr UINT IDC_LINE1 = 3767; // to 3770
    // The range batch numbers must stay in.
    static constexpr UINT kLowestBatch = 32767;
    static constexpr UINT kHighestBatch = 65530;

    // Edits `settings`, which must outlive the dialog.
    CZKRCutterSetupDlg(CZKRCutter::Settings &settings, QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    // Shows the message of a failed check and focuses `id`; false.
    bool refuse(const CString &message, UINT id);

    CZKRCutter::Settings &m_settings;
    CString m_path;
    UINT m_from = 0;
    UINT m_to = 0;
    UINT m_next = 0;
    int m_otherSide = 0;
    std::array<CString, 4> m_lines;
};
