/*
 * Opens the job database from the connect dialog and lets a connection stand only when its schema
 * fits the program. The dialog loop reads the options after each OK and tries them until the
 * server opens or the user cancels. The main path then compares schema numbers and steps and
 * remembers the database name, while the creating path works on a connection of its own and
 * applies the schema files instead. The command-line entry wraps the creating path in the start
 * and end of the library.
 */
#include "sql/connect.h"

#include "controls/options/options.h"
#include "foundation/constants.h"
#include "platform/settings/profile.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/winapp.h"
#include "sql/connection.h"
#include "sql/jobschema.h"
#include "sql/sqlconnectdlg.h"
#include "sql/sqlstrings.h"
#include "sql/statements.h"

namespace sql {

namespace {

constexpr int kVersionRow = 1;
constexpr int kCompatibilityRow = 2;

uint32_t ProgramSchemaNumber()
{
    // Text that is no number gives 0, and no database version is below that.
    return SqlString(kSchemaVersionText).qstring().toUInt();
}

CString SchemaMessage(int answer)
{
    switch (answer) {
    case kProgramNewer:
        return CString(u"This application is newer than the database and is not compatible. You need to run a more "
                       u"recent version of Quorvane Administrator to update the database.");
    case kProgramOlder:
        return CString(u"This application is older than the database and is not compatible. You need to run a more "
                       u"recent version.");
    default:
        return CString(u"Can't get information from the database.");
    }
}

CString &CurrentName()
{
    // Made on first use and changed only through the reference, so the name handed out by
    // CurrentSqlDatabaseName follows later connections.
    static CString name;
    return name;
}

} // namespace

int CheckSqlSchemaVersion(Server &server)
{
    try {
        const uint32_t program = ProgramSchemaNumber();
        uint32_t version = 0;
        uint32_t compatibility = 0;
        auto rows = server.Execute(statements::kSchemaNumbers);
        while (rows->Next()) {
            Value row;
            Value number;
            rows->GetValue(0, &row);
            rows->GetValue(1, &number);
            // Rows may come in any order and other row numbers are passed over. A missing row
            // leaves its number at 0.
            if (row.ToInt() == kVersionRow)
                version = uint32_t(number.ToInt());
            else if (row.ToInt() == kCompatibilityRow)
                compatibility = uint32_t(number.ToInt());
        }
        // With program 12, a database at version 14 and compatibility 11 passes both tests; with
        // compatibility 13 it answers kProgramOlder.
        if (version < program)
            return kProgramNewer;
        if (program < compatibility)
            return kProgramOlder;
        // The same version, but tables this build uses come with a later schema file.
        const std::string database = server.Execute(statements::kCurrentDatabase)->GetScalar().ToAnsiString();
        if (RecordedJobSchemaStep(server, database) < LastJobSchemaStep())
            return kProgramNewer;
        return kSchemaFits;
    } catch (const std::exception &) {
        return kSchemaUnreadable;
    }
}

namespace {

// Shows the connect dialog until `server` opens with the settings, on the configured database or
// with `selectDatabase` false on none; false when the user cancels.
bool ConnectFromDialog(MySql &server, QWidget *parent, bool selectDatabase)
{
    for (;;) {
        CSqlConnectDlg dialog(parent);
        if (dialog.DoModal() != IDOK)
            return false;
        const COptions &options = GetOptions();
        HostAndPort where;
        try {
            where = SplitHostText(options.SQLHost);
        } catch (const invalid_host_exception &e) {
            ui::AfxMessageBox(CString(e.what()), MB_OK | MB_ICONEXCLAMATION);
            // A malformed host text brings the dialog up again instead of ending the attempt.
            continue;
        }
        if (server.Connect(where.host, where.port, options.SQLUsername, options.SQLPassword,
                           selectDatabase ? options.SQLDbName : CString()))
            return true;
    }
}

} // namespace

bool ConnectSqlDatabase(QWidget *parent)
{
    MySql &server = *GetSqlConnection();
    if (server.IsConnected())
        return true;
    if (!ConnectFromDialog(server, parent, true))
        return false;
    const int fit = CheckSqlSchemaVersion(server);
    if (fit != kSchemaFits) {
        // Closed at once, because a connection left open would make the next call return true at
        // the IsConnected test without checking the schema.
        server.Close();
        ui::AfxMessageBox(SchemaMessage(fit), MB_OK);
        return false;
    }
    // Set only after the schema fits, so a failed attempt leaves the earlier name in place.
    CurrentName() = GetOptions().SQLDbName;
    return true;
}

bool CreateSqlDatabaseFromDialog(QWidget *parent)
{
    // A local connection leaves the main one and the current name alone, and closes when this
    // function returns.
    MySql server;
    if (!ConnectFromDialog(server, parent, false))
        return false;
    const CString name = GetOptions().SQLDbName;
    const std::string narrow = name.qstring().toStdString();
    try {
        CreateJobDatabase(server, narrow);
        const int step = RecordedJobSchemaStep(server, narrow);
        ui::AfxMessageBox(
            CString(u"The job database \"%1\" is at schema step %2.").qstring().arg(name.qstring()).arg(step),
            MB_OK | MB_ICONINFORMATION);
        return true;
    } catch (const std::exception &e) {
        ui::AfxMessageBox(CString(e.what()), MB_OK | MB_ICONSTOP);
        return false;
    }
}

int RunCreateDatabase(int &argc, char **argv)
{
    // The order matters: dialogs need the application object, the registry key is set before the
    // options are loaded, and Connect refuses to work until the library has started. The local
    // connection is gone before ExitSqlLibrary runs.
    ui::WinApp app(argc, argv);
    SetRegistryKey(kRegistryKey);
    GetOptions().Load();
    InitSqlLibrary();
    const bool created = CreateSqlDatabaseFromDialog(nullptr);
    ExitSqlLibrary();
    return created ? 0 : 1;
}

const CString &CurrentSqlDatabaseName()
{
    return CurrentName();
}

} // namespace sql
