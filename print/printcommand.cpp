#include "print/printcommand.h"

#include "controls/options/options.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "groups/page/grouppage.h"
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

namespace {

// Puts the main window's enabling back, takes the progress dialog down and deletes the output when
// the run ends, also through an exception.
class RunWindows {
public:
    RunWindows() : m_mainWnd(ui::AfxGetMainWnd())
    {
        m_wasDisabled = m_mainWnd && !m_mainWnd->isEnabled();
        if (m_mainWnd)
            m_mainWnd->setEnabled(false);
        m_dialog = new CPrintingDlg(m_mainWnd);
        m_dialog->Create(m_mainWnd);
        m_dialog->show();
        m_dialog->repaint();
    }
    ~RunWindows()
    {
        if (m_mainWnd && !m_wasDisabled)
            m_mainWnd->setEnabled(true);
        m_dialog->DestroyWindow();
    }
    RunWindows(const RunWindows &) = delete;
    RunWindows &operator=(const RunWindows &) = delete;

    CPrintingDlg &dialog() { return *m_dialog; }

private:
    QWidget *m_mainWnd;
    bool m_wasDisabled = false;
    CPrintingDlg *m_dialog;
};

// Prints the batch's pages; false when a page failed.
bool printBatch(CTheDocument &document, const GroupPrintRun &run, const std::vector<CString> &batch, CPrintTo &output,
                CPrintingDlg &dialog)
{
    const COptions::Record &options = GetOptions().record;
    const hvzImage::THvzSize view{kInches, options.ViewSizeWidth, options.ViewSizeHeight, 0};
    for (const CString &key : batch) {
        const CGroupVersions versions = document.GetGroupPageVersion(key);
        for (const auto &[version, copies] : run.selection(key)) {
            if (CPrintingDlg::IsCancelled())
                return true;
            const std::unique_ptr<CPage> page = run.makePage(key, versions.FindVersion(version));
            if (!page->IsValid())
                continue;
            dialog.SetPageText(page->GetDescription());
            dialog.ShowPreview(*page, view);
            dialog.repaint();
            if (!output.Print(*page, copies, -1))
                return false;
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
    run.selection = [&dialog](const CString &key) { return dialog.GetCopies(key); };
    PrintGroupPages(document, run);
}

void PrintGroupPages(CTheDocument &document, const GroupPrintRun &given)
{
    GroupPrintRun run = given;
    if (!run.makePage)
        run.makePage = [&document](const CString &key, LONG version) {
            return std::make_unique<CGroupPage>(&document, std::pair<CString, LONG>(key, version), CString());
        };
    if (!run.makeOutput)
        run.makeOutput = [&document] { return CreatePrintOutput(&document); };

    const CPrint &print = CPrint::GetInstance();
    const CPage::FinalImageModeScope finalImages(&document, print.UseDrafts ? CPage::FinalImages::kDraftMode
                                                                            : CPage::FinalImages::kFinalMode);
    std::vector<CString> keys;
    for (const CString &key : document.GetGroupPages())
        if (!run.selection(key).empty())
            keys.push_back(key);
    if (keys.empty()) {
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
            const auto end = print.BatchPrint ? next + 1 : keys.end();
            const std::vector<CString> batch(next, end);
            next = end;
            dialog.SetProgress(0);
            dialog.repaint();
            failed =
                !output->BeginJob(&dialog, int(batch.size())) || !printBatch(document, run, batch, *output, dialog);
            if (!output->EndJob(!failed && !CPrintingDlg::IsCancelled()))
                failed = true;
        }
        if (failed && !CPrintingDlg::IsCancelled())
            output->ReportError();
    }
    document.RaisePostPrintEvent();
}

void SortGroupPages(CTheDocument &document, std::vector<CString> &keys)
{
    const auto greater = [&document](const CString &a, const CString &b) {
        return document.GetGroupPageFolderPath(a).CollateNoCase(document.GetGroupPageFolderPath(b)) > 0;
    };
    const int n = int(keys.size());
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
