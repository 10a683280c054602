#pragma once
// Runs each test with its own configuration folder (never the user's), organisation "Brand" and
// application "Product", and puts the process's names and QSettings' default format back afterwards.
#include "platform/settings/profile.h"
#include "platform/settings/registry.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        m_oldOrganisation = QCoreApplication::organizationName();
        m_oldApplication = QCoreApplication::applicationName();
        m_oldFormat = QSettings::defaultFormat();
        qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("Product"));
        SetRegistryKey(u"Brand");
    }
    void TearDown() override
    {
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        QCoreApplication::setOrganizationName(m_oldOrganisation);
        QCoreApplication::setApplicationName(m_oldApplication);
        QSettings::setDefaultFormat(m_oldFormat);
    }

    QString storeFile() const { return m_dir.path() + QStringLiteral("/Brand/Product.json"); }

    // Runs a python script with Debian's python (argv[1] is the store file); its output, or a failure.
    ::testing::AssertionResult runPython(const QString &script, QByteArray *output = nullptr) const
    {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, storeFile()});
        if (!python.waitForFinished(30000))
            return ::testing::AssertionFailure() << "python did not finish";
        const QByteArray out = python.readAllStandardOutput() + python.readAllStandardError();
        if (output)
            *output = out;
        if (python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
            return ::testing::AssertionFailure() << out.constData();
        return ::testing::AssertionSuccess();
    }

    QTemporaryDir m_dir;
    QByteArray m_oldConfig;
    QString m_oldOrganisation;
    QString m_oldApplication;
    QSettings::Format m_oldFormat = QSettings::NativeFormat;
};

// Holds an open key for the length of a test.
struct ScopedKey {
    HKEY key = nullptr;
    ~ScopedKey()
    {
        if (key)
            RegCloseKey(key);
    }
    operator HKEY() const { return key; }
};

inline LSTATUS SetDword(HKEY key, const char16_t *name, DWORD value)
{
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value), sizeof value);
}

inline LSTATUS SetText(HKEY key, const char16_t *name, const QString &text, DWORD type = REG_SZ)
{
    return RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE *>(text.utf16()), DWORD(text.size() + 1) * 2);
}
