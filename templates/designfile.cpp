/*
 * Opens the compound storage that holds a design, whether it lies in a file, a database row, a
 * resource or a byte array, and reads or writes the header kept in its "@Header" stream.
 * OpenDesignStorage picks the way in by the location's kind, and failed root opens go through
 * openFailed, which separates a missing design, content that is no storage, and other errors. The
 * storage it returns is what ReadDesignHeader and WriteDesignHeader work on. Writer and reader
 * share one layout: marker, schema, fixed fields, then strings whose number the schema tells.
 * Changes to a file opened for writing last only once CommitDesignStorage has run.
 */
#include "templates/designfile.h"

#include "foundation/archive/archive.h"
#include "foundation/errors/errortexts.h"
#include "foundation/errors/myexception.h"
#include "foundation/text/pathtexts.h"
#include "platform/com/comerror.h"
#include "platform/storage/compoundfile.h"

#include <QFile>

namespace {

constexpr const char *kDesignFileSource = "jzb/ostrel/designfile";
constexpr char kMarker[5] = {'@', 'k', 'q', 't', '@'};
// Compound files open their streams only with exclusive sharing, so even the read mode carries
// that flag.
constexpr DWORD kStreamRead = STGM_READ | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kStreamWrite = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

[[noreturn]] void raiseFileFailure(HRESULT hr, const char *name, int line)
{
    throw CMyException(hr, name, kDesignFileSource, line);
}

// The system's text for the code may hold a "%1" for the file name. If it does, the path goes
// there; otherwise a path that is not empty is put in front with a colon.
[[noreturn]] void raiseNotFound(HRESULT hr, const CString &path)
{
    CString text;
    FormatWin32ErrorTextW(text, uint32_t(hr));
    QString message = text.qstring();
    if (message.contains(QLatin1String("%1")))
        message.replace(QLatin1String("%1"), path.qstring());
    else if (!path.IsEmpty())
        message = path.qstring() + QStringLiteral(": ") + message;
    throw CMyException(hr, message);
}

// The answer to a failed open of a root storage.
ComPtr<IStorage> openFailed(HRESULT hr, const CDesignLocation &location, bool throwIfInvalid)
{
    if (hr == STG_E_FILENOTFOUND)
        raiseNotFound(hr, location.Describe());
    // The storage functions answer STG_E_FILEALREADYEXISTS when the file exists but is no compound
    // file. Like a bad header, it counts as invalid content, which gives null unless
    // throwIfInvalid is set; a missing design raises in either case.
    if (hr == STG_E_FILEALREADYEXISTS || hr == STG_E_INVALIDHEADER) {
        if (throwIfInvalid)
            raiseFileFailure(E_FILE_INVALID, "E_FILE_INVALID", __LINE__);
        return nullptr;
    }
    raiseFileFailure(hr, "hr", __LINE__);
}

ComPtr<IStorage> openOnBytes(const QByteArray &bytes, const CDesignLocation &location, bool throwIfInvalid)
{
    ComPtr<ILockBytes> lockBytes(new ByteArrayLockBytes(bytes));
    ComPtr<IStorage> storage;
    const HRESULT hr =
        StgOpenStorageOnILockBytes(lockBytes.get(), nullptr, STGM_SHARE_DENY_WRITE, nullptr, 0, storage.put());
    if (FAILED(hr))
        return openFailed(hr, location, throwIfInvalid);
    return storage;
}

ComPtr<IStorage> openFile(const CDesignLocation &location, bool writable, bool throwIfInvalid)
{
    const std::u16string path = location.path.toStdU16();
    ComPtr<IStorage> storage;
    // Starting from "access denied" sends a read-only request straight to the second open below.
    HRESULT hr = STG_E_ACCESSDENIED;
    if (writable)
        hr = StgOpenStorage(path.c_str(), nullptr, STGM_TRANSACTED | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, nullptr, 0,
                            storage.put());
    // A writable request that is denied also falls back to reading, so a caller that asked for
    // writing can receive a read-only storage and gets no sign of it here.
    if (hr == STG_E_ACCESSDENIED)
        hr = StgOpenStorage(path.c_str(), nullptr, STGM_SHARE_DENY_WRITE, nullptr, 0, storage.put());
    if (FAILED(hr))
        return openFailed(hr, location, throwIfInvalid);
    return storage;
}

// The whole content of a resource file; STG_E_FILENOTFOUND when it is missing or empty.
QByteArray readResource(const CDesignLocation &location)
{
    QFile file(QStringLiteral(":/") + location.resourceType.qstring() + u'/' + location.resourceName.qstring());
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // An empty resource and one that cannot be opened are treated alike, as both leave the array
    // empty.
    if (bytes.isEmpty())
        raiseFileFailure(STG_E_FILENOTFOUND, "STG_E_FILENOTFOUND", __LINE__);
    return bytes;
}

// A short read becomes an exception, so a header cut off within a fixed field raises EndOfFile
// whatever throwIfInvalid says.
void readExactly(Archive &ar, void *buffer, ULONG count)
{
    if (ar.Read(buffer, count) != count)
        throw Archive::EndOfFile();
}

void writeExactly(Archive &ar, const void *buffer, ULONG count)
{
    if (ar.Write(buffer, count) != count)
        throw Archive::Exception(STG_E_WRITEFAULT, __FILE__, __LINE__);
}

} // namespace

// The writable flag matters for files only; the other kinds are opened for reading from bytes in
// memory. The result is null only for content that is no compound file, and only without
// throwIfInvalid.
ComPtr<IStorage> OpenDesignStorage(const CDesignLocation &location, bool writable, bool throwIfInvalid)
{
    switch (location.kind) {
    case CDesignLocation::KindFile:
        return openFile(location, writable, throwIfInvalid);
    case CDesignLocation::KindDatabase: {
        QByteArray bytes;
        if (!ReadDesignBlob(location, bytes))
            raiseFileFailure(STG_E_FILENOTFOUND, "STG_E_FILENOTFOUND", __LINE__);
        return openOnBytes(bytes, location, throwIfInvalid);
    }
    case CDesignLocation::KindResource:
        return openOnBytes(readResource(location), location, throwIfInvalid);
    case CDesignLocation::KindBytes:
        return openOnBytes(location.bytes, location, throwIfInvalid);
    default:
        raiseFileFailure(E_UNEXPECTED, "E_UNEXPECTED", __LINE__);
    }
}

// Invalid content gives a default header or E_FILE_INVALID, as throwIfInvalid decides. Other
// failures raise regardless, a storage without an "@Header" stream among them.
CDesignHeader ReadDesignHeader(IStorage *storage, bool throwIfInvalid)
{
    if (!storage)
        _com_issue_error(E_POINTER);
    ComPtr<IStream> stream;
    HRESULT hr = storage->OpenStream(u"@Header", nullptr, kStreamRead, 0, stream.put());
    STATSTG stat;
    if (SUCCEEDED(hr))
        hr = stream->Stat(&stat, STATFLAG_NONAME);
    const auto invalid = [throwIfInvalid] {
        if (throwIfInvalid)
            raiseFileFailure(E_FILE_INVALID, "E_FILE_INVALID", __LINE__);
        return CDesignHeader();
    };
    if (hr == STG_E_FILEALREADYEXISTS || hr == STG_E_INVALIDHEADER)
        return invalid();
    if (FAILED(hr))
        raiseFileFailure(hr, "hr", __LINE__);
    // Seven bytes are the five of the marker and the two of the schema; anything shorter cannot be
    // told from a foreign stream.
    if (stat.cbSize.QuadPart < 7)
        return invalid();

    ArchiveStream ar(stream.get());
    char marker[sizeof kMarker];
    readExactly(ar, marker, sizeof marker);
    WORD schema = ar.ReadSchema();
    if (std::memcmp(marker, kMarker, sizeof kMarker) != 0)
        schema = 0;
    // The high byte is the major version and must be 1. A wrong marker has set the schema to 0, so
    // it fails the same test.
    if (schema >> 8 != 1)
        return invalid();

    CDesignHeader header;
    readExactly(ar, &header.type, 4);
    readExactly(ar, &header.flags, 4);
    readExactly(ar, &header.identifier, 16);
    // The bytes were read raw, so the numbers are turned from little-endian to the machine's
    // order. Data4 is a plain byte array and needs no change.
    header.type = qFromLittleEndian(header.type);
    header.flags = qFromLittleEndian(header.flags);
    header.identifier.Data1 = qFromLittleEndian(header.identifier.Data1);
    header.identifier.Data2 = qFromLittleEndian(header.identifier.Data2);
    header.identifier.Data3 = qFromLittleEndian(header.identifier.Data3);
    ar.ReadDword(header.saveCounter);
    const int level = schema & 0xFF;
    ar.ReadString(header.description);
    ar.ReadString(header.key);
    // The order here is the order in the stream. Each string needs a level 0x10 higher than the
    // one before: schema 0x0120 has level 0x20, so the price and size codes are read and the last
    // two stay empty.
    CString *const later[] = {&header.priceCode, &header.sizeCode, &header.itemTags, &header.defaultItem};
    for (int i = 0; i < 4; ++i) {
        if (level >= 0x10 * (i + 1))
            ar.ReadString(*later[i]);
    }
    return header;
}

// Gives the lowest schema that covers the last string in use, so the tests run from the last
// string back. With a default item but no item tags it is 0x0140, and the tags are read back as an
// empty string.
WORD DesignHeaderSchema(const CDesignHeader &header)
{
    if (!header.defaultItem.IsEmpty())
        return 0x0140;
    if (!header.itemTags.IsEmpty())
        return 0x0130;
    if (!header.sizeCode.IsEmpty())
        return 0x0120;
    if (!header.priceCode.IsEmpty())
        return 0x0110;
    return 0x0100;
}

// Writes the fields in the order ReadDesignHeader expects; a change to one needs the same change
// in the other.
void WriteDesignHeader(IStorage *storage, const CDesignHeader &header)
{
    if (!storage)
        _com_issue_error(E_POINTER);
    ComPtr<IStream> stream;
    HRESULT hr = storage->OpenStream(u"@Header", nullptr, kStreamWrite, 0, stream.put());
    // An existing stream is reused and overwritten from its start; it is created only when
    // missing.
    if (hr == STG_E_FILENOTFOUND)
        hr = storage->CreateStream(u"@Header", STGM_CREATE | kStreamWrite, 0, 0, stream.put());
    if (FAILED(hr))
        raiseFileFailure(hr, "hr", __LINE__);

    ArchiveStream ar(stream.get());
    writeExactly(ar, kMarker, sizeof kMarker);
    ar.WriteSchema(DesignHeaderSchema(header));
    ar.WriteDword(header.type);
    ar.WriteDword(header.flags);
    ar.WriteDword(header.identifier.Data1);
    ar.WriteWord(header.identifier.Data2);
    ar.WriteWord(header.identifier.Data3);
    writeExactly(ar, header.identifier.Data4, 8);
    ar.WriteDword(header.saveCounter);
    // All six strings are written whatever the schema says. Those beyond its level are empty, so a
    // reader that stops earlier loses nothing.
    for (const CString *text :
         {&header.description, &header.key, &header.priceCode, &header.sizeCode, &header.itemTags, &header.defaultItem})
        ar.WriteString(*text);
    // An older header may have been longer: its tail must not stay behind the new strings.
    ar.Truncate();
}

// An existing file at the path is replaced at once. The storage is opened in direct mode, unlike
// the transacted one openFile uses for writing.
ComPtr<IStorage> CreateDesignFile(const CDesignLocation &location)
{
    ComPtr<IStorage> storage;
    const HRESULT hr = StgCreateDocfile(location.path.toStdU16().c_str(),
                                        STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, 0, storage.put());
    if (FAILED(hr))
        raiseFileFailure(hr, "hr", __LINE__);
    return storage;
}

// False without a blob source, which callers cannot tell from a false answer of the source itself.
bool ReadDesignBlob(const CDesignLocation &location, QByteArray &bytes)
{
    if (!location.source)
        return false;
    return location.source->ReadBlob(location.table, location.column, location.condition.qstring().toUtf8(), bytes);
}

// For a storage opened in transacted mode this is the step that makes the changes permanent;
// releasing it without a commit discards them.
void CommitDesignStorage(IStorage *storage)
{
    const HRESULT hr = storage->Commit(STGC_DEFAULT);
    if (FAILED(hr))
        raiseFileFailure(hr, "hr", __LINE__);
}
