// Compound-file throughput and scaling, each beside the plain-file work it should be close to.
// Goals: a commit of a 10 KB change costs at most twice a plain 10 KB write with two syncs
// (commit_vs_plain), however large the job (jobs of 1, 2 and 4 units; steady commits are timed, not
// the first one, whose sync flushes the file's making); removing one image storage of 50,000 and committing
// costs about the same (its directory is not rewritten).
// Sizes default to the studio's job sizes and can be made smaller for a quick run:
//   BENCH_STORAGE_MB        bytes written as streams (default 1024)
//   BENCH_STORAGE_JOB_MB    size of the job file the commit benchmarks change (default 2048), and
//                           the unit of the small-commit series (default 1024)
// Files go to a temporary folder under TMPDIR and are deleted afterwards.
#include "bench/benchsupport.h"
#include "platform/storage/compoundfile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr DWORD kCreate = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kChild = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kJobMode = STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_DENY_WRITE;

using bench::Clock;
using bench::Seconds;

qint64 EnvMegabytes(const char *name, qint64 fallback)
{
    const char *value = std::getenv(name);
    return (value ? std::atoll(value) : fallback) << 20;
}

std::u16string U(const QString &s)
{
    return s.toStdU16String();
}

QByteArray Bytes(qint64 n, char fill)
{
    QByteArray out(int(n), Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i)
        out[int(i)] = char(fill + i * 31);
    return out;
}

ComPtr<IStorage> Create(const QString &path)
{
    ComPtr<IStorage> root;
    if (FAILED(StgCreateDocfile(U(path).c_str(), kCreate, 0, root.put())))
        std::abort();
    return root;
}

ComPtr<IStorage> Open(const QString &path, DWORD mode)
{
    ComPtr<IStorage> root;
    if (FAILED(StgOpenStorage(U(path).c_str(), nullptr, mode, nullptr, 0, root.put())))
        std::abort();
    return root;
}

void WriteStream(IStorage *parent, const QString &name, const QByteArray &data)
{
    ComPtr<IStream> stream;
    if (FAILED(parent->CreateStream(U(name).c_str(), STGM_CREATE | kChild, 0, 0, stream.put())) ||
        FAILED(stream->Write(data.constData(), ULONG(data.size()), nullptr)))
        std::abort();
}

// Where the plain file puts its chunks: each from a page's start, as a compound file puts each
// stream from a sector's start. How a read's buffer lies against the file's pages sets the speed of
// the kernel's copy (on some processors five times slower for some offsets), so the peer reads at
// the offsets the compound file does.
qint64 ChunkStart(int i, int chunkSize)
{
    constexpr qint64 kPage = 4096;
    return i * ((chunkSize + kPage - 1) / kPage * kPage);
}

// Plain writes of n chunks to one file, ended by an fsync; gives the seconds.
double PlainWrite(const QString &path, const QByteArray &chunk, int n)
{
    const auto start = Clock::now();
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    for (int i = 0; i < n; ++i)
        if (::pwrite(fd, chunk.constData(), size_t(chunk.size()), ChunkStart(i, chunk.size())) != chunk.size())
            std::abort();
    ::fsync(fd);
    ::close(fd);
    return Seconds(start);
}

double PlainRead(const QString &path, int chunkSize, int n)
{
    const auto start = Clock::now();
    QByteArray buf(chunkSize, Qt::Uninitialized);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    for (int i = 0; i < n; ++i)
        if (::pread(fd, buf.data(), size_t(chunkSize), ChunkStart(i, chunkSize)) != chunkSize)
            std::abort();
    ::close(fd);
    return Seconds(start);
}

// 1 GB as 500 streams in 500 storages, written (direct mode, closed) and read back.
void BM_WriteReadStreams(benchmark::State &state)
{
    constexpr int kStreams = 500;
    const qint64 total = EnvMegabytes("BENCH_STORAGE_MB", 1024);
    const QByteArray chunk = Bytes(total / kStreams, 'a');
    QTemporaryDir dir;
    const QString cfb = dir.filePath(QStringLiteral("streams.cfb"));
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    double writeRatio = 0, readRatio = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        {
            auto root = Create(cfb);
            for (int i = 0; i < kStreams; ++i) {
                ComPtr<IStorage> sub;
                root->CreateStorage(U(QStringLiteral("image%1").arg(i)).c_str(), kCreate, 0, 0, sub.put());
                WriteStream(sub.get(), QStringLiteral("picture"), chunk);
            }
        }
        const double cfbWrite = Seconds(start);
        start = Clock::now();
        {
            auto root = Open(cfb, STGM_READ | STGM_SHARE_DENY_WRITE);
            QByteArray buf(chunk.size(), Qt::Uninitialized);
            for (int i = 0; i < kStreams; ++i) {
                ComPtr<IStorage> sub;
                ComPtr<IStream> stream;
                root->OpenStorage(U(QStringLiteral("image%1").arg(i)).c_str(), nullptr,
                                  STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, sub.put());
                sub->OpenStream(u"picture", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put());
                stream->Read(buf.data(), ULONG(buf.size()), nullptr);
            }
        }
        const double cfbRead = Seconds(start);
        const double plainWrite = PlainWrite(plain, chunk, kStreams);
        const double plainRead = PlainRead(plain, chunk.size(), kStreams);
        state.SetIterationTime(cfbWrite + cfbRead);
        writeRatio = cfbWrite / plainWrite;
        readRatio = cfbRead / plainRead;
    }
    state.counters["write_vs_plain"] = writeRatio;
    state.counters["read_vs_plain"] = readRatio;
    state.SetBytesProcessed(state.iterations() * total * 2);
}
BENCHMARK(BM_WriteReadStreams)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// Opening a file of n entries (storages of 100 streams) and looking every name up: time per entry
// stays flat as n grows.
void BM_OpenAndLookUp(benchmark::State &state)
{
    const int entries = int(state.range(0));
    constexpr int kPerStorage = 100;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.cfb"));
    {
        auto root = Create(path);
        for (int i = 0; i < entries / kPerStorage; ++i) {
            ComPtr<IStorage> sub;
            root->CreateStorage(U(QStringLiteral("image%1").arg(i)).c_str(), kCreate, 0, 0, sub.put());
            for (int j = 0; j < kPerStorage - 1; ++j)
                WriteStream(sub.get(), QStringLiteral("part%1").arg(j), QByteArray(16, 'x'));
        }
    }
    for (auto _ : state) {
        auto root = Open(path, STGM_READ | STGM_SHARE_DENY_WRITE);
        for (int i = 0; i < entries / kPerStorage; ++i) {
            ComPtr<IStorage> sub;
            root->OpenStorage(U(QStringLiteral("IMAGE%1").arg(i)).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                              nullptr, 0, sub.put());
            for (int j = 0; j < kPerStorage - 1; ++j) {
                ComPtr<IStream> stream;
                if (FAILED(sub->OpenStream(U(QStringLiteral("Part%1").arg(j)).c_str(), nullptr,
                                           STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put())))
                    std::abort();
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(BM_OpenAndLookUp)->Arg(2500)->Arg(5000)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A committed job file of about `bytes` in 5 MB pictures plus a 10 KB settings stream, on disk.
QString MakeJob(const QTemporaryDir &dir, qint64 bytes)
{
    const QString path = dir.filePath(QStringLiteral("job.gqv"));
    const QByteArray picture = Bytes(5 << 20, 'p');
    const qint64 pictures = bytes / picture.size();
    auto root = Create(path);
    ComPtr<IStorage> images;
    root->CreateStorage(u"@Images-Individual", kCreate, 0, 0, images.put());
    for (qint64 i = 0; i < pictures; ++i) {
        ComPtr<IStorage> image;
        images->CreateStorage(U(QStringLiteral("%1").arg(i)).c_str(), kCreate, 0, 0, image.put());
        WriteStream(image.get(), QStringLiteral("Full"), picture);
    }
    WriteStream(root.get(), QStringLiteral("@Attributes"), Bytes(10 << 10, 's'));
    root.reset();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
    return path;
}

double PlainWriteTwoSyncs(const QString &path, const QByteArray &data)
{
    const auto start = Clock::now();
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (::pwrite(fd, data.constData(), size_t(data.size()), 0) != data.size())
        std::abort();
    ::fdatasync(fd);
    const QByteArray header = data.left(512);
    if (::pwrite(fd, header.constData(), size_t(header.size()), 0) != header.size())
        std::abort();
    ::fdatasync(fd);
    ::close(fd);
    return Seconds(start);
}

// Changing one 10 KB stream of a job of 1, 2 or 4 units and committing, against writing 10 KB with
// two syncs. One change is committed before the timed ones.
void BM_CommitSmallChange(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = MakeJob(dir, state.range(0) * EnvMegabytes("BENCH_STORAGE_JOB_MB", 1024));
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    auto root = Open(path, kJobMode);
    char fill = 'a';
    WriteStream(root.get(), QStringLiteral("@Attributes"), Bytes(10 << 10, fill));
    if (FAILED(root->Commit(STGC_DEFAULT)))
        std::abort();
    PlainWriteTwoSyncs(plain, Bytes(10 << 10, fill));
    double plainTime = 0, commitTime = 0;
    for (auto _ : state) {
        WriteStream(root.get(), QStringLiteral("@Attributes"), Bytes(10 << 10, ++fill));
        const auto start = Clock::now();
        if (FAILED(root->Commit(STGC_DEFAULT)))
            std::abort();
        const double t = Seconds(start);
        state.SetIterationTime(t);
        commitTime += t;
        plainTime += PlainWriteTwoSyncs(plain, Bytes(10 << 10, fill));
    }
    state.counters["commit_vs_plain"] = commitTime / plainTime;
}
BENCHMARK(BM_CommitSmallChange)->Arg(1)->Arg(2)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// Adding 100 pictures of 5 MB to a large job and committing, against plain writes of those bytes.
void BM_CommitAddedPictures(benchmark::State &state)
{
    constexpr int kPictures = 100;
    QTemporaryDir dir;
    const QString path = MakeJob(dir, EnvMegabytes("BENCH_STORAGE_JOB_MB", 2048));
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    const QByteArray picture = Bytes(5 << 20, 'n');
    double ratio = 0;
    int round = 0;
    for (auto _ : state) {
        const double plainTime = PlainWrite(plain, picture, kPictures);
        auto root = Open(path, kJobMode);
        ComPtr<IStorage> images;
        root->OpenStorage(u"@Images-Individual", nullptr, kChild, nullptr, 0, images.put());
        const auto start = Clock::now();
        for (int i = 0; i < kPictures; ++i) {
            ComPtr<IStorage> image;
            images->CreateStorage(U(QStringLiteral("new%1-%2").arg(round).arg(i)).c_str(), kCreate, 0, 0, image.put());
            WriteStream(image.get(), QStringLiteral("Full"), picture);
        }
        images.reset();
        if (FAILED(root->Commit(STGC_DEFAULT)))
            std::abort();
        const double t = Seconds(start);
        state.SetIterationTime(t);
        ratio = t / plainTime;
        ++round;
    }
    state.counters["commit_vs_plain"] = ratio;
}
BENCHMARK(BM_CommitAddedPictures)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Removing one image storage (with its small stream) of 50,000 and committing, against writing
// 10 KB with two syncs.
void BM_RemoveOneOfManyStorages(benchmark::State &state)
{
    constexpr int kImages = 50000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.gqv"));
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));
    {
        auto root = Create(path);
        ComPtr<IStorage> images;
        root->CreateStorage(u"@Images-Individual", kCreate, 0, 0, images.put());
        const QByteArray info = Bytes(300, 'i');
        for (int i = 0; i < kImages; ++i) {
            ComPtr<IStorage> image;
            images->CreateStorage(U(QString::number(i)).c_str(), kCreate, 0, 0, image.put());
            WriteStream(image.get(), QStringLiteral("Info"), info);
        }
    }
    auto root = Open(path, kJobMode);
    ComPtr<IStorage> images;
    root->OpenStorage(u"@Images-Individual", nullptr, kChild, nullptr, 0, images.put());
    double plainTime = 0, commitTime = 0;
    int next = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (FAILED(images->DestroyElement(U(QString::number(next++ * 997 % kImages)).c_str())) ||
            FAILED(root->Commit(STGC_DEFAULT))) {
            state.SkipWithError("remove or commit failed");
            break;
        }
        const double t = Seconds(start);
        state.SetIterationTime(t);
        commitTime += t;
        plainTime += PlainWriteTwoSyncs(plain, Bytes(10 << 10, 'r'));
    }
    state.counters["commit_vs_plain"] = commitTime / plainTime;
}
BENCHMARK(BM_RemoveOneOfManyStorages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
