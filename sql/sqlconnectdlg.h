#pragma once
// CSqlConnectDlg: the "MySQL Connect" dialog, which edits the options' database server, account,
// password and database name. OK is possible only with all four filled in; it refuses a host text
// or a database name the program cannot use, with a warning, and otherwise writes the settings
// back and saves them (a remembered password goes to the password store).
#include "platform/text/cstring.h"
#include "platform/ui/dialogs/dialog.h"

// Dialog 803 and its controls.
constexpr UINT IDD_SQL_CONNECT = 803;
constexpr UINT IDC_SQL_HOST = 4016;
constexpr UINT IDC_SQL_USERNAME = 4017;
constexpr UINT IDC_SQL_PASSWORD = 4018;
constexpr UINT IDC_SQL_REMEMBER_PASSWORD = 4020;
constexpr UINT IDC_SQL_DATABASE = 4023;

class CSqlConnectDlg : public ui::Dialog {
public:
    // Copies the settings; without a visible owner the dialog is a window of its own, on the task
    // bar, as it is during start-up.
    explicit CSqlConnectDlg(QWidget *owner = nullptr);

    CString m_host;
    CString m_username;
    CString m_password;
    CString m_database;
    int m_rememberPassword = 0;

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    // Enables OK when the four edits hold text.
    void onEditChange();
};
