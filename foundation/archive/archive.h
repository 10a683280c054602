#pragma once
// The byte streams every stored record is written to and read from, and the typed encodings
// (little-endian fixed values, schema words, length-prefixed strings, VARIANT and SAFEARRAY) on them.
#include "platform/text/cstring.h"
#include "platform/com/hresult.h"
#include "platform/storage/storageinterfaces.h"
#include "platform/types.h"
#include "platform/com/variant.h"

#include <QtEndian>
#include <cstring>
#include <ios>
#include <memory>
#include <string>
#include <type_traits>

class Archive {
public:
    // The failures of the archive layer and of every record reader. what() is the message, ": " and
    // "iostream stream error"; the error code is the iostream category's "stream" code.
    class Exception : public std::ios_base::failure {
    public:
        // "Archive Exception [<system text of hr>]\n<file name>(<line>)".
        Exception(HRESULT hr, const char *file, int line);
        // "Archive Exception [<text>]\n<file name>(<line>)".
        Exception(const char *text, const char *file, int line);
        // The text alone.
        explicit Exception(const char *text);
        const char *what() const noexcept override;
        // The failure code the exception was made from; 0 for one made from a text.
        HRESULT Result() const { return m_result; }

    private:
        std::shared_ptr<const std::string> m_what;
        HRESULT m_result = 0;
    };
    // A record version the reader does not know, or a value that cannot be stored. Newer() tells a
    // version above those the reader knows (a newer program wrote the record) from damage.
    class BadSchema : public Exception {
    public:
        BadSchema(const char *file, int line, bool newer = false);
        bool Newer() const { return m_newer; }

    private:
        bool m_newer;
    };
    // Fewer bytes than a value needs. The fixed-size reads raise the short form (no file and line).
    class EndOfFile : public Exception {
    public:
        EndOfFile();
        EndOfFile(const char *file, int line);
    };

    // What ReadStringLength answers for the marker that announces UTF-16 text.
    static constexpr int64_t Utf16Marker = -1;

    virtual ~Archive() = default;

    // Raw operations. Read may return fewer bytes than asked (0 at the end).
    virtual ULONG Read(void *buffer, ULONG count) = 0;
    virtual ULONG Write(const void *buffer, ULONG count) = 0;
    // origin: STREAM_SEEK_SET (0), STREAM_SEEK_CUR (1) or STREAM_SEEK_END (2); returns the new position.
    virtual ULONG Seek(LONG offset, DWORD origin) = 0;
    virtual ULONG SetSize(ULONG size) = 0;
    // Cuts the stream at the current position (after rewriting a shorter record).
    virtual ULONG Truncate() { return SetSize(Seek(0, STREAM_SEEK_CUR)); }
    // Goes to the start and sets the size to 0.
    virtual ULONG Empty() { return SetSize(Seek(0, STREAM_SEEK_SET)); }

    // Fixed-size values, little-endian, into or from any arithmetic or enum value of that width.
    // A short read raises EndOfFile; a short write raises nothing.
    template <class T> void ReadByte(T &value) { readFixed<1>(value); }
    template <class T> void ReadWord(T &value) { readFixed<2>(value); }
    template <class T> void ReadDword(T &value) { readFixed<4>(value); }
    template <class T> void ReadQword(T &value) { readFixed<8>(value); }
    void ReadInt32(LONG &value) { readFixed<4>(value); }
    template <class T> void WriteByte(T value) { writeFixed<1>(value); }
    template <class T> void WriteWord(T value) { writeFixed<2>(value); }
    template <class T> void WriteDword(T value) { writeFixed<4>(value); }
    template <class T> void WriteQword(T value) { writeFixed<8>(value); }

    // The next `count` bytes where a memory archive holds them, which the position then passes; null
    // (and nothing read) when the archive is not in memory or holds fewer, for the caller to use Read.
    const BYTE *ReadInPlace(ULONG count) { return take(count); }

    // The 16-bit word that opens a record: high byte the version, low byte extra data.
    WORD ReadSchema();
    void WriteSchema(unsigned word);
    // Reads the schema word of a record whose reader knows the versions `oldest` to `newest` and
    // answers it. Another version raises BadSchema with the reader's `file` and `line`, marked Newer()
    // when it lies above `newest` and is not 0xFF (the all-ones of overwritten data).
    // Inline, as every record opens with one: only the failure is out of line.
    WORD ReadKnownSchema(int newest, const char *file, int line, int oldest = 1)
    {
        WORD word;
        ReadWord(word);
        const int version = word >> 8;
        if (version < oldest || version > newest)
            raiseUnknownSchema(version, newest, file, line);
        return word;
    }

    // The length prefix of stored strings: 1 byte up to 254, else 0xFF and 16 bits up to 0xFFFD,
    // else 0xFF, 0xFFFF and 32 bits. ReadStringLength answers Utf16Marker for 0xFF 0xFFFE.
    int64_t ReadStringLength();
    void WriteStringLength(ULONG length);

    // Stored strings: 8-bit text (length, bytes) or UTF-16 text (marker, length in units, units).
    // The wide writer uses the 8-bit form when every unit is 7-bit ASCII; 8-bit text read into a wide
    // string, and wide text read into an 8-bit string, go through the ANSI code page.
    void WriteString(const CString &text);
    void WriteStringA(const std::string &text);
    void ReadString(CString &text);
    void ReadStringA(std::string &text);

    // VARIANT values: the type word, then the value (a VT_BSTR as its byte length and bytes, an array
    // in the SAFEARRAY form). Other types, and references other than to arrays, cannot be stored: they
    // raise BadSchema, the writer after the type word. A failed read leaves the VARIANT VT_EMPTY.
    void WriteVariant(const VARIANT &value);
    void ReadVariant(VARIANT &value);
    // SAFEARRAY values: element type, dimension count, lower bound and count of each dimension, then
    // for fixed-size element types the elements, one run of dimension 1 at a time. The read array is
    // new and the caller's.
    void WriteSafeArray(SAFEARRAY *array);
    void ReadSafeArray(SAFEARRAY *&array);

protected:
    Archive() = default;
    // A copy starts without bytes in memory: a memory archive sets its own.
    Archive(const Archive &) {}
    Archive &operator=(const Archive &) { return *this; }

    // A memory archive's block, the bytes of it that are valid and the position, kept here so that
    // the readers take values straight from the block instead of through a call of Read per value.
    // Other archives leave them empty.
    BYTE *m_data = nullptr;
    ULONG m_size = 0;
    ULONG m_position = 0;

private:
    // The next `count` (> 0) bytes of the block, which the position then passes; null when fewer are
    // there (or the archive is not in memory), for the caller to go through Read.
    const BYTE *take(ULONG count)
    {
        if (m_position >= m_size || m_size - m_position < count)
            return nullptr;
        const BYTE *bytes = m_data + m_position;
        m_position += count;
        return bytes;
    }

    template <size_t N, class T> void readFixed(T &value);
    // The BadSchema of a record version outside those its reader knows.
    [[noreturn]] static void raiseUnknownSchema(int version, int newest, const char *file, int line);
    // The bytes of a fixed-size value that the block does not hold, through Read; a short read raises
    // EndOfFile. Out of line, so that the in-memory path of readFixed stays small enough to inline.
    void readFixedSlow(void *bits, ULONG count);
    template <size_t N, class T> void writeFixed(T value);
    template <size_t N>
    using Bits =
        std::conditional_t<N == 1, uint8_t,
                           std::conditional_t<N == 2, uint16_t, std::conditional_t<N == 4, uint32_t, uint64_t>>>;

    // Reads `count` bytes of a string body, growing `out` only as bytes arrive, so that a corrupt
    // length never sizes an allocation ahead of the data.
    void readBody(std::string &out, uint64_t count);
    // The text after a UTF-16 marker: its length in units (a second marker is invalid data), then
    // the units.
    CString readWideText();
    // The bytes still to be read: size less position, 0 past the end. Leaves the position unchanged.
    uint64_t remaining();
};

// An archive over a COM stream; it holds one reference to the stream for its life.
class ArchiveStream : public Archive {
public:
    explicit ArchiveStream(IStream *stream);
    ArchiveStream(const ArchiveStream &) = delete;
    ArchiveStream &operator=(const ArchiveStream &) = delete;

    ULONG Read(void *buffer, ULONG count) override;
    ULONG Write(const void *buffer, ULONG count) override;
    ULONG Seek(LONG offset, DWORD origin) override;
    ULONG SetSize(ULONG size) override;

private:
    ComPtr<IStream> m_stream;
};

// The archive over one print queue's stream. It carries the queue's key and the object type that
// entries of old records take, both set by the store that opens the queue.
class QueueArchive : public ArchiveStream {
public:
    QueueArchive(IStream *stream, const CString &queueKey, DWORD objectType);

    CString queueKey;
    DWORD objectType = 0;
};

// An archive over memory: a growable buffer that owns its block and grows in whole blocks (the
// program uses 4000 bytes), or a read-only view over a caller's bytes that accepts writes within them.
class ArchiveMemory : public Archive {
public:
    explicit ArchiveMemory(ULONG blockSize);
    ArchiveMemory(void *data, ULONG length);
    ArchiveMemory(const ArchiveMemory &other);
    ArchiveMemory &operator=(const ArchiveMemory &other);
    // Takes the other's bytes over; the other is left empty, with its block size.
    ArchiveMemory(ArchiveMemory &&other) noexcept;
    ArchiveMemory &operator=(ArchiveMemory &&other) noexcept;
    ~ArchiveMemory() override;

    ULONG Read(void *buffer, ULONG count) override;
    ULONG Write(const void *buffer, ULONG count) override;
    ULONG Seek(LONG offset, DWORD origin) override;
    ULONG SetSize(ULONG size) override;

    // The bytes written (null before the first allocation) and how many of them are valid.
    const BYTE *GetData() const { return m_data; }
    ULONG GetSize() const { return m_size; }
    ULONG GetCapacity() const { return m_capacity; }
    ULONG GetPosition() const { return m_position; }
    bool IsReadOnly() const { return m_readOnly; }

private:
    static constexpr ULONG ViewBlockSize = 0xFFFFFFFF;

    // Makes the block `capacity` bytes long; raises std::bad_alloc and keeps the old block on failure.
    void reallocate(ULONG capacity);
    // `needed` rounded up to a whole number of blocks, kept within 32 bits.
    ULONG roundToBlock(uint64_t needed) const;
    void swap(ArchiveMemory &other) noexcept;

    bool m_readOnly = false;
    ULONG m_capacity = 0;
    ULONG m_blockSize = 0;
};

// Inline: a record reads tens of these, and from memory each is a bounds check and a load.
template <size_t N, class T> inline void Archive::readFixed(T &value)
{
    static_assert(sizeof(T) == N, "the value does not have the width read");
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "only numbers are read as fixed values");
    Bits<N> bits;
    if (const BYTE *bytes = take(N))
        std::memcpy(&bits, bytes, N);
    else
        readFixedSlow(&bits, N);
    bits = qFromLittleEndian(bits);
    if constexpr (std::is_same_v<T, bool>)
        value = bits != 0;
    else
        std::memcpy(&value, &bits, N);
}

template <size_t N, class T> void Archive::writeFixed(T value)
{
    static_assert(sizeof(T) == N, "the value does not have the width written");
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "only numbers are written as fixed values");
    Bits<N> bits;
    std::memcpy(&bits, &value, N);
    bits = qToLittleEndian(bits);
    Write(&bits, N);
}
