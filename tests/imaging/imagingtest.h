#pragma once
// The base fixture of every imaging test: the component is registered, and after each test no object
// of it is left alive and no interface is left hidden.
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

// The application object that printers, fonts and windows need, made on first use unless one exists.
inline void EnsureGuiApplication()
{
    static int argc = 1;
    static char name[] = "test_imaging";
    static char *argv[] = {name, nullptr};
    static QApplication *app = QCoreApplication::instance() ? nullptr : new QApplication(argc, argv);
    (void)app;
}

class ImagingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    void TearDown() override
    {
        imaging::testing::ShowAllInterfaces();
        EXPECT_EQ(imaging::testing::LiveObjects(), 0) << "objects of the component left alive";
    }
};
