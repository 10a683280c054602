/*
 * Drives the registry API against a store file, starting each test from a new key held in m_key.
 * Values go in through RegSetValueExW or the SetText and SetDword helpers and come back through
 * query or the enumeration calls, so both the bytes and the status codes are pinned. The later
 * tests change the same file from outside, by a Python script or a plain write, while m_key stays
 * open. Steps inside a test build on the ones before them, because they share that key and that
 * file.
 */
#include "settingsfixture.h"

#include <QFile>

#include <cstring>
#include <vector>

namespace {

class Registry : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        DWORD disposition = 0;
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so the tests can use m_key
        // without checking it.
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Brand\\Product\\Test", 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &m_key.key, &disposition),
                  ERROR_SUCCESS);
        // A created key, rather than an opened one, shows that no earlier test left values behind
        // in this store.
        EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    }

    // Asks for the size first, then reads into an array of that size. The checks are EXPECT
    // because ASSERT returns without a value, which does not compile in a function that returns a
    // QByteArray; a failure is recorded and the function goes on.
    QByteArray query(HKEY key, const char16_t *name, DWORD *type = nullptr)
    {
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExW(key, name, nullptr, type, nullptr, &size), ERROR_SUCCESS);
        QByteArray data(int(size), '\0');
        EXPECT_EQ(RegQueryValueExW(key, name, nullptr, type, reinterpret_cast<BYTE *>(data.data()), &size),
                  ERROR_SUCCESS);
        return data;
    }

    // Holds KEY_ALL_ACCESS, so a refusal through this handle comes from a rule of the store and
    // not from missing rights.
    ScopedKey m_key;
};

// Copies the code units as they are and adds no terminator. Callers with embedded nulls pass an
// explicit length, since a bare literal would end at the first null: u"a\0bc\0\0" with length 6
// gives 12 bytes.
QByteArray utf16(const std::u16string &s)
{
    return QByteArray(reinterpret_cast<const char *>(s.data()), int(s.size() * 2));
}

TEST_F(Registry, ValuesComeBackWithTheirTypeAndBytes)
{
    // The eight bytes all differ, so a swapped or cut-off value cannot compare equal.
    const uint64_t qword = 0xFEDCBA9876543210ull;
    // The row with the empty name has index 10, and the null-name check at the end of the test
    // uses that index. New rows belong after it.
    struct Case {
        const char16_t *name;
        DWORD type;
        // What goes in and what comes out differ where text lacks its terminator or has one too
        // many: "abc" goes in as 6 bytes and comes back as 8, an empty REG_SZ grows from 0 to 2
        // bytes, and an empty REG_MULTI_SZ shrinks from 4 to 2.
        QByteArray stored;
        QByteArray read;
    } cases[] = {
        {u"Text", REG_SZ, utf16(std::u16string(u"h\u00e9llo\0", 6)), utf16(std::u16string(u"h\u00e9llo\0", 6))},
        {u"NoNul", REG_SZ, utf16(u"abc"), utf16(std::u16string(u"abc\0", 4))},
        {u"Empty", REG_SZ, QByteArray(), utf16(std::u16string(u"\0", 1))},
        {u"Expand", REG_EXPAND_SZ, utf16(std::u16string(u"%HOME%\0", 7)), utf16(std::u16string(u"%HOME%\0", 7))},
        {u"Multi", REG_MULTI_SZ, utf16(std::u16string(u"a\0bc\0\0", 6)), utf16(std::u16string(u"a\0bc\0\0", 6))},
        {u"MultiEmpty", REG_MULTI_SZ, utf16(std::u16string(u"\0\0", 2)), utf16(std::u16string(u"\0", 1))},
        {u"Dword", REG_DWORD, QByteArray("\x78\x56\x34\x12", 4), QByteArray("\x78\x56\x34\x12", 4)},
        {u"Qword", REG_QWORD, QByteArray(reinterpret_cast<const char *>(&qword), 8),
         QByteArray(reinterpret_cast<const char *>(&qword), 8)},
        {u"Binary", REG_BINARY, QByteArray("\0\1\2\xff", 4), QByteArray("\0\1\2\xff", 4)},
        {u"None", REG_NONE, QByteArray("x", 1), QByteArray("x", 1)},
        {u"", REG_SZ, utf16(std::u16string(u"default\0", 8)), utf16(std::u16string(u"default\0", 8))},
    };
    // Every row is written before the first is read back, so a value that disturbs another one
    // shows up too.
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        ASSERT_EQ(RegSetValueExW(m_key, c.name, 0, c.type, reinterpret_cast<const BYTE *>(c.stored.constData()),
                                 DWORD(c.stored.size())),
                  ERROR_SUCCESS)
            << QString::fromUtf16(c.name).toStdString();
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        // No row has type 99, so a query that leaves the type unset fails the comparison below.
        DWORD type = 99;
        EXPECT_EQ(query(m_key, c.name, &type), c.read) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(type, c.type);
    }
    // The null name is the default value.
    EXPECT_EQ(query(m_key, nullptr), cases[10].read);
}

TEST_F(Registry, QueryReportsSizesAndMissingValues)
{
    // Ten characters and the terminator make 11 code units, hence the 22 bytes expected below.
    ASSERT_EQ(SetText(m_key, u"Text", QStringLiteral("0123456789")), ERROR_SUCCESS);
    DWORD type = 0;
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(m_key, u"Text", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 22u);
    EXPECT_EQ(type, REG_SZ);

    // Eight bytes cannot hold the 22, and the failing call must still report the size that is
    // needed.
    BYTE small[8];
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(m_key, u"Text", nullptr, &type, small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 22u);

    // The size is both input and output. The call above left 22 in it, which would overstate the
    // 8-byte buffer if it were passed on.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueExW(m_key, u"Missing", nullptr, &type, small, &size), ERROR_FILE_NOT_FOUND);
    // A data buffer without a size gives the call no limit to write within, so it is refused.
    EXPECT_EQ(RegQueryValueExW(m_key, u"Text", nullptr, &type, small, nullptr), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteValueW(m_key, u"Missing"), ERROR_FILE_NOT_FOUND);
    // The name differs from "Text" in case alone, and the query after it proves that the deletion
    // hit that value.
    EXPECT_EQ(RegDeleteValueW(m_key, u"TEXT"), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryValueExW(m_key, u"Text", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, RejectsValuesItCannotKeep)
{
    // Three bytes fit neither a REG_DWORD, which takes 4, nor a REG_QWORD, which takes 8. The
    // later calls try a type number the store does not accept and a null pointer with a nonzero
    // length.
    const BYTE three[3] = {1, 2, 3};
    EXPECT_EQ(RegSetValueExW(m_key, u"A", 0, REG_DWORD, three, 3), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExW(m_key, u"A", 0, REG_QWORD, three, 3), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExW(m_key, u"A", 0, 12, three, 3), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExW(m_key, u"A", 0, REG_BINARY, nullptr, 3), ERROR_INVALID_PARAMETER);
    DWORD size = 0;
    // None of the four refused writes may leave a value behind, not even an empty one.
    EXPECT_EQ(RegQueryValueExW(m_key, u"A", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, NamesIgnoreCaseButKeepIt)
{
    ASSERT_EQ(SetDword(m_key, u"MixedCase", 1), ERROR_SUCCESS);
    // Replaces the data of the value above and does not add a second one. The spelling of the
    // first write stays, as the enumeration below shows.
    ASSERT_EQ(SetDword(m_key, u"MIXEDCASE", 2), ERROR_SUCCESS);
    ScopedKey sub;
    ASSERT_EQ(RegCreateKeyExW(m_key, u"SubKey", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub.key, nullptr),
              ERROR_SUCCESS);
    ScopedKey again;
    DWORD disposition = 0;
    // Reaches SubKey by its full path from the root with the case changed throughout. The
    // disposition tells whether the existing key was found or a twin was made.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\brand\\PRODUCT\\test\\subkey", 0, nullptr, 0, KEY_READ,
                              nullptr, &again.key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);

    WCHAR name[64];
    // Going in, the length is the room in characters, terminator included. Coming out, it is the
    // name's length without the terminator, 9 for "MixedCase".
    DWORD length = 64;
    DWORD value = 0;
    DWORD size = sizeof value;
    ASSERT_EQ(RegEnumValueW(m_key, 0, name, &length, nullptr, nullptr, reinterpret_cast<BYTE *>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(QString::fromUtf16(name), QStringLiteral("MixedCase"));
    EXPECT_EQ(length, 9u);
    EXPECT_EQ(value, 2u);
    // Restored because the previous call lowered it to 9. Having nothing at index 1 proves that
    // the two writes made one value.
    length = 64;
    EXPECT_EQ(RegEnumValueW(m_key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    length = 64;
    ASSERT_EQ(RegEnumKeyExW(m_key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(QString::fromUtf16(name), QStringLiteral("SubKey"));
}

TEST_F(Registry, EnumeratesKeysInNameOrder)
{
    // Created out of order, so the sorted list below cannot come from the order of creation.
    for (const char16_t *name : {u"delta", u"Alpha", u"charlie", u"Bravo"}) {
        ScopedKey k;
        ASSERT_EQ(RegCreateKeyExW(m_key, name, 0, nullptr, 0, KEY_READ, nullptr, &k.key, nullptr), ERROR_SUCCESS);
    }
    ScopedKey reader;
    // A null subkey opens the same key once more, here with the enumeration right alone, which
    // must be enough for RegEnumKeyExW.
    ASSERT_EQ(RegOpenKeyExW(m_key, nullptr, 0, KEY_ENUMERATE_SUB_KEYS, &reader.key), ERROR_SUCCESS);
    QStringList names;
    WCHAR name[MAX_KEY_NAME + 1];
    for (DWORD i = 0;; ++i) {
        // Set again on each turn, because the call replaces it with the length of the name it
        // returned.
        DWORD length = MAX_KEY_NAME + 1;
        const LSTATUS status = RegEnumKeyExW(reader, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        // A status other than success or the end of the list leaves the test here; otherwise the
        // loop would have no end.
        ASSERT_EQ(status, ERROR_SUCCESS);
        names << QString::fromUtf16(name, int(length));
    }
    EXPECT_EQ(names, (QStringList{"Alpha", "Bravo", "charlie", "delta"}));

    // "Alpha" needs six characters with its terminator, so three are too few.
    DWORD length = 3;
    EXPECT_EQ(RegEnumKeyExW(reader, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
}

TEST_F(Registry, OpenAndDeleteKeys)
{
    ScopedKey missing;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nobody", 0, KEY_READ, &missing.key), ERROR_FILE_NOT_FOUND);
    // A failed open must not leave a handle behind for ScopedKey to hold.
    EXPECT_EQ(missing.key, nullptr);

    ScopedKey child;
    // One call creates both levels, A and the B inside it.
    ASSERT_EQ(RegCreateKeyExW(m_key, u"A\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child.key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(child, u"V", 7), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(m_key, u"A"), ERROR_ACCESS_DENIED); // still has B
    // B has to go before A can, since a key with subkeys is refused.
    EXPECT_EQ(RegDeleteKeyW(m_key, u"A\\B"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(m_key, u"A\\B"), ERROR_FILE_NOT_FOUND);
    // The handle is still open but its key is gone. The write must report that and not bring the
    // key back.
    EXPECT_EQ(SetDword(child, u"V", 8), ERROR_KEY_DELETED);
    EXPECT_EQ(RegDeleteKeyW(m_key, u"A"), ERROR_SUCCESS);
    // An empty path means the root itself, which cannot be deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
}

TEST_F(Registry, KeysGrantOnlyTheAccessAskedFor)
{
    ScopedKey reader;
    ASSERT_EQ(RegOpenKeyExW(m_key, nullptr, 0, KEY_QUERY_VALUE, &reader.key), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(reader, u"X", 1), ERROR_ACCESS_DENIED);
    // X does not exist yet, so a denial instead of ERROR_FILE_NOT_FOUND shows that the rights are
    // checked before the name is looked up.
    EXPECT_EQ(RegDeleteValueW(reader, u"X"), ERROR_ACCESS_DENIED);
    ScopedKey child;
    EXPECT_EQ(RegCreateKeyExW(reader, u"Child", 0, nullptr, 0, KEY_READ, nullptr, &child.key, nullptr),
              ERROR_ACCESS_DENIED);

    ScopedKey writer;
    // A second handle to the same key with the opposite right. The write right does not imply
    // reading, yet the reader sees what this handle wrote.
    ASSERT_EQ(RegOpenKeyExW(m_key, nullptr, 0, KEY_SET_VALUE, &writer.key), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(writer, u"X", 1), ERROR_SUCCESS);
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(writer, u"X", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExW(reader, u"X", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
}

TEST_F(Registry, ClosingTwiceIsAnInvalidHandle)
{
    // A plain HKEY, because the test closes it by hand and checks both results.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyW(HKEY_CURRENT_USER, u"Software", &key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    // A predefined root is not an opened handle, and closing it succeeds.
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

TEST_F(Registry, RootsAreSeparate)
{
    ScopedKey classes;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{X}", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &classes.key,
                              nullptr),
              ERROR_SUCCESS);
    // A null name writes the default value; the query below reads it back under the empty name.
    ASSERT_EQ(SetText(classes, nullptr, QStringLiteral("Class name")), ERROR_SUCCESS);
    ScopedKey other;
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"CLSID\\{X}", 0, KEY_READ, &other.key), ERROR_FILE_NOT_FOUND);
    ScopedKey again;
    ASSERT_EQ(RegOpenKeyW(HKEY_CLASSES_ROOT, u"clsid\\{x}", &again.key), ERROR_SUCCESS);
    // Ten characters and the terminator, two bytes each, make 22.
    EXPECT_EQ(query(again, u""), QByteArray(reinterpret_cast<const char *>(u"Class name"), 22));
}

TEST_F(Registry, SeesWhatAnotherWriterSaved)
{
    ASSERT_EQ(SetDword(m_key, u"Counter", 1), ERROR_SUCCESS);
    // The script edits the store named by its first argument and swaps the result in by a rename.
    // m_key is not reopened, so the queries below must notice the new file by themselves.
    ASSERT_TRUE(runPython(QStringLiteral(R"(
import json, sys
path = sys.argv[1]
doc = json.load(open(path))
key = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']['Test']
key['values']['Counter']['data'] = 41
key['values']['Added'] = {'type': 'REG_SZ', 'data': 'from python'}
json.dump(doc, open(path + '.tmp', 'w'))
import os
os.replace(path + '.tmp', path)
)")));
    // 41 is 0x29, stored with the lowest byte first.
    EXPECT_EQ(query(m_key, u"Counter"), QByteArray("\x29\0\0\0", 4));
    EXPECT_EQ(query(m_key, u"Added"), QByteArray(reinterpret_cast<const char *>(u"from python"), 24));
}

TEST_F(Registry, ABrokenStoreIsNeitherReadNorOverwritten)
{
    ASSERT_EQ(SetDword(m_key, u"Counter", 1), ERROR_SUCCESS);
    // The text written here is valid JSON with the wrong shape: "values" is a number where an
    // object belongs. A parser that checked the syntax alone would let it pass.
    QFile file(storeFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("{\"format\": \"registry\", \"version\": 1, \"roots\": {\"HKEY_CURRENT_USER\": {\"values\": 5}}}");
    file.close();
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(m_key, u"Counter", nullptr, nullptr, nullptr, &size), ERROR_BADDB);
    // Saving now would replace a file the store could not understand, so the write has to fail;
    // the file is read again below to prove that it is unchanged.
    EXPECT_EQ(SetDword(m_key, u"Counter", 2), ERROR_BADDB);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\"values\": 5"));
}

TEST_F(Registry, ABatchSavesOnceAtItsEndOnTopOfOtherWriters)
{
    ASSERT_EQ(SetDword(m_key, u"Before", 1), ERROR_SUCCESS);
    QFile file(storeFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Kept byte for byte, to show later that the open batch has written nothing.
    const QByteArray saved = file.readAll();
    file.close();
    {
        RegistryBatch outer;
        {
            // The end of the nested batch must not save. The file is compared with the snapshot
            // after this one has closed but while the outer one is still open.
            RegistryBatch inner;
            ASSERT_EQ(SetDword(m_key, u"InBatch", 2), ERROR_SUCCESS);
            ASSERT_EQ(RegDeleteValueW(m_key, u"Before"), ERROR_SUCCESS);
        }
        ScopedKey sub;
        ASSERT_EQ(RegCreateKeyExW(m_key, u"Made\\In\\Batch", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub.key, nullptr),
                  ERROR_SUCCESS);
        // The process sees its changes at once; the file does not have them yet.
        EXPECT_EQ(query(m_key, u"InBatch"), QByteArray("\2\0\0\0", 4));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), saved);
        file.close();
        // Another program saves meanwhile; the batch's changes go on top of its save.
        ASSERT_TRUE(runPython(QStringLiteral(R"(
import json, os, sys
path = sys.argv[1]
doc = json.load(open(path))
doc['roots']['HKEY_LOCAL_MACHINE']['values'] = {'Other': {'type': 'REG_DWORD', 'data': 9}}
json.dump(doc, open(path + '.tmp', 'w'))
os.replace(path + '.tmp', path)
)")));
        // Taking in the other program's save must not drop the batch's own pending changes.
        EXPECT_EQ(query(m_key, u"InBatch"), QByteArray("\2\0\0\0", 4));
    }
    // Runs after the outer batch has ended. Comparing the whole set of values also proves that the
    // deletion of Before reached the file, and the HKEY_LOCAL_MACHINE check that the other save
    // survived.
    EXPECT_TRUE(runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
test = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']['Test']
assert test['values'] == {'InBatch': {'type': 'REG_DWORD', 'data': 2}}, test['values']
assert 'Batch' in test['keys']['Made']['keys']['In']['keys']
assert doc['roots']['HKEY_LOCAL_MACHINE']['values']['Other']['data'] == 9
)")));
}

} // namespace
