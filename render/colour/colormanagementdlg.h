#pragma once
// The "Color Management" sheet of the main frame's command 32826: the Basics page (colour
// management on or off, soft proofing, rendering intent), the Bitmaps page (the open job's bitmap
// colour space) and the Printer page (the current print output's profile). Each page is made when
// first shown; the sheet applies once, from the last page made.
#include "controls/options/propertiesdlg.h"
#include "platform/ui/dialogs/propertysheet.h"

class CColorManagementBitmapsPpg;
class CColorManagementPrinterPpg;
class CTheDocument;
class QWidget;
struct ColorManagementSettings;

constexpr UINT IDD_CM_BASICS = 656;
constexpr UINT IDC_CM_ENABLE = 3300;
constexpr UINT IDC_CM_FAITHFUL = 3301;
constexpr UINT IDC_CM_SOFT_PROOF = 3302;
constexpr UINT IDC_CM_INTENT = 3303;

class CColorManagementBasicsPpg : public ui::PropertyPage {
public:
    CColorManagementBasicsPpg();

    int enable = 0;    // the check state
    int softProof = 0; // non-zero: soft proofing
    int intent = -1;   // ICC numbering; -1 none

protected:
    bool OnInitDialog() override;
    bool OnApply() override;

private:
    void enableChoices();
};

class CColorManagementDlg : private detail::OwnedPages, public ui::PropertySheet {
public:
    static constexpr int kBasicsPage = 0;
    static constexpr int kBitmapsPage = 1;
    static constexpr int kPrinterPage = 2;

    // `document` may be null (no job).
    CColorManagementDlg(ColorManagementSettings &settings, QWidget *parent, CTheDocument *document);

    // The Basics page from the settings, the Bitmaps page from the job, the Printer page from the
    // registered print settings, then the sheet.
    int DoModal() override;
    // The sheet-wide apply of the page `pageIndex`; false keeps the sheet open.
    bool ApplyAll(int pageIndex);

    CColorManagementBasicsPpg &basics;
    CColorManagementBitmapsPpg &bitmaps;
    CColorManagementPrinterPpg &printer;

private:
    ColorManagementSettings &m_settings;
    CTheDocument *m_document;
};

// Runs the sheet modally; true when it ended with OK.
bool ShowColorManagementDialog(ColorManagementSettings &settings, QWidget *parent, CTheDocument *document);
