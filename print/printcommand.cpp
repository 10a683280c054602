/*
 * Prints the selected group pages under a progress dialog, as one job or as one job per page key.
 * The print command turns the copies dialog into a selection callback; PrintGroupPages fills in
 * the other callbacks, gathers and sorts the keys, and sends each batch through a single output
 * between BeginJob and EndJob. Cancelling is polled between pages and batches and is kept apart
 * from failure, so that it ends the run without an error message.
 */
#include "print/printcommand.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "groups/page/grouppage.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/window/winapp.h"
#include "print/print.h"
#include "print/dialogs/printgroupdlg.h"
#include "print/dialogs/printingdlg.h"
#include "render/devices/frameunits.h"
#include "print/outputs/printoutput.h"
#include "print/dialogs/printsetupdlg.h"
#include "render/pages/finalimages.h"

#include <QWidget>

#include <algorithm>
#include <set>

namespace {

// Disables the main window with the progress dialog over it, and takes the dialog down and puts
// the window's enabling back when the run ends, also through an exception.
class RunWindows {
public:
    RunWindows() : m_disabler(ui::AfxGetMainWnd()), m_dialog(new CPrintingDlg(ui::AfxGetMainWnd()))
    {
        m_dialog->Create(ui::AfxGetMainWnd());
        m_dialog->show();
        // Paints at once, because the run that follows doesn't return to the event loop.
        m_dialog->repaint();
    }
    // This body runs before m_disabler is destroyed, so the dialog is gone by the time the main
    // window is enabled again.
    ~RunWindows() { m_dialog->DestroyWindow(); }
    // A copy would take the same dialog down twice.
    RunWindows(const RunWindows &) = delete;
    RunWindows &operator=(const RunWindows &) = delete;

    CPrintingDlg &dialog() { return *m_dialog; }

private:
    ui::WindowDisabler m_disabler;
    CPrintingDlg *m_dialog;
};

// Whether an entry of the key's selection makes a printable page: a group without a template has
// none, and a run of such groups would write an empty output.
bool hasPrintablePage(CTheDocument &document, const GroupPrintRun &run, const CString &key)
{
    const CGroupVersions versions = document.GetGroupPageVersion(key);
    // Pages are made only to be tested and then dropped; the first valid one settles the answer.
    for (const auto &[version, copies] : run.selection(key))
        if (run.makePage(key, versions.FindVersion(version))->IsValid())
            return true;
    return false;
}

// Prints the batch's pages; false when a page failed.
bool printBatch(CTheDocument &document, const GroupPrintRun &run, const std::vector<CString> &batch, CPrintTo &output,
                CPrintingDlg &dialog)
{
    const COptions::Record &options = GetOptions().record;
    const hvzImage::THvzSize view{kInches, options.ViewSizeWidth, options.ViewSizeHeight, 0};
    for (const CString &key : batch) {
        const CGroupVersions versions = document.GetGroupPageVersion(key);
        for (const auto &[version, copies] : run.selection(key)) {
            // Returns true because cancelling isn't a failure; the caller asks IsCancelled itself
            // before it ends the job.
            if (CPrintingDlg::IsCancelled())
                return true;
            const std::unique_ptr<CPage> page = run.makePage(key, versions.FindVersion(version));
            // A batch may mix printable and unprintable entries, so the check made per key
            // beforehand doesn't replace this one.
            if (!page->IsValid())
                continue;
            dialog.SetPageText(page->GetDescription());
            dialog.ShowPreview(*page, view);
            dialog.repaint();
            if (!output.Print(*page, copies, -1))
                return false;
            // Lets a click on the dialog's cancel button arrive; the check at the start of the
            // next round then sees it.
            PumpWaitingMessages();
        }
    }
    return true;
}

} // namespace

void RunPrintCommand(CTheDocument &document)
{
    document.RaiseEvent(PrePrintEvent());
    CPrintGroupDlg dialog(document, ui::AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return;
    GroupPrintRun run;
    // The callback refers to the local dialog, which outlives the PrintGroupPages call below.
    run.selection = [&dialog](const CString &key) { return dialog.GetCopies(key); };
    PrintGroupPages(document, run);
}

void PrintGroupPages(CTheDocument &document, const GroupPrintRun &given)
{
    // Copied so that the defaults can be filled in without touching the caller's run. `selection`
    // gets no default, so the caller must set it.
    GroupPrintRun run = given;
    if (!run.makePage)
        run.makePage = [&document](const CString &key, LONG version) {
            return std::make_unique<CGroupPage>(&document, std::pair<CString, LONG>(key, version), CString());
        };
    if (!run.makeOutput)
        run.makeOutput = [&document] { return CreatePrintOutput(&document); };

    const CPrint &print = CPrint::GetInstance();
    // Stays in force until the function returns, covering the printability check as well as the
    // printing.
    const CPage::FinalImageModeScope finalImages(&document, print.UseDrafts ? CPage::FinalImages::kDraftMode
                                                                            : CPage::FinalImages::kFinalMode);
    std::vector<CString> keys;
    std::set<CString> printable;
    for (const CString &key : document.GetGroupPages())
        if (!run.selection(key).empty()) {
            // Selected keys with nothing printable stay in the list too; `printable` tells them
            // apart later.
            keys.push_back(key);
            if (hasPrintablePage(document, run, key))
                printable.insert(key);
        }
    if (printable.empty()) {
        ui::AfxMessageBox(CString("Nothing to print"), MB_OK);
        return;
    }
    SortGroupPages(document, keys);

    const std::unique_ptr<CPrintTo> output = run.makeOutput();
    {
        RunWindows windows;
        CPrintingDlg &dialog = windows.dialog();
        bool failed = false;
        auto next = keys.begin();
        while (next != keys.end() && !failed && !CPrintingDlg::IsCancelled()) {
            // With BatchPrint set, three keys make three jobs of one key each; otherwise a single
            // batch takes them all.
            const auto end = print.BatchPrint ? next + 1 : keys.end();
            const std::vector<CString> batch(next, end);
            // Advanced before the check below, whose `continue` would otherwise repeat the same
            // batch forever.
            next = end;
            // A job of nothing printable would still write its file.
            if (std::none_of(batch.begin(), batch.end(),
                             [&printable](const CString &key) { return printable.count(key) != 0; }))
                continue;
            dialog.SetProgress(0);
            dialog.repaint();
            // When BeginJob fails, printBatch isn't called.
            failed =
                !output->BeginJob(&dialog, int(batch.size())) || !printBatch(document, run, batch, *output, dialog);
            // EndJob is called even after a failed BeginJob, with false for a failed or cancelled
            // job. Its own failure also stops the remaining batches.
            if (!output->EndJob(!failed && !CPrintingDlg::IsCancelled()))
                failed = true;
        }
        // A step may fail as a result of cancelling, so no error is reported then.
        if (failed && !CPrintingDlg::IsCancelled())
            output->ReportError();
    }
    // Reached after failed and cancelled runs as well, but not when there was nothing to print.
    document.RaisePostPrintEvent();
}

void SortGroupPages(CTheDocument &document, std::vector<CString> &keys)
{
    const auto greater = [&document](const CString &a, const CString &b) {
        return document.GetGroupPageFolderPath(a).CollateNoCase(document.GetGroupPageFolderPath(b)) > 0;
    };
    const int n = int(keys.size());
    // A Shell sort by folder path, ignoring case: the gap halves down to 1, and that last pass is
    // a plain insertion sort that completes the order. Keys with equal paths may change places:
    // for paths B, B, A, C the first gap is 2, which swaps the first B with A and so puts it
    // behind the second B.
    for (int gap = n / 2; gap > 0; gap /= 2)
        for (int i = gap; i < n; ++i)
            for (int j = i - gap; j >= 0 && greater(keys[std::size_t(j)], keys[std::size_t(j + gap)]); j -= gap)
                std::swap(keys[std::size_t(j)], keys[std::size_t(j + gap)]);
}

void RunPrintSetupCommand(CTheDocument &)
{
    CPrintSetupDlg dialog(ui::AfxGetMainWnd());
    dialog.DoModal();
}
