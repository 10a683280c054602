/*
 * Lets the user choose which images go with a job and whether the offer does, copying the choice
 * from the shared settings into dialog members at the start and back on OK.
 */
#include "print/filesend/filesendsetupdlg.h"

#include "platform/ui/dialogs/dataexchange.h"
#include "print/filesend/filesendsettings.h"

const ui::DialogTemplate &CFileSendSetupDlg::Template()
{
    using K = ui::ControlKind;
    // WS_GROUP on the first radio and on the check box bounds the radio group. The order of the
    // three radios gives the index 0, 1 or 2 that is stored as IncludeImages, so moving one
    // changes the meaning of saved settings.
    static const ui::DialogTemplate tpl{
        IDD,
        CString("File Send Setup"),
        186,
        94,
        CString("MS Shell Dlg"),
        8,
        false,
        true,
        {
            {UINT(-1), K::GroupBox, CString("Images"), 7, 7, 172, 52},
            {IDC_SEND_ALL_IMAGES, K::Radio, CString("Send &all images"), 15, 19, 150, 10, WS_TABSTOP | WS_GROUP},
            {IDC_SEND_IMAGES_IN_USE, K::Radio, CString("Only send images in &use"), 15, 31, 150, 10},
            {IDC_SEND_NO_IMAGES, K::Radio, CString("&Don't send any images"), 15, 43, 150, 10},
            {IDC_SEND_OFFER, K::CheckBox, CString("Send &offer"), 15, 63, 100, 10, WS_TABSTOP | WS_GROUP},
            {IDOK, K::DefPushButton, CString("OK"), 75, 75, 50, 14, WS_TABSTOP},
            {IDCANCEL, K::PushButton, CString("Cancel"), 129, 75, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

CFileSendSetupDlg::CFileSendSetupDlg(QWidget *owner) : ui::Dialog(&Template(), owner) {}

bool CFileSendSetupDlg::OnInitDialog()
{
    const FileSendValues &settings = GetFileSendSettings();
    // The members are filled before the base call, which is what brings them into the controls.
    m_images = settings.IncludeImages;
    m_offer = settings.IncludeOffer ? 1 : 0;
    return ui::Dialog::OnInitDialog();
}

void CFileSendSetupDlg::DoDataExchange(ui::DataExchange &dx)
{
    ui::DDX_Radio(dx, IDC_SEND_ALL_IMAGES, m_images);
    ui::DDX_Check(dx, IDC_SEND_OFFER, m_offer);
}

void CFileSendSetupDlg::OnOK()
{
    // If the exchange fails, the dialog stays open and the settings are untouched.
    if (!UpdateData(true))
        return;
    FileSendValues &settings = GetFileSendSettings();
    settings.IncludeImages = m_images;
    settings.IncludeOffer = m_offer != 0;
    EndDialog(IDOK);
}
