// Registering a control class once: the first maker stays for the class, under any case of its
// name, and a maker a test put in its place is not replaced by a later registration.
#include "platform/ui/dialogs/controlclass.h"

#include "tests/platform/ui/uitest.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <memory>

namespace {

// A maker of labels named `name`.
ui::ControlFactory::Maker labelMaker(const char *name)
{
    return [name](QWidget *parent) -> QWidget * {
        auto *label = new QLabel(parent);
        label->setObjectName(name);
        return label;
    };
}

// The object name of a control the factory makes for `className`; empty when it makes none.
QString madeBy(const CString &className)
{
    const std::unique_ptr<QWidget> control(ui::ControlFactory::Make(className, nullptr));
    return control ? control->objectName() : QString();
}

TEST(ControlClass, TheFirstMakerOfAClassStays)
{
    uitest::App();
    const CString name("TestOnceClass");
    EXPECT_TRUE(ui::RegisterControlClassOnce(name, labelMaker("first")));
    EXPECT_TRUE(ui::RegisterControlClassOnce(CString("testonceCLASS"), labelMaker("second")));
    EXPECT_EQ(madeBy(name), QString("first"));

    // A test's own maker, put in place through the factory, is not undone by the class registering.
    const ui::ControlFactory::Maker previous = ui::ControlFactory::Register(name, labelMaker("test's"));
    EXPECT_TRUE(ui::RegisterControlClassOnce(name, labelMaker("third")));
    EXPECT_EQ(madeBy(name), QString("test's"));
    ui::ControlFactory::Register(name, previous);
    EXPECT_EQ(madeBy(name), QString("first"));
}

TEST(ControlClass, ClassesRegisterApart)
{
    uitest::App();
    EXPECT_TRUE(ui::RegisterControlClassOnce(CString("TestOnceA"), labelMaker("a")));
    EXPECT_TRUE(ui::RegisterControlClassOnce(CString("TestOnceB"), labelMaker("b")));
    EXPECT_EQ(madeBy(CString("TestOnceA")), QString("a"));
    EXPECT_EQ(madeBy(CString("TestOnceB")), QString("b"));
}

} // namespace
