#pragma once
// CImagesFromDiskMaskedDlg (dialog 625 "Import From Disk Masked"): edits the file mask of the import
// from disk (folder, text before and after the image number, its digits, the extension, and the
// range of numbers) with an example name. OK stores the fields in the settings, the folder with a
// trailing separator; a range whose upper limit is below the lower one beeps and keeps the dialog
// open with the focus on the upper limit. Cancel stores nothing.
#include "images/importsettings.h"
#include "platform/ui/dialogs/dialog.h"

class CImagesFromDiskMaskedDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 625;
    static constexpr UINT IDC_PATH = 1804;
    static constexpr UINT IDC_BROWSE = 1805;
    static constexpr UINT IDC_PRE = 1704;
    static constexpr UINT IDC_WIDTH = 1705;
    static constexpr UINT IDC_POST = 1706;
    static constexpr UINT IDC_EXT = 1707;
    static constexpr UINT IDC_EXAMPLE = 1701;
    static constexpr UINT IDC_LOWEST = 1806;
    static constexpr UINT IDC_HIGHEST = 1807;

    CImagesFromDiskMaskedDlg(ImagesFromDiskSettings &settings, QWidget *parent);
    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    void updateExample();
    void browse();

    ImagesFromDiskSettings &m_settings;
    CString m_path, m_pre, m_post, m_ext;
    int m_width = 0;
    int m_lowest = 0;
    int m_highest = 0;
    bool m_loaded = false; // the fields' change notes of the first load are not the user's
};
