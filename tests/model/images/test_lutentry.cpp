/*
 * Checks how a LUTEntry makes, shares, applies, shows and stores its table. Fake COM objects stand
 * in for the picture and the editor: they record what the entry hands over and answer a chosen
 * HRESULT, so a test can see both the calls and the errors raised. For storage, entries are either
 * written with WriteLUTEntry or built byte by byte with storedEntry and classBytes, then given to
 * ReadLUTEntry. An archive that was just written has to be moved back to position 0 before it is
 * read. The tests build their own entries and archives and don't depend on each other's order.
 */
#include "model/images/lutentry.h"

#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmaplut.h"
#include "platform/com/comclasses.h"
#include "model/objectid.h"
#include "platform/com/comerror.h"
#include "platform/com/guid.h"
#include "tests/model/images/luttesting.h"
#include "tests/model/recordtesting.h"

#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

namespace {

using LutEntry = LutEntryTest;

// A picture that offers IBitmapLut and keeps a copy of each table it is given.
class FakePicture : public ComObject<IBitmapLut> {
public:
    explicit FakePicture(HRESULT answer = S_OK) : m_answer(answer) {}
    HRESULT ApplyTable(VARIANT table) override
    {
        // The table is recorded before the answer is returned, so even a refusing picture shows
        // what it was given.
        received.push_back(TableValueOf(table));
        return m_answer;
    }
    std::vector<TableValue> received;

private:
    HRESULT m_answer;
};

// A picture without IBitmapLut.
class PlainPicture : public ComObject<IBitmapLut> {
public:
    // Refuses just the one interface and leaves the others to the base class. The out pointer is
    // set to null on refusal, as COM requires, so a caller never sees a stale pointer.
    HRESULT QueryInterface(REFIID riid, void **ppv) override
    {
        if (riid == IBitmapLut::iid()) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(riid, ppv);
    }
    HRESULT ApplyTable(VARIANT) override
    {
        // Reached only if the entry calls the interface without asking for it through
        // QueryInterface.
        ADD_FAILURE() << "a picture without the interface was given a table";
        return S_OK;
    }
};

// The entry must already hold a table, because Lut is used without a check. EXPECT_EQ is used
// since the fatal ASSERT macros can't be used in a function that returns a value; if GetKind
// fails, the test is marked failed and the result is whatever kind holds, at first 0.
LONG kindOf(const LUTEntry &entry)
{
    LONG kind = 0;
    EXPECT_EQ(entry.Lut->GetKind(&kind), S_OK);
    return kind;
}

// A stored entry made by hand: the frame around `persisted`, the bytes of the table object.
QByteArray storedEntry(const CString &id, const CString &name, const QByteArray &persisted)
{
    ArchiveMemory ar(4000);
    WriteId(ar, id);
    ar.WriteString(name);
    ar.WriteByte(BYTE(42));
    // The count covers the class id as well as the object's own data: 16 bytes of id and a 9 byte
    // record give 25. A reader can use it to find the end of the entry without understanding the
    // record.
    ar.WriteDword(DWORD(persisted.size()));
    ar.Write(persisted.constData(), ULONG(persisted.size()));
    // The bytes are copied out, because the archive and its buffer end with this function.
    return QByteArray(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
}

// A class id in the Windows GUID byte order.
QByteArray classBytes(const GUID &clsid)
{
    // The first three fields are stored low byte first and the last eight bytes as they stand. So
    // 01234567-89AB-CDEF-0123-456789ABCDEF becomes 67 45 23 01 AB 89 EF CD 01 23 45 67 89 AB CD
    // EF.
    QByteArray out(16, '\0');
    qToLittleEndian<quint32>(clsid.Data1, out.data());
    qToLittleEndian<quint16>(clsid.Data2, out.data() + 4);
    qToLittleEndian<quint16>(clsid.Data3, out.data() + 6);
    std::copy(clsid.Data4, clsid.Data4 + 8, out.data() + 8);
    return out;
}

} // namespace

TEST_F(LutEntry, GetLutMakesATableOfTheEntrysKindOnce)
{
    LUTEntry empty;
    EXPECT_FALSE(empty.IsSet());
    EXPECT_TRUE(empty.Id.IsEmpty() && empty.Name.IsEmpty());
    EXPECT_EQ(empty.Output, 0);
    for (BYTE output : {BYTE(0), BYTE(1)}) {
        SCOPED_TRACE(int(output));
        LUTEntry entry;
        entry.Output = output;
        const ComPtr<ILut> lut = entry.GetLut();
        ASSERT_TRUE(lut);
        EXPECT_TRUE(entry.IsSet());
        // The second call has to return the same object: the table is made on first use and then
        // kept in the entry.
        EXPECT_EQ(entry.GetLut(), lut);
        EXPECT_EQ(kindOf(entry), output ? LUT_KIND_OUTPUT : LUT_KIND_INPUT);
    }
}

// Setting the kind before there is a table only records it in Output, and GetLut uses it later.
// Once a table exists, its kind is changed in place rather than the table being replaced, which is
// why the copy sees the change too.
TEST_F(LutEntry, SetInputAndSetOutputSetTheKindOfTheTable)
{
    LUTEntry entry;
    entry.SetOutput();
    EXPECT_EQ(entry.Output, 1);
    EXPECT_FALSE(entry.IsSet()); // no table is made for it
    entry.GetLut();
    EXPECT_EQ(kindOf(entry), LUT_KIND_OUTPUT);
    const LUTEntry copy = entry;
    entry.SetInput();
    EXPECT_EQ(entry.Output, 0);
    EXPECT_EQ(kindOf(entry), LUT_KIND_INPUT);
    EXPECT_EQ(kindOf(copy), LUT_KIND_INPUT); // a copy shares the table object
    EXPECT_EQ(copy.Lut, entry.Lut);
}

TEST_F(LutEntry, GetTableIsTheTablesOrNothing)
{
    LUTEntry empty;
    // Starts out filled, so that a GetTable that merely left its argument alone would be noticed.
    Variant filled(int32_t(7));
    empty.GetTable(&filled);
    EXPECT_EQ(filled.vt, VT_EMPTY);

    const LUTEntry entry = entryWithTable(u"id", u"warm");
    Variant direct;
    ASSERT_EQ(entry.Lut->GetTable(&direct), S_OK);
    Variant viaEntry(CString(u"old contents"));
    entry.GetTable(&viaEntry);
    EXPECT_EQ(TableValueOf(viaEntry), TableValueOf(direct));
    // The bounds are pairs of lower and upper limit: 0 to 255 and 0 to 3, so 256 values in each of
    // 4 columns.
    EXPECT_EQ(TableValueOf(viaEntry).bounds, (std::vector<LONG>{0, 255, 0, 3}));
}

TEST_F(LutEntry, ApplyToHandsTheTableToThePicture)
{
    const LUTEntry entry = entryWithTable(u"id", u"warm");
    auto picture = MakeCom<FakePicture>();
    entry.ApplyTo(picture.get());
    ASSERT_EQ(picture->received.size(), 1u);
    EXPECT_EQ(picture->received[0], tableOf(entry));

    // Nothing happens for an empty entry, a null picture or one without the interface.
    LUTEntry().ApplyTo(picture.get());
    entry.ApplyTo(nullptr);
    entry.ApplyTo(MakeCom<PlainPicture>().get());
    // Still the one table from the first call, so none of the three calls above reached this
    // picture.
    EXPECT_EQ(picture->received.size(), 1u);

    // A failing application is raised.
    auto refusing = MakeCom<FakePicture>(E_INVALIDARG);
    try {
        entry.ApplyTo(refusing.get());
        ADD_FAILURE() << "no error raised";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
}

// A real picture gets from ApplyTo exactly what ApplyTable of GetTable's table gives it.
TEST_F(LutEntry, ApplyToOnAPictureEqualsApplyTableOfTheTable)
{
    QTemporaryDir dir;
    QImage levels(256, 3, QImage::Format_RGB888);
    // Red, green and blue each run through all 256 values in every row, so each table position is
    // used. For example, x = 200, y = 1 gives green (200 + 85) % 256 = 29 and blue (1400 + 40) %
    // 256 = 160.
    for (int y = 0; y < levels.height(); ++y)
        for (int x = 0; x < levels.width(); ++x)
            levels.setPixel(x, y, qRgb(x, (x + 85 * y) % 256, (x * 7 + 40 * y) % 256));
    const QString source = dir.filePath("levels.png");
    ASSERT_TRUE(levels.save(source));
    // Each call loads a new bitmap from the file, so the two ways of applying the table start from
    // equal pixels and neither works on the other's result.
    auto picture = [&] {
        ComPtr<IBitmap> bitmap;
        EXPECT_EQ(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                   reinterpret_cast<void **>(bitmap.put())),
                  S_OK);
        EXPECT_EQ(bitmap->LoadFile(source.toStdU16String().c_str(), 24), S_OK);
        return bitmap;
    };
    // Pixels are compared by way of a saved file. Each call needs its own name, and converting to
    // one format keeps a difference in pixel format from counting as a difference in the picture.
    auto pixels = [&](IBitmap *bitmap, const QString &name) {
        const QString path = dir.filePath(name);
        EXPECT_EQ(bitmap->SaveFile(path.toStdU16String().c_str(), 75, 24, 0), S_OK);
        return QImage(path).convertToFormat(QImage::Format_RGB888);
    };

    const LUTEntry entry = entryWithTable(u"id", u"warm");
    const ComPtr<IBitmap> byEntry = picture(), byTable = picture();
    entry.ApplyTo(byEntry.get());
    Variant table;
    entry.GetTable(&table);
    ComPtr<IBitmapLut> lut;
    ASSERT_EQ(byTable.query(lut), S_OK);
    ASSERT_EQ(lut->ApplyTable(table), S_OK);

    const QImage applied = pixels(byEntry.get(), "entry.png");
    EXPECT_EQ(applied, pixels(byTable.get(), "table.png"));
    EXPECT_NE(applied, levels.convertToFormat(QImage::Format_RGB888)); // the table changed something
}

TEST_F(LutEntry, StoredEntriesReadBackAndTheIndependentReadersAgree)
{
    const struct {
        const char *what;
        LUTEntry entry;
    } cases[] = {
        {"with a table", entryWithTable(u"Key22Characters_______", u"Warm \u00e9", 1)},
        {"without a table",
         [] {
             LUTEntry e;
             e.Id = u"AnotherKey____________";
             e.Name = u"none";
             return e;
         }()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveMemory ar(4000);
        WriteLUTEntry(ar, c.entry);
        const QJsonObject frame = frameOf(hexOf(ar));
        EXPECT_EQ(frame["id"].toString(), c.entry.Id.qstring());
        EXPECT_EQ(frame["name"].toString(), c.entry.Name.qstring());

        // Reading starts where the archive stands, which after writing is behind the entry.
        ar.Seek(0, STREAM_SEEK_SET);
        LUTEntry back;
        ReadLUTEntry(ar, back);
        EXPECT_EQ(ar.GetPosition(), ar.GetSize());
        EXPECT_EQ(back.Id, c.entry.Id);
        EXPECT_EQ(back.Name, c.entry.Name);
        EXPECT_EQ(back.IsSet(), c.entry.IsSet());
        // The entry with a table was written with its output kind, yet Output comes back as 0. The
        // kind survives in the table's own record, as kindOf(back) shows below.
        EXPECT_EQ(back.Output, 0); // not stored
        // Without a table there is no class id or record to compare, and the checks below would
        // use a null Lut.
        if (!c.entry.IsSet()) {
            EXPECT_EQ(frame["clsid"].toString(), QString());
            continue;
        }
        // Reading makes a new table object, equal in content but not shared with the entry that
        // was written.
        EXPECT_NE(back.Lut, c.entry.Lut);
        EXPECT_EQ(tableOf(back), tableOf(c.entry));
        EXPECT_EQ(kindOf(back), LUT_KIND_OUTPUT);
        EXPECT_EQ(frame["clsid"].toString(), GuidToString(CLSID_Lut));
        const QJsonObject record = recordOf(frame["data"].toString());
        EXPECT_EQ(record["kind"].toInt(), LUT_KIND_OUTPUT);
        const QJsonArray columns = record["table"].toArray();
        std::vector<BYTE> table;
        // Joining the columns one after the other gives the same order as the bytes of the table,
        // with the 256 values of a column side by side.
        for (const QJsonValue &column : columns) {
            for (const QJsonValue &v : column.toArray())
                table.push_back(BYTE(v.toInt()));
        }
        EXPECT_EQ(table, tableOf(c.entry).bytes);
    }
}

TEST_F(LutEntry, ReadingFailuresLeaveTheEntryAsItWas)
{
    const LUTEntry before = entryWithTable(u"kept", u"kept name");
    // The length 9 is given explicitly because the record contains a zero byte, where a plain C
    // string would end.
    const QByteArray damagedRecord = classBytes(CLSID_Lut) + QByteArray("HVZL\x01\x00\x01\x01\x21", 9);
    const GUID unknownClass = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};
    // The hand-written byte rows are an id (00 01 and an empty string), an empty name, the marker
    // 2A, which is 42, and a four byte count. In the first case the count is 7FFFFFFF, but only
    // three bytes follow.
    const struct {
        const char *what;
        QByteArray bytes;
        HRESULT hr; // S_OK: the exception's type is checked instead
        bool endOfFile;
    } cases[] = {
        {"count far past the end", Bytes("00 01 00 00 2A FF FF FF 7F 01 02 03"), S_OK, true},
        {"marker 43", Bytes("00 01 00 00 2B 00 00 00 00"), S_OK, false},
        {"bare id of version 2", Bytes("00 02 00 00 2A 00 00 00 00"), S_OK, false},
        {"damaged record", storedEntry(u"x", u"y", damagedRecord), HR_ERROR_INVALID_DATA, false},
        {"class not registered", storedEntry(u"x", u"y", classBytes(unknownClass) + "HVZL"), REGDB_E_CLASSNOTREG,
         false},
        {"class id cut short", storedEntry(u"x", u"y", classBytes(CLSID_Lut).left(10)), STG_E_READFAULT, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The copy shares its table with before, so comparing the Lut pointers below shows whether
        // a failed read replaced it.
        LUTEntry entry = before;
        QByteArray bytes = c.bytes;
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        try {
            ReadLUTEntry(ar, entry);
            ADD_FAILURE() << "no exception";
        } catch (const Archive::EndOfFile &) {
            EXPECT_TRUE(c.endOfFile);
        } catch (const Archive::BadSchema &) {
            EXPECT_FALSE(c.endOfFile);
            EXPECT_EQ(c.hr, S_OK);
        } catch (const Archive::Exception &e) {
            EXPECT_NE(c.hr, S_OK);
            EXPECT_NE(std::string(e.what()).find(_com_error(c.hr).ErrorMessage().qstring().toStdString()),
                      std::string::npos)
                << e.what();
            // Although the table object failed to load, the archive stands behind the counted
            // bytes, ready for a next entry.
            EXPECT_EQ(ar.GetPosition(), ar.GetSize()); // just after the entry
        }
        EXPECT_EQ(entry.Id, before.Id);
        EXPECT_EQ(entry.Name, before.Name);
        EXPECT_EQ(entry.Lut, before.Lut);
    }
}

TEST_F(LutEntry, ADamagedEntryBetweenTwoGoodOnesIsSkipped)
{
    ArchiveMemory ar(4000);
    WriteLUTEntry(ar, entryWithTable(u"first", u"one"));
    // The middle entry's record claims 33 points on its first curve.
    const QByteArray middle =
        storedEntry(u"second", u"two",
                    classBytes(CLSID_Lut) + QByteArray("HVZL\x01\x00\x01\x01\x21", 9) + QByteArray(2000, '\x05'));
    // This entry's count is 16 + 9 + 2000 = 2025. The filler leaves plenty of data after the wrong
    // point count, so the third entry is found only if the reader goes by the entry's count and
    // not by where the record's parsing stopped.
    ar.Write(middle.constData(), ULONG(middle.size()));
    const LUTEntry third = entryWithTable(u"third", u"three");
    WriteLUTEntry(ar, third);
    ar.Seek(0, STREAM_SEEK_SET);

    std::vector<LUTEntry> read;
    int dropped = 0;
    for (int n = 0; n < 3; ++n) {
        // A fresh entry for each round, added to the list only when its read succeeds. After an
        // exception the loop simply reads on from where the archive stands.
        LUTEntry entry;
        try {
            ReadLUTEntry(ar, entry);
            read.push_back(entry);
        } catch (const Archive::Exception &) {
            ++dropped;
        }
    }
    EXPECT_EQ(dropped, 1);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].Id, CString(u"first"));
    EXPECT_EQ(read[1].Id, CString(u"third"));
    EXPECT_EQ(tableOf(read[1]), tableOf(third));
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());
}

TEST_F(LutEntry, ATableOfTheWindowsProgramIsKeptByteForByte)
{
    // Same class, a payload of its own form: applied as the identity and written back unchanged.
    QByteArray payload;
    // The bytes begin 5, 18, 31, so the payload doesn't start with the HVZL that opens the records
    // used above.
    for (int i = 0; i < 1500; ++i)
        payload.append(char((i * 13 + 5) % 256));
    const QByteArray stored = storedEntry(u"WinKey________________", u"Windows", classBytes(CLSID_Lut) + payload);
    QByteArray bytes = stored;
    ArchiveMemory in(bytes.data(), ULONG(bytes.size()));
    LUTEntry entry;
    ReadLUTEntry(in, entry);
    ASSERT_TRUE(entry.IsSet());
    // The expected table is 4 columns of 0 to 255, 1024 bytes in all, in which each value maps to
    // itself.
    std::vector<BYTE> identity;
    for (int c = 0; c < 4; ++c) {
        for (int i = 0; i < 256; ++i)
            identity.push_back(BYTE(i));
    }
    EXPECT_EQ(tableOf(entry).bytes, identity);
    ArchiveMemory out(4000);
    WriteLUTEntry(out, entry);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out.GetData()), int(out.GetSize())), stored);
}

TEST_F(LutEntry, ATableThatCannotBeSavedIsWrittenAsNone)
{
    // A table object without IPersistStream.
    class Unsaveable : public ComObject<ILut> {
    public:
        HRESULT SetKind(LONG) override { return S_OK; }
        HRESULT GetKind(LONG *) override { return E_NOTIMPL; }
        HRESULT GetTable(VARIANT *) override { return E_NOTIMPL; }
    };
    LUTEntry entry;
    entry.Id = u"id";
    entry.Lut = MakeCom<Unsaveable>();
    ArchiveMemory ar(4000);
    WriteLUTEntry(ar, entry);
    // The id is 00 01 02 69 64, with 02 as the length of "id". Then come 00 for the empty name,
    // the marker 2A and a count of zero, so not even a class id is written, although the entry
    // holds a table.
    EXPECT_EQ(Hex(ar), "00 01 02 69 64 00 2A 00 00 00 00");
}

namespace {

// An editor that keeps what it is shown and answers a table of its own once "edited".
class FakeEditor : public ComObject<ILutEditor> {
public:
    HRESULT SetLut(ILut *lut) override
    {
        shown = lut;
        return answer;
    }
    HRESULT GetLut(ILut **lut) override
    {
        *lut = edited ? edited.get() : shown.get();
        // The caller receives a reference of its own to release, as COM requires of an interface
        // returned through an out parameter.
        if (*lut)
            (*lut)->AddRef();
        return answer;
    }
    ComPtr<ILut> shown;
    ComPtr<ILut> edited;
    HRESULT answer = S_OK;
};

} // namespace

TEST_F(LutEntry, ShowInEditorAndTakeFromEditor)
{
    auto editor = MakeCom<FakeEditor>();
    // An entry with a table hands over that table, and takes back the editor's.
    LUTEntry entry = entryWithTable(u"id", u"name");
    const ComPtr<ILut> own = entry.Lut;
    entry.ShowInEditor(editor.get());
    EXPECT_EQ(editor->shown, own);
    entry.TakeFromEditor(editor.get());
    // Nothing has been edited yet, so the fake returns the table it was shown and the entry ends
    // up with the same object.
    EXPECT_EQ(entry.Lut, own);
    editor->edited = entryWithTable(u"other", u"other").Lut;
    entry.TakeFromEditor(editor.get());
    EXPECT_EQ(entry.Lut, editor->edited);

    // An empty entry hands over a new table of its kind and stays empty.
    for (BYTE output : {BYTE(0), BYTE(1)}) {
        LUTEntry empty;
        empty.Output = output;
        editor->edited.reset();
        empty.ShowInEditor(editor.get());
        // Unlike GetLut, ShowInEditor doesn't keep the table it makes. The entry gets one only
        // through TakeFromEditor.
        EXPECT_FALSE(empty.IsSet());
        ASSERT_TRUE(editor->shown);
        LONG kind = 0;
        EXPECT_EQ(editor->shown->GetKind(&kind), S_OK);
        EXPECT_EQ(kind, output ? LUT_KIND_OUTPUT : LUT_KIND_INPUT);
    }

    // A failing editor raises its error.
    editor->answer = E_UNEXPECTED;
    EXPECT_THROW(entry.ShowInEditor(editor.get()), _com_error);
    EXPECT_THROW(entry.TakeFromEditor(editor.get()), _com_error);
}
