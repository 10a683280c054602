// The store file as an independent JSON reader sees it.
#include "settingsfixture.h"

#include <QFileInfo>

#include <sys/stat.h>

// Writes one value of each kind through the API, then lets Python's json module read the file, so
// a mistake shared by the store's own writer and reader cannot hide.
TEST_F(SettingsTest, StoreFileHoldsTypedValues)
{
    ScopedKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Brand\\Product\\Types", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key.key, nullptr),
              ERROR_SUCCESS);
    // The largest 32-bit value. Handled as signed it would appear in the file as -1.
    const DWORD dword = 4294967295u;
    // Doubles near 2^64 lie 2048 apart, so this value would be rounded as a JSON number. The
    // script therefore expects a string of digits.
    const uint64_t qword = 18446744073709551557ull; // beyond what a double holds exactly
    // A small REG_QWORD must be a string as well: the form depends on the type and not on the size
    // of the number.
    const uint64_t smallQword = 5;
    // The literal's own terminator supplies the second closing null. That makes 9 code units, and
    // sizeof passes all 18 bytes.
    const char16_t multi[] = u"one\0two\0";
    const BYTE binary[] = {0, 1, 254, 255};
    ASSERT_EQ(SetText(key, u"Text", QStringLiteral("caf\u00e9 \"quoted\"")), ERROR_SUCCESS);
    ASSERT_EQ(SetText(key, u"Expand", QStringLiteral("%HOME%\\x"), REG_EXPAND_SZ), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE *>(multi), sizeof multi),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(key, u"Dword", dword), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Qword", 0, REG_QWORD, reinterpret_cast<const BYTE *>(&qword), 8), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"SmallQword", 0, REG_QWORD, reinterpret_cast<const BYTE *>(&smallQword), 8),
              ERROR_SUCCESS);
    // Has the same data in the file as SmallQword, "5", so the type field alone tells them apart.
    ASSERT_EQ(SetText(key, u"NumberText", QStringLiteral("5")), ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, u"Binary", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
    // A null pointer is accepted here because the length is 0.
    ASSERT_EQ(RegSetValueExW(key, u"Nothing", 0, REG_NONE, nullptr, 0), ERROR_SUCCESS);
    // The profile call names no root or program. The script finds its value under Brand\Product,
    // with each part of the section path as a key of its own.
    ASSERT_TRUE(WriteProfileInt(u"Print\\BmpDump", u"Level", 3));

    QByteArray output;
    EXPECT_TRUE(runPython(QStringLiteral(R"(
import base64, json, sys
doc = json.load(open(sys.argv[1]))
assert set(doc['roots']) == {'HKEY_CLASSES_ROOT', 'HKEY_CURRENT_USER', 'HKEY_LOCAL_MACHINE'}, doc['roots'].keys()
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']
v = app['keys']['Types']['values']
def check(name, type_, data):
    assert v[name]['type'] == type_, (name, v[name])
    assert v[name]['data'] == data, (name, v[name]['data'], data)
check('Text', 'REG_SZ', 'caf\u00e9 "quoted"')
check('Expand', 'REG_EXPAND_SZ', '%HOME%\\x')
check('Multi', 'REG_MULTI_SZ', ['one', 'two'])
check('Dword', 'REG_DWORD', 4294967295)
assert isinstance(v['Dword']['data'], int)
check('Qword', 'REG_QWORD', '18446744073709551557')
check('SmallQword', 'REG_QWORD', '5')
check('NumberText', 'REG_SZ', '5')
assert base64.b64decode(v['Binary']['data']) == bytes([0, 1, 254, 255])
assert v['Binary']['type'] == 'REG_BINARY'
check('Nothing', 'REG_NONE', '')
level = app['keys']['Print']['keys']['BmpDump']['values']['Level']
assert level == {'type': 'REG_DWORD', 'data': 3}, level
print('ok')
)"),
                          &output));
    // The script prints this as its last step, so it proves that the checks ran to the end;
    // trimmed drops the newline.
    EXPECT_EQ(output.trimmed(), QByteArray("ok"));

    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(storeFile()).constData(), &st), 0);
    // The mask removes the file type bits. What is left must let the owner read and write and give
    // nobody else access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SettingsTest, ReadsAFileWrittenByAnotherProgram)
{
    // No save has happened yet, so the script creates the directory itself. The document has one
    // root and leaves out empty "keys" and "values" entries, which the reader must accept.
    ASSERT_TRUE(runPython(QStringLiteral(R"(
import json, os, sys
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
doc = {'format': 'registry', 'version': 1, 'roots': {'HKEY_CURRENT_USER': {'keys': {'Software': {'keys': {
    'Brand': {'keys': {'Product': {'keys': {'Settings': {'values': {
        'JobTypes': {'type': 'REG_DWORD', 'data': 3},
        'Name': {'type': 'REG_SZ', 'data': 'Studio \u00c4'},
        'Blob': {'type': 'REG_BINARY', 'data': 'AAEC'}}}}}}}}}}}}}
json.dump(doc, open(sys.argv[1], 'w'))
)")));
    // The default of 0 differs from the stored 3, so a value that was not found cannot pass.
    EXPECT_EQ(GetProfileInt(u"Settings", u"JobTypes", 0), 3u);
    EXPECT_EQ(GetProfileString(u"Settings", u"Name"), CString(QStringLiteral("Studio \u00c4")));
    BYTE *data = nullptr;
    UINT bytes = 0;
    // The call hands over a buffer that the test has to release with delete[]. "AAEC" is base64
    // for the bytes 0, 1 and 2.
    ASSERT_TRUE(GetProfileBinary(u"Settings", u"Blob", &data, &bytes));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(data), int(bytes)), QByteArray("\0\1\2", 3));
    delete[] data;
}
