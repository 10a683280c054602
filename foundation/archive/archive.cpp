/*
 * Encodes and decodes schema words and length-prefixed strings over the virtual Read, Write and
 * Seek. Readers first try to take bytes straight from a memory block and fall back to Read when
 * the block cannot supply them. Each string starts with a length prefix, whose marker value
 * switches to UTF-16, so prefix and body must be read in sequence. Long bodies arrive in growing
 * pieces.
 */
#include "foundation/archive/archive.h"

#include "platform/text/codepage.h"

#include <algorithm>
#include <climits>
#include <new>

namespace {

// String bodies are read in pieces that start at BodyChunk bytes and double up to MaxChunk.
constexpr uint64_t BodyChunk = 64 * 1024;
constexpr uint64_t MaxChunk = 1u << 30;
// Texts up to this many bytes, most of a record's, are read on the stack instead of into a buffer of
// their own.
constexpr int64_t ShortText = 256;

constexpr BYTE LongLength = 0xFF;
constexpr WORD WideMarker = 0xFFFE;
constexpr WORD HugeLength = 0xFFFF;

bool isAscii(const CString &text)
{
    const char16_t *units = text.GetString();
    return std::all_of(units, units + text.GetLength(), [](char16_t u) { return u <= 0x7F; });
}

} // namespace

WORD Archive::ReadSchema()
{
    WORD word;
    ReadWord(word);
    return word;
}

void Archive::WriteSchema(unsigned word)
{
    WriteWord(WORD(word));
}

void Archive::raiseUnknownSchema(int version, int newest, const char *file, int line)
{
    constexpr int kOverwritten = 0xFF;
    throw BadSchema(file, line, version > newest && version != kOverwritten);
}

void Archive::readFixedSlow(void *bits, ULONG count)
{
    if (Read(bits, count) != count)
        throw EndOfFile();
}

int64_t Archive::ReadStringLength()
{
    // A short length reads as this source's EndOfFile, not the fixed-size readers' short form.
    const auto read = [this](auto &value) {
        if (const BYTE *bytes = take(sizeof value))
            std::memcpy(&value, bytes, sizeof value);
        else if (Read(&value, sizeof value) != sizeof value)
            throw EndOfFile(__FILE__, __LINE__);
        value = qFromLittleEndian(value);
    };
    BYTE b;
    WORD w;
    DWORD d;
    read(b);
    // Each escape leads to the next wider field: FF 2C 01 is 0x012C, a length of 300.
    if (b != LongLength)
        return b;
    read(w);
    if (w == WideMarker)
        return Utf16Marker;
    if (w != HugeLength)
        return w;
    read(d);
    return d;
}

void Archive::WriteStringLength(ULONG length)
{
    if (length <= 0xFE) {
        WriteByte(BYTE(length));
        return;
    }
    WriteByte(LongLength);
    // 0xFFFE and 0xFFFF are taken as marker and escape, so a length of 65534 needs the 32-bit
    // form: FF FF FF FE FF 00 00.
    if (length <= 0xFFFD) {
        WriteWord(WORD(length));
        return;
    }
    WriteWord(HugeLength);
    WriteDword(length);
}

void Archive::WriteString(const CString &text)
{
    const ULONG length = ULONG(text.GetLength());
    // Latin-1 gives exactly one byte per ASCII unit, so the length in units is also the byte
    // count. An empty text takes this branch and stores a single zero byte as its prefix.
    if (isAscii(text)) {
        WriteStringLength(length);
        const QByteArray bytes = text.qstring().toLatin1();
        Write(bytes.constData(), length);
        return;
    }
    WriteByte(LongLength);
    WriteWord(WideMarker);
    WriteStringLength(length);
    std::u16string units(length, u'\0');
    qToLittleEndian<quint16>(text.GetString(), length, units.data());
    Write(units.data(), length * 2);
}

void Archive::WriteStringA(const std::string &text)
{
    WriteStringLength(ULONG(text.size()));
    Write(text.data(), ULONG(text.size()));
}

void Archive::readBody(std::string &out, uint64_t count)
{
    out.clear();
    while (out.size() < count) {
        const uint64_t done = out.size();
        // The piece equals what has already arrived, within the two limits. A body of 300000 bytes
        // is read as 65536, 65536, 131072 and 37856.
        const ULONG piece = ULONG(std::min({count - done, std::max(done, BodyChunk), MaxChunk}));
        out.resize(size_t(done + piece));
        if (Read(&out[size_t(done)], piece) != piece)
            throw EndOfFile(__FILE__, __LINE__);
    }
}

CString Archive::readWideText()
{
    const int64_t units = ReadStringLength();
    if (units == Utf16Marker)
        throw BadSchema(__FILE__, __LINE__);
    std::string bytes;
    readBody(bytes, uint64_t(units) * 2);
    // Tested after the body is read, so a huge length on a short stream raises EndOfFile instead.
    // QString takes its length as an int.
    if (units > INT_MAX)
        throw std::bad_alloc();
    QString text(int(units), Qt::Uninitialized);
    qFromLittleEndian<quint16>(bytes.data(), units, text.data());
    return text;
}

void Archive::ReadString(CString &text)
{
    const int64_t length = ReadStringLength();
    if (length == Utf16Marker) {
        text = readWideText();
        return;
    }
    // In memory the text converts where it lies.
    if (length != 0 && length <= INT_MAX) {
        // A failed take leaves the position alone, so the paths below can still read the whole
        // body through Read.
        if (const BYTE *bytes = take(ULONG(length))) {
            text = AnsiToQString(reinterpret_cast<const char *>(bytes), int(length));
            return;
        }
    }
    // Zero length also ends here: nothing is read and the conversion gets a count of 0.
    if (length <= ShortText) {
        char bytes[ShortText];
        if (length != 0 && Read(bytes, ULONG(length)) != ULONG(length))
            throw EndOfFile(__FILE__, __LINE__);
        text = AnsiToQString(bytes, int(length));
        return;
    }
    std::string bytes;
    readBody(bytes, uint64_t(length));
    if (bytes.size() > size_t(INT_MAX))
        throw std::bad_alloc();
    text = AnsiToQString(bytes.data(), int(bytes.size()));
}

void Archive::ReadStringA(std::string &text)
{
    const int64_t length = ReadStringLength();
    if (length == Utf16Marker) {
        text = QStringToAnsi(readWideText().qstring()).toStdString();
        return;
    }
    std::string bytes;
    readBody(bytes, uint64_t(length));
    // The caller's text changes only once the whole body has been read; a short read throws before
    // this and leaves it as it was.
    text.swap(bytes);
}

uint64_t Archive::remaining()
{
    // The size is found by seeking to the end, so the position is noted first and restored
    // afterwards.
    const ULONG position = Seek(0, STREAM_SEEK_CUR);
    const ULONG size = Seek(0, STREAM_SEEK_END);
    Seek(LONG(position), STREAM_SEEK_SET);
    return size > position ? size - position : 0;
}
