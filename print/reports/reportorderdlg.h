#pragma once
// CReportOrderDlg (dialog 691, "Report"): the options every printed report asks for before it
// prints: the report printer with its driver settings ("P&roperties"), the folder detail field
// that the report uses for folders ("[name]": the folder's name), and, where the report has them,
// an extra text for every page (shown one line a line, kept with tabs between the lines) and a page
// break per group. OK stores them in the report settings under the report's kind; Cancel changes
// nothing. Printer settings changed with Properties are kept per printer while the dialog is open.
#include "platform/ui/dialogs/dialog.h"
#include "print/printerchoice.h"

#include <map>

class CTheDocument;

class CReportOrderDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 691;
    static constexpr UINT IDC_PRINTER = 3354;
    static constexpr UINT IDC_PROPERTIES = 3355;
    static constexpr UINT IDC_EXTRA_TEXT = 3513;
    static constexpr UINT IDC_FOLDER_FIELD = 3514;
    static constexpr UINT IDC_PAGE_BREAK = 3515;
    // Option bits: the report has an extra text; it has a page-break option.
    static constexpr int kOptionExtraText = 1;
    static constexpr int kOptionPageBreak = 2;

    // For report `kind` (ReportKind) of the job open in `document`, which must outlive the dialog.
    CReportOrderDlg(CTheDocument *document, int kind, int options, QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    void fillPrinters();
    void fillFolderFields();
    // OK and Properties only while a printer is chosen.
    void enableForPrinter();
    void onProperties();

    CTheDocument *m_document;
    int m_kind;
    int m_options;
    CString m_printerName;
    CString m_extraText;
    int m_pageBreak = 0;
    std::map<CString, PrinterChoice> m_printers;
};
