/*
 * Checks how an edit with up and down steps shows, steps, parses and corrects its number. A table
 * of cases goes through one runner: set the range, show a start value unchecked, act on it,
 * compare the text, then take the focus away and compare again. The two comparisons differ where
 * typed text may stay out of range until the edit is left. Two further tests cover repainting and
 * the rules for messages and parsing.
 */
#include "controls/widgets/updownedit.h"

#include "tests/platform/ui/uitest.h"

#include <QFocusEvent>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Counts the repaints and still passes them on, so the edit draws as usual.
struct Edit : CUpDownEdit {
    int paints = 0;
    void OnPaint() override
    {
        ++paints;
        CUpDownEdit::OnPaint();
    }
};

// Sent straight to the edit, so a case needs neither a shown window nor real focus; the handler
// has finished when this returns.
void focusOut(QWidget &edit)
{
    QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&edit, &event);
}

// delta is an angle in eighths of a degree, 120 to a wheel notch: 240 steps up twice, -180 down
// once, and 60 not at all.
void wheel(QWidget &edit, int delta)
{
    const QPointF at(5, 5);
    QWheelEvent event(at, edit.mapToGlobal(at.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&edit, &event);
}

struct Range {
    int minimum, maximum;
    bool wrap;
};

struct Case {
    const char *what;
    Range range;
    int start; // shown unchecked first
    std::function<void(Edit &)> act;
    const char *shown;      // right after
    const char *afterLeave; // once the focus left
};

void run(const Case &c)
{
    SCOPED_TRACE(c.what);
    Edit edit;
    edit.SetRange(c.range.minimum, c.range.maximum);
    edit.SetWrap(c.range.wrap);
    // WM_USER bypasses the range, so a case can start outside it: -5 in 0 to 100 shows as -5 and
    // becomes 0 when the focus leaves.
    edit.SendMessage(WM_USER, 0, c.start);
    c.act(edit);
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.shown));
    focusOut(edit);
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.afterLeave));
}

// The 360 values wrap by whole turns: 200 becomes 200 - 360 = -160, and -1000 needs three turns,
// -1000 + 1080 = 80. Positive numbers show a plus because the minimum is negative.
const Range kAngles{-180, 179, true};
const Range kPercent{0, 100, false};
const Range kSigned{-10, 10, false};
const Range kNegative{-10, 0, false};

TEST(UpDownEdit, RangeWrapAndSignRules)
{
    uitest::AppReady app;
    // The lambdas keep only the pointer, which is enough for string literals.
    const auto keys = [](const char *text) { return [text](Edit &e) { QTest::keyClicks(&e, text); }; };
    const auto key = [](Qt::Key k) { return [k](Edit &e) { QTest::keyClick(&e, k); }; };
    const auto nothing = [](Edit &) {};
    const Case cases[] = {
        {"wrap: stepping up from 179", kAngles, 179, key(Qt::Key_Up), "-180", "-180"},
        {"wrap: stepping down from -180", kAngles, -180, key(Qt::Key_Down), "+179", "+179"},
        {"wrap: typed 200 stays until the focus leaves", kAngles, 0, [](Edit &e) { e.setText("200"); }, "200", "-160"},
        {"wrap: typed -181", kAngles, 0, [](Edit &e) { e.setText("-181"); }, "-181", "+179"},
        {"wrap: far below wraps more than once", kAngles, -1000, nothing, "-1000", "+80"},
        {"clamp: Up at 100 stays", kPercent, 100, key(Qt::Key_Up), "100", "100"},
        {"clamp: typed 150 becomes 100 on Enter", kPercent, 0,
         [](Edit &e) {
             e.setText("150");
             QTest::keyClick(&e, Qt::Key_Return);
         },
         "100", "100"},
        {"clamp: typed 150 stays until the focus leaves", kPercent, 0, [](Edit &e) { e.setText("150"); }, "150", "100"},
        {"clamp: below the minimum", kPercent, -5, nothing, "-5", "0"},
        {"negative minimum: positive with a plus", kSigned, 4, key(Qt::Key_Up), "+5", "+5"},
        {"negative minimum: lone plus stays", kSigned, 4, keys("+"), "+", "0"},
        {"negative minimum: lone minus stays", kSigned, 4, keys("-"), "-", "0"},
        {"negative minimum: typed after the sign", kSigned, 4, keys("-7"), "-7", "-7"},
        {"plus refused when the maximum is 0", kNegative, -4, keys("+"), "-4", "-4"},
        {"minus refused when the minimum is 0", kPercent, 4, keys("-"), "4", "4"},
        {"star and slash step", kPercent, 4, keys("**/*"), "6", "6"},
        {"period empties", kPercent, 4, keys("."), "", "0"},
        {"letters and spaces are dropped", kPercent, 4, keys("a b"), "4", "4"},
        {"digits are typed", kPercent, 4,
         [](Edit &e) {
             // The caret goes behind the 4 with nothing selected, so the 2 is appended.
             e.end(false);
             QTest::keyClicks(&e, "2");
         },
         "42", "42"},
        {"half a wheel notch does nothing", kPercent, 4, [](Edit &e) { wheel(e, 60); }, "4", "4"},
        {"two notches up", kPercent, 4, [](Edit &e) { wheel(e, 240); }, "6", "6"},
        {"one and a half notches down", kPercent, 4, [](Edit &e) { wheel(e, -180); }, "3", "3"},
    };
    for (const Case &c : cases)
        run(c);
}

TEST(UpDownEdit, StepsRepaintOnlyWhenTheValueChanged)
{
    uitest::AppReady app;
    Edit edit;
    edit.SetRange(0, 100);
    edit.resize(60, 20);
    edit.show();
    edit.SendMessage(WM_USER, 0, 100);
    QCoreApplication::processEvents();
    // Paints from showing the edit must not count.
    edit.paints = 0;
    EXPECT_FALSE(edit.Step(1));
    EXPECT_EQ(edit.paints, 0);
    EXPECT_TRUE(edit.Step(-2));
    // No events are handled between the step and this count, so the paint has to happen inside
    // Step.
    EXPECT_GE(edit.paints, 1) << "repainted at once";
    EXPECT_EQ(edit.text(), "98");
    // The third argument multiplies a step: -3 times 5 takes 98 to 83.
    edit.SetRange(0, 100, 5);
    EXPECT_TRUE(edit.Step(-3));
    EXPECT_EQ(edit.text(), "83");
}

TEST(UpDownEdit, DefaultsMessagesAndParsing)
{
    uitest::AppReady app;
    Edit edit;
    EXPECT_EQ(edit.GetMinimum(), 1);
    EXPECT_EQ(edit.GetMaximum(), 100);
    EXPECT_FALSE(edit.SetValue(0, false)) << "the default range starts at 1";
    // With true the value is brought into the range, 0 to 1, where false refused it.
    EXPECT_TRUE(edit.SetValue(0, true));
    EXPECT_EQ(edit.text(), "1");
    // WM_USER shows any value unchecked; WM_USER + 1 reads the leading number.
    EXPECT_EQ(edit.SendMessage(WM_USER, 0, 500), 0);
    EXPECT_EQ(edit.text(), "500");
    struct Parse {
        const char *text;
        int value;
    };
    for (const Parse &p : {Parse{"42abc", 42}, Parse{"  -7", -7}, Parse{"+12", 12}, Parse{"abc", 0}, Parse{"", 0},
                           Parse{"+", 0}, Parse{"99999999999", INT_MAX}}) {
        SCOPED_TRACE(p.text);
        // setText leaves the text as given, so the message reads the raw string; too many digits
        // give INT_MAX.
        edit.setText(p.text);
        EXPECT_EQ(edit.SendMessage(WM_USER + 1), p.value);
    }
    // Text set from outside: in range it is re-formatted, out of range it stays as given.
    edit.SetRange(-10, 10);
    edit.SetWindowText(CString(u"5"));
    EXPECT_EQ(edit.text(), "+5");
    edit.SetWindowText(CString(u"50"));
    EXPECT_EQ(edit.text(), "50");
    // Without range checking nothing is clamped.
    edit.ClearRange();
    EXPECT_TRUE(edit.SetValue(-5000, false));
    EXPECT_EQ(edit.text(), "-5000");
}

} // namespace
