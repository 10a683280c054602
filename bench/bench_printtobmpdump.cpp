// The digital upload: pages through the scripted test plug-in against the bitmap file output of
// the same pages at the same resolution and format in the same run, every page rendered (no reuse),
// in a series of page counts. The ratio "upload_vs_bitmap" is the plug-in output's time over the
// bitmap output's (the goal is at most 1.1).
#include "print/print.h"
#include "print/plugins/printerplugininfo.h"
#include "print/plugins/printerplugins.h"
#include "print/dialogs/printingdlg.h"
#include "print/outputs/printpagecache.h"
#include "print/outputs/printtobitmap.h"
#include "print/outputs/printtobmpdump.h"

#include "benchsupport.h"
#include "photopage.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using bench::Clock;
using namespace benchphoto;

constexpr int kDpi = 50;
constexpr char kScriptedClass[] = "{7E21C5A4-93B8-4F0D-A6E2-5C1D8B3F9A47}";

bool printPages(CPrintTo &output, CPage &page, int count, CPrintingDlg &dialog)
{
    if (!output.BeginJob(&dialog, count))
        return false;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i)
        ok = output.Print(page, 1, -1);
    return output.EndJob(ok) && ok;
}

void UploadAgainstBitmaps(benchmark::State &state)
{
    bench::app();
    RegisterImagingClasses();
    const int count = int(state.range(0));
    QTemporaryDir folder;
    qputenv("TMPDIR", folder.path().toUtf8());
    PhotoPage page;
    if (!page.ready())
        return state.SkipWithError("no page");
    SetPrinterPluginFolderForTests(QStringLiteral(SCRIPTED_PLUGIN_DIR));
    CLSID id;
    GuidFromString(kScriptedClass, id);
    // The plug-in names the files by request number in the upload folder, as PNG at the bitmap
    // output's resolution.
    const QString script = folder.filePath("script.txt");
    {
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write(QString("answers=Setup\nformat=%1,%2,2\npath=%3/{n}.png\n")
                       .arg(BITMAP_FILE_PNG)
                       .arg(kDpi)
                       .arg(folder.filePath("upload"))
                       .toUtf8());
    }
    qputenv("TESSALIN_SCRIPTED_PLUGIN", script.toUtf8());
    CPrint &print = CPrint::GetInstance();
    print.SetBmpDumpPlugin(CPrinterPluginInfo::FromClassId(id));
    print.FilenamePathBitmap = CString(folder.filePath("bitmaps"));
    print.BitmapDPI = kDpi;
    print.BitmapFormat = BITMAP_FILE_PNG;
    print.FilenameExt = CString("png");
    print.FilenameUse = 2;
    print.ToFileRerender = true;
    RegisterPrintSettings(&print);
    CPrintingDlg dialog;
    dialog.Create();
    double upload = 0, bitmaps = 0;
    for (auto _ : state) {
        print.ToScript = kOutputBitmaps;
        auto start = Clock::now();
        {
            CPrintToBitmap output(nullptr);
            if (!printPages(output, page, count, dialog))
                return state.SkipWithError("the bitmap output failed");
        }
        bitmaps += bench::Seconds(start);
        print.ToScript = kOutputUpload;
        start = Clock::now();
        {
            CPrintToBmpDump output(nullptr);
            if (!printPages(output, page, count, dialog))
                return state.SkipWithError("the upload failed");
        }
        const double t = bench::Seconds(start);
        upload += t;
        state.SetIterationTime(t);
        QDir(folder.filePath("bitmaps")).removeRecursively();
        QDir(folder.filePath("upload")).removeRecursively();
    }
    RegisterPrintSettings(nullptr);
    SetPrinterPluginFolderForTests(QString());
    ReleasePrintPageCache();
    state.counters["upload_vs_bitmap"] = upload / bitmaps;
}
BENCHMARK(UploadAgainstBitmaps)
    ->Arg(20)
    ->Arg(50)
    ->Arg(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace
