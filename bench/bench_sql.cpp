// Writing rows through the SQL layer against the bare client library doing the same work.
// Goal: N `Jobs` rows through one prepared insert, bound as sql::Value inside one Transaction guard,
// take at most 1.3 times a bare Connector/C loop running the same prepared insert with the same
// values in one transaction (layer_vs_bare), measured in the same run; rows of 10,000 and 100,000
// (the studio's database holds some hundred thousand rows per table). The same rows loaded with
// LOAD DATA LOCAL INFILE by the mariadb client are a counter only (load_data_s): a bulk load is not
// the same work.
// The statement cache (BM_CacheHit): N lookups of a cached text against N preparations of the same
// statement on the server over the socket, same run, N of 1,000 and 10,000. Goal: a hit costs under
// 1% of a preparation (hit_vs_prepare).
// Runs against the tests' private server: tests/sql/mariadb-server.sh run build/bench/bench_sql
// It makes a job database of its own and drops it, and deletes its row file.
#include "sql/connection.h"
#include "sql/jobschema.h"
#include "sql/mysql.h"

#include <QProcess>
#include <QTemporaryFile>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <mysql.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

const char *const kInsertJob = "INSERT INTO Jobs (JobKey,Name,SeasonID,IsActive,Notes) VALUES (?,?,?,?,?)";
const char *const kNotes = "Spring portraits, north campus; retakes on the second Thursday. é";

struct Settings {
    std::string socket, user, password;
};

bool ReadSettings(Settings &out)
{
    const char *socket = std::getenv("TESSALIN_SQL_SOCKET");
    const char *user = std::getenv("TESSALIN_SQL_USER");
    const char *password = std::getenv("TESSALIN_SQL_PASSWORD");
    if (!socket || !user || !password)
        return false;
    out = {socket, user, password};
    return true;
}

std::string Key(int row)
{
    char key[9];
    std::snprintf(key, sizeof key, "K%07d", row);
    return key;
}

std::string Name(int row)
{
    return "Job " + std::to_string(row) + " é";
}

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The rows through the layer: one statement, values bound per row, one guard.
double LayerInsert(sql::MySql &server, int rows)
{
    const auto start = Clock::now();
    auto insert = server.Prepare(kInsertJob, 5);
    sql::Transaction guard(server);
    for (int row = 0; row < rows; ++row) {
        insert->Bind(0, sql::Value::FromAnsiText(Key(row)));
        insert->Bind(1, sql::Value::FromAnsiText(Name(row)));
        insert->Bind(2, sql::Value());
        insert->Bind(3, sql::Value::FromInt16(1));
        insert->Bind(4, sql::Value::FromAnsiText(kNotes));
        insert->Execute();
    }
    guard.Commit();
    return Since(start);
}

// The same rows through the client library alone.
double BareInsert(MYSQL *mysql, int rows)
{
    const auto start = Clock::now();
    MYSQL_STMT *stmt = mysql_stmt_init(mysql);
    if (!stmt || mysql_stmt_prepare(stmt, kInsertJob, strlen(kInsertJob)))
        return -1;
    std::string key, name;
    int16_t active = 1;
    MYSQL_BIND binds[5] = {};
    binds[0].buffer_type = MYSQL_TYPE_STRING;
    binds[1].buffer_type = MYSQL_TYPE_STRING;
    binds[2].buffer_type = MYSQL_TYPE_NULL;
    binds[3].buffer_type = MYSQL_TYPE_SHORT;
    binds[3].buffer = &active;
    binds[4].buffer_type = MYSQL_TYPE_STRING;
    binds[4].buffer = const_cast<char *>(kNotes);
    binds[4].buffer_length = strlen(kNotes);
    bool ok = mysql_query(mysql, "START TRANSACTION") == 0;
    for (int row = 0; ok && row < rows; ++row) {
        key = Key(row);
        name = Name(row);
        binds[0].buffer = key.data();
        binds[0].buffer_length = key.size();
        binds[1].buffer = name.data();
        binds[1].buffer_length = name.size();
        ok = mysql_stmt_bind_param(stmt, binds) == 0 && mysql_stmt_execute(stmt) == 0;
    }
    ok = ok && mysql_query(mysql, "COMMIT") == 0;
    mysql_stmt_close(stmt);
    return ok ? Since(start) : -1;
}

// The same rows as a tab-separated file loaded by the mariadb client.
double LoadData(const Settings &settings, const std::string &database, int rows)
{
    QTemporaryFile file;
    if (!file.open())
        return -1;
    QByteArray text;
    for (int row = 0; row < rows; ++row)
        text += QByteArray::fromStdString(Key(row) + "\t" + Name(row) + "\t\\N\t1\t" + kNotes + "\n");
    file.write(text);
    file.flush();
    const auto start = Clock::now();
    QProcess client;
    client.start("mariadb",
                 {"--no-defaults", "--local-infile=1", "--default-character-set=utf8mb4",
                  QString::fromStdString("--socket=" + settings.socket),
                  QString::fromStdString("--user=" + settings.user),
                  QString::fromStdString("--password=" + settings.password), QString::fromStdString(database), "-e",
                  QString("LOAD DATA LOCAL INFILE '%1' INTO TABLE Jobs CHARACTER SET utf8mb4 "
                          "(JobKey,Name,SeasonID,IsActive,Notes)")
                      .arg(file.fileName())});
    if (!client.waitForFinished(600000) || client.exitCode() != 0)
        return -1;
    return Since(start);
}

int CountJobs(sql::MySql &server)
{
    return server.Execute("SELECT COUNT(*) FROM Jobs")->GetScalar().ToInt();
}

void BM_InsertJobs(benchmark::State &state)
{
    const int rows = int(state.range(0));
    Settings settings;
    if (!ReadSettings(settings)) {
        state.SkipWithError("no server: run under tests/sql/mariadb-server.sh run");
        return;
    }
    const std::string database = "bench_" + std::to_string(getpid());
    sql::InitSqlLibrary();
    sql::MySql admin;
    if (!admin.Connect(CString(u"localhost"), 0, CString(settings.user.c_str()), CString(settings.password.c_str()),
                       CString(), settings.socket.c_str())) {
        state.SkipWithError("cannot connect");
        return;
    }
    sql::CreateJobDatabase(admin, database);
    sql::MySql server;
    server.Connect(CString(u"localhost"), 0, CString(settings.user.c_str()), CString(settings.password.c_str()),
                   CString(database.c_str()), settings.socket.c_str());
    MYSQL *bare = mysql_init(nullptr);
    mysql_options(bare, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    if (!mysql_real_connect(bare, nullptr, settings.user.c_str(), settings.password.c_str(), database.c_str(), 0,
                            settings.socket.c_str(), 0)) {
        state.SkipWithError("cannot connect the bare client");
        return;
    }
    // Emptied between the runs; nothing refers to these rows.
    server.Execute("SET FOREIGN_KEY_CHECKS=0");
    double layerTotal = 0, bareTotal = 0, loadTotal = 0;
    for (auto _ : state) {
        server.Execute("TRUNCATE TABLE Jobs");
        const double layer = LayerInsert(server, rows);
        const bool layerRows = CountJobs(server) == rows;
        server.Execute("TRUNCATE TABLE Jobs");
        const double bareSeconds = BareInsert(bare, rows);
        const bool bareRows = CountJobs(server) == rows;
        server.Execute("TRUNCATE TABLE Jobs");
        const double load = LoadData(settings, database, rows);
        const bool loadRows = CountJobs(server) == rows;
        if (!layerRows || !bareRows || !loadRows || bareSeconds < 0 || load < 0) {
            state.SkipWithError("a run did not write every row");
            break;
        }
        state.SetIterationTime(layer);
        layerTotal += layer;
        bareTotal += bareSeconds;
        loadTotal += load;
    }
    mysql_close(bare);
    admin.Execute("DROP DATABASE `" + database + "`");
    admin.Execute("DROP DATABASE `" + sql::AuxiliaryDatabaseName(database) + "`");
    if (bareTotal > 0) {
        state.counters["layer_vs_bare"] = layerTotal / bareTotal;
        state.counters["bare_s"] = bareTotal / double(state.iterations());
        state.counters["load_data_s"] = loadTotal / double(state.iterations());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
}

const char *const kCachedText = "SELECT Name FROM Jobs WHERE JobKey IN (?:3) AND SeasonID=?";

void BM_CacheHit(benchmark::State &state)
{
    const int lookups = int(state.range(0));
    Settings settings;
    if (!ReadSettings(settings)) {
        state.SkipWithError("no server: run under tests/sql/mariadb-server.sh run");
        return;
    }
    const std::string database = "bench_" + std::to_string(getpid());
    sql::InitSqlLibrary();
    auto server = std::make_shared<sql::MySql>();
    if (!server->Connect(CString(u"localhost"), 0, CString(settings.user.c_str()), CString(settings.password.c_str()),
                         CString(), settings.socket.c_str())) {
        state.SkipWithError("cannot connect");
        return;
    }
    sql::CreateJobDatabase(*server, database);
    server->Execute("USE `" + database + "`");
    sql::CSqlConnection connection(server);
    const std::string expanded = sql::CSqlConnection::ExpandShorthand(kCachedText);
    connection.Prepare(kCachedText);
    double hitTotal = 0, prepareTotal = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < lookups; ++i)
            benchmark::DoNotOptimize(connection.Prepare(kCachedText));
        const double hits = Since(start);
        start = Clock::now();
        for (int i = 0; i < lookups; ++i)
            benchmark::DoNotOptimize(server->Prepare(expanded));
        const double prepares = Since(start);
        state.SetIterationTime(hits);
        hitTotal += hits;
        prepareTotal += prepares;
    }
    server->Execute("DROP DATABASE `" + database + "`");
    server->Execute("DROP DATABASE `" + sql::AuxiliaryDatabaseName(database) + "`");
    if (prepareTotal > 0) {
        state.counters["hit_vs_prepare"] = hitTotal / prepareTotal;
        state.counters["prepare_s"] = prepareTotal / double(state.iterations());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * lookups);
}

} // namespace

BENCHMARK(BM_CacheHit)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertJobs)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
