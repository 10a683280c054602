/*
 * Finds printer plug-in classes in shared libraries, makes objects of them and carries their
 * settings to and from a property bag. The first lookup scans the folder into one table from class
 * id to library entry, which object creation and error descriptions then share. Loading and saving
 * settings and asking for the setup interface need only the object, not the table.
 */
#include "print/plugins/printerplugins.h"

#include "foundation/settings/propertybagreg.h"
#include "platform/com/comerror.h"
#include "platform/settings/profile.h"

#include <QDir>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>

namespace {

// Where the installation keeps the plug-in libraries (set by the build).
constexpr char kInstalledFolder[] = TESSALIN_PRINTER_PLUGIN_DIR;

// Empty means no override, so PrinterPluginFolder falls back to the installed folder.
QString &testFolder()
{
    static QString folder;
    return folder;
}

// The order has no meaning beyond giving the map a strict ordering; lookups need only equality of
// all bytes.
struct GuidBytesLess {
    bool operator()(const GUID &a, const GUID &b) const { return std::memcmp(&a, &b, sizeof a) < 0; }
};

// `entry` points into the library's own array, so it stays valid only because no library is ever
// unloaded.
struct InstalledClass {
    const PrinterPluginClass *entry;
    TessalinPrinterPluginErrorInfoFn takeErrorInfo; // null when the library leaves none
};

using ClassTable = std::map<GUID, InstalledClass, GuidBytesLess>;

// Whether `path` belongs to root or to this user and no one else may write it.
bool trusted(const QString &path)
{
    struct stat info {};
    // stat follows symbolic links, so the owner and mode are those of the target. A path that
    // can't be examined is refused.
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    // Mode 0755 passes, while 0775 has the group write bit (0775 & 022 = 020) and is refused.
    return (info.st_uid == 0 || info.st_uid == geteuid()) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

ClassTable loadClasses()
{
    ClassTable classes;
    const QString folder = PrinterPluginFolder();
    if (!trusted(folder))
        return classes;
    const QDir dir(folder);
    for (const QString &name : dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Name)) {
        const QString path = dir.filePath(name);
        if (!trusted(path))
            continue;
        // Libraries stay loaded: their objects may live as long as the process.
        void *library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        // RTLD_NOW makes a library with unresolved symbols fail here instead of in the middle of a
        // later call.
        if (!library)
            continue;
        const auto table =
            reinterpret_cast<TessalinPrinterPluginClassesFn>(dlsym(library, TESSALIN_PRINTER_PLUGIN_EXPORT));
        const auto takeErrorInfo =
            reinterpret_cast<TessalinPrinterPluginErrorInfoFn>(dlsym(library, TESSALIN_PRINTER_PLUGIN_ERROR_EXPORT));
        int count = 0;
        const PrinterPluginClass *entries = table ? table(&count) : nullptr;
        for (int i = 0; entries && i < count; ++i) {
            GUID id;
            // Entries without a create function or with an unreadable class id are skipped.
            // emplace keeps an existing key, so when two libraries offer the same class, the first
            // by file name wins.
            if (entries[i].create && GuidFromString(QString::fromLatin1(entries[i].classId), id))
                classes.emplace(id, InstalledClass{&entries[i], takeErrorInfo});
        }
    }
    return classes;
}

ClassTable &classTable(bool reload = false)
{
    // The scan runs once, on first use. A reload assigns into the same object, so references to
    // the table stay valid, but iterators into it don't.
    static ClassTable classes = loadClasses();
    if (reload)
        classes = loadClasses();
    return classes;
}

// The key of a plug-in's settings below the profile key.
CString settingsKey(const CString &section, const CLSID &classId)
{
    return CString(
        QStringLiteral("Software\\%1\\%2\\%3\\%4")
            .arg(ProfileRegistryKey().qstring(), ProfileName().qstring(), section.qstring(), GuidToString(classId)));
}

// Shared by loading and saving, with `save` choosing both the key's access and the call made. The
// object names its own class, so objects of one class share a key within a section.
bool persistSettings(const CString &section, IUnknown *object, bool save)
{
    if (!object)
        return false;
    ComPtr<IPersistPropertyBag> persist;
    const HRESULT asked = ComPtr<IUnknown>(object).query(persist);
    if (asked == E_NOINTERFACE)
        return false;
    if (FAILED(asked))
        RaiseComError(asked);
    CLSID classId;
    if (FAILED(persist->GetClassID(&classId)))
        return false;
    hvz::PropertyBagReg bag;
    if (FAILED(bag.Open(HKEY_CURRENT_USER, settingsKey(section, classId).GetString(), save ? KEY_WRITE : KEY_READ)))
        return false;
    // The two TRUE arguments clear the object's dirty state and write all its properties, not just
    // the changed ones.
    return SUCCEEDED(save ? persist->Save(&bag, TRUE, TRUE) : persist->Load(&bag, nullptr));
}

} // namespace

QString PrinterPluginFolder()
{
    return testFolder().isEmpty() ? QString::fromUtf8(kInstalledFolder) : testFolder();
}

void SetPrinterPluginFolderForTests(const QString &folder)
{
    testFolder() = folder;
    // Must follow the assignment above, since the scan reads the folder through
    // PrinterPluginFolder.
    classTable(true);
}

const PrinterPluginClass *FindPrinterPluginClass(const CLSID &classId)
{
    const ClassTable &classes = classTable();
    const auto found = classes.find(classId);
    return found == classes.end() ? nullptr : found->second.entry;
}

ComPtr<IPrinterPlugin> CreatePrinterPlugin(const CLSID &classId)
{
    ComPtr<IPrinterPlugin> plugin;
    CreatePrinterPlugin(classId, plugin);
    return plugin;
}

HRESULT CreatePrinterPlugin(const CLSID &classId, ComPtr<IPrinterPlugin> &plugin)
{
    // Cleared first so that each early return leaves the caller with null.
    plugin.reset();
    const PrinterPluginClass *entry = FindPrinterPluginClass(classId);
    if (!entry)
        return REGDB_E_CLASSNOTREG;
    IUnknown *made = nullptr;
    const HRESULT created = entry->create(&made);
    if (FAILED(created))
        return created;
    if (!made)
        return E_POINTER;
    // Running it (OleRun) has nothing to start: the object lives in this process.
    const ComPtr<IUnknown> object = ComPtr<IUnknown>::attach(made);
    // `object` owns the reference that create handed out and drops it on return. If the interface
    // is missing, that releases the new object; otherwise `plugin` keeps it alive.
    return object.query(plugin);
}

CString TakePrinterPluginErrorDescription(const CLSID &classId, IUnknown *object, REFIID iid)
{
    const ClassTable &classes = classTable();
    const auto found = classes.find(classId);
    if (!object || found == classes.end() || !found->second.takeErrorInfo)
        return CString();
    ComPtr<ISupportErrorInfo> support;
    // Compared with S_OK because the "no" answer, S_FALSE, also counts as success.
    if (FAILED(ComPtr<IUnknown>(object).query(support)) || support->InterfaceSupportsErrorInfo(iid) != S_OK)
        return CString();
    IErrorInfo *taken = nullptr;
    if (found->second.takeErrorInfo(&taken) != S_OK || !taken)
        return CString();
    const ComPtr<IErrorInfo> info = ComPtr<IErrorInfo>::attach(taken);
    Bstr description;
    if (FAILED(info->GetDescription(description.put())))
        return CString();
    return description.toCString();
}

bool LoadPluginSettings(const CString &section, IUnknown *object)
{
    return persistSettings(section, object, false);
}

bool SavePluginSettings(const CString &section, IUnknown *object)
{
    return persistSettings(section, object, true);
}

ComPtr<IPrinterPluginSetup> QueryPrinterPluginSetup(IUnknown *object)
{
    ComPtr<IPrinterPluginSetup> setup;
    const HRESULT asked = ComPtr<IUnknown>(object).query(setup);
    // E_NOINTERFACE is itself a failure code, so it has to be excepted by name to come back as a
    // null pointer.
    if (asked != E_NOINTERFACE && FAILED(asked))
        RaiseComError(asked);
    return setup;
}
