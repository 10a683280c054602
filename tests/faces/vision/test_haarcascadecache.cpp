/*
 * Checks four gzip-packed face cascades against the stock XML files, then the cache that turns
 * them into OpenCV classifiers. The first two tests work on the packed bytes directly, with
 * Python's gzip as a second reader. The last two give the cache a reader callback of their own,
 * which counts reads and can return bad bytes, so they can tell a refused type, a failed load and
 * a kept classifier apart.
 */
#include "faces/vision/haarcascadecache.h"
#include "tests/faces/facephotos.h"
#include "tests/foundation/python.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// Indexed by cascade type, 0 to 3, so the order must follow the type numbers; the names are also
// expected in the gzip headers.
const char *const kCascadeFiles[] = {"haarcascade_frontalface_alt.xml", "haarcascade_frontalface_alt2.xml",
                                     "haarcascade_frontalface_alt_tree.xml", "haarcascade_frontalface_default.xml"};

QByteArray member(int type)
{
    return HaarCascadeCache::readResource(QStringLiteral("HAARCASCADE"),
                                          HaarCascadeCache::resourceName(type).toUpper());
}

// An unopenable file gives empty bytes, which then differ from the inflated member and fail the
// comparison.
QByteArray stockCascade(int type)
{
    QFile file(facephotos::cascadeFolder() + '/' + QString::fromLatin1(kCascadeFiles[type]));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Catches only std::runtime_error and its subclasses; other exceptions pass through to the test
// framework. A normal return gives a text that matches none of the expected messages.
std::string failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return "no failure";
}

} // namespace

TEST(HaarCascadeCache, EachMemberNamesItsFileAndHoldsItUnchanged)
{
    QJsonArray members;
    for (int type = 0; type < 4; ++type) {
        SCOPED_TRACE(type);
        const QByteArray bytes = member(type);
        ASSERT_FALSE(bytes.isEmpty());
        // Found whatever the case of the type and name.
        EXPECT_EQ(HaarCascadeCache::readResource(QStringLiteral("haarcascade"), HaarCascadeCache::resourceName(type)),
                  bytes);
        EXPECT_EQ(InflateHaarCascade(bytes), stockCascade(type));
        // JSON cannot carry raw bytes, so each member travels as hex.
        members.append(QString::fromLatin1(bytes.toHex()));
    }
    // Python reads the gzip header's file name and time stamp and inflates each member itself.
    const QJsonDocument read = RunPythonJson(QStringLiteral(R"(
import gzip, json, struct, sys
out = []
for h in json.load(sys.stdin):
    b = bytes.fromhex(h)
    flags, mtime = b[3], struct.unpack('<I', b[4:8])[0]
    name = b[10:b.index(b'\0', 10)].decode() if flags & 8 else ''
    out.append({'name': name, 'mtime': mtime, 'size': len(gzip.decompress(b))})
json.dump(out, sys.stdout)
)"),
                                             QJsonDocument(members));
    ASSERT_EQ(read.array().size(), 4);
    for (int type = 0; type < 4; ++type) {
        const QJsonObject header = read.array()[type].toObject();
        EXPECT_EQ(header["name"].toString(), QString::fromLatin1(kCascadeFiles[type]));
        EXPECT_EQ(header["mtime"].toInt(), 0);
        EXPECT_EQ(header["size"].toInt(), stockCascade(type).size());
    }
}

TEST(HaarCascadeCache, CutOrForeignMembersFailWithTheInflateText)
{
    const QByteArray whole = member(0);
    // Half a member ends inside the data; four bytes less loses only the length field that ends a
    // gzip trailer; skipping ten bytes drops the fixed gzip header; the last was never gzip.
    const QByteArray cases[] = {whole.left(whole.size() / 2), whole.left(whole.size() - 4), whole.mid(10), "plain"};
    for (const QByteArray &bad : cases)
        EXPECT_EQ(failureOf([&] { InflateHaarCascade(bad); }), "Unable to inflate haars cascade resource ()");
}

TEST(HaarCascadeCache, OnlyTheFourTypesHaveResources)
{
    int reads = 0;
    HaarCascadeCache cache([&](const QString &type, const QString &name) {
        ++reads;
        return HaarCascadeCache::readResource(type, name);
    });
    for (int type : {-1, 4}) {
        EXPECT_EQ(HaarCascadeCache::resourceName(type), QString());
        EXPECT_EQ(failureOf([&] { cache.classifier(type); }), "Missing haar cascade resource");
        EXPECT_FALSE(cache.holds(type));
    }
    // Types just outside 0 to 3 must be refused before the reader is called.
    EXPECT_EQ(reads, 0);
    // A valid type whose reader returns nothing gives the same message as an unknown type.
    HaarCascadeCache empty([](const QString &, const QString &) { return QByteArray(); });
    EXPECT_EQ(failureOf([&] { empty.classifier(FaceDetector::FrontalFaceAlt); }), "Missing haar cascade resource");
}

TEST(HaarCascadeCache, AFailedLoadKeepsNothingAndTheNextTries)
{
    // The first read gives a cut member, the second a member OpenCV cannot parse, then the real one.
    const QByteArray notCascade = RunPython(QStringLiteral(R"(
import gzip, sys
sys.stdout.buffer.write(gzip.compress(b'<?xml version="1.0"?><opencv_storage><x>1</x></opencv_storage>', mtime=0))
)"));
    ASSERT_FALSE(notCascade.isEmpty());
    QList<QByteArray> answers = {member(3).left(100), notCascade};
    int reads = 0;
    HaarCascadeCache cache([&](const QString &type, const QString &name) {
        ++reads;
        return answers.isEmpty() ? HaarCascadeCache::readResource(type, name) : answers.takeFirst();
    });
    EXPECT_EQ(failureOf([&] { cache.classifier(3); }), "Unable to inflate haars cascade resource ()");
    EXPECT_FALSE(cache.holds(3));
    // This member inflates properly, so the failure comes from the later classifier load and has a
    // different text.
    EXPECT_EQ(failureOf([&] { cache.classifier(3); }), "Unable to load haar cascade from temporary file");
    EXPECT_FALSE(cache.holds(3));
    cv::CascadeClassifier &loaded = cache.classifier(3);
    EXPECT_FALSE(loaded.empty());
    EXPECT_TRUE(cache.holds(3));
    EXPECT_EQ(&cache.classifier(3), &loaded);
    // Two failed loads and one good one make three reads; the fourth call returned the kept object
    // without reading.
    EXPECT_EQ(reads, 3);
}
