/*
 * Checks the MD5 functions against fixed digests, against Python's hashlib, with input fed in
 * uneven pieces, and from several threads at once. The one-shot digest is held to the outside
 * values and in turn serves as the reference for the piecewise and threaded tests. Digests are
 * compared as lower-case hex, the form that hashlib prints.
 */
#include "foundation/text/md5.h"
#include "python.h"
#include "samples.h"

#include <QJsonArray>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// The length is given explicitly because a digest may contain zero bytes, which would end a C
// string early.
QByteArray hex(const uint8_t digest[16])
{
    return QByteArray(reinterpret_cast<const char *>(digest), 16).toHex();
}

QByteArray digestOf(const QByteArray &bytes)
{
    uint8_t digest[16];
    MD5Digest(digest, bytes.constData(), size_t(bytes.size()));
    return hex(digest);
}

} // namespace

TEST(MD5, GivesTheReferenceDigests)
{
    // The last input has 80 bytes, so it runs past one 64-byte block.
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto &[input, digest] : cases)
        EXPECT_EQ(digestOf(input), digest) << input.constData();
}

TEST(MD5, ContextGivesTheSameDigestForAnySplitAndStartsAfreshOnInit)
{
    const QByteArray input = SampleInputs().last();
    MD5_CTX context;
    MD5Update(&context, "stale", 5);
    // Has to discard the five bytes fed above; if they still counted, the final digest would
    // differ.
    MD5Init(&context);
    // The pieces grow by one byte each time, starting with an empty one: 0 bytes at 0, 1 at 0, 2
    // at 1, 3 at 3, 4 at 6. The min cuts the last piece to what is left.
    for (int start = 0, piece = 0; start < input.size(); start += piece++)
        MD5Update(&context, input.constData() + start, size_t(std::min(piece, int(input.size()) - start)));
    uint8_t digest[16];
    MD5Final(&context, digest);
    EXPECT_EQ(hex(digest), digestOf(input));
}

TEST(MD5, MatchesPython)
{
    QList<QByteArray> inputs = SampleInputs();
    // Every length around the ends of the first blocks, where the padding takes one block or two.
    constexpr int kBoundaryLengths = 3 * 64;
    // For example, 55 bytes leave just enough room in the block for the marker byte and the 8-byte
    // length, while 56 need a second block.
    for (int length = 0; length <= kBoundaryLengths; ++length) {
        QByteArray bytes(length, Qt::Uninitialized);
        // Fills every byte of the uninitialized array. The first byte equals the length, so no
        // input is merely the beginning of a longer one.
        for (int k = 0; k < length; ++k)
            bytes[k] = char(k * 7 + length);
        inputs << bytes;
    }
    const QJsonDocument reference = RunPythonJson(QStringLiteral(R"(
import hashlib, json, sys
json.dump([hashlib.md5(bytes.fromhex(h)).hexdigest() for h in json.load(sys.stdin)], sys.stdout)
)"),
                                                  QJsonDocument(ToHexArray(inputs)));
    // Stops here on a short answer, since the loop indexes both lists together.
    ASSERT_EQ(reference.array().size(), inputs.size());
    for (int i = 0; i < inputs.size(); ++i)
        EXPECT_EQ(digestOf(inputs[i]), reference.array()[i].toString().toLatin1()) << i;
}

TEST(MD5, DigestsOnSeveralThreadsAtOnceAreEachTheirOwn)
{
    const QList<QByteArray> inputs = SampleInputs();
    // Computed on one thread before the others start, so it is free of any interference between
    // them.
    QList<QByteArray> expected;
    for (const QByteArray &input : inputs)
        expected << digestOf(input);
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    // The number t is captured by value because the loop goes on changing it. The rest is captured
    // by reference and outlives the threads, which are joined below.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // The shift by t makes the threads walk through the inputs out of step, so state
                // shared between digests would mix different data and show up.
                const int i = (round + t) % inputs.size();
                if (digestOf(inputs[i]) != expected[i])
                    ++mismatches[size_t(t)];
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[size_t(t)], 0) << t;
}
