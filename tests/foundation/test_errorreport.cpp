/*
 * Checks the functions that report exceptions to the user in a message box or to the log.
 * watchBoxes() runs a report while a timer looks for visible message boxes, notes their contents
 * and presses OK, so the blocking boxes close by themselves. The tests throw different kinds of
 * exceptions, report them from the catch block and compare text, icon and caption. The last test
 * reports from a worker thread and expects the box on the GUI thread.
 */
#include "foundation/errors/errorreport.h"
#include "foundation/errors/errortexts.h"
#include "foundation/errors/frameworkexception.h"
#include "foundation/errors/myexception.h"
#include "platform/com/comerror.h"
#include "platform/net/internetexception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

QApplication &application()
{
    // Qt keeps references to argc and argv for the life of the application object, so they are
    // static as well.
    static int argc = 1;
    static char name[] = "test_foundation";
    static char *argv[] = {name, nullptr};
    // Left to the end of the process: destroying it after main returns upsets Qt.
    static QApplication *app = new QApplication(argc, argv);
    // The name is the caption that the boxes are expected to show unless the error brings its own.
    QCoreApplication::setApplicationName(QStringLiteral("Tessalin"));
    return *app;
}

// If several boxes appear, count tells so, while the other fields describe the last one seen.
struct SeenBox {
    int count = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
    bool onTop = false;
    bool onGuiThread = false;
};

// Runs `report` while a timer on the GUI thread watches for message boxes, notes what each shows
// and presses its OK button.
SeenBox watchBoxes(const std::function<void()> &report)
{
    // The application object has to exist before the timer is created.
    QApplication &app = application();
    SeenBox seen;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            // Skips closed boxes that have not been deleted yet, so that none is counted twice.
            if (!box || !box->isVisible())
                continue;
            ++seen.count;
            seen.title = box->windowTitle();
            seen.text = box->text();
            seen.icon = box->icon();
            seen.modal = box->windowModality() == Qt::ApplicationModal;
            seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            seen.onGuiThread = box->thread() == app.thread();
            // Closes the box and so lets the blocked report return.
            box->button(QMessageBox::Ok)->click();
        }
    });
    // The timer fires only while an event loop runs, which is the box's own loop when a box is
    // shown. A report that shows no box and runs no loop leaves the count at 0.
    watcher.start(5);
    report();
    return seen;
}

// Thrown by pointer. A null message makes GetErrorMessage() return false, which stands for an
// exception without a text.
class TestFrameworkException : public CException {
public:
    TestFrameworkException(const char *message, bool *deleted) : m_message(message), m_deleted(deleted) {}
    ~TestFrameworkException() override { *m_deleted = true; }
    bool GetErrorMessage(CString &message) const override
    {
        message = m_message;
        return m_message != nullptr;
    }

private:
    const char *m_message;
    bool *m_deleted;
};

} // namespace

TEST(ErrorReport, ShowsAnExceptionInATopmostErrorBox)
{
    // The quotation marks and the umlaut show that text beyond ASCII reaches the box unchanged.
    const CMyException e(E_FAIL, QStringLiteral("Die Datei \u201eB\u00fcro.jpg\u201c fehlt."));
    const SeenBox seen = watchBoxes([&] { ReportException(e); });
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.title, QStringLiteral("Tessalin"));
    EXPECT_EQ(seen.text, QStringLiteral("Die Datei \u201eB\u00fcro.jpg\u201c fehlt."));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_TRUE(seen.modal);
    EXPECT_TRUE(seen.onTop);
}

// Framework and internet exceptions get the warning icon, the others the critical one. The caption
// is the application name except for the COM error with information, whose source is shown
// instead.
TEST(ErrorReport, ReportsEachKindOfCaughtException)
{
    const QString unexpected = GetUnexpectedErrorText().qstring();
    // The general text is the system's text for STG_E_UNKNOWN; it also stands in where an
    // exception has an empty text or no text at all.
    EXPECT_EQ(unexpected, HResultText(STG_E_UNKNOWN));
    bool deleted = false;
    // The COM error's caption is looked up in a settings store of the test's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // The object is filled through ICreateErrorInfo and then queried for IErrorInfo, the interface
    // that _com_error takes.
    ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(CreateErrorInfo(create.put()), S_OK);
    create->SetSource(u"Tessalin.Image");
    create->SetDescription(u"The picture is damaged.");
    ComPtr<IErrorInfo> comInfo;
    create.query(comInfo);
    struct Case {
        const char *kind;
        std::function<void()> raise;
        QString text;
        QMessageBox::Icon icon;
        // The default applies to the cases that leave the caption out, which is all but the last.
        QString caption = QStringLiteral("Tessalin");
    };
    const Case cases[] = {
        {"CMyException", [] { throw CMyException(E_INVALIDARG, "E_INVALIDARG", "list.cpp", 4); },
         HResultText(E_INVALIDARG) + QStringLiteral(" list.cpp(4)"), QMessageBox::Critical},
        {"standard", [] { throw std::runtime_error("disk on fire"); }, QStringLiteral("disk on fire"),
         QMessageBox::Critical},
        {"standard, empty text", [] { throw std::runtime_error(""); }, unexpected, QMessageBox::Critical},
        {"bad_alloc", [] { throw std::bad_alloc(); }, QStringLiteral("std::bad_alloc"), QMessageBox::Critical},
        {"integer", [] { throw 42; }, unexpected, QMessageBox::Critical},
        {"framework", [&] { throw new TestFrameworkException("The disk is full.", &deleted); },
         QStringLiteral("The disk is full."), QMessageBox::Warning},
        {"framework without message", [&] { throw new TestFrameworkException(nullptr, &deleted); },
         QStringLiteral("No error message is available."), QMessageBox::Warning},
        {"internet", [] { throw CInternetException(6, "Couldn't resolve host name", "shop.example"); },
         QStringLiteral("Couldn't resolve host name [shop.example]"), QMessageBox::Warning},
        {"COM error", [] { throw _com_error(E_NOINTERFACE); }, HResultText(E_NOINTERFACE), QMessageBox::Critical},
        {"COM error with information", [&] { throw _com_error(E_FAIL, comInfo.get(), true); },
         QStringLiteral("The picture is damaged."), QMessageBox::Critical, QStringLiteral("Tessalin.Image")},
    };
    for (const Case &c : cases) {
        // The flag is shared by both framework cases, so it is reset to keep the first from
        // vouching for the second.
        deleted = false;
        const SeenBox seen = watchBoxes([&] {
            try {
                c.raise();
            } catch (...) {
                // Takes no argument, so it must be called while the exception is still being
                // handled.
                ReportCurrentException();
            }
        });
        EXPECT_EQ(seen.count, 1) << c.kind;
        EXPECT_EQ(seen.title, c.caption) << c.kind;
        EXPECT_EQ(seen.text, c.text) << c.kind;
        EXPECT_EQ(seen.icon, c.icon) << c.kind;
        EXPECT_TRUE(seen.onTop) << c.kind;
        // Matches both framework cases by the start of their names; reporting such an exception
        // also deletes it.
        if (QByteArray(c.kind).startsWith("framework")) {
            EXPECT_TRUE(deleted) << c.kind;
        }
    }
    qunsetenv("XDG_CONFIG_HOME");
}

TEST(ErrorReport, LogsACaughtExceptionWithoutABoxAndDeletesAFrameworkOne)
{
    application();
    // Static because the message handler is a plain function pointer, and a lambda with captures
    // does not convert to one. It is cleared in case the test runs more than once in a process.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg)
                warnings << text;
        });
    bool deleted = false;
    const struct {
        std::function<void()> raise;
        QString logged;
    } cases[] = {
        {[] { throw std::runtime_error("disk on fire"); }, QStringLiteral("Removing a cell failed: disk on fire")},
        {[] { throw 42; }, QStringLiteral("Removing a cell failed: ") + GetUnexpectedErrorText().qstring()},
        {[&] { throw new TestFrameworkException("The disk is full.", &deleted); },
         QStringLiteral("Removing a cell failed: The disk is full.")},
    };
    int boxes = 0;
    for (const auto &c : cases)
        boxes += watchBoxes([&] {
                     try {
                         c.raise();
                     } catch (...) {
                         LogCurrentException("Removing a cell");
                     }
                 }).count;
    // Put back before the checks, so that later messages take their usual way.
    qInstallMessageHandler(previous);
    EXPECT_EQ(boxes, 0);
    // Fatal on a mismatch, because the loop below indexes the list.
    ASSERT_EQ(warnings.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(warnings[i], cases[i].logged);
    EXPECT_TRUE(deleted);
}

TEST(ErrorReport, ShowsAReportFromAWorkerThreadOnTheGuiThread)
{
    const SeenBox seen = watchBoxes([] {
        // The GUI thread has to process events while the worker reports, or the box could not be
        // shown there.
        QEventLoop loop;
        std::thread worker([&] {
            ReportUnknownError();
            // Queued, so that quit runs on the GUI thread. Even if it is posted before exec()
            // starts, the loop finds it there, whereas a direct call that early would be lost.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
    });
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.text, GetUnexpectedErrorText().qstring());
    EXPECT_TRUE(seen.onGuiThread);
}
