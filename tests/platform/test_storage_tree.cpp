// The sibling trees we write are red-black trees in the format's name order, whatever the order of
// insertions, removals and renames; adding an element to a large storage rewrites little.
#include "storagemodes.h"
#include "storagetesthelpers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <random>

using namespace storagetest;

namespace {

struct RawEntry {
    qint64 at = 0; // where the entry lies in the file
    QString name;
    int type = 0;
    int color = 0;
    uint32_t left = 0, right = 0, child = 0;
};

// The directory of a compound file, read straight from its bytes.
std::vector<RawEntry> ReadDirectory(const QByteArray &file)
{
    const auto u32 = [&](qint64 at) { return qFromLittleEndian<uint32_t>(file.constData() + at); };
    const int shift = qFromLittleEndian<uint16_t>(file.constData() + 30);
    const qint64 ss = qint64(1) << shift;
    const auto sector = [&](uint32_t s) { return (qint64(s) + 1) * ss; };
    std::vector<uint32_t> fatSectors;
    for (int i = 0; i < 109; ++i)
        fatSectors.push_back(u32(76 + 4 * i));
    for (uint32_t d = u32(68), n = u32(72); n > 0; --n, d = u32(sector(d) + ss - 4))
        for (qint64 k = 0; k < ss / 4 - 1; ++k)
            fatSectors.push_back(u32(sector(d) + 4 * k));
    fatSectors.resize(u32(44));
    const auto next = [&](uint32_t s) { return u32(sector(fatSectors[s / (ss / 4)]) + 4 * (s % (ss / 4))); };
    std::vector<RawEntry> entries;
    for (uint32_t s = u32(48); s < 0xFFFFFFF0; s = next(s))
        for (qint64 at = sector(s); at < sector(s) + ss; at += 128) {
            RawEntry e;
            e.at = at;
            const int units = qFromLittleEndian<uint16_t>(file.constData() + at + 64) / 2 - 1;
            if (units > 0)
                e.name = QString::fromUtf16(reinterpret_cast<const char16_t *>(file.constData() + at), units);
            e.type = file[int(at + 66)];
            e.color = file[int(at + 67)];
            e.left = u32(at + 68);
            e.right = u32(at + 72);
            e.child = u32(at + 76);
            entries.push_back(e);
        }
    return entries;
}

bool NameLess(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    for (int i = 0; i < a.size(); ++i)
        if (a[i].toUpper() != b[i].toUpper())
            return a[i].toUpper().unicode() < b[i].toUpper().unicode();
    return false;
}

// Checks the tree under one storage and gives its entries in order; black heights through `height`.
void CheckTree(const std::vector<RawEntry> &dir, uint32_t node, bool parentRed, int blacks, int &height,
               std::vector<uint32_t> &inOrder, std::vector<bool> &seen)
{
    if (node == 0xFFFFFFFF) {
        if (height < 0)
            height = blacks;
        EXPECT_EQ(blacks, height) << "black heights differ";
        return;
    }
    ASSERT_LT(node, dir.size());
    ASSERT_FALSE(seen[node]) << "entry reached twice";
    seen[node] = true;
    const bool red = dir[node].color == 0;
    EXPECT_FALSE(red && parentRed) << "red entry under a red one: " << dir[node].name.toStdString();
    CheckTree(dir, dir[node].left, red, blacks + !red, height, inOrder, seen);
    inOrder.push_back(node);
    CheckTree(dir, dir[node].right, red, blacks + !red, height, inOrder, seen);
}

// Checks every storage's tree and gives the number of entries reached.
int CheckAllTrees(const QByteArray &file)
{
    const std::vector<RawEntry> dir = ReadDirectory(file);
    std::vector<bool> seen(dir.size(), false);
    std::vector<uint32_t> storages{0};
    int reached = 0;
    while (!storages.empty()) {
        const uint32_t storage = storages.back();
        storages.pop_back();
        const uint32_t top = dir[storage].child;
        if (top != 0xFFFFFFFF) {
            EXPECT_EQ(dir[top].color, 1) << "red root under " << dir[storage].name.toStdString();
        }
        int height = -1;
        std::vector<uint32_t> inOrder;
        CheckTree(dir, top, false, 0, height, inOrder, seen);
        for (size_t i = 1; i < inOrder.size(); ++i)
            EXPECT_TRUE(NameLess(dir[inOrder[i - 1]].name, dir[inOrder[i]].name))
                << dir[inOrder[i - 1]].name.toStdString() << " before " << dir[inOrder[i]].name.toStdString();
        reached += int(inOrder.size());
        for (const uint32_t node : inOrder)
            if (dir[node].type == 1)
                storages.push_back(node);
    }
    return reached;
}

class WriteCountingLockBytes : public MemoryLockBytes {
public:
    qint64 written = 0;
    HRESULT WriteAt(ULARGE_INTEGER offset, const void *pv, ULONG cb, ULONG *done) override
    {
        written += cb;
        return MemoryLockBytes::WriteAt(offset, pv, cb, done);
    }
};

QString RandomName(std::mt19937 &rng)
{
    static const QString letters = QStringLiteral("abcXYZ-_äÖ0123456789");
    QString name;
    const int length = 1 + int(rng() % 12);
    for (int i = 0; i < length; ++i)
        name += letters[int(rng() % uint32_t(letters.size()))];
    return name;
}

TEST(StorageTree, InsertionsRemovalsAndRenamesKeepValidTrees)
{
    std::mt19937 rng(7);
    auto bytes = MakeCom<MemoryLockBytes>();
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), STGM_TRANSACTED | kCreate, 0, root.put()), S_OK);
    auto sub = NewStorage(root.get(), QStringLiteral("sub"));
    QStringList present;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 300; ++i) {
            const QString name = RandomName(rng);
            ComPtr<IStream> s;
            if (SUCCEEDED(sub->CreateStream(U(name).c_str(), kChild, 0, 0, s.put())))
                present << name;
            if (i % 50 == 0)
                NewStream(root.get(), name, "x");
        }
        if (round % 2 == 1) {
            for (int i = 0; i < 60 && !present.isEmpty(); ++i) {
                const QString name = present.takeAt(int(rng() % uint32_t(present.size())));
                ASSERT_EQ(sub->DestroyElement(U(name).c_str()), S_OK);
            }
            const QString renamed = present.takeFirst();
            const QString to = QStringLiteral("renamed%1").arg(round);
            ASSERT_EQ(sub->RenameElement(U(renamed).c_str(), U(to).c_str()), S_OK);
            present << to;
        }
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        EXPECT_EQ(CheckAllTrees(bytes->data), present.size() + 1 + (round + 1) * 6) << "round " << round;
    }
}

TEST(StorageTree, AddingToALargeStorageWritesLittle)
{
    auto bytes = MakeCom<WriteCountingLockBytes>();
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), STGM_TRANSACTED | kCreate, 0, root.put()), S_OK);
    {
        auto images = NewStorage(root.get(), QStringLiteral("@Images-Individual"));
        for (int i = 0; i < 3000; ++i)
            NewStorage(images.get(), QString::number(i));
    }
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    auto images = SubStorage(root.get(), QStringLiteral("@Images-Individual"));
    for (int i = 3000; i < 3010; ++i) {
        bytes->written = 0;
        NewStorage(images.get(), QString::number(i));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        EXPECT_LT(bytes->written, 16 * 1024) << i;
    }
    EXPECT_EQ(CheckAllTrees(bytes->data), 3011);
}

// A storage "sub" holding a stream for each of fifteen names, each stream's bytes its name, laid out
// in the file as a perfect tree with the names of `order` at its places, in order, coloured red
// where `red` holds them and black elsewhere. `written` gives, for a name of `order`, the name its
// entry then bears in the file instead (of the same length).
struct LaidOutTree {
    QStringList order;
    QStringList red;
    std::map<QString, QString> written;
};

// The perfect tree's places in order, and the depth of each.
constexpr int kDepthOf[15] = {3, 2, 3, 1, 3, 2, 3, 0, 3, 2, 3, 1, 3, 2, 3};

QByteArray MakeLaidOutTree(const LaidOutTree &tree)
{
    auto bytes = MakeCom<MemoryLockBytes>();
    {
        ComPtr<IStorage> root;
        EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), kCreate, 0, root.put()), S_OK);
        auto sub = NewStorage(root.get(), QStringLiteral("sub"));
        for (const QString &name : tree.order)
            NewStream(sub.get(), name, name.toUtf8());
        EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    const std::vector<RawEntry> dir = ReadDirectory(bytes->data);
    const auto sidOf = [&](const QString &name) {
        return uint32_t(std::find_if(dir.begin(), dir.end(), [&](const RawEntry &e) { return e.name == name; }) -
                        dir.begin());
    };
    const auto put32 = [&](qint64 at, uint32_t value) { qToLittleEndian(value, bytes->data.data() + at); };
    // The entry at place i of the perfect tree: its children are at i - d and i + d.
    const auto sidAt = [&](int place) { return sidOf(tree.order[place]); };
    for (int place = 0; place < 15; ++place) {
        const int step = kDepthOf[place] == 3 ? 0 : 1 << (2 - kDepthOf[place]);
        const qint64 at = dir[sidAt(place)].at;
        put32(at + 68, step ? sidAt(place - step) : 0xFFFFFFFF);
        put32(at + 72, step ? sidAt(place + step) : 0xFFFFFFFF);
        bytes->data[int(at + 67)] = char(tree.red.contains(tree.order[place]) ? 0 : 1);
    }
    put32(dir[sidOf(QStringLiteral("sub"))].at + 76, sidAt(7));
    for (const auto &[name, written] : tree.written)
        std::copy_n(reinterpret_cast<const char *>(written.utf16()), 2 * written.size(),
                    bytes->data.data() + dir[sidOf(name)].at);
    return bytes->data;
}

// Opens a file made by MakeLaidOutTree, reads its streams back, adds a stream "0" to sub (first in
// name order) and commits: gives the name then on top of sub's tree.
QString TopAfterAddingToLoadedTree(const QByteArray &file, const QStringList &names)
{
    auto bytes = MakeCom<MemoryLockBytes>();
    bytes->data = file;
    ComPtr<IStorage> root;
    EXPECT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_TRANSACTED | kChild, nullptr, 0, root.put()), S_OK);
    if (!root)
        return {};
    auto sub = SubStorage(root.get(), QStringLiteral("sub"));
    for (const QString &name : names)
        EXPECT_EQ(ReadStream(sub.get(), name), name.toUtf8()) << name.toStdString();
    NewStream(sub.get(), QStringLiteral("0"), "0");
    EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    const std::vector<RawEntry> after = ReadDirectory(bytes->data);
    const auto subEntry = std::find_if(after.begin(), after.end(), [](const RawEntry &e) { return e.name == "sub"; });
    EXPECT_NE(subEntry, after.end());
    EXPECT_EQ(CheckAllTrees(bytes->data), 17);
    return subEntry == after.end() ? QString() : after[subEntry->child].name;
}

QStringList Units(const QString &names)
{
    QStringList out;
    for (const QChar name : names)
        out.append(QString(name));
    return out;
}

// A storage's tree as another writer may leave it: only a red-black tree in name order is edited in
// place; any other is laid out anew, balanced, when the storage changes. Fifteen streams "a" to "o"
// are linked as a perfect tree under "h", then "0" is added: an edit in place keeps "h" on top,
// laying out the sixteen names anew puts "g" there.
TEST(StorageTree, ALoadedTreeIsEditedInPlaceOnlyWhenItIsRedBlackInNameOrder)
{
    const QStringList names = Units(QStringLiteral("abcdefghijklmno"));
    const struct {
        const char *what;
        QStringList order; // the names at the places
        QStringList red;   // the names coloured red
        const char *top;   // on top after the change
    } cases[] = {
        {"all black", names, {}, "h"},
        {"leaves red", names, Units(QStringLiteral("acegikmo")), "h"},
        {"red on top", names, Units(QStringLiteral("h")), "g"},
        {"red under red", names, Units(QStringLiteral("bfjnacegikmo")), "g"},
        {"black heights differ", names, Units(QStringLiteral("m")), "g"},
        {"names out of order", Units(QStringLiteral("abcdefghijklonm")), {}, "g"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = MakeLaidOutTree({c.order, c.red, {}});
        EXPECT_EQ(TopAfterAddingToLoadedTree(file, names).toStdString(), c.top);
    }
}

// The name order a loaded tree is checked against, for names alike in their first units, in
// length, or only in case, and for names past ASCII: fifteen names in that order laid out as a
// perfect black tree are edited in place (the eighth stays on top as "0" is added), the same with
// two of them swapped are laid out anew (the seventh goes on top), and two names that differ only
// in case make the file damaged.
TEST(StorageTree, LoadedTreesAreCheckedInTheFormatsNameOrder)
{
    const auto numbered = [](const QString &head, const QString &tails) {
        QStringList out;
        for (const QChar tail : tails)
            out.append(head + tail);
        return out;
    };
    // In the order of their upper-case forms.
    const QString pastAscii =
        QString::fromUtf16(u"AZ~\u00e0\u00c1\u00e2\u00c3\u00e4\u0101\u0102\u03b1\u0392\u0430\u0411\u0432");
    const struct {
        const char *what;
        QStringList names; // in name order
    } cases[] = {
        {"alike in eight units", numbered(QStringLiteral("abcdefgh"), QStringLiteral("12345ABCDEFGHIJ"))},
        {"alike in twenty units", numbered(QStringLiteral("ImagesOfTheStudioJob"), QStringLiteral("0123456789ABCDE"))},
        {"upper-cased before ordering", numbered(QStringLiteral("x"), QStringLiteral("@aBcDeFgHiJ[]^_"))},
        {"shorter names first",
         {"z", "aa", "zz", "aaa", "ZZZ", "aaaa", "aaaaa", "aaaaaa", "aaaaaaa", "aaaaaaaa", "aaaaaaaaa", "aaaaaaaaaa",
          "aaaaaaaaaaa", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaz", "ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ"}},
        {"past ASCII in the first units", numbered(QStringLiteral("ab"), pastAscii)},
        {"past ASCII after eight units", numbered(QStringLiteral("abcdefghij"), pastAscii)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.names.size(), 15);
        for (int i = 1; i < 15; ++i)
            ASSERT_TRUE(NameLess(c.names[i - 1], c.names[i])) << c.names[i].toStdString();
        EXPECT_EQ(TopAfterAddingToLoadedTree(MakeLaidOutTree({c.names, {}, {}}), c.names), c.names[7]);
        for (const int swapped : {2, 12}) {
            QStringList order = c.names;
            order.swapItemsAt(swapped, swapped + 1);
            EXPECT_EQ(TopAfterAddingToLoadedTree(MakeLaidOutTree({order, {}, {}}), c.names), c.names[6])
                << "with " << c.names[swapped].toStdString() << " after " << c.names[swapped + 1].toStdString();
        }
        // The entry of the fifth name bears the fourth's name in other case: the same name twice.
        const QString twin = c.names[3].toLower() == c.names[3] ? c.names[3].toUpper() : c.names[3].toLower();
        if (twin != c.names[3] && twin.size() == c.names[3].size()) {
            auto bytes = MakeCom<MemoryLockBytes>();
            bytes->data = MakeLaidOutTree({c.names, {}, {{c.names[4], twin}}});
            ComPtr<IStorage> root;
            EXPECT_EQ(
                StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_TRANSACTED | kChild, nullptr, 0, root.put()),
                STG_E_DOCFILECORRUPT);
        }
    }
}

// Counts the elements olefile (told to raise on any defect) and gsf find in a file.
int OlefileCount(const QString &file)
{
    const char *script = R"(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1], raise_defects=olefile.DEFECT_INCORRECT)
print(len(ole.listdir(streams=True, storages=True)))
)";
    return Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(script), file})
        .trimmed()
        .toInt();
}

int GsfCount(const QString &file)
{
    // A line per element after the file's name and the root's line.
    return Run(QStringLiteral("gsf"), {QStringLiteral("list"), file}).count('\n') - 2;
}

// Storages nested each at an entry below its parent's (entries freed and taken again) load whole:
// every storage of the chain is walked, down to the stream at its bottom.
TEST(StorageTree, StoragesNestedAtLowerEntriesThanTheirParentsLoad)
{
    constexpr int kDepth = 6;
    auto bytes = MakeCom<MemoryLockBytes>();
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), STGM_TRANSACTED | kCreate, 0, root.put()), S_OK);
    for (int i = 0; i < kDepth; ++i)
        NewStorage(root.get(), QStringLiteral("t%1").arg(i));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    // Each level takes the entry its placeholder frees, lower than the one before it.
    std::vector<ComPtr<IStorage>> chain{root};
    for (int i = kDepth - 1; i >= 0; --i) {
        ASSERT_EQ(root->DestroyElement(U(QStringLiteral("t%1").arg(i)).c_str()), S_OK);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        chain.push_back(NewStorage(chain.back().get(), QStringLiteral("c%1").arg(i)));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    NewStream(chain.back().get(), QStringLiteral("deep"), "bottom");
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        ASSERT_EQ((*it)->Commit(STGC_DEFAULT), S_OK);
    chain.clear();
    root.reset();

    const std::vector<RawEntry> dir = ReadDirectory(bytes->data);
    const auto entryOf = [&](const QString &name) {
        return std::find_if(dir.begin(), dir.end(), [&](const RawEntry &e) { return e.name == name; }) - dir.begin();
    };
    for (int i = kDepth - 1; i > 0; --i)
        ASSERT_LT(entryOf(QStringLiteral("c%1").arg(i - 1)), entryOf(QStringLiteral("c%1").arg(i))) << i;

    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, root.put()),
              S_OK);
    ComPtr<IStorage> at = root;
    for (int i = kDepth - 1; i >= 0 && at; --i)
        at = SubStorage(at.get(), QStringLiteral("c%1").arg(i), STGM_READ);
    ASSERT_TRUE(at);
    EXPECT_EQ(ReadStream(at.get(), QStringLiteral("deep")), QByteArray("bottom"));
}

// Creating, renaming and destroying one entry among n siblings writes O(log n) directory entries
// (and the table sectors that point at them), however large n is.
TEST(StorageTree, OneEntryChangeWritesLogarithmicallyMany)
{
    for (const int n : {1000, 20000, 100000}) {
        SCOPED_TRACE(n);
        auto bytes = MakeCom<WriteCountingLockBytes>();
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), STGM_TRANSACTED | kCreate, 0, root.put()), S_OK);
        auto images = NewStorage(root.get(), QStringLiteral("@Images-Individual"));
        for (int i = 0; i < n; ++i)
            NewStorage(images.get(), QString::number(i));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        // A sector per entry on a path of at most 2 log n, with a FAT and a DIFAT sector each.
        const qint64 bound = qint64(3 * 512) * (2 * std::ceil(std::log2(n)) + 4);
        const struct {
            const char *what;
            std::function<HRESULT()> change;
        } cases[] = {
            {"create", [&] { return NewStorage(images.get(), QStringLiteral("new")) ? S_OK : E_FAIL; }},
            {"rename", [&] { return images->RenameElement(u"500", u"renamed"); }},
            {"destroy", [&] { return images->DestroyElement(u"700"); }},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.what);
            bytes->written = 0;
            ASSERT_EQ(c.change(), S_OK);
            ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
            EXPECT_LE(bytes->written, bound) << "of a " << bytes->data.size() << "-byte file";
        }
        EXPECT_EQ(CheckAllTrees(bytes->data), n + 1);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("many.cfb")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes->data);
        file.close();
        EXPECT_EQ(OlefileCount(file.fileName()), n + 1);
        if (n <= 20000) { // gsf takes minutes over 100,000 entries: its directory reading is quadratic
            EXPECT_EQ(GsfCount(file.fileName()), n + 1);
        }
    }
}

} // namespace
