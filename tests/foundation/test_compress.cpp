/*
 * Checks compression to zlib streams and expansion back, alone and against Python's zlib and gzip
 * modules. Bad input is reported by an empty result, while output past the limit raises
 * CMyException, so callers have two kinds of failure to handle. The small helpers only convert
 * between QByteArray and the byte vectors that CompressBytes and ExpandBytes use. Two of the tests
 * need a Python that can be run.
 */
#include "foundation/files/compress.h"
#include "foundation/errors/myexception.h"
#include "python.h"
#include "samples.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

QByteArray toBytes(const std::vector<uint8_t> &v)
{
    return QByteArray(reinterpret_cast<const char *>(v.data()), int(v.size()));
}

std::vector<uint8_t> compress(const QByteArray &bytes, int level = -1)
{
    return CompressBytes(bytes.constData(), size_t(bytes.size()), level);
}

std::vector<uint8_t> expand(const QByteArray &bytes, size_t limit = kExpandBytesLimit)
{
    return ExpandBytes(bytes.constData(), size_t(bytes.size()), limit);
}

} // namespace

TEST(Compress, RoundTripsEveryInputAtEveryLevel)
{
    for (const QByteArray &input : SampleInputs()) {
        // -1 is zlib's default level, 0 stores without compressing, and 9 is the strongest.
        for (int level : {-1, 0, 1, 9}) {
            const std::vector<uint8_t> packed = compress(input, level);
            // Even empty input gives a header and a checksum, so an empty vector can only mean
            // failure.
            ASSERT_FALSE(packed.empty());
            EXPECT_EQ(toBytes(ExpandBytes(packed.data(), packed.size())), input) << input.size() << " " << level;
        }
    }
}

TEST(Compress, ExpandsFarBeyondSixteenTimesTheInput)
{
    const QByteArray input(10000, 'z');
    const std::vector<uint8_t> packed = compress(input);
    // Makes sure that the sample is extreme enough: the packed form must stay below 10000 / 16 =
    // 625 bytes, or the test would not get past sixteen times the input.
    ASSERT_LT(packed.size() * 16, size_t(input.size()));
    EXPECT_EQ(toBytes(ExpandBytes(packed.data(), packed.size())), input);
}

TEST(Compress, RejectsBadLevelAndBadStreams)
{
    EXPECT_TRUE(compress("abc", 10).empty());
    const std::vector<uint8_t> packed = compress(QByteArray(5000, 'q') + "tail");
    const QByteArray stream = toBytes(packed);
    QByteArray flipped = stream;
    // The last byte belongs to the Adler-32 checksum at the end of a zlib stream, so the data
    // expands correctly and only the final comparison can fail.
    flipped[flipped.size() - 1] = char(flipped.back() ^ 1); // the checksum no longer matches
    const QByteArray cases[] = {
        QByteArray(),
        "this is not a zlib stream",
        stream.left(stream.size() - 1), // truncated inside the checksum
        stream.left(stream.size() / 2),
        stream.left(2),
        flipped,
    };
    for (const QByteArray &bad : cases)
        EXPECT_TRUE(expand(bad).empty()) << bad.toHex().constData();
}

TEST(Compress, StopsAtTheOutputLimitWithAnError)
{
    const QByteArray input(100000, '\0');
    const QByteArray packed = toBytes(compress(input));
    EXPECT_EQ(expand(packed, 100000).size(), 100000u); // exactly the limit is allowed
    try {
        expand(packed, 99999);
        FAIL() << "no error past the limit";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_OUTOFMEMORY);
        EXPECT_STREQ(e.what(), "The compressed data expands to more than 99999 bytes.");
    }
    // A limit of 0 means that no output is allowed, not that there is no limit.
    EXPECT_THROW(expand(packed, 0), CMyException);
}

TEST(Compress, MatchesPythonZlib)
{
    const QList<QByteArray> inputs = SampleInputs();
    QJsonArray ours;
    // Bytes travel as hex because JSON has no type for raw binary data.
    for (const QByteArray &input : inputs)
        ours.append(QString::fromLatin1(toBytes(compress(input, 6)).toHex()));
    // Python expands our streams and makes its own at level 6 and at level 1.
    const QJsonDocument reference = RunPythonJson(QStringLiteral(R"(
import json, sys, zlib
out = []
for h in json.load(sys.stdin):
    b = bytes.fromhex(h)
    out.append([zlib.decompress(b).hex(), zlib.compress(zlib.decompress(b), 6).hex(), zlib.compress(zlib.decompress(b), 1).hex()])
json.dump(out, sys.stdout)
)"),
                                                  QJsonDocument(ours));
    ASSERT_EQ(reference.array().size(), inputs.size());
    for (int i = 0; i < inputs.size(); ++i) {
        const QJsonArray row = reference.array()[i].toArray();
        EXPECT_EQ(QByteArray::fromHex(row[0].toString().toLatin1()), inputs[i]) << i;
        const QByteArray pythonLevel6 = QByteArray::fromHex(row[1].toString().toLatin1());
        // Equal bytes need more than a valid stream: both sides must make the same deflate choices
        // at level 6. Another deflate implementation on either side could fail here although the
        // streams still expand correctly.
        EXPECT_EQ(pythonLevel6, QByteArray::fromHex(ours[i].toString().toLatin1())) << i;
        // The level 1 stream is only expanded, not compared, to show that streams made with other
        // settings are read too.
        EXPECT_EQ(toBytes(expand(QByteArray::fromHex(row[2].toString().toLatin1()))), inputs[i]) << i;
    }
}

// The caller names the wrapper and it is not detected: a zlib stream read as gzip, and gzip read
// as zlib, both give an empty result.
TEST(Compress, ReadsGzipMembersOnlyWhenAskedTo)
{
    const QByteArray input = QByteArray(3000, 'g') + "members";
    // Python's gzip with a file name in the header, and the same data as a zlib stream.
    const QByteArray made = RunPython(QStringLiteral(R"(
import gzip, io, sys, zlib
data = sys.stdin.buffer.read()
out = io.BytesIO()
with gzip.GzipFile(filename='named.xml', mode='wb', fileobj=out, mtime=0) as f:
    f.write(data)
sys.stdout.write(out.getvalue().hex() + ' ' + zlib.compress(data).hex())
)"),
                                      input);
    const QList<QByteArray> parts = made.split(' ');
    ASSERT_EQ(parts.size(), 2);
    const QByteArray gzip = QByteArray::fromHex(parts[0]);
    const QByteArray zlib = QByteArray::fromHex(parts[1]);
    const auto gunzip = [](const QByteArray &bytes) {
        return toBytes(ExpandBytes(bytes.constData(), size_t(bytes.size()), kExpandBytesLimit, StreamWrapper::Gzip));
    };
    EXPECT_EQ(gunzip(gzip), input);
    EXPECT_EQ(toBytes(expand(zlib)), input);
    EXPECT_TRUE(gunzip(zlib).isEmpty());
    EXPECT_TRUE(expand(gzip).empty());
    EXPECT_TRUE(gunzip(gzip.left(gzip.size() - 4)).isEmpty()); // the length field cut off
    QByteArray badCrc = gzip;
    // A gzip member ends with a 4-byte CRC followed by a 4-byte length, so the fifth byte from the
    // end is the last one of the CRC.
    badCrc[badCrc.size() - 5] = char(badCrc[badCrc.size() - 5] ^ 1);
    EXPECT_TRUE(gunzip(badCrc).isEmpty());
}
