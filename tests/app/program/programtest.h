#pragma once
// The application test with every subsystem started as the program's main starts them, so the main
// frame holds the real mode frames with their menus, keys and toolbars. Job files ("JobTypes" 1),
// with the new empty job that start-up makes.
#include "details/detailsstart.h"
#include "groups/groupsstart.h"
#include "images/imagesstart.h"
#include "orders/ordersstart.h"
#include "packs/packsstart.h"
#include "print/printstart.h"
#include "render/renderstart.h"
#include "tests/app/apptest.h"

class ProgramTest : public AppTest {
protected:
    static void SetUpTestSuite()
    {
        AppTest::SetUpTestSuite();
        StartRender();
        StartImages();
        StartGroups();
        StartPacks();
        StartPrint();
        StartOrders();
        StartDetails();
    }
};
