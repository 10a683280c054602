#pragma once
// The catalogue: every statement text of the SQL layer and the SQL job store, by name. Values
// always travel as bound parameters ("?"); a composed statement holds only catalogue text, ids the
// program made and identifiers quoted by the server. Nothing else hands a literal text to Prepare
// or Execute (the layering check refuses it), so that every statement is listed here and the
// schema test prepares each one on a new job database.
#include "sql/server.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sql::statements {

// Transactions and the session -------------------------------------------------------------------

extern const char *const kBeginTransaction;
// The same for a file database, which does not know "START TRANSACTION".
extern const char *const kBeginFileTransaction;
extern const char *const kCommit;
extern const char *const kRollback;
// Run by the client library after connecting and after every reconnect: no idle disconnect by the
// server, and strict mode, which refuses what would be cut or changed.
extern const char *const kSessionWaitTimeout;
extern const char *const kSessionStrictMode;

// The schema numbers (Settings) -------------------------------------------------------------------

// Rows (1, SchemaVersion) and (2, SchemaCompatibility).
extern const char *const kSchemaNumbers;

// Lists of the job selection dialog --------------------------------------------------------------

extern const char *const kActiveSeasons;
extern const char *const kActiveWorkspaces;
extern const char *const kActiveAccounts;
// Parameter: the image type.
extern const char *const kSubSamplesOfType;
// Parameter: the sub-sample id.
extern const char *const kSubSampleSizes;
// The sizes of the default sub-sample of an image type (parameter).
extern const char *const kDefaultSubSampleSizes;
// Parameter: the job name.
extern const char *const kJobsNamed;

// Image sizes of the auxiliary database: a job's own file (no job id) and the server's shared
// database (the job id follows the type).
extern const char *const kFileImageSizes;
extern const char *const kServerImageSizes;
extern const char *const kFileDeleteImageSizes;
extern const char *const kServerDeleteImageSizes;
extern const char *const kFileInsertImageSize;
extern const char *const kServerInsertImageSize;

// The name of the database-wide field with a special code (parameter).
extern const char *const kSpecialFieldName;

// Scopes --------------------------------------------------------------------------------------------

// The rows of every scope that fits the given ids (0: not given), as a condition: a scope part
// not given admits only NULL, and a job, when given, admits its own rows whatever else they hold.
std::string ScopeFilter(uint32_t season, uint32_t workspace, uint32_t account, uint32_t job);
// The rows of exactly one scope: "SeasonID=?" or "SeasonID IS NULL" and so on; the caller binds
// the given ids in the order season, workspace, account, job.
std::string ScopeParamFilter(bool season, bool workspace, bool account, bool job);
// Auxiliary folders (Paths of type 0) of a scope, most specific first.
std::string AuxiliaryFolders(const std::string &scopeFilter);
// Active offers of a scope, by description.
std::string ActiveOffers(const std::string &scopeFilter);
// Active jobs whose name begins with the bound text (the caller appends "%"), within the given
// season, workspace and account (0: any).
std::string JobsByName(uint32_t season, uint32_t workspace, uint32_t account);

enum class ScopeKind { Season, Workspace, Account, Offer };
// Code and description of a season, workspace, account or offer by its id (parameter).
std::string CodeDescription(ScopeKind kind);

// Find dialogs: the typed text is bound, followed by "%" --------------------------------------------

enum class ImageFind { Id, Name };
std::string FindImages(ImageFind by);

enum class SubjectFind { Name, Id, Key };
// The three detail fields are columns of SubjectDetails named by the database's field
// definitions; an empty name stands as an empty text constant.
std::string FindSubjects(const Server &server, SubjectFind by, const CString &idField, const CString &lastNameField,
                         const CString &firstNameField);

// Job databases -----------------------------------------------------------------------------------

// A database name the program may compose into a statement: 1 to 59 of A-Z, a-z, 0-9 and "_",
// so that the auxiliary name (with "_aux") still fits MariaDB's 64 characters.
bool IsJobDatabaseName(const std::string &name);
extern const char *const kCurrentDatabase;
std::string CreateDatabase(const std::string &quotedName);
std::string UseDatabase(const std::string &quotedName);
// The step of a schema series recorded in the main database's Settings (parameter: its key).
std::string ReadSchemaStep(const std::string &quotedMainDatabase);
// Records a step (parameters: key, step).
std::string RecordSchemaStep(const std::string &quotedMainDatabase);

// The whole catalogue -----------------------------------------------------------------------------

enum class Target {
    Main,      // the job database
    Auxiliary, // its "_aux" database on the same server
    File,      // a job's own auxiliary file (SQLite)
};

struct Entry {
    std::string name;
    std::string text;
    Target target = Target::Main;
};

// Every statement, composed ones with representative inputs (the find dialogs' fields named
// "Student ID", "Last Name" and "First Name"). `main` is the job database's name.
std::vector<Entry> Catalogue(const Server &server, const std::string &main);

} // namespace sql::statements
