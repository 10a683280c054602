/*
 * Checks the message text and the class relations of the archive exceptions. A table pairs
 * exceptions built from a result code, a text or nothing with their full what(), and a second test
 * throws them and looks at which base classes catch them. Together they fix what a handler may
 * rely on: the exact wording, the iostream error code and the separate types for a bad schema and
 * an early end.
 */
#include "foundation/archive/archive.h"

#include <gtest/gtest.h>

#include <system_error>

TEST(ArchiveException, Texts)
{
    // With a place given, the text sits in brackets and the file name loses its folders, whether
    // split by slashes or backslashes. Without a place, the bare text is used.
    struct Case {
        Archive::Exception error;
        const char *what;
    } cases[] = {
        {Archive::Exception(E_POINTER, "/src/foundation/archivestream.cpp", 7),
         "Archive Exception [An invalid pointer was passed.]\narchivestream.cpp(7): iostream stream error"},
        {Archive::Exception(E_UNEXPECTED, "C:\\src\\memory.cpp", 123),
         "Archive Exception [A catastrophic failure occurred.]\nmemory.cpp(123): iostream stream error"},
        // No system text: an unknown code, and the interface facility's own codes.
        {Archive::Exception(HRESULT(0x8123ABCD), "a.cpp", 1),
         "Archive Exception [Unknown error]\na.cpp(1): iostream stream error"},
        {Archive::Exception(MAKE_HRESULT(1, FACILITY_ITF, 0x200), "a.cpp", 2),
         "Archive Exception [Unknown error]\na.cpp(2): iostream stream error"},
        {Archive::Exception("Some text", "dir/b.cpp", 45),
         "Archive Exception [Some text]\nb.cpp(45): iostream stream error"},
        {Archive::Exception("Some text"), "Some text: iostream stream error"},
        {Archive::BadSchema("x/reader.cpp", 3), "Archive Exception [Bad schema]\nreader.cpp(3): iostream stream error"},
        {Archive::EndOfFile("reader.cpp", 9), "Archive Exception [End of file]\nreader.cpp(9): iostream stream error"},
        {Archive::EndOfFile(), "End of file: iostream stream error"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(c.error.what(), c.what);
    }
}

TEST(ArchiveException, Hierarchy)
{
    try {
        throw Archive::BadSchema(__FILE__, __LINE__);
    } catch (const std::system_error &e) {
        // This code also explains the ending ": iostream stream error", which the standard library
        // appends to the text.
        EXPECT_EQ(e.code(), std::make_error_code(std::io_errc::stream));
        // Casting pointers gives null on a mismatch, where casting references would throw.
        EXPECT_NE(dynamic_cast<const std::ios_base::failure *>(&e), nullptr);
        EXPECT_NE(dynamic_cast<const Archive::Exception *>(&e), nullptr);
        // The two specific errors are siblings, so a handler for the end of the data does not
        // swallow a bad schema.
        EXPECT_EQ(dynamic_cast<const Archive::EndOfFile *>(&e), nullptr);
    }
    EXPECT_THROW(throw Archive::EndOfFile(), Archive::Exception);
    EXPECT_THROW(throw Archive::EndOfFile(), std::runtime_error);

    // Copies keep the text.
    const Archive::Exception original("kept");
    const Archive::Exception copy = original;
    EXPECT_STREQ(copy.what(), "kept: iostream stream error");
}
