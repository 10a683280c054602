// CTheDocument, part: the report commands, whose bodies the printing layer registers by command id.
#include "document/document.h"

#include "document/commands/documentcommands.h"

#include <map>

namespace {

std::map<UINT, CTheDocument::ReportCommand> &reportCommands()
{
    static std::map<UINT, CTheDocument::ReportCommand> installed;
    return installed;
}

} // namespace

CTheDocument::ReportCommand CTheDocument::RegisterReportCommand(UINT id, ReportCommand command)
{
    // operator[] adds an empty entry for a new id, so a first registration answers an empty
    // function.
    ReportCommand previous = std::exchange(reportCommands()[id], std::move(command));
    // An empty command removes its id: CanRunReport only counts entries, so one left behind would
    // enable a report with nothing to call.
    if (!reportCommands()[id])
        reportCommands().erase(id);
    return previous;
}

bool CTheDocument::CanRunReport(UINT id)
{
    return reportCommands().count(id) != 0 && IsOpen() && (id != doccmd::kReportFolderOrders || IsDatabaseJob());
}

void CTheDocument::OnReportCommand(UINT id)
{
    RunCommand([this, id] {
        // Checked again at run time, because at() throws for an id with no entry.
        if (CanRunReport(id))
            reportCommands().at(id)(*this);
    });
}
