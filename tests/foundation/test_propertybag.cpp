/*
 * Checks how VARIANT values pass into the registry and back through a property bag, and what the
 * bag answers when it cannot store, find or convert one. The fixture opens one key twice: as the
 * bag under test and as a plain key, through which tests look at what Write stored or plant raw
 * values for Read. So each direction is checked without relying on the other, and one test then
 * joins them in a round trip. The rest covers opening rights, reference counts and the helpers for
 * deleting key trees and reading long strings.
 */
#include "foundation/settings/propertybagreg.h"
#include "foundation/settings/regkey.h"

#include "tests/platform/settingsfixture.h"

#include <QString>

namespace {

const char16_t kKeyPath[] = u"Software\\Brand\\Product\\Print\\BmpDump\\{0F0E0D0C-0B0A-0908-0706-050403020100}";

// A stored registry value, or none.
struct Stored {
    bool exists = false;
    DWORD type = REG_NONE;
    QByteArray bytes;
};

// Registry text is stored with its terminating null, so the length counts one more character: abc
// takes 8 bytes.
QByteArray text(const char16_t *s)
{
    return QByteArray(reinterpret_cast<const char *>(s), int((std::char_traits<char16_t>::length(s) + 1) * 2));
}

// Copies the value's bytes in memory order, the form in which the registry calls take and return a
// REG_DWORD.
QByteArray dword(DWORD value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), 4);
}

// Sets only the type; a caller that needs a value fills the union member that fits it. For Read,
// the type alone is the request.
Variant makeVariant(VARTYPE vt)
{
    Variant v;
    v.vt = vt;
    return v;
}

class PropertyBag : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // The bag goes first because opening it for writing creates a missing key, while
        // RegKey::Open only finds an existing one.
        ASSERT_EQ(m_bag.Open(HKEY_CURRENT_USER, kKeyPath, KEY_QUERY_VALUE | KEY_SET_VALUE), S_OK);
        ASSERT_EQ(m_key.Open(HKEY_CURRENT_USER, kKeyPath), ERROR_SUCCESS);
    }

    // Asks twice: the first call has no buffer and yields the type and size, the second fetches
    // the bytes. Failure of the first call counts as "no value".
    Stored stored(const char16_t *name)
    {
        Stored s;
        DWORD size = 0;
        if (RegQueryValueExW(m_key, name, nullptr, &s.type, nullptr, &size) != ERROR_SUCCESS)
            return s;
        s.exists = true;
        s.bytes.resize(int(size));
        EXPECT_EQ(RegQueryValueExW(m_key, name, nullptr, &s.type, reinterpret_cast<BYTE *>(s.bytes.data()), &size),
                  ERROR_SUCCESS);
        return s;
    }

    // Writes past the bag, so a test can plant types that Write does not produce, such as
    // REG_BINARY.
    void store(const char16_t *name, DWORD type, const QByteArray &bytes)
    {
        ASSERT_EQ(RegSetValueExW(m_key, name, 0, type, reinterpret_cast<const BYTE *>(bytes.constData()),
                                 DWORD(bytes.size())),
                  ERROR_SUCCESS);
    }

    hvz::PropertyBagReg m_bag;
    RegKey m_key;
};

// The registry type depends on the value as well as on its VARIANT type. A signed number goes in
// as REG_DWORD unless it is negative; then it becomes decimal text, because a REG_DWORD keeps no
// sign. So 7 is stored as four bytes and -5 as "-5", while the unsigned 4294967295 stays a number
// although its bits equal those of -1.
TEST_F(PropertyBag, WriteStoresEachTypeAsItsRegistryValue)
{
    Variant negative(int32_t(-5));
    Variant positive(int32_t(7));
    Variant shortNegative = makeVariant(VT_I2);
    shortNegative.iVal = -1;
    Variant charNegative = makeVariant(VT_I1);
    charNegative.cVal = -3;
    Variant intNegative = makeVariant(VT_INT);
    // Written as a subtraction because 2147483648 does not fit an int, so a plain minus sign
    // before it would not make an int constant.
    intNegative.intVal = -2147483647 - 1;
    Variant byte = makeVariant(VT_UI1);
    byte.bVal = 200;
    Variant ulong = makeVariant(VT_UI4);
    ulong.ulVal = 4294967295u;
    Variant yes(true);
    Variant no(false);
    Variant words(u"abc");
    // A null BSTR means empty text by COM convention and must be stored like one, as a lone
    // terminator.
    Variant nullText = makeVariant(VT_BSTR);
    Variant emptyText(u"");
    struct Case {
        const char16_t *name;
        Variant *value;
        DWORD type;
        QByteArray bytes;
    } cases[] = {
        {u"Negative", &negative, REG_SZ, text(u"-5")},
        {u"Positive", &positive, REG_DWORD, dword(7)},
        {u"ShortNegative", &shortNegative, REG_SZ, text(u"-1")},
        {u"CharNegative", &charNegative, REG_SZ, text(u"-3")},
        {u"IntNegative", &intNegative, REG_SZ, text(u"-2147483648")},
        {u"Byte", &byte, REG_DWORD, dword(200)},
        {u"ULong", &ulong, REG_DWORD, dword(4294967295u)},
        {u"Yes", &yes, REG_DWORD, dword(1)},
        {u"No", &no, REG_DWORD, dword(0)},
        {u"Words", &words, REG_SZ, text(u"abc")},
        {u"NullText", &nullText, REG_SZ, text(u"")},
        {u"EmptyText", &emptyText, REG_SZ, text(u"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        // Write gets a pointer to the caller's own VARIANT; this copy shows that any conversion
        // happens elsewhere.
        const Variant before(*c.value);
        EXPECT_EQ(m_bag.Write(c.name, c.value), S_OK) << QString::fromUtf16(c.name).toStdString();
        const Stored s = stored(c.name);
        EXPECT_TRUE(s.exists);
        EXPECT_EQ(s.type, c.type) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(s.bytes, c.bytes) << QString::fromUtf16(c.name).toStdString();
        EXPECT_TRUE(before == *c.value) << "the written VARIANT changed";
    }
}

TEST_F(PropertyBag, WriteRefusesTypesItCannotStore)
{
    Variant real(2.5);
    Variant big = makeVariant(VT_I8);
    big.llVal = 1;
    Variant array = makeVariant(VT_ARRAY | VT_I4);
    Variant byRef = makeVariant(VT_BYREF | VT_I4);
    LONG target = 3;
    byRef.plVal = &target;
    Variant *cases[] = {&real, &big, &array, &byRef};
    for (Variant *value : cases) {
        EXPECT_EQ(m_bag.Write(u"Refused", value), E_FAIL) << value->vt;
        // All four types share one name, so a single value slipping through would show here.
        EXPECT_FALSE(stored(u"Refused").exists);
    }
    EXPECT_EQ(real.vt, VT_R8);
    EXPECT_EQ(real.dblVal, 2.5);
    array.vt = VT_EMPTY; // it holds no array to release
    // The pointer leads to a local variable that the Variant does not own, so the type is emptied
    // before the destructor sees it.
    byRef.vt = VT_EMPTY;
}

TEST_F(PropertyBag, EmptyNullAndVoidDeleteTheValue)
{
    for (VARTYPE vt : {VT_EMPTY, VT_NULL, VT_VOID}) {
        // Stored afresh for each type, because the round before has deleted it.
        store(u"Gone", REG_DWORD, dword(1));
        Variant value = makeVariant(vt);
        EXPECT_EQ(m_bag.Write(u"Gone", &value), S_OK) << vt;
        EXPECT_FALSE(stored(u"Gone").exists);
        EXPECT_EQ(m_bag.Write(u"Gone", &value), S_OK) << "a missing value counts as deleted";
    }
}

TEST_F(PropertyBag, ReadConvertsToTheRequestedType)
{
    store(u"NegativeText", REG_SZ, text(u"-5"));
    store(u"One", REG_DWORD, dword(1));
    store(u"Seven", REG_DWORD, dword(7));
    store(u"AllOnes", REG_DWORD, dword(4294967295u));
    store(u"Word", REG_SZ, text(u"abc"));
    // Takes 202 bytes with its terminator, far more than the other texts, so reading it tests the
    // handling of longer data.
    const std::u16string longText(100, u'x');
    store(u"Long", REG_SZ, text(longText.c_str()));
    struct Case {
        const char16_t *name;
        VARTYPE requested;
        HRESULT hr;
        Variant expected;
    } cases[] = {
        {u"NegativeText", VT_I4, S_OK, Variant(int32_t(-5))},
        {u"NegativeText", VT_EMPTY, S_OK, Variant(u"-5")},
        {u"One", VT_BOOL, S_OK, Variant(true)},
        {u"Seven", VT_I4, S_OK, Variant(int32_t(7))},
        {u"Seven", VT_BSTR, S_OK, Variant(u"7")},
        {u"Word", VT_I4, DISP_E_TYPEMISMATCH, Variant()},
        {u"Long", VT_EMPTY, S_OK, Variant(longText.c_str())},
    };
    for (const Case &c : cases) {
        // The type on entry is the request, and Read replaces it with the result. VT_EMPTY asks
        // for no conversion, so text stays text.
        Variant value = makeVariant(c.requested);
        EXPECT_EQ(m_bag.Read(c.name, &value, nullptr), c.hr) << QString::fromUtf16(c.name).toStdString();
        // Word cannot become a number; for that row only the error code is checked.
        if (SUCCEEDED(c.hr)) {
            EXPECT_TRUE(value == c.expected) << QString::fromUtf16(c.name).toStdString() << " " << value.vt;
        }
    }

    // A REG_DWORD comes as VT_I4 for signed requests and VT_UI4 otherwise.
    Variant any;
    ASSERT_EQ(m_bag.Read(u"AllOnes", &any, nullptr), S_OK);
    EXPECT_EQ(any.vt, VT_UI4);
    EXPECT_EQ(any.ulVal, 4294967295u);
    Variant wide = makeVariant(VT_I8);
    ASSERT_EQ(m_bag.Read(u"AllOnes", &wide, nullptr), S_OK);
    EXPECT_EQ(wide.vt, VT_I8);
    // VT_I8 is a signed request, so the stored 4294967295 is first taken as a VT_I4, which makes
    // it -1, and then widened. The unsigned request below goes through VT_UI4 and keeps the large
    // number.
    EXPECT_EQ(wide.llVal, -1);
    Variant unsignedWide = makeVariant(VT_UI8);
    ASSERT_EQ(m_bag.Read(u"AllOnes", &unsignedWide, nullptr), S_OK);
    EXPECT_EQ(unsignedWide.ullVal, 4294967295ull);
}

TEST_F(PropertyBag, ReadFailuresClearTheVariantOrLeaveIt)
{
    store(u"Binary", REG_BINARY, QByteArray("\1\2", 2));
    // The length is given because the data contains nulls: one two-byte character, its terminator
    // and the terminator of the whole list.
    store(u"Multi", REG_MULTI_SZ, QByteArray("a\0\0\0\0\0", 6));
    store(u"Expand", REG_EXPAND_SZ, text(u"%X%"));
    store(u"Qword", REG_QWORD, QByteArray(8, '\1'));
    store(u"None", REG_NONE, QByteArray());
    struct Case {
        const char16_t *name;
        HRESULT hr;
        // Whether Read must leave VT_EMPTY behind. The three types refused with E_FAIL keep the
        // caller's VARIANT; a missing value, REG_NONE and REG_QWORD clear it.
        bool cleared;
    } cases[] = {
        {u"Missing", E_INVALIDARG, true},
        {u"Binary", E_FAIL, false},
        {u"Multi", E_FAIL, false},
        {u"Expand", E_FAIL, false},
        {u"Qword", HRESULT(0x8007070C), true},
        {u"None", E_INVALIDARG, true},
    };
    for (const Case &c : cases) {
        // Starts as a number so that a cleared VARIANT can be told from an untouched one.
        Variant value(int32_t(42));
        EXPECT_EQ(m_bag.Read(c.name, &value, nullptr), c.hr) << QString::fromUtf16(c.name).toStdString();
        EXPECT_EQ(value.vt, c.cleared ? VT_EMPTY : VT_I4) << QString::fromUtf16(c.name).toStdString();
    }
}

TEST_F(PropertyBag, WrittenValuesReadBack)
{
    Variant negative(int32_t(-5));
    Variant yes(true);
    ASSERT_EQ(m_bag.Write(u"N", &negative), S_OK);
    ASSERT_EQ(m_bag.Write(u"B", &yes), S_OK);
    // A second bag on the same key, so the values must come from the registry and not from
    // anything the writer remembers.
    hvz::PropertyBagReg reader;
    ASSERT_EQ(reader.Open(HKEY_CURRENT_USER, kKeyPath, KEY_QUERY_VALUE), S_OK);
    Variant number = makeVariant(VT_I4);
    ASSERT_EQ(reader.Read(u"N", &number, nullptr), S_OK);
    // Was stored as the text "-5"; the request for VT_I4 turns it back into a number.
    EXPECT_EQ(number.lVal, -5);
    Variant flag = makeVariant(VT_BOOL);
    ASSERT_EQ(reader.Read(u"B", &flag, nullptr), S_OK);
    // The registry holds 1, but a VARIANT's true is -1, so the number must be converted and not
    // just copied.
    EXPECT_EQ(flag.boolVal, VARIANT_TRUE);
    // A bag opened for reading cannot write.
    EXPECT_EQ(reader.Write(u"B", &yes), HRESULT(0x80070005));
}

TEST_F(PropertyBag, OpenRules)
{
    // The fixture has already opened this bag; a second Open is refused even for the same key.
    EXPECT_EQ(m_bag.Open(HKEY_CURRENT_USER, kKeyPath, KEY_SET_VALUE), E_UNEXPECTED);

    hvz::PropertyBagReg missing;
    // Opening for reading does not create the key. The bag stays callable without one: Read
    // answers as for a missing value and clears the VARIANT, and Write fails.
    EXPECT_EQ(missing.Open(HKEY_CURRENT_USER, u"Software\\Brand\\Nothing", KEY_QUERY_VALUE), HRESULT(0x80070002));
    Variant value(int32_t(1));
    EXPECT_EQ(missing.Read(u"X", &value, nullptr), E_INVALIDARG);
    EXPECT_EQ(value.vt, VT_EMPTY);
    Variant written(int32_t(1));
    EXPECT_EQ(missing.Write(u"X", &written), E_FAIL);

    hvz::PropertyBagReg creator;
    // Asking for write access creates the whole path, including the missing parent Made.
    EXPECT_EQ(creator.Open(HKEY_CURRENT_USER, u"Software\\Brand\\Made\\Here", KEY_WRITE), S_OK);
    RegKey made;
    EXPECT_EQ(made.Open(HKEY_CURRENT_USER, u"Software\\Brand\\Made\\Here"), ERROR_SUCCESS);
}

TEST_F(PropertyBag, AnswersItsInterfacesAndCountsReferences)
{
    void *out = nullptr;
    EXPECT_EQ(m_bag.QueryInterface(IPropertyBag::iid(), &out), S_OK);
    EXPECT_EQ(out, static_cast<IPropertyBag *>(&m_bag));
    EXPECT_EQ(m_bag.QueryInterface(IUnknown::iid(), &out), S_OK);
    // A refused interface sets the pointer to null and adds no reference, which the counts below
    // rely on.
    EXPECT_EQ(m_bag.QueryInterface(IErrorLog::iid(), &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // The bag starts with one reference and the two successful queries make three, so the releases
    // give 2 and 1. The count must not reach zero here: that deletes the object, and m_bag is a
    // member of the fixture.
    EXPECT_EQ(m_bag.Release(), 2u);
    EXPECT_EQ(m_bag.Release(), 1u);
    EXPECT_EQ(m_bag.AddRef(), 2u);
    EXPECT_EQ(m_bag.Release(), 1u);

    auto *heap = new hvz::PropertyBagReg;
    ASSERT_EQ(heap->Open(HKEY_CURRENT_USER, kKeyPath, KEY_QUERY_VALUE), S_OK);
    EXPECT_EQ(heap->Release(), 0u); // deleted, key closed (leak checkers see it)
}

TEST_F(PropertyBag, DeleteRegistryKeyTreeRemovesEverythingBelow)
{
    // Workspace3 has branches two levels deep, and A comes into being on the way to B. Workspace4
    // is the sibling that must survive.
    for (const char16_t *path : {u"Software\\Brand\\Product\\Workspaces\\Workspace3\\A\\B",
                                 u"Software\\Brand\\Product\\Workspaces\\Workspace3\\A\\C",
                                 u"Software\\Brand\\Product\\Workspaces\\Workspace3\\D",
                                 u"Software\\Brand\\Product\\Workspaces\\Workspace4"}) {
        ScopedKey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key.key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(SetDword(key, u"V", 1), ERROR_SUCCESS);
    }
    EXPECT_EQ(DeleteRegistryKeyTree(HKEY_CURRENT_USER, u"Software\\Brand\\Product\\Workspaces\\Workspace3"),
              ERROR_SUCCESS);
    RegKey key;
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, u"Software\\Brand\\Product\\Workspaces\\Workspace3"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.Open(HKEY_CURRENT_USER, u"Software\\Brand\\Product\\Workspaces\\Workspace4"), ERROR_SUCCESS);
    // A second deletion reports the missing key, whereas the bag's Write treats deleting a missing
    // value as success.
    EXPECT_EQ(DeleteRegistryKeyTree(HKEY_CURRENT_USER, u"Software\\Brand\\Product\\Workspaces\\Workspace3"),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(PropertyBag, RegKeyQueryStringGrowsItsBuffer)
{
    // 300 characters and the terminator need 602 bytes.
    const std::u16string longText(300, u'y');
    store(u"Long", REG_SZ, text(longText.c_str()));
    CString value;
    EXPECT_EQ(m_key.QueryString(u"Long", value), ERROR_SUCCESS);
    EXPECT_EQ(value, CString(longText));
}

} // namespace
