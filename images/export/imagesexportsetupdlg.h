#pragma once
// CImagesExportSetupDlg (dialog 173 "Images Export Setup"): the file-name rule and the picture
// options of the images export. OK checks every field and then writes all of them into the
// settings object in memory (nothing when a field fails its check: its message shows and the dialog
// stays open); Cancel changes nothing but what the LUT editor changed, which works on the
// settings' own list.
#include "controls/widgets/colourpicker.h"
#include "controls/widgets/menulist.h"
#include "images/exportsettings.h"
#include "platform/ui/dialogs/dialog.h"

#include <vector>

class CTheDocument;

class CImagesExportSetupDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 173;
    static constexpr UINT IDC_ORIGINAL = 1708;
    static constexpr UINT IDC_FORMAT = 1709;
    static constexpr UINT IDC_TEXT = 1710;
    static constexpr UINT IDC_TEMPLATE = 1711;
    static constexpr UINT IDC_PREFIX = 1704;
    static constexpr UINT IDC_WIDTH = 1705;
    static constexpr UINT IDC_SUFFIX = 1706;
    static constexpr UINT IDC_EXTENSION = 1707;
    static constexpr UINT IDC_EXAMPLE = 1701;
    static constexpr UINT IDC_TYPE = 1925;
    static constexpr UINT IDC_BITS_24 = 1926;
    static constexpr UINT IDC_BITS_8 = 1927;
    static constexpr UINT IDC_SAME_SIZE = 1928;
    static constexpr UINT IDC_TO_SIZE = 1929;
    static constexpr UINT IDC_SIZE_X = 1930;
    static constexpr UINT IDC_SIZE_Y = 1931;
    static constexpr UINT IDC_DPI = 1827;
    static constexpr UINT IDC_TRANSPARENCY = 3800;
    static constexpr UINT IDC_TRANSPARENCY_COLOUR = 3801;
    static constexpr UINT IDC_LUT = 1932;
    static constexpr UINT IDC_LUTS = 1933;
    static constexpr UINT IDC_SHARPEN = 1824;
    static constexpr UINT IDC_KERNEL = 1825;
    static constexpr UINT IDC_STRENGTH = 1826;

    CImagesExportSetupDlg(CTheDocument *document, QWidget *parent);
    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    // The file-name radio as the settings' choice and back: radio 0 original name, 1 numbered, 2 text.
    static int radioOfChoice(int choice);
    static int choiceOfRadio(int radio);
    void FillLutCombo(const CString &id);
    CString selectedLut() const;
    void EnableNameControls();
    void UpdateExample();
    void EnableOptions();
    void OnNameChoice();
    void OnLuts();

    ImagesExportSettings &m_settings;
    CMenuList m_kernels;
    ColourPicker m_colourPicker;
    std::vector<CString> m_lutIds; // the id of each LUT item after "[none]"
    int m_nameRadio = 1;
    CString m_template;
    CString m_prefix;
    CString m_suffix;
    CString m_extension;
    int m_width = 1;
    CString m_example;
    int m_bitsRadio = 0;
    int m_sizeRadio = 0;
    int m_sizeX = 0;
    int m_sizeY = 0;
    int m_dpi = 0;
    int m_transparency = 0;
    COLORREF m_transparencyColour = 0;
    int m_sharpen = 0;
    int m_kernel = 3;
    int m_strength = 0;
};
