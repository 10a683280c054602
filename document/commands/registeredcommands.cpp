// CTheDocument, part: the commands whose bodies higher layers register by command id (print and
// print setup, the reports, the group names export, the online orders commands, the queue
// statistics).
#include "document/document.h"

#include "document/commands/documentcommands.h"

#include <map>

namespace {

std::map<UINT, CTheDocument::CommandBody> &commandBodies()
{
    static std::map<UINT, CTheDocument::CommandBody> installed;
    return installed;
}

} // namespace

CTheDocument::CommandBody CTheDocument::RegisterCommandBody(UINT id, CommandBody command)
{
    CommandBody previous = std::exchange(commandBodies()[id], std::move(command));
    if (!commandBodies()[id])
        commandBodies().erase(id);
    return previous;
}

bool CTheDocument::CanRunRegisteredCommand(UINT id)
{
    if (commandBodies().count(id) == 0)
        return false;
    if (id == doccmd::kPrintSetup)
        return true;
    return IsOpen() && (id != doccmd::kReportFolderOrders || IsDatabaseJob()) &&
           (id != doccmd::kExportOrders || GetImplementationKind() == kFileStoreKind);
}

void CTheDocument::OnRegisteredCommand(UINT id)
{
    RunCommand([this, id] {
        if (CanRunRegisteredCommand(id))
            commandBodies().at(id)(*this);
    });
}
