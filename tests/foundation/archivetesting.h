#pragma once
// Helpers shared by the archive tests: bytes as hex text, and a COM stream over memory.
#include "foundation/archive/archive.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <functional>
#include <string>

// "03 41 42 43" for the valid bytes of a memory archive.
inline std::string Hex(const ArchiveMemory &ar)
{
    return QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()))
        .toHex(' ')
        .toUpper()
        .toStdString();
}

// The valid bytes of a memory archive.
inline QByteArray bytesOf(const ArchiveMemory &ar)
{
    return QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
}

// "034142" for the valid bytes of a memory archive: lower-case hex without blanks.
inline QString hexOf(const ArchiveMemory &ar)
{
    return QString::fromLatin1(bytesOf(ar).toHex());
}

// The bytes of "03 41 42 43".
inline QByteArray Bytes(const std::string &hex)
{
    return QByteArray::fromHex(QByteArray::fromStdString(hex));
}

// A read-only view over the bytes of a hex text, kept alive with it.
struct Reader {
    explicit Reader(const std::string &hex) : bytes(Bytes(hex)), ar(bytes.data(), ULONG(bytes.size())) {}
    QByteArray bytes;
    ArchiveMemory ar;
};

// The "file(line)" that the Archive::BadSchema raised by `read` names; empty, and a test failure,
// when it raises none.
inline std::string BadSchemaPlace(const std::function<void()> &read)
{
    try {
        read();
    } catch (const Archive::BadSchema &e) {
        const std::string what = e.what();
        const size_t start = what.rfind('\n') + 1;
        return what.substr(start, what.find(')', start) + 1 - start);
    }
    ADD_FAILURE() << "no Archive::BadSchema";
    return {};
}

// What a writer produces, as hex text.
inline std::string Written(const std::function<void(Archive &)> &write)
{
    ArchiveMemory ar(4000);
    write(ar);
    return Hex(ar);
}

// The values of the given kinds in the bytes of `ar`, as the independent Python decoder reads them
// (archive_decoder.py); an empty array, and a test failure, when it cannot read them.
inline QJsonArray DecodeWithPython(const ArchiveMemory &ar, const QStringList &kinds)
{
    QTemporaryFile file;
    if (!file.open()) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    file.write(reinterpret_cast<const char *>(ar.GetData()), ar.GetSize());
    file.flush();
    QProcess python;
    python.start("/usr/bin/python3",
                 QStringList{QStringLiteral(TESTS_ROOT_DIR "/foundation/archive_decoder.py"), file.fileName()} +
                     kinds);
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        ADD_FAILURE() << "decoder failed: " << python.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// A COM stream over a byte array. Each operation answers `failure` instead when it is set.
class TestStream : public ComObject<IStream> {
public:
    QByteArray bytes;
    quint64 position = 0;
    HRESULT failure = S_OK;

    HRESULT Read(void *pv, ULONG cb, ULONG *pcbRead) override
    {
        if (FAILED(failure))
            return failure;
        const quint64 n = position >= quint64(bytes.size()) ? 0 : std::min<quint64>(cb, bytes.size() - position);
        memcpy(pv, bytes.constData() + position, n);
        position += n;
        *pcbRead = ULONG(n);
        return n < cb ? S_FALSE : S_OK;
    }
    HRESULT Write(const void *pv, ULONG cb, ULONG *pcbWritten) override
    {
        if (FAILED(failure))
            return failure;
        if (position + cb > quint64(bytes.size()))
            bytes.resize(int(position + cb));
        memcpy(bytes.data() + position, pv, cb);
        position += cb;
        *pcbWritten = cb;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER *newPosition) override
    {
        if (FAILED(failure))
            return failure;
        const qint64 base = origin == STREAM_SEEK_SET ? 0 : origin == STREAM_SEEK_CUR ? qint64(position) : bytes.size();
        if (base + move.QuadPart < 0)
            return STG_E_INVALIDFUNCTION;
        position = quint64(base + move.QuadPart);
        if (newPosition)
            newPosition->QuadPart = position;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER size) override
    {
        if (FAILED(failure))
            return failure;
        if (size.QuadPart > 0x7FFFFFFF)
            return STG_E_MEDIUMFULL;
        bytes.resize(int(size.QuadPart));
        return S_OK;
    }
    HRESULT CopyTo(IStream *, ULARGE_INTEGER, ULARGE_INTEGER *, ULARGE_INTEGER *) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return E_NOTIMPL; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG *, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream **) override { return E_NOTIMPL; }
};
