#include "groups/groupsstart.h"

#include "groups/groupformframe.h"
#include "groups/groupimagesframe.h"
#include "groups/groupnamesexport.h"
#include "groups/groupnamesframe.h"

void StartGroups()
{
    RegisterGroupNamesExport();
    RegisterGroupFormFrame();
    RegisterGroupNamesFrame();
    RegisterGroupImagesFrame();
}
