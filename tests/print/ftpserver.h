#pragma once
// The laboratory's FTP server for the tests: ftpserver.py (pyftpdlib) on 127.0.0.1 with a port of
// its own, serving a temporary root and logging every command, stopped by its process id.
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class FtpServer {
public:
    // Starts the server; false (with the reason added as a failure) when it did not come up. A
    // logon delay makes it answer every password, right or wrong, after that many seconds.
    bool Start(double logonDelaySeconds = 0)
    {
        if (!root.isValid() || !logDir.isValid())
            return false;
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        QStringList arguments{QStringLiteral(FTP_SERVER_SCRIPT), root.path(), LogPath()};
        if (logonDelaySeconds > 0)
            arguments << QString::number(logonDelaySeconds);
        m_process.setArguments(arguments);
        m_process.start();
        if (!m_process.waitForReadyRead(20000)) {
            ADD_FAILURE() << m_process.readAllStandardError().constData();
            return false;
        }
        port = m_process.readLine().trimmed().toInt();
        return port > 0;
    }
    ~FtpServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    QString LogPath() const { return logDir.filePath(QStringLiteral("ftp.log")); }
    QByteArray Log() const
    {
        QFile file(LogPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString Remote(const QString &name) const { return root.filePath(name); }

    QTemporaryDir root, logDir;
    int port = 0;

private:
    QProcess m_process;
};
