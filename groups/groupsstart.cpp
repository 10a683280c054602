/*
 * Calls the four registration functions of the groups layer in turn, the export before the three
 * frames.
 */
#include "groups/groupsstart.h"

#include "groups/form/groupformframe.h"
#include "groups/images/groupimagesframe.h"
#include "groups/names/groupnamesexport.h"
#include "groups/names/groupnamesframe.h"

void StartGroups()
{
    RegisterGroupNamesExport();
    RegisterGroupFormFrame();
    RegisterGroupNamesFrame();
    RegisterGroupImagesFrame();
}
