#pragma once
// CPropertiesDlg: the "File Properties" sheet, with which the job file store lets the user set the
// stored sizes of a job file's images. The caller fills the two sizes (KB), runs the sheet and,
// after OK, reads them back. Its one page, "Bitmap sizes" (CPropertiesSizesPpg), also has
// "Set as &default", which makes the preview size the program's default for new job files at once,
// whatever the sheet's end.
#include "platform/ui/dialogs/propertysheet.h"

#include <memory>
#include <vector>

namespace detail {
// The sheet's own pages, kept in a base before the sheet's so they outlive the sheet's destructor,
// which lets go of them.
struct OwnedPages {
    std::vector<std::unique_ptr<ui::PropertyPage>> m_ownedPages;
};
} // namespace detail

class CPropertiesDlg : private detail::OwnedPages, public ui::PropertySheet {
public:
    // A page of this sheet: it reaches the sizes through the sheet.
    class CMyPropertyPage : public ui::PropertyPage {
    public:
        CMyPropertyPage(const ui::DialogTemplate *tpl, CPropertiesDlg &sheet) : ui::PropertyPage(tpl), m_sheet(sheet) {}

    protected:
        CPropertiesDlg &m_sheet;
    };

    // Page set 0 has the "Bitmap sizes" page; any other set has no page.
    CPropertiesDlg(int pageSet, QWidget *parent = nullptr);

    // The size to which images imported and stored in the file are reduced; 0 keeps the original.
    int m_nStoredImageSize = 0; // KB
    // The stored size of the bitmap used for previewing.
    int m_nPreviewSize = 0; // KB
};

// Control ids of the "Bitmap sizes" page (dialog 182).
constexpr UINT IDD_PROPERTIES_SIZES = 182;
constexpr UINT IDC_KEEP_ORIGINAL_SIZE = 1403;
constexpr UINT IDC_ADJUST_SIZE = 1404;
constexpr UINT IDC_STORED_SIZE = 1405;
constexpr UINT IDC_PREVIEW_SIZE = 1406;
constexpr UINT IDC_SET_AS_DEFAULT = 1407;

class CPropertiesSizesPpg : public CPropertiesDlg::CMyPropertyPage {
public:
    explicit CPropertiesSizesPpg(CPropertiesDlg &sheet);

protected:
    // Shows the sizes (4096 in the stored-size edit when the stored size is 0), reads the controls
    // back once and enables the stored-size edit only with "&adjust to:".
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    // The sizes go back to the sheet: the stored size is 0 with "keep &original size".
    void OnOK() override;

private:
    void enableStoredSize();
    // "Set as &default": the program's default preview size for new job files (bytes) at once.
    void setAsDefault();

    int m_adjust = 0; // radio index: 0 keep, 1 adjust
    int m_storedSize = 0;
    int m_previewSize = 0;
};
