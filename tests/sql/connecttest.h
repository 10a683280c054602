#pragma once
// What the tests of ConnectSqlDatabase and its dialog share: their own settings file and password
// store, the options pointing at the test server over TCP with a job database of their own, and a
// script that answers each connect dialog as it comes up.
#include "sql/sqlconnectdlg.h"
#include "tests/controls/optionstest.h"
#include "tests/sql/sqltest.h"

#include <QTimer>

#include <deque>
#include <functional>

class SqlConnectTest : public OptionsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the four texts of the options and clears the remembered password.
    void SetOptions(const std::string &host, const std::string &user, const std::string &password,
                    const std::string &database);
    // Runs `sql` on the test's database as the server's administrator, failing the test on an error.
    void Admin(const std::string &sql);
    // Sessions of the server on the test's database, as the mariadb client lists them.
    int SessionsOnTheDatabase() const;

    SqlServerSettings m_settings;
    std::string m_database;
};

// Answers the connect dialogs in order while it lives: each action gets the next dialog when it
// is up; a dialog beyond the actions is cancelled.
class ConnectDialogScript : public QObject {
public:
    using Action = std::function<void(CSqlConnectDlg &)>;
    explicit ConnectDialogScript(std::deque<Action> actions);

    static void PressOk(CSqlConnectDlg &dialog);
    static void SetText(CSqlConnectDlg &dialog, UINT id, const CString &text);

    int shown = 0;

private:
    void poll();

    std::deque<Action> m_actions;
    QTimer m_timer;
    int m_pollsOnAnswered = 0;
};
