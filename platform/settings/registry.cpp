/*
 * Implements the Win32 registry calls over RegistryStore, which keeps the key tree and its file.
 * An open handle holds a store, a path of names and the granted rights but no pointer to a node,
 * so calls look their key up again and notice when it was deleted meanwhile. They first copy the
 * handle's contents with resolve, check the right where they need one, and then run a lambda on
 * the tree through the store's read or change. Root handles are fixed numbers that lead to the
 * current user's file; the others are allocated and stay in a shared set until RegCloseKey.
 */
#include "platform/settings/registry.h"

#include <cstring>
#include <mutex>
#include <unordered_set>

// An open key: the store it lives in, its path from the root's name down, and the rights granted.
struct HKEY__ {
    std::shared_ptr<RegistryStore> store;
    QStringList path;
    REGSAM access = 0;
};

namespace {

// Guards the set of open handles. A handle is dereferenced only after it is found in the set, so
// an unknown one yields ERROR_INVALID_HANDLE.
std::mutex handlesMutex;
std::unordered_set<HKEY> handles;

QString textOf(LPCWSTR text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// Empty parts are dropped, so a doubled or trailing backslash changes nothing, and a null or empty
// text gives no names.
QStringList pathOf(LPCWSTR subKey)
{
    return textOf(subKey).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

// Which of the roots a handle is, or -1.
int rootIndex(HKEY key)
{
    // The roots are consecutive numbers from 0x80000000, so HKEY_LOCAL_MACHINE gives 2. An address
    // below that wraps round to a huge number and is not taken for a root.
    const uintptr_t root = reinterpret_cast<uintptr_t>(key) - 0x80000000u;
    return root < uintptr_t(RegistryStore::rootNames().size()) ? int(root) : -1;
}

// The key a handle stands for; false for a handle that is neither a root nor open.
bool resolve(HKEY key, HKEY__ &out)
{
    const int root = rootIndex(key);
    if (root >= 0) {
        // The file follows the organisation and application names at the time of the call; handles
        // opened earlier keep their store.
        out.store = RegistryStore::open(RegistryStore::userFilePath());
        out.path = QStringList{RegistryStore::rootNames()[root]};
        out.access = KEY_ALL_ACCESS;
        return true;
    }
    std::lock_guard<std::mutex> lock(handlesMutex);
    if (!handles.count(key))
        return false;
    // Copied under the lock, so that another thread may close the handle while the caller still
    // uses the store and path.
    out = *key;
    return true;
}

// Runs `fn` on the node of an open key under the store's read lock, once the handle is known and was
// opened with `right`.
template <class Fn> LSTATUS readKey(HKEY key, REGSAM right, Fn fn)
{
    HKEY__ k;
    if (!resolve(key, k))
        return ERROR_INVALID_HANDLE;
    if (!(k.access & right))
        return ERROR_ACCESS_DENIED;
    return k.store->read([&](const RegNode &root) -> DWORD {
        const RegNode *node = root.find(k.path);
        // The key may have been deleted since the handle was opened. If a key is made again at the
        // same path, the handle works again.
        return node ? fn(*node) : ERROR_KEY_DELETED;
    });
}

// The caller must give the handle to RegCloseKey. MAXIMUM_ALLOWED becomes all rights here, because
// the later checks test single bits that it does not contain.
HKEY makeHandle(const HKEY__ &parent, const QStringList &path, REGSAM access)
{
    HKEY key = new HKEY__{parent.store, path, (access & MAXIMUM_ALLOWED) ? KEY_ALL_ACCESS : access};
    std::lock_guard<std::mutex> lock(handlesMutex);
    handles.insert(key);
    return key;
}

// Copies a name with its NUL into a caller's buffer of `*length` characters.
LSTATUS copyName(const QString &name, LPWSTR buffer, LPDWORD length)
{
    // A name of 5 characters needs room for 6. When the buffer is too small, `*length` stays as it
    // was.
    if (DWORD(name.size()) + 1 > *length)
        return ERROR_MORE_DATA;
    std::memcpy(buffer, name.utf16(), (name.size() + 1) * sizeof(char16_t));
    *length = DWORD(name.size());
    return ERROR_SUCCESS;
}

// Hands out a value's type and bytes as RegQueryValueEx does.
LSTATUS copyValue(const RegValue &value, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (type)
        *type = value.type;
    if (!size)
        return ERROR_SUCCESS;
    const QByteArray bytes = value.bytes();
    // Saved before `*size` is overwritten with the size of the value, which the caller gets on
    // success, on a size query and with ERROR_MORE_DATA alike.
    const DWORD room = *size;
    *size = DWORD(bytes.size());
    if (!data)
        return ERROR_SUCCESS;
    if (room < DWORD(bytes.size()))
        return ERROR_MORE_DATA;
    std::memcpy(data, bytes.constData(), size_t(bytes.size()));
    return ERROR_SUCCESS;
}

} // namespace

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    HKEY__ parent;
    if (!resolve(key, parent))
        return ERROR_INVALID_HANDLE;
    const QStringList path = parent.path + pathOf(subKey);
    const LSTATUS status = parent.store->read([&](const RegNode &root) -> DWORD {
        // Tells a deleted parent apart from a missing subkey, as the full path is not found in
        // either case.
        if (!root.find(parent.path))
            return ERROR_KEY_DELETED;
        return root.find(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (status == ERROR_SUCCESS)
        *result = makeHandle(parent, path, access);
    return status;
}

LSTATUS RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result)
{
    return RegOpenKeyExW(key, subKey, 0, MAXIMUM_ALLOWED, result);
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD options, REGSAM access,
                        const SECURITY_ATTRIBUTES *, PHKEY result, LPDWORD disposition)
{
    if (!result || !subKey || options != REG_OPTION_NON_VOLATILE)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    HKEY__ parent;
    if (!resolve(key, parent))
        return ERROR_INVALID_HANDLE;
    const QStringList names = pathOf(subKey);
    // Checked for all names before the tree changes, so a bad last name leaves no keys made on the
    // way. The limit holds for single names, not for the whole path.
    for (const QString &name : names)
        if (DWORD(name.size()) > MAX_KEY_NAME)
            return ERROR_INVALID_PARAMETER;
    // An empty path opens the key itself and needs no right to create.
    if (!names.isEmpty() && !(parent.access & KEY_CREATE_SUB_KEY))
        return ERROR_ACCESS_DENIED;
    const QStringList path = parent.path + names;
    // Most calls open a key that exists: they need neither the file lock nor a save.
    LSTATUS status = parent.store->read([&](const RegNode &root) -> DWORD {
        if (!root.find(parent.path))
            return ERROR_KEY_DELETED;
        return root.find(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    const bool created = status == ERROR_FILE_NOT_FOUND;
    if (created) {
        // Captured by value: inside a batch the store keeps this function and may run it again
        // after this call has returned. The parent is looked up again because another writer may
        // have removed it since the read.
        status = parent.store->change([parentPath = parent.path, names](RegNode &root, bool &changed) -> DWORD {
            RegNode *node = root.find(parentPath);
            if (!node)
                return ERROR_KEY_DELETED;
            for (const QString &name : names) {
                // One missing name on the way is enough to need a save. It must be tested before
                // addKey, which makes the key.
                changed = changed || !node->key(name);
                node = &node->addKey(name);
            }
            return ERROR_SUCCESS;
        });
    }
    if (status != ERROR_SUCCESS)
        return status;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = makeHandle(parent, path, access);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    return readKey(key, KEY_QUERY_VALUE, [&](const RegNode &node) -> LSTATUS {
        const RegValue *value = node.value(textOf(name));
        return value ? copyValue(*value, type, data, size) : ERROR_FILE_NOT_FOUND;
    });
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE *data, DWORD size)
{
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    RegValue value;
    // Turns the raw bytes into the typed form the store keeps, and refuses bad sizes before
    // anything is touched: a REG_DWORD of 2 bytes fails here.
    if (!RegValue::fromBytes(type, QByteArray(reinterpret_cast<const char *>(data), int(size)), value))
        return ERROR_INVALID_PARAMETER;
    HKEY__ k;
    if (!resolve(key, k))
        return ERROR_INVALID_HANDLE;
    if (!(k.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const QString valueName = textOf(name);
    // Storing what is already there changes nothing and saves nothing.
    const LSTATUS same = k.store->read([&](const RegNode &root) -> DWORD {
        const RegNode *node = root.find(k.path);
        const RegValue *old = node ? node->value(valueName) : nullptr;
        // Any result but success only sends the call on to the change, which finds a missing key
        // itself and reports it.
        return old && *old == value ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
    if (same == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    return k.store->change([path = k.path, valueName, value](RegNode &root, bool &changed) -> DWORD {
        RegNode *node = root.find(path);
        if (!node)
            return ERROR_KEY_DELETED;
        RegNode::NamedValue &slot = node->values[RegNode::fold(valueName)];
        // A null name marks a slot that the lookup has just made. The default value gets an empty
        // but non-null name, and an existing value keeps the spelling it was first stored with.
        if (slot.name.isNull())
            slot.name = valueName.isNull() ? QStringLiteral("") : valueName;
        changed = slot.value != value;
        slot.value = value;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name)
{
    HKEY__ k;
    if (!resolve(key, k))
        return ERROR_INVALID_HANDLE;
    if (!(k.access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    return k.store->change(
        [path = k.path, folded = RegNode::fold(textOf(name))](RegNode &root, bool &changed) -> DWORD {
            RegNode *node = root.find(path);
            if (!node)
                return ERROR_KEY_DELETED;
            // erase returns 0 or 1, so deleting a missing value reports ERROR_FILE_NOT_FOUND and
            // saves nothing.
            changed = node->values.erase(folded) > 0;
            return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPWSTR keyClass,
                      LPDWORD classLength, FILETIME *lastWriteTime)
{
    if (!name || !nameLength)
        return ERROR_INVALID_PARAMETER;
    return readKey(key, KEY_ENUMERATE_SUB_KEYS, [&](const RegNode &node) -> LSTATUS {
        // The index counts in the map's present order, so keys made or deleted between two calls
        // shift those after them.
        if (index >= node.keys.size())
            return ERROR_NO_MORE_ITEMS;
        const LSTATUS status = copyName(std::next(node.keys.begin(), index)->second->name, name, nameLength);
        if (status != ERROR_SUCCESS)
            return status;
        if (keyClass && classLength && *classLength > 0)
            keyClass[0] = 0;
        if (classLength)
            *classLength = 0;
        if (lastWriteTime)
            *lastWriteTime = FILETIME();
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD size)
{
    if (!name || !nameLength || (data && !size))
        return ERROR_INVALID_PARAMETER;
    return readKey(key, KEY_QUERY_VALUE, [&](const RegNode &node) -> LSTATUS {
        if (index >= node.values.size())
            return ERROR_NO_MORE_ITEMS;
        const RegNode::NamedValue &entry = std::next(node.values.begin(), index)->second;
        // The name goes first: if its buffer is too small, the type and data stay untouched.
        const LSTATUS status = copyName(entry.name, name, nameLength);
        return status != ERROR_SUCCESS ? status : copyValue(entry.value, type, data, size);
    });
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    HKEY__ k;
    if (!resolve(key, k))
        return ERROR_INVALID_HANDLE;
    const QStringList path = k.path + pathOf(subKey);
    // One name alone is a root. An empty `subKey` on a deeper handle names that handle's own key,
    // which can be deleted.
    if (path.size() < 2)
        return ERROR_ACCESS_DENIED;
    return k.store->change([path](RegNode &root, bool &changed) -> DWORD {
        RegNode *parent = root.find(path.mid(0, path.size() - 1));
        RegNode *node = parent ? parent->key(path.last()) : nullptr;
        if (!node)
            return ERROR_FILE_NOT_FOUND;
        if (!node->keys.empty())
            return ERROR_ACCESS_DENIED;
        // The key's values go with it. Handles still open on it get ERROR_KEY_DELETED when they
        // next read or set a value.
        parent->keys.erase(RegNode::fold(path.last()));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCloseKey(HKEY key)
{
    // Roots are not allocated, so closing one succeeds and does nothing.
    if (rootIndex(key) >= 0)
        return ERROR_SUCCESS;
    {
        std::lock_guard<std::mutex> lock(handlesMutex);
        // The thread that takes the handle out of the set is the one that deletes it, so two
        // threads closing the same handle do not both free it.
        if (!handles.erase(key))
            return ERROR_INVALID_HANDLE;
    }
    delete key;
    return ERROR_SUCCESS;
}
