/*
 * Lets QSettings load and save its settings through the registry store. QSettings calls
 * readSettings and writeSettings with a file, whose path leads to the store and to the
 * application's key in it. Reading flattens the keys below that one into a map with "/" in the
 * names; writing flattens them again, compares the result with QSettings' map and applies the
 * differences. Registry types and QVariant types do not match one to one, so settings that did not
 * change are left as they are stored.
 */
#include "platform/settings/registrysettings.h"

#include "platform/com/hresult.h"
#include "platform/settings/registrystore.h"

#include <QDataStream>
#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

namespace {

// Marks a REG_BINARY value that holds a QVariant of a type the registry has no type for.
const QByteArray kVariantMagic("@Variant\0", 9);
// A registry default value has an empty name, which no setting's key can end in, so collect and
// splitKey swap it for this word. The comparison minds case: "default" is an ordinary value name.
const QString kDefaultValueName = QStringLiteral("Default");

QVariant toVariant(const RegValue &value)
{
    switch (value.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        return std::get<QString>(value.data);
    case REG_MULTI_SZ:
        return std::get<QStringList>(value.data);
    case REG_DWORD:
        // Bool and unsigned settings share this type, so they come back as int: true is read as 1.
        return int(std::get<uint32_t>(value.data));
    case REG_QWORD:
        return qlonglong(std::get<uint64_t>(value.data));
    default: {
        const QByteArray &bytes = std::get<QByteArray>(value.data);
        // Binary data without the mark is handed over as it is, and so are the types that have no
        // case of their own.
        if (value.type != REG_BINARY || !bytes.startsWith(kVariantMagic))
            return bytes;
        QDataStream in(bytes.mid(kVariantMagic.size()));
        // The same fixed version as in fromVariant, so that the bytes stay readable when the
        // program runs with another Qt version.
        in.setVersion(QDataStream::Qt_5_15);
        QVariant v;
        in >> v;
        return v;
    }
    }
}

RegValue fromVariant(const QVariant &v)
{
    RegValue out;
    switch (v.userType()) {
    case QMetaType::QString:
        out.type = REG_SZ;
        out.data = v.toString();
        break;
    case QMetaType::QStringList:
        out.type = REG_MULTI_SZ;
        out.data = v.toStringList();
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
        out.type = REG_DWORD;
        // toUInt keeps the bits of a negative int: -1 is stored as 4294967295, and toVariant gives
        // -1 again.
        out.data = v.toUInt();
        break;
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out.type = REG_QWORD;
        out.data = uint64_t(v.toULongLong());
        break;
    case QMetaType::QByteArray:
        out.type = REG_BINARY;
        out.data = v.toByteArray();
        break;
    default: {
        QByteArray bytes = kVariantMagic;
        QDataStream stream(&bytes, QIODevice::WriteOnly | QIODevice::Append);
        stream.setVersion(QDataStream::Qt_5_15);
        stream << v;
        out.type = REG_BINARY;
        out.data = bytes;
    }
    }
    return out;
}

// The path of the application key that a settings file holds: <folder>/O/A.json holds Software\O\A.
QStringList applicationPath(const QString &file)
{
    const QFileInfo info(file);
    return {QStringLiteral("HKEY_CURRENT_USER"), QStringLiteral("Software"), info.dir().dirName(),
            info.completeBaseName()};
}

// Value Size in key Print\Page becomes "Print/Page/Size". A key with neither values nor subkeys
// leaves no trace in the map.
void collect(const RegNode &node, const QString &prefix, QSettings::SettingsMap &map)
{
    for (const auto &entry : node.values) {
        const QString &name = entry.second.name;
        map.insert(prefix + (name.isEmpty() ? kDefaultValueName : name), toVariant(entry.second.value));
    }
    for (const auto &entry : node.keys)
        collect(*entry.second, prefix + entry.second->name + QLatin1Char('/'), map);
}

// Splits a setting's key into the key path below the application key and the value name.
void splitKey(const QString &key, QStringList &path, QString &name)
{
    path = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    name = path.isEmpty() ? QString() : path.takeLast();
    if (name == kDefaultValueName)
        name = QStringLiteral("");
}

void removeValue(RegNode &app, const QString &key)
{
    QStringList path;
    QString name;
    splitKey(key, path, name);
    RegNode *node = app.find(path);
    if (!node)
        return;
    node->values.erase(RegNode::fold(name));
    // Drop the keys that this left empty, as QSettings drops a group with its last setting.
    while (!path.isEmpty()) {
        // Goes from the innermost key outwards and stops at the first that still holds something.
        // The application key itself stays, as the loop ends when the path is empty.
        node = app.find(path);
        if (!node || !node->values.empty() || !node->keys.empty())
            break;
        const QString last = path.takeLast();
        app.find(path)->keys.erase(RegNode::fold(last));
    }
}

void setValue(RegNode &app, const QString &key, const QVariant &v)
{
    QStringList path;
    QString name;
    splitKey(key, path, name);
    RegNode *node = &app;
    for (const QString &k : path)
        node = &node->addKey(k);
    RegNode::NamedValue &slot = node->values[RegNode::fold(name)];
    if (slot.name.isNull())
        slot.name = name;
    slot.value = fromVariant(v);
}

// The types are compared too because QVariant's == converts numbers: an int 1 and a 64-bit 1 count
// as equal, and a change from REG_DWORD to REG_QWORD would be lost.
bool sameSetting(const QVariant &a, const QVariant &b)
{
    return a.userType() == b.userType() && a == b;
}

bool readSettings(QIODevice &device, QSettings::SettingsMap &map)
{
    const auto *file = qobject_cast<QFileDevice *>(&device);
    if (!file)
        return false;
    const QStringList appPath = applicationPath(file->fileName());
    return RegistryStore::open(file->fileName())->read([&](const RegNode &root) -> DWORD {
        // A file without the application's key gives an empty map, not a failure.
        if (const RegNode *app = root.find(appPath))
            collect(*app, QString(), map);
        return ERROR_SUCCESS;
    }) == ERROR_SUCCESS;
}

bool writeSettings(QIODevice &device, const QSettings::SettingsMap &map)
{
    auto *file = qobject_cast<QFileDevice *>(&device);
    if (!file)
        return false;
    const QStringList appPath = applicationPath(file->fileName());
    return RegistryStore::open(file->fileName())->changeInto(*file, [&](RegNode &root, bool &changed) -> DWORD {
        RegNode *app = &root;
        for (const QString &k : appPath)
            app = &app->addKey(k);
        QSettings::SettingsMap current;
        collect(*app, QString(), current);
        // Removals go first, because the tree matches names without case and the map with case.
        // Renaming Size to size removes the old value and then adds the new one; in the other
        // order the removal would take the new value.
        for (auto it = current.cbegin(); it != current.cend(); ++it)
            if (!map.contains(it.key()))
                removeValue(*app, it.key());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const auto old = current.constFind(it.key());
            // A REG_EXPAND_SZ text that was read as a string and not touched keeps its type;
            // passing it through fromVariant would make it REG_SZ.
            if (old == current.cend() || !sameSetting(*old, it.value()))
                setValue(*app, it.key(), it.value());
        }
        changed = true;
        return ERROR_SUCCESS;
    }) == ERROR_SUCCESS;
}

} // namespace

QSettings::Format RegistrySettingsFormat()
{
    // registerFormat makes a new format with each call, so the first result is kept.
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readSettings, writeSettings);
    return format;
}

void UseRegistrySettings()
{
    const QSettings::Format format = RegistrySettingsFormat();
    QSettings::setDefaultFormat(format);
    // Below this folder QSettings builds O/A.json, the path RegistryStore::userFilePath gives, so
    // both work on one file.
    QSettings::setPath(format, QSettings::UserScope, RegistryStore::configFolder());
}
