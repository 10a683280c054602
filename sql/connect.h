#pragma once
// Opening the main connection to the job database: the host text, the schema check and
// ConnectSqlDatabase, which asks for the settings in the connect dialog until a connection is open
// or the user gives up.
#include "sql/hosttext.h"
#include "sql/server.h"

#include <string>

class QWidget;

namespace sql {

// The answers of CheckSqlSchemaVersion.
enum SchemaFit { kSchemaUnreadable = -1, kSchemaFits = 0, kProgramNewer = 1, kProgramOlder = 2 };

// Compares the connected database's schema numbers with the program's: kProgramNewer when its
// version is below the program's or it has not reached the program's last schema file,
// kProgramOlder when its compatibility is above the program's, kSchemaUnreadable on any error.
int CheckSqlSchemaVersion(Server &server);

// Opens the main thread's connection with the options' settings, asking for them in the connect
// dialog over `parent` (may be null) until it opens, and checks its schema. True when it was open
// already or is now and the schema fits; false when the user cancelled or the schema does not fit
// (the connection is then closed again). Every failure is shown in a box.
bool ConnectSqlDatabase(QWidget *parent);

// Asks for the settings in the connect dialog, connects to the server without selecting a
// database, creates or completes the configured job database (CreateJobDatabase) and says which
// schema step it reached. False when the user cancelled or it failed (shown in a box).
bool CreateSqlDatabaseFromDialog(QWidget *parent);
// "Tessalin4 --create-database": the above as a program of its own, with the program's settings.
// Answers the exit code, 0 when the database is ready.
int RunCreateDatabase(int &argc, char **argv);

// The database name of the last successful ConnectSqlDatabase; empty before.
const CString &CurrentSqlDatabaseName();

} // namespace sql
