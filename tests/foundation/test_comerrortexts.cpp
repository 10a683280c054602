/*
 * Covers the path from a failure code to the words shown to the user. GetComErrorTexts turns a
 * _com_error into a caption, looked up in the registry from the error's source, and a text, taken
 * from its description or its code. RegKey is the reader for such registry values, and the
 * FormatWin32Message functions fill arguments into system messages. The registry tests write their
 * keys under HKEY_CLASSES_ROOT, so the fixture must redirect the settings store first.
 */
#include "foundation/errors/errorreport.h"
#include "foundation/errors/errortexts.h"
#include "foundation/errors/myexception.h"
#include "foundation/settings/regkey.h"
#include "platform/com/comerror.h"
#include "tests/platform/errorinfotesting.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each test gets its own settings store (never the user's).
class ComErrorTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The old value is saved before it is overwritten. A null array means the variable was not
        // set, which TearDown must tell from one set to an empty string, since it removes the
        // first and restores the second.
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
    }
    void TearDown() override
    {
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    // Writes the key's default value, the one without a name. An ASSERT that fails in here leaves
    // only this helper, not the test that called it.
    static void setValue(const CString &keyPath, DWORD type, const QByteArray &data)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, keyPath.GetString(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_WRITE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(
            RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE *>(data.constData()), DWORD(data.size())),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }
    static void setText(const CString &keyPath, const QString &text)
    {
        // The size counts bytes and includes the terminating zero: "value" takes (5 + 1) * 2 = 12.
        // A null QString therefore still stores a 2-byte terminator, which differs from a value
        // with no bytes.
        setValue(keyPath, REG_SZ, QByteArray(reinterpret_cast<const char *>(text.utf16()), (text.size() + 1) * 2));
    }

    QTemporaryDir m_dir;
    QByteArray m_oldConfig;
};

// Both strings start as "stale" so that a text which is not set at all shows up as a wrong result,
// above all where an empty caption is expected.
std::pair<std::string, std::string> textsOf(const _com_error &e)
{
    CString caption = "stale";
    CString text = "stale";
    GetComErrorTexts(e, caption, text);
    return {caption.toUtf8(), text.toUtf8()};
}

TEST_F(ComErrorTexts, TextComesFromTheDescriptionOrTheCode)
{
    GUID guid;
    ASSERT_TRUE(GuidFromString(QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"), guid));
    const auto sys = [](HRESULT hr) { return HResultText(hr).toStdString(); };
    struct Case {
        HRESULT hr;
        ComPtr<IErrorInfo> info;
        std::string caption;
        std::string text;
    };
    // A description that is not empty wins over the code. Without one the code decides: a system
    // text, "Unknown error" with the number, or a mark of the form #GUID#code#. The GUID in the
    // mark comes from the error information and is all zeros when there is none.
    const Case cases[] = {
        {E_INVALIDARG, nullptr, "", sys(E_INVALIDARG)},
        {REGDB_E_CLASSNOTREG, nullptr, "", sys(REGDB_E_CLASSNOTREG)},
        {HRESULT(0x80040005), nullptr, "", "Unknown error 0x80040005"},
        {HRESULT(0x8007FFFF), nullptr, "", "Unknown error 0x8007FFFF"},
        {HRESULT(0x80041234), nullptr, "", "#{00000000-0000-0000-0000-000000000000}#80041234#"},
        {E_CANNOT_CREATE_BITMAP, makeErrorInfo(u"Tessalin.Image", u"", guid), "Tessalin.Image",
         "#{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}#80040201#"},
        {E_FAIL, makeErrorInfo(u"Tessalin.Image", u"The picture is damaged."), "Tessalin.Image",
         "The picture is damaged."},
        {E_FAIL, makeErrorInfo(u"", u""), "", sys(E_FAIL)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(textsOf(_com_error(c.hr, c.info.get(), true)), std::make_pair(c.caption, c.text)) << std::hex << c.hr;
}

// The source is looked up as a key name, or below CLSID when it is a class id in braces. If the
// key is missing, or its value is blank, has no bytes or is not a text, the source itself becomes
// the caption.
TEST_F(ComErrorTexts, CaptionIsTheRegisteredNameOfTheSource)
{
    const QString longName(600, QLatin1Char('n'));
    setText("Tessalin.Image", QStringLiteral("Tessalin Image Component"));
    setText("Tessalin.Long", longName);
    setText("Tessalin.Blank", QString());
    setText("CLSID\\{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", QStringLiteral("Picture Class"));
    setValue("Tessalin.Number", REG_DWORD, QByteArray("\x01\x00\x00\x00", 4));
    setValue("Tessalin.NoBytes", REG_SZ, QByteArray());
    const std::pair<const char16_t *, std::string> cases[] = {
        {u"Tessalin.Image", "Tessalin Image Component"},
        {u"Tessalin.Long", longName.toStdString()}, // longer than the first buffer
        {u"Tessalin.Blank", "Tessalin.Blank"},
        {u"{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}", "Picture Class"},
        {u"Tessalin.Number", "Tessalin.Number"}, // not a text
        {u"Tessalin.NoBytes", "Tessalin.NoBytes"},
        {u"Not.Registered", "Not.Registered"},
    };
    for (const auto &[source, caption] : cases) {
        const ComPtr<IErrorInfo> info = makeErrorInfo(source, u"text");
        EXPECT_EQ(textsOf(_com_error(E_FAIL, info.get(), true)).first, caption) << CString(source).toUtf8();
    }
}

TEST_F(ComErrorTexts, RegKeyReadsTextValuesOnly)
{
    setText("Key.Text", QStringLiteral("value"));
    // The explicit length is needed because the data contains zero bytes. These are UTF-16 units,
    // low byte first: "%T%" and a terminator make 8 bytes. The text must come back with its
    // percent signs, not expanded.
    setValue("Key.Expand", REG_EXPAND_SZ, QByteArray("%\0T\0%\0\0\0", 8));
    // Two characters in 4 bytes with no terminator: the reader has to take the length from the
    // value's size and not search for a zero.
    setValue("Key.Unterminated", REG_SZ, QByteArray("a\0b\0", 4));
    setValue("Key.Empty", REG_SZ, QByteArray());
    setValue("Key.Binary", REG_BINARY, QByteArray("ab", 2));
    struct Case {
        const char *key;
        LSTATUS status;
        std::string value;
    };
    const Case cases[] = {
        {"Key.Text", ERROR_SUCCESS, "value"},      {"Key.Expand", ERROR_SUCCESS, "%T%"},
        {"Key.Unterminated", ERROR_SUCCESS, "ab"}, {"Key.Empty", ERROR_SUCCESS, ""},
        {"Key.Binary", ERROR_INVALID_DATA, ""},
    };
    // One object is opened again for every row, so Open must cope with a key that is already open.
    // After the loop it still stands on Key.Binary, which is where the value "missing" is looked
    // for.
    RegKey key;
    for (const Case &c : cases) {
        ASSERT_EQ(key.Open(HKEY_CLASSES_ROOT, c.key), ERROR_SUCCESS) << c.key;
        CString value;
        EXPECT_EQ(key.QueryString(nullptr, value), c.status) << c.key;
        if (c.status == ERROR_SUCCESS) {
            EXPECT_EQ(value.toUtf8(), c.value) << c.key;
        }
    }
    CString value;
    EXPECT_EQ(key.QueryString(u"missing", value), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key.Open(HKEY_CLASSES_ROOT, "Key.Missing"), ERROR_FILE_NOT_FOUND);
}

TEST(Win32Message, InsertsTakeTheArgumentsInTurn)
{
    struct Case {
        const char *what;
        uint32_t code;
        // The row stores a call and not just an argument, because the calls differ in the type and
        // number of their arguments.
        std::function<void(QString &)> format;
        const char *want;
    };
    // 0x800700C1 is Win32 code 193 (0xC1) wrapped as an HRESULT and must find the same message.
    // Its argument "a%1b" must come out unchanged, so inserted text is not searched for inserts
    // again. An insert without an argument stays as "%1", and a surplus argument is ignored.
    const Case cases[] = {
        {"one insert", 193, [](QString &t) { FormatWin32MessageQString(t, 193, u"edit.sh"); },
         "edit.sh is not a program this system can run."},
        {"an HRESULT, narrow argument", 0x800700C1,
         [](QString &t) { FormatWin32MessageQString(t, 0x800700C1, "a%1b"); },
         "a%1b is not a program this system can run."},
        {"insert without an argument", 193, [](QString &t) { FormatWin32MessageQString(t, 193); },
         "%1 is not a program this system can run."},
        {"text without inserts", 5, [](QString &t) { FormatWin32MessageQString(t, 5, u"unused"); },
         "Access is denied."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QString text;
        c.format(text);
        EXPECT_EQ(text.toStdString(), c.want);
    }
    std::string bytes;
    FormatWin32MessageBytes(bytes, 193, CString(u"Grüße"));
    EXPECT_EQ(bytes, "Grüße is not a program this system can run.");
}

// The exception carries the code for a message that was not found, not the code that was asked
// for, and its text names the source file. The output string must not be touched before the
// message has been found.
TEST(Win32Message, ACodeWithoutTextRaisesAndKeepsTheOutput)
{
    std::string bytes = "kept";
    try {
        FormatWin32MessageBytes(bytes, 0x8004FFFE, u"x");
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), HRESULT_FROM_WIN32(ERROR_MR_MID_NOT_FOUND));
        EXPECT_NE(std::string(e.what()).find("errortexts.cpp("), std::string::npos) << e.what();
    }
    EXPECT_EQ(bytes, "kept");
}

} // namespace
