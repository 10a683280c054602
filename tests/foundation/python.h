#pragma once
// Runs a script with Debian's python, the independent reference the tests compare against.
#include <QByteArray>
#include <QJsonDocument>
#include <QString>

// Runs `script` with `input` on its standard input and answers its standard output; fails the
// calling test (and answers nothing) when python cannot be run or exits with an error.
QByteArray RunPython(const QString &script, const QByteArray &input = {});

// The same with JSON in and out.
QJsonDocument RunPythonJson(const QString &script, const QJsonDocument &input);
