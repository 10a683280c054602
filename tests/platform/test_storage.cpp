// Compound files in direct mode: element operations, streams, names, sizes across the mini-stream
// cutoff, and round trips through files and memory.
#include "storagemodes.h"
#include "storagetesthelpers.h"

#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <map>
#include <vector>
#include <gtest/gtest.h>

using namespace storagetest;

namespace {

// Opens an existing file for reading and writing with no other opener admitted. Without
// STGM_CREATE it cannot replace the file, and without STGM_TRANSACTED the storage works in direct
// mode.
constexpr DWORD kOpenRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Runs its tests once per sector size, the parameter being the size handed to CreateFileStorage.
// Each run has a fixture and so a fresh directory of its own, which lets the tests share one
// default file name.
class StorageTest : public ::testing::TestWithParam<ULONG> {
protected:
    QString path(const QString &name = QStringLiteral("test.cfb")) const { return m_dir.filePath(name); }
    ComPtr<IStorage> create(const QString &name = QStringLiteral("test.cfb"))
    {
        return CreateFileStorage(path(name), kCreate, GetParam());
    }
    // Opens the file that create() made under the same name. Tests let go of the earlier root
    // first, so that what they read comes from the file and not from objects still in memory. A
    // failure to open is reported, but the test goes on with whatever root holds.
    ComPtr<IStorage> reopen(const QString &name = QStringLiteral("test.cfb"))
    {
        ComPtr<IStorage> root;
        EXPECT_EQ(OpenFileStorage(path(name), kOpenRW, root), S_OK);
        return root;
    }
    // Removed with its files when the fixture goes, after the storages and streams local to the
    // test body have been released.
    QTemporaryDir m_dir;
};

// The two sector sizes compound files use: 512 bytes in version 3 and 4096 in version 4.
INSTANTIATE_TEST_SUITE_P(SectorSizes, StorageTest, ::testing::Values(512u, 4096u));

TEST_P(StorageTest, StreamsOfEverySizeSurviveReopen)
{
    // Sizes on both sides of a boundary: 63 and 64 around a mini sector, 4095 and 4096 around the
    // cutoff, below which a stream lives in the mini stream. The largest, 3145745 bytes, fills
    // 6144 sectors of 512 bytes and puts 17 bytes in one more, so its chain spans many FAT
    // sectors.
    const QList<qint64> sizes{0, 1, 63, 64, 4095, 4096, 4097, 3 * 1024 * 1024 + 17};
    {
        auto root = create();
        auto sub = NewStorage(root.get(), QStringLiteral("sub"));
        // Two streams of one size get different second arguments to Pattern, i in the root and i +
        // 100 in the substorage, to tell a mix-up of the storages from a correct read.
        for (int i = 0; i < sizes.size(); ++i) {
            NewStream(root.get(), QStringLiteral("s%1").arg(sizes[i]), Pattern(sizes[i], i));
            NewStream(sub.get(), QStringLiteral("t%1").arg(sizes[i]), Pattern(sizes[i], i + 100));
        }
    }
    auto root = reopen();
    auto sub = SubStorage(root.get(), QStringLiteral("sub"));
    for (int i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(ReadStream(root.get(), QStringLiteral("s%1").arg(sizes[i])), Pattern(sizes[i], i)) << sizes[i];
        EXPECT_EQ(ReadStream(sub.get(), QStringLiteral("t%1").arg(sizes[i])), Pattern(sizes[i], i + 100));
    }
}

// Drives one open stream through growth and shrinkage. After each step it is compared with a plain
// byte array that underwent the same change, and once more after a reopen.
TEST_P(StorageTest, SetSizeAndWriteMoveDataAcrossTheCutoff)
{
    // size is the length of the stream after the step. A step through Write must not be smaller
    // than the stream already is: Write does not shorten a stream, so expected would end before
    // the bytes read back.
    struct Step {
        qint64 size;
        bool viaWrite;
    };
    // The sizes cross 4096 bytes in both directions: SetSize goes from 100 up to 5000 and down to
    // 4095, Write goes up to 4096, and later steps jump from 10 to 70000 and from 0 to 4097.
    const QList<Step> steps{{100, true}, {5000, false}, {4095, false}, {4096, true},
                            {10, false}, {70000, true}, {0, false},    {4097, true}};
    auto root = create();
    auto stream = NewStream(root.get(), QStringLiteral("s"), {});
    QByteArray expected;
    int seed = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(testing::Message() << "size " << step.size);
        if (step.viaWrite) {
            // Rewrites from the middle up to the new size after seeking back.
            const qint64 from = expected.size() / 2;
            // Going from 4095 to 4096 bytes, from is 2047 and tail has 2049 bytes, so the write
            // covers old bytes and adds one. The seed changes with each write to set new bytes
            // apart from old ones.
            const QByteArray tail = Pattern(step.size - from, ++seed);
            LARGE_INTEGER at;
            at.QuadPart = from;
            ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
            ASSERT_EQ(stream->Write(tail.constData(), ULONG(tail.size()), nullptr), S_OK);
            expected = expected.left(int(from)) + tail;
        } else {
            ULARGE_INTEGER size;
            size.QuadPart = ULONGLONG(step.size);
            ASSERT_EQ(stream->SetSize(size), S_OK);
            // With the last argument true, leftJustified cuts a longer array and pads a shorter
            // one. SetSize must therefore keep the leading bytes and show zeros where the stream
            // grew, as at 100 to 4999 in the second step.
            expected = expected.leftJustified(int(step.size), '\0', true);
        }
        ASSERT_EQ(ReadAll(stream.get()), expected) << step.size;
    }
    stream.reset();
    root.reset();
    root = reopen();
    EXPECT_EQ(ReadStream(root.get(), QStringLiteral("s")), expected);
}

TEST_P(StorageTest, ReadSeekAndWritePastTheEnd)
{
    auto root = create();
    auto stream = NewStream(root.get(), QStringLiteral("s"), "0123456789");
    char buf[32] = {};
    // Starts at a value no read into a 32-byte buffer can give, so the counts checked below must
    // have been set by Read.
    ULONG got = 99;
    LARGE_INTEGER at;
    at.QuadPart = -4;
    ULARGE_INTEGER pos;
    ASSERT_EQ(stream->Seek(at, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 6u);
    // The seek left 4 bytes before the end, and asking for 32 still succeeds with a short count.
    // At the end a read succeeds again with a count of 0, so a reading loop must stop on the count
    // and not on the result.
    EXPECT_EQ(stream->Read(buf, sizeof buf, &got), S_OK);
    EXPECT_EQ(QByteArray(buf, int(got)), "6789");
    EXPECT_EQ(stream->Read(buf, sizeof buf, &got), S_OK);
    EXPECT_EQ(got, 0u);
    at.QuadPart = -2;
    ASSERT_EQ(stream->Seek(at, STREAM_SEEK_CUR, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 8u);
    at.QuadPart = -100;
    EXPECT_EQ(stream->Seek(at, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
    at.QuadPart = 12;
    ASSERT_EQ(stream->Seek(at, STREAM_SEEK_SET, nullptr), S_OK);
    // Writing 2 bytes at position 12 of a 10-byte stream makes it 14 bytes long, and the gap at 10
    // and 11 must read as zeros.
    ASSERT_EQ(stream->Write("ab", 2, nullptr), S_OK);
    EXPECT_EQ(ReadAll(stream.get()), QByteArray("0123456789\0\0ab", 14));
    STATSTG st;
    ASSERT_EQ(stream->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(st.pwcsName, QStringLiteral("s"));
    EXPECT_EQ(st.type, STGTY_STREAM);
    EXPECT_EQ(st.cbSize.QuadPart, 14u);
}

TEST_P(StorageTest, StreamCopyToCopiesFromThePosition)
{
    auto root = create();
    auto from = NewStream(root.get(), QStringLiteral("from"), Pattern(9000, 1));
    auto to = NewStream(root.get(), QStringLiteral("to"), {});
    LARGE_INTEGER at;
    at.QuadPart = 1000;
    from->Seek(at, STREAM_SEEK_SET, nullptr);
    ULARGE_INTEGER cb, read, written;
    // Asks for far more than there is. The copy begins at 1000 and stops at the end of the 9000
    // bytes, so both counts are 8000.
    cb.QuadPart = 100000;
    ASSERT_EQ(from->CopyTo(to.get(), cb, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 8000u);
    EXPECT_EQ(written.QuadPart, 8000u);
    EXPECT_EQ(ReadAll(to.get()), Pattern(9000, 1).mid(1000));
}

TEST_P(StorageTest, ElementErrors)
{
    auto root = create();
    ComPtr<IStream> stream;
    ComPtr<IStorage> storage;
    EXPECT_EQ(root->OpenStream(u"missing", nullptr, kChild, 0, stream.put()), STG_E_FILENOTFOUND);
    EXPECT_EQ(root->OpenStorage(u"missing", nullptr, kChild, nullptr, 0, storage.put()), STG_E_FILENOTFOUND);
    EXPECT_EQ(root->DestroyElement(u"missing"), STG_E_FILENOTFOUND);
    EXPECT_EQ(root->RenameElement(u"missing", u"other"), STG_E_FILENOTFOUND);
    // The handles returned here are dropped at once. "a" and "b" are thus closed, and the errors
    // below come from their kind or name, not from an element being open already.
    NewStream(root.get(), QStringLiteral("a"), "x");
    NewStorage(root.get(), QStringLiteral("b"));
    // A stream is not found as a storage and the other way round.
    EXPECT_EQ(root->OpenStorage(u"a", nullptr, kChild, nullptr, 0, storage.put()), STG_E_FILENOTFOUND);
    EXPECT_EQ(root->OpenStream(u"b", nullptr, kChild, 0, stream.put()), STG_E_FILENOTFOUND);
    // Creating with kChild refuses a name in use, whereas NewStream replaces the element, as
    // CreateWithCreateFlagReplacesTheElement relies on.
    EXPECT_EQ(root->CreateStream(u"a", kChild, 0, 0, stream.put()), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root->RenameElement(u"a", u"B"), STG_E_ACCESSDENIED);
    for (const char16_t *bad : {u"", u"a/b", u"a\\b", u"a:b", u"a!b", u"0123456789012345678901234567890123"})
        EXPECT_EQ(root->CreateStream(bad, kChild, 0, 0, stream.put()), STG_E_INVALIDNAME);
    // 31 units is the longest name: with its terminating zero it fills the 64 bytes an entry has
    // for it.
    EXPECT_EQ(root->CreateStream(u"0123456789012345678901234567890", kChild, 0, 0, stream.put()), S_OK);
}

TEST_P(StorageTest, NamesCompareWithoutCase)
{
    auto root = create();
    NewStream(root.get(), QStringLiteral("Image-Ä"), "x");
    EXPECT_EQ(ReadStream(root.get(), QStringLiteral("IMAGE-ä")), "x");
    ComPtr<IStream> stream;
    EXPECT_EQ(root->CreateStream(u"image-ä", kChild, 0, 0, stream.put()), STG_E_FILEALREADYEXISTS);
    stream.reset();

    // A reopened file searches its stored tree: every name is found in any case, among siblings
    // of other lengths and spellings, and a name not held is not.
    for (int i = 0; i < 40; ++i)
        NewStream(root.get(), QStringLiteral("s%1").arg(i * 7), QByteArray::number(i));
    root.reset();
    root = reopen();
    EXPECT_EQ(ReadStream(root.get(), QStringLiteral("iMAGE-Ä")), "x");
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(ReadStream(root.get(), QStringLiteral("S%1").arg(i * 7)), QByteArray::number(i)) << i;
    // Near misses: 1 is not a multiple of 7, "s2800" extends the stored "s28", "Image-A" has a
    // plain A, "t0" differs in its first unit and "image-äx" is one unit longer.
    for (const char16_t *absent : {u"s1", u"s2800", u"Image-A", u"t0", u"image-äx"})
        EXPECT_EQ(root->OpenStream(absent, nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put()),
                  STG_E_FILENOTFOUND);
}

// Names of every length up to the longest an entry holds, ASCII or not, are listed, found in any case
// and renamed to as they were written, before and after a reopen.
TEST_P(StorageTest, NamesOfEveryLengthSurviveReopen)
{
    auto root = create();
    QStringList names;
    for (int length = 1; length <= 31; ++length) {
        QString name;
        // Odd lengths repeat a to z, even ones use U+00E0 to U+00F3. Each letter there has a
        // single upper-case letter, so toUpper in the check keeps the length. The range stops
        // before U+00F7, which has no case.
        for (int i = 0; i < length; ++i)
            name += QChar(length % 2 ? u'a' + char16_t(i % 26) : u'\u00E0' + char16_t(i % 20));
        names << name;
    }
    for (const QString &name : names)
        NewStream(root.get(), name, name.toUtf8());
    // Takes the longest name, 31 units, through one of 9 units and back. The expected list stays
    // the same while the entry's name has been shortened and filled again.
    ASSERT_EQ(root->RenameElement(U(names.last()).c_str(), u"renamed-\u00C9"), S_OK);
    ASSERT_EQ(root->RenameElement(u"renamed-\u00C9", U(names.last()).c_str()), S_OK);
    const auto check = [&](IStorage *storage) {
        QStringList listed;
        ComPtr<IEnumSTATSTG> e;
        ASSERT_EQ(storage->EnumElements(0, nullptr, 0, e.put()), S_OK);
        STATSTG st;
        ULONG got = 0;
        while (e->Next(1, &st, &got) == S_OK)
            listed << QString(st.pwcsName);
        EXPECT_EQ(listed, names); // shorter names first, and one name per length
        for (const QString &name : names)
            EXPECT_EQ(ReadStream(storage, name.toUpper()), name.toUtf8()) << name.toStdString();
    };
    check(root.get());
    root.reset();
    root = reopen();
    check(root.get());
}

// Elements of like storages bear the same names, and some names differ only inside (same length,
// same first and last units): after a reopen each storage lists its own names, and renaming an
// element in one storage leaves the like-named elements of the others as they were.
TEST_P(StorageTest, LikeNamesInManyStoragesStayTheirs)
{
    constexpr int kStorages = 40;
    const QStringList shared{QStringLiteral("@Bitmap-Final"), QStringLiteral("@Bitmap-Draft")};
    // For i = 17 the names added are "x7y" and "x71y", for i = 27 "x7y" and "x72y". The first is
    // common to four storages, and the second differs between those four in one inner unit.
    const auto ownNames = [&](int i) {
        return shared +
               QStringList{QStringLiteral("x%1y").arg(i % 10), QStringLiteral("x%1%2y").arg(i % 10).arg(i / 10)};
    };
    // Sorts as strings, because a storage lists shorter names first. The loop tests e itself,
    // since a lambda that returns a value cannot use ASSERT to stop after a failed EnumElements.
    const auto listed = [](IStorage *storage) {
        QStringList names;
        ComPtr<IEnumSTATSTG> e;
        EXPECT_EQ(storage->EnumElements(0, nullptr, 0, e.put()), S_OK);
        STATSTG st;
        ULONG got = 0;
        while (e && e->Next(1, &st, &got) == S_OK)
            names << QString(st.pwcsName);
        names.sort();
        return names;
    };
    {
        auto root = create();
        for (int i = 0; i < kStorages; ++i) {
            auto sub = NewStorage(root.get(), QString::number(i));
            // Each stream holds its name followed by the number of its storage, so a read that
            // lands in a like-named stream elsewhere gives other bytes.
            for (const QString &name : ownNames(i))
                NewStream(sub.get(), name, (name + QString::number(i)).toUtf8());
        }
    }
    // renamedIn is the number of the storage where "@Bitmap-Final" has become "@Bitmap-Other", or
    // -1 when there is none.
    const auto check = [&](IStorage *root, int renamedIn) {
        for (int i = 0; i < kStorages; ++i) {
            SCOPED_TRACE(i);
            auto sub = SubStorage(root, QString::number(i));
            QStringList expected = ownNames(i);
            if (i == renamedIn)
                expected[0] = QStringLiteral("@Bitmap-Other");
            expected.sort();
            EXPECT_EQ(listed(sub.get()), expected);
            for (const QString &name : ownNames(i))
                if (i != renamedIn || name != shared[0])
                    EXPECT_EQ(ReadStream(sub.get(), name), (name + QString::number(i)).toUtf8());
        }
    };
    auto root = reopen();
    check(root.get(), -1);
    {
        // The block releases storage 7 before check opens it again, as a second open of an element
        // in use is refused.
        auto sub = SubStorage(root.get(), QStringLiteral("7"));
        ASSERT_EQ(sub->RenameElement(u"@Bitmap-Final", u"@Bitmap-Other"), S_OK);
    }
    check(root.get(), 7);
    root.reset();
    root = reopen();
    check(root.get(), 7);
}

// Many renames, creations and removals leave many names given up: each element still lists and is
// found under its latest name, its bytes its own, before and after a reopen.
TEST_P(StorageTest, NamesStayTheirsThroughManyRenames)
{
    auto root = create();
    constexpr int kElements = 120;
    QStringList names;
    for (int i = 0; i < kElements; ++i) {
        names << QStringLiteral("s%1").arg(i);
        NewStream(root.get(), names.last(), QByteArray::number(i));
    }
    for (int round = 1; round <= 30; ++round)
        for (int i = 0; i < kElements; ++i) {
            // Round and element number are both part of the name, so a rename cannot meet a name
            // still in use. 30 rounds over 120 elements make 3600 renames.
            const QString to = QStringLiteral("r%1-\u00E9l\u00E9ment-%2").arg(round).arg(i);
            ASSERT_EQ(root->RenameElement(U(names[i]).c_str(), U(to).c_str()), S_OK) << round << " " << i;
            names[i] = to;
        }
    std::map<QString, QByteArray> expected;
    for (int i = 0; i < kElements; ++i) {
        // 40 of the 120 elements give way to new streams while the other 80 keep the bytes written
        // before the first rename. The total stays at 120.
        if (i % 3 == 0) {
            ASSERT_EQ(root->DestroyElement(U(names[i]).c_str()), S_OK);
            const QString added = QStringLiteral("new-%1").arg(i);
            NewStream(root.get(), added, "new");
            expected[added] = "new";
        } else {
            expected[names[i]] = QByteArray::number(i);
        }
    }
    const auto check = [&](IStorage *storage) {
        // Comparing maps leaves out the order of listing, which goes by length first and so
        // differs from the order of QString keys.
        std::map<QString, QByteArray> listed;
        ComPtr<IEnumSTATSTG> e;
        ASSERT_EQ(storage->EnumElements(0, nullptr, 0, e.put()), S_OK);
        STATSTG st;
        ULONG got = 0;
        while (e->Next(1, &st, &got) == S_OK) {
            const QString name(st.pwcsName);
            listed[name] = ReadStream(storage, name.toUpper());
        }
        EXPECT_EQ(listed, expected);
    };
    check(root.get());
    root.reset();
    root = reopen();
    check(root.get());
}

TEST_P(StorageTest, CreateWithCreateFlagReplacesTheElement)
{
    auto root = create();
    auto sub = NewStorage(root.get(), QStringLiteral("x"));
    NewStream(sub.get(), QStringLiteral("inner"), Pattern(5000, 1));
    sub.reset();
    // The storage "x" gives way to a stream, although the kind differs and the name is in another
    // case. The new element is empty and bears the new spelling.
    auto stream = NewStream(root.get(), QStringLiteral("X"), {});
    STATSTG st;
    stream->Stat(&st, STATFLAG_DEFAULT);
    EXPECT_EQ(st.cbSize.QuadPart, 0u);
    EXPECT_EQ(st.pwcsName, QStringLiteral("X"));
    stream.reset();

    // The same kind: a stream loses its bytes, a storage its elements.
    NewStream(root.get(), QStringLiteral("data"), Pattern(9000, 2));
    NewStream(root.get(), QStringLiteral("DATA"), "new");
    sub = NewStorage(root.get(), QStringLiteral("folder"));
    NewStream(sub.get(), QStringLiteral("inner"), "x");
    sub.reset();
    NewStorage(root.get(), QStringLiteral("folder"));
    root.reset();
    root = reopen();
    EXPECT_EQ(ReadStream(root.get(), QStringLiteral("data")), "new");
    sub = SubStorage(root.get(), QStringLiteral("folder"));
    ComPtr<IStream> gone;
    EXPECT_EQ(sub->OpenStream(u"inner", nullptr, kChild, 0, gone.put()), STG_E_FILENOTFOUND);
}

TEST_P(StorageTest, DestroyIsRecursiveAndRevertsOpenHandles)
{
    auto root = create();
    // Handles to the three nested levels stay open across the destroy. The stream lies two levels
    // below the element destroyed, so reverting has to reach down the whole subtree.
    auto a = NewStorage(root.get(), QStringLiteral("a"));
    auto b = NewStorage(a.get(), QStringLiteral("b"));
    auto s = NewStream(b.get(), QStringLiteral("s"), Pattern(10000, 3));
    NewStream(root.get(), QStringLiteral("keep"), Pattern(100, 4));
    ASSERT_EQ(root->DestroyElement(u"A"), S_OK);
    char c;
    EXPECT_EQ(s->Read(&c, 1, nullptr), STG_E_REVERTED);
    EXPECT_EQ(b->CreateStream(u"t", kChild, 0, 0, s.put()), STG_E_REVERTED);
    ComPtr<IStorage> gone;
    EXPECT_EQ(root->OpenStorage(u"a", nullptr, kChild, nullptr, 0, gone.put()), STG_E_FILENOTFOUND);
    a.reset();
    b.reset();
    root.reset();
    root = reopen();
    EXPECT_EQ(root->OpenStorage(u"a", nullptr, kChild, nullptr, 0, gone.put()), STG_E_FILENOTFOUND);
    EXPECT_EQ(ReadStream(root.get(), QStringLiteral("keep")), Pattern(100, 4));
}

TEST_P(StorageTest, SecondOpenOfAnElementIsRefused)
{
    auto root = create();
    auto s = NewStream(root.get(), QStringLiteral("s"), "x");
    auto d = NewStorage(root.get(), QStringLiteral("d"));
    ComPtr<IStream> again;
    ComPtr<IStorage> againStorage;
    EXPECT_EQ(root->OpenStream(u"s", nullptr, kChild, 0, again.put()), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->OpenStorage(u"d", nullptr, kChild, nullptr, 0, againStorage.put()), STG_E_ACCESSDENIED);
    s.reset();
    EXPECT_EQ(root->OpenStream(u"s", nullptr, kChild, 0, again.put()), S_OK);
}

// A rename touches the name alone: the old one stops being found at once, and the 300 bytes are
// read under the new one after a reopen.
TEST_P(StorageTest, RenameKeepsContent)
{
    auto root = create();
    NewStream(root.get(), QStringLiteral("old"), Pattern(300, 1));
    ASSERT_EQ(root->RenameElement(u"old", u"new"), S_OK);
    ComPtr<IStream> s;
    EXPECT_EQ(root->OpenStream(u"old", nullptr, kChild, 0, s.put()), STG_E_FILENOTFOUND);
    root.reset();
    root = reopen();
    EXPECT_EQ(ReadStream(root.get(), QStringLiteral("new")), Pattern(300, 1));
}

TEST_P(StorageTest, MoveElementToCopiesDeeply)
{
    auto root = create();
    {
        // The block closes "a" and its contents before it serves as a source. With 6000 bytes "s"
        // lies in regular sectors, with 10 "t" lies in the mini stream, so the copy has to handle
        // both.
        auto a = NewStorage(root.get(), QStringLiteral("a"));
        auto b = NewStorage(a.get(), QStringLiteral("b"));
        NewStream(b.get(), QStringLiteral("s"), Pattern(6000, 1));
        NewStream(a.get(), QStringLiteral("t"), Pattern(10, 2));
    }
    auto target = NewStorage(root.get(), QStringLiteral("target"));
    ASSERT_EQ(root->MoveElementTo(u"a", target.get(), u"copy", STGMOVE_COPY), S_OK);
    // The copy is independent of the source.
    auto a = SubStorage(root.get(), QStringLiteral("a"));
    ASSERT_EQ(a->DestroyElement(u"t"), S_OK);
    a.reset();
    auto copy = SubStorage(target.get(), QStringLiteral("copy"));
    auto b = SubStorage(copy.get(), QStringLiteral("b"));
    EXPECT_EQ(ReadStream(b.get(), QStringLiteral("s")), Pattern(6000, 1));
    EXPECT_EQ(ReadStream(copy.get(), QStringLiteral("t")), Pattern(10, 2));
    // A storage may not be copied into itself.
    copy.reset();
    // Both handles into "copy" are let go, because it is the source of the move further down.
    b.reset();
    EXPECT_EQ(root->MoveElementTo(u"target", target.get(), u"loop", STGMOVE_COPY), STG_E_ACCESSDENIED);
    // Moving removes the source.
    ASSERT_EQ(target->MoveElementTo(u"copy", root.get(), u"moved", STGMOVE_MOVE), S_OK);
    ComPtr<IStorage> gone;
    EXPECT_EQ(target->OpenStorage(u"copy", nullptr, kChild, nullptr, 0, gone.put()), STG_E_FILENOTFOUND);
    auto moved = SubStorage(root.get(), QStringLiteral("moved"));
    EXPECT_EQ(ReadStream(moved.get(), QStringLiteral("t")), Pattern(10, 2));
}

TEST_P(StorageTest, CopyToAnotherFileIsDeepAndCompact)
{
    QByteArray big = Pattern(2 * 1024 * 1024, 9);
    auto root = create(QStringLiteral("src.cfb"));
    {
        CLSID clsid;
        clsid.Data1 = 0x12345678;
        root->SetClass(clsid);
        auto a = NewStorage(root.get(), QStringLiteral("a"));
        a->SetClass(clsid);
        NewStream(a.get(), QStringLiteral("big"), big);
        // Destroying this stream leaves 2 MiB of unused space in the source, which the size check
        // on the copy would notice if it were carried over.
        NewStream(a.get(), QStringLiteral("gone"), big);
        NewStream(root.get(), QStringLiteral("small"), Pattern(50, 1));
        ASSERT_EQ(a->DestroyElement(u"gone"), S_OK);
    }
    auto dest = create(QStringLiteral("dest.cfb"));
    NewStream(dest.get(), QStringLiteral("small"), Pattern(5000, 7)); // replaced by the copy
    ASSERT_EQ(root->CopyTo(0, nullptr, nullptr, dest.get()), S_OK);
    dest.reset();
    root.reset();
    // Allows 64 KiB beyond the 2 MiB of "big" for tables, directory and the replaced 5000 bytes.
    // Both storages are released first, so that the size measured is that of the finished file.
    EXPECT_LT(QFileInfo(path(QStringLiteral("dest.cfb"))).size(), big.size() + 64 * 1024);
    dest = reopen(QStringLiteral("dest.cfb"));
    STATSTG st;
    dest->Stat(&st, STATFLAG_NONAME);
    EXPECT_EQ(st.clsid.Data1, 0x12345678u);
    auto a = SubStorage(dest.get(), QStringLiteral("a"));
    a->Stat(&st, STATFLAG_DEFAULT);
    EXPECT_EQ(st.clsid.Data1, 0x12345678u);
    EXPECT_EQ(ReadStream(a.get(), QStringLiteral("big")), big);
    EXPECT_EQ(ReadStream(dest.get(), QStringLiteral("small")), Pattern(50, 1));
}

// Streams are copied whatever their sizes and however their sectors lie (written a piece of each
// in turn, so that their sectors interleave), between files of either sector size, to and from
// memory, and to another file system, where the kernel cannot copy file to file.
TEST_P(StorageTest, CopyToKeepsEveryStreamWhateverItsSectorsAndMedium)
{
    const std::vector<int> sizes{0, 1, 511, 4095, 4096, 4097, 8192, 3 * 4096 + 5, 200000};
    const auto name = [](size_t i) { return QStringLiteral("s%1").arg(i); };
    // The streams stay open together and each keeps its own position, so every write appends. A
    // last piece is what remains, 97 bytes for the stream of 4097, and the empty stream is not
    // written at all.
    const auto fill = [&](IStorage *root) {
        std::vector<ComPtr<IStream>> streams;
        for (size_t i = 0; i < sizes.size(); ++i)
            streams.push_back(NewStream(root, name(i), {}));
        constexpr int kPiece = 1000;
        for (int at = 0; at < *std::max_element(sizes.begin(), sizes.end()); at += kPiece)
            for (size_t i = 0; i < sizes.size(); ++i)
                if (at < sizes[i]) {
                    const QByteArray piece = Pattern(sizes[i], int(i)).mid(at, kPiece);
                    ASSERT_EQ(streams[i]->Write(piece.constData(), ULONG(piece.size()), nullptr), S_OK);
                }
    };
    const auto expectCopied = [&](IStorage *root) {
        for (size_t i = 0; i < sizes.size(); ++i)
            EXPECT_EQ(ReadStream(root, name(i)), Pattern(sizes[i], int(i))) << "size " << sizes[i];
    };
    // On Linux /dev/shm is a tmpfs mount. The test stops with a failure where no directory can be
    // made in it.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/cfbXXXXXX"));
    ASSERT_TRUE(elsewhere.isValid());
    auto memory = MakeCom<MemoryLockBytes>();
    const auto inMemory = [&] {
        ComPtr<IStorage> root;
        EXPECT_EQ(StgCreateDocfileOnILockBytes(memory.get(), kCreate, 0, root.put()), S_OK);
        return root;
    };
    const auto inFile = [](const QString &file, ULONG sectorSize) {
        // Captures by value, since the path passed in is gone by the time a case calls the
        // function. Creation waits until then, so that each case starts with new files.
        return [file, sectorSize] { return CreateFileStorage(file, kCreate, sectorSize); };
    };
    const struct {
        const char *what;
        std::function<ComPtr<IStorage>()> source, dest;
    } cases[] = {
        {"file to a file of 512-byte sectors", inFile(path(QStringLiteral("a.cfb")), GetParam()),
         inFile(path(QStringLiteral("b.cfb")), 512)},
        {"file to a file of 4096-byte sectors", inFile(path(QStringLiteral("a.cfb")), GetParam()),
         inFile(path(QStringLiteral("b.cfb")), 4096)},
        {"file to memory", inFile(path(QStringLiteral("a.cfb")), GetParam()), inMemory},
        {"memory to a file", inMemory, inFile(path(QStringLiteral("b.cfb")), GetParam())},
        {"file to another file system", inFile(path(QStringLiteral("a.cfb")), GetParam()),
         inFile(elsewhere.filePath(QStringLiteral("b.cfb")), GetParam())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share this memory, which may hold the file of an earlier one. The storages
        // over it were released when that round ended.
        memory->data.clear();
        auto source = c.source();
        fill(source.get());
        auto dest = c.dest();
        ASSERT_EQ(source->CopyTo(0, nullptr, nullptr, dest.get()), S_OK);
        ASSERT_EQ(dest->Commit(STGC_DEFAULT), S_OK);
        expectCopied(dest.get());
    }
}

TEST_P(StorageTest, EnumerationIsASnapshotInNameOrder)
{
    auto root = create();
    for (const QString &name : {QStringLiteral("bb"), QStringLiteral("a"), QStringLiteral("C"), QStringLiteral("ccc")})
        NewStream(root.get(), name, name.toUtf8());
    NewStorage(root.get(), QStringLiteral("d"));
    ComPtr<IEnumSTATSTG> e;
    ASSERT_EQ(root->EnumElements(0, nullptr, 0, e.put()), S_OK);
    QStringList seen;
    STATSTG st;
    ULONG got = 0;
    while (e->Next(1, &st, &got) == S_OK) {
        seen << st.pwcsName;
        EXPECT_EQ(st.type, st.pwcsName == QLatin1String("d") ? STGTY_STORAGE : STGTY_STREAM);
        // Removes the element just listed. The enumeration must still reach the next name, as it
        // works on the elements present when it was made.
        EXPECT_EQ(root->DestroyElement(U(st.pwcsName).c_str()), S_OK);
    }
    // Length decides first, then the letters without case: "a", "C" and "d" have one unit, "bb"
    // two and "ccc" three.
    EXPECT_EQ(seen, (QStringList{"a", "C", "d", "bb", "ccc"}));
    ASSERT_EQ(root->EnumElements(0, nullptr, 0, e.put()), S_OK);
    // S_FALSE marks the end and is a success code, so loops over Next compare with S_OK.
    EXPECT_EQ(e->Next(1, &st, &got), S_FALSE);
    EXPECT_EQ(got, 0u);
}

TEST_P(StorageTest, ManyEntriesStayIndexed)
{
    // 3000 streams, 50 storages and the root make 3051 entries, at 128 bytes each more than 760
    // directory sectors of 512 bytes.
    constexpr int kStorages = 50, kStreams = 60;
    {
        auto root = create();
        for (int i = 0; i < kStorages; ++i) {
            auto sub = NewStorage(root.get(), QStringLiteral("image %1").arg(i));
            for (int j = 0; j < kStreams; ++j)
                NewStream(sub.get(), QStringLiteral("part-%1").arg(j), QByteArray::number(i * 1000 + j));
        }
    }
    auto root = reopen();
    for (int i = kStorages - 1; i >= 0; i -= 7) {
        auto sub = SubStorage(root.get(), QStringLiteral("IMAGE %1").arg(i));
        for (int j = 0; j < kStreams; j += 13)
            EXPECT_EQ(ReadStream(sub.get(), QStringLiteral("PART-%1").arg(j)), QByteArray::number(i * 1000 + j));
    }
}

TEST_P(StorageTest, ReadOnlyRootRefusesChanges)
{
    // Everything this statement makes is temporary, so the file is closed again before it is
    // opened for reading.
    create()->CreateStream(u"s", kChild, 0, 0, ComPtr<IStream>().put());
    ComPtr<IStorage> root;
    ASSERT_EQ(OpenFileStorage(path(), STGM_READ | STGM_SHARE_DENY_WRITE, root), S_OK);
    ComPtr<IStream> s;
    EXPECT_EQ(root->CreateStream(u"t", kChild, 0, 0, s.put()), STG_E_ACCESSDENIED);
    // kChild asks for write access, which a child cannot have under a root opened for reading. The
    // same stream opens with STGM_READ below.
    EXPECT_EQ(root->OpenStream(u"s", nullptr, kChild, 0, s.put()), STG_E_ACCESSDENIED);
    ASSERT_EQ(root->OpenStream(u"s", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.put()), S_OK);
    EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
    EXPECT_EQ(root->DestroyElement(u"s"), STG_E_ACCESSDENIED);
}

TEST_P(StorageTest, ReleasingTheRootRevertsChildren)
{
    auto root = create();
    auto s = NewStream(root.get(), QStringLiteral("s"), "x");
    // The stream handle outlives its root: it can still be called, but it no longer reaches the
    // file.
    root.reset();
    EXPECT_EQ(s->Write("y", 1, nullptr), STG_E_REVERTED);
}

TEST(StorageFactories, OpenAndCreateErrors)
{
    QTemporaryDir dir;
    ComPtr<IStorage> root;
    EXPECT_EQ(OpenFileStorage(dir.filePath("missing"), STGM_READ | STGM_SHARE_DENY_WRITE, root), STG_E_FILENOTFOUND);
    EXPECT_EQ(StgIsStorageFile(U(dir.filePath("missing")).c_str()), STG_E_FILENOTFOUND);
    QFile text(dir.filePath("text"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(2048, 'x'));
    text.close();
    EXPECT_EQ(OpenFileStorage(text.fileName(), STGM_READ | STGM_SHARE_DENY_WRITE, root), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(StgIsStorageFile(U(text.fileName()).c_str()), S_FALSE);
    // Without STGM_CREATE an existing file is not replaced.
    EXPECT_EQ(StgCreateDocfile(U(text.fileName()).c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, root.put()),
              STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(text.size(), 2048);
    ASSERT_EQ(StgCreateDocfile(U(text.fileName()).c_str(), kCreate, 0, root.put()), S_OK);
    root.reset();
    EXPECT_EQ(StgIsStorageFile(U(text.fileName()).c_str()), S_OK);
    void *out = nullptr;
    STGOPTIONS odd;
    // Neither 512 nor 4096, so no sector size the format has.
    odd.ulSectorSize = 1024;
    EXPECT_EQ(StgCreateStorageEx(U(dir.filePath("odd")).c_str(), kCreate, STGFMT_DOCFILE, 0, &odd, nullptr,
                                 IStorage::iid(), &out),
              STG_E_INVALIDPARAMETER);
}

TEST(StorageFactories, DocfileUses4096ByteSectors)
{
    QTemporaryDir dir;
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(U(dir.filePath("f")).c_str(), kCreate, 0, root.put()), S_OK);
    root.reset();
    QFile f(dir.filePath("f"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray header = f.read(32);
    // The header keeps the major version at byte 26 and the exponent of the sector size at byte
    // 30, low byte first. 1 shifted left by 12 is 4096.
    EXPECT_EQ(header[26], 4);
    EXPECT_EQ(header[30], 12);
}

TEST(StorageOnLockBytes, CreateAndOpenOverMemory)
{
    auto bytes = MakeCom<MemoryLockBytes>();
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), kCreate, 0, root.put()), S_OK);
        auto sub = NewStorage(root.get(), QStringLiteral("design"));
        NewStream(sub.get(), QStringLiteral("data"), Pattern(20000, 5));
        NewStream(root.get(), QStringLiteral("small"), "abc");
    }
    EXPECT_EQ(bytes->data.size() % 512, 0);
    // The second object receives the bytes alone, so opening it proves that nothing the first
    // storage needed was kept outside them.
    auto copy = MakeCom<MemoryLockBytes>();
    copy->data = bytes->data;
    bytes.reset();
    ComPtr<IStorage> root;
    ASSERT_EQ(
        StgOpenStorageOnILockBytes(copy.get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, root.put()),
        S_OK);
    copy.reset(); // the storage keeps its own reference
    auto sub = SubStorage(root.get(), QStringLiteral("design"), STGM_READ);
    EXPECT_EQ(ReadStream(sub.get(), QStringLiteral("data")), Pattern(20000, 5));
    EXPECT_EQ(ReadStream(root.get(), QStringLiteral("small")), "abc");
}

} // namespace
