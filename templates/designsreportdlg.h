#pragma once
// CDesignsReportDlg: the modal "Template Report" over a template holder's listing. Folder rows with
// their template rows (number, file name and description, type, key, issue); templates whose file
// name or key occurs more than once within one kind are marked "dup/id" or "dup/key". The list is
// filtered by a search text and two options row by row through posted WM_USER + 1 steps, so the
// dialog stays responsive; a new search cancels the steps still pending. Export writes the rows that
// pass the filter as a UTF-8 text file with a byte-order mark. A double click on a template row
// closes the dialog with OK and its path in m_strChosenPath.
//
// Grid rows keep: column-0 user value 0 on folder rows, 1 on template rows; column-4 user value 1
// on a row with an issue (for a folder row: one of its templates has one); the template's full path
// as row data.
#include "controls/grid/gridctrl.h"
#include "platform/ui/dialogs/dialog.h"

class CDesignSets;

constexpr UINT IDD_DESIGNS_REPORT = 837;
constexpr UINT IDC_REPORT_GRID = 4219;
constexpr UINT IDC_REPORT_SEARCH = 4220;
constexpr UINT IDC_REPORT_EXPORT = 4221;
constexpr UINT IDC_REPORT_FOLDERS_ONLY = 4222;
constexpr UINT IDC_REPORT_ISSUES_ONLY = 4224;
constexpr UINT IDC_REPORT_SUMMARY = 4225;

class CDesignsReportDlg : public ui::Dialog {
public:
    // One filter step: wParam the row, lParam the generation of the filter run it belongs to.
    static constexpr UINT WM_FILTER_STEP = WM_USER + 1;

    // `designs` (not owned) is listed as it is when the dialog opens; it is not watched after.
    explicit CDesignsReportDlg(const CDesignSets *designs, QWidget *parent = nullptr);

    // "P/layout", "P/item" ... for type codes 0 to 12; empty for others.
    static CString TypeText(int type);

    // The template path a double click chose; empty otherwise. Read after the dialog ended.
    CString m_strChosenPath;

    // Grid options, header titles, widths (called when the dialog opens).
    void SetUpGrid();
    // Fills the grid from the listing, marks duplicates, sets the summary.
    void BuildReport();
    // Whether the filter shows the row (folder rows are never searched).
    bool IsRowShown(int row) const;
    CGridCtrl &GetGrid() { return m_grid; }
    // Writes the rows from 1 that pass the filter, one line each: the texts of columns 1 to 3
    // quoted (quotes inside doubled) and column 4 plain, comma-separated; UTF-8 with a byte-order
    // mark, CRLF line ends. The file is written beside `path` and put in its place whole; a file
    // that cannot be written raises CMyException with the system's text and leaves `path` as it was.
    void ExportTo(const CString &path) const;
    // The generation of the filter run that steps belong to; a new run cancels the older ones.
    unsigned FilterGeneration() const { return m_generation; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onOptionClicked();
    void onSearchChanged();
    // Cancels pending steps and starts a new run at row 1.
    void restartFilter();
    void applyFilter(int row);
    void onGridDblClick(NMHDR &record, LRESULT &result);
    void onExport();

    CGridCtrl m_grid;
    CString m_strSearch;
    int m_bFoldersOnly = 0;
    int m_bIssuesOnly = 0;
    const CDesignSets *m_designs;
    bool m_checkKeys = true;
    CString m_searchKey;
    unsigned m_generation = 0;
};
