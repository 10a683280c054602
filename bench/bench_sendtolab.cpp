// Sending a job to a laboratory: the ZIP archive of a job folder against Info-ZIP's zip over the
// same folder in the same run, and the FTP upload against curl -T to the same loopback server.
// Goals:
//  - zip_vs_zip6: the send's archive (deflate level 9, 4 KB blocks, local times, UTF-8 names) of
//    400 files of 5 MB of JPEG data and a 20 MB job file (2 GB) within 1.3 x `zip -6`; zip_vs_zip0
//    (storing only) is recorded beside it. zip_peak_mb: the writer streams, so the peak resident
//    memory of the child that writes 400 files is that of one writing 40 (peak_growth_mb near 0).
//  - ftp_file_vs_curl: a 1 GB archive uploaded within 1.15 x `curl -T`; ftp_folder_vs_curl: a
//    folder of 2,000 files of 200 KB within 1.5 x one `curl -T` invocation with --ftp-create-dirs.
// The sizes run as a series; every file goes to a temporary folder under TMPDIR and is deleted. The
// file uploads run twice on each side, alternating, and the faster run of each counts.
#include "bench/benchsupport.h"
#include "bench/jpegreference.h"
#include "print/filesend/filesendas.h"
#include "print/filesend/ftpupload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using bench::ChildRun;
using bench::Clock;
using bench::inChild;
using bench::Seconds;

constexpr double kMegabyte = 1 << 20;
constexpr int kQuality = 90;
constexpr int kPhotoMegabytes = 5;
constexpr int kJobFileMegabytes = 20;
constexpr int kFolderFileKilobytes = 200;

// A photograph-like JPEG of about `megabytes`, made once per size.
QByteArray jpegOf(double megabytes)
{
    QImage pixels = jpegbench::photoLike(1);
    QByteArray jpeg = jpegbench::compress(pixels, kQuality, true);
    const double scale = std::sqrt(megabytes * kMegabyte / double(jpeg.size()));
    pixels = pixels.scaled(int(pixels.width() * scale), int(pixels.height() * scale));
    return jpegbench::compress(pixels, kQuality, true);
}

// The JPEG with a comment after its start marker that makes each file's bytes its own.
QByteArray numbered(const QByteArray &jpeg, int n)
{
    const QByteArray comment = "file " + QByteArray::number(n);
    const int length = comment.size() + 2;
    return jpeg.left(2) + QByteArray("\xFF\xFE", 2) + char(length >> 8) + char(length & 0xFF) + comment + jpeg.mid(2);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
           ::fsync(file.handle()) == 0;
}

// Seconds a program took, or -1 when it failed.
double timed(const QString &program, const QStringList &arguments, const QString &folder = QString())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    const auto start = Clock::now();
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return -1;
    return Seconds(start);
}

// The job folder: the job file and `files` photographs in "<job>#Images".
struct JobFolder {
    QTemporaryDir dir;
    QStringList relative;
    bool Make(int files)
    {
        const QByteArray photo = jpegOf(kPhotoMegabytes);
        QByteArray job;
        while (job.size() < kJobFileMegabytes * kMegabyte)
            job += photo;
        job.truncate(int(kJobFileMegabytes * kMegabyte));
        relative << QStringLiteral("Job/Job.gqv");
        if (!writeFile(dir.filePath(relative.back()), job))
            return false;
        for (int i = 0; i < files; ++i) {
            relative << QStringLiteral("Job/Job#Images/photo%1.jpg").arg(i);
            if (!writeFile(dir.filePath(relative.back()), numbered(photo, i)))
                return false;
        }
        return true;
    }
};

void ZipOfAJobFolder(benchmark::State &state)
{
    static double firstPeak = 0;
    JobFolder job;
    if (!job.Make(int(state.range(0)))) {
        state.SkipWithError("cannot write the job folder");
        return;
    }
    const QString out = job.dir.filePath(QStringLiteral("out.zip"));
    const auto send = [&] {
        const ChildRun run = inChild([&] {
            try {
                CFileSendAs_ZIP zip{CString(out)};
                for (const QString &file : job.relative) {
                    QString inner = file.mid(4);
                    zip.AddFile(CString(job.dir.filePath(file)), CString(inner.replace(u'/', u'\\')));
                }
                zip.Finish();
                return true;
            } catch (...) {
                return false;
            }
        });
        QFile::remove(out);
        return run;
    };
    const auto zip = [&](const char *level) {
        const double seconds =
            timed(QStringLiteral("zip"),
                  {QString::fromLatin1(level), QStringLiteral("-q"), QStringLiteral("-r"), out, QStringLiteral("Job")},
                  job.dir.path());
        QFile::remove(out);
        return seconds;
    };
    ChildRun ours;
    double zip0 = 0, zip6 = 0;
    for (auto _ : state) {
        zip6 = zip("-6");
        ours = send();
        zip0 = zip("-0");
        if (!ours.ok || zip0 < 0 || zip6 < 0) {
            state.SkipWithError("a run failed");
            return;
        }
    }
    if (firstPeak == 0)
        firstPeak = ours.peakMegabytes;
    state.counters["zip_s"] = ours.seconds;
    state.counters["zip6_s"] = zip6;
    state.counters["zip0_s"] = zip0;
    state.counters["zip_vs_zip6"] = ours.seconds / zip6;
    state.counters["zip_vs_zip0"] = ours.seconds / zip0;
    state.counters["zip_peak_mb"] = ours.peakMegabytes;
    state.counters["peak_growth_mb"] = ours.peakMegabytes - firstPeak;
}
BENCHMARK(ZipOfAJobFolder)->Arg(40)->Arg(400)->Iterations(1)->Unit(benchmark::kSecond);

// The loopback server of the tests, started once per size.
class Server {
public:
    bool Start()
    {
        const QString script =
            QFileInfo(QStringLiteral(__FILE__)).dir().filePath(QStringLiteral("../tests/print/ftpserver.py"));
        m_process.start(QStringLiteral("/usr/bin/python3"), {script, root.path(), log.filePath(QStringLiteral("log"))});
        if (!m_process.waitForReadyRead(20000))
            return false;
        port = m_process.readLine().trimmed().toInt();
        return port > 0;
    }
    ~Server()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    FtpSettings Settings() const
    {
        FtpSettings s;
        s.host = u"127.0.0.1";
        s.port = port;
        s.user = u"lab";
        s.password = u"lab pass";
        s.passive = true;
        return s;
    }
    QString Url(const QString &path) const { return QStringLiteral("ftp://127.0.0.1:%1/%2").arg(port).arg(path); }

    QTemporaryDir root, log;
    int port = 0;

private:
    QProcess m_process;
};

// Our upload of a linked copy of `local` (UploadToLab deletes what it sends) as `remote`; -1 on
// failure.
double ourUpload(const QString &local, const QString &remote, bool isZip, const Server &server)
{
    const QString copy = local + QStringLiteral(".send");
    // Hard links: no data is copied, so no write-back of a copy competes with the upload.
    if (timed(QStringLiteral("cp"), {QStringLiteral("-al"), local, copy}) < 0)
        return -1;
    try {
        const auto start = Clock::now();
        UploadToLab(CString(copy), CString(remote), isZip, server.Settings(), FtpFeedback());
        return Seconds(start);
    } catch (...) {
        return -1;
    }
}

void FtpUploadOfAFile(benchmark::State &state)
{
    Server server;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("job.zip"));
    const QByteArray block = jpegOf(kPhotoMegabytes);
    {
        QFile out(file);
        if (!server.Start() || !out.open(QIODevice::WriteOnly)) {
            state.SkipWithError("no server or file");
            return;
        }
        for (qint64 left = state.range(0) * qint64(kMegabyte); left > 0; left -= block.size())
            out.write(block.left(int(std::min<qint64>(left, block.size()))));
    }
    // Each side twice, curl, ours, ours, curl, each upload removed at once; the faster run counts.
    const auto curlRun = [&] {
        const double seconds =
            timed(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-u"), QStringLiteral("lab:lab pass"),
                                           QStringLiteral("-T"), file, server.Url(QStringLiteral("curl.zip"))});
        QFile::remove(server.root.filePath(QStringLiteral("curl.zip")));
        return seconds;
    };
    const auto ourRun = [&] {
        const double seconds = ourUpload(file, QStringLiteral("ours.zip"), true, server);
        QFile::remove(server.root.filePath(QStringLiteral("ours.zip")));
        return seconds;
    };
    const auto faster = [](double a, double b) { return a < 0 || b < 0 ? -1 : std::min(a, b); };
    double ours = 0, curl = 0;
    for (auto _ : state) {
        curl = curlRun();
        ours = ourRun();
        ours = faster(ours, ourRun());
        curl = faster(curl, curlRun());
        if (ours < 0 || curl < 0) {
            state.SkipWithError("an upload failed");
            return;
        }
    }
    state.counters["ftp_s"] = ours;
    state.counters["curl_s"] = curl;
    state.counters["ftp_file_vs_curl"] = ours / curl;
}
BENCHMARK(FtpUploadOfAFile)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

void FtpUploadOfAFolder(benchmark::State &state)
{
    Server server;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Job"));
    const QByteArray photo = jpegOf(double(kFolderFileKilobytes) / 1024);
    QStringList names;
    for (int i = 0; i < state.range(0); ++i) {
        names << QStringLiteral("photo%1.jpg").arg(i);
        writeFile(folder + u'/' + names.back(), numbered(photo, i));
    }
    if (!server.Start()) {
        state.SkipWithError("no server");
        return;
    }
    double ours = 0, curl = 0;
    for (auto _ : state) {
        curl = timed(QStringLiteral("curl"),
                     {QStringLiteral("-s"), QStringLiteral("-u"), QStringLiteral("lab:lab pass"),
                      QStringLiteral("--ftp-create-dirs"), QStringLiteral("-T"),
                      QStringLiteral("{%1}").arg(names.join(u',')), server.Url(QStringLiteral("curl/"))},
                     folder);
        ours = ourUpload(folder, QStringLiteral("ours"), false, server);
        if (ours < 0 || curl < 0) {
            state.SkipWithError("an upload failed");
            return;
        }
    }
    state.counters["ftp_s"] = ours;
    state.counters["curl_s"] = curl;
    state.counters["ftp_folder_vs_curl"] = ours / curl;
}
BENCHMARK(FtpUploadOfAFolder)->Arg(200)->Arg(2000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
