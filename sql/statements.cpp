/*
 * Holds the program's SQL texts: fixed ones as constants, and functions for those that depend on a
 * scope, a kind of search or a database name. Numeric ids are written into the text as digits,
 * other search values stay `?` for the caller to bind in order, and names of detail fields go
 * through the server's quoting. ScopeFilter writes a condition in a short notation, expands it by
 * text replacement and yields a part for AuxiliaryFolders or ActiveOffers. Catalogue lists the
 * constants together with sample output of the builders, each under a label.
 */
#include "sql/statements.h"

#include <QRegularExpression>

namespace sql::statements {

const char *const kBeginTransaction = "START TRANSACTION";
// SQLite does not know START TRANSACTION, so a file needs this form.
const char *const kBeginFileTransaction = "BEGIN";
const char *const kCommit = "COMMIT";
const char *const kRollback = "ROLLBACK";
// In seconds, almost 25 days: the server would otherwise drop a session that idles past its own
// limit.
const char *const kSessionWaitTimeout = "set @@session.wait_timeout=2147483";
// Strict mode makes a value that does not fit an error instead of a shortened value with a
// warning. The setting replaces the session's whole mode list, so modes from the server's
// configuration no longer apply.
const char *const kSessionStrictMode = "set @@session.sql_mode='STRICT_TRANS_TABLES,NO_ENGINE_SUBSTITUTION'";

// The leading 1 or 2 tells the rows apart, as a UNION promises no order and a missing key gives no
// row.
const char *const kSchemaNumbers = "SELECT 1,IntegerValue FROM Settings WHERE KeyName='SchemaVersion'UNION SELECT "
                                   "2,IntegerValue FROM Settings WHERE KeyName='SchemaCompatibility'";

// The ID as second key keeps entries with equal descriptions in a steady order.
const char *const kActiveSeasons =
    "SELECT SeasonID,Description,IsDefault FROM Seasons WHERE IsActive=TRUE ORDER BY Description,SeasonID";
const char *const kActiveWorkspaces =
    "SELECT WorkspaceID,Description,IsDefault FROM Workspaces WHERE IsActive=TRUE ORDER BY Description,WorkspaceID";
const char *const kActiveAccounts =
    "SELECT AccountID,Description,IsDefault FROM Accounts WHERE IsActive=TRUE ORDER BY Description,AccountID";
const char *const kSubSamplesOfType =
    "SELECT SubSampleID,Description,IsDefault FROM SubSamples WHERE Type=? ORDER BY Description,SubSampleID";
const char *const kSubSampleSizes = "SELECT Size,Quality FROM SubSampleSizes WHERE SubSampleID=? ORDER BY Size";
// The inner select picks one sub-sample of the type: a default one first, then the lowest ID. With
// 4 not default and 7 and 9 both default it takes 7; with no default at all it takes 4. A type
// without sub-samples gives no rows.
const char *const kDefaultSubSampleSizes =
    "SELECT Size,Quality FROM SubSampleSizes WHERE SubSampleID=(SELECT SubSampleID FROM SubSamples WHERE Type=? "
    "ORDER BY IsDefault DESC,SubSampleID LIMIT 1) ORDER BY Size";
const char *const kJobsNamed = "SELECT COUNT(*) FROM Jobs WHERE Name=?";

const char *const kFileImageSizes = "SELECT Size,Quality FROM ImageSizes WHERE Type=?             ORDER By Size";
// Binds Type, then JobID. The file forms have no JobID, as a file holds the images of one job.
const char *const kServerImageSizes = "SELECT Size,Quality FROM ImageSizes WHERE Type=? AND JobID=? ORDER By Size";
const char *const kFileDeleteImageSizes = "DELETE FROM ImageSizes WHERE Type=?";
const char *const kServerDeleteImageSizes = "DELETE FROM ImageSizes WHERE Type=? AND JobID=?";
const char *const kFileInsertImageSize = "INSERT INTO ImageSizes (      Type,Size,Quality) VALUES (  ?,?,?)";
// JobID comes first here, unlike in the select and delete above: the order is JobID, Type, Size,
// Quality.
const char *const kServerInsertImageSize = "INSERT INTO ImageSizes (JobID,Type,Size,Quality) VALUES (?,?,?,?)";

const char *const kSpecialFieldName = "SELECT Name FROM Fields WHERE SeasonID IS NULL AND WorkspaceID IS NULL AND "
                                      "AccountID IS NULL AND JobID IS NULL AND Type=0 AND SPECIAL=?";

const char *const kCurrentDatabase = "SELECT DATABASE()";

namespace {

void ReplaceAll(std::string &text, const std::string &from, const std::string &to)
{
    // The search goes on behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty: that matches everywhere and the loop would not
    // end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A row fits when each id given either equals the row's or is NULL there, and each id not given is
// NULL. Three ids make 2*2*2 = 8 alternatives, two make 4, one makes 2. In the notation "=S" asks
// for the season's id and "!S" for NULL, likewise W for workspace and A for account.
const char *ScopeNotation(bool season, bool workspace, bool account)
{
    if (season && workspace && account)
        return "(=S & =W & =A) | (!S & !W & !A) | (=S & =W & !A) | (=S & !W & =A) | (!S & =W & =A) | "
               "(=S & !W & !A) | (!S & =W & !A) | (!S & !W & =A)";
    // The outer parentheses make the last condition hold for all four alternatives, since AND
    // binds tighter than OR.
    if (season && workspace)
        return "((=S & =W) | (!S & !W) | (=S & !W) | (!S & =W)) & !A";
    if (season && account)
        return "((=S & =A) | (!S & !A) | (=S & !A) | (!S & =A)) & !W";
    if (workspace && account)
        return "((=W & =A) | (!W & !A) | (=W & !A) | (!W & =A)) & !S";
    if (season)
        return "(=S | !S) & !W & !A";
    if (workspace)
        return "!S & (=W | !W) & !A";
    if (account)
        return "!S & (=A | !A) & !W";
    return "!S & !W & !A";
}

// The singular name, to which CodeDescription adds "s" for the table and "ID" for the key column.
const char *ScopeTable(ScopeKind kind)
{
    switch (kind) {
    case ScopeKind::Season:
        return "Season";
    case ScopeKind::Workspace:
        return "Workspace";
    case ScopeKind::Account:
        return "Account";
    case ScopeKind::Offer:
        break;
    }
    return "Offer";
}

// A detail column of the find statements: "details.`name`", or an empty text constant.
std::string DetailColumn(const Server &server, const CString &field)
{
    // The constant keeps the number and order of result columns the same when a field is not set.
    // Quoting is needed because field names may hold blanks, as "Last Name" does.
    return field.IsEmpty() ? std::string("''") : "details." + server.QuoteIdentifier(field);
}

} // namespace

// An id of 0 means not given. For job 12 alone the text is "(SeasonID IS NULL AND WorkspaceID IS
// NULL AND AccountID IS NULL) AND JobID IS NULL OR JobID=12": the general rows, plus the job's own
// whatever their other ids.
std::string ScopeFilter(uint32_t season, uint32_t workspace, uint32_t account, uint32_t job)
{
    std::string text = std::string("(") + ScopeNotation(season != 0, workspace != 0, account != 0) + ") & !J";
    if (job)
        text += " | =J";
    // No inserted text contains a mark that a later pass looks for. An id of 0 never gets into the
    // text, as the notation then has no "=" mark for it.
    ReplaceAll(text, "=S", "SeasonID=" + std::to_string(season));
    ReplaceAll(text, "=W", "WorkspaceID=" + std::to_string(workspace));
    ReplaceAll(text, "=A", "AccountID=" + std::to_string(account));
    ReplaceAll(text, "=J", "JobID=" + std::to_string(job));
    ReplaceAll(text, "!S", "SeasonID IS NULL");
    ReplaceAll(text, "!W", "WorkspaceID IS NULL");
    ReplaceAll(text, "!A", "AccountID IS NULL");
    ReplaceAll(text, "!J", "JobID IS NULL");
    ReplaceAll(text, "&", "AND");
    ReplaceAll(text, "|", "OR");
    return text;
}

// Matches one exact scope, where ScopeFilter also takes the more general ones. Season, account and
// job give "SeasonID=? AND WorkspaceID IS NULL AND AccountID=? AND JobID=?", so the caller binds
// three values, in that order. Without `job`, JobID is not tested.
std::string ScopeParamFilter(bool season, bool workspace, bool account, bool job)
{
    std::string text = std::string("SeasonID") + (season ? "=?" : " IS NULL");
    text += std::string(" AND WorkspaceID") + (workspace ? "=?" : " IS NULL");
    text += std::string(" AND AccountID") + (account ? "=?" : " IS NULL");
    if (job)
        text += " AND JobID=?";
    return text;
}

std::string AuxiliaryFolders(const std::string &scopeFilter)
{
    // The parentheses keep Type=0 in force for both sides of an OR in the filter. NULL sorts last
    // in descending order, so an account's own folders come before the general ones.
    return "SELECT Path FROM Paths WHERE Type=0 AND (" + scopeFilter +
           ") ORDER BY AccountID DESC,SeasonID DESC,Sequence";
}

std::string ActiveOffers(const std::string &scopeFilter)
{
    return "SELECT OfferID,Description,IsDefault FROM Offers WHERE " + scopeFilter +
           " AND IsActive!=0 ORDER BY Description,OfferID";
}

// Here an id of 0 drops its condition, so any value fits, NULL too. JobsByName(4, 0, 7) gives
// "Name LIKE ? AND SeasonID=4 AND AccountID=7 AND IsActive!=0".
std::string JobsByName(uint32_t season, uint32_t workspace, uint32_t account)
{
    std::string conditions;
    auto add = [&](const char *column, uint32_t id) {
        if (id)
            conditions += std::string(conditions.empty() ? "" : " AND") + " " + column + "=" + std::to_string(id);
    };
    add("SeasonID", season);
    add("WorkspaceID", workspace);
    add("AccountID", account);
    return "SELECT Name,JobID,JobKey FROM Jobs WHERE Name LIKE ?" + (conditions.empty() ? "" : " AND" + conditions) +
           " AND IsActive!=0 ORDER BY Name,JobID";
}

std::string CodeDescription(ScopeKind kind)
{
    const std::string table = ScopeTable(kind);
    return "SELECT Code,Description FROM " + table + "s WHERE " + table + "ID=?";
}

std::string FindImages(ImageFind by)
{
    // Images.Name is qualified because Jobs has a Name as well. Images without a job drop out
    // despite the LEFT JOIN, as NULL!=0 is not true.
    const char *column = by == ImageFind::Id ? "ID" : "Images.Name";
    return std::string("SELECT ImageID,Images.Name,Jobs.Name FROM Images LEFT JOIN Jobs ON Images.JobID=Jobs.JobID "
                       "WHERE ") +
           column + " LIKE ? AND Jobs.IsActive!=0 ORDER BY " + column;
}

// Each form has a single `?`, and its first column (1, 2 or 3) tells the reader which order
// follows: last name, first name, ID for 1 and 3, but ID, first name, last name for 2.
std::string FindSubjects(const Server &server, SubjectFind by, const CString &idField, const CString &lastNameField,
                         const CString &firstNameField)
{
    const std::string id = DetailColumn(server, idField);
    const std::string last = DetailColumn(server, lastNameField);
    const std::string first = DetailColumn(server, firstNameField);
    // Ends in WHERE, and `tail` starts with LIKE, so the searched column goes between the two.
    const std::string joins = " LEFT JOIN Folders ON Subjects.FolderID=Folders.FolderID LEFT JOIN Jobs ON "
                              "Subjects.JobID=Jobs.JobID WHERE ";
    const std::string tail = " LIKE ? AND Jobs.IsActive!=0 ORDER BY ";
    switch (by) {
    case SubjectFind::Name:
        return "SELECT 1,SubjectID,SubjectKey," + last + "," + first + "," + id +
               ",Folders.Name,Jobs.Name FROM SubjectDetails AS details LEFT JOIN Subjects USING(SubjectID)" + joins +
               last + tail + last + "," + first;
    case SubjectFind::Id:
        return "SELECT 2,SubjectID,SubjectKey," + id + "," + first + "," + last +
               ",Folders.Name,Jobs.Name FROM SubjectDetails AS details LEFT JOIN Subjects USING(SubjectID)" + joins +
               id + tail + id;
    case SubjectFind::Key:
        break;
    }
    // Starts from Subjects, so that a subject without a details row is found by its key too.
    return "SELECT 3,SubjectID,SubjectKey," + last + "," + first + "," + id +
           ",Folders.Name,Jobs.Name FROM Subjects LEFT JOIN SubjectDetails AS details USING(SubjectID)" + joins +
           "SubjectKey" + tail + last + "," + first;
}

bool IsJobDatabaseName(const std::string &name)
{
    // "\z" matches only at the very end, where "$" would let a final line break through.
    // "jobs_2024" fits; "jobs-2024", an empty name and one of 60 characters do not.
    static const QRegularExpression allowed(QStringLiteral("\\A[A-Za-z0-9_]{1,59}\\z"));
    return allowed.match(QString::fromStdString(name)).hasMatch();
}

std::string CreateDatabase(const std::string &quotedName)
{
    // Expects a name that is already quoted, as do the three builders below. An existing database
    // stays as it is, character set included.
    return "CREATE DATABASE IF NOT EXISTS " + quotedName + " CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci";
}

std::string UseDatabase(const std::string &quotedName)
{
    return "USE " + quotedName;
}

std::string ReadSchemaStep(const std::string &quotedMainDatabase)
{
    // Naming the database makes this work whichever one is in use.
    return "SELECT IntegerValue FROM " + quotedMainDatabase + ".Settings WHERE KeyName=?";
}

std::string RecordSchemaStep(const std::string &quotedMainDatabase)
{
    // Relies on a unique key on KeyName: recording a step again then overwrites its number, where
    // otherwise a second row would appear.
    return "INSERT INTO " + quotedMainDatabase +
           ".Settings (KeyName,IntegerValue) VALUES (?,?) ON DUPLICATE KEY UPDATE IntegerValue=VALUES(IntegerValue)";
}

// `main` comes unquoted and is quoted here. The list is kept by hand, so a new statement needs its
// own entry.
std::vector<Entry> Catalogue(const Server &server, const std::string &main)
{
    const std::string quotedMain = server.QuoteIdentifier(CString(main.c_str()));
    const CString id(u"Student ID"), last(u"Last Name"), first(u"First Name");
    std::vector<Entry> entries = {
        {"BeginTransaction", kBeginTransaction},
        {"BeginFileTransaction", kBeginFileTransaction},
        {"Commit", kCommit},
        {"Rollback", kRollback},
        {"SessionWaitTimeout", kSessionWaitTimeout},
        {"SessionStrictMode", kSessionStrictMode},
        {"SchemaNumbers", kSchemaNumbers},
        {"ActiveSeasons", kActiveSeasons},
        {"ActiveWorkspaces", kActiveWorkspaces},
        {"ActiveAccounts", kActiveAccounts},
        {"SubSamplesOfType", kSubSamplesOfType},
        {"SubSampleSizes", kSubSampleSizes},
        {"DefaultSubSampleSizes", kDefaultSubSampleSizes},
        {"JobsNamed", kJobsNamed},
        {"FileImageSizes", kFileImageSizes, Target::File},
        {"ServerImageSizes", kServerImageSizes, Target::Auxiliary},
        {"FileDeleteImageSizes", kFileDeleteImageSizes, Target::File},
        {"ServerDeleteImageSizes", kServerDeleteImageSizes, Target::Auxiliary},
        {"FileInsertImageSize", kFileInsertImageSize, Target::File},
        {"ServerInsertImageSize", kServerInsertImageSize, Target::Auxiliary},
        {"SpecialFieldName", kSpecialFieldName},
        {"CurrentDatabase", kCurrentDatabase},
        {"CreateDatabase", CreateDatabase(quotedMain)},
        {"UseDatabase", UseDatabase(quotedMain)},
        {"ReadSchemaStep", ReadSchemaStep(quotedMain)},
        {"RecordSchemaStep", RecordSchemaStep(quotedMain)},
        {"AuxiliaryFolders, no scope", AuxiliaryFolders(ScopeFilter(0, 0, 0, 0))},
        {"AuxiliaryFolders, season and account", AuxiliaryFolders(ScopeFilter(3, 0, 9, 0))},
        {"ActiveOffers, whole scope and job", ActiveOffers(ScopeFilter(1, 2, 3, 12))},
        {"ScopeParamFilter in a select", "SELECT Path FROM Paths WHERE " + ScopeParamFilter(true, false, true, true)},
        {"JobsByName, any scope", JobsByName(0, 0, 0)},
        {"JobsByName, season and account", JobsByName(4, 0, 7)},
        {"FindImages by ID", FindImages(ImageFind::Id)},
        {"FindImages by name", FindImages(ImageFind::Name)},
        {"FindSubjects by name", FindSubjects(server, SubjectFind::Name, id, last, first)},
        {"FindSubjects by ID", FindSubjects(server, SubjectFind::Id, id, last, first)},
        {"FindSubjects by key, no fields", FindSubjects(server, SubjectFind::Key, CString(), CString(), CString())},
    };
    // The label takes the singular name, as in "CodeDescription of Season".
    for (ScopeKind kind : {ScopeKind::Season, ScopeKind::Workspace, ScopeKind::Account, ScopeKind::Offer})
        entries.push_back({std::string("CodeDescription of ") + ScopeTable(kind), CodeDescription(kind)});
    return entries;
}

} // namespace sql::statements
