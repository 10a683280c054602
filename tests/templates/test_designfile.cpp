// Template files: the header written with the lowest schema word and read by a decoder of our own
// layout description, hand-made headers read back, invalid files, the storage of every location
// kind, and the fallback to reading.
#include "templatetest.h"

#include "foundation/errors/myexception.h"
#include "platform/com/comerror.h"
#include "templates/designfile.h"

#include <QResource>

#include <sys/stat.h>

namespace {

using namespace templatetest;

// Headers reach the reader by two routes: written by WriteDesignHeader from sample, or given byte
// by byte to fileWithHeader. The second can hold headers the writer would not produce, such as one
// with a wrong marker.
class DesignFile : public TemplateTest {
protected:
    // A new compound file holding only "@Header" with the given bytes.
    QString fileWithHeader(const QString &name, const QByteArray &header)
    {
        return MakeByGsf(name, {{QStringLiteral("@Header"), header}});
    }

    static CDesignHeader readHeader(const QString &file, bool throwIfInvalid)
    {
        // Opening is strict whatever throwIfInvalid says: a file that is no compound file raises
        // here, so ReadDesignHeader is not handed a null storage. The flag decides only about the
        // header. The storage is released on return, after the header has been read out.
        const ComPtr<IStorage> storage = OpenDesignStorage(CDesignLocation(CString(file)), false, true);
        return ReadDesignHeader(storage.get(), throwIfInvalid);
    }

    static CDesignHeader sample()
    {
        CDesignHeader header;
        header.type = 5;
        header.flags = CDesignHeader::FlagOrientationVersions | CDesignHeader::FlagComponent;
        GuidFromString(QStringLiteral("{01020304-0506-0708-090A-0B0C0D0E0F10}"), header.identifier);
        header.saveCounter = 41;
        // Not plain ASCII, so this text is stored as UTF-16 while the key takes one byte a
        // character; one header thus covers both string forms. The four later texts are not set
        // here.
        header.description = CString(u"Gruppe \u00e9t\u00e9");
        header.key = "G10x8";
        return header;
    }
};

TEST_F(DesignFile, WrittenHeaderReadByAnIndependentDecoder)
{
    struct Case {
        const char *what;
        CString CDesignHeader::*field; // the one later text set, or none
        // The lowest schema word that carries the text: each later text adds 0x10 to 0100. The
        // last text needs 0140 even when the three before it are empty.
        const char *schema;
        int line; // where the decoder prints it
    } cases[] = {
        {"no later text", nullptr, "0100", -1},
        {"price code", &CDesignHeader::priceCode, "0110", 6},
        {"size code", &CDesignHeader::sizeCode, "0120", 7},
        {"item tags", &CDesignHeader::itemTags, "0130", 8},
        {"default item only", &CDesignHeader::defaultItem, "0140", 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = path(QStringLiteral("h.tgt"));
        CDesignHeader header = sample();
        if (c.field)
            header.*(c.field) = "later";
        {
            // The inner block releases the storage before Python opens the file. The same path
            // serves each case, so CreateDesignFile has to replace what is there.
            const ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(file)));
            WriteDesignHeader(storage.get(), header);
        }
        const QStringList lines = QString::fromUtf8(Python(kHeaderDecoder, {file})).split(u'\n');
        ASSERT_GE(lines.size(), 11);
        EXPECT_EQ(lines[0], "@kqt@");
        EXPECT_EQ(lines[1], QStringLiteral("%1 5 11").arg(c.schema));
        EXPECT_EQ(lines[2], "01020304-0506-0708-090a0b0c0d0e0f10");
        EXPECT_EQ(lines[3], "41");
        EXPECT_EQ(lines[4], header.description.qstring());
        EXPECT_EQ(lines[5], "G10x8");
        for (int line = 6; line < 10; ++line)
            EXPECT_EQ(lines[line], line == c.line ? "later" : "") << line;
        // All six strings are written whatever the schema: the decoder leaves behind the empty
        // ones (a byte each) that the schema does not carry.
        EXPECT_EQ(lines[10], QString::number(c.field ? 9 - c.line : 4));

        const CDesignHeader back = readHeader(file, true);
        EXPECT_EQ(back.type, 5);
        EXPECT_EQ(back.flags, 0x11u);
        EXPECT_EQ(back.identifier, header.identifier);
        EXPECT_EQ(back.saveCounter, 41u);
        EXPECT_EQ(back.description, header.description);
        EXPECT_EQ(back.priceCode, header.priceCode);
        EXPECT_EQ(back.sizeCode, header.sizeCode);
        EXPECT_EQ(back.itemTags, header.itemTags);
        EXPECT_EQ(back.defaultItem, header.defaultItem);
    }
}

TEST_F(DesignFile, RewritingAShorterHeaderLeavesNoOldTail)
{
    const QString file = path(QStringLiteral("tail.tgt"));
    const ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(file)));
    CDesignHeader header = sample();
    // 200 characters make the first stream at least 200 bytes long, against 69 expected after the
    // second write, so a stream that was not cut shows in its size.
    header.defaultItem = CString(QString(200, u'x'));
    WriteDesignHeader(storage.get(), header);
    header.defaultItem = CString();
    WriteDesignHeader(storage.get(), header);
    ComPtr<IStream> stream;
    ASSERT_EQ(storage->OpenStream(u"@Header", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put()), S_OK);
    STATSTG stat;
    ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    // 35 fixed bytes, "Gruppe été" as UTF-16 (marker 3, length 1, 20 bytes), "G10x8" (6) and four
    // empty strings.
    EXPECT_EQ(stat.cbSize.QuadPart, 35u + 24 + 6 + 4);
}

TEST_F(DesignFile, HandMadeHeaders)
{
    const QStringList six{"Desc", "Key", "Price", "Size", "Tags", "Item"};
    struct Case {
        const char *what;
        QByteArray bytes;
        int type;      // -1: invalid
        // Apart from the cut stream, the bytes hold all six texts, and the schema word decides how
        // many are read. A last byte beyond the known words, as in 01FF, is accepted and gives all
        // six, but 0250 is refused.
        int textsRead; // of the six
    } cases[] = {
        {"schema 0100 reads two texts", PackedHeader("0100", 4, 1, 9, six), 4, 2},
        {"schema 0120 reads four", PackedHeader("0120", 4, 1, 9, six), 4, 4},
        {"schema 01FF reads all six", PackedHeader("01FF", 4, 1, 9, six), 4, 6},
        {"schema 0250 is invalid", PackedHeader("0250", 4, 1, 9, six), -1, 0},
        {"a wrong fifth marker byte", PackedHeader("0100", 4, 1, 9, six, "@kqtX"), -1, 0},
        {"a 6-byte stream", PackedHeader("0100", 4, 1, 9, six).left(6), -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // &c - cases is the index of the case, which gives each its own file, "0.tgt" to "5.tgt".
        // It works only because c is a reference into the array.
        const QString file = fileWithHeader(QStringLiteral("%1.tgt").arg(&c - cases), c.bytes);
        // Without throwIfInvalid an invalid header is reported by type -1 alone; the same file is
        // read again below with the flag on to see the exception.
        const CDesignHeader header = readHeader(file, false);
        EXPECT_EQ(header.type, c.type);
        if (c.type == -1) {
            try {
                readHeader(file, true);
                ADD_FAILURE() << "no exception";
            } catch (const CMyException &e) {
                EXPECT_EQ(e.GetResult(), E_FILE_INVALID);
                EXPECT_TRUE(QByteArray(e.what()).startsWith("E_FILE_INVALID designfile(")) << e.what();
            }
            continue;
        }
        EXPECT_EQ(header.flags, 1u);
        EXPECT_EQ(header.saveCounter, 9u);
        EXPECT_EQ(header.identifier.Data1, 0x11223344u);
        EXPECT_EQ(header.identifier.Data2, 0x5566);
        EXPECT_EQ(header.identifier.Data4[7], 7);
        const CString texts[] = {header.description, header.key,      header.priceCode,
                                 header.sizeCode,    header.itemTags, header.defaultItem};
        // Texts past the schema's count must be empty although they are in the stream: with 0120,
        // "Tags" and "Item" are there but not returned.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(texts[i], i < c.textsRead ? CString(six[i]) : CString()) << i;
    }
}

TEST_F(DesignFile, FilesThatAreNoTemplates)
{
    // A compound file without "@Header": the reader raises its HRESULT whatever it was asked.
    const QString noHeader = MakeByGsf(QStringLiteral("noheader.tgt"), {{QStringLiteral("@Attributes"), "\x00\x01"}});
    for (bool throwIfInvalid : {false, true}) {
        try {
            readHeader(noHeader, throwIfInvalid);
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), STG_E_FILENOTFOUND);
        }
    }
    // A plain text file: no storage, or the invalid-file exception.
    const QString text = path(QStringLiteral("plain.tgt"));
    WriteFile(text, "just some text, not a compound file\n");
    // With the last argument false, a file of the wrong format gives a null pointer, for reading
    // and for writing alike.
    EXPECT_FALSE(OpenDesignStorage(CDesignLocation(CString(text)), false, false));
    EXPECT_FALSE(OpenDesignStorage(CDesignLocation(CString(text)), true, false));
    try {
        OpenDesignStorage(CDesignLocation(CString(text)), false, true);
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_FILE_INVALID);
    }
    // A missing file names its path.
    try {
        // Unlike a wrong format, a missing file raises even with the last argument false.
        OpenDesignStorage(CDesignLocation(CString(path(QStringLiteral("missing.tgt")))), false, false);
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), STG_E_FILENOTFOUND);
        EXPECT_NE(QString::fromUtf8(e.what()).indexOf("missing.tgt"), -1) << e.what();
    }
    // Kinds without a storage.
    for (int kind : {0, 5}) {
        CDesignLocation location;
        location.kind = kind;
        try {
            OpenDesignStorage(location, false, false);
            ADD_FAILURE() << "no exception for kind " << kind;
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_UNEXPECTED);
        }
    }
    // A null storage raises _com_error even though throwIfInvalid is false.
    EXPECT_THROW(ReadDesignHeader(nullptr, false), _com_error);
}

TEST_F(DesignFile, AReadOnlyFileOpenedForWritingIsRead)
{
    const QString file = path(QStringLiteral("ro.tgt"));
    {
        const ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(file)));
        WriteDesignHeader(storage.get(), sample());
    }
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0444), 0);
    // Root may write whatever the mode bits say, so the fallback to reading cannot be brought
    // about for such a user.
    if (QFileInfo(file).isWritable())
        GTEST_SKIP() << "file permissions do not bind this user";
    const ComPtr<IStorage> storage = OpenDesignStorage(CDesignLocation(CString(file)), true, true);
    ASSERT_TRUE(storage);
    STATSTG stat;
    ASSERT_EQ(storage->Stat(&stat, STATFLAG_NONAME), S_OK);
    // STGM_READ is 0, so a storage opened for reading shows only by the missing STGM_READWRITE
    // bit.
    EXPECT_EQ(stat.grfMode & STGM_READWRITE, 0u);
    EXPECT_EQ(ReadDesignHeader(storage.get(), true).saveCounter, 41u);
}

// Rows named by identifiers the source knows, the key passed as a value.
struct RecordingSource : DesignBlobSource {
    bool ReadBlob(const CString &table, const CString &column, const QByteArray &key, QByteArray &bytes) override
    {
        // Recorded before the check, so refused questions count too.
        asked.push_back({table, column, key});
        if (table != CString("Designs") || column != CString("Data") || key != stored.first)
            return false;
        bytes = stored.second;
        return true;
    }
    struct Asked {
        CString table, column;
        QByteArray key;
    };
    std::vector<Asked> asked;
    std::pair<QByteArray, QByteArray> stored;
};

TEST_F(DesignFile, EveryLocationKindGivesTheFilesHeader)
{
    const QString file = path(QStringLiteral("same.tgt"));
    {
        const ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(file)));
        WriteDesignHeader(storage.get(), sample());
    }
    // Read after the block above has released the storage, so the bytes are the finished file;
    // they then serve as the content for the memory and database locations.
    const QByteArray bytes = ReadFile(file);
    const QString rcc = path(QStringLiteral("t.rcc"));
    // Prefix and alias make the resource path :/tgt/Group, which Resource("tgt", "Group") names
    // below. rcc finds same.tgt relative to the folder of the .qrc file.
    WriteFile(path(QStringLiteral("t.qrc")),
              "<RCC><qresource prefix=\"/tgt\"><file alias=\"Group\">same.tgt</file></qresource></RCC>");
    storagetest::Run(QStringLiteral("/usr/lib/qt5/bin/rcc"),
                     {QStringLiteral("-binary"), path(QStringLiteral("t.qrc")), QStringLiteral("-o"), rcc});
    ASSERT_TRUE(QResource::registerResource(rcc));

    RecordingSource source;
    // Holds umlauts, a quote and a semicolon: text that would change a statement if it were pasted
    // into one, and whose bytes depend on the encoding.
    const QByteArray key = QStringLiteral("Grüße'; DROP TABLE Designs; --").toUtf8();
    source.stored = {key, bytes};
    const CDesignLocation locations[] = {
        CDesignLocation(CString(file)),
        CDesignLocation::Bytes(bytes),
        CDesignLocation::Resource("tgt", "Group"),
        CDesignLocation::Database(&source, "Designs", CString(QString::fromUtf8(key)), "Data"),
    };
    for (const CDesignLocation &location : locations) {
        SCOPED_TRACE(location.kind);
        const ComPtr<IStorage> storage = OpenDesignStorage(location, false, true);
        const CDesignHeader header = ReadDesignHeader(storage.get(), true);
        EXPECT_EQ(header.type, 5);
        EXPECT_EQ(header.description, sample().description);
        EXPECT_EQ(header.identifier, sample().identifier);
    }
    // Only the database location asks the source, and once. This has to come before the missing
    // cases, as the key "other" adds a further entry.
    ASSERT_EQ(source.asked.size(), 1u);
    EXPECT_EQ(source.asked[0].key, key) << "the key reaches the source as UTF-8 bytes, unchanged";

    // Each kind reports nothing found with the same result as a missing file, a null source
    // included. The resource case differs from the registered alias only in its first letter, so
    // names are case-sensitive.
    struct Missing {
        const char *what;
        CDesignLocation location;
    } missing[] = {
        {"no row", CDesignLocation::Database(&source, "Designs", "other", "Data")},
        {"no source", CDesignLocation::Database(nullptr, "Designs", "x", "Data")},
        {"no resource", CDesignLocation::Resource("tgt", "group")},
    };
    for (const Missing &m : missing) {
        SCOPED_TRACE(m.what);
        try {
            OpenDesignStorage(m.location, false, false);
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), STG_E_FILENOTFOUND);
        }
    }
    // The registration is global to the process, so it is taken back for later tests.
    QResource::unregisterResource(rcc);
}

} // namespace
