/*
 * Exercises a colour picker button, the palette it opens and its exchange with a dialog variable.
 * The tests ask the palette for a cell's rectangle, send mouse events to its centre and then read
 * the result from the picker, not from the palette. The system colour dialog is answered by a
 * scripted prompter, which also counts the dialogs. The last test checks the real look on screen.
 */
#include "controls/widgets/colourpicker.h"

#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialog.h"
#include "tests/controls/controlshots.h"
#include "tests/platform/ui/screenshotcheck.h"
#include "tests/platform/ui/uitest.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <set>

namespace {

CPoint centre(const CRect &rect)
{
    return CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// Ties the template's push button to the picker: the exchange function finds the control to
// replace by this id.
constexpr UINT kId = 1311;

// sendEvent returns after the widget has handled the event, so the outcome can be checked right
// after the call. The widget must survive the press, since the release goes to it too.
void click(QWidget *widget, const CRect &where)
{
    const QPoint at(centre(where).x, centre(where).y);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
    }
}

TEST(ColourPicker, PaletteHasDistinctNamedColours)
{
    const auto &palette = ColourPicker::Palette();
    EXPECT_EQ(palette.size() % 8, 0u);
    // Sets drop duplicates, so a set as large as the palette proves that no colour or name occurs
    // twice.
    std::set<COLORREF> colours;
    std::set<std::string> names;
    for (const auto &entry : palette) {
        colours.insert(entry.colour);
        names.insert(entry.name);
        // The automatic choice shares the COLORREF type with real colours. An entry with the same
        // value could not be told apart from it.
        EXPECT_NE(entry.colour, ColourPicker::kAutomatic);
    }
    EXPECT_EQ(colours.size(), palette.size());
    EXPECT_EQ(names.size(), palette.size());
    EXPECT_EQ(palette.front().colour, RGB(0, 0, 0));
}

// Each way the palette ends, starting from a red picker.
TEST(ColourPicker, ChoicesFromThePalette)
{
    uitest::AppReady app;
    uitest::ScriptedPrompter prompter;
    const COLORREF red = RGB(255, 0, 0);
    struct Case {
        const char *what;
        std::function<void(ColourPopup &)> act;
        // Plays the user in the colour dialog. When null, the dialog still opens and is counted
        // but changes nothing, which is how the cancelled case works.
        std::function<int(QDialog &)> colourDialog;
        COLORREF expected;
        int dialogs;
    };
    // CellRect takes palette indices from 0 up, and two negative ones for the extra entries: -1 is
    // Automatic and -2 is More Colors.
    const Case cases[] = {
        {"Automatic", [](ColourPopup &p) { click(&p, p.CellRect(-1)); }, nullptr, ColourPicker::kAutomatic, 0},
        {"a palette cell", [](ColourPopup &p) { click(&p, p.CellRect(34)); }, nullptr,
         ColourPicker::Palette()[34].colour, 0},
        {"More Colors... accepted", [](ColourPopup &p) { click(&p, p.CellRect(-2)); },
         [](QDialog &d) {
             // The cast is unchecked, so this handler is only valid where the picker opens a
             // QColorDialog.
             auto &colours = static_cast<QColorDialog &>(d);
             EXPECT_EQ(colours.currentColor(), QColor(255, 0, 0)) << "starts at the picker's colour";
             colours.setCurrentColor(QColor(10, 20, 30));
             colours.accept();
             return int(QDialog::Accepted);
         },
         RGB(10, 20, 30), 1},
        {"More Colors... cancelled", [](ColourPopup &p) { click(&p, p.CellRect(-2)); }, nullptr, red, 1},
        {"Escape", [](ColourPopup &p) { QTest::keyClick(&p, Qt::Key_Escape); }, nullptr, red, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The prompter is shared by all the cases and its count adds up, so it starts again at
        // zero for each.
        prompter.dialogs = 0;
        prompter.onDialog = c.colourDialog;
        ColourPicker picker;
        picker.SetColour(red);
        picker.resize(60, 22);
        picker.show();
        picker.OpenPopup();
        ColourPopup *popup = picker.GetPopup();
        ASSERT_NE(popup, nullptr);
        // A QPointer turns null when its object is destroyed, which lets the test see the deletion
        // without touching a dead pointer.
        QPointer<ColourPopup> alive = popup;
        c.act(*popup);
        EXPECT_EQ(picker.GetColour(), c.expected);
        EXPECT_EQ(prompter.dialogs, c.dialogs);
        // The palette is deleted through a deferred delete event. No event loop runs here to
        // deliver it, so it is flushed by hand before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alive) << "the palette is gone";
    }
}

TEST(ColourPicker, DataExchangeBothWays)
{
    uitest::AppReady app;
    using K = ui::ControlKind;
    const ui::DialogTemplate tpl{1,
                                 CString(),
                                 120,
                                 40,
                                 CString("MS Shell Dlg 2"),
                                 8,
                                 true,
                                 false,
                                 {{kId, K::PushButton, CString(), 10, 10, 40, 14, WS_TABSTOP}}};
    ui::Dialog dialog(&tpl);
    // The controls must exist before the exchange, which looks up the one with kId.
    dialog.EnsureBuilt();
    ColourPicker picker;
    COLORREF colour = ColourPicker::kAutomatic;
    // False loads the variable into the control, true further down saves the control into the
    // variable.
    ui::DataExchange load(&dialog, false);
    DDX_ColourPicker(load, kId, picker, colour);
    // The first exchange also put the picker in the place of the template's push button, so the id
    // now leads to it.
    EXPECT_EQ(dialog.GetDlgItem(kId), &picker);
    EXPECT_EQ(picker.GetColour(), ColourPicker::kAutomatic);

    picker.SetColour(RGB(0, 128, 0));
    ui::DataExchange save(&dialog, true);
    DDX_ColourPicker(save, kId, picker, colour);
    EXPECT_EQ(colour, RGB(0, 128, 0));

    // The automatic swatch shows the button face; a colour shows itself.
    picker.resize(60, 24);
    for (COLORREF value : {ColourPicker::kAutomatic, RGB(0, 128, 0)}) {
        SCOPED_TRACE(value);
        picker.SetColour(value);
        // grab() renders the widget into a picture without needing it on screen.
        const QImage shot = picker.grab().toImage();
        // The automatic value is a marker and not a colour to paint, so it has to be mapped to the
        // button face before comparing.
        const COLORREF expected = value == ColourPicker::kAutomatic ? GetSysColor(COLOR_BTNFACE) : value;
        EXPECT_EQ(shot.pixel(6, 6), ColorRefToQColor(expected).rgb());
    }
}

// The palette open under a picker.
TEST_F(SmallControlsXvfb, ColourPalette)
{
    QWidget window;
    window.resize(260, 260);
    // Declared after the window and so destroyed before it; the window would otherwise delete a
    // child that lives on the stack.
    ColourPicker picker(&window);
    picker.setGeometry(20, 20, 70, 24);
    picker.SetColour(RGB(65, 105, 225));
    window.show();
    ASSERT_TRUE(uitest::WaitExposed(&window));
    picker.OpenPopup();
    ASSERT_TRUE(uitest::WaitExposed(picker.GetPopup()));
    const QImage shot = screen("colour-palette.png");
    // The picker shows its colour, and the palette lies open below it.
    EXPECT_TRUE(uitest::HasColour(shot, QRect(picker.mapToGlobal(QPoint(0, 0)), picker.size()), QColor(65, 105, 225)));
    // frameGeometry() of a top-level window is in screen coordinates, as is the picture of the
    // whole screen.
    uitest::ExpectAreaShows(shot, picker.GetPopup()->frameGeometry());
    QTest::keyClick(picker.GetPopup(), Qt::Key_Escape);
}

} // namespace
