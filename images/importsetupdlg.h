#pragma once
// The import setup dialogs: what is done to every imported picture (a quarter turn, mirrors, a
// look-up table, sharpening). CImagesFromDiskSetupDlg (dialog 169 "Images From Disk Setup") also
// chooses whether only a preview is imported and whether the original's path is kept;
// CImagesFromHotSetupDlg (dialog 506 "Images From Hot Source Setup") edits the hot source's
// settings. OK writes the settings object in memory (the settings pass saves it at exit); Cancel
// changes nothing but what the LUT editor changed, which works on the settings' own list.
#include "controls/widgets/menulist.h"
#include "images/importsettings.h"
#include "platform/ui/dialogs/dialog.h"

#include <vector>

class CImagesImportSetupDlg : public ui::Dialog {
public:
    static constexpr UINT IDC_ROTATE_0 = 1622;
    static constexpr UINT IDC_ROTATE_90 = 1623;
    static constexpr UINT IDC_ROTATE_180 = 1625;
    static constexpr UINT IDC_ROTATE_270 = 1624;
    static constexpr UINT IDC_FLIP_VERTICAL = 1702;
    static constexpr UINT IDC_FLIP_HORIZONTAL = 1703;
    static constexpr UINT IDC_LUT = 1813;
    static constexpr UINT IDC_LUT_EDIT = 1814;
    static constexpr UINT IDC_SHARPEN = 1824;
    static constexpr UINT IDC_KERNEL = 1825;
    static constexpr UINT IDC_STRENGTH = 1826;

    // The settings a setup dialog edits, members of one settings object.
    struct Values {
        int &Rotate;
        bool &FlipVertical;
        bool &FlipHorizontal;
        CString &LUT;
        LUTList &LutList;
        SharpenValues &Sharpen;
    };

protected:
    CImagesImportSetupDlg(const ui::DialogTemplate &tpl, const Values &values, QWidget *parent);

    // The rows of the controls both dialogs have, from `top` (dialog units) down; `width` of the
    // dialog.
    static std::vector<ui::ControlRow> CommonRows(int top, int width);

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    // Writes the common values and the dialog's own (SaveOwn), then closes.
    void OnOK() override;
    virtual void SaveOwn() {}

private:
    // Fills the LUT list ("[none]", then the names) and selects the entry with `id` (compared with
    // regard to case), else "[none]".
    void fillLuts(const CString &id);
    // The id of the selected LUT entry; empty for "[none]".
    CString selectedLut() const;
    void editLuts();
    void enableSharpen();

    Values m_values;
    CMenuList m_kernels;
    std::vector<CString> m_lutIds; // the id of each list item after "[none]"
    int m_rotate = 0;
    int m_flipVertical = 0;
    int m_flipHorizontal = 0;
    int m_sharpen = 0;
    int m_kernel = 0;
    int m_strength = 0;
};

class CImagesFromDiskSetupDlg : public CImagesImportSetupDlg {
public:
    static constexpr UINT IDD = 169;
    static constexpr UINT IDC_REFERENCE = 1827;
    static constexpr UINT IDC_KEEP_PATH = 3154;
    static constexpr UINT IDC_DISCARD_PATH = 3155;
    static constexpr UINT IDC_SEARCH_NOTE = 3156;

    // `databaseJob`: the job is a database job, which always imports previews only.
    CImagesFromDiskSetupDlg(ImagesFromDiskSettings &settings, bool databaseJob, QWidget *parent);
    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void SaveOwn() override;

private:
    void enablePaths();

    ImagesFromDiskSettings &m_settings;
    bool m_databaseJob;
    int m_reference = 0;
    int m_path = 0; // 0 keep the path, 1 discard it
};

class CImagesFromHotSetupDlg : public CImagesImportSetupDlg {
public:
    static constexpr UINT IDD = 506;

    CImagesFromHotSetupDlg(ImagesFromHotSettings &settings, QWidget *parent);
    static const ui::DialogTemplate &Template();
};
