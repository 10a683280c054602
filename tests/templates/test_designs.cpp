// The template holder over real temporary folders: filing by kind with the catalogue's records,
// folder texts, the file cache of unforced reloads, the source setters' no-op rules, links that
// loop, relative folders without changing the current directory, and the watcher driving one
// refresh after a burst of changes.
#include "designstest.h"

#include "controls/options/options.h"
#include "foundation/text/pathtexts.h"
#include "templates/designs.h"

#include <QElapsedTimer>
#include <atomic>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <map>
#include <mutex>

namespace {

using namespace templatetest;

// Watcher callbacks per holder; called on the watcher threads.
std::mutex g_callbackLock;
// Counts by holder address, guarded by g_callbackLock because the watcher threads write while the
// test thread reads.
std::map<uintptr_t, int> g_callbacks;
void countingCallback(uintptr_t value)
{
    std::lock_guard<std::mutex> lock(g_callbackLock);
    ++g_callbacks[value];
}
int callbacks(const CDesigns *designs)
{
    std::lock_guard<std::mutex> lock(g_callbackLock);
    // A holder that was not called back yet gets an entry of zero here, so asking early is fine.
    return g_callbacks[uintptr_t(designs)];
}

// Fixture for holders over temporary folders. It empties both global folder lists so that a test
// sees only the folders it sets itself, and puts the lists and the monitoring option back
// afterwards.
class DesignsHolderTest : public DesignsTest {
protected:
    void SetUp() override
    {
        savedFolders = TemplateFilePaths[0];
        savedJobFolders = TemplateFilePaths[1];
        savedMonitor = GetOptions().MonitorTemplatePaths;
        TemplateFilePaths[0].clear();
        TemplateFilePaths[1].clear();
        std::lock_guard<std::mutex> lock(g_callbackLock);
        g_callbacks.clear(); // a new holder may take a gone one's address
    }
    void TearDown() override
    {
        TemplateFilePaths[0] = savedFolders;
        TemplateFilePaths[1] = savedJobFolders;
        GetOptions().MonitorTemplatePaths = savedMonitor;
    }

    // The watcher is made before the holder is handed out, because a holder without one refuses to
    // load anything.
    std::unique_ptr<CDesigns> holder()
    {
        auto designs = std::make_unique<CDesigns>(&countingCallback);
        designs->MakeWatcher();
        return designs;
    }
    // Returns the keys in the set's own iteration order, so comparisons with the result check the
    // order as well as the content.
    static std::vector<std::string> keys(const CTemplateSet &set)
    {
        std::vector<std::string> out;
        for (auto it = set.Begin(0); it.IsValid(); set.Next(it))
            out.push_back(it.GetKey().qstring().toStdString());
        return out;
    }
    // Moves the file's modification time on, as an edit a second later would.
    static void touchLater(const QString &file, int seconds = 10)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QFileInfo(file).lastModified().addSecs(seconds), QFileDevice::FileModificationTime));
    }
    // Sets header flag bit 1 (not a template) in the file.
    static void markNotATemplate(const QString &file)
    {
        ComPtr<IStorage> storage = OpenDesignStorage(CDesignLocation(CString(file)), true, true);
        CDesignHeader header = ReadDesignHeader(storage.get(), true);
        // Or-ing keeps the other header flags, so the file differs from a normal template in this
        // bit alone.
        header.flags |= CDesignHeader::FlagNotATemplate;
        WriteDesignHeader(storage.get(), header);
        CommitDesignStorage(storage.get());
    }
    // A tree of every kind under "root".
    void makeTree()
    {
        MakeDesign("root/Layout.tgt", {0, {"Portrait pack", "PK", "P1", "S1", "T1", "D1"}, true});
        MakeDesign("root/plate.tgt", {1, {"", "PL", "P2", "S2", "T2", ""}});
        MakeDesign("root/sized.tgt", {2, {"Sized", "SZ", "P3", "S3", "", ""}});
        MakeDesign("root/group.tgt", {4, {"Group", "G", "", "", "", ""}});
        MakeDesign("root/old/page.tgt", {5, {"Old page", "", "", "", "", ""}});
        MakeDesign("root/old/inner/block.tgt", {6, {"", "", "", "", "", ""}});
        MakeDesign("root/board.tgt", Kind(7));
        MakeDesign("root/sheet.tgt", {10, {"Sheet", "SH", "P4", "S4", "T4", "D4"}});
        MakeDesign("root/strip.tgt", Kind(8));
        MakeDesign("root/refused.tgt", Kind(4));
        markNotATemplate(path("root/refused.tgt"));
        WriteFile(path("root/notes.txt"), "some notes");
        // Has the right extension but no name in front of it, so there would be no key to file it
        // under.
        WriteFile(path("root/.tgt"), "");
    }

    FolderList savedFolders;
    FolderList savedJobFolders;
    bool savedMonitor = true;
};

TEST_F(DesignsHolderTest, FilesEveryKindIntoItsSetsWithFolderTextsAndCatalogueRecords)
{
    makeTree();
    TemplateFilePaths[0] = {CString(path("root"))};
    auto designs = holder();
    // Without a folder of its own the holder scans the list in TemplateFilePaths[0].
    designs->SetSourceFolder(CString());

    // Set 1 holds all pack plates, while sets 2 and 3 split them into kinds 1 and 2, so "plate"
    // and "sized" each appear twice. The strip of kind 8 has no set here, and the refused file is
    // in none.
    const struct {
        int position;
        std::vector<std::string> keys;
    } sets[] = {
        {0, {"Layout"}}, {1, {"plate", "sized"}}, {2, {"plate"}}, {3, {"sized"}}, {4, {}},  {5, {}},
        {6, {"group"}},  {7, {"page"}},           {8, {"block"}}, {9, {"board"}}, {10, {}}, {11, {}},
        {12, {"sheet"}},
    };
    for (const auto &s : sets) {
        SCOPED_TRACE(s.position);
        EXPECT_EQ(keys(designs->GetSet(s.position)), s.keys);
    }
    const CTemplateSet::Entry &layout = designs->GetPackLayouts().GetEntries().front();
    EXPECT_EQ(layout.displayName, CString(u"Portrait pack"));
    EXPECT_EQ(layout.Key, CString(u"PK"));
    EXPECT_EQ(layout.defaultItem, CString(u"D1"));
    // Comes from the true at the end of the Layout entry in makeTree.
    EXPECT_EQ(layout.variant, 1);
    const CTemplateSet::Entry &plate = designs->GetPackPlates(false).GetEntries().front();
    EXPECT_EQ(plate.displayName, CString(u"plate")); // no description: the key
    EXPECT_EQ(plate.itemTags, CString());            // the plate sets keep three texts
    // The same file carries more in set 1: its "T2" is kept there but left out of the plate set
    // checked above.
    EXPECT_EQ(designs->GetSet(1).GetEntries().front().itemTags, CString(u"T2"));
    EXPECT_EQ(designs->GetSheetLayouts().GetEntries().front().itemTags, CString(u"T4"));
    // The sheet file does hold "D4", but the sheet set does not take a default item from it.
    EXPECT_EQ(designs->GetSheetLayouts().GetEntries().front().defaultItem, CString());
    // Folder texts are relative to the scanned root: "old" for the page, "old/inner" for the
    // block, and nothing for files in the root itself.
    EXPECT_EQ(designs->GetCompositePages().GetEntries().front().folder, CString(u"old"));
    EXPECT_EQ(designs->GetCompositeBlocks().GetEntries().front().folder, CString(u"old/inner"));
    EXPECT_EQ(designs->GetGroups().GetEntries().front().folder, CString());

    const CPacks::DATA &packs = designs->GetPacks().GetData();
    ASSERT_EQ(packs.layouts.size(), 1u);
    EXPECT_EQ(packs.layouts[0].source, CString(path("root/Layout.tgt")));
    EXPECT_EQ(packs.layouts[0].description, CString(u"Portrait pack"));
    EXPECT_EQ(packs.layouts[0].priceCode, CString(u"P1"));
    ASSERT_EQ(packs.plates.size(), 2u);
    // The catalogue's plates of both kinds share one list, with "sized" after "plate".
    EXPECT_EQ(packs.plates[1].key, CString(u"sized"));
    EXPECT_EQ(packs.plates[1].sizeCode, CString(u"S3"));

    // A folder comes before the folders inside it; the positions in this list are the folder
    // numbers used below.
    EXPECT_EQ(designs->GetFolders(), (std::vector<CString>{path("root"), path("root/old"), path("root/old/inner")}));
    // The listing holds what was filed, each under its own folder.
    std::vector<std::string> listed;
    for (int f = 0; f < 3; ++f)
        for (int i = 0; i < designs->GetTemplateCount(f); ++i)
            listed.push_back(std::to_string(f) + " " +
                             GetFileName(designs->GetTemplatePath(f, i)).qstring().toStdString());
    // Names are ordered without regard to case, which puts "Layout" between "group" and "plate".
    // The strip and the refused file are missing although their headers were read.
    EXPECT_EQ(listed, (std::vector<std::string>{"0 board.tgt", "0 group.tgt", "0 Layout.tgt", "0 plate.tgt",
                                                "0 sheet.tgt", "0 sized.tgt", "1 page.tgt", "2 block.tgt"}));
    EXPECT_EQ(designs->GetTemplateHeader(2, 0).type, 6);
    // A folder number past the end is harmless: it counts zero templates and gives a header with
    // type -1.
    EXPECT_EQ(designs->GetTemplateCount(7), 0);
    EXPECT_EQ(designs->GetTemplateHeader(7, 0).type, -1);
}

TEST_F(DesignsHolderTest, AnUnforcedReloadReadsOnlyChangedFilesAndPrunesDeletedOnes)
{
    makeTree();
    TemplateFilePaths[0] = {CString(path("root"))};
    auto designs = holder();
    designs->SetSourceFolder(CString());
    const int first = designs->GetHeaderReads();
    EXPECT_EQ(first, 10); // the text file and the nameless one are never read

    // Only the refused file, which is never cached, is read again.
    EXPECT_FALSE(designs->Reload(false));
    EXPECT_EQ(designs->GetHeaderReads(), first + 1);

    // Holding the old object keeps its address in use, so the later comparison cannot mistake a
    // new object for it.
    const std::shared_ptr<CDesign> before = designs->GetGroups().GetDesign(u"group");
    MakeDesign("root/group.tgt", {4, {"Group renamed", "G", "", "", "", ""}});
    touchLater(path("root/group.tgt"));
    EXPECT_TRUE(designs->Reload(false));
    // Two more reads: the changed group and, once again, the refused file. From 10 the count goes
    // to 11 and then to 13.
    EXPECT_EQ(designs->GetHeaderReads(), first + 3);
    EXPECT_EQ(designs->GetGroups().GetEntryName(u"group"), CString(u"Group renamed"));
    EXPECT_NE(designs->GetGroups().GetDesign(u"group"), before);

    ASSERT_TRUE(QFile::remove(path("root/plate.tgt")));
    EXPECT_TRUE(designs->Reload(false));
    // A deleted file must leave the combined set, the set of its kind and the catalogue, where
    // only "sized" remains.
    EXPECT_FALSE(designs->GetSet(1).Contains(u"plate"));
    EXPECT_FALSE(designs->GetPackPlates(false).Contains(u"plate"));
    EXPECT_EQ(designs->GetPacks().GetData().plates.size(), 1u);

    // A template that turns into something else leaves its sets.
    WriteFile(path("root/sheet.tgt"), "<not a layout/>");
    touchLater(path("root/sheet.tgt"));
    EXPECT_TRUE(designs->Reload(false));
    EXPECT_FALSE(designs->GetSheetLayouts().Contains(u"sheet"));
}

TEST_F(DesignsHolderTest, SameNamesInTwoFoldersGiveOneEntryAtTheFirstFile)
{
    MakeDesign("first/Same.tgt", {4, {"First", "", "", "", "", ""}});
    MakeDesign("second/same.tgt", {4, {"Second", "", "", "", "", ""}});
    // The order of the list decides which file counts as the first.
    TemplateFilePaths[0] = {CString(path("first")), CString(path("second"))};
    auto designs = holder();
    designs->SetSourceFolder(CString());
    ASSERT_EQ(designs->GetGroups().GetCount(), 1);
    EXPECT_EQ(designs->GetGroups().GetFilePath(u"same"), CString(path("first/Same.tgt")));
    // The entry is a mixture: the path stays with the first file while the name comes from the
    // second. Keys match without regard to case.
    EXPECT_EQ(designs->GetGroups().GetEntryName(u"same"), CString(u"Second"));
}

TEST_F(DesignsHolderTest, SourceSettersReloadOnlyOnAChange)
{
    MakeDesign("extra/a.tgt");
    auto designs = holder();
    DesignsChangeCounter changes;
    // The counts are running totals, so a step that changes nothing repeats the numbers of the one
    // before. With a single template in the tree, each scan that reads it adds one.
    const struct {
        const char *what;
        std::function<void()> set;
        int reads;
        // A folder is compared with its case: "EXTRA" is another folder, finds nothing and still
        // counts as a change, because the template disappears. Going back reads the file again.
        // The default source has no folders here, so its first use empties the sets and its second
        // finds nothing left to change.
        int changes;
    } steps[] = {
        {"first folder", [&] { designs->SetSourceFolder(CString(path("extra"))); }, 1, 1},
        {"same folder", [&] { designs->SetSourceFolder(CString(path("extra"))); }, 1, 1},
        {"other case", [&] { designs->SetSourceFolder(CString(path("EXTRA"))); }, 1, 2},
        {"back", [&] { designs->SetSourceFolder(CString(path("extra"))); }, 2, 3},
        {"job", [&] { designs->SetSourceJob(u"Studio", u"\"" + CString(path("")) + u"\"\t", CString(path("extra"))); },
         3, 4},
        {"job in other case",
         [&] {
             // Unlike a plain folder, a job is compared without case, so the upper-case name and
             // folder are the same source and nothing reloads.
             designs->SetSourceJob(u"STUDIO", u"\"" + CString(path("")).MakeUpper() + u"\"\t", CString(path("extra")));
         },
         3, 4},
        {"default always", [&] { designs->SetSourceDefault(); }, 3, 5},
        {"default again", [&] { designs->SetSourceDefault(); }, 3, 5},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        s.set();
        EXPECT_EQ(designs->GetHeaderReads(), s.reads);
        EXPECT_EQ(changes.count, s.changes);
    }
}

TEST_F(DesignsHolderTest, SourceNoneKeepsTemplatesUntilTheNextRefresh)
{
    MakeDesign("extra/a.tgt");
    auto designs = holder();
    designs->SetSourceFolder(CString(path("extra")));
    // Only the source is switched here. The sets keep their content until the next reload, which
    // need not be forced.
    designs->SetSourceNone();
    EXPECT_TRUE(designs->GetGroups().Contains(u"a"));
    EXPECT_TRUE(designs->Reload(false));
    EXPECT_FALSE(designs->GetGroups().Contains(u"a"));
    EXPECT_TRUE(designs->GetFolders().empty());
}

TEST_F(DesignsHolderTest, TheDatabaseJobsFoldersAreWhatSourceDefaultScans)
{
    MakeDesign("db/a.tgt");
    MakeDesign("user/b.tgt");
    TemplateFilePaths[0] = {CString(path("user"))};
    // These folders feed the default source alone; the user's list is used by SetSourceFolder.
    // Each switch replaces the templates of the other source.
    SetDatabaseTemplateFolders({CString(path("db"))});
    auto designs = holder();
    designs->SetSourceDefault();
    EXPECT_EQ(keys(designs->GetGroups()), std::vector<std::string>{"a"});
    designs->SetSourceFolder(CString());
    EXPECT_EQ(keys(designs->GetGroups()), std::vector<std::string>{"b"});
}

TEST_F(DesignsHolderTest, AHolderWithoutWatcherLoadsNothing)
{
    MakeDesign("extra/a.tgt");
    // Made directly, without the helper, so that MakeWatcher is not called. Even a forced reload
    // then returns false.
    CDesigns designs(&countingCallback);
    designs.SetSourceFolder(CString(path("extra")));
    EXPECT_FALSE(designs.Reload(true));
    EXPECT_EQ(designs.GetGroups().GetCount(), 0);
}

TEST_F(DesignsHolderTest, ALinkThatLoopsIsScannedOnce)
{
    MakeDesign("root/sub/a.tgt");
    // "back" points to its own grandparent, so a scan that followed it blindly would run
    // root/sub/back/sub/back without end.
    ASSERT_TRUE(QFile::link(path("root"), path("root/sub/back")));
    auto designs = holder();
    designs->SetSourceFolder(CString(path("root")));
    // The link does not appear as a folder of its own, as its target is already in the list.
    EXPECT_EQ(designs->GetFolders(), (std::vector<CString>{path("root"), path("root/sub")}));
    EXPECT_TRUE(designs->GetGroups().Contains(u"a"));
}

TEST_F(DesignsHolderTest, RelativeFoldersAreTakenFromAboveTheProgramWithoutChangingDirectory)
{
    MakeDesign("rel/a.tgt");
    // The folder above the program's own is the base that relative template folders are resolved
    // against.
    const QString base = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/..");
    TemplateFilePaths[0] = {CString(QDir(base).relativeFilePath(path("rel")))};
    // Guards the test's premise: with an absolute path the checks below would pass without testing
    // anything.
    ASSERT_FALSE(QFileInfo(TemplateFilePaths[0][0].qstring()).isAbsolute());
    const QString current = QDir::currentPath();
    // Moves the current directory away from the base, so that resolving against it by mistake
    // would lead to another place.
    ASSERT_TRUE(QDir::setCurrent(path("")));
    auto designs = holder();
    designs->SetSourceFolder(CString());
    // Compared as a canonical path because currentPath resolves links, and the temporary folder
    // may be reached through one.
    EXPECT_EQ(QDir::currentPath(), QDir(path("")).canonicalPath());
    // The current directory belongs to the whole process, so it is put back before the remaining
    // checks.
    QDir::setCurrent(current);
    EXPECT_TRUE(designs->GetGroups().Contains(u"a"));
    // The list holds the full path, not the relative text from the options.
    EXPECT_EQ(designs->GetFolders(), std::vector<CString>{path("rel")});
}

TEST_F(DesignsHolderTest, WithoutMonitoringNothingIsWatched)
{
    MakeDesign("w/a.tgt");
    // The option counts at the time a holder is set up: turning it on again for the second holder
    // does not start watching for the first.
    GetOptions().MonitorTemplatePaths = false;
    auto quiet = holder();
    quiet->SetSourceFolder(CString(path("w")));
    GetOptions().MonitorTemplatePaths = true;
    auto watched = holder();
    watched->SetSourceFolder(CString(path("w")));

    MakeDesign("w/b.tgt");
    // The watched holder is the control. Once it has been notified, the change was plainly
    // noticeable, and the zero of the quiet one means something.
    ASSERT_TRUE(QTest::qWaitFor([&] { return callbacks(watched.get()) > 0; }, 10000));
    EXPECT_EQ(callbacks(quiet.get()), 0);
    EXPECT_FALSE(quiet->GetGroups().Contains(u"b"));
}

TEST_F(DesignsHolderTest, StoppingWatchersEmptiesAllButTheCompositeSets)
{
    MakeDesign("s/g.tgt", Kind(4));
    MakeDesign("s/p.tgt", Kind(5));
    MakeDesign("s/l.tgt", Kind(0));
    // Made through CreateDesigns and not directly, so that the calls which start and stop all
    // watchers reach this holder.
    std::unique_ptr<CDesigns> designs = CreateDesigns();
    StartDesignWatchers();
    designs->SetSourceFolder(CString(path("s")));
    StopDesignWatchers();
    EXPECT_FALSE(designs->HasWatcher());
    EXPECT_EQ(designs->GetGroups().GetCount(), 0);
    EXPECT_EQ(designs->GetPackLayouts().GetCount(), 0);
    // The composite sets outlive the stop, while groups and pack layouts are emptied with the
    // watcher.
    EXPECT_TRUE(designs->GetCompositePages().Contains(u"p"));
    EXPECT_FALSE(designs->Reload(true));
    // Stopping also holds for the future: a holder created afterwards gets no watcher.
    std::unique_ptr<CDesigns> later = CreateDesigns();
    EXPECT_FALSE(later->HasWatcher());
}

TEST_F(DesignsHolderTest, ReloadFolderDesignsReloadsHoldersOfFoldersOnly)
{
    MakeDesign("f/a.tgt");
    std::unique_ptr<CDesigns> folders = CreateDesigns();
    std::unique_ptr<CDesigns> job = CreateDesigns();
    folders->MakeWatcher();
    job->MakeWatcher();
    folders->SetSourceFolder(CString());
    job->SetSourceJob(u"W", CString(path("f")), CString());
    // Set only after both holders have their sources, so the folder holder is still empty and can
    // find the template only through the call under test.
    TemplateFilePaths[0] = {CString(path("f"))};
    // Created after the first loads, so it counts only what ReloadFolderDesigns causes.
    DesignsChangeCounter changes;
    ReloadFolderDesigns();
    EXPECT_TRUE(folders->GetGroups().Contains(u"a"));
    // Still the one read from setting the job; the reload has passed this holder by.
    EXPECT_EQ(job->GetHeaderReads(), 1);
    EXPECT_EQ(changes.count, 1);
}

// The main frame's part, played by a single-shot timer: each watcher notice restarts the wait on
// the main thread, and the timeout refreshes every holder.
TEST_F(DesignsHolderTest, ABurstOfChangesGivesOneRefreshASecondAfterTheLast)
{
    MakeDesign("live/keep.tgt");
    MakeDesign("live/gone.tgt");
    std::unique_ptr<CDesigns> designs = CreateDesigns();
    designs->MakeWatcher();
    designs->SetSourceFolder(CString(path("live")));

    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(1000);
    // Qt's default coarse timer may be off by five percent, which at 1000 ms is 50 ms and would
    // break the lower limit checked at the end.
    timer.setTimerType(Qt::PreciseTimer);
    QElapsedTimer clock;
    clock.start();
    // Atomic because the hook writes it on a watcher thread. The other counters are touched on the
    // main thread only.
    std::atomic<qint64> lastNotice{0};
    qint64 refreshedAt = -1;
    int refreshes = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++refreshes;
        refreshedAt = clock.elapsed();
        RefreshAllDesigns();
    });
    // Restores the previous hook when the test ends, even on a failed assertion. It is declared
    // after the timer and the clock and so destroyed before them, which matters because the hook
    // refers to both.
    struct TimerHook {
        explicit TimerHook(DesignsTimerHook hook) : old(RegisterDesignsTimer(std::move(hook))) {}
        ~TimerHook() { RegisterDesignsTimer(old); }
        DesignsTimerHook old;
    } hook([&] {
        lastNotice = clock.elapsed();
        // A QTimer may only be started from its own thread, so the start is queued to it. Starting
        // a running timer begins the full second again, which is what merges a burst into one
        // refresh.
        QMetaObject::invokeMethod(
            &timer, [&] { timer.start(); }, Qt::QueuedConnection);
    });
    DesignsChangeCounter changes;

    const std::shared_ptr<CDesign> kept = designs->GetGroups().GetDesign(u"keep");
    // One new, one edited and one deleted file in quick succession; the single refresh must pick
    // up all three.
    MakeDesign("live/new.tgt", {4, {"New", "", "", "", "", ""}});
    MakeDesign("live/keep.tgt", {4, {"Edited", "", "", "", "", ""}});
    touchLater(path("live/keep.tgt"));
    ASSERT_TRUE(QFile::remove(path("live/gone.tgt")));

    ASSERT_TRUE(QTest::qWaitFor([&] { return changes.count > 0; }, 15000));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(changes.count, 1);
    // The limit leaves 10 ms below the interval of 1000 for rounding between the two clock
    // readings.
    EXPECT_GE(refreshedAt - lastNotice, 990);
    // An idle timer shows that the refresh, which reads the watched files, has not set off another
    // round.
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(designs->GetGroups().Contains(u"new"));
    EXPECT_FALSE(designs->GetGroups().Contains(u"gone"));
    EXPECT_EQ(designs->GetGroups().GetEntryName(u"keep"), CString(u"Edited"));
    EXPECT_NE(designs->GetGroups().GetDesign(u"keep"), kept);
}

} // namespace
