/*
 * Runs outside tools and Little CMS for the PDF tests, picks objects out of the raw bytes of a
 * PDF, and can make zlib's compression fail on demand. RunTool carries the qpdf calls: QpdfObjects
 * parses what qpdf prints, and expectQpdfClean judges its exit code and messages. ObjectText needs
 * no tool and searches the bytes a caller got from ReadFile. The only state shared between calls
 * is one flag, set and cleared by FailingCompression and read by the compress2 defined here.
 */
#include "pdftesting.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <dlfcn.h>
#include <lcms2.h>
#include <zlib.h>

namespace {

bool g_compressionFails = false;

} // namespace

// Stands in for zlib's compress2 in the test program (the program's own definition wins over the
// shared library's) and calls the real one unless a FailingCompression lives.
extern "C" int compress2(Bytef *dest, uLongf *destLen, const Bytef *source, uLong sourceLen, int level)
{
    // Returns before dest and destLen are touched, so the caller's buffer and length stay as they
    // were.
    if (g_compressionFails)
        return Z_MEM_ERROR;
    using Compress = int (*)(Bytef *, uLongf *, const Bytef *, uLong, int);
    // RTLD_NEXT searches the libraries after this program; an ordinary lookup could find this very
    // function and recurse without end. The static keeps the address, so the lookup runs once.
    static const auto real = reinterpret_cast<Compress>(dlsym(RTLD_NEXT, "compress2"));
    return real(dest, destLen, source, sourceLen, level);
}

namespace pdftest {
namespace {

constexpr int kToolTimeoutMs = 60000;

} // namespace

FailingCompression::FailingCompression()
{
    g_compressionFails = true;
}

FailingCompression::~FailingCompression()
{
    // The flag is no counter, so guards must not overlap: the first one to end turns the real
    // compression back on.
    g_compressionFails = false;
}

ToolRun RunTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        // The exit code is still -1 here, so a caller that expects 0 fails as well.
        return run;
    }
    // A tool that reads its standard input now sees the end of it instead of waiting for more.
    process.closeWriteChannel();
    process.waitForFinished(kToolTimeoutMs);
    // The exit code of a crashed process means nothing, so a crash becomes -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<uint8_t> SrgbProfile()
{
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsUInt32Number size = 0;
    // Without a buffer, Little CMS only reports the size needed; the second call fills the vector.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

QJsonObject QpdfObjects(const QString &pdf)
{
    const ToolRun run =
        RunTool(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), pdf});
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QJsonObject root = QJsonDocument::fromJson(run.out).object();
    // In version 2 of qpdf's JSON, element 0 describes the file and element 1 maps keys such as
    // "obj:1 0 R" to objects.
    return root.value(QStringLiteral("qpdf")).toArray().at(1).toObject();
}

QByteArray ObjectText(const QByteArray &file, int number)
{
    // Every object starts a line: the header and every object end with a line end.
    const int start = file.indexOf("\n" + QByteArray::number(number) + " 0 obj\r\n");
    const QByteArray tail = "endobj\r\n\r\n";
    const int end = start < 0 ? -1 : file.indexOf(tail, start);
    // The match starts at the line feed before the number, hence the +1. With the line feed at 18
    // and "endobj" at 34, the length is 34 + 10 - 18 - 1 = 25 bytes from offset 19.
    return end < 0 ? QByteArray() : file.mid(start + 1, end + tail.size() - start - 1);
}

QString PdfTest::jpeg(const QString &name, const QString &mode, int width, int height) const
{
    const QString target = path(name);
    const QString script = QStringLiteral(R"(
import sys
from PIL import Image
mode, width, height, target = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
if mode == 'RGB':
    image = Image.new('RGB', (width, height))
    image.putdata([(x * 255 // max(width - 1, 1), y * 255 // max(height - 1, 1), 96)
                   for y in range(height) for x in range(width)])
elif mode == 'blocks':
    image = Image.new('RGB', (width, height))
    image.putdata([(40 + 100 * (x // 8 % 2), 60 + 120 * (y // 8 % 2), 200 - 80 * (x // 8 % 2))
                   for y in range(height) for x in range(width)])
elif mode == 'L':
    image = Image.new('L', (width, height))
    image.putdata([0 if x < width // 2 else 255 for y in range(height) for x in range(width)])
elif mode == 'ramp':
    image = Image.new('L', (width, height))
    image.putdata([(x + y) * 255 // max(width + height - 2, 1) for y in range(height) for x in range(width)])
else:
    image = Image.new('CMYK', (width, height), (10, 20, 30, 40))
image.save(target, 'JPEG', quality=95, subsampling=0)
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), script, mode, QString::number(width), QString::number(height), target});
    python.waitForFinished(kToolTimeoutMs);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return target;
}

void PdfTest::expectQpdfClean(const QString &pdf)
{
    const ToolRun run = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.errors.toStdString();
    EXPECT_TRUE(run.errors.isEmpty()) << run.errors.toStdString();
}

} // namespace pdftest
