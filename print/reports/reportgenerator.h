#pragma once
// CReportGenerator prints one tabular report straight to a printer: the title and every-page text
// at the top of each page, the column headers under them, then the rows, group by group when the
// report is grouped (a group's title repeated with "(Continued)" on the pages that continue it),
// with integer and currency columns added up into group and grand totals. Text that does not fit
// its cell is drawn smaller, from 10 pt down to 6 pt; yes/no values are check boxes.
//
// A report derives from it, adds its columns and texts, and hands it the data through NextGroup,
// GetGroupTitle, NextRow and GetRow, which only Print calls. The page sits 15 mm in from every
// edge of the paper; the columns share its width by weight with 5 mm between them, the last one
// ending at the right margin.
#include "platform/text/cstring.h"
#include "platform/com/variant.h"

#include <memory>
#include <vector>

class PrinterChoice;

class CReportGenerator {
public:
    // A column: its header, its share of the width (at least 1) and the VARIANT type its values
    // are formatted, aligned and added up by (VT_I4, VT_CY, VT_DATE, VT_BSTR, VT_BOOL). Left edge
    // and width are in device units, set when printing starts.
    struct Column {
        CString title;
        int weight = 1;
        VARTYPE type = VT_BSTR;
        int left = 0;
        int width = 0;
    };

    // The four choices are fixed for the report's life: rows come in titled groups; every group
    // starts a page; a totals row follows each group; a totals row ends the report.
    CReportGenerator(bool grouped, bool pageBreakPerGroup, bool groupTotals, bool grandTotals);
    virtual ~CReportGenerator();
    CReportGenerator(const CReportGenerator &) = delete;
    CReportGenerator &operator=(const CReportGenerator &) = delete;

    // Appends a column on the right; a weight below 1 raises CMyException E_INVALIDARG.
    void AddColumn(const CString &title, int weight, VARTYPE type);
    // The title at the top of every page.
    void SetTitle(const CString &title);
    // The text under the title on every page, its lines separated by tabs.
    void SetHeaderText(const CString &text);

    // Prints the whole report as one document named `documentName` on the printer with its
    // settings (none: the printer's defaults). A printer that cannot be opened shows "Cannot open
    // printer"; any later failure (the document, a page, the report's own data) drops the document
    // and shows one error box with the system's text for it. Answers whether the printer took the
    // document; a report without rows and without grand totals ends its document without a page
    // (true), and nothing reaches the printer.
    bool Print(const PrinterChoice &printer, const CString &documentName);

    // The columns with the layout of the last print.
    const std::vector<Column> &GetColumns() const;
    // The fonts made so far; each size and style is made once.
    int GetFontsMade() const;

protected:
    // Moves to the next group; false when there is none (the default, for ungrouped reports).
    virtual bool NextGroup();
    // Moves to the next row of the current group, or of the report when it is not grouped; false
    // when there is none.
    virtual bool NextRow() = 0;
    // The current group's title; false fails the print (the default).
    virtual bool GetGroupTitle(CString &title);
    // Fills one value per column (all empty when called) for the current row; false fails the
    // print.
    virtual bool GetRow(std::vector<Variant> &values) = 0;

private:
    class DATA;
    std::unique_ptr<DATA> d;
};
