// Template files. Goals:
// - Reading the header of a 100 MB template reads less than 64 KiB of it (header_bytes_read,
//   counted by the lock-bytes under the storage) in under 5 ms (the time per iteration).
// - Opening a template whose "@Images" holds 20 images of 2 MB loads none of them:
//   open_vs_read_images, the open's time over that of reading the images' bytes plainly from the
//   opened storage, stays far below 1.
// Files go to a temporary folder under TMPDIR and are deleted afterwards.
#include "bench/benchsupport.h"
#include "foundation/files/bytestreams.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/storage/compoundfile.h"
#include "templates/designfile.h"
#include "templates/designtemplate.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Lock-bytes over memory that counts the bytes read through it.
class CountingLockBytes : public CBytes_ILockBytes {
public:
    CountingLockBytes() : CBytes_ILockBytes(&bytes) {}
    HRESULT ReadAt(ULARGE_INTEGER offset, void *pv, ULONG cb, ULONG *read) override
    {
        ULONG got = 0;
        const HRESULT hr = CBytes_ILockBytes::ReadAt(offset, pv, cb, &got);
        counted += got;
        if (read)
            *read = got;
        return hr;
    }
    QByteArray bytes;
    uint64_t counted = 0;
};

void writeStream(IStorage *parent, const char16_t *name, const QByteArray &data)
{
    ComPtr<IStream> stream;
    parent->CreateStream(name, kCreate, 0, 0, stream.put());
    stream->Write(data.constData(), ULONG(data.size()), nullptr);
}

void writeTemplate(IStorage *root, const QByteArray &image, int images)
{
    CDesignHeader header;
    header.type = 4;
    header.description = "Benchmark";
    WriteDesignHeader(root, header);
    writeStream(root, u"@Attributes", QByteArray("\x00\x01", 2));
    ComPtr<IStorage> folder;
    root->CreateStorage(u"@Images", kCreate, 0, 0, folder.put());
    const char16_t *const names[] = {u"Default", u"Preview", u"Customer"};
    for (int i = 0; i < images; ++i) {
        const std::u16string name = i < 3 ? std::u16string(names[i]) : u"Extra" + QString::number(i).toStdU16String();
        writeStream(folder.get(), name.c_str(), image);
    }
}

void BM_ReadHeaderOfALargeTemplate(benchmark::State &state)
{
    const ComPtr<CountingLockBytes> lockBytes(new CountingLockBytes);
    {
        ComPtr<IStorage> root;
        StgCreateDocfileOnILockBytes(lockBytes.get(), kCreate, 0, root.put());
        writeTemplate(root.get(), QByteArray(100 << 20, 'x'), 1);
        root->Commit(STGC_DEFAULT);
    }
    uint64_t perRead = 0;
    for (auto _ : state) {
        lockBytes->counted = 0;
        ComPtr<IStorage> root;
        StgOpenStorageOnILockBytes(lockBytes.get(), nullptr, STGM_SHARE_DENY_WRITE, nullptr, 0, root.put());
        const CDesignHeader header = ReadDesignHeader(root.get(), true);
        if (header.type != 4 || header.description != CString("Benchmark")) {
            state.SkipWithError("the header read back is not the one written");
            return;
        }
        perRead = lockBytes->counted;
    }
    // Opening the storage and reading the header; the goal is below 64 KiB.
    state.counters["header_bytes_read"] = double(perRead);
}
BENCHMARK(BM_ReadHeaderOfALargeTemplate)->Unit(benchmark::kMillisecond);

void BM_OpenTemplateWithTwentyImages(benchmark::State &state)
{
    RegisterImagingClasses();
    QTemporaryDir dir;
    const QString file = dir.filePath("twenty.tgt");
    const QByteArray image(2 << 20, 'y');
    {
        ComPtr<IStorage> root;
        StgCreateDocfile(file.toStdU16String().c_str(), kCreate, 0, root.put());
        writeTemplate(root.get(), image, 20);
    }
    double open = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        try {
            const std::unique_ptr<CDesignTemplate> design =
                OpenDesignTemplate(CDesignLocation(CString(file)), false, true);
            benchmark::DoNotOptimize(design.get());
        } catch (...) {
            state.SkipWithError("the template does not open (is the image store registered?)");
            return;
        }
        open += Seconds(start);
    }
    // The peer: every image's bytes read from the storage.
    const auto start = Clock::now();
    {
        ComPtr<IStorage> root, folder;
        StgOpenStorage(file.toStdU16String().c_str(), nullptr, STGM_SHARE_DENY_WRITE, nullptr, 0, root.put());
        root->OpenStorage(u"@Images", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, folder.put());
        ComPtr<IEnumSTATSTG> elements;
        folder->EnumElements(0, nullptr, 0, elements.put());
        STATSTG stat;
        QByteArray buffer(image.size(), 0);
        while (elements->Next(1, &stat, nullptr) == S_OK) {
            ComPtr<IStream> stream;
            folder->OpenStream(stat.pwcsName.toStdU16String().c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                               stream.put());
            stream->Read(buffer.data(), ULONG(buffer.size()), nullptr);
        }
    }
    const double read = Seconds(start);
    state.counters["open_vs_read_images"] = open / double(state.iterations()) / read;
}
BENCHMARK(BM_OpenTemplateWithTwentyImages)->Unit(benchmark::kMillisecond);

} // namespace
