#pragma once
// The QApplication that tests of windows need, made on first use. False when another kind of
// application object already exists (the test should then skip).
#include <QApplication>

inline bool EnsureWidgetApplication()
{
    static int argc = 1;
    static char name[] = "test_foundation";
    static char *argv[] = {name, nullptr};
    static QApplication *app = qApp ? nullptr : new QApplication(argc, argv);
    (void)app;
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr;
}
