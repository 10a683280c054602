// The colour layer: profiles from memory, files and lcms2's built-ins; the transform cache's keys,
// eviction and use from several threads; transforms checked against PIL's ImageCms.
#include "platform/colour/colour.h"
#include "platform/colour/colourtransforms.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using colour::ColourSpace;
using colour::PixelFormat;
using colour::Profile;

const char kIcc[] = "/usr/share/color/icc/";
// The tests need these system-installed profiles at this path; a missing one makes them fail, not
// skip.
QString iccFile(const char *name)
{
    return QString(kIcc) + name;
}

// EXPECT is used because ASSERT cannot leave a function that returns a value. On a failed open the
// test therefore goes on with empty bytes.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Fields not set here keep their defaults, and a null profile is passed on unchecked, which the
// refusal test uses.
colour::TransformRequest request(std::shared_ptr<const Profile> source, std::shared_ptr<const Profile> destination)
{
    colour::TransformRequest r;
    r.source = std::move(source);
    r.destination = std::move(destination);
    return r;
}

// Each call opens the file anew, so two calls exercise matching by content and not by object
// identity.
std::shared_ptr<const Profile> adobe()
{
    return Profile::fromFile(iccFile("compatibleWithAdobeRGB1998.icc"));
}
std::shared_ptr<const Profile> cmyk()
{
    return Profile::fromFile(iccFile("ghostscript/default_cmyk.icc"));
}

// The arguments reach the script as sys.argv[1] onwards. Trimming removes the newline that print
// adds, so results compare exactly.
QByteArray runPython(const char *script, const QStringList &args)
{
    QProcess process;
    process.start("/usr/bin/python3", QStringList{"-c", script} + args);
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
    return process.readAllStandardOutput().trimmed();
}

TEST(ColourProfile, ProfilesOpenWithTheirColourSpaceAndDigest)
{
    const struct {
        const char *file;
        ColourSpace space;
    } cases[] = {
        {"compatibleWithAdobeRGB1998.icc", ColourSpace::Rgb},
        {"ghostscript/default_gray.icc", ColourSpace::Grey},
        {"ghostscript/default_cmyk.icc", ColourSpace::Cmyk},
        {"ghostscript/lab.icc", ColourSpace::Lab},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray bytes = fileBytes(iccFile(c.file));
        const auto fromFile = Profile::fromFile(iccFile(c.file));
        const auto fromMemory = Profile::fromMemory(bytes);
        ASSERT_TRUE(fromFile && fromMemory);
        EXPECT_EQ(fromFile->colourSpace(), c.space);
        EXPECT_EQ(colour::declaredColourSpace(bytes), c.space);
        EXPECT_EQ(fromFile->bytes(), bytes);
        EXPECT_EQ(fromFile->digest(), fromMemory->digest());
        // The digest is the MD5 of the whole profile, compared as 16 raw bytes. It has to depend
        // on content alone, however the profile was opened.
        const QByteArray md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(fromFile->digest().data()), 16), md5);
    }
    EXPECT_EQ(Profile::srgb()->colourSpace(), ColourSpace::Rgb);
    EXPECT_EQ(Profile::lab()->colourSpace(), ColourSpace::Lab);
}

TEST(ColourProfile, BytesThatAreNoWholeProfileGiveNoneAndSayWhy)
{
    const QByteArray adobeBytes = fileBytes(iccFile("compatibleWithAdobeRGB1998.icc"));
    QByteArray sizeCut = adobeBytes.left(300);
    // The profile size is a big-endian number in bytes 0 to 3, and 300 is 0x012C, so bytes 2 and 3
    // become 01 and 2C. The upper two bytes are left alone, which works for a source file under 64
    // KiB.
    sizeCut[2] = char(300 >> 8), sizeCut[3] = char(300 & 0xFF);
    QByteArray noSignature = adobeBytes;
    // Byte 36 is the first of the four signature bytes "acsp" in an ICC header.
    noSignature[36] = 'x';
    // lcms2 opens a profile by its header and tag table alone: one cut short behind a size field
    // that matches opens, lacks the tags outside its bytes, and no transform can be made from it.
    const struct {
        const char *what;
        QByteArray bytes;
        bool opens;
    } cases[] = {
        {"nothing", {}, false},
        {"shorter than a header", adobeBytes.left(100), false},
        {"cut short", adobeBytes.left(adobeBytes.size() - 10), false},
        {"with bytes after it", adobeBytes + "more", false},
        {"no profile signature", noSignature, false},
        {"cut short with its size field to match", sizeCut, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QString why;
        const auto profile = Profile::fromMemory(c.bytes, &why);
        ASSERT_EQ(bool(profile), c.opens);
        // A profile that opens must fail one step later, when a transform is asked for. Either way
        // the step that failed has filled in the reason checked below.
        if (profile) {
            colour::TransformCache cache;
            EXPECT_FALSE(cache.get(request(profile, Profile::srgb()), &why));
        }
        EXPECT_FALSE(why.isEmpty());
    }
    QString why;
    EXPECT_FALSE(Profile::fromFile("/nonexistent/profile.icc", &why));
    EXPECT_FALSE(why.isEmpty());
}

TEST(ColourProfile, BuiltInSrgbIsTheSameInEveryRunAndOthersReadIt)
{
    const QByteArray bytes = Profile::srgb()->bytes();
    // Bytes 24 to 35 hold the creation time as six big-endian 16-bit numbers; 07d0 is 2000. Taking
    // it from the clock would change the bytes, and so the digest, from run to run.
    EXPECT_EQ(bytes.mid(24, 12).toHex(), "07d000010001000000000000"); // 2000-01-01 00:00:00
    QTemporaryDir dir;
    QFile file(dir.filePath("srgb.icc"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the bytes to disk before the Python process opens the file.
    file.close();
    EXPECT_EQ(runPython("import sys\nfrom PIL import ImageCms\n"
                        "print(ImageCms.getProfileDescription(ImageCms.ImageCmsProfile(sys.argv[1])).strip())",
                        {file.fileName()}),
              "sRGB built-in");
}

TEST(ColourTransforms, EqualRequestsShareOneTransformAndEachKeyPartMakesAnother)
{
    colour::TransformCache cache;
    const colour::TransformRequest base = request(adobe(), Profile::srgb());
    const auto first = cache.get(base);
    ASSERT_TRUE(first);
    // A profile opened again from the same bytes is the same key.
    EXPECT_EQ(cache.get(request(adobe(), Profile::srgb())), first);

    // Starts from a copy of base, so each case differs from it just in what its lambda changes.
    auto with = [&](auto change) {
        colour::TransformRequest r = base;
        change(r);
        return r;
    };
    const struct {
        const char *what;
        colour::TransformRequest request;
    } cases[] = {
        {"other source", with([](auto &r) { r.source = Profile::srgb(); })},
        {"other destination", with([](auto &r) { r.destination = adobe(); })},
        {"a proof", with([](auto &r) { r.proof = cmyk(); })},
        {"other intent", with([](auto &r) { r.intent = colour::kRelativeColorimetric; })},
        {"black-point compensation", with([](auto &r) { r.blackPointCompensation = true; })},
        {"other input", with([](auto &r) {
             // Format and profile change together, because a pixel format that does not fit the
             // profile's colour space is refused.
             r.input = PixelFormat::Grey8;
             r.source = Profile::fromFile(iccFile("ghostscript/default_gray.icc"));
         })},
        {"other output", with([](auto &r) {
             r.output = PixelFormat::Lab8;
             r.destination = Profile::lab();
         })},
    };
    // Holding every transform keeps it alive, so an address cannot be reused and make two
    // different ones compare equal.
    std::vector<std::shared_ptr<const colour::Transform>> made{first};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto transform = cache.get(c.request);
        ASSERT_TRUE(transform);
        for (const auto &other : made)
            EXPECT_NE(transform, other);
        made.push_back(transform);
        EXPECT_EQ(cache.get(c.request), transform);
    }
    // The base and seven variants make eight entries; the repeated requests added none.
    EXPECT_EQ(cache.size(), made.size());
}

TEST(ColourTransforms, RefusedRequestsAreNotKeptAndSayWhy)
{
    colour::TransformCache cache;
    QString why;
    colour::TransformRequest cmykIntoRgb = request(adobe(), Profile::srgb());
    // The source profile is RGB, so four-channel CMYK pixels do not match it.
    cmykIntoRgb.input = PixelFormat::Cmyk8;
    EXPECT_FALSE(cache.get(cmykIntoRgb, &why));
    EXPECT_FALSE(why.isEmpty());
    // Cleared so that the next check cannot pass on the text left by the first refusal.
    why.clear();
    EXPECT_FALSE(cache.get(request(nullptr, Profile::srgb()), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(cache.size(), 0u);
}

TEST(ColourTransforms, TheLeastRecentlyAskedLeavesAFullCache)
{
    colour::TransformCache cache(2);
    const colour::TransformRequest a = request(adobe(), Profile::srgb()), b = request(Profile::srgb(), adobe());
    colour::TransformRequest c = a;
    c.intent = colour::kAbsoluteColorimetric;
    const auto ta = cache.get(a), tb = cache.get(b);
    EXPECT_EQ(cache.get(a), ta); // a is now the more recent
    // The cache holds a and b, with b asked for longer ago, so c pushes out b. The two hits below
    // confirm that a and c stayed.
    const auto tc = cache.get(c);
    EXPECT_EQ(cache.size(), 2u);
    EXPECT_EQ(cache.get(a), ta);
    EXPECT_EQ(cache.get(c), tc);
    const auto tb2 = cache.get(b); // b was dropped: made anew, and the one still held lives on
    EXPECT_NE(tb2, tb);
    const uchar red[3] = {255, 0, 0};
    uchar out[3] = {};
    // One pixel, with strides of 3 bytes. It runs through the evicted transform, which tb still
    // owns.
    tb->apply(red, 3, out, 3, 1, 1);
    EXPECT_GT(out[0], 200);
}

TEST(ColourTransforms, ThreadsAskAndUseTransformsAtOnce)
{
    colour::TransformCache cache;
    // Values follow the order of the struct's fields: nullptr is the proof and true the
    // black-point compensation. Inserting a field would shift them.
    const colour::TransformRequest request{cmyk(), Profile::srgb(),    nullptr,          colour::kPerceptual,
                                           true,   PixelFormat::Cmyk8, PixelFormat::Rgb8};
    std::vector<uchar> cmykPixels(4 * 64 * 64);
    // A row is 4 * 64 = 256 bytes, and i * 37 alone repeats modulo 256, so every row would be the
    // same. Adding i / 251 shifts the pattern: byte 0 is 0, byte 256 is 1.
    for (size_t i = 0; i < cmykPixels.size(); ++i)
        cmykPixels[i] = uchar(i * 37 + i / 251);
    std::vector<uchar> expected(3 * 64 * 64);
    // The reference comes from a separate cache on one thread. That temporary lives until the end
    // of the statement, after apply() has returned.
    colour::TransformCache().get(request)->apply(cmykPixels.data(), 4 * 64, expected.data(), 3 * 64, 64, 64);

    constexpr int kThreads = 8;
    std::vector<std::shared_ptr<const colour::Transform>> got(kThreads);
    std::vector<std::vector<uchar>> results(kThreads, std::vector<uchar>(expected.size()));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    // Both vectors already have their full size, so each thread writes to its own element without
    // a lock or a reallocation.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ++ready;
            // Spins until all eight threads have started, so that their first requests meet an
            // empty cache as nearly together as possible.
            while (ready < kThreads) {
            }
            got[size_t(t)] = cache.get(request);
            for (int round = 0; round < 20; ++round)
                got[size_t(t)]->apply(cmykPixels.data(), 4 * 64, results[size_t(t)].data(), 3 * 64, 64, 64);
        });
    // All threads must be joined before their results are read.
    for (std::thread &thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        // Simultaneous requests for one key must end in the same object, not in equal copies.
        EXPECT_EQ(got[size_t(t)], got[0]);
        EXPECT_EQ(results[size_t(t)], expected);
    }
    EXPECT_EQ(cache.size(), 1u);
}

TEST(ColourTransforms, AdobeRgbToSrgbAsPilConvertsIt)
{
    std::vector<uchar> grid;
    // Steps of 17 run from 0 to 255 exactly, giving 16 levels a channel and 16 * 16 * 16 = 4096
    // pixels with both extremes included.
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17)
                grid.insert(grid.end(), {uchar(r), uchar(g), uchar(b)});
    const int pixels = int(grid.size() / 3);
    for (const int intent : {colour::kPerceptual, colour::kRelativeColorimetric}) {
        SCOPED_TRACE(intent);
        colour::TransformCache cache;
        colour::TransformRequest toSrgb = request(adobe(), Profile::srgb());
        toSrgb.intent = intent;
        std::vector<uchar> ours(grid.size());
        // The grid is passed as a single row, so the stride is 3 * 4096 = 12288 bytes.
        cache.get(toSrgb)->apply(grid.data(), 3 * pixels, ours.data(), 3 * pixels, pixels, 1);
        // The pixels travel as hex text in both directions. The 12288 bytes become 24576
        // characters, which fits in one Linux command-line argument.
        const QByteArray pil = QByteArray::fromHex(
            runPython(R"(
import sys
from PIL import Image, ImageCms
data = bytes.fromhex(sys.argv[1])
im = Image.frombytes('RGB', (len(data) // 3, 1), data)
out = ImageCms.profileToProfile(im, sys.argv[2], ImageCms.createProfile('sRGB'), renderingIntent=int(sys.argv[3]))
print(out.tobytes().hex())
)",
                      {QByteArray(reinterpret_cast<const char *>(grid.data()), int(grid.size())).toHex(),
                       iccFile("compatibleWithAdobeRGB1998.icc"), QString::number(intent)}));
        // Has to stop the test on a mismatch, because the loop below indexes pil by the length of
        // ours; a failed script yields no bytes.
        ASSERT_EQ(pil.size(), int(ours.size()));
        int largest = 0;
        // The cast to uchar matters where char is signed: 0xFF would otherwise count as -1.
        for (size_t i = 0; i < ours.size(); ++i)
            largest = std::max(largest, std::abs(int(ours[i]) - int(uchar(pil[int(i)]))));
        // One level of difference per channel is allowed for rounding.
        EXPECT_LE(largest, 1);
    }
}

} // namespace
