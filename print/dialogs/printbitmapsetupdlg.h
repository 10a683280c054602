#pragma once
// CPrintBitmapSetupDlg (dialog 636 "Print Bitmap Setup"): how pages are written as bitmap files:
// resolution, file format, quarter turns, the look-up table (with its editor) and sharpening. It
// edits CPrint directly: OK refuses a resolution that is not above 0 (focus on the box, a beep),
// then stores every value, the sharpening's kernel and strength also while sharpening is off;
// Cancel stores nothing.
#include "controls/widgets/menulist.h"
#include "platform/ui/dialogs/dialog.h"

#include <vector>

class CPrintBitmapSetupDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 636;
    static constexpr UINT IDC_LUT = 2419;
    static constexpr UINT IDC_LUT_EDIT = 2420;
    static constexpr UINT IDC_SHARPEN = 2435;
    static constexpr UINT IDC_KERNEL = 2436;
    static constexpr UINT IDC_STRENGTH = 2437;
    static constexpr UINT IDC_DPI = 3212;
    static constexpr UINT IDC_FORMAT = 3213;
    static constexpr UINT IDC_ROTATE_0 = 3369; // heads the rotation radios 3369 to 3372
    static constexpr UINT IDC_ROTATE_270 = 3372;

    explicit CPrintBitmapSetupDlg(QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();
    CMenuList &Formats() { return m_formats; }
    CMenuList &Kernels() { return m_kernels; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    // "[none]" and the LUT list's names; selects the last entry whose id is `id` exactly, else "[none]".
    void fillLuts(const CString &id);
    void enableSharpening();
    void onLutEditor();

    CMenuList m_formats;
    CMenuList m_kernels;
    std::vector<CString> m_lutIds; // by list index; empty for "[none]"
    int m_dpi = 0;
    int m_format = 0;
    int m_rotate = 0;
    int m_lut = 0;
    int m_sharpen = 0;
    int m_kernel = 0;
    int m_strength = 0;
};
