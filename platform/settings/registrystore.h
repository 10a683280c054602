#pragma once
// The typed tree behind the registry functions and the program's QSettings, kept in one JSON file per
// user, organisation (the brand) and application (the product). Every change is saved at once: the
// file is rewritten beside the old one and renamed over it, under a lock file shared with QSettings,
// after re-reading what another process may have saved meanwhile.
#include "platform/types.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

class QFileDevice;

// Registry value types, with the Windows numbers.
constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_RESOURCE_LIST = 8;
constexpr DWORD REG_FULL_RESOURCE_DESCRIPTOR = 9;
constexpr DWORD REG_RESOURCE_REQUIREMENTS_LIST = 10;
constexpr DWORD REG_QWORD = 11;

// One value: texts for the string types, a list for REG_MULTI_SZ, numbers for REG_DWORD and
// REG_QWORD, and the bytes as given for every other type.
struct RegValue {
    using Data = std::variant<QByteArray, QString, QStringList, uint32_t, uint64_t>;
    DWORD type = REG_NONE;
    Data data;

    // The bytes the registry hands out: UTF-16 texts each with a NUL, a second NUL ending a multi-string,
    // numbers little-endian.
    QByteArray bytes() const;
    // A value of `type` from the bytes a caller stores; false for a type above REG_QWORD or a number of
    // the wrong size. A text's trailing NUL is optional; an odd last byte is ignored.
    static bool fromBytes(DWORD type, const QByteArray &bytes, RegValue &out);

    friend bool operator==(const RegValue &a, const RegValue &b) { return a.type == b.type && a.data == b.data; }
    friend bool operator!=(const RegValue &a, const RegValue &b) { return !(a == b); }
};

// One key. Names keep the case they were made with and are looked up without regard to case;
// subkeys and values are ordered by their folded names.
struct RegNode {
    struct NamedValue {
        QString name;
        RegValue value;
    };
    QString name;
    std::map<QString, NamedValue> values;
    std::map<QString, std::unique_ptr<RegNode>> keys;

    static QString fold(const QString &name) { return name.toCaseFolded(); }
    RegNode *key(const QString &name) const;
    RegNode &addKey(const QString &name);
    const RegValue *value(const QString &name) const;
    // Follows `path` down from this key; null when a key on the way is missing.
    RegNode *find(const QStringList &path);
    const RegNode *find(const QStringList &path) const;
};

class RegistryStore {
public:
    // The roots the store holds, as the first element of a key's path.
    static const QStringList &rootNames();

    // $XDG_CONFIG_HOME (else ~/.config), then the Qt organisation and application names, as QSettings
    // names a user file of a custom format with the extension "json".
    static QString userFilePath();
    static QString configFolder();

    // The store of the file at `path`, one for every user of that file in the process.
    static std::shared_ptr<RegistryStore> open(const QString &path);

    // Runs `f` on the tree as the file holds it now. ERROR_BADDB when the file is not a store,
    // else what `f` answers.
    DWORD read(const std::function<DWORD(const RegNode &root)> &f);
    // A change of the tree: answers a Win32 code and sets its flag when it changed something. A
    // change made in a batch is run again on the tree when another writer's save is read in, so it
    // holds what it needs by value.
    using Change = std::function<DWORD(RegNode &root, bool &changed)>;
    // Runs `f` on the latest tree while holding the file lock and saves the tree when `f` succeeded
    // and changed it; ERROR_CANTWRITE when it cannot be saved. In a batch, the save waits for its end.
    DWORD change(const Change &f);
    // The same for a writer that already holds the file lock and replaces the file itself (QSettings):
    // the changed tree is written to `out`, which the caller commits.
    DWORD changeInto(QFileDevice &out, const Change &f);

    // The file's text for a tree, and the tree of a text (false when the text is not a store).
    static QByteArray serialize(const RegNode &root);
    static bool parse(const QByteArray &text, RegNode &root);

    explicit RegistryStore(const QString &path);

private:
    friend class RegistryBatch;
    DWORD saveChange(const Change &f);

    struct Stamp {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        int64_t mtimeNs = 0;
        bool operator==(const Stamp &o) const
        {
            return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
                   mtimeNs == o.mtimeNs;
        }
    };
    static Stamp stampOf(const QString &path);
    void reloadIfChanged();
    bool writeTree(QFileDevice &file);

    const QString m_path;
    std::mutex m_writers; // one writer of this process at a time waits for the file lock
    std::mutex m_mutex;   // guards everything below
    RegNode m_root;
    Stamp m_stamp;
    bool m_loaded = false;
    bool m_bad = false;
    std::vector<Change> m_pending; // changes of a batch, not saved yet
};

// Holds back the saves of the registry changes made in the process while it lives: each changed
// store is saved once when the outermost batch ends, for passes that write many settings at once.
// Until then other processes and QSettings objects may not see the changes (a QSettings write in
// between keeps them), and a save that fails then goes unreported.
class RegistryBatch {
public:
    RegistryBatch();
    ~RegistryBatch();
    RegistryBatch(const RegistryBatch &) = delete;
    RegistryBatch &operator=(const RegistryBatch &) = delete;
};
