/*
 * Keeps a process-wide map from interface ids to readable names, guarded by one mutex.
 * Registration and lookup both go through the same table, which starts out with the platform's own
 * interfaces. A lookup that finds no entry falls back to the text form of the id, so the answer is
 * still usable in a message.
 */
#include "platform/com/interfacenames.h"

#include "platform/com/comerror.h"
#include "platform/com/connectionpoints.h"
#include "platform/com/persist.h"
#include "platform/storage/storageinterfaces.h"
#include "platform/com/taskmem.h"

#include <map>
#include <mutex>

namespace {

template <class I> std::pair<const IID, QString> entry(const char *name)
{
    return {I::iid(), QString::fromLatin1(name)};
}

struct Table {
    std::mutex mutex;
    std::map<IID, QString> names{
        entry<IUnknown>("IUnknown"),
        entry<IErrorInfo>("IErrorInfo"),
        entry<ISequentialStream>("ISequentialStream"),
        entry<IStream>("IStream"),
        entry<ILockBytes>("ILockBytes"),
        entry<IStorage>("IStorage"),
        entry<IEnumSTATSTG>("IEnumSTATSTG"),
        entry<IPersist>("IPersist"),
        entry<IPersistStream>("IPersistStream"),
        entry<IConnectionPointContainer>("IConnectionPointContainer"),
        entry<IConnectionPoint>("IConnectionPoint"),
        entry<IEnumString>("IEnumString"),
    };
};

// The local static is built on the first call, once even when threads race, so registrations made
// during start-up find it ready.
Table &table()
{
    static Table t;
    return t;
}

} // namespace

void RegisterInterfaceName(REFIID iid, const QString &name)
{
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.names[iid] = name;
}

QString InterfaceName(REFIID iid)
{
    Table &t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.names.find(iid);
    return it != t.names.end() ? it->second : GuidToString(iid);
}
