/*
 * Pins down the byte format of the archive's scalar values, schema words and strings, by comparing
 * written records with hex text and reading the same hex back through a Reader. Besides the round
 * trips it covers the lengths at which the string format changes, text that crosses between 8-bit
 * and UTF-16 form, and records that are cut short or damaged. The last test runs one sequence of
 * reads over memory archives and a stream archive and requires the same values, failures and
 * positions from both.
 */
#include "archivetesting.h"

#include <gtest/gtest.h>

namespace {

// A fixed-size value read, as text.
template <class T, void (Archive::*Read)(T &)> std::string readNumber(Archive &ar)
{
    T value;
    (ar.*Read)(value);
    return std::to_string(value);
}

// Joins the copies with single spaces and no trailing one, so Repeat("61", 3) gives "61 61 61",
// the form in which Written shows bytes.
std::string Repeat(const std::string &hex, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += (out.empty() ? "" : " ") + hex;
    return out;
}

} // namespace

TEST(ArchiveValues, FixedValuesAreLittleEndian)
{
    EXPECT_EQ(Written([](Archive &ar) { ar.WriteByte(BYTE(0xAB)); }), "AB");
    EXPECT_EQ(Written([](Archive &ar) { ar.WriteByte(true); }), "01");
    EXPECT_EQ(Written([](Archive &ar) { ar.WriteWord(int16_t(-2)); }), "FE FF");
    EXPECT_EQ(Written([](Archive &ar) { ar.WriteDword(DWORD(0x12345678)); }), "78 56 34 12");
    // The float goes out as its IEEE 754 bits, 0x3F800000 for 1.0f, low byte first; no conversion
    // to an integer takes place.
    EXPECT_EQ(Written([](Archive &ar) { ar.WriteDword(1.0f); }), "00 00 80 3F");
    EXPECT_EQ(Written([](Archive &ar) { ar.WriteQword(1.0); }), "00 00 00 00 00 00 F0 3F");
    EXPECT_EQ(Written([](Archive &ar) { ar.WriteQword(int64_t(0x0102030405060708)); }), "08 07 06 05 04 03 02 01");

    // The first byte is 02 and not 01, so the bool read has to accept a nonzero value as true.
    Reader r("02 FE FF 78 56 34 12 FF FF FF FF 00 00 00 00 00 00 F0 3F");
    bool flag;
    int16_t word;
    DWORD dword;
    LONG int32;
    double real;
    r.ar.ReadByte(flag);
    r.ar.ReadWord(word);
    r.ar.ReadDword(dword);
    r.ar.ReadInt32(int32);
    r.ar.ReadQword(real);
    EXPECT_TRUE(flag);
    EXPECT_EQ(word, -2);
    EXPECT_EQ(dword, 0x12345678u);
    EXPECT_EQ(int32, -1);
    EXPECT_EQ(real, 1.0);
}

TEST(ArchiveValues, ShortFixedReadsEndTheFile)
{
    Reader r("01 02 03");
    uint64_t value;
    EXPECT_THROW(r.ar.ReadQword(value), Archive::EndOfFile);
    // What was read stays consumed.
    EXPECT_EQ(r.ar.GetPosition(), 3u);
    BYTE byte;
    EXPECT_THROW(r.ar.ReadByte(byte), Archive::EndOfFile);
}

TEST(ArchiveValues, SchemaWords)
{
    EXPECT_EQ(Written([](Archive &ar) { ar.WriteSchema(0x0100); }), "00 01");
    // A schema takes one 16-bit word, so 0x12345 loses its top digit and is stored as 0x2345.
    EXPECT_EQ(Written([](Archive &ar) { ar.WriteSchema(0x12345); }), "45 23");
    // Three bytes hold one whole word, 0x0106, and half of another, on which the second read must
    // fail.
    Reader r("06 01 02");
    EXPECT_EQ(r.ar.ReadSchema(), 0x0106);
    EXPECT_THROW(r.ar.ReadSchema(), Archive::EndOfFile);
}

TEST(ArchiveValues, KnownSchemaWordsAndWhatAnUnknownOneIs)
{
    // The hex is in file order, so "0001" is the word 0x0100. The version compared with the bounds
    // is the high byte: 1 here, and 3 for "4503", which is 0x0345.
    struct Case {
        const char *what;
        const char *hex;
        int newest;
        int oldest;
        // Version 64 against a newest of 3 counts as newer, but 255 counts as damage although it
        // is larger still. Zero and versions below the oldest are damage too.
        enum { Read, Newer, Damaged } outcome;
    };
    const Case cases[] = {
        {"the only version", "0001", 1, 1, Case::Read},  {"low byte kept", "4503", 3, 1, Case::Read},
        {"oldest of a range", "0002", 3, 2, Case::Read}, {"one above the newest", "0002", 1, 1, Case::Newer},
        {"far above", "0040", 3, 1, Case::Newer},        {"zeroed", "0000", 1, 1, Case::Damaged},
        {"all ones", "ffff", 1, 1, Case::Damaged},       {"below the oldest", "0001", 3, 2, Case::Damaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Reader r(c.hex);
        try {
            // The whole word is returned, low byte included, so it is compared with the first two
            // bytes of the record and not with the version.
            EXPECT_EQ(r.ar.ReadKnownSchema(c.newest, "reader.cpp", 12, c.oldest),
                      qFromLittleEndian<quint16>(r.bytes.data()));
            EXPECT_EQ(c.outcome, Case::Read);
        } catch (const Archive::BadSchema &e) {
            // Newer() tells a record from a later program apart from a damaged one, so both
            // outcomes are checked through the same exception type.
            EXPECT_EQ(e.Newer(), c.outcome == Case::Newer);
            EXPECT_NE(c.outcome, Case::Read);
            // The file and line handed to ReadKnownSchema must show up in the message, so that it
            // points at the calling reader.
            EXPECT_NE(std::string(e.what()).find("reader.cpp(12)"), std::string::npos);
        }
    }
}

TEST(ArchiveValues, StringLengths)
{
    // Lengths up to 254 take one byte. From 255 an FF leads to a 16-bit length, and from 0xFFFE
    // the bytes FF FF FF lead to a 32-bit one. The 16-bit form stops at 0xFFFD because its value
    // 0xFFFE is taken by the UTF-16 marker.
    struct Case {
        ULONG length;
        const char *hex;
    } cases[] = {
        {0, "00"},
        {1, "01"},
        {254, "FE"},
        {255, "FF FF 00"},
        {0xFFFD, "FF FD FF"},
        {0xFFFE, "FF FF FF FE FF 00 00"},
        {0xFFFF, "FF FF FF FF FF 00 00"},
        {0xFFFFFFFF, "FF FF FF FF FF FF FF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "length " << c.length);
        EXPECT_EQ(Written([&](Archive &ar) { ar.WriteStringLength(c.length); }), c.hex) << c.length;
        Reader r(c.hex);
        // Compared in 64 bits, so that 0xFFFFFFFF has to come back as a positive length and not as
        // -1.
        EXPECT_EQ(r.ar.ReadStringLength(), int64_t(c.length)) << c.hex;
    }
    // These bytes have the shape of a 16-bit length of 0xFFFE, but are answered as the marker that
    // announces UTF-16 text.
    Reader marker("FF FE FF");
    EXPECT_EQ(marker.ar.ReadStringLength(), Archive::Utf16Marker);
}

TEST(ArchiveValues, WrittenStrings)
{
    // 255 and 65534 are the first lengths to need the 16-bit and the 32-bit form.
    const CString ascii255(u'a', 255);
    const CString ascii65534(u'a', 65534);
    // The count after the marker follows the same length rules, so 254 still fits one byte and 255
    // does not.
    const CString wide254(u'\u00E9', 254);
    const CString wide255(u'\u00E9', 255);
    // ASCII text is stored as bytes, while one character beyond ASCII puts the entire text in
    // UTF-16 behind FF FE FF. The count is in 16-bit units, so U+1F600, a surrogate pair, counts
    // as 2.
    struct Case {
        CString text;
        std::string hex;
    } cases[] = {
        {"", "00"},
        {"ABC", "03 41 42 43"},
        {u"A\u00E9C", "FF FE FF 03 41 00 E9 00 43 00"},
        {u"\u20AC", "FF FE FF 01 AC 20"},
        {u"\U0001F600", "FF FE FF 02 3D D8 00 DE"},
        {ascii255, "FF FF 00 " + Repeat("61", 255)},
        {ascii65534, "FF FF FF FE FF 00 00 " + Repeat("61", 65534)},
        {wide254, "FF FE FF FE " + Repeat("E9 00", 254)},
        {wide255, "FF FE FF FF FF 00 " + Repeat("E9 00", 255)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toUtf8());
        EXPECT_EQ(Written([&](Archive &ar) { ar.WriteString(c.text); }), c.hex) << c.text.toUtf8();
        Reader r(c.hex);
        CString back;
        r.ar.ReadString(back);
        EXPECT_EQ(back, c.text);
        // Ending at the size shows that the read took the whole record and left no part of it to
        // the next value.
        EXPECT_EQ(r.ar.GetPosition(), r.ar.GetSize());
    }
}

TEST(ArchiveValues, NarrowStrings)
{
    // Narrow text goes out byte for byte: values above 7F are neither converted nor announced by a
    // marker.
    struct Case {
        std::string text;
        const char *hex;
    } cases[] = {
        {"", "00"},
        {"ABC", "03 41 42 43"},
        {"\x80\xE9\xFF", "03 80 E9 FF"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Written([&](Archive &ar) { ar.WriteStringA(c.text); }), c.hex);
        Reader r(c.hex);
        std::string back;
        r.ar.ReadStringA(back);
        EXPECT_EQ(back, c.text);
    }
}

// 8-bit text read into a wide string, and UTF-16 text read into an 8-bit string, go through the
// ANSI code page (Windows-1252).
TEST(ArchiveValues, StringsCrossTheAnsiCodePage)
{
    struct Case {
        const char *hex;
        CString wide;
        // The literals are split before "A" because a hex escape takes in the hex digits that
        // follow it, so "\xE9A" would be one character.
        std::string narrow;
    } cases[] = {
        {"00", "", ""},
        {"03 80 E9 41", u"\u20AC\u00E9A",
         "\x80\xE9"
         "A"},
        {"FF FE FF 00", "", ""},
        {"FF FE FF 03 AC 20 E9 00 41 00", u"\u20AC\u00E9A",
         "\x80\xE9"
         "A"},
    };
    // The same bytes go through both reads, so each stored form is tried with a matching and a
    // converting target. Byte 80 and U+20AC are the pair that differs between Windows-1252 and
    // Latin-1.
    for (const Case &c : cases) {
        Reader wide(c.hex);
        CString w;
        wide.ar.ReadString(w);
        EXPECT_EQ(w, c.wide) << c.hex;
        Reader narrow(c.hex);
        std::string n;
        narrow.ar.ReadStringA(n);
        EXPECT_EQ(n, c.narrow) << c.hex;
    }
}

TEST(ArchiveValues, BrokenStrings)
{
    // The records break off inside the length, after the marker, or inside the text. In "FF FE FF
    // 02 41 00 42" two units need four bytes and three are there.
    struct Case {
        const char *hex;
        const char *what;
    } cases[] = {
        {"", "End of file"},
        {"FF", "End of file"},
        {"FF FF FF 01 00", "End of file"},
        {"05 41 42", "End of file"},
        {"FF FE FF", "End of file"},
        {"FF FE FF 02 41 00 42", "End of file"},
        // A second marker where the unit count belongs.
        {"FF FE FF FF FE FF", "Bad schema"},
        // Lengths far beyond the bytes present end the file without sizing anything by them.
        {"FF FF FF FF FF FF FF 41 42 43", "End of file"},
        {"FF FE FF FF FF FF FF FF FF 41 00", "End of file"},
        {"FF FE FF FF FF FF FF FF FF FF 41 00", "End of file"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hex);
        for (bool wide : {true, false}) {
            Reader r(c.hex);
            // Both targets start filled, so the checks after the failure can show that neither was
            // cleared or partly overwritten.
            CString w = "old";
            std::string n = "old";
            try {
                wide ? r.ar.ReadString(w) : r.ar.ReadStringA(n);
                ADD_FAILURE() << c.hex << " read";
            } catch (const Archive::Exception &e) {
                // Covers the reason and the file name but stops before the line number, which may
                // shift with edits to the archive.
                const std::string expected = std::string("Archive Exception [") + c.what + "]\narchive.cpp(";
                EXPECT_EQ(std::string(e.what()).rfind(expected, 0), 0u) << c.hex << ": " << e.what();
            }
            EXPECT_EQ(w, "old");
            EXPECT_EQ(n, "old");
        }
    }
}

// A memory archive takes values and 8-bit texts from its block where they lie; a stream archive reads
// them through Read. Every prefix of a record of each kind of value, and a position past the end,
// must read the same values, fail at the same value with the same failure and leave the same position.
TEST(ArchiveValues, MemoryReadsInPlaceAsAStreamReads)
{
    const QByteArray record = Bytes(Written([](Archive &ar) {
        ar.WriteByte(BYTE(0x9A));
        ar.WriteSchema(0x0701);
        ar.WriteString(CString("Smith"));
        ar.WriteDword(DWORD(0xA1B2C3D4));
        ar.WriteString(CString(QString(300, QLatin1Char('x')))); // the 16-bit length form
        ar.WriteQword(-2.5);
        ar.WriteString(CString());
        ar.WriteString(CString(QString::fromUtf16(u"M\u00FCller \u20AC"))); // UTF-16 text
        ar.WriteStringA("\x80\x9F\xE9");                                    // bytes the code page maps elsewhere
        ar.WriteWord(WORD(0xBEEF));
    }));
    // Each read answers its value, or the failure's kind, and the position after it.
    const auto readAll = [](Archive &ar) {
        std::vector<std::string> out;
        // Runs one read and notes its result with the position after it. Failures become text as
        // well, so the sequence goes on from wherever the failed read left the archive.
        const auto step = [&](const std::function<std::string()> &read) {
            std::string value;
            try {
                value = read();
            } catch (const Archive::EndOfFile &) {
                value = "end";
            } catch (const Archive::BadSchema &) {
                value = "schema";
            }
            // A seek by zero from the current position reports it without moving.
            out.push_back(value + " @" + std::to_string(ar.Seek(0, STREAM_SEEK_CUR)));
        };
        const auto text = [&ar] {
            CString s;
            ar.ReadString(s);
            return s.qstring().toStdString();
        };
        const auto byte = [&ar] { return readNumber<BYTE, &Archive::ReadByte<BYTE>>(ar); };
        // The order must match the writes above. The last read asks for a byte beyond the record,
        // so even the complete record ends in one failure.
        step(byte);
        step([&ar] { return std::to_string(ar.ReadSchema()); });
        step(text);
        step([&ar] { return readNumber<DWORD, &Archive::ReadDword<DWORD>>(ar); });
        step(text);
        step([&ar] { return readNumber<double, &Archive::ReadQword<double>>(ar); });
        step(text);
        step(text);
        step(text);
        step([&ar] { return readNumber<WORD, &Archive::ReadWord<WORD>>(ar); });
        step(byte);
        return out;
    };
    // Starts at the empty record and includes the full one, so a cut falls at every byte boundary,
    // inside values as well as between them.
    for (int length = 0; length <= record.size(); ++length) {
        SCOPED_TRACE(length);
        QByteArray bytes = record.left(length);
        ArchiveMemory memory(bytes.data(), ULONG(bytes.size()));
        const ComPtr<TestStream> stream = MakeCom<TestStream>();
        stream->bytes = bytes;
        ArchiveStream streamed(stream.get());
        EXPECT_EQ(readAll(memory), readAll(streamed));
    }
    // A growable archive read after its writes, and after a seek past its end.
    ArchiveMemory written(16);
    written.Write(record.constData(), ULONG(record.size()));
    written.Seek(0, STREAM_SEEK_SET);
    QByteArray bytes = record;
    ArchiveMemory view(bytes.data(), ULONG(bytes.size()));
    EXPECT_EQ(readAll(written), readAll(view));
    // Seeking beyond the end is allowed. The read there fails and must leave the position five
    // past the size, not pull it back to the end.
    written.Seek(5, STREAM_SEEK_END);
    DWORD value = 0;
    EXPECT_THROW(written.ReadDword(value), Archive::EndOfFile);
    EXPECT_EQ(written.GetPosition(), ULONG(record.size()) + 5);
}
