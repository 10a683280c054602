// The group names export command of the document's command map, whose body the groups layer
// registers at start-up.
#include "document/document.h"

#include "platform/ui/winapp.h"

#include <utility>

namespace {

CTheDocument::GroupNamesExport &groupNamesExport()
{
    static CTheDocument::GroupNamesExport installed;
    return installed;
}

} // namespace

CTheDocument::GroupNamesExport CTheDocument::RegisterGroupNamesExport(GroupNamesExport command)
{
    return std::exchange(groupNamesExport(), std::move(command));
}

void CTheDocument::OnGroupNamesExport()
{
    RunCommand([this] {
        if (const GroupNamesExport &command = groupNamesExport())
            command(ui::AfxGetMainWnd(), *this);
    });
}
