#pragma once
// CFileMergeSetupDlg (dialog 782): edits the merge options. Four radio groups (how details of
// existing objects take the merged ones, which images become primary, how the default pre-order
// set's pre-orders are combined, and whether they go to a set named in the edit box beside) and the
// set-name edit, enabled only while the named set is chosen. OK stores the controls in the options;
// Cancel changes nothing.
#include "platform/ui/dialogs/dialog.h"

class CFileMergeSetupDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 782;
    static constexpr UINT IDC_DETAILS_MODE = 3129;   // heads 3129..3132, values 0 to 3
    static constexpr UINT IDC_PRIMARY_MODE = 3395;   // heads 3395..3397
    static constexpr UINT IDC_PRE_ORDER_MODE = 3398; // heads 3398, 3399, 3400, 3410, values 0 to 3
    static constexpr UINT IDC_SET_NAME = 3411;
    static constexpr UINT IDC_DEFAULT_SET = 3412; // heads 3412, 3413; value 1: the named set
    static constexpr UINT IDC_NAMED_SET = 3413;

    explicit CFileMergeSetupDlg(QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

protected:
    // Loads the options; an empty set name shows today's date in the user's short date format.
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    void enableSetName();

    int m_detailsMode = -1;
    int m_primaryImageMode = -1;
    int m_preOrderSetMode = -1;
    int m_namedSet = 0;
    CString m_setName;
};
