/*
 * Checks how WriteInternalErrorReport turns a source path, a line and a text into a report that
 * goes to a file on the desktop and to a registered display, or to the log when no display shows
 * it. The fixture points the home folder at a temporary one and installs RecordReport and a
 * message handler, which leave what they are given in g_shown and g_warnings. SetUp empties both
 * globals, and TearDown puts the earlier environment, display and handler back.
 */
#include "model/internalerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What the registered display was given; `answer` is what it says back.
struct Shown {
    int count = 0;
    QString message, detail;
    bool answer = true;
};
Shown g_shown;

bool RecordReport(const CString &message, const CString &detail)
{
    ++g_shown.count;
    g_shown.message = message.qstring();
    g_shown.detail = detail.qstring();
    return g_shown.answer;
}

// Global because a Qt message handler is a plain function pointer, and a lambda with captures
// cannot become one.
QStringList g_warnings;

// A home folder of the test's own, with or without a desktop folder.
class InternalError : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", m_home.path().toUtf8());
        // A user-dirs.dirs file in the configuration folder can name another desktop folder; this
        // new path has none, so the user's own setting stays out of the test.
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("Tessalin"));
        g_shown = Shown();
        g_warnings.clear();
        // Registering returns the display it replaces, which TearDown needs.
        m_oldDisplay = RegisterInternalErrorDisplay(RecordReport);
        m_oldHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            if (type == QtWarningMsg)
                g_warnings << text;
        });
    }
    void TearDown() override
    {
        qInstallMessageHandler(m_oldHandler);
        RegisterInternalErrorDisplay(m_oldDisplay);
        qputenv("HOME", m_oldHome);
        // qgetenv gives a null array for a variable that was not set; putting that back would
        // leave an empty variable instead of none.
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    QString reportPath() const { return m_home.path() + "/Desktop/Tessalin Internal Error.txt"; }

    // The path mixes both separators, yet the reports are expected to show just
    // detailsvalues.cpp(42).
    void report(const char *text) { WriteInternalErrorReport("C:\\src\\model/detailsvalues.cpp", 42, CString(text)); }

    QTemporaryDir m_home;
    QByteArray m_oldHome, m_oldConfig;
    InternalErrorDisplay m_oldDisplay = nullptr;
    QtMessageHandler m_oldHandler = nullptr;
};

TEST_F(InternalError, ReportsAreAppendedOnTheDesktopAndShown)
{
    ASSERT_TRUE(QDir(m_home.path()).mkdir("Desktop"));
    {
        // The inner block closes the file, so its line is on disk before the first report is
        // appended.
        QFile old(reportPath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier report\n");
    }
    report("count[1] != size[2]");
    report("second");

    EXPECT_EQ(g_shown.count, 2);
    EXPECT_EQ(g_shown.detail, "detailsvalues.cpp(42): second");
    const QString &message = g_shown.message;
    EXPECT_TRUE(
        message.startsWith("Sorry! An internal error occurred saving this file.\n\n"
                           "The information below has been saved to `Tessalin Internal Error.txt' on your Desktop."));
    EXPECT_TRUE(message.endsWith("asap.\n\nYou should do File - Save to try again as soon as possible."));

    QFile file(reportPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    // The times are matched by their shape because they change from run to run.
    const QRegularExpression expected("^earlier report\n"
                                      "--- \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d --- Internal Error "
                                      "---\ndetailsvalues.cpp\\(42\\): count\\[1\\] != size\\[2\\]\n"
                                      "--- [0-9/: ]+ --- Internal Error ---\ndetailsvalues.cpp\\(42\\): second\n$");
    EXPECT_TRUE(expected.match(content).hasMatch()) << content.toStdString();
}

TEST_F(InternalError, WithoutADesktopFolderTheMessageIsStillShown)
{
    report("no desktop");
    EXPECT_EQ(g_shown.count, 1);
    EXPECT_FALSE(QFile::exists(reportPath()));
    EXPECT_TRUE(g_warnings.isEmpty());
}

// Without a display, or with one that cannot show the report, the message and detail are logged.
TEST_F(InternalError, AReportNotShownGoesToTheLog)
{
    for (const bool registered : {false, true}) {
        SCOPED_TRACE(registered);
        g_warnings.clear();
        // RecordReport returns this, and false means the report was not shown. SetUp has set it to
        // true, so it must be changed before the report.
        g_shown.answer = false;
        RegisterInternalErrorDisplay(registered ? RecordReport : nullptr);
        report("unseen");
        ASSERT_EQ(g_warnings.size(), 1);
        EXPECT_TRUE(g_warnings[0].startsWith("Sorry! An internal error occurred saving this file."));
        EXPECT_TRUE(g_warnings[0].endsWith("detailsvalues.cpp(42): unseen")) << g_warnings[0].toStdString();
    }
    // Of the two passes, just the second had RecordReport registered.
    EXPECT_EQ(g_shown.count, 1);
}

} // namespace
