#include "sql/jobschema.h"

#include "foundation/errors/myexception.h"
#include "sql/statements.h"

#include <QDir>
#include <QFile>

// Outside any namespace: the resource's registration function is a global one.
static void LoadSchemaResources()
{
    // The library is static: its resources are registered by name once.
    static const bool loaded = [] {
        Q_INIT_RESOURCE(schema);
        return true;
    }();
    (void)loaded;
}

namespace sql {

namespace {

constexpr int kNoSuchTable = 1146;
const char *const kMainStepKey = "SchemaStep";
const char *const kAuxiliaryStepKey = "AuxiliarySchemaStep";
const char *const kMainFolder = ":/sql/schema/main";
const char *const kAuxiliaryFolder = ":/sql/schema/auxiliary";

struct SchemaFile {
    int step;
    QString path;
};

// The files of a series in step order; a file's step is the number its name starts with.
std::vector<SchemaFile> SchemaFiles(const QString &folder)
{
    LoadSchemaResources();
    std::vector<SchemaFile> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        files.push_back({name.section(QLatin1Char('-'), 0, 0).toInt(), dir.filePath(name)});
    return files;
}

// The statements of a file: comment lines dropped, split at each ";".
std::vector<std::string> Statements(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
    QString text;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("--")))
            text += line + QLatin1Char('\n');
    std::vector<std::string> statements;
    for (const QString &statement : text.split(QLatin1Char(';')))
        if (!statement.trimmed().isEmpty())
            statements.push_back(statement.trimmed().toStdString());
    return statements;
}

int RecordedStep(Server &server, const std::string &quotedMain, const char *key)
{
    try {
        auto read = server.Prepare(statements::ReadSchemaStep(quotedMain), 1);
        read->Bind(0, Value::FromAnsiText(key));
        return read->Execute()->GetScalar().ToInt();
    } catch (const Error &e) {
        // A new database has no Settings until its first file made them.
        if (e.GetCode() == kNoSuchTable)
            return 0;
        throw;
    }
}

void ApplySeries(Server &server, const std::string &quotedTarget, const std::string &quotedMain, const QString &folder,
                 const char *key)
{
    server.Execute(statements::UseDatabase(quotedTarget));
    const int done = RecordedStep(server, quotedMain, key);
    for (const SchemaFile &file : SchemaFiles(folder)) {
        if (file.step <= done)
            continue;
        for (const std::string &statement : Statements(file.path))
            server.Execute(statement);
        auto record = server.Prepare(statements::RecordSchemaStep(quotedMain), 2);
        record->Bind(0, Value::FromAnsiText(key));
        record->Bind(1, Value::FromInt32(file.step));
        record->Execute();
    }
}

} // namespace

std::string AuxiliaryDatabaseName(const std::string &name)
{
    return name + "_aux";
}

void CreateJobDatabase(Server &server, const std::string &name)
{
    if (!statements::IsJobDatabaseName(name))
        throw CMyException(E_INVALIDARG, "E_INVALIDARG", __FILE__, __LINE__);
    const std::string quotedMain = server.QuoteIdentifier(CString(name.c_str()));
    const std::string quotedAuxiliary = server.QuoteIdentifier(CString(AuxiliaryDatabaseName(name).c_str()));
    const Value previous = server.Execute(statements::kCurrentDatabase)->GetScalar();
    server.Execute(statements::CreateDatabase(quotedMain));
    server.Execute(statements::CreateDatabase(quotedAuxiliary));
    struct RestoreDatabase {
        Server &server;
        const Value &previous;
        ~RestoreDatabase()
        {
            // Without a current database before, the last one used stays: MariaDB cannot unset it.
            if (previous.IsNull())
                return;
            try {
                server.Execute(statements::UseDatabase(server.QuoteIdentifier(previous.ToString())));
            } catch (const std::exception &) {
                // The connection is lost; its next session starts in the configured database.
            }
        }
    } restore{server, previous};
    ApplySeries(server, quotedMain, quotedMain, kMainFolder, kMainStepKey);
    ApplySeries(server, quotedAuxiliary, quotedMain, kAuxiliaryFolder, kAuxiliaryStepKey);
}

int RecordedJobSchemaStep(Server &server, const std::string &name)
{
    return RecordedStep(server, server.QuoteIdentifier(CString(name.c_str())), kMainStepKey);
}

int LastJobSchemaStep()
{
    const std::vector<SchemaFile> files = SchemaFiles(kMainFolder);
    return files.empty() ? 0 : files.back().step;
}

} // namespace sql
