#pragma once
// CFileSendSetupDlg (dialog 827, "File Send Setup"): the send command asks first which images go
// along (all linked images, only those in use, none) and whether the offer goes along. OK writes the
// choice to the file-send settings; Cancel leaves them as they were.
#include "platform/ui/dialogs/dialog.h"

class CFileSendSetupDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 827;
    static constexpr UINT IDC_SEND_ALL_IMAGES = 4132;
    static constexpr UINT IDC_SEND_IMAGES_IN_USE = 4133;
    static constexpr UINT IDC_SEND_NO_IMAGES = 4134;
    static constexpr UINT IDC_SEND_OFFER = 4109;

    explicit CFileSendSetupDlg(QWidget *owner);

    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    int m_images = -1; // radio index
    int m_offer = 0;
};
