/*
 * Makes, opens and reads compound files for the tests, and checks them against olefile, a reader
 * that shares no code with ours. The helpers that create or open elements note a failure with
 * EXPECT and return whatever pointer they got, so a test that goes on must be ready for null. A
 * Tree describes a file's content by path: ReadTree gets one through our reader, while
 * ExpectedListing turns one into the very lines the Python script prints, so both views can be
 * compared with the same expectation. An ILockBytes in memory serves tests that want no file on
 * disk.
 */
#pragma once
// Helpers shared by the compound-file tests.
#include "platform/storage/compoundfile.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMap>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>
#include <string>

namespace storagetest {

// Deterministic bytes that differ with the seed.
inline QByteArray Pattern(qint64 n, int seed)
{
    // The buffer may start uninitialised because the loop writes each byte of it.
    QByteArray out(int(n), Qt::Uninitialized);
    // The state of an xorshift generator. The added constant keeps seed 0 from starting at state
    // 0, which would stay 0 for ever, and the odd multiplier keeps different seeds apart modulo
    // 2^32.
    uint32_t x = 2463534242u + uint32_t(seed) * 2654435761u;
    for (qint64 i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[int(i)] = char(x);
    }
    return out;
}

// Gives a string by value, so a pointer from its c_str() holds only to the end of the full
// expression; the callers below use it inside the call itself.
inline std::u16string U(const QString &s)
{
    return s.toStdU16String();
}

inline ComPtr<IStorage> CreateFileStorage(const QString &path, DWORD mode, ULONG sectorSize = 4096)
{
    STGOPTIONS options;
    options.ulSectorSize = sectorSize;
    void *out = nullptr;
    const HRESULT hr =
        StgCreateStorageEx(U(path).c_str(), mode, STGFMT_DOCFILE, 0, &options, nullptr, IStorage::iid(), &out);
    EXPECT_EQ(hr, S_OK) << path.toStdString();
    return ComPtr<IStorage>::attach(static_cast<IStorage *>(out));
}

// Returns the result unchecked, unlike the creating helper, so that a test can also expect an open
// to be refused.
inline HRESULT OpenFileStorage(const QString &path, DWORD mode, ComPtr<IStorage> &out)
{
    return StgOpenStorage(U(path).c_str(), nullptr, mode, nullptr, 0, out.put());
}

// Leaves the stream positioned after the data it wrote, so reading it back needs a seek first, as
// ReadAll does. Empty data makes an empty stream without any Write call.
inline ComPtr<IStream> NewStream(IStorage *parent, const QString &name, const QByteArray &data)
{
    ComPtr<IStream> stream;
    EXPECT_EQ(
        parent->CreateStream(U(name).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.put()),
        S_OK);
    if (stream && !data.isEmpty()) {
        ULONG written = 0;
        EXPECT_EQ(stream->Write(data.constData(), ULONG(data.size()), &written), S_OK);
        EXPECT_EQ(written, ULONG(data.size()));
    }
    return stream;
}

inline ComPtr<IStorage> NewStorage(IStorage *parent, const QString &name)
{
    ComPtr<IStorage> storage;
    EXPECT_EQ(parent->CreateStorage(U(name).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                    storage.put()),
              S_OK);
    return storage;
}

// The caller picks the access only; exclusive sharing is always added, since child elements are
// opened exclusive.
inline ComPtr<IStorage> SubStorage(IStorage *parent, const QString &name, DWORD access = STGM_READWRITE)
{
    ComPtr<IStorage> storage;
    EXPECT_EQ(parent->OpenStorage(U(name).c_str(), nullptr, access | STGM_SHARE_EXCLUSIVE, nullptr, 0, storage.put()),
              S_OK)
        << name.toStdString();
    return storage;
}

// The whole content of a stream, read from the start.
inline QByteArray ReadAll(IStream *stream)
{
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    QByteArray out;
    char buf[65536];
    for (;;) {
        ULONG got = 0;
        // Short reads are fine, as only the bytes counted in `got` are appended. Both a read of 0
        // bytes and a failed one end the loop, and what came before is returned.
        if (FAILED(stream->Read(buf, sizeof buf, &got)) || got == 0)
            break;
        out.append(buf, int(got));
    }
    return out;
}

inline QByteArray ReadStream(IStorage *parent, const QString &name)
{
    ComPtr<IStream> stream;
    const HRESULT hr = parent->OpenStream(U(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put());
    EXPECT_EQ(hr, S_OK) << name.toStdString();
    return stream ? ReadAll(stream.get()) : QByteArray();
}

// Runs a program and gives its standard output; fails the test when it does not exit with 0.
inline QByteArray Run(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess process;
    process.start(program, args);
    EXPECT_TRUE(process.waitForStarted()) << program.toStdString();
    if (!input.isEmpty())
        process.write(input);
    // Closing the channel gives the program an end of input; without it one that reads its
    // standard input to the end would wait until the timeout.
    process.closeWriteChannel();
    process.waitForFinished(120000);
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

// Lists every element of each file as "d path" or "f path size md5", sorted, the files' lists
// separated by "--"; olefile is told to raise on any defect it finds in a file.
inline const char *const kOlefileLister = R"(
import sys, hashlib, olefile
for file in sys.argv[1:]:
    ole = olefile.OleFileIO(file, raise_defects=olefile.DEFECT_INCORRECT)
    lines = []
    for entry in ole.listdir(streams=True, storages=True):
        path = '/'.join(entry)
        if ole.get_type(entry) == olefile.STGTY_STREAM:
            data = ole.openstream(entry).read()
            assert len(data) == ole.get_size(entry)
            lines.append('f %s %d %s' % (path, len(data), hashlib.md5(data).hexdigest()))
        else:
            lines.append('d ' + path)
    print('\n'.join(sorted(lines)))
    print('--')
)";

// What a file should hold: storages (null data) and streams by path.
using Tree = QMap<QString, QByteArray>;

inline QStringList ExpectedListing(const Tree &tree)
{
    // A null value makes a storage line and a value that is empty but not null makes a stream line
    // of size 0. A null "A" with "A/s" holding 3 bytes gives "d A" and "f A/s 3 " followed by the
    // MD5 of the bytes.
    QStringList lines;
    for (auto it = tree.begin(); it != tree.end(); ++it)
        lines << (it.value().isNull()
                      ? QStringLiteral("d ") + it.key()
                      : QStringLiteral("f %1 %2 %3")
                            .arg(it.key())
                            .arg(it.value().size())
                            .arg(QString::fromLatin1(
                                QCryptographicHash::hash(it.value(), QCryptographicHash::Md5).toHex())));
    // The map is ordered by path, but the lines start with their kind, so they are sorted again as
    // whole lines, as the script does.
    lines.sort();
    return lines;
}

// What a storage holds, read with our reader.
inline Tree ReadTree(IStorage *root, const QString &prefix = QString())
{
    Tree out;
    ComPtr<IEnumSTATSTG> e;
    EXPECT_EQ(root->EnumElements(0, nullptr, 0, e.put()), S_OK);
    STATSTG st;
    while (e && e->Next(1, &st, nullptr) == S_OK) {
        const QString path = prefix + st.pwcsName;
        if (st.type == STGTY_STORAGE) {
            out[path] = QByteArray();
            auto sub = SubStorage(root, st.pwcsName, STGM_READ);
            // The prefix handed down ends in a slash, so a stream "s" inside storage "A" is
            // entered as "A/s", the form olefile's joined paths have.
            const Tree inner = ReadTree(sub.get(), path + QLatin1Char('/'));
            for (auto it = inner.begin(); it != inner.end(); ++it)
                out[it.key()] = it.value();
        } else {
            const QByteArray data = ReadStream(root, st.pwcsName);
            out[path] = data.isNull() ? QByteArray("", 0) : data; // empty, yet not null as a storage is
        }
    }
    return out;
}

// The olefile listings of several files, in one run of python.
inline QList<QStringList> OlefileListings(const QStringList &files)
{
    const QByteArray out =
        storagetest::Run(QStringLiteral("/usr/bin/python3"),
                         QStringList{QStringLiteral("-c"), QString::fromLatin1(kOlefileLister)} + files);
    QList<QStringList> listings;
    QStringList current;
    // An empty compound file makes the script print a blank line before its "--". Skipping empty
    // parts drops it, so that file still gets a list of its own, an empty one, and the lists stay
    // in step with the files.
    for (const QString &line : QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts)) {
        // No element can be mistaken for the separator, because element lines begin with "d " or
        // "f ".
        if (line == QLatin1String("--")) {
            listings.append(current);
            current.clear();
        } else {
            current.append(line);
        }
    }
    return listings;
}

inline QStringList OlefileListing(const QString &file)
{
    // value(0) gives an empty list when python printed nothing, where indexing would be out of
    // range.
    return OlefileListings({file}).value(0);
}

} // namespace storagetest

namespace storagetest {

// An ILockBytes over a byte array in memory.
class MemoryLockBytes : public ComObject<ILockBytes> {
public:
    QByteArray data;

    HRESULT ReadAt(ULARGE_INTEGER offset, void *pv, ULONG cb, ULONG *read) override
    {
        const qint64 at = qint64(offset.QuadPart);
        // A read that crosses the end is cut short and still succeeds, so the caller learns of it
        // only through `read`. With 10 bytes held, 4 asked at offset 8 give 2, and at offset 12
        // give 0.
        const qint64 n = at >= data.size() ? 0 : std::min<qint64>(cb, data.size() - at);
        if (n > 0)
            memcpy(pv, data.constData() + at, size_t(n));
        if (read)
            *read = ULONG(n);
        return S_OK;
    }
    HRESULT WriteAt(ULARGE_INTEGER offset, const void *pv, ULONG cb, ULONG *written) override
    {
        const qint64 end = qint64(offset.QuadPart) + cb;
        // The array grows before the copy, and its address is taken only afterwards, since
        // resizing can move the bytes. Writing 4 bytes at offset 8 of a 10-byte array makes it 12
        // long.
        if (end > data.size())
            data.resize(int(end));
        memcpy(data.data() + offset.QuadPart, pv, cb);
        if (written)
            *written = cb;
        return S_OK;
    }
    HRESULT Flush() override { return S_OK; }
    HRESULT SetSize(ULARGE_INTEGER cb) override
    {
        data.resize(int(cb.QuadPart));
        return S_OK;
    }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG *st, DWORD) override
    {
        *st = STATSTG();
        st->type = STGTY_LOCKBYTES;
        st->cbSize.QuadPart = ULONGLONG(data.size());
        return S_OK;
    }
};

} // namespace storagetest
