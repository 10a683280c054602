#pragma once
// A synthetic studio job for benchmarks and tests: subjects spread over folders, and images kept
// as outside files whose stored draft is a thumbnail of a given byte size (what an import of camera
// files stores), optionally matched to the subjects. The benchmarks make studio sizes; tests make
// small ones. The image component's classes must be registered and the store's job open.
#include "document/documentimpl.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "foundation/files/bytestreams.h"
#include "platform/com/comclasses.h"

#include <QBuffer>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace jobgen {

struct JobSize {
    int folders = 10;
    int subjects = 5000;
    int images = 50000;
    UINT32 thumbnailBytes = 50 * 1024; // 24-bit pixels of each stored draft
};

// What was made, in order.
struct Job {
    std::vector<CString> folders;
    std::vector<CString> subjects;
    std::vector<CString> images;
};

// A 4:3 picture whose 24-bit pixels take about `bytes`, of noise over ramps (so a lossless stored
// form does not shrink it). Null when the picture cannot be made.
inline IBitmapPtr MakeThumbnail(UINT32 bytes)
{
    const int height = std::max(1, int(std::sqrt(double(bytes) / 4.0)));
    const int width = std::max(1, height * 4 / 3);
    QImage image(width, height, QImage::Format_RGB888);
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525 + 1013904223;
            image.setPixel(x, y, qRgb(x * 255 / width, int(seed >> 24), y * 255 / height));
        }
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    IBitmapPtr picture;
    ComPtr<IBitmapStream> loader;
    if (FAILED(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                reinterpret_cast<void **>(picture.put()))) ||
        FAILED(picture.query(loader)) || FAILED(loader->LoadFromStream(MakeCom<CBytes_IStream>(&file).get(), 0)))
        return nullptr;
    return picture;
}

// Fills the open job: the folders, the subjects round-robin in them ("Subject <n>"), then the
// individual images, each kept as the file "IMG_<n>.JPG" with the thumbnail as its unreduced draft.
inline Job MakeJob(CTheDocumentImpl &store, const JobSize &size)
{
    Job job;
    for (int i = 0; i < size.folders; ++i)
        job.folders.push_back(
            store.AddFolder(CString(), CString(QStringLiteral("Folder %1").arg(i + 1)), CDetailsValues()));
    for (int i = 0; i < size.subjects; ++i) {
        const CString home = job.folders.empty() ? CString() : job.folders[size_t(i) % job.folders.size()];
        job.subjects.push_back(store.AddItem(home, CString(QStringLiteral("Subject %1").arg(i + 1)), CDetailsValues()));
    }
    const IBitmapPtr thumbnail = MakeThumbnail(size.thumbnailBytes);
    for (int i = 0; i < size.images; ++i) {
        ImageSource source(thumbnail.get());
        source.imageFile = CString(QStringLiteral("IMG_%1.JPG").arg(i + 1, 5, 10, QLatin1Char('0')));
        job.images.push_back(store.InsertImage(-2, -1, source, 1 | 2));
    }
    return job;
}

// Matches the job's individual images to its subjects in turn (image n to subject n modulo the
// count, by image number), making each subject's first image its primary one with the pose "1".
inline void MatchJob(CTheDocumentImpl &store, const Job &job)
{
    if (job.subjects.empty())
        return;
    for (size_t i = 0; i < job.images.size(); ++i)
        store.MatchImageToItem(int(i + 1), job.subjects[i % job.subjects.size()]);
    for (size_t i = 0; i < std::min(job.images.size(), job.subjects.size()); ++i) {
        store.MakeImagePrimary(job.images[i]);
        store.SetImagePose(job.images[i], CString("1"));
    }
}

} // namespace jobgen
