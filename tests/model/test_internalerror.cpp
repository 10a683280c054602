#include "model/bugdialog.h"
#include "model/internalerror.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QApplication &Application()
{
    static int argc = 1;
    static char name[] = "test_model";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// A home folder of the test's own, with or without a desktop folder.
class InternalError : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
        Application();
        QCoreApplication::setApplicationName(QStringLiteral("Tessalin"));
    }
    void TearDown() override
    {
        qputenv("HOME", m_oldHome);
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }
    QString reportPath() const { return m_home.path() + "/Desktop/Tessalin Internal Error.txt"; }

    // Writes a report while a timer notes the dialog it shows and closes it.
    void report(const char *text)
    {
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *dialog = qobject_cast<CBugDialog *>(w); dialog && dialog->isVisible()) {
                    ++shown;
                    caption = dialog->windowTitle();
                    message = dialog->message();
                    detail = dialog->detail();
                    for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
                        if (button->text() == "Close")
                            button->click();
                }
        });
        closer.start(5);
        WriteInternalErrorReport("C:\\src\\model/detailsvalues.cpp", 42, CString(text));
    }

    QTemporaryDir m_home;
    QByteArray m_oldHome, m_oldConfig;
    int shown = 0;
    QString caption, message, detail;
};

TEST_F(InternalError, ReportsAreAppendedOnTheDesktopAndShown)
{
    ASSERT_TRUE(QDir(m_home.path()).mkdir("Desktop"));
    {
        QFile old(reportPath());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier report\n");
    }
    report("count[1] != size[2]");
    report("second");

    EXPECT_EQ(shown, 2);
    EXPECT_EQ(caption, "Tessalin");
    EXPECT_EQ(detail, "detailsvalues.cpp(42): second");
    EXPECT_TRUE(
        message.startsWith("Sorry! An internal error occurred saving this file.\n\n"
                           "The information below has been saved to `Tessalin Internal Error.txt' on your Desktop."));
    EXPECT_TRUE(message.endsWith("asap.\n\nYou should do File - Save to try again as soon as possible."));

    QFile file(reportPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    const QRegularExpression expected("^earlier report\n"
                                      "--- \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d --- Internal Error "
                                      "---\ndetailsvalues.cpp\\(42\\): count\\[1\\] != size\\[2\\]\n"
                                      "--- [0-9/: ]+ --- Internal Error ---\ndetailsvalues.cpp\\(42\\): second\n$");
    EXPECT_TRUE(expected.match(content).hasMatch()) << content.toStdString();
}

TEST_F(InternalError, WithoutADesktopFolderTheMessageIsStillShown)
{
    report("no desktop");
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(QFile::exists(reportPath()));
}

} // namespace
