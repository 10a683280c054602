#pragma once
// CPrintSetupDlg (dialog 180 "Print setup"): where and how pages print. The destination (the job-file
// destination shows but cannot be chosen), the printer and its driver settings, the destination's
// colour profile, paper, alignment, mirror, cut marks, backprint text, the cutter, the index line
// (whether it prints, and its setup), printing to files and file names. The enabling follows the
// destination and the printer choice. OK refuses an empty profile while colour management is on (not
// for PDF), then writes the settings into CPrint; Cancel changes nothing there (the bitmap, cutter and
// index-line setups it opens keep what they store).
#include "controls/widgets/menulist.h"
#include "platform/ui/dialogs/dialog.h"
#include "print/printerchoice.h"

#include <vector>

class QComboBox;

class CPrintSetupDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 180;
    static constexpr UINT IDC_PRINTER = 2401;
    static constexpr UINT IDC_JOB_FILE = 2402; // heads the destination radios 2402, 2401, 2439, 2456
    static constexpr UINT IDC_PRINTER_NAME = 2403;
    static constexpr UINT IDC_PROPERTIES = 2404;
    static constexpr UINT IDC_BEST_SIZE = 2406;
    static constexpr UINT IDC_CUSTOM_ONLY = 2407;
    static constexpr UINT IDC_TO_FILE = 2408;
    static constexpr UINT IDC_INDIVIDUAL_FILES = 2409;
    static constexpr UINT IDC_ALIGN = 2410;
    static constexpr UINT IDC_FORMAT_LABEL = 2413;
    static constexpr UINT IDC_PREFIX = 2414;
    static constexpr UINT IDC_EXTENSION = 2415;
    static constexpr UINT IDC_SEPARATE_PAGES = 2438;
    static constexpr UINT IDC_BITMAP = 2439;
    static constexpr UINT IDC_BITMAP_SETUP = 2440;
    static constexpr UINT IDC_PDF = 2456;
    static constexpr UINT IDC_MIRROR = 2457;
    static constexpr UINT IDC_BACKPRINT = 2458;
    static constexpr UINT IDC_INDEX_LINE = 2459;
    static constexpr UINT IDC_INDEX_LINE_SETUP = 2460;
    static constexpr UINT IDC_CUT_TO_SIZE = 3203;
    static constexpr UINT IDC_CUT_MARKS = 3204;
    static constexpr UINT IDC_NAME_USE = 3205;
    static constexpr UINT IDC_DEFAULT_SIZE = 3206; // heads the paper radios 3206, 2406, 3203
    static constexpr UINT IDC_PDF_DPI = 3212;
    static constexpr UINT IDC_PROFILE_BROWSE = 3282;
    static constexpr UINT IDC_PROFILE = 3312;
    static constexpr UINT IDC_FILE_COPIES = 3473;
    static constexpr UINT IDC_CUTTER = 3753;
    static constexpr UINT IDC_CUTTER_SETUP = 3754;

    // Destinations (the radio index).
    enum Destination { kJobFile, kPrinter, kBitmap, kPdf };
    // Paper choices (the radio index, stored as "PickBestSize").
    enum Paper { kDefaultSize, kBestSize, kCutToSize };

    explicit CPrintSetupDlg(QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

    // The printer entries of the list, in its order (sorted by name without regard to case).
    const std::vector<PrinterChoice> &PrinterEntries() const { return m_entries; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    void fillPrinters();
    QComboBox *printerList() const;
    // The selected entry; null when no printer is selected.
    PrinterChoice *selectedPrinter();
    int destination() const;
    bool isChecked(UINT id) const;
    // The profile edit shows the profile of the destination.
    void showProfile();
    // Enables the controls the destination and the printer choice allow.
    void applyEnabling();
    void onProperties();
    void onBitmapSetup();
    void onProfileBrowse();

    std::vector<PrinterChoice> m_entries;
    CMenuList m_nameUse;
    bool m_colorManagement = false;
    // The profiles of the job file, bitmap and PDF destinations.
    CString m_jobFileProfile, m_bitmapProfile, m_pdfProfile;
    int m_destination = kPrinter;
    int m_pdfDpi = 300;
    int m_toFile = 0;
    int m_individualFiles = 0;
    int m_separatePages = 0;
    int m_paper = kDefaultSize;
    int m_customOnly = 0;
    int m_align = 0;
    int m_mirror = 0;
    int m_cutMarks = 0;
    CString m_backprint;
    int m_cutter = 0;
    int m_indexLine = 0;
    int m_fileCopies = 0;
    CString m_prefix;
    CString m_extension;
    int m_nameUseValue = 2;
};

// The file-name extension of a bitmap format code: 3 "tif", 4 "tga", 6 "bmp", 10 "jpg", 75 "png";
// empty for any other.
CString BitmapFormatExtension(int format);
