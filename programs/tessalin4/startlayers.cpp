/*
 * Calls the start function of each layer above the application; a new layer's call belongs after
 * those of the layers below it.
 */
#include "programs/tessalin4/startlayers.h"

#include "details/detailsstart.h"
#include "groups/groupsstart.h"
#include "images/imagesstart.h"
#include "orders/ordersstart.h"
#include "packs/packsstart.h"
#include "print/printstart.h"
#include "render/renderstart.h"
#include "sql/sqlstart.h"

void StartLayersAboveApp()
{
    StartRender();
    StartImages();
    StartGroups();
    StartPacks();
    StartPrint();
    StartOrders();
    StartDetails();
    StartSql();
}
