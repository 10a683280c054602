// Probing picture files (IBitmapFile::Open, the image count and the UserComment tag, as the import
// asks them) against the fair least a probe does: opening each file and reading its first 64 KiB, in
// the same run, over 1,000 files of one kind and size. The series: JPEG files with an Exif block of
// 640 x 480, 2000 x 1500 and 4000 x 3000 pixels, and TIFF and PNG files of 2000 x 1500. The files are
// hard links of one file (the page cache holds it for both sides alike) in a folder deleted at the
// end. Goal: counter probe_vs_read64k at most 2.
#include "bench/benchpictures.h"
#include "bench/benchsupport.h"
#include "imaging/include/hvz/bitmapfile.h"
#include "imaging/include/hvz/imaging.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <unistd.h>
#include <vector>

namespace {

using bench::Clock;
using namespace benchpictures;

constexpr int kFiles = 1000;
constexpr qint64 kPeerBytes = 64 << 10;
enum Kind { Jpeg, Tiff, Png };

LPCWSTR wide(const QString &path)
{
    return reinterpret_cast<LPCWSTR>(path.utf16());
}

// An Exif block in an APP1 segment: IFD0 with Orientation and a pointer to an Exif IFD that holds
// an ASCII UserComment, little-endian.
QByteArray exifSegment()
{
    const QByteArray block = QByteArray("Exif\0\0II*\0\x08\0\0\0"
                                        "\x02\0"
                                        "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0"
                                        "\x69\x87\x04\0\x01\0\0\0\x26\0\0\0"
                                        "\0\0\0\0"
                                        "\x01\0"
                                        "\x86\x92\x07\0\x10\0\0\0\x38\0\0\0"
                                        "\0\0\0\0"
                                        "ASCII\0\0\0F0042(4)",
                                        6 + 8 + 2 + 24 + 4 + 2 + 12 + 4 + 16);
    const int length = block.size() + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + block;
}

// A picture of the size written as the kind, with an Exif block in a JPEG file; its path, or empty.
QString writePicture(const QTemporaryDir &folder, Kind kind, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x ^ y) % 256));
    ComPtr<IBitmap> bitmap = newPicture();
    if (!loadFromBytes(bitmap.get(), qtPng(image)))
        return {};
    const QString path = folder.filePath("picture");
    const LONG type = kind == Jpeg ? BITMAP_FILE_JPEG : kind == Tiff ? BITMAP_FILE_TIFF : BITMAP_FILE_PNG;
    if (bitmap->SaveFile(wide(path), type, 24, 0) != S_OK)
        return {};
    if (kind == Jpeg) {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return {};
        const QByteArray bytes = file.readAll();
        file.seek(0);
        file.write(bytes.left(2) + exifSegment() + bytes.mid(2));
    }
    return path;
}

void Probe(benchmark::State &state)
{
    RegisterImagingClasses();
    const auto kind = Kind(state.range(0));
    QTemporaryDir folder;
    const QString picture = writePicture(folder, kind, int(state.range(1)), int(state.range(1)) * 3 / 4);
    if (picture.isEmpty())
        return state.SkipWithError("no picture file");
    std::vector<QString> paths;
    for (int i = 0; i < kFiles; ++i) {
        paths.push_back(folder.filePath(QString("file%1").arg(i)));
        if (link(QFile::encodeName(picture).constData(), QFile::encodeName(paths.back()).constData()) != 0)
            return state.SkipWithError("no links");
    }
    ComPtr<IBitmapFile> reader;
    CoCreateInstance(CLSID_BitmapFile, nullptr, CLSCTX_ALL, IBitmapFile::iid(),
                     reinterpret_cast<void **>(reader.put()));
    ComPtr<IImageMetadata> metadata;
    if (!reader || reader.query(metadata) != S_OK)
        return state.SkipWithError("no reader");
    double ours = 0, peer = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (const QString &path : paths) {
            LONG count = 0;
            VARIANT comment;
            VariantInit(&comment);
            if (reader->Open(wide(path)) != S_OK || reader->GetImageCount(&count) != S_OK)
                return state.SkipWithError("a probe failed");
            metadata->GetTag(EXIF_TAG_USER_COMMENT, &comment);
            VariantClear(&comment);
        }
        const double t = bench::Seconds(start);
        ours += t;
        state.SetIterationTime(t);

        start = Clock::now();
        for (const QString &path : paths) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly) || file.read(kPeerBytes).isEmpty())
                return state.SkipWithError("a read failed");
        }
        peer += bench::Seconds(start);
    }
    state.counters["probe_vs_read64k"] = ours / peer;
}
BENCHMARK(Probe)
    ->Args({Jpeg, 640})
    ->Args({Jpeg, 2000})
    ->Args({Jpeg, 4000})
    ->Args({Tiff, 2000})
    ->Args({Png, 2000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
