// The images export run (the export dialog's Start over a job file) of 24 MP JPEG images kept as
// files of their own, against libjpeg-turbo decoding and encoding the same files at the writer's
// quality in the same process: at the same size and to 1800 x 1200 (goal at most 1.3 each); and
// copying the original files against std::filesystem::copy_file of the same files (goal at most
// 1.1). The exports run series of 4, 8 and 16 images (a pass over the goal's 200 takes minutes, and
// the cost per image is what the series shows); the copies run 16, 64 and 200, since a few files
// copy in a few milliseconds, too short to measure steadily on a shared machine. The dialog is
// shown, as it is in use, so that its drawing is part of the run's time. Neither side syncs.
// Everything is written in a temporary folder and deleted.
#include "bench/benchjobfile.h"
#include "bench/benchsupport.h"
#include "bench/jpegreference.h"
#include "document/document.h"
#include "images/export/imagesexportdlg.h"
#include "imaging/include/hvz/imaging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

using bench::Clock;
using bench::Seconds;

constexpr int kWriterQuality = 90; // the export's JPEG level 2
constexpr int kSizedWidth = 1800;
constexpr int kSizedHeight = 1200;
constexpr UINT32 kKeepAsFile = 1; // the import's insert: the file stays outside, the draft is reduced

enum Mode { SameSize, Sized, CopyOriginals };

struct Job {
    explicit Job(int count)
    {
        bench::StartJobFileApplication("bench_imagesexport");
        RegisterImagingClasses();
        QDir().mkpath(sources());
        document = std::make_unique<CTheDocument>(kFileStoreKind);
        if (!document->CreateJob(CString(dir.filePath("export.gqv")), 0, {}, false))
            return;
        const QByteArray bytes = jpegbench::compress(jpegbench::photoLike(7), kWriterQuality, true);
        // The files are equal, so the picture the import would read from each is read once.
        IBitmapPtr picture;
        for (int i = 0; i < count; ++i) {
            const QString file = QDir(sources()).filePath(QString("photo%1.jpg").arg(i));
            QFile out(file);
            if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush() ||
                ::fsync(out.handle()) != 0)
                return;
            out.close();
            files.push_back(file);
            if (!picture && (FAILED(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                                     reinterpret_cast<void **>(picture.put()))) ||
                             picture->LoadFile(reinterpret_cast<LPCWSTR>(file.utf16()), 24) != S_OK))
                return;
            ImageSource source(picture.get());
            source.imageFile = CString(file);
            document->InsertImage(-1, -1, source, kKeepAsFile);
        }
        made = document->SaveJob();
    }
    // Opened again, as a user's first run meets it: no picture of the job decoded yet.
    bool reopen() { return document->CloseJob() && document->OpenJob(CString(dir.filePath("export.gqv")), 0); }
    ~Job()
    {
        if (document)
            document->CloseJob();
    }
    QString sources() const { return dir.filePath("sources"); }
    QString out() const { return dir.filePath("out"); }

    QTemporaryDir dir;
    std::unique_ptr<CTheDocument> document;
    std::vector<QString> files;
    bool made = false;
};

// One run of the shown dialog over the job opened afresh into an empty folder, timed from Start until
// the dialog shows the run's end (the job is opened, the dialog made, shown, drawn once and destroyed
// outside the time); the number of files written.
int exportRun(Job &job, Mode mode, double &seconds)
{
    if (!job.reopen())
        return -1;
    ImagesExportSettings &settings = ImagesExportSettings::Get();
    settings = ImagesExportSettings();
    settings.SameSize = mode != Sized;
    settings.SizeX = kSizedWidth;
    settings.SizeY = kSizedHeight;
    settings.CopyOriginals = mode == CopyOriginals;
    QDir(job.out()).removeRecursively();
    auto *dialog = new CImagesExportDlg(job.document.get(), nullptr);
    if (!dialog->Create(nullptr))
        return -1;
    dialog->SetDlgItemText(CImagesExportDlg::IDC_PATH, CString(job.out()));
    dialog->show();
    QCoreApplication::processEvents();
    const auto start = Clock::now();
    dialog->OnStart();
    QCoreApplication::sendPostedEvents(dialog, QEvent::UpdateRequest);
    seconds = Seconds(start);
    dialog->DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return int(QDir(job.out()).entryList(QDir::Files).size());
}

// The peer's pass over the same files into the folder, made here as the run makes it.
void peerRun(const Job &job, Mode mode)
{
    QDir().mkpath(job.out());
    for (size_t i = 0; i < job.files.size(); ++i) {
        const QString target = QDir(job.out()).filePath(QString("%1.jpg").arg(i + 1));
        if (mode == CopyOriginals) {
            std::filesystem::copy_file(job.files[i].toStdString(), target.toStdString(),
                                       std::filesystem::copy_options::overwrite_existing);
            continue;
        }
        QFile in(job.files[i]);
        in.open(QIODevice::ReadOnly);
        QImage image = jpegbench::decode(in.readAll());
        if (mode == Sized)
            image = image.scaled(kSizedWidth, kSizedHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QFile out(target);
        out.open(QIODevice::WriteOnly);
        out.write(jpegbench::compress(image, kWriterQuality, true));
    }
}

void ImagesExport(benchmark::State &state, Mode mode, const char *ratio)
{
    Job job(int(state.range(0)));
    if (!job.made)
        return state.SkipWithError("job not made");
    if (mode == CopyOriginals) {
        // One pass of each side outside the time: the first copies after the sources were made run
        // several times slower, and the run would always be the one that meets them.
        double ignored = 0;
        exportRun(job, mode, ignored);
        QDir(job.out()).removeRecursively();
        peerRun(job, mode);
    }
    double ours = 0, peer = 0;
    for (auto _ : state) {
        double t = 0;
        const int written = exportRun(job, mode, t);
        ours += t;
        state.SetIterationTime(t);
        if (written != int(job.files.size()))
            return state.SkipWithError("not every image was exported");
        // Emptied outside the time, as for the run.
        QDir(job.out()).removeRecursively();
        const auto start = Clock::now();
        peerRun(job, mode);
        peer += Seconds(start);
    }
    state.counters[ratio] = ours / peer;
}

void SameSizeExport(benchmark::State &state)
{
    ImagesExport(state, SameSize, "export_vs_turbo");
}
void SizedExport(benchmark::State &state)
{
    ImagesExport(state, Sized, "export_vs_turbo");
}
void CopyOriginalFiles(benchmark::State &state)
{
    ImagesExport(state, CopyOriginals, "copy_vs_copy_file");
}

BENCHMARK(SameSizeExport)->Arg(4)->Arg(8)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(SizedExport)->Arg(4)->Arg(8)->Arg(16)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(CopyOriginalFiles)->Arg(16)->Arg(64)->Arg(200)->Iterations(5)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
