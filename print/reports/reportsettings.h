#pragma once
// The settings every printed report shares: the one printer reports go to, and per kind of report
// an extra text printed on every page (lines separated by tabs), the folder detail field that
// labels or orders its folders (empty: the folder's name) and whether each group starts a page. A
// kind missing from a map has no value there: readers take an empty text and no page break.
//
// Profile layout: the printer as PrinterChoice keeps it in "Report\Printer" with no key prefix;
// in "Report", per kind, <name>"Extra" and <name>"FolderField" (strings, deleted when empty) and
// <name>"PageBreak" (integer: 1 on, any other value off, absent no entry; kind 7 then defaults on).
#include "platform/text/cstring.h"
#include "print/printerchoice.h"

#include <map>

// The kinds of report, whose names form the profile keys.
enum ReportKind : int {
    kReportOrderStatistics = 0,
    kReportOrders = 1,
    kReportOrdersPackage = 2,
    kReportComments = 3,
    kReportGroupCount = 4,
    kReportGroupNames = 5,
    kReportGroupNamesCheck = 6,
    kReportCheckedDelivered = 7,
    kReportFolderOrders = 8,
    kReportUnphotographed = 9,
};
constexpr int kReportKindCount = 10;

// The name of a kind ("OrderStatistics" ... "Unphotographed"); empty outside 0 to 9.
CString ReportKindName(int kind);

struct CReportSettings {
    PrinterChoice printer;
    std::map<int, CString> extraTexts;
    std::map<int, CString> folderFields;
    std::map<int, bool> pageBreaks;

    // The kind's values, empty or false when it has none.
    CString GetExtraText(int kind) const;
    CString GetFolderField(int kind) const;
    bool GetPageBreak(int kind) const;
};

// The process's settings, made empty on first use.
CReportSettings &GetReportSettings();
// Reads every value from the profile: missing values give empty texts and no page-break entry,
// except the checked-and-delivered kind, whose page break is then on.
void LoadReportSettings();
// Writes every value to the profile: empty texts delete their values and a kind without a
// page-break entry writes none.
void SaveReportSettings();
