/*
 * Keeps a tree of registry keys in memory and in a JSON file that several processes may share.
 * Accesses first compare the file's stamp with the one last seen and reload the tree when they
 * differ. A change is a function run on the tree: saveChange runs it under the lock file and
 * replaces the file, while inside a RegistryBatch it runs in memory and is queued until the
 * outermost batch ends. Locks go in the order m_writers, lock file, m_mutex; batchMutex comes
 * before m_mutex and is released before a save.
 */
#include "platform/settings/registrystore.h"

#include "platform/com/hresult.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>
#include <QtEndian>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

namespace {

// Indexed by type number, so the order must stay. The names themselves are what the file stores.
const char *const kTypeNames[] = {"REG_NONE",
                                  "REG_SZ",
                                  "REG_EXPAND_SZ",
                                  "REG_BINARY",
                                  "REG_DWORD",
                                  "REG_DWORD_BIG_ENDIAN",
                                  "REG_LINK",
                                  "REG_MULTI_SZ",
                                  "REG_RESOURCE_LIST",
                                  "REG_FULL_RESOURCE_DESCRIPTOR",
                                  "REG_RESOURCE_REQUIREMENTS_LIST",
                                  "REG_QWORD"};
constexpr int kFormatVersion = 1;

// utf16() ends in a NUL, so one unit more than the text's size can be copied: "ab" gives 6 bytes.
QByteArray textBytes(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), (text.size() + 1) * 2);
}

QString textOf(const QByteArray &bytes)
{
    int units = bytes.size() / 2;
    const auto *data = reinterpret_cast<const char16_t *>(bytes.constData());
    // Drops one closing NUL. A text stored without it is taken whole, and an odd last byte is
    // ignored by the division above.
    if (units > 0 && data[units - 1] == 0)
        --units;
    return QString::fromUtf16(data, units);
}

QStringList textsOf(const QByteArray &bytes)
{
    QStringList list;
    const auto *data = reinterpret_cast<const char16_t *>(bytes.constData());
    const int units = bytes.size() / 2;
    // Goes one step past the last unit, so that a text without a closing NUL is still taken. For
    // a, NUL, b, c, NUL, NUL the list gets "a" at i = 1 and "bc" at i = 4 and ends at i = 5, where
    // i equals start.
    for (int i = 0, start = 0; i <= units; ++i) {
        if (i < units && data[i] != 0)
            continue;
        if (i == start)
            break; // the empty string that ends the list
        list << QString::fromUtf16(data + start, i - start);
        start = i + 1;
    }
    return list;
}

QJsonObject nodeToJson(const RegNode &node)
{
    QJsonObject out;
    QJsonObject values;
    for (const auto &entry : node.values) {
        const RegValue &v = entry.second.value;
        QJsonObject jv{{"type", kTypeNames[v.type]}};
        if (const auto *s = std::get_if<QString>(&v.data))
            jv["data"] = *s;
        else if (const auto *list = std::get_if<QStringList>(&v.data))
            jv["data"] = QJsonArray::fromStringList(*list);
        else if (const auto *n = std::get_if<uint32_t>(&v.data))
            jv["data"] = double(*n);
        else if (const auto *q = std::get_if<uint64_t>(&v.data))
            jv["data"] = QString::number(*q); // decimal text: a JSON number would pass through a double
        else
            jv["data"] = QString::fromLatin1(std::get<QByteArray>(v.data).toBase64());
        values[entry.second.name] = jv;
    }
    if (!values.isEmpty())
        out["values"] = values;
    QJsonObject keys;
    for (const auto &entry : node.keys)
        keys[entry.second->name] = nodeToJson(*entry.second);
    // Empty parts are left out, so a key with nothing in it is written as an empty object and
    // still exists after a reload.
    if (!keys.isEmpty())
        out["keys"] = keys;
    return out;
}

bool valueFromJson(const QJsonValue &json, RegValue &out)
{
    const QJsonObject o = json.toObject();
    const QString typeName = o.value("type").toString();
    const QJsonValue data = o.value("data");
    DWORD type = REG_NONE;
    // An unknown name runs on to REG_QWORD + 1 and is refused below.
    while (type <= REG_QWORD && typeName != QLatin1String(kTypeNames[type]))
        ++type;
    if (type > REG_QWORD)
        return false;
    out.type = type;
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        if (!data.isString())
            return false;
        out.data = data.toString();
        return true;
    case REG_MULTI_SZ: {
        if (!data.isArray())
            return false;
        QStringList list;
        for (const QJsonValue &item : data.toArray()) {
            if (!item.isString())
                return false;
            list << item.toString();
        }
        out.data = list;
        return true;
    }
    case REG_DWORD: {
        // A missing number becomes -1 and fails. The range is tested before the cast, which is
        // undefined for a double that uint32_t cannot hold. The last test refuses fractions: 1.5
        // is cast to 1 and differs.
        const double d = data.toDouble(-1);
        if (!data.isDouble() || d < 0 || d > 4294967295.0 || d != double(uint32_t(d)))
            return false;
        out.data = uint32_t(d);
        return true;
    }
    case REG_QWORD: {
        bool ok = false;
        // Takes decimal text only: a JSON number gives an empty string here and fails.
        const qulonglong q = data.toString().toULongLong(&ok, 10);
        if (!ok)
            return false;
        out.data = uint64_t(q);
        return true;
    }
    default: {
        if (!data.isString())
            return false;
        // Decoding stops at a bad character, so a damaged text is an error and not a shortened
        // value.
        const auto decoded =
            QByteArray::fromBase64Encoding(data.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return false;
        out.data = *decoded;
        return true;
    }
    }
}

// Fails on the first bad part and leaves `node` half filled; reloadIfChanged then resets the whole
// tree. Missing "values" or "keys" are accepted, as nodeToJson omits them when empty.
bool nodeFromJson(const QJsonValue &json, RegNode &node)
{
    if (!json.isObject())
        return false;
    const QJsonObject o = json.toObject();
    const QJsonValue values = o.value("values");
    if (!values.isUndefined()) {
        if (!values.isObject())
            return false;
        const QJsonObject vo = values.toObject();
        for (auto it = vo.begin(); it != vo.end(); ++it) {
            RegValue v;
            if (!valueFromJson(it.value(), v))
                return false;
            // Names that differ only in case share one slot, where the later one wins.
            node.values[RegNode::fold(it.key())] = {it.key(), std::move(v)};
        }
    }
    const QJsonValue keys = o.value("keys");
    if (!keys.isUndefined()) {
        if (!keys.isObject())
            return false;
        const QJsonObject ko = keys.toObject();
        for (auto it = ko.begin(); it != ko.end(); ++it)
            if (!nodeFromJson(it.value(), node.addKey(it.key())))
                return false;
    }
    return true;
}

// The roots exist in the tree even without a file, so root handles find their node and parse can
// tell an unknown root name.
void resetRoots(RegNode &root)
{
    root = RegNode();
    for (const QString &name : RegistryStore::rootNames())
        root.addKey(name);
}

// Removes a lock file that its maker left empty: QLockFile writes its process id into the file only
// after creating and locking it (flock), so a process killed in between leaves a lock that tryLock
// cannot see to be stale until it is 30 s old. An empty file that nobody holds locked, older than
// the moment between creating and locking it, is such a lock.
void removeAbandonedLock(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat held;
    struct stat named;
    if (::fstat(fd, &held) == 0 && held.st_size == 0) {
        const auto made = std::chrono::seconds(held.st_mtim.tv_sec) + std::chrono::nanoseconds(held.st_mtim.tv_nsec);
        const bool old = std::chrono::system_clock::now().time_since_epoch() - made > std::chrono::milliseconds(100);
        // LOCK_NB fails at once while the maker still holds the file. The path is checked after
        // locking because another process may have removed the file and made a new one under the
        // same name; unlinking would then take away a lock in use.
        if (old && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::stat(name.constData(), &named) == 0 &&
            named.st_ino == held.st_ino && named.st_dev == held.st_dev)
            ::unlink(name.constData());
    }
    ::close(fd);
}

// Waits for the lock file that QSettings also takes around its writes. QLockFile::lock() sleeps from
// 100 ms upwards between tries; short sleeps keep a waiting writer quick. tryLock itself takes over
// the lock of a process that died holding it.
QLockFile::LockError acquire(QLockFile &lock, const QString &path)
{
    // Waits 1, 2, 4, 8, 16 and then 20 ms between tries, with no limit on their number. An error
    // other than a held lock is returned at once, since waiting would not cure it.
    std::chrono::milliseconds pause(1);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError)
            return lock.error();
        removeAbandonedLock(path);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return QLockFile::NoError;
}

// Shared by all stores: the number of open batches, and the stores with changes waiting for the
// outermost one to end.
std::mutex batchMutex;
int batchDepth = 0;
std::set<RegistryStore *> batchStores;

} // namespace

// RegistryBatch

RegistryBatch::RegistryBatch()
{
    std::lock_guard<std::mutex> lock(batchMutex);
    ++batchDepth;
}

RegistryBatch::~RegistryBatch()
{
    std::set<RegistryStore *> stores;
    {
        std::lock_guard<std::mutex> lock(batchMutex);
        if (--batchDepth > 0)
            return;
        stores.swap(batchStores);
    }
    // Runs after batchMutex is released, as a save may wait for another process. The function
    // passed changes nothing; saveChange writes because changes are queued in the store.
    for (RegistryStore *store : stores)
        store->saveChange([](RegNode &, bool &) -> DWORD { return ERROR_SUCCESS; });
}

// RegValue

QByteArray RegValue::bytes() const
{
    if (const auto *s = std::get_if<QString>(&data))
        return textBytes(*s);
    if (const auto *list = std::get_if<QStringList>(&data)) {
        QByteArray out;
        for (const QString &s : *list)
            out += textBytes(s);
        // The list "a", "bc" gives 4 + 6 bytes and this closing unit of 2, 12 in all. An empty
        // list gives just the 2.
        return out.append(2, '\0');
    }
    if (const auto *n = std::get_if<uint32_t>(&data)) {
        QByteArray out(4, '\0');
        qToLittleEndian(*n, out.data());
        return out;
    }
    if (const auto *q = std::get_if<uint64_t>(&data)) {
        QByteArray out(8, '\0');
        qToLittleEndian(*q, out.data());
        return out;
    }
    return std::get<QByteArray>(data);
}

bool RegValue::fromBytes(DWORD type, const QByteArray &bytes, RegValue &out)
{
    if (type > REG_QWORD)
        return false;
    out.type = type;
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        out.data = textOf(bytes);
        return true;
    case REG_MULTI_SZ:
        out.data = textsOf(bytes);
        return true;
    case REG_DWORD:
        // The size must match exactly; callers such as GetProfileInt copy 4 bytes without checking
        // again.
        if (bytes.size() != 4)
            return false;
        out.data = qFromLittleEndian<uint32_t>(bytes.constData());
        return true;
    case REG_QWORD:
        if (bytes.size() != 8)
            return false;
        out.data = qFromLittleEndian<uint64_t>(bytes.constData());
        return true;
    // Types without a form of their own, REG_NONE and REG_DWORD_BIG_ENDIAN among them, keep their
    // bytes as given.
    default:
        out.data = bytes;
        return true;
    }
}

// RegNode

RegNode *RegNode::key(const QString &name) const
{
    const auto it = keys.find(fold(name));
    return it == keys.end() ? nullptr : it->second.get();
}

RegNode &RegNode::addKey(const QString &name)
{
    // A key that exists is returned with the spelling it has; `name` is used as written only for a
    // new one.
    std::unique_ptr<RegNode> &slot = keys[fold(name)];
    if (!slot) {
        slot = std::make_unique<RegNode>();
        slot->name = name;
    }
    return *slot;
}

const RegValue *RegNode::value(const QString &name) const
{
    const auto it = values.find(fold(name));
    return it == values.end() ? nullptr : &it->second.value;
}

// An empty path gives this node itself, which removeValue needs when a setting lies directly in
// the application key.
RegNode *RegNode::find(const QStringList &path)
{
    RegNode *node = this;
    for (const QString &name : path) {
        node = node->key(name);
        if (!node)
            return nullptr;
    }
    return node;
}

const RegNode *RegNode::find(const QStringList &path) const
{
    return const_cast<RegNode *>(this)->find(path);
}

// RegistryStore

const QStringList &RegistryStore::rootNames()
{
    static const QStringList names{"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE"};
    return names;
}

QString RegistryStore::configFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path is ignored, as the XDG rules ask, and the home folder's default is used.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString RegistryStore::userFilePath()
{
    QString organisation = QCoreApplication::organizationName();
    // The name QSettings falls back to as well, so both still meet in one file.
    if (organisation.isEmpty())
        organisation = QStringLiteral("Unknown Organization");
    const QString application = QCoreApplication::applicationName();
    if (application.isEmpty())
        return configFolder() + QLatin1Char('/') + organisation + QStringLiteral(".json");
    return configFolder() + QLatin1Char('/') + organisation + QLatin1Char('/') + application + QStringLiteral(".json");
}

std::shared_ptr<RegistryStore> RegistryStore::open(const QString &path)
{
    // Stores stay for the life of the process, so that their trees need not be read again.
    static std::mutex mutex;
    static std::map<QString, std::shared_ptr<RegistryStore>> stores;
    // One file must give one store, because the mutexes and queued changes belong to the object.
    // Relative and unclean spellings are therefore brought to one form before the lookup.
    const QString file = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<RegistryStore> &store = stores[file];
    if (!store)
        store = std::make_shared<RegistryStore>(file);
    return store;
}

RegistryStore::RegistryStore(const QString &path) : m_path(path)
{
    resetRoots(m_root);
}

// A missing file gives the default stamp. The inode is part of it because a save replaces the file
// by renaming, which shows even when the size is equal.
RegistryStore::Stamp RegistryStore::stampOf(const QString &path)
{
    Stamp s;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return s;
    s.exists = true;
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.mtimeNs = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

void RegistryStore::reloadIfChanged()
{
    // The caller holds m_mutex. The stamp is taken before the file is read: if a writer replaces
    // the file in between, the older stamp is kept and the next access reloads.
    const Stamp now = stampOf(m_path);
    // m_loaded is cleared when the tree may differ from the file, and then an equal stamp proves
    // nothing.
    if (m_loaded && now == m_stamp)
        return;
    m_loaded = true;
    m_bad = false;
    m_stamp = now;
    resetRoots(m_root);
    QFile file(m_path);
    if (now.exists && (!file.open(QIODevice::ReadOnly) || !parse(file.readAll(), m_root))) {
        // The stamp is already kept, so a bad file is not parsed again until it changes. Until
        // then reads and changes return ERROR_BADDB, which keeps a save from overwriting it, and
        // queued changes wait.
        m_bad = true;
        resetRoots(m_root);
        return;
    }
    // Changes of a batch not saved yet go on top of what another writer saved.
    for (const Change &f : m_pending) {
        bool changed = false;
        // The result is ignored: a queued change whose key another writer has deleted has no
        // effect.
        f(m_root, changed);
    }
}

DWORD RegistryStore::read(const std::function<DWORD(const RegNode &root)> &f)
{
    // `f` runs with this mutex held and must not call the store again, as the mutex is not
    // recursive.
    std::lock_guard<std::mutex> lock(m_mutex);
    reloadIfChanged();
    if (m_bad)
        return ERROR_BADDB;
    return f(m_root);
}

DWORD RegistryStore::change(const Change &f)
{
    // Held to the end while a batch is open. Otherwise the batch could end between the test of
    // batchDepth and the entry in batchStores, and this change would wait unsaved.
    std::unique_lock<std::mutex> batch(batchMutex);
    if (batchDepth == 0) {
        batch.unlock();
        return saveChange(f);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    reloadIfChanged();
    if (m_bad)
        return ERROR_BADDB;
    bool changed = false;
    const DWORD result = f(m_root, changed);
    if (result == ERROR_SUCCESS && changed) {
        m_pending.push_back(f);
        batchStores.insert(this);
    }
    return result;
}

DWORD RegistryStore::saveChange(const Change &f)
{
    // Lets one thread at a time wait for the lock file. m_mutex is taken only after that wait, so
    // readers of this store go on meanwhile.
    std::lock_guard<std::mutex> writer(m_writers);
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return ERROR_CANTWRITE;
    const QString lockPath = m_path + QStringLiteral(".lock");
    QLockFile fileLock(lockPath);
    switch (acquire(fileLock, lockPath)) {
    case QLockFile::NoError:
        break;
    case QLockFile::PermissionError:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_CANTWRITE;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Done under the lock file, so that `f` works on what the last writer saved and the save does
    // not undo it.
    reloadIfChanged();
    if (m_bad)
        return ERROR_BADDB;
    bool changed = false;
    const DWORD result = f(m_root, changed);
    // A function that changes nothing still leads to a save when changes are queued, which is how
    // a batch gets written.
    if (result != ERROR_SUCCESS || (!changed && m_pending.empty()))
        return result;
    // The queued changes are already in m_root, put there by change or by the reload.
    m_pending.clear();
    // Writes a temporary file and renames it on commit, so a reader sees the old file or the new
    // one, not a part.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || !writeTree(file) || !file.commit()) {
        m_loaded = false; // the file still holds the tree before the change
        return ERROR_CANTWRITE;
    }
    // The stamp of our own save, so that the next access does not read the same tree again.
    m_stamp = stampOf(m_path);
    return ERROR_SUCCESS;
}

// For QSettings, which holds the lock file around its write and passes the file it is writing as
// `out`; no lock file is taken here.
DWORD RegistryStore::changeInto(QFileDevice &out, const Change &f)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    reloadIfChanged();
    if (m_bad)
        return ERROR_BADDB;
    bool changed = false;
    const DWORD result = f(m_root, changed);
    // The caller replaces the file, or fails to: either way the tree is read again from the file.
    m_loaded = false;
    if (result != ERROR_SUCCESS)
        return result;
    return writeTree(out) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

bool RegistryStore::writeTree(QFileDevice &file)
{
    const QByteArray text = serialize(m_root);
    // Flushed before the time is set below, because writing buffered bytes later would change the
    // time again.
    if (file.write(text) != text.size() || !file.flush())
        return false;
    const int fd = file.handle();
    // Settings are the user's own, as the Windows user hive is.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
        return false;
    // QSettings notices a changed file by size and modification time at millisecond precision: every
    // save moves the time on by at least a millisecond, so that no change of equal size goes unseen.
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    // Cuts the last time to whole milliseconds and adds one: 5000300000 ns gives 5001000000. The
    // clock's time is used when it is already later.
    if (m_stamp.exists)
        ns = std::max(ns, (m_stamp.mtimeNs / 1000000 + 1) * 1000000);
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {time_t(ns / 1000000000), long(ns % 1000000000)}};
    if (::futimens(fd, times) != 0)
        return false;
    // Puts the data on disk before the caller puts the file in place, so that a crash does not
    // leave an empty file under the name.
    return ::fsync(fd) == 0;
}

QByteArray RegistryStore::serialize(const RegNode &root)
{
    QJsonObject roots;
    for (const auto &entry : root.keys)
        roots[entry.second->name] = nodeToJson(*entry.second);
    const QJsonObject top{{"format", "registry"}, {"version", kFormatVersion}, {"roots", roots}};
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

bool RegistryStore::parse(const QByteArray &text, RegNode &root)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject top = doc.object();
    // A missing version reads as 0 and is refused like any number other than kFormatVersion.
    if (top.value("format").toString() != QLatin1String("registry") || top.value("version").toInt() != kFormatVersion)
        return false;
    const QJsonValue roots = top.value("roots");
    if (!roots.isObject())
        return false;
    resetRoots(root);
    const QJsonObject ro = roots.toObject();
    for (auto it = ro.begin(); it != ro.end(); ++it) {
        // Looks the root up and does not add it, so an unknown root name makes the file bad. Roots
        // that the file lacks stay empty.
        RegNode *node = root.key(it.key());
        if (!node || !nodeFromJson(it.value(), *node))
            return false;
    }
    return true;
}
