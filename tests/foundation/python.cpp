/*
 * Each call runs a script in a new interpreter process, and the JSON variant is a thin wrapper
 * over the byte one.
 */
#include "python.h"

#include <QProcess>
#include <gtest/gtest.h>

QByteArray RunPython(const QString &script, const QByteArray &input)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    if (!python.waitForStarted()) {
        ADD_FAILURE() << "cannot start /usr/bin/python3";
        return {};
    }
    python.write(input);
    // Ends the script's input; a script that reads to end of file would otherwise keep waiting.
    python.closeWriteChannel();
    python.waitForFinished(60000);
    if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "python failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    return python.readAllStandardOutput();
}

QJsonDocument RunPythonJson(const QString &script, const QJsonDocument &input)
{
    return QJsonDocument::fromJson(RunPython(script, input.toJson(QJsonDocument::Compact)));
}
