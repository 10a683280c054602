#pragma once
// The job database's schema, compiled in as numbered files (sql/schema/main/NNNN-topic.sql and
// sql/schema/auxiliary/NNNN-topic.sql), and the one function that creates or completes a job
// database with them.
#include "sql/server.h"

#include <string>

namespace sql {

// Creates the databases `name` and `name`_aux when missing and applies each schema file above the
// step recorded in the main database's Settings ("SchemaStep", "AuxiliarySchemaStep"), recording
// the step after each file: the statements may run again, so a run cut off part-way completes on
// the next. The connection's current database is the same afterwards. A name outside
// [A-Za-z0-9_]{1,59} raises CMyException E_INVALIDARG before anything runs; a failing statement
// raises the back end's error, with what was applied before it kept.
void CreateJobDatabase(Server &server, const std::string &name);

// The schema step recorded in job database `name` (0 for a database without Settings); a failing
// statement raises the back end's error.
int RecordedJobSchemaStep(Server &server, const std::string &name);
// The step of the program's last schema file for the job database.
int LastJobSchemaStep();

// The name of a job database's auxiliary database.
std::string AuxiliaryDatabaseName(const std::string &name);

} // namespace sql
