/*
 * Checks the text an exception carries when it is built from a result code and a source position,
 * or from a ready message. It also checks that the text is UTF-8 whichever string type it came
 * from, and that copies share it.
 */
#include "foundation/errors/myexception.h"

#include <gtest/gtest.h>

namespace {

// The system's wording is looked up, not written into the table, because it can differ between
// systems.
std::string systemText(HRESULT hr)
{
    return HResultText(hr).toStdString();
}

} // namespace

TEST(MyException, TextNamesTheFailureAndWhereItWasRaised)
{
    struct Case {
        HRESULT hr;
        const char *name;
        const char *file;
        int line;
        std::string text;
    };
    // The text is a description, the file name after the last slash or backslash, and the line in
    // brackets. The system's text comes first where there is one, so the name "hr" does not
    // appear; otherwise the name is used, and "Error" if that is empty or null.
    const Case cases[] = {
        {E_INVALIDARG, "E_INVALIDARG", "/src/tessalin/model/compositeslist.cpp", 36,
         systemText(E_INVALIDARG) + " compositeslist.cpp(36)"},
        {E_HANDLE, "E_HANDLE", "C:\\src\\model\\joblist.cpp", 7, systemText(E_HANDLE) + " joblist.cpp(7)"},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "hr", "a.cpp", 1, systemText(HR_ERROR_FILE_NOT_FOUND) + " a.cpp(1)"},
        {E_CANNOT_OPEN_IMAGE_FILE, "E_CANNOT_OPEN_IMAGE_FILE", "images.cpp", 120,
         "E_CANNOT_OPEN_IMAGE_FILE images.cpp(120)"},
        {E_FILE_INVALID, "E_FILE_INVALID", "template.cpp", 9, "E_FILE_INVALID template.cpp(9)"},
        {MAKE_HRESULT(1, FACILITY_ITF, 0x300), "", "x.cpp", 5, "Error x.cpp(5)"},
        {MAKE_HRESULT(1, FACILITY_ITF, 0x300), nullptr, "x.cpp", 5, "Error x.cpp(5)"},
        // Below 0x200 the system is asked, and without a text of its own the name stays.
        {MAKE_HRESULT(1, FACILITY_ITF, 0x0001), "OLE_E_FIRST", "y.cpp", 2, "OLE_E_FIRST y.cpp(2)"},
        {MAKE_HRESULT(1, 0x7A, 0x1234), nullptr, "nofolder", 0, "Error nofolder(0)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const CMyException e(c.hr, c.name, c.file, c.line);
        EXPECT_EQ(e.what(), c.text);
        EXPECT_EQ(e.GetResult(), c.hr);
    }
}

TEST(MyException, TextsStayUtf8WhateverTheirCharacters)
{
    // Mixes two- and three-byte characters with an emoji that takes a surrogate pair in UTF-16 and
    // four bytes in UTF-8.
    const QString message = QStringLiteral("Kann \u201eB\u00fcro \u65e5\u672c \U0001F4F7.jpg\u201c nicht \u00f6ffnen");
    const QByteArray utf8 = message.toUtf8();
    for (const CMyException &e :
         {CMyException(E_FAIL, message), CMyException(E_FAIL, CString(message)),
          CMyException(E_FAIL, CString(message).GetString()), CMyException(E_FAIL, utf8.constData())}) {
        EXPECT_EQ(QByteArray(e.what()), utf8);
        EXPECT_EQ(QString::fromUtf8(e.what()), message);
    }
    // The folders are not ASCII either; cutting at the last slash must leave the file name's own
    // characters whole.
    const CMyException raised(E_UNEXPECTED, "E_UNEXPECTED", "/home/f\u00f8to/\u65e5\u672c/l\u00e4ger.cpp", 3);
    EXPECT_EQ(std::string(raised.what()), systemText(E_UNEXPECTED) + " l\u00e4ger.cpp(3)");
}

TEST(MyException, CopiesShareTheText)
{
    const CMyException original(E_FAIL, QStringLiteral("shared"));
    CMyException copy = original;
    // Compares the two pointers, not the characters, so it holds only if both objects use the same
    // buffer.
    EXPECT_EQ(copy.what(), original.what());
    EXPECT_EQ(copy.GetResult(), E_FAIL);
    try {
        throw copy;
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "shared");
    }
    // The cast selects the narrow-string constructor; a null message gives empty text.
    const CMyException empty(E_FAIL, static_cast<const char *>(nullptr));
    EXPECT_STREQ(empty.what(), "");
}
