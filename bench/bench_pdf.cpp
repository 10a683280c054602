// Writing a PDF of full-page JPEG images, as the PDF print output does: each page embeds a distinct
// JPEG file of about 3 MB (a photograph-like picture with a comment naming its page), drawn over an
// A4 page. Goals, at 50 and 500 pages:
//  - pdf_vs_copy: the whole writer (header reads, framing, page tree, table, sync and rename) within
//    1.15 x copying the same files into one file with the same block size and one sync;
//  - peak_growth_mb: the writer keeps offsets, not data, so the peak resident memory of a process
//    writing 500 pages is within 2 MB of one writing 50 (pdf_peak_mb per size, copy_peak_mb the
//    peer's). Each side runs in a child process, whose peak the parent reads.
// Each side runs twice (copy, write, write, copy) and its faster run counts.
// Sizes: BENCH_PDF_JPEG_MB (3) per picture. The files go to a temporary folder under TMPDIR and are
// deleted after each size.
#include "bench/benchsupport.h"
#include "bench/jpegreference.h"
#include "print/pdf/content.h"
#include "print/pdf/document.h"
#include "print/pdf/outputstream.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bench::ChildRun;
using bench::Clock;
using bench::inChild;
using bench::Seconds;

constexpr double kA4Width = 595.2756;
constexpr double kA4Height = 841.8898;
constexpr int kQuality = 90;
constexpr double kMegabyte = 1 << 20;

// A photograph-like JPEG of about `megabytes`, made once.
const QByteArray &picture(double megabytes)
{
    static const QByteArray bytes = [megabytes] {
        QImage pixels = jpegbench::photoLike(1);
        QByteArray jpeg = jpegbench::compress(pixels, kQuality, true);
        const double scale = std::sqrt(megabytes * kMegabyte / double(jpeg.size()));
        pixels = pixels.scaled(int(pixels.width() * scale), int(pixels.height() * scale));
        return jpegbench::compress(pixels, kQuality, true);
    }();
    return bytes;
}

// The picture with a comment segment after its start-of-image marker naming the page.
QByteArray pagePicture(const QByteArray &jpeg, int page)
{
    const QByteArray comment = "page " + QByteArray::number(page);
    const int length = comment.size() + 2;
    return jpeg.left(2) + QByteArray("\xFF\xFE", 2) + char(length >> 8) + char(length & 0xFF) + comment + jpeg.mid(2);
}

bool writePdf(const std::string &target, const std::vector<std::string> &files)
{
    pdf::Document document(target, 1.5);
    for (const std::string &file : files) {
        const pdf::ImageRef image = document.AddImage(file, false, 0, 0);
        if (image.object == 0)
            return false;
        pdf::Page page(kA4Width, kA4Height);
        page.DrawXObject(image.object, 0, 0, kA4Width, kA4Height, 0);
        document.AddPage(page, 1);
    }
    return document.Finish();
}

// The peer: every file appended to one file in blocks of the writer's size, then one sync.
bool copyFiles(const std::string &target, const std::vector<std::string> &files)
{
    const int out = ::open(target.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    std::vector<char> block(pdf::OutputStream::kCopyBlock);
    bool ok = out >= 0;
    for (const std::string &file : files) {
        const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ok = ok && in >= 0;
        for (ssize_t got; ok && (got = ::read(in, block.data(), block.size())) > 0;)
            ok = ::write(out, block.data(), size_t(got)) == got;
        if (in >= 0)
            ::close(in);
    }
    ok = ok && ::fsync(out) == 0;
    return ::close(out) == 0 && ok;
}

void PdfOfJpegPages(benchmark::State &state)
{
    static double firstPeak = 0;
    const int pages = int(state.range(0));
    const QByteArray &jpeg = picture(bench::SizeFromEnvironment("BENCH_PDF_JPEG_MB", 3));
    QTemporaryDir dir;
    std::vector<std::string> files;
    for (int page = 0; page < pages; ++page) {
        const QString name = dir.filePath(QStringLiteral("page%1.jpg").arg(page));
        QFile file(name);
        // Synced, so that writing them back does not share the disk with the runs.
        if (!file.open(QIODevice::WriteOnly) || file.write(pagePicture(jpeg, page)) < jpeg.size() || !file.flush() ||
            ::fsync(file.handle()) != 0) {
            state.SkipWithError("cannot write the pictures");
            return;
        }
        files.push_back(name.toStdString());
    }
    const std::string pdfPath = dir.filePath(QStringLiteral("out.pdf")).toStdString();
    const std::string copyPath = dir.filePath(QStringLiteral("copy.bin")).toStdString();
    const auto copy = [&] {
        const ChildRun run = inChild([&] { return copyFiles(copyPath, files); });
        QFile::remove(QString::fromStdString(copyPath));
        return run;
    };
    const auto write = [&] {
        const ChildRun run = inChild([&] { return writePdf(pdfPath, files); });
        QFile::remove(QString::fromStdString(pdfPath));
        return run;
    };
    const auto faster = [](const ChildRun &a, const ChildRun &b) { return a.seconds <= b.seconds ? a : b; };
    ChildRun writer, peer;
    for (auto _ : state) {
        // Each side twice, in the order copy, write, write, copy; the faster run of each counts.
        peer = copy();
        writer = write();
        writer = faster(writer, write());
        peer = faster(peer, copy());
        if (!writer.ok || !peer.ok) {
            state.SkipWithError("a run failed");
            return;
        }
    }
    if (firstPeak == 0)
        firstPeak = writer.peakMegabytes;
    state.counters["jpeg_mb"] = double(jpeg.size()) / kMegabyte;
    state.counters["pdf_s"] = writer.seconds;
    state.counters["copy_s"] = peer.seconds;
    state.counters["pdf_vs_copy"] = writer.seconds / peer.seconds;
    state.counters["pdf_peak_mb"] = writer.peakMegabytes;
    state.counters["copy_peak_mb"] = peer.peakMegabytes;
    state.counters["peak_growth_mb"] = writer.peakMegabytes - firstPeak;
}
BENCHMARK(PdfOfJpegPages)->Arg(50)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
