/*
 * Reads and writes passwords as QtKeychain jobs built on the stack and run to their end by
 * finish(). Any job error other than a missing entry on a read or removal goes to fallBack(),
 * which sets m_memoryOnly. Nothing clears that flag, so later calls skip the desktop store and use
 * m_memory alone.
 */
#include "platform/settings/secretstore.h"

#include <qt5keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QtDebug>

namespace {

SecretStore *g_installed = nullptr;

// Runs the job to its end while the event loop runs, and answers its error.
QKeychain::Error finish(QKeychain::Job &job)
{
    // Never the plain-text file QtKeychain can fall back to.
    job.setInsecureFallback(false);
    // The jobs live on their callers' stack and are asked for their error and text after they
    // finish, so they must not delete themselves.
    job.setAutoDelete(false);
    bool done = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&done, &loop] {
        done = true;
        loop.quit();
    });
    job.start();
    // A job that finishes inside start() has already called quit(), which does nothing to a loop
    // not yet running; entering exec() then would wait forever.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return job.error();
}

} // namespace

SecretStore::SecretStore(const QString &service, Backend backend)
    : m_service(service), m_memoryOnly(backend == Backend::Memory)
{
}

CString SecretStore::Read(const CString &key)
{
    if (!m_memoryOnly) {
        QKeychain::ReadPasswordJob job(m_service);
        job.setKey(key.qstring());
        switch (finish(job)) {
        case QKeychain::NoError:
            return CString(job.textData());
        case QKeychain::EntryNotFound:
            return CString();
        default:
            fallBack(job.errorString());
        }
    }
    // Reached in memory mode and also right after a failed read, which has just switched to it.
    const auto found = m_memory.find(key);
    return found == m_memory.end() ? CString() : found->second;
}

bool SecretStore::Write(const CString &key, const CString &value)
{
    // Memory is updated before the job runs, so a failed write already has its value in place when
    // fallBack() switches over.
    if (value.IsEmpty())
        m_memory.erase(key);
    else
        m_memory[key] = value;
    if (m_memoryOnly)
        return true;

    QKeychain::Error error;
    QString why;
    if (value.IsEmpty()) {
        QKeychain::DeletePasswordJob job(m_service);
        job.setKey(key.qstring());
        error = finish(job);
        why = job.errorString();
    } else {
        QKeychain::WritePasswordJob job(m_service);
        job.setKey(key.qstring());
        job.setTextData(value.qstring());
        error = finish(job);
        why = job.errorString();
    }
    if (error == QKeychain::NoError || (value.IsEmpty() && error == QKeychain::EntryNotFound)) {
        // The desktop store holds it; memory keeps nothing of it.
        m_memory.erase(key);
        return true;
    }
    fallBack(why);
    return false;
}

bool SecretStore::TakeMemoryOnlyNotice()
{
    if (!m_memoryOnly || m_noticeGiven)
        return false;
    m_noticeGiven = true;
    return true;
}

void SecretStore::fallBack(const QString &why)
{
    // The reason only: never the secret.
    qWarning().noquote() << "No password store (" + why + "): passwords are kept in memory until the program ends.";
    m_memoryOnly = true;
}

SecretStore &Secrets()
{
    if (g_installed)
        return *g_installed;
    // The names are read once, at the first call that gets here, so they must be set before it.
    static SecretStore store(QCoreApplication::organizationName() + u'/' + QCoreApplication::applicationName());
    return store;
}

void SetSecrets(SecretStore *store)
{
    g_installed = store;
}
