#pragma once
// Shared set-up of the merge copy tests: the target document of StoreTest and a source document,
// each with a job file of its own in the temporary folder.
#include "tests/filestore/gqvtest.h"

#include <memory>
#include <string>

namespace mergetest {

inline std::string u8(const CString &text)
{
    return text.toUtf8();
}

// Runs a script of tests/filestore (the independent readers of the job file store's tests); fails
// the test when it fails and answers its output.
inline QByteArray RunFileStoreScript(const char *script, const QStringList &args)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(TEST_SOURCE_DIR "/../../filestore/") + QString::fromUtf8(script)} + args);
    python.waitForFinished(60000);
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        ADD_FAILURE() << script << " " << args.join(' ').toStdString() << ": "
                      << python.readAllStandardError().toStdString() << python.readAllStandardOutput().toStdString();
    return python.readAllStandardOutput();
}

// The decoded output of tests/filestore/jobfile.py for a command and a job file.
inline QJsonObject JobFile(const char *command, const CString &file)
{
    return QJsonDocument::fromJson(RunFileStoreScript("jobfile.py", {QString::fromUtf8(command), file.qstring()}))
        .object();
}

class TwoJobs : public gqvtest::StoreTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document->CreateJob(path("target.gqv"), 0, {}, false));
        source = std::make_unique<CTheDocument>(2);
        ASSERT_TRUE(source->CreateJob(path("source.gqv"), 0, {}, false));
    }
    void TearDown() override { source.reset(); }

    // Saves the source and opens a byte copy of it as the target: the same ids and keys.
    void targetIsCopyOfSource()
    {
        ASSERT_TRUE(source->SaveJob());
        ASSERT_TRUE(QFile::copy(path("source.gqv").qstring(), path("copy.gqv").qstring()));
        ASSERT_TRUE(document->CloseJob());
        ASSERT_TRUE(document->OpenJob(path("copy.gqv"), 0));
    }

    CTheDocumentImpl &target() { return *document->GetImplementation(); }
    CTheDocumentImpl &from() { return *source->GetImplementation(); }

    std::unique_ptr<CTheDocument> source;
};

} // namespace mergetest
