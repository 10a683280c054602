#pragma once
// The flow every report command shares, from the report options to the printed report.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <functional>
#include <memory>

class CReportGenerator;
class CTheDocument;

// Makes the report of a command from the folder field its options name (empty: folders by name).
using ReportMaker = std::function<std::unique_ptr<CReportGenerator>(const CString &folderField)>;

// Raises the pre-print event and shows the report options of `kind` with `options` (the dialog's
// option bits) over the main window. After OK, with the wait cursor, it prints the report that
// `make` builds on a copy of the report printer turned to `orientation` (DMORIENT_PORTRAIT or
// DMORIENT_LANDSCAPE), fetching the driver's defaults when the printer has no settings; the
// document is named after the job, " - " and `title`. Cancel, or a printer that gives no settings,
// ends it without a message; the report's own failures show as Print shows them.
void RunReportCommand(CTheDocument &document, int kind, int options, SHORT orientation, const CString &title,
                      const ReportMaker &make);
