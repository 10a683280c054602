// The template holder's reloads over 5,000 template files in 100 folders, and the template report
// over 10,000 templates.
// Goals: an unforced reload reads no header and takes < 50 ms (counter unforced_ms), reported beside
// a forced reload as forced_vs_unforced; after one file changed, an unforced reload reads exactly one
// header (counter headers_read). The report builds in < 1 s (build_ms); its filter run completes in
// < 2 s (filter_ms) while no single step keeps input waiting longer than 50 ms (longest_step_ms).
// Each file is a compound file holding only a template header; files go to a temporary folder.
#include "controls/grid/gridctrl.h"
#include "controls/options/options.h"
#include "bench/benchsupport.h"
#include "platform/ui/window/winapp.h"
#include "templates/designs.h"
#include "templates/designsreportdlg.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using bench::app;
using bench::Clock;
using bench::Seconds;

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 50;
constexpr int kReportTemplates = 10000;

void ignoreChange(uintptr_t) {}

// 100 folders of 50 template files each, made once for the run.
const QTemporaryDir &tree()
{
    static QTemporaryDir dir;
    static const bool made = [] {
        const QString first = dir.filePath("first.tgt");
        {
            CDesignHeader header;
            header.type = 4;
            header.description = u"Class photo";
            header.key = u"CL";
            ComPtr<IStorage> file = CreateDesignFile(CDesignLocation(CString(first)));
            WriteDesignHeader(file.get(), header);
            CommitDesignStorage(file.get());
        }
        for (int f = 0; f < kFolders; ++f) {
            const QString folder = dir.filePath(QString("folder%1").arg(f));
            QDir().mkpath(folder);
            for (int i = 0; i < kFilesPerFolder; ++i)
                QFile::copy(first, folder + QString("/t%1-%2.tgt").arg(f).arg(i));
        }
        QFile::remove(first);
        return true;
    }();
    (void)made;
    return dir;
}

std::unique_ptr<CDesigns> loadedHolder()
{
    auto designs = std::make_unique<CDesigns>(&ignoreChange);
    designs->MakeWatcher();
    GetOptions().MonitorTemplatePaths = false; // the watcher's start is not what is measured
    designs->SetSourceFolder(CString(tree().path()));
    return designs;
}

void BM_HolderReload(benchmark::State &state)
{
    auto designs = loadedHolder();
    if (designs->GetGroups().GetCount() != kFolders * kFilesPerFolder) {
        state.SkipWithError("templates missing");
        return;
    }
    double forced = 0;
    double unforced = 0;
    int readsUnforced = 0;
    for (auto _ : state) {
        const int before = designs->GetHeaderReads();
        auto start = Clock::now();
        designs->Reload(true);
        forced += Seconds(start);
        const int afterForced = designs->GetHeaderReads();
        start = Clock::now();
        designs->Reload(false);
        unforced += Seconds(start);
        readsUnforced += designs->GetHeaderReads() - afterForced;
        state.SetIterationTime(Seconds(start));
        if (afterForced - before != kFolders * kFilesPerFolder)
            state.SkipWithError("a forced reload must read every header");
    }
    if (readsUnforced != 0)
        state.SkipWithError("an unforced reload read headers");
    const double n = double(state.iterations());
    state.counters["unforced_ms"] = 1000 * unforced / n;
    state.counters["forced_vs_unforced"] = forced / unforced;
}
BENCHMARK(BM_HolderReload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HolderOneChangedFile(benchmark::State &state)
{
    auto designs = loadedHolder();
    const QString changed = tree().filePath("folder42/t42-7.tgt");
    int reads = 0;
    int seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile file(changed);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QFileInfo(changed).lastModified().addSecs(++seconds), QFileDevice::FileModificationTime);
        file.close();
        const int before = designs->GetHeaderReads();
        state.ResumeTiming();
        designs->Reload(false);
        reads += designs->GetHeaderReads() - before;
    }
    state.counters["headers_read"] = double(reads) / double(state.iterations());
    if (reads != state.iterations())
        state.SkipWithError("one changed file must read exactly one header");
}
BENCHMARK(BM_HolderOneChangedFile)->Unit(benchmark::kMillisecond)->Iterations(10);

// A listing of 10,000 templates in 100 folders; every tenth name and key repeats in another folder.
class Listing : public CDesignSets {
public:
    Listing()
    {
        for (int f = 0; f < kFolders; ++f) {
            folders.push_back(QString("/srv/templates/folder%1").arg(f));
            templates.emplace_back();
            for (int i = 0; i < kReportTemplates / kFolders; ++i) {
                CDesignHeader header;
                header.type = (i % 3 == 0) ? 4 : (i % 3 == 1 ? 0 : 10);
                header.description = QString("Template %1 of folder %2").arg(i).arg(f);
                header.key = QString("K%1").arg(i % 10 == 0 ? i : f * 1000 + i);
                const int name = i % 10 == 0 ? i : f * 1000 + i;
                templates.back().push_back({folders.back() + QString("/t%1.tgt").arg(name), header});
            }
        }
    }
    std::vector<CString> GetFolders() const override { return folders; }
    int GetTemplateCount(int f) const override { return int(templates[size_t(f)].size()); }
    CString GetTemplatePath(int f, int i) const override { return templates[size_t(f)][size_t(i)].first; }
    CDesignHeader GetTemplateHeader(int f, int i) const override { return templates[size_t(f)][size_t(i)].second; }

private:
    std::vector<CString> folders;
    std::vector<std::vector<std::pair<CString, CDesignHeader>>> templates;
};

// Notes the longest gap of the event loop between two filter steps and the end of the run.
class StepWatch : public QObject {
public:
    explicit StepWatch(int lastRow) : m_lastRow(lastRow) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        const ui::MsgEvent *step = ui::AsMsgEvent(event);
        if (step && step->message == CDesignsReportDlg::WM_FILTER_STEP && int(step->wParam) == m_lastRow)
            done = true;
        return false;
    }
    bool done = false;

private:
    int m_lastRow;
};

void BM_ReportBuildAndFilter(benchmark::State &state)
{
    app();
    CGridCtrl::RegisterWindowClass();
    const Listing listing;
    double build = 0;
    double filter = 0;
    double longestStep = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        CDesignsReportDlg dlg(&listing);
        dlg.Create();
        build += Seconds(start);
        if (dlg.GetGrid().GetRowCount() != 1 + kFolders + kReportTemplates) {
            state.SkipWithError("rows missing");
            return;
        }
        StepWatch watch(dlg.GetGrid().GetRowCount() - 1);
        dlg.installEventFilter(&watch);
        start = Clock::now();
        static_cast<QLineEdit *>(dlg.GetDlgItem(IDC_REPORT_SEARCH))->setText("FOLDER 7");
        while (!watch.done) {
            const auto step = Clock::now();
            QCoreApplication::processEvents();
            longestStep = std::max(longestStep, Seconds(step));
        }
        filter += Seconds(start);
        state.SetIterationTime(Seconds(start));
        dlg.removeEventFilter(&watch);
    }
    const double n = double(state.iterations());
    state.counters["build_ms"] = 1000 * build / n;
    state.counters["filter_ms"] = 1000 * filter / n;
    state.counters["longest_step_ms"] = 1000 * longestStep;
}
BENCHMARK(BM_ReportBuildAndFilter)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
