#include "groups/groupsstart.h"

#include "groups/groupformframe.h"
#include "groups/groupnamesexport.h"

void StartGroups()
{
    RegisterGroupNamesExport();
    RegisterGroupFormFrame();
}
