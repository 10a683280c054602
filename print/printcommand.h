#pragma once
// The document's Print command over the job's group pages, and its Print setup command. Print asks
// the print dialog which groups, versions and copies to print, sorts the chosen group pages by their
// folder path and prints them through one print output behind the progress dialog, in one job or
// one job per group. Main thread only.
#include "platform/text/cstring.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class CPage;
class CPrintTo;
class CTheDocument;

// What a print run takes after the dialog: the chosen copies by version name of a group page (empty
// when it is not chosen), the page of a group page's version and the output.
struct GroupPrintRun {
    std::function<std::map<CString, int>(const CString &groupPage)> selection;
    // Default: the group page of that version.
    std::function<std::unique_ptr<CPage>(const CString &groupPage, LONG version)> makePage;
    // Default: the output of the print settings.
    std::function<std::unique_ptr<CPrintTo>()> makeOutput;
};

// The Print command: PrePrintEvent, the print dialog and, after OK, the run.
void RunPrintCommand(CTheDocument &document);
// The run after the dialog: "Nothing to print" when no group page is chosen, else every chosen
// version of every chosen group page, sorted, then PostPrintEvent. The first failure is shown
// once; a cancelled run shows nothing.
void PrintGroupPages(CTheDocument &document, const GroupPrintRun &run);
// Shell sort of group page keys by their folder paths, compared by the locale without regard to
// case; equal paths are never swapped.
void SortGroupPages(CTheDocument &document, std::vector<CString> &keys);
// The Print setup command: the print setup dialog over the main window.
void RunPrintSetupCommand(CTheDocument &document);
