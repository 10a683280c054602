/*
 * Tests the profile functions and QSettings as two views of one registry-like store. A profile
 * section is a key below Software\Brand\Product, and a QSettings group is the same key written
 * with slashes, so a value written on one side has to come back on the other with a fitting type.
 * The tests go from the profile functions alone, through reads across both sides, to writes that
 * interleave while one side still holds unsaved changes. The raw registry calls serve to check
 * value types and whether a key exists at all.
 */
#include "settingsfixture.h"

#include "platform/settings/registrysettings.h"

#include <QRect>
#include <QSettings>

#include <memory>

namespace {

// Returns a copy of a binary entry and frees the array, which GetProfileBinary hands to the
// caller. A failed read must leave both outputs cleared. The result is empty for a missing entry
// and for an empty one alike, so a test that has to tell them apart calls GetProfileBinary itself.
QByteArray profileBinary(const char16_t *section, const char16_t *entry)
{
    BYTE *data = nullptr;
    UINT bytes = 0;
    if (!GetProfileBinary(section, entry, &data, &bytes)) {
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(bytes, 0u);
        return QByteArray();
    }
    std::unique_ptr<BYTE[]> owner(data);
    return QByteArray(reinterpret_cast<const char *>(data), int(bytes));
}

// Returns the registry type stored for a value, or 99, which is no registry type, when the key or
// the value is missing.
DWORD valueType(const char16_t *path, const char16_t *name)
{
    ScopedKey key;
    DWORD type = 99;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key.key) != ERROR_SUCCESS ||
        RegQueryValueExW(key, name, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS)
        return 99;
    return type;
}

} // namespace

using Profile = SettingsTest;

TEST_F(Profile, ValuesRoundTripAndMissingOnesGiveTheDefault)
{
    EXPECT_EQ(GetProfileInt(u"Settings", u"JobTypes", 7), 7u);
    EXPECT_EQ(GetProfileString(u"Settings", u"Name", u"none"), CString("none"));
    EXPECT_TRUE(GetProfileString(u"Settings", u"Name").IsEmpty());
    EXPECT_EQ(profileBinary(u"Settings", u"Blob"), QByteArray());

    EXPECT_TRUE(WriteProfileInt(u"Settings", u"JobTypes", -2));
    EXPECT_TRUE(WriteProfileString(u"Settings", u"Name", u"Studio \u00c9"));
    EXPECT_TRUE(WriteProfileString(u"Settings", u"EmptyName", u""));
    const BYTE blob[] = {1, 0, 2, 255};
    EXPECT_TRUE(WriteProfileBinary(u"Settings", u"Blob", blob, sizeof blob));
    EXPECT_TRUE(WriteProfileBinary(u"Settings", u"EmptyBlob", nullptr, 0));

    // GetProfileInt returns an unsigned number, so the negative value needs the cast to compare
    // equal.
    EXPECT_EQ(int(GetProfileInt(u"Settings", u"JobTypes", 7)), -2);
    // Written as "Name" and read as "name": entry names ignore case.
    EXPECT_EQ(GetProfileString(u"Settings", u"name"), CString(u"Studio \u00c9"));
    // An entry that exists but is empty wins over the default.
    EXPECT_EQ(GetProfileString(u"Settings", u"EmptyName", u"default"), CString(""));
    // The length is given because the data contains a zero byte, where a plain literal would end.
    EXPECT_EQ(profileBinary(u"Settings", u"Blob"), QByteArray("\1\0\2\xff", 4));
    BYTE *data = nullptr;
    UINT bytes = 99;
    // An empty blob is found and has no bytes, whereas a missing one makes the call fail.
    EXPECT_TRUE(GetProfileBinary(u"Settings", u"EmptyBlob", &data, &bytes));
    EXPECT_EQ(bytes, 0u);
    delete[] data;
}

TEST_F(Profile, AValueOfAnotherTypeGivesTheDefault)
{
    ASSERT_TRUE(WriteProfileString(u"S", u"Text", u"5"));
    ASSERT_TRUE(WriteProfileInt(u"S", u"Number", 5));
    // Types are not converted: the text "5" does not count as the number 5.
    EXPECT_EQ(GetProfileInt(u"S", u"Text", 1), 1u);
    EXPECT_EQ(GetProfileString(u"S", u"Number", u"d"), CString("d"));
    EXPECT_EQ(profileBinary(u"S", u"Text"), QByteArray());
}

TEST_F(Profile, SectionsWithBackslashesAreNestedKeys)
{
    ASSERT_TRUE(WriteProfileInt(u"Print\\BmpDump", u"Level", 4));
    EXPECT_EQ(valueType(u"Software\\Brand\\Product\\Print\\BmpDump", u"Level"), REG_DWORD);
    EXPECT_EQ(GetProfileInt(u"PRINT\\bmpdump", u"Level", 0), 4u);
}

TEST_F(Profile, ReadingMakesNoKeys)
{
    EXPECT_EQ(GetProfileInt(u"Nothing", u"Here", 3), 3u);
    ScopedKey key;
    // Looks two levels above the section, so it also catches a read that creates only the parent
    // keys.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Brand", 0, KEY_READ, &key.key), ERROR_FILE_NOT_FOUND);
}

TEST_F(Profile, NullValueDeletesTheEntryAndNullEntryTheSection)
{
    ASSERT_TRUE(WriteProfileString(u"Gone", u"A", u"a"));
    ASSERT_TRUE(WriteProfileString(u"Gone", u"B", u"b"));
    EXPECT_TRUE(WriteProfileString(u"Gone", u"A", nullptr));
    EXPECT_EQ(GetProfileString(u"Gone", u"A", u"deleted"), CString("deleted"));
    // The entry went with the call before, so there is nothing left to delete and the result is
    // false.
    EXPECT_FALSE(WriteProfileString(u"Gone", u"A", nullptr));
    // Entry B is still there at this point; the section is removed together with it.
    EXPECT_TRUE(WriteProfileString(u"Gone", nullptr, nullptr));
    EXPECT_EQ(GetProfileString(u"Gone", u"B", u"deleted"), CString("deleted"));
    ScopedKey key;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Brand\\Product\\Gone", 0, KEY_READ, &key.key),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Profile, SetRegistryKeyNamesTheOrganisationAndTheSettingsFormat)
{
    // Renames the organisation for the whole process, so the name is put back at the end. The
    // checks in between use EXPECT, which lets a failing test still reach that line.
    SetRegistryKey(u"Other");
    EXPECT_EQ(ProfileRegistryKey(), CString("Other"));
    EXPECT_EQ(ProfileName(), CString("Product"));
    EXPECT_EQ(QSettings().fileName(), m_dir.path() + QStringLiteral("/Other/Product.json"));
    EXPECT_EQ(QSettings().format(), RegistrySettingsFormat());
    SetRegistryKey(u"Brand");
}

TEST_F(Profile, QSettingsReadsWhatTheProfileWrote)
{
    ASSERT_TRUE(WriteProfileInt(u"Masks", u"Count", 12));
    ASSERT_TRUE(WriteProfileString(u"Masks", u"Name", u"oval"));
    const BYTE blob[] = {9, 8, 7};
    ASSERT_TRUE(WriteProfileBinary(u"Print\\BmpDump", u"State", blob, sizeof blob));

    QSettings settings;
    EXPECT_EQ(settings.value("Masks/Count"), QVariant(12));
    EXPECT_EQ(settings.value("Masks/Name").toString(), QStringLiteral("oval"));
    EXPECT_EQ(settings.value("Print/BmpDump/State").toByteArray(), QByteArray("\x09\x08\x07"));
    // Only the first level is listed: the nested section shows up as "Print".
    EXPECT_EQ(settings.childGroups(), (QStringList{"Masks", "Print"}));

    // A change made while the QSettings object lives, even one of the same size, is seen after sync().
    ASSERT_TRUE(WriteProfileInt(u"Masks", u"Count", 13));
    settings.sync();
    // 12 and 13 take the same room in the file, so a changed file size cannot be what reveals the
    // new value.
    EXPECT_EQ(settings.value("Masks/Count"), QVariant(13));
}

TEST_F(Profile, ProfileReadsWhatQSettingsWrote)
{
    {
        // The inner scope ends the object's life, and its destructor saves the pending values
        // before the profile functions read them.
        QSettings settings;
        settings.setValue("OrdersItemsIdentify/ShowDeferred", 1);
        settings.setValue("OrdersItemsIdentify/Flag", true);
        settings.setValue("OrdersItemsIdentify/MainSplitter", QByteArray("\0\xff", 2));
        settings.setValue("OrdersItemsIdentify/Title", QStringLiteral("Identify"));
        // 2 to the power of 40 does not fit in 32 bits, so it has to be stored as a REG_QWORD.
        settings.setValue("Big", qlonglong(1) << 40);
        settings.setValue("List", QStringList{"a", "b"});
        settings.setValue("Geometry", QRect(1, 2, 3, 4));
        // The name "Default" inside a group stands for the value of the key itself, not for an
        // entry of that name.
        settings.setValue("Group/Default", QStringLiteral("the key's own value"));
    }
    EXPECT_EQ(GetProfileInt(u"OrdersItemsIdentify", u"ShowDeferred", 0), 1u);
    EXPECT_EQ(GetProfileInt(u"OrdersItemsIdentify", u"Flag", 0), 1u);
    EXPECT_EQ(profileBinary(u"OrdersItemsIdentify", u"MainSplitter"), QByteArray("\0\xff", 2));
    EXPECT_EQ(GetProfileString(u"OrdersItemsIdentify", u"Title"), CString("Identify"));
    EXPECT_EQ(GetProfileString(u"Group", u""), CString("the key's own value"));
    EXPECT_EQ(valueType(u"Software\\Brand\\Product", u"Big"), REG_QWORD);
    EXPECT_EQ(valueType(u"Software\\Brand\\Product", u"List"), REG_MULTI_SZ);

    QSettings again;
    EXPECT_EQ(again.value("Big"), QVariant(qlonglong(1) << 40));
    EXPECT_EQ(again.value("List").toStringList(), (QStringList{"a", "b"}));
    // A rectangle has no registry type of its own, so the check is that QSettings gets an equal
    // one back.
    EXPECT_EQ(again.value("Geometry").toRect(), QRect(1, 2, 3, 4));
    EXPECT_EQ(again.value("Group/Default").toString(), QStringLiteral("the key's own value"));
}

TEST_F(Profile, QSettingsKeepsWhatItDidNotChange)
{
    ASSERT_TRUE(WriteProfileInt(u"Settings", u"JobTypes", 1));
    ScopedKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Brand\\Product\\Paths", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key.key, nullptr),
              ERROR_SUCCESS);
    // A string type that QSettings has no counterpart for; saving must not turn it into a plain
    // REG_SZ.
    ASSERT_EQ(SetText(key, u"Home", QStringLiteral("%HOME%"), REG_EXPAND_SZ), ERROR_SUCCESS);
    // A key under another root, outside the part that QSettings shows, which a save must leave in
    // place.
    ScopedKey classes;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"CLSID\\{1}", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &classes.key,
                              nullptr),
              ERROR_SUCCESS);

    QSettings settings;
    settings.setValue("Wizard/Page", 3);
    // The profile writes while QSettings holds an unsaved change; neither loses the other's.
    ASSERT_TRUE(WriteProfileInt(u"Settings", u"JobTypes", 2));
    // Removing a key that does not exist is harmless and must not disturb the other changes in the
    // same sync.
    settings.remove("Settings/Missing");
    settings.sync();
    EXPECT_EQ(settings.status(), QSettings::NoError);

    EXPECT_EQ(GetProfileInt(u"Settings", u"JobTypes", 0), 2u);
    EXPECT_EQ(GetProfileInt(u"Wizard", u"Page", 0), 3u);
    EXPECT_EQ(valueType(u"Software\\Brand\\Product\\Paths", u"Home"), REG_EXPAND_SZ);
    ScopedKey stillThere;
    EXPECT_EQ(RegOpenKeyW(HKEY_CLASSES_ROOT, u"CLSID\\{1}", &stillThere.key), ERROR_SUCCESS);

    // Removing a group deletes the key itself and not just its values, as the open at the end
    // confirms.
    settings.remove("Wizard");
    settings.sync();
    EXPECT_EQ(GetProfileInt(u"Wizard", u"Page", 0), 0u);
    ScopedKey wizard;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Brand\\Product\\Wizard", 0, KEY_READ, &wizard.key),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(Profile, QSettingsWritesDuringABatchKeepTheBatchsChanges)
{
    {
        // The batch spans the outer scope, and the QSettings object saves from its destructor in
        // the middle of it. The number written before that save and the text written after it must
        // both survive.
        RegistryBatch batch;
        ASSERT_TRUE(WriteProfileInt(u"Settings", u"JobTypes", 3));
        {
            QSettings settings;
            settings.setValue("Wizard/Page", 2);
        }
        ASSERT_TRUE(WriteProfileString(u"Settings", u"Name", u"after"));
    }
    // Runs after the batch has ended and parses the JSON file directly, so it sees what reached
    // the disk and not what the registry calls hold in memory.
    EXPECT_TRUE(runPython(QStringLiteral(R"(
import json, sys
doc = json.load(open(sys.argv[1]))
app = doc['roots']['HKEY_CURRENT_USER']['keys']['Software']['keys']['Brand']['keys']['Product']['keys']
assert app['Settings']['values']['JobTypes'] == {'type': 'REG_DWORD', 'data': 3}, app
assert app['Settings']['values']['Name'] == {'type': 'REG_SZ', 'data': 'after'}, app
assert app['Wizard']['values']['Page'] == {'type': 'REG_DWORD', 'data': 2}, app
)")));
}
