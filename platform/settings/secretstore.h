#pragma once
// Secrets (passwords) kept out of the settings file: in the desktop's password store through
// QtKeychain (the Secret Service of GNOME and others, KWallet on KDE), one entry per key under the
// program's service name. When the desktop has no password store, or it fails, the store keeps its
// secrets in memory for the rest of the run and never writes them anywhere; the dialog that edits a
// secret then says so once (TakeMemoryOnlyNotice). Calls wait for the desktop store while running
// the event loop; main thread only, with a Qt application object.
#include "platform/text/cstring.h"

#include <QString>

#include <map>

class SecretStore {
public:
    enum class Backend { Desktop, Memory };

    // `service` names the program's entries in the desktop store. A Memory store never touches it.
    explicit SecretStore(const QString &service, Backend backend = Backend::Desktop);

    // The secret kept under `key`; empty when there is none (or it cannot be read).
    CString Read(const CString &key);
    // Keeps `value` under `key`; an empty value removes the entry. False when the desktop store
    // failed: the value is then kept in memory only.
    bool Write(const CString &key, const CString &value);
    bool Remove(const CString &key) { return Write(key, CString()); }

    // True once secrets are kept in memory only (a Memory store, or no working desktop store).
    bool InMemoryOnly() const { return m_memoryOnly; }
    // True the first time it is asked while InMemoryOnly, false after that and while the desktop
    // store works.
    bool TakeMemoryOnlyNotice();

private:
    void fallBack(const QString &why);

    QString m_service;
    bool m_memoryOnly;
    bool m_noticeGiven = false;
    std::map<CString, CString> m_memory;
};

// The program's store, named after the organisation and application ("Quorvane/Tessalin"); made on
// first use.
SecretStore &Secrets();
// Makes `store` the program's store (tests); null restores the program's own. The caller keeps
// `store` alive while it is installed.
void SetSecrets(SecretStore *store);
