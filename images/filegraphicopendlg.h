#pragma once
// CFileGraphicOpenDlg: the open dialog of the graphic dialog, with the panel 623 of the "Graphics"
// settings' reference options: open graphic files as a reference only, and then keep the file's
// actual path or search for it when required. The panel's options are stored when the dialog
// closes, whether or not the user pressed Open.
#include "platform/text/cstring.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/filedialog.h"

class CFileGraphicOpenDlg {
public:
    static constexpr UINT IDD_PANEL = 623;
    static constexpr UINT IDC_REFERENCE = 1827;
    static constexpr UINT IDC_KEEP_PATH = 3154;
    static constexpr UINT IDC_DISCARD_PATH = 3155;
    static constexpr UINT IDC_PATH_NOTE = 3156;

    CFileGraphicOpenDlg(const CString &title, const CString &initialFolder, QWidget *parent = nullptr);

    static const ui::DialogTemplate &PanelTemplate();

    // IDOK or IDCANCEL.
    int DoModal();
    CString GetPathName() const { return m_dialog.GetPathName(); }
    ui::FileDialog &GetFileDialog() { return m_dialog; }

private:
    // The panel: filled from the settings when the dialog opens, stored when it closes.
    class Panel : public ui::Dialog {
    public:
        Panel();

    protected:
        bool OnInitDialog() override;
        void DoDataExchange(ui::DataExchange &dx) override;

    private:
        void enablePathChoice();

        int m_reference = 0;
        int m_pathChoice = 0; // 0 remember, 1 discard
    };

    Panel m_panel;
    ui::FileDialog m_dialog;
};
