/*
 * Types character strings into a widget and checks which keys the barcode capture lets through and
 * which become events on the application channel. The fixture installs the capture on the
 * application, a key log on the line edit and a recorder on the channel; the clock moves on when a
 * test advances it. One test walks the shared case table, and the others look at key codes,
 * shortcuts and pre-translation.
 */
#include "controls/barcodecapture.h"

#include "controls/appchannel.h"
#include "tests/controls/barcodecases.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/window/wnd.h"
#include "tests/platform/ui/uitest.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

void typeKeys(QWidget *target, const char *keys)
{
    for (const char *c = keys; *c; ++c) {
        if (*c == '\r')
            QTest::keyClick(target, Qt::Key_Return);
        else if (*c == '\n') // as X gives it: a key of its own with that text
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key(*c), QString(QChar(*c)), Qt::NoModifier);
        else
            QTest::keyClick(target, *c);
    }
}

class BarcodeCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        layout = new QVBoxLayout(&top);
        edit = new QLineEdit;
        layout->addWidget(edit);
        edit->installEventFilter(&log);
        top.show();
        top.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
        edit->setFocus();
        capture.Install(uitest::App());
        AppChannel().Attach(&recorder);
    }
    // The channel is reached through a global function and lives on after the test, so the
    // recorder has to leave it before it is destroyed.
    void TearDown() override { AppChannel().Detach(&recorder); }

    // Members are built in this order and destroyed in reverse, so ready and clock exist before
    // the widgets and the capture and outlast them.
    uitest::AppReady ready;
    uitest::ManualClock clock;
    QWidget top;
    QVBoxLayout *layout = nullptr;
    QLineEdit *edit = nullptr;
    barcodetest::KeyLog log;
    BarcodeCapture capture;
    barcodetest::EventRecorder recorder;
};

TEST_F(BarcodeCaptureTest, TypedCasesReachTheFieldOrTheChannel)
{
    for (const barcodetest::Case &c : barcodetest::Cases()) {
        SCOPED_TRACE(c.what);
        log.received.clear();
        for (const barcodetest::Step &step : c.steps) {
            SCOPED_TRACE(step.keys);
            // Events are cleared at every step but the key log only at every case, so step.events
            // lists one step's events while step.received is all the field got since the case
            // began.
            recorder.events.clear();
            typeKeys(edit, step.keys);
            clock.Advance(step.pauseMs);
            EXPECT_EQ(recorder.events, step.events);
            EXPECT_EQ(log.received, step.received);
        }
        EXPECT_EQ(capture.State(), 0) << "idle after the case";
        // A timeout still pending would run out here and hand over more keys; the log must stay as
        // the last step left it.
        clock.Advance(1000);
        EXPECT_EQ(log.received, c.steps.back().received) << "nothing arrives later";
    }
    EXPECT_TRUE(recorder.keyHandledFlagSeenFalse);
}

TEST_F(BarcodeCaptureTest, RetypedCharactersKeepTheirKeys)
{
    // The re-typed "%" is the key that came, so a field that looks at keys sees the same.
    std::vector<int> keys;
    struct Keys : QObject {
        std::vector<int> *out;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::KeyPress)
                out->push_back(static_cast<QKeyEvent *>(event)->key());
            return false;
        }
    } filter;
    filter.out = &keys;
    edit->installEventFilter(&filter);
    // Nothing completes this prefix, so its keys reach the field when the timeout runs out. A key
    // seen both when typed and when re-typed would appear twice in the list and fail the
    // comparison.
    typeKeys(edit, "/%");
    clock.Advance(BarcodeCapture::kTimeoutMs);
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Slash, Qt::Key_Percent}));
    EXPECT_EQ(edit->text(), "/%");
}

TEST_F(BarcodeCaptureTest, ScanHoldingAcceleratorKeysFiresNone)
{
    // A view without text input, where plain keys are accelerators.
    auto *view = new QWidget;
    view->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(view);
    view->setFocus();
    int fired = 0;
    // Declared after fired, which the lambdas hold by reference, so the shortcuts are gone before
    // the counter is.
    std::vector<std::unique_ptr<QShortcut>> shortcuts;
    for (int key : {int(Qt::Key_S), int(Qt::Key_1), int(Qt::Key_Return), int(Qt::Key_Percent)}) {
        shortcuts.push_back(std::make_unique<QShortcut>(QKeySequence(key), &top));
        QObject::connect(shortcuts.back().get(), &QShortcut::activated, [&] { ++fired; });
    }
    typeKeys(view, "/%S1\r");
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"Subject:1"}));
    typeKeys(view, "1");
    EXPECT_EQ(fired, 1) << "outside a scan the key is an accelerator again";
    // "/" is no accelerator; the "1" that breaks the prefix reaches its accelerator after it.
    typeKeys(view, "/1");
    EXPECT_EQ(fired, 2);
}

TEST_F(BarcodeCaptureTest, KeyAfterABrokenPrefixIsPreTranslatedOnce)
{
    // A view that looks at its keys in pre-translation, as the program's views do.
    class View : public ui::Wnd {
    public:
        int seen = 0;
        bool PreTranslateMessage(const ui::Msg &msg) override
        {
            // For a letter key wParam is the capital's code, so a typed "a" matches 'A'. Returning
            // false lets the key go on as usual.
            seen += msg.message == WM_KEYDOWN && msg.wParam == 'A';
            return false;
        }
    };
    auto *view = new View;
    view->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(view);
    view->setFocus();
    typeKeys(view, "/a");
    EXPECT_EQ(view->seen, 1);
}

} // namespace
