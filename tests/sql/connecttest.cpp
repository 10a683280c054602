/*
 * Gives each test a job database of its own on the test server and drives the modal connect
 * dialogs from a timer. SetUp reads the server's settings, creates the database over the socket
 * and points the program's options at it over TCP; TearDown undoes this. A ConnectDialogScript
 * must exist before the code that opens a dialog runs, since that call blocks and the script's
 * timer fires inside the dialog's own event loop.
 */
#include "tests/sql/connecttest.h"

#include "sql/connection.h"
#include "sql/jobschema.h"
#include "tests/platform/ui/uitest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QUuid>

namespace {

constexpr int kPollMilliseconds = 5;
// A dialog still up this long after its action is cancelled, so that a test fails instead of hanging.
constexpr int kPollsBeforeCancel = 1000;
const char *const kAnswered = "answeredByScript";

} // namespace

// A failed assertion leaves SetUp early but TearDown still runs, which is why that one checks for
// an empty name and socket.
void SqlConnectTest::SetUp()
{
    OptionsTest::SetUp();
    uitest::App();
    m_settings = ReadSqlServerSettings();
    ASSERT_FALSE(m_settings.socket.empty());
    m_database = "t_" + QUuid::createUuid().toString(QUuid::Id128).left(20).toStdString();
    auto admin = ConnectSqlServer(m_settings, "");
    ASSERT_TRUE(admin->IsConnected());
    sql::CreateJobDatabase(*admin, m_database);
    GetOptions() = COptions();
    SetOptions("127.0.0.1:" + std::to_string(m_settings.port), m_settings.user, m_settings.password, m_database);
}

void SqlConnectTest::TearDown()
{
    // Closed before the drop, as a session still open could hold a lock that DROP DATABASE waits
    // for.
    sql::GetSqlConnection()->Close();
    GetOptions() = COptions();
    if (!m_database.empty() && !m_settings.socket.empty()) {
        auto admin = ConnectSqlServer(m_settings, "");
        for (const std::string &name : {m_database, sql::AuxiliaryDatabaseName(m_database)})
            admin->Execute("DROP DATABASE IF EXISTS `" + name + "`");
    }
    OptionsTest::TearDown();
}

void SqlConnectTest::SetOptions(const std::string &host, const std::string &user, const std::string &password,
                                const std::string &database)
{
    COptions &options = GetOptions();
    options.SQLHost = CString(host.c_str());
    options.SQLUsername = CString(user.c_str());
    options.SQLPassword = CString(password.c_str());
    options.SQLDbName = CString(database.c_str());
    options.RememberSQLPassword = false;
}

void SqlConnectTest::Admin(const std::string &sql)
{
    auto admin = ConnectSqlServer(m_settings, m_database);
    try {
        admin->Execute(sql);
    } catch (const std::exception &e) {
        ADD_FAILURE() << sql << ": " << e.what();
    }
}

int SqlConnectTest::SessionsOnTheDatabase() const
{
    QProcess client;
    // The client names no database, so its own session isn't counted.
    client.start("mariadb", {"--no-defaults", QString("--socket=%1").arg(QString::fromStdString(m_settings.socket)),
                             QString("--user=%1").arg(QString::fromStdString(m_settings.user)),
                             QString("--password=%1").arg(QString::fromStdString(m_settings.password)), "-N", "-e",
                             "SHOW PROCESSLIST"});
    // -1 can't be taken for a count, so a client that hangs or doesn't start is not read as "no
    // sessions".
    if (!client.waitForFinished(30000))
        return -1;
    int sessions = 0;
    for (const QByteArray &line : client.readAllStandardOutput().split('\n'))
        sessions += line.split('\t').value(3) == QByteArray::fromStdString(m_database);
    return sessions;
}

ConnectDialogScript::ConnectDialogScript(std::deque<Action> actions) : m_actions(std::move(actions))
{
    connect(&m_timer, &QTimer::timeout, this, &ConnectDialogScript::poll);
    m_timer.start(kPollMilliseconds);
}

void ConnectDialogScript::PressOk(CSqlConnectDlg &dialog)
{
    // If the control isn't a button nothing is pressed, and poll() later cancels the dialog.
    if (auto *ok = qobject_cast<QAbstractButton *>(dialog.GetDlgItem(IDOK)))
        ok->click();
}

void ConnectDialogScript::SetText(CSqlConnectDlg &dialog, UINT id, const CString &text)
{
    if (auto *edit = qobject_cast<QLineEdit *>(dialog.GetDlgItem(id)))
        edit->setText(text.qstring());
}

void ConnectDialogScript::poll()
{
    auto *dialog = dynamic_cast<CSqlConnectDlg *>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible())
        return;
    if (dialog->property(kAnswered).toBool()) {
        // 1000 polls at 5 ms are about five seconds.
        if (++m_pollsOnAnswered >= kPollsBeforeCancel) {
            ADD_FAILURE() << "a connect dialog stayed up after its action";
            dialog->EndDialog(IDCANCEL);
        }
        return;
    }
    m_pollsOnAnswered = 0;
    // Marked before the action runs: an action that starts an event loop lets poll() in again, and
    // the same dialog would take the next action too.
    dialog->setProperty(kAnswered, true);
    ++shown;
    if (m_actions.empty()) {
        dialog->EndDialog(IDCANCEL);
        return;
    }
    // Taken off the queue first, so a dialog opened from within this action gets the one after it.
    Action action = std::move(m_actions.front());
    m_actions.pop_front();
    action(*dialog);
}
