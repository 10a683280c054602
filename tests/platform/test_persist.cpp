/*
 * Saves small COM objects to streams and loads them back, checking both the bytes and the object
 * lifetimes. A saved record is a 16-byte class id followed by whatever the object's own Save
 * writes; loading reads the id, creates the registered class and hands it the rest of the stream.
 * The Note class supplies the object and counts its live instances, so that each test can end by
 * proving that no reference was left behind. The tests get their input from savedNote and feed it,
 * whole or damaged, to streamOver.
 */
#include "platform/com/persist.h"

#include "platform/com/comclasses.h"
#include "platform/com/globalmemory.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QtEndian>

#include <atomic>

namespace {

struct INote : IUnknown {
    TESSALIN_IID(INote, "{3C1F8A2E-5D7B-4E59-9A61-0C2B7E4D9F01}")
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
};

// The two ids differ only in the last byte, so a test can turn a saved record of the first class
// into one of the second by patching a single byte.
const CLSID kNoteClass{0x3C1F8A2E, 0x5D7B, 0x4E59, {0x9A, 0x61, 0x0C, 0x2B, 0x7E, 0x4D, 0x9F, 0x10}};
const CLSID kUnregisteredClass{0x3C1F8A2E, 0x5D7B, 0x4E59, {0x9A, 0x61, 0x0C, 0x2B, 0x7E, 0x4D, 0x9F, 0x11}};

// Number of Note objects alive; it goes up in the constructor and down in the destructor.
std::atomic<int> g_notes{0};

// A test object whose record is a uint32 count of UTF-16 units and the units.
class Note : public ComObject<IPersistStream, INote> {
public:
    Note() { ++g_notes; }
    ~Note() override { --g_notes; }
    // The temporary ComPtr gives up its reference when the statement ends. After a successful
    // QueryInterface the caller's reference keeps the object alive; after a failed one nothing
    // does, and the object is destroyed here.
    static HRESULT make(REFIID riid, void **ppv) { return ComPtr<Note>(new Note)->QueryInterface(riid, ppv); }

    QString text() const override { return m_text; }
    void setText(const QString &text) override { m_text = text; }

    HRESULT GetClassID(CLSID *pClassID) override
    {
        *pClassID = kNoteClass;
        return S_OK;
    }
    HRESULT IsDirty() override { return S_FALSE; }
    // Reads the count, then the units, and assigns m_text only when both have arrived, so a failed
    // load leaves the old text. A stream may report success for a short read, hence the comparison
    // of got with the size asked for.
    HRESULT Load(IStream *pStm) override
    {
        quint32 units = 0;
        ULONG got = 0;
        if (FAILED(pStm->Read(&units, 4, &got)) || got != 4)
            return STG_E_READFAULT;
        units = qFromLittleEndian(units);
        // The count comes from the stream, so it is bounded before it sizes the string: at most
        // 1000 units, or 2000 bytes.
        if (units > 1000)
            return HR_ERROR_INVALID_DATA;
        QString text(int(units), Qt::Uninitialized);
        if (FAILED(pStm->Read(text.data(), units * 2, &got)) || got != units * 2)
            return STG_E_READFAULT;
        m_text = text;
        return S_OK;
    }
    HRESULT Save(IStream *pStm, BOOL) override
    {
        const quint32 units = qToLittleEndian(quint32(m_text.size()));
        HRESULT hr = pStm->Write(&units, 4, nullptr);
        return SUCCEEDED(hr) ? pStm->Write(m_text.utf16(), ULONG(m_text.size() * 2), nullptr) : hr;
    }
    HRESULT GetSizeMax(ULARGE_INTEGER *pcbSize) override
    {
        // Covers only what Save writes, without the class id: five units give 4 + 2 * 5 = 14.
        pcbSize->QuadPart = 4 + 2 * quint64(m_text.size());
        return S_OK;
    }

private:
    QString m_text;
};

class Persist : public ::testing::Test {
protected:
    // CoCreateInstance and OleLoadFromStream find Note through this registration, so it has to
    // precede the first test.
    static void SetUpTestSuite() { RegisterComClass(kNoteClass, &Note::make); }
    // Runs after the test body's local ComPtrs are gone, so a count above zero means a reference
    // that was not released.
    void TearDown() override { EXPECT_EQ(g_notes.load(), 0) << "objects leaked"; }

    // The bytes OleSaveToStream writes for a note with the text, through a global-memory stream.
    static QByteArray savedNote(const QString &text)
    {
        ComPtr<INote> note;
        EXPECT_EQ(
            CoCreateInstance(kNoteClass, nullptr, CLSCTX_ALL, INote::iid(), reinterpret_cast<void **>(note.put())),
            S_OK);
        note->setText(text);
        ComPtr<IPersistStream> persist;
        EXPECT_EQ(note.query(persist), S_OK);
        ComPtr<IStream> stream;
        EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
        EXPECT_EQ(OleSaveToStream(persist.get(), stream.get()), S_OK);
        HGLOBAL h = nullptr;
        // The stream owns the block (TRUE above), so the handle is only borrowed: the bytes are
        // copied while the stream lives, and the handle is not freed here.
        GetHGlobalFromStream(stream.get(), &h);
        const QByteArray bytes(static_cast<const char *>(GlobalLock(h)), int(GlobalSize(h)));
        GlobalUnlock(h);
        return bytes;
    }

    // A stream over a new block holding the bytes, at position 0; the block goes with the stream.
    static ComPtr<IStream> streamOver(const QByteArray &bytes)
    {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, SIZE_T(bytes.size()));
        std::memcpy(GlobalLock(h), bytes.constData(), size_t(bytes.size()));
        GlobalUnlock(h);
        ComPtr<IStream> stream;
        EXPECT_EQ(CreateStreamOnHGlobal(h, TRUE, stream.put()), S_OK);
        return stream;
    }
};

TEST_F(Persist, SavedBytesReadByAnIndependentDecoder)
{
    const QByteArray bytes = savedNote(QStringLiteral("Grüße"));
    // Python's uuid reads the class id in the Windows byte order (bytes_le).
    QProcess python;
    python.start("/usr/bin/python3", {"-c", R"(
import sys, uuid, struct
data = bytes.fromhex(sys.argv[1])
clsid = uuid.UUID(bytes_le=data[:16])
(units,) = struct.unpack_from('<I', data, 16)
text = data[20:20 + 2 * units].decode('utf-16-le')
assert len(data) == 20 + 2 * units
print('{%s} %s' % (str(clsid).upper(), text))
)",
                                      QString::fromLatin1(bytes.toHex())});
    // The script's assert makes the exit code nonzero if the length is off. For this text the
    // record is 16 + 4 + 2 * 5 = 30 bytes.
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput().trimmed()),
              GuidToString(kNoteClass) + QStringLiteral(" Grüße"));
}

TEST_F(Persist, RoundTripThroughGlobalMemory)
{
    // The record is 16 + 4 + 2 * 6 = 32 bytes. The bytes added behind it show whether loading
    // reads too far.
    ComPtr<IStream> stream = streamOver(savedNote(QStringLiteral("a note")) + "tail");
    ComPtr<INote> loaded;
    ASSERT_EQ(OleLoadFromStream(stream.get(), INote::iid(), reinterpret_cast<void **>(loaded.put())), S_OK);
    EXPECT_EQ(loaded->text(), "a note");
    // The stream stands just after the record.
    char tail[8] = {};
    ULONG got = 0;
    stream->Read(tail, sizeof tail, &got);
    EXPECT_EQ(QByteArray(tail, int(got)), "tail");
}

TEST_F(Persist, FailuresLeaveNoObject)
{
    const QByteArray saved = savedNote(QStringLiteral("text"));
    QByteArray unregistered = saved;
    unregistered[15] = char(0x11); // the last byte of the class id: kUnregisteredClass
    // The full record is 16 + 4 + 2 * 4 = 28 bytes. The cuts leave 0 or 8 bytes, too few for the
    // class id, then 16, where the count is missing, then 27, where the text lacks its last byte.
    // In those last two the id is complete, so a Note is created before its Load fails and has to
    // be released again.
    struct Case {
        const char *what;
        QByteArray bytes;
        IID iid;
        HRESULT hr;
    } cases[] = {
        {"empty", QByteArray(), INote::iid(), STG_E_READFAULT},
        {"half a class id", saved.left(8), INote::iid(), STG_E_READFAULT},
        {"class id only", saved.left(16), INote::iid(), STG_E_READFAULT},
        {"record cut short", saved.left(saved.size() - 1), INote::iid(), STG_E_READFAULT},
        {"unregistered class", unregistered, INote::iid(), REGDB_E_CLASSNOTREG},
        {"missing interface", saved, IStream::iid(), E_NOINTERFACE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<IStream> stream = streamOver(c.bytes);
        // Starts out non-null, so the check below proves that a failed load clears the pointer.
        void *object = reinterpret_cast<void *>(1);
        EXPECT_EQ(OleLoadFromStream(stream.get(), c.iid, &object), c.hr);
        EXPECT_EQ(object, nullptr);
        EXPECT_EQ(g_notes.load(), 0);
    }
    EXPECT_NE(kUnregisteredClass, kNoteClass);
}

TEST_F(Persist, ClassIdAndNullArguments)
{
    ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()), S_OK);
    EXPECT_EQ(WriteClassStm(stream.get(), kNoteClass), S_OK);
    // Writing left the position behind the id; reading needs it back at the start.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    CLSID read;
    EXPECT_EQ(ReadClassStm(stream.get(), &read), S_OK);
    EXPECT_EQ(read, kNoteClass);
    EXPECT_EQ(OleSaveToStream(nullptr, stream.get()), E_INVALIDARG);
    EXPECT_EQ(OleLoadFromStream(stream.get(), INote::iid(), nullptr), E_INVALIDARG);
}

} // namespace
