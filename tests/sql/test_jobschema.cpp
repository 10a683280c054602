// The job database schema on the private server: every catalogue statement prepares on a new
// job database (the CTest fixture sql_schema runs these first), the schema is idempotent and
// resumable, and information_schema shows the engine, character set, types and keys it promises.
#include "foundation/errors/myexception.h"
#include "sql/jobschema.h"
#include "sql/sqlite.h"
#include "sql/statements.h"
#include "tests/sql/sqltest.h"

#include <QTemporaryDir>
#include <QUuid>
#include <set>

using sql::Value;

namespace {

// Rows of an information_schema query on the job database and its auxiliary one, as text lines.
std::multiset<std::string> Rows(sql::Server &server, const std::string &query)
{
    // Sorted, so the order in which the server returns rows does not matter, yet equal rows are
    // still counted separately.
    std::multiset<std::string> rows;
    auto result = server.Execute(query);
    while (result->Next()) {
        std::string row;
        for (int i = 0; i < result->GetColumnCount(); ++i) {
            Value v;
            result->GetValue(i, &v);
            row += (i ? "|" : "") + v.ToAnsiString();
        }
        rows.insert(row);
    }
    return rows;
}

} // namespace

// Gives each test a new job database with its auxiliary one. The session has no current database,
// so statements through m_server must name the database they mean.
class JobSchema : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_settings = ReadSqlServerSettings();
        ASSERT_FALSE(m_settings.socket.empty());
        // Id128 gives 32 hexadecimal digits without dashes or braces. Half of them make a name of
        // 20 characters, made up only of characters that a job database name may have.
        m_name = "job_" + QUuid::createUuid().toString(QUuid::Id128).left(16).toStdString();
        m_server = ConnectSqlServer(m_settings, "");
        ASSERT_TRUE(m_server->IsConnected());
        sql::CreateJobDatabase(*m_server, m_name);
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when an assertion in SetUp failed, so there may be no
        // server object or no session.
        if (!m_server || !m_server->IsConnected())
            return;
        // IF EXISTS, because SetUp can have failed before both databases were made.
        for (const std::string &name : {m_name, sql::AuxiliaryDatabaseName(m_name)})
            m_server->Execute("DROP DATABASE IF EXISTS `" + name + "`");
    }

    // Begins with a space so that it can follow "WHERE" directly; further conditions are added
    // with AND.
    std::string InSchemas() const
    {
        return " TABLE_SCHEMA IN ('" + m_name + "','" + sql::AuxiliaryDatabaseName(m_name) + "')";
    }
    // Tables, columns with their types and keys with their columns: what a schema run can change.
    std::multiset<std::string> Shape()
    {
        // The rows leave out the database. A table name found in both, as Images is, gives rows
        // from each, and the multiset keeps them all.
        auto shape = Rows(*m_server, "SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT, "
                                     "COLLATION_NAME FROM information_schema.COLUMNS WHERE" +
                                         InSchemas());
        // The prefixes "key " and "setting " keep these rows apart from the column rows in the
        // same set.
        for (const std::string &row : Rows(*m_server, "SELECT TABLE_NAME, INDEX_NAME, NON_UNIQUE, SEQ_IN_INDEX, "
                                                      "COLUMN_NAME FROM information_schema.STATISTICS WHERE" +
                                                          InSchemas()))
            shape.insert("key " + row);
        // The settings hold the recorded steps, so a run that changed only those would be noticed
        // too.
        for (const std::string &row :
             Rows(*m_server, "SELECT KeyName, IntegerValue, TextValue FROM `" + m_name + "`.Settings"))
            shape.insert("setting " + row);
        return shape;
    }

    SqlServerSettings m_settings;
    std::string m_name;
    std::unique_ptr<sql::MySql> m_server;
};

// Preparing makes the server resolve tables and columns without running anything, so a statement
// that no longer matches the schema is found here, without test data.
TEST_F(JobSchema, EveryCatalogueStatementPreparesOnANewJobDatabase)
{
    // The find dialogs' representative fields, as an administrator adds them.
    m_server->Execute("ALTER TABLE `" + m_name +
                      "`.SubjectDetails ADD COLUMN `Student ID` VARCHAR(64), ADD COLUMN `Last Name` VARCHAR(64), "
                      "ADD COLUMN `First Name` VARCHAR(64)");
    // One session for each database, since a statement that names a table without its database is
    // resolved in the session's current one.
    auto main = ConnectSqlServer(m_settings, m_name);
    auto auxiliary = ConnectSqlServer(m_settings, sql::AuxiliaryDatabaseName(m_name));
    // A job's own auxiliary file, with the table its statements use.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto file = sql::Sqlite::Create(CString(folder.filePath("aux.db")));
    ASSERT_TRUE(file);
    file->Execute("CREATE TABLE ImageSizes (Type SMALLINT NOT NULL, Size INT NOT NULL, Quality INT NOT NULL)");
    int prepared = 0;
    for (const sql::statements::Entry &entry : sql::statements::Catalogue(*main, m_name)) {
        // Starts with the SQLite file; the entry's target replaces it by the main or the auxiliary
        // session.
        sql::Server *server = file.get();
        if (entry.target != sql::statements::Target::File)
            server = entry.target == sql::statements::Target::Main ? main.get() : auxiliary.get();
        try {
            server->Prepare(entry.text);
            ++prepared;
        } catch (const std::exception &e) {
            // Names the entry and goes on, so one run lists all statements that fail.
            ADD_FAILURE() << entry.name << ": " << e.what();
        }
    }
    // Without this an empty catalogue would pass.
    EXPECT_GT(prepared, 0);
}

TEST_F(JobSchema, NumbersAndStepsAreRecorded)
{
    auto main = ConnectSqlServer(m_settings, m_name);
    // Both numbers are the 2459917 from which the tests of the schema check start their cases.
    EXPECT_EQ(Rows(*main, sql::statements::kSchemaNumbers), (std::multiset<std::string>{"1|2459917", "2|2459917"}));
    EXPECT_EQ(Rows(*main, "SELECT KeyName, IntegerValue FROM Settings WHERE KeyName LIKE '%Step'"),
              (std::multiset<std::string>{"SchemaStep|1", "AuxiliarySchemaStep|1"}));
}

TEST_F(JobSchema, AppliedTwiceChangesNothing)
{
    const auto before = Shape();
    // The second run meets tables that exist and steps that are recorded, and must neither throw
    // nor alter them.
    EXPECT_NO_THROW(sql::CreateJobDatabase(*m_server, m_name));
    EXPECT_EQ(Shape(), before);
}

TEST_F(JobSchema, ARunCutOffPartWayCompletesOnTheNext)
{
    // Taken while the schema is complete, as the state the repaired databases must return to.
    const auto whole = Shape();
    // As if the run had stopped inside the first files: later tables missing, no steps recorded.
    m_server->Execute("DROP TABLE `" + m_name + "`.Images");
    m_server->Execute("DROP TABLE `" + sql::AuxiliaryDatabaseName(m_name) + "`.Graphics");
    // With the steps gone, the next run begins at the first file again while most of its tables
    // are still there. It must pass over those and create just the missing ones.
    m_server->Execute("DELETE FROM `" + m_name + "`.Settings WHERE KeyName LIKE '%Step'");
    sql::CreateJobDatabase(*m_server, m_name);
    EXPECT_EQ(Shape(), whole);
}

// Creating a job database on a session that already stands in another one must not leave that
// session in the new database, where its later unqualified statements would go astray.
TEST_F(JobSchema, TheConnectionKeepsItsDatabase)
{
    auto other = ConnectSqlServer(m_settings, m_name);
    const std::string second = m_name + "_b";
    sql::CreateJobDatabase(*other, second);
    EXPECT_EQ(other->Execute(sql::statements::kCurrentDatabase)->GetScalar().ToAnsiString(), m_name);
    // TearDown knows only m_name, so the second pair is dropped here.
    for (const std::string &name : {second, sql::AuxiliaryDatabaseName(second)})
        other->Execute("DROP DATABASE `" + name + "`");
}

TEST_F(JobSchema, TablesAreInnoDbUtf8mb4WithTypesTheBackEndReads)
{
    // This check and those below select the offenders and expect none, so a failure prints the
    // tables or columns at fault.
    EXPECT_EQ(Rows(*m_server, "SELECT TABLE_NAME, ENGINE, TABLE_COLLATION FROM information_schema.TABLES WHERE" +
                                  InSchemas() + " AND (ENGINE<>'InnoDB' OR TABLE_COLLATION NOT LIKE 'utf8mb4%')"),
              std::multiset<std::string>{});
    // CHARACTER_SET_NAME is null for columns that hold no text; the first condition leaves them
    // out.
    EXPECT_EQ(Rows(*m_server, "SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS WHERE" + InSchemas() +
                                  " AND CHARACTER_SET_NAME IS NOT NULL AND CHARACTER_SET_NAME<>'utf8mb4'"),
              std::multiset<std::string>{});
    EXPECT_EQ(Rows(*m_server, "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE" +
                                  InSchemas() + " AND DATA_TYPE IN ('mediumint','bit','enum','set','bigint')"),
              std::multiset<std::string>{});
    // Ids are INT; pictures are LONGBLOB.
    EXPECT_EQ(Rows(*m_server, "SELECT TABLE_NAME, COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE" +
                                  InSchemas() +
                                  " AND COLUMN_NAME LIKE BINARY '%ID' AND COLUMN_NAME NOT LIKE BINARY '%GID' AND "
                                  "DATA_TYPE<>'int'"),
              std::multiset<std::string>{"Images|ID|varchar"});
    // '%blob' matches the tiny, plain and medium types as well, which hold less than LONGBLOB.
    EXPECT_EQ(Rows(*m_server, "SELECT TABLE_NAME, COLUMN_NAME FROM information_schema.COLUMNS WHERE" + InSchemas() +
                                  " AND DATA_TYPE LIKE '%blob' AND DATA_TYPE<>'longblob'"),
              std::multiset<std::string>{});
}

TEST_F(JobSchema, KeysTheStatementsRelyOn)
{
    // Gives one row for each key: table, 0 for unique or 1 for not, and the columns in key order,
    // as in "Images|0|ImageID,Size". Grouping by TABLE_SCHEMA keeps keys of the same name on the
    // two Images tables from merging into one.
    const auto keys = Rows(*m_server, "SELECT TABLE_NAME, NON_UNIQUE, GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) "
                                      "FROM information_schema.STATISTICS WHERE" +
                                          InSchemas() + " GROUP BY TABLE_SCHEMA, TABLE_NAME, INDEX_NAME, NON_UNIQUE");
    for (const char *key : {
             "Settings|0|KeyName",         // the settings rows by name
             "SubjectDetails|0|SubjectID", // a details table's owner id (upserts)
             "Offers|0|JobID",             // a job's own offer list
             "SubSampleSizes|0|SubSampleID,Size",
             "Images|0|ImageID,Size",      // auxiliary pictures by image and size (REPLACE INTO)
             "Backgrounds|0|BackgroundID", // auxiliary backgrounds, masks and graphics by id
             "Masks|0|MaskID",
             "Graphics|0|GraphicID",
             "ImageSizes|0|JobID,Type,Size", // a job's image sizes
             "Jobs|1|JobKey",                // keys looked up over the whole database
             "Folders|1|FolderKey",
             "Subjects|1|SubjectKey",
             "Images|1|ImageKey",
         }) {
        // Exactly one: a missing key fails, and so does a second key over the same columns. A
        // change in the order of the columns makes a different text and is found as well.
        EXPECT_EQ(keys.count(key), 1u) << key;
    }
    // Deleting a job removes what belongs to it; a deleted season leaves its jobs without one.
    EXPECT_EQ(Rows(*m_server, "SELECT TABLE_NAME, REFERENCED_TABLE_NAME, DELETE_RULE FROM "
                              "information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA='" +
                                  m_name + "' AND (REFERENCED_TABLE_NAME='Jobs' OR TABLE_NAME='Jobs')"),
              (std::multiset<std::string>{"Fields|Jobs|CASCADE", "Folders|Jobs|CASCADE", "Images|Jobs|CASCADE",
                                          "Jobs|Accounts|SET NULL", "Jobs|Seasons|SET NULL", "Jobs|Workspaces|SET NULL",
                                          "Offers|Jobs|CASCADE", "Paths|Jobs|CASCADE", "Subjects|Jobs|CASCADE"}));
}

TEST(JobSchemaNames, OnlyCheckedNamesAreComposed)
{
    // The limit lies between 59 and 60 characters. ASCII letters, digits and the underscore pass;
    // a backtick would end the quoted name in the statements, and the trailing line break checks
    // that the name is tested to its very end.
    struct Case {
        std::string name;
        bool allowed;
    } cases[] = {
        {"jobs", true},
        {"Job_2024", true},
        {std::string(59, 'a'), true},
        {std::string(60, 'a'), false},
        {"", false},
        {"a-b", false},
        {"a`b", false},
        {"a b", false},
        {"é", false},
        {"x\n", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sql::statements::IsJobDatabaseName(c.name), c.allowed);
    }
    // Refused before anything reaches the server.
    sql::MySql unconnected;
    // The session was never connected, so a statement sent through it would raise
    // sql::MySql::Error. E_INVALIDARG therefore shows that the name was checked first.
    try {
        sql::CreateJobDatabase(unconnected, "a`b");
        ADD_FAILURE() << "no error";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_INVALIDARG);
    }
}

TEST(SqlStatements, ScopeFilters)
{
    // The arguments are season, workspace, account and job, with 0 for none. Two that are set give
    // four combinations: both, neither, and each alone. The workspace is 0 and must be null in all
    // of them.
    EXPECT_EQ(sql::statements::ScopeFilter(3, 0, 9, 0),
              "(((SeasonID=3 AND AccountID=9) OR (SeasonID IS NULL AND AccountID IS NULL) OR (SeasonID=3 AND AccountID "
              "IS NULL) OR (SeasonID IS NULL AND AccountID=9)) AND WorkspaceID IS NULL) AND JobID IS NULL");
    // A job adds its own rows with OR. AND binds tighter, so this reads as the general rows
    // without a job, or those of job 12; a caller that adds a condition has to put the whole in
    // brackets.
    EXPECT_EQ(sql::statements::ScopeFilter(0, 0, 0, 12),
              "(SeasonID IS NULL AND WorkspaceID IS NULL AND AccountID IS NULL) AND JobID IS NULL OR JobID=12");
    // The exact form: a scope that is set becomes a placeholder, one that is not becomes IS NULL.
    // Values are bound in the order season, workspace, account, job, with the absent ones skipped.
    EXPECT_EQ(sql::statements::ScopeParamFilter(true, false, true, true),
              "SeasonID=? AND WorkspaceID IS NULL AND AccountID=? AND JobID=?");
    // Here a 0 means no restriction: the workspace is left out of the text, where ScopeFilter
    // would ask for null.
    EXPECT_EQ(sql::statements::JobsByName(4, 0, 7), "SELECT Name,JobID,JobKey FROM Jobs WHERE Name LIKE ? AND "
                                                    "SeasonID=4 AND AccountID=7 AND IsActive!=0 ORDER BY Name,JobID");
}
