#pragma once
// The application test with every subsystem started as the program's main starts them, so the main
// frame holds the real mode frames with their menus, keys and toolbars. Job files ("JobTypes" 1),
// with the new empty job that start-up makes.
#include "programs/tessalin4/startlayers.h"
#include "tests/app/apptest.h"

class ProgramTest : public AppTest {
protected:
    static void SetUpTestSuite()
    {
        AppTest::SetUpTestSuite();
        StartLayersAboveApp();
    }
};
