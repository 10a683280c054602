#pragma once
// The printers the print tests share: a photo printer with standard and own paper sizes, and the
// fixture that installs them with a private settings folder and a widget application.
#include "tests/platform/fakeprinters.h"
#include "tests/platform/settingsfixture.h"

#include <QApplication>

// Paper codes: two standard sizes and three the photo printer names itself.
constexpr WORD kLetter = 1;
constexpr WORD kA4 = 9;
constexpr WORD k4x6 = 300;
constexpr WORD k6x4 = 301;
constexpr WORD k8x10 = 302;

inline LONG Tenths(double inches)
{
    return LONG(inches * 254 + 0.5);
}

class PrintTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        static int argc = 1;
        static char name[] = "test_print";
        static char *argv[] = {name, nullptr};
        if (!qApp)
            new QApplication(argc, argv);
        FakePrinter photo;
        photo.codes = {kLetter, kA4, k4x6, k6x4, k8x10};
        photo.sizes = {CSize(Tenths(8.5), Tenths(11)), CSize(2100, 2970), CSize(Tenths(4), Tenths(6)),
                       CSize(Tenths(6), Tenths(4)), CSize(Tenths(8), Tenths(10))};
        photo.defaults = FakePaperSettings(kA4, DMORIENT_PORTRAIT);
        backend.printers["Photo"] = photo;
    }

    FakePrinter &photo() { return backend.printers["Photo"]; }

    FakePrinterBackend backend;
    ScopedPrinterBackend installed{&backend};
};
