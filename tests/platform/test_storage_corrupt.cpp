// Damaged and hostile compound files give STG_E_DOCFILECORRUPT, without hanging or crashing.
#include "storagemodes.h"
#include "storagetesthelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>

using namespace storagetest;

namespace {

// A small file of 512-byte sectors and the places of its structures; a "big" stream of more than
// 128 sectors has its chain described by several FAT sectors.
class Image {
public:
    // "big" and "inner" take 10 regular sectors each at 5000 bytes, while "small" with 100 bytes
    // lies in two mini sectors. The storages are released before the bytes are taken, so that the
    // image is that of a closed file. The offsets in this class hold for 512-byte sectors only.
    explicit Image(int bigBytes = 5000)
    {
        auto bytes = MakeCom<MemoryLockBytes>();
        ComPtr<IStorage> root;
        EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), kCreate, 0, root.put()), S_OK);
        NewStream(root.get(), QStringLiteral("big"), Pattern(bigBytes, 1));
        NewStream(root.get(), QStringLiteral("small"), Pattern(100, 2));
        auto sub = NewStorage(root.get(), QStringLiteral("sub"));
        NewStream(sub.get(), QStringLiteral("inner"), Pattern(5000, 3));
        sub.reset();
        root.reset();
        data = bytes->data;
    }
    uint32_t get(qint64 at) const { return qFromLittleEndian<uint32_t>(data.constData() + at); }
    void set(qint64 at, uint32_t v) { qToLittleEndian<uint32_t>(v, data.data() + at); }
    void set64(qint64 at, uint64_t v) { qToLittleEndian<uint64_t>(v, data.data() + at); }
    // The header takes the first 512 bytes, so sector 0 begins at 512 and sector 3 at 2048.
    // Widening before the addition keeps large sector numbers from wrapping.
    qint64 sector(uint32_t s) const { return (qint64(s) + 1) * 512; }
    // The FAT entry of a sector: 128 to a FAT sector, those listed in the header.
    qint64 fat(uint32_t s) const { return sector(get(76 + 4 * qint64(s / 128))) + 4 * qint64(s % 128); }
    // Directory entries by name, in the first directory sectors (4 entries each).
    qint64 entry(const QString &name) const
    {
        // Header offset 48 names the first directory sector, and the FAT links the others. Values
        // from 0xFFFFFFF0 up are markers, such as the end of a chain, and stop the walk.
        for (uint32_t s = get(48); s < 0xFFFFFFF0; s = get(fat(s)))
            for (int i = 0; i < 4; ++i) {
                const qint64 at = sector(s) + 128 * i;
                // The length at offset 64 counts bytes with the terminating zero: 8 for "big",
                // which gives 3 units. An unused entry with length 0 gives -1 and is passed over.
                const int units = qFromLittleEndian<uint16_t>(data.constData() + at + 64) / 2 - 1;
                if (units > 0 &&
                    QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData() + at), units) == name)
                    return at;
            }
        // The offset 0 returned after this is that of the header. The caller carries on with it,
        // but the test has already failed.
        ADD_FAILURE() << "no entry " << name.toStdString();
        return 0;
    }
    uint32_t sid(const QString &name) const
    {
        const qint64 at = entry(name);
        // An entry's number is its place along the directory chain, whatever the order of the
        // sectors in the file. The third entry of the second directory sector has number 4 + 2 =
        // 6.
        for (uint32_t s = get(48), index = 0; s < 0xFFFFFFF0; s = get(fat(s)), index += 4)
            if (at >= sector(s) && at < sector(s) + 512)
                return index + uint32_t((at - sector(s)) / 128);
        return 0;
    }
    // For a stream below 4096 bytes, such as "small", this is the number of a mini sector, which
    // fat() and sector() do not apply to.
    uint32_t start(const QString &name) const { return get(entry(name) + 116); }
    // The sectors of a stream's chain, as the FAT links them.
    std::vector<uint32_t> chain(const QString &name) const
    {
        std::vector<uint32_t> sectors;
        // Follows links without a bound and so needs an intact image: call it before damaging the
        // chain, as a loop would never end. The stream must have at least 4096 bytes, or its start
        // is not a regular sector.
        for (uint32_t s = start(name); s < 0xFFFFFFF0; s = get(fat(s)))
            sectors.push_back(s);
        return sectors;
    }
    // Gives an entry another name of the same length.
    void rename(const QString &name, const QString &to)
    {
        // Overwrites the units of the name but not the length field, which is why both names must
        // have the same length. The entry keeps its place in the tree as well.
        const qint64 at = entry(name);
        for (int i = 0; i < to.size(); ++i)
            qToLittleEndian<uint16_t>(to[i].unicode(), data.data() + at + 2 * i);
    }

    QByteArray data;
};

// The bytes opened for reading only; null (and a failure reported) when they do not open.
ComPtr<IStorage> OpenForReading(ILockBytes *bytes)
{
    ComPtr<IStorage> root;
    EXPECT_EQ(StgOpenStorageOnILockBytes(bytes, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, root.put()),
              S_OK);
    return root;
}

// Opens the bytes and reads every element; the first failure.
HRESULT OpenAndReadAll(const QByteArray &data)
{
    auto bytes = MakeCom<MemoryLockBytes>();
    bytes->data = data;
    ComPtr<IStorage> root;
    HRESULT hr =
        StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, root.put());
    // A stack of storages still to visit takes the place of recursion. When the open failed, root
    // may be null here, but the loop tests hr first and does not touch it.
    std::vector<ComPtr<IStorage>> pending{root};
    while (SUCCEEDED(hr) && !pending.empty()) {
        ComPtr<IStorage> storage = pending.back();
        pending.pop_back();
        ComPtr<IEnumSTATSTG> e;
        hr = storage->EnumElements(0, nullptr, 0, e.put());
        STATSTG st;
        while (SUCCEEDED(hr) && e->Next(1, &st, nullptr) == S_OK) {
            const std::u16string name = U(st.pwcsName);
            if (st.type == STGTY_STORAGE) {
                ComPtr<IStorage> sub;
                hr = storage->OpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                          sub.put());
                // Pushed even if the open failed. Both loops then end on hr before the entry is
                // used.
                pending.push_back(sub);
            } else {
                ComPtr<IStream> stream;
                hr = storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put());
                char buf[4096];
                ULONG got = 0;
                // Reads to the end for the sake of the result alone, since damage may come to
                // light at a later sector. A count of 0 ends the stream, and the bytes are not
                // compared.
                while (SUCCEEDED(hr) && SUCCEEDED(hr = stream->Read(buf, sizeof buf, &got)) && got > 0) {
                }
            }
        }
    }
    return hr;
}

// The baseline for the tests below: without it, a reader that refused the undamaged image would
// pass them too.
TEST(StorageCorrupt, IntactImageReads)
{
    EXPECT_EQ(OpenAndReadAll(Image().data), S_OK);
}

TEST(StorageCorrupt, DamageIsReported)
{
    // In a directory entry, offset 64 is the name length, 66 the type, 68 a sibling, 76 the child,
    // 116 the first sector and 120 the size. In the header, 44 is the number of FAT sectors, 48
    // the first directory sector, 72 the number of DIFAT sectors and 76 the first FAT sector. In
    // the FAT, 0xFFFFFFFE ends a chain and 0xFFFFFFFF marks a free sector.
    const struct {
        const char *what;
        std::function<void(Image &)> damage;
    } cases[] = {
        {"stream chain loops back", [](Image &m) { m.set(m.fat(m.start("big") + 5), m.start("big") + 2); }},
        {"stream chain leaves the file", [](Image &m) { m.set(m.fat(m.start("big") + 3), 0x00FFFFFF); }},
        {"stream chain ends before its size", [](Image &m) { m.set(m.fat(m.start("big")), 0xFFFFFFFE); }},
        {"stream chain runs into a free sector", [](Image &m) { m.set(m.fat(m.start("big")), 0xFFFFFFFF); }},
        {"absurd stream size", [](Image &m) { m.set64(m.entry("big") + 120, 1ull << 31); }},
        {"two streams share sectors", [](Image &m) { m.set(m.entry("inner") + 116, m.start("big")); }},
        {"mini chain beyond the mini stream", [](Image &m) { m.set(m.entry("small") + 116, 5000); }},
        {"two streams share mini sectors",
         [](Image &m) {
             // The size must come down to 100 first: only below 4096 bytes is the start taken as a
             // mini sector number, here the same one as that of "small".
             m.set64(m.entry("inner") + 120, 100);
             m.set(m.entry("inner") + 116, m.start("small"));
         }},
        {"directory tree loops", [](Image &m) { m.set(m.entry("inner") + 68, m.sid("sub")); }},
        {"directory child out of range", [](Image &m) { m.set(m.entry("sub") + 76, 100000); }},
        {"two entries of one name", [](Image &m) { m.rename(QStringLiteral("sub"), QStringLiteral("BIG")); }},
        {"directory chain loops", [](Image &m) { m.set(m.fat(m.get(48)), m.get(48)); }},
        {"FAT count beyond the file", [](Image &m) { m.set(44, 0x7FFFFFFF); }},
        {"DIFAT count beyond the file", [](Image &m) { m.set(72, 0x10000000); }},
        {"FAT sector outside the file", [](Image &m) { m.set(76, 0x00FFFFFF); }},
        {"unknown entry type in the tree", [](Image &m) { m.data[int(m.entry("small") + 66)] = 7; }},
        {"name length not even", [](Image &m) { m.data[int(m.entry("small") + 64)] = 7; }},
        {"wrong sector size for the version", [](Image &m) { m.data[30] = 12; }},
        {"cut short", [](Image &m) { m.data.truncate(1024); }},
    };
    for (const auto &c : cases) {
        Image image;
        c.damage(image);
        EXPECT_EQ(OpenAndReadAll(image.data), STG_E_DOCFILECORRUPT) << c.what;
        // A reader meets the damage where it reads; a writer, which could spread it, is refused at once.
        auto bytes = MakeCom<MemoryLockBytes>();
        bytes->data = image.data;
        ComPtr<IStorage> root;
        // No element is opened here: the open itself has to fail, whichever structure the case has
        // damaged.
        EXPECT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                             root.put()),
                  STG_E_DOCFILECORRUPT)
            << c.what;
    }
}

// A chain described by several FAT sectors is followed across them, a FAT sector at a time when the
// file is opened to read only: damage in a later FAT sector is still found, and an intact chain that
// passes back and forth between FAT sectors reads whole.
TEST(StorageCorrupt, ChainsOverSeveralFatSectors)
{
    constexpr int kBig = 300000; // 586 sectors
    const struct {
        const char *what;
        HRESULT expected;
        std::function<void(Image &, const std::vector<uint32_t> &)> damage;
    } cases[] = {
        {"intact", S_OK, [](Image &, const std::vector<uint32_t> &) {}},
        {"loops back into an earlier FAT sector", STG_E_DOCFILECORRUPT,
         [](Image &m, const std::vector<uint32_t> &big) { m.set(m.fat(big[400]), big[10]); }},
        {"loops within a later FAT sector", STG_E_DOCFILECORRUPT,
         [](Image &m, const std::vector<uint32_t> &big) { m.set(m.fat(big[300]), big[290]); }},
        {"leaves the file from a later FAT sector", STG_E_DOCFILECORRUPT,
         [](Image &m, const std::vector<uint32_t> &big) { m.set(m.fat(big[500]), 0x00FFFFFF); }},
        {"ends early in a later FAT sector", STG_E_DOCFILECORRUPT,
         [](Image &m, const std::vector<uint32_t> &big) { m.set(m.fat(big[520]), 0xFFFFFFFE); }},
        {"runs into another stream's chain", STG_E_DOCFILECORRUPT,
         [](Image &m, const std::vector<uint32_t> &big) { m.set(m.fat(big[450]), m.start("inner")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Image image(kBig);
        // Taken before the damage, because chain() would not return from a loop.
        const std::vector<uint32_t> big = image.chain("big");
        ASSERT_EQ(big.size(), 586u);
        // The FAT entry of sector s lies in FAT sector s / 128. If both numbers fell into one, the
        // case that loops back into an earlier FAT sector would not test what it says.
        ASSERT_NE(big[400] / 128, big[10] / 128) << "the links lie in one FAT sector";
        c.damage(image, big);
        EXPECT_EQ(OpenAndReadAll(image.data), c.expected);
        auto bytes = MakeCom<MemoryLockBytes>();
        bytes->data = image.data;
        ComPtr<IStorage> root;
        EXPECT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                             root.put()),
                  c.expected);
    }
    // The same sectors linked alternately from both ends of the chain, so that consecutive links lie in
    // FAT sectors far apart, read the bytes written.
    const Image image(kBig);
    const std::vector<uint32_t> big = image.chain("big");
    std::vector<uint32_t> order;
    for (size_t i = 0, j = big.size() - 1; i <= j; ++i, --j) {
        // Gives the order b0, b585, b1, b584 and so on to the middle. The chain still starts at
        // big[0], so the start sector in the directory entry stays right and needs no change.
        order.push_back(big[i]);
        // With an odd number of sectors both ends meet in the middle, which must not be listed
        // twice.
        if (i != j)
            order.push_back(big[j]);
    }
    // Moves go from the untouched image into this copy. Done in place, a sector could be
    // overwritten before its bytes had been moved.
    Image reordered = image;
    for (size_t k = 0; k < order.size(); ++k) {
        // The stream's sector k goes to sector order[k].
        std::memcpy(reordered.data.data() + reordered.sector(order[k]), image.data.constData() + image.sector(big[k]),
                    512);
        reordered.set(reordered.fat(order[k]), k + 1 < order.size() ? order[k + 1] : 0xFFFFFFFE);
    }
    EXPECT_EQ(OpenAndReadAll(reordered.data), S_OK);
    auto bytes = MakeCom<MemoryLockBytes>();
    bytes->data = reordered.data;
    const ComPtr<IStorage> root = OpenForReading(bytes.get());
    ASSERT_TRUE(root);
    ComPtr<IStream> stream;
    ASSERT_EQ(root->OpenStream(u"big", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put()), S_OK);
    QByteArray read(kBig, '\0');
    ULONG got = 0;
    ASSERT_EQ(stream->Read(read.data(), ULONG(kBig), &got), S_OK);
    EXPECT_EQ(got, ULONG(kBig));
    EXPECT_EQ(read, Pattern(kBig, 1));
}

// Only a storage's child field leads anywhere; a stream's is ignored, whatever it holds.
TEST(StorageCorrupt, AStreamsChildFieldIsIgnored)
{
    Image image;
    // The same out-of-range value that counts as damage in the child field of the storage "sub"
    // above.
    image.set(image.entry("small") + 76, 100000);
    EXPECT_EQ(OpenAndReadAll(image.data), S_OK);
    auto bytes = MakeCom<MemoryLockBytes>();
    bytes->data = image.data;
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                         root.put()),
              S_OK);
    // Destroying an element takes its subtree along, so this is where a stream's child field would
    // be followed if the kind were not heeded.
    EXPECT_EQ(root->DestroyElement(U(QStringLiteral("small")).c_str()), S_OK);
    EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.reset();
    EXPECT_EQ(OpenAndReadAll(bytes->data), S_OK);
    const ComPtr<IStorage> reopened = OpenForReading(bytes.get());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(ReadStream(reopened.get(), QStringLiteral("big")), Pattern(5000, 1));
}

// A chain cut short by its size may end in a sector the FAT calls free. A writer keeps that sector
// for its stream: sectors it gives other data come from elsewhere, and the stream, changed only
// after them, still holds its bytes.
TEST(StorageCorrupt, AChainsLastSectorTheFatCallsFreeStaysItsOwn)
{
    for (const DWORD mode : {DWORD(STGM_READWRITE | STGM_SHARE_EXCLUSIVE), kOpenJob}) {
        SCOPED_TRACE(mode);
        Image image;
        const std::vector<uint32_t> big = image.chain("big");
        // 5000 bytes fill nine sectors of 512, and the tenth holds the remaining 392.
        ASSERT_EQ(big.size(), 10u);
        image.set(image.fat(big.back()), 0xFFFFFFFF);
        auto bytes = MakeCom<MemoryLockBytes>();
        bytes->data = image.data;
        ComPtr<IStorage> root;
        ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, mode, nullptr, 0, root.put()), S_OK);
        // Needs 40 sectors, and is written before "big" is touched. An allocator going by the FAT
        // alone could hand out the last sector of "big" here, and its 392 bytes would be lost.
        NewStream(root.get(), QStringLiteral("added"), Pattern(20000, 4));
        {
            ComPtr<IStream> stream;
            ASSERT_EQ(root->OpenStream(u"big", nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, stream.put()), S_OK);
            LARGE_INTEGER zero{};
            ASSERT_EQ(stream->Seek(zero, STREAM_SEEK_END, nullptr), S_OK);
            const QByteArray more = Pattern(3000, 5);
            ULONG written = 0;
            // Grows the stream from 5000 to 8000 bytes. The first 120 go into the rest of that
            // last sector, so the sector has to be linked onward to new ones, up to 16 in all.
            ASSERT_EQ(stream->Write(more.constData(), ULONG(more.size()), &written), S_OK);
        }
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        root.reset();
        EXPECT_EQ(OpenAndReadAll(bytes->data), S_OK);
        const ComPtr<IStorage> reopened = OpenForReading(bytes.get());
        ASSERT_TRUE(reopened);
        EXPECT_EQ(ReadStream(reopened.get(), QStringLiteral("big")), Pattern(5000, 1) + Pattern(3000, 5));
        EXPECT_EQ(ReadStream(reopened.get(), QStringLiteral("added")), Pattern(20000, 4));
        EXPECT_EQ(ReadStream(SubStorage(reopened.get(), QStringLiteral("sub"), STGM_READ).get(),
                             QStringLiteral("inner")),
                  Pattern(5000, 3));
    }
}

TEST(StorageCorrupt, NotACompoundFile)
{
    // Bytes that are no compound file at all get another code than a damaged one, and so does an
    // empty file.
    EXPECT_EQ(OpenAndReadAll(QByteArray(4096, 'x')), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(OpenAndReadAll(QByteArray()), STG_E_FILEALREADYEXISTS);
}

} // namespace

namespace {

// Where the structures and streams of a file lie, read straight from its bytes: the end of the
// last sector the structure needs (header, FAT, directory, mini FAT) and, per stream, the end of
// the last byte its data needs.
struct Layout {
    qint64 structureEnd = 0;
    // Keyed by path, with a slash between the names, as in "sub/inner". Storages have no entry of
    // their own.
    QMap<QString, qint64> streamEnd;
};

Layout LayoutOf(const QByteArray &file)
{
    const auto u32 = [&](qint64 at) { return qFromLittleEndian<uint32_t>(file.constData() + at); };
    // The header gives the sector size as an exponent: 9 for 512 bytes, 12 for 4096. The first
    // sector number then lies one such size into the file.
    const qint64 ss = qint64(1) << qFromLittleEndian<uint16_t>(file.constData() + 30);
    const auto sector = [&](uint32_t s) { return (qint64(s) + 1) * ss; };
    Layout layout;
    layout.structureEnd = 512;
    std::vector<uint32_t> fat;
    for (uint32_t i = 0; i < u32(44); ++i) { // small files: every FAT sector is in the header
        const uint32_t s = u32(76 + 4 * i);
        layout.structureEnd = std::max(layout.structureEnd, sector(s) + ss);
        for (qint64 k = 0; k < ss / 4; ++k)
            fat.push_back(u32(sector(s) + 4 * k));
    }
    // Stops after as many steps as the table has entries, so that even a looping chain ends.
    const auto chain = [&](const std::vector<uint32_t> &table, uint32_t s) {
        std::vector<uint32_t> out;
        for (; s < 0xFFFFFFF0 && out.size() < table.size(); s = table[s])
            out.push_back(s);
        return out;
    };
    std::vector<uint32_t> miniFat;
    for (const uint32_t s : chain(fat, u32(60))) {
        layout.structureEnd = std::max(layout.structureEnd, sector(s) + ss);
        for (qint64 k = 0; k < ss / 4; ++k)
            miniFat.push_back(u32(sector(s) + 4 * k));
    }
    std::vector<qint64> entries;
    for (const uint32_t s : chain(fat, u32(48))) {
        layout.structureEnd = std::max(layout.structureEnd, sector(s) + ss);
        // Gathers the entries in chain order, so that the index into entries is the number by
        // which sibling and child fields refer to them.
        for (qint64 at = sector(s); at < sector(s) + ss; at += 128)
            entries.push_back(at);
    }
    // Entry 0 is the root. Its start field leads to the sectors that hold the mini stream, and its
    // child field to the tree of elements.
    const std::vector<uint32_t> container = chain(fat, u32(entries[0] + 116));
    std::vector<std::pair<uint32_t, QString>> pending{{u32(entries[0] + 76), QString()}};
    while (!pending.empty()) {
        const auto [sid, prefix] = pending.back();
        pending.pop_back();
        if (sid == 0xFFFFFFFF)
            continue;
        const qint64 e = entries[sid];
        const int units = qFromLittleEndian<uint16_t>(file.constData() + e + 64) / 2 - 1;
        const QString name =
            prefix + QString::fromUtf16(reinterpret_cast<const char16_t *>(file.constData() + e), units);
        // The two siblings belong to the same storage and keep its prefix, whereas the child of a
        // storage, type 1, gets the storage's name added. 0xFFFFFFFF stands for no entry.
        pending.emplace_back(u32(e + 68), prefix);
        pending.emplace_back(u32(e + 72), prefix);
        if (file[int(e + 66)] == 1) {
            pending.emplace_back(u32(e + 76), name + QLatin1Char('/'));
            continue;
        }
        const qint64 size = qint64(qFromLittleEndian<uint64_t>(file.constData() + e + 120));
        qint64 end = 0;
        if (size >= 4096) {
            const std::vector<uint32_t> sectors = chain(fat, u32(e + 116));
            // Takes the used part of the chain's last sector. 10000 bytes in 512-byte sectors make
            // 20 sectors: 19 of them hold 9728 bytes, so the end lies 272 bytes into the last.
            end = sector(sectors.back()) + size - qint64(sectors.size() - 1) * ss;
        } else if (size > 0) {
            const std::vector<uint32_t> minis = chain(miniFat, u32(e + 116));
            for (size_t i = 0; i < minis.size(); ++i) {
                const qint64 inContainer = qint64(minis[i]) * 64;
                const qint64 bytes = std::min<qint64>(64, size - qint64(i) * 64);
                // A mini sector's place goes by way of the container chain: number 10 starts at
                // byte 640 of the mini stream, which with 512-byte sectors is byte 128 of
                // container[1]. The maximum is needed as mini sectors may lie in any order.
                end = std::max(end, sector(container[size_t(inContainer / ss)]) + inContainer % ss + bytes);
            }
        }
        // An empty stream keeps the end 0 and so counts as present however short the file is cut.
        layout.streamEnd[name] = end;
    }
    return layout;
}

// A small job in a file of each version, written directly or over several commits (so that its
// sectors are out of order and some were reused), its last data written after the tables.
QByteArray TailCutSource(ULONG sectorSize, bool transacted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.gqv"));
    {
        ComPtr<IStorage> root = CreateFileStorage(path, kCreate | (transacted ? STGM_TRANSACTED : 0), sectorSize);
        NewStream(root.get(), QStringLiteral("big"), QByteArray(10000, char(0xAB)));
        NewStream(root.get(), QStringLiteral("small"), Pattern(300, 2));
        auto sub = NewStorage(root.get(), QStringLiteral("sub"));
        NewStream(sub.get(), QStringLiteral("inner"), Pattern(5000, 3));
        if (transacted) {
            EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
            // Replaces the stream of the same name from the first commit with other bytes, so a
            // reader led to the old sectors would return 0xAB instead of 0xCD.
            NewStream(root.get(), QStringLiteral("big"), QByteArray(10000, char(0xCD)));
            NewStream(sub.get(), QStringLiteral("tiny"), Pattern(100, 4));
            EXPECT_EQ(root->DestroyElement(u"small"), S_OK);
            EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        }
        // Data written after the tables found their place ends the file.
        EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        NewStream(sub.get(), QStringLiteral("late"), Pattern(20000, 5));
        // In direct mode this replaces the 300 bytes written first. In the transacted case the
        // earlier stream was destroyed, and the name is used anew.
        NewStream(root.get(), QStringLiteral("small"), Pattern(200, 6));
        sub.reset();
        EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Evaluates the expression once and leaves the calling function on failure, so it fits only
// functions that return an HRESULT. The do and while make it a single statement, which holds
// together under an if without braces.
#define RETURN_FAILED(expr)                                                                                            \
    do {                                                                                                               \
        const HRESULT hr_ = (expr);                                                                                    \
        if (FAILED(hr_))                                                                                               \
            return hr_;                                                                                                \
    } while (0)

// The first failure of reading a stream by path to its end, and what was read.
HRESULT ReadPath(IStorage *root, const QString &path, QByteArray &data)
{
    ComPtr<IStorage> storage(root);
    const QStringList parts = path.split(QLatin1Char('/'));
    // Opens each part but the last as a storage: one for "sub/inner", none for "big". The caller
    // must hold on to root meanwhile, since releasing it reverts what was opened through it.
    for (int i = 0; i + 1 < parts.size(); ++i) {
        ComPtr<IStorage> sub;
        RETURN_FAILED(storage->OpenStorage(U(parts[i]).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                           sub.put()));
        storage = sub;
    }
    ComPtr<IStream> stream;
    RETURN_FAILED(
        storage->OpenStream(U(parts.last()).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put()));
    data.clear();
    char buf[3000]; // not a multiple of a sector: reads start and end inside sectors
    for (;;) {
        ULONG got = 0;
        // On a failure partway, data keeps the bytes read before it, and the caller reports their
        // number.
        RETURN_FAILED(stream->Read(buf, sizeof buf, &got));
        if (got == 0)
            return S_OK;
        data.append(buf, int(got));
    }
}

TEST(StorageCorrupt, EveryTailCutIsReportedAndIntactStreamsStillRead)
{
    const struct {
        const char *what;
        ULONG sectorSize;
        bool transacted;
    } sources[] = {{"v3 direct", 512, false},
                   {"v3 transacted", 512, true},
                   {"v4 direct", 4096, false},
                   {"v4 transacted", 4096, true}};
    for (const auto &source : sources) {
        SCOPED_TRACE(source.what);
        const QByteArray whole = TailCutSource(source.sectorSize, source.transacted);
        const Layout layout = LayoutOf(whole);
        Tree tree, expected; // everything, and the streams alone
        {
            auto bytes = MakeCom<MemoryLockBytes>();
            bytes->data = whole;
            const ComPtr<IStorage> root = OpenForReading(bytes.get());
            ASSERT_TRUE(root);
            tree = ReadTree(root.get());
        }
        for (auto it = tree.begin(); it != tree.end(); ++it)
            if (!it.value().isNull())
                expected[it.key()] = it.value();
        // The tree is read through the storage, the layout straight from the bytes. Both must name
        // the same streams, or the expectations below would be looked up for paths that do not
        // exist.
        ASSERT_EQ(expected.keys(), layout.streamEnd.keys());
        int failures = 0, opens = 0, lostCount = 0;
        // Tries each length from one byte short of the whole down to 0. It gives up after five
        // reported failures, as one fault would otherwise be repeated for thousands of lengths.
        for (qint64 cut = 1; cut <= whole.size() && failures < 5; ++cut) {
            const qint64 length = whole.size() - cut;
            auto bytes = MakeCom<MemoryLockBytes>();
            bytes->data = whole.left(int(length));
            ComPtr<IStorage> root;
            const HRESULT opened = StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE,
                                                              nullptr, 0, root.put());
            // An empty file is no compound file. Any other length short of the header, FAT,
            // directory or mini FAT is damage seen at the open, and beyond that the open succeeds
            // even if stream data is missing.
            const HRESULT openWanted = length == 0                    ? STG_E_FILEALREADYEXISTS
                                       : length < layout.structureEnd ? STG_E_DOCFILECORRUPT
                                                                      : S_OK;
            if (opened != openWanted) {
                ADD_FAILURE() << "cut to " << length << " bytes: open gives " << HResultName(opened);
                ++failures;
                continue;
            }
            if (FAILED(opened))
                continue;
            ++opens;
            bool lost = false;
            for (auto it = expected.begin(); it != expected.end(); ++it) {
                QByteArray data;
                const bool present = layout.streamEnd[it.key()] <= length;
                lost |= !present;
                const HRESULT hr = ReadPath(root.get(), it.key(), data);
                // A stream whose end lies within the cut file must read completely and with the
                // right bytes. One that reaches beyond it must fail with the corruption code, and
                // what was read before the failure does not matter.
                if (present ? hr != S_OK || data != it.value() : hr != STG_E_DOCFILECORRUPT) {
                    ADD_FAILURE() << "cut to " << length << " bytes: " << it.key().toStdString() << " gives "
                                  << HResultName(hr) << " and " << data.size() << " bytes";
                    ++failures;
                }
            }
            lostCount += lost;
            // A writer would fill the missing bytes with its own: it may not open such a file.
            root.reset();
            const HRESULT writable = StgOpenStorageOnILockBytes(
                bytes.get(), nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, nullptr, 0, root.put());
            // One lost stream is enough to refuse a writer. A cut that took nothing but the
            // padding after the last data leaves the file open to writing.
            EXPECT_EQ(writable, lost ? STG_E_DOCFILECORRUPT : S_OK) << "cut to " << length << " bytes";
        }
        if (source.transacted)
            continue; // its tables end the file
        // Some writers do not pad the last sector: olefile reads such a file as we do.
        EXPECT_GT(lostCount, 0);
        // More opens than losses means that some cuts removed padding alone. Together with a loss
        // count above 0, this shows that both outcomes were met in the loop.
        EXPECT_GT(opens, lostCount);
        QTemporaryDir dir;
        QFile shortened(dir.filePath(QStringLiteral("short.ole")));
        ASSERT_TRUE(shortened.open(QIODevice::WriteOnly));
        // Ends the file right after the furthest byte any stream needs, without the padding that
        // would fill the last sector. The listing must still match the one of the whole tree.
        shortened.write(whole.left(int(*std::max_element(layout.streamEnd.begin(), layout.streamEnd.end()))));
        shortened.close();
        EXPECT_EQ(OlefileListing(shortened.fileName()), ExpectedListing(tree));
    }
}

} // namespace
