// Files we write are read by python3-olefile and libgsf; files gsf writes are read by us.
#include "storagemodes.h"
#include "storagetesthelpers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace storagetest;

namespace {

// "gsf list" gives "d size path" or "f date time size path" per element.
QStringList GsfListing(const QString &file)
{
    // Turns the output of gsf into sorted lines "d path" and "f path size md5", the same form in
    // which the tests expect a tree, so two listings can be compared as plain lists.
    QStringList lines;
    const QStringList out = QString::fromUtf8(storagetest::Run(QStringLiteral("gsf"), {QStringLiteral("list"), file}))
                                .split('\n', Qt::SkipEmptyParts);
    // The first output line describes no element and is dropped. The path is the last field, so
    // this works for names without spaces only, which the names used here respect.
    for (const QString &line : out.mid(1)) {
        const QStringList parts = line.split(' ', Qt::SkipEmptyParts);
        if (parts.size() < 3 || parts.last() == QLatin1String("*root*"))
            continue;
        const QString path = parts.last();
        if (parts.first() == QLatin1String("d")) {
            lines << QStringLiteral("d ") + path;
        } else {
            // The content is fetched with a second run of gsf, since the listing gives sizes but
            // no bytes. The size stands just before the path: in "f date time size path" that is
            // field 3 of 5, or parts.size() - 2.
            const QByteArray data = storagetest::Run(QStringLiteral("gsf"), {QStringLiteral("cat"), file, path});
            EXPECT_EQ(data.size(), parts.at(parts.size() - 2).toLongLong()) << path.toStdString();
            lines << QStringLiteral("f %1 %2 %3")
                         .arg(path)
                         .arg(data.size())
                         .arg(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()));
        }
    }
    // Sorting takes the order in which gsf walks the storages out of the comparison.
    lines.sort();
    return lines;
}

// The parameter is the sector size given to CreateFileStorage, so each test body runs once per
// size in a temporary directory of its own.
class ReaderTest : public ::testing::TestWithParam<ULONG> {
protected:
    QTemporaryDir m_dir;
};

// These are the sector sizes of version 3 and version 4 compound files.
INSTANTIATE_TEST_SUITE_P(SectorSizes, ReaderTest, ::testing::Values(512u, 4096u));

TEST_P(ReaderTest, OlefileAndGsfReadWhatWeWrite)
{
    const QString file = m_dir.filePath(QStringLiteral("ours.cfb"));
    // Mirrors by path what is written to the file; a storage is entered with empty content. The
    // inner scope releases the root and its children before other programs open the file.
    Tree tree;
    {
        auto root = CreateFileStorage(file, kCreate, GetParam());
        auto pictures = NewStorage(root.get(), QStringLiteral("pictures"));
        auto nested = NewStorage(pictures.get(), QStringLiteral("nested"));
        tree[QStringLiteral("pictures")] = QByteArray();
        tree[QStringLiteral("pictures/nested")] = QByteArray();
        int seed = 0;
        // The sizes sit on both sides of the format's limits: 63 and 64 around one 64-byte mini
        // sector, 4095 and 4096 around the cutoff below which a stream lives in the mini stream.
        // The largest needs a long chain of ordinary sectors.
        for (const qint64 size : {0, 1, 63, 64, 4095, 4096, 4097, 5 * 1024 * 1024}) {
            const QByteArray data = Pattern(size, ++seed);
            NewStream(root.get(), QStringLiteral("r%1").arg(size), data);
            NewStream(nested.get(), QStringLiteral("n%1").arg(size), data);
            tree[QStringLiteral("r%1").arg(size)] = data;
            tree[QStringLiteral("pictures/nested/n%1").arg(size)] = data;
        }
        // Streams that grew and shrank across the cutoff, and an element destroyed on the way.
        const struct {
            const char *name;
            QList<qint64> sizes;
        } changes[] = {{"up-down", {5000, 100}}, {"down-up", {10000, 4096, 4097}}, {"wobble", {4095, 4096, 4095}}};
        for (const auto &c : changes) {
            SCOPED_TRACE(c.name);
            auto stream = NewStream(pictures.get(), QString::fromLatin1(c.name), Pattern(3000, ++seed));
            QByteArray expected = Pattern(3000, seed);
            for (const qint64 size : c.sizes) {
                ULARGE_INTEGER cb;
                cb.QuadPart = ULONGLONG(size);
                ASSERT_EQ(stream->SetSize(cb), S_OK);
                // Models SetSize: growing pads with zero bytes, shrinking cuts. For "up-down" the
                // 3000 pattern bytes gain 2000 zeros and are then cut to the first 100; for
                // "down-up" the pattern ends up followed by 1097 zeros.
                expected = expected.leftJustified(int(size), '\0', true);
            }
            tree[QStringLiteral("pictures/") + QString::fromLatin1(c.name)] = expected;
        }
        // Never entered in the tree, so if anything of it stayed in the directory both listings
        // would show a line too many.
        NewStream(pictures.get(), QStringLiteral("dropped"), Pattern(9000, 1));
        ASSERT_EQ(pictures->DestroyElement(u"dropped"), S_OK);
    }
    const QStringList expected = ExpectedListing(tree);
    EXPECT_EQ(OlefileListing(file), expected);
    EXPECT_EQ(GsfListing(file), expected);
}

TEST(ReaderDifat, MoreThan109FatSectors)
{
    // 8 MB in 512-byte sectors needs about 128 FAT sectors: the DIFAT continues past the header.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.cfb"));
    // The data fills 16384 sectors, and a 512-byte FAT sector maps 128 of them, which gives the
    // 128 FAT sectors. The 109 slots in the header would reach only 109 * 128 * 512 = 7143424
    // bytes.
    const QByteArray data = Pattern(8 * 1024 * 1024, 77);
    {
        auto root = CreateFileStorage(file, kCreate, 512);
        NewStream(root.get(), QStringLiteral("big"), data);
    }
    Tree tree;
    tree[QStringLiteral("big")] = data;
    EXPECT_EQ(OlefileListing(file), ExpectedListing(tree));
    ComPtr<IStorage> root;
    ASSERT_EQ(OpenFileStorage(file, STGM_READ | STGM_SHARE_DENY_WRITE, root), S_OK);
    EXPECT_EQ(ReadStream(root.get(), QStringLiteral("big")), data);
}

TEST(ReaderManyEntries, OlefileReadsTwentyThousandEntries)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("many.cfb"));
    Tree tree;
    {
        auto root = CreateFileStorage(file, kCreate, 4096);
        // Each of the 200 storages counts as one entry and holds 99 streams, so 200 * 100 makes
        // the twenty thousand.
        for (int i = 0; i < 200; ++i) {
            const QString storage = QStringLiteral("image%1").arg(i);
            auto sub = NewStorage(root.get(), storage);
            tree[storage] = QByteArray();
            for (int j = 0; j < 99; ++j) {
                // The number is different for every stream, as j stays below 100: image3/s7 holds
                // "307". A stream found under the wrong storage therefore shows up by its content.
                const QByteArray data = QByteArray::number(i * 100 + j);
                NewStream(sub.get(), QStringLiteral("s%1").arg(j), data);
                tree[storage + QStringLiteral("/s%1").arg(j)] = data;
            }
        }
    }
    EXPECT_EQ(OlefileListing(file), ExpectedListing(tree));
}

TEST(ReaderGsf, WeReadWhatGsfWrites)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("src"));
    // Opening a QFile for writing does not create missing directories, so both levels must exist
    // before the loop below.
    QDir().mkpath(src + QStringLiteral("/folder/deeper"));
    const QMap<QString, QByteArray> files{
        {QStringLiteral("empty"), QByteArray("")},
        {QStringLiteral("small"), Pattern(100, 1)},
        {QStringLiteral("folder/edge"), Pattern(4096, 2)},
        {QStringLiteral("folder/deeper/large"), Pattern(300000, 3)},
    };
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile f(src + QLatin1Char('/') + it.key());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
    const QString file = dir.filePath(QStringLiteral("gsf.ole"));
    storagetest::Run(QStringLiteral("gsf"), {QStringLiteral("createole"), file, src + QStringLiteral("/empty"),
                                             src + QStringLiteral("/small"), src + QStringLiteral("/folder")});
    ComPtr<IStorage> root;
    ASSERT_EQ(OpenFileStorage(file, STGM_READ | STGM_SHARE_DENY_WRITE, root), S_OK);
    EXPECT_EQ(ReadStream(root.get(), QStringLiteral("empty")), QByteArray());
    EXPECT_EQ(ReadStream(root.get(), QStringLiteral("small")), files[QStringLiteral("small")]);
    auto folder = SubStorage(root.get(), QStringLiteral("folder"), STGM_READ);
    EXPECT_EQ(ReadStream(folder.get(), QStringLiteral("edge")), files[QStringLiteral("folder/edge")]);
    auto deeper = SubStorage(folder.get(), QStringLiteral("deeper"), STGM_READ);
    EXPECT_EQ(ReadStream(deeper.get(), QStringLiteral("large")), files[QStringLiteral("folder/deeper/large")]);

    // Opened for writing and closed unchanged, it keeps its bytes.
    root.reset();
    // The child storages go as well as the root, so that nothing opened on the file is left when
    // it is opened exclusively below.
    folder.reset();
    deeper.reset();
    QFile gsfFile(file);
    ASSERT_TRUE(gsfFile.open(QIODevice::ReadOnly));
    const QByteArray before = gsfFile.readAll();
    gsfFile.close();
    ASSERT_EQ(OpenFileStorage(file, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, root), S_OK);
    EXPECT_EQ(ReadStream(root.get(), QStringLiteral("small")), files[QStringLiteral("small")]);
    root.reset();
    ASSERT_TRUE(gsfFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(gsfFile.readAll(), before);
    gsfFile.close();

    // And we can change it in place and olefile still reads it.
    ASSERT_EQ(OpenFileStorage(file, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, root), S_OK);
    // The mode is direct, not transacted, so the new stream and the removal need no Commit;
    // releasing the root ends the change before olefile reads the file.
    NewStream(root.get(), QStringLiteral("added"), Pattern(5000, 9));
    ASSERT_EQ(root->DestroyElement(u"small"), S_OK);
    root.reset();
    const QStringList listing = OlefileListing(file);
    EXPECT_TRUE(listing.contains(
        QStringLiteral("f added 5000 ") +
        QString::fromLatin1(QCryptographicHash::hash(Pattern(5000, 9), QCryptographicHash::Md5).toHex())))
        << listing.join('\n').toStdString();
    // The filter matches any part of a line. No other path contains the word, and an MD5 in hex
    // cannot, so zero matches means the stream is gone.
    EXPECT_EQ(listing.filter(QStringLiteral("small")).size(), 0);
}

} // namespace
