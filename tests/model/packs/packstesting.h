#pragma once
// Helpers shared by the pack, sheet and queue tests: the independent Python writer and reader
// (packs_records.py) and records to and from bytes.
#include "tests/foundation/archivetesting.h"
#include "tests/foundation/python.h"

#include <QJsonObject>
#include <QString>

// Runs one command of packs_records.py with JSON in and out.
inline QJsonObject RunPacksScript(const QString &command, const QJsonObject &input)
{
    const QString script = QStringLiteral(TEST_SOURCE_DIR "/packs/packs_records.py");
    const QByteArray out = RunPython(
        QStringLiteral("import runpy, sys\nsys.argv = ['%1', '%2']\nrunpy.run_path('%1', run_name='__main__')")
            .arg(script, command),
        QJsonDocument(input).toJson());
    return QJsonDocument::fromJson(out).object();
}

// The bytes a writer makes, as lower-case hex without blanks (the script's form).
inline QString WrittenHex(const std::function<void(Archive &)> &write)
{
    ArchiveMemory ar(4000);
    write(ar);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize())).toHex());
}

// Reads with `read` from the bytes of the script's hex; checks every byte was read.
template <class Read> void ReadScriptHex(const QJsonObject &result, Read read)
{
    QByteArray bytes = QByteArray::fromHex(result["hex"].toString().toLatin1());
    ASSERT_FALSE(bytes.isEmpty());
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    read(ar);
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());
}
