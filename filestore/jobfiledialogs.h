#pragma once
// The file dialogs that name job files: the job-file open and save dialogs and their runner, the
// multi-selection dialog that picks files to merge, and the two dialogs with a panel of check boxes
// (export to a job file, make a database job from a job file). Every dialog starts in the option
// FilesPath and a dialog that ends with OK puts the chosen file's folder there. The panels' states
// live in the options and are read back when the dialog closes, with OK or Cancel.
#include "controls/options/options.h"
#include "document/importexport/jobfiledialogs.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/filedialog.h"

#include <QList>

#include <memory>
#include <vector>

// "Quorvane Zarn Job Files  (*.gqv)|*.gqv|All Files (*.*)|*.*||", made once per process.
CString GetJobFileFilter();

// A job-file open dialog (save false) or save dialog (save true): default extension "gqv", the job
// file filter, and the flags the runner needs (an existing file to open; a folder that exists and
// a question before replacing a file to save).
std::unique_ptr<ui::FileDialog> CreateJobFileDialog(bool save);

// Runs a job-file dialog over `owner` (may be null) with the title, starting in FilesPath. True with
// `path` set to the chosen file and FilesPath to its folder (with a trailing separator); false and
// nothing changed on Cancel.
bool RunJobFileDialog(QWidget *owner, const CString &title, bool save, CString &path, ui::FileDialog &dialog);

// An open dialog for any files, several at a time.
std::unique_ptr<ui::FileDialog> CreateMergeFileDialog();
// Runs a multi-selection dialog: true with every chosen file's path appended to `paths`, sorted
// (case-sensitive), and FilesPath set to their folder; false and nothing changed on Cancel.
bool RunMultiFileDialog(QWidget *owner, const CString &title, QList<CString> &paths, ui::FileDialog &dialog);

// The check-box panel of a job-file dialog: each box shows a boolean option and is read back into
// it when the dialog closes.
class JobFilePanel : public ui::Dialog {
public:
    struct Box {
        UINT id;
        bool COptions::*option;
    };
    JobFilePanel(const ui::DialogTemplate &tpl, std::vector<Box> boxes);

protected:
    void DoDataExchange(ui::DataExchange &dx) override;

private:
    std::vector<Box> m_boxes;
};

// Holds a dialog's panel; a base placed before ui::FileDialog, so the panel outlives the dialog.
struct JobFilePanelHolder {
    JobFilePanelHolder(const ui::DialogTemplate &tpl, std::vector<JobFilePanel::Box> boxes)
        : panel(tpl, std::move(boxes))
    {
    }
    JobFilePanel panel;
};

// The save dialog for exporting a job to a job file; its panel (825) holds "Include &images",
// "Include &orders" and "Include o&ffer", kept in the options ExportToGQVInclude*.
class CFileExportToOpenDlg : private JobFilePanelHolder, public ui::FileDialog {
public:
    CFileExportToOpenDlg();

    // The panel's states once the dialog has closed.
    bool IncludeImages() const;
    bool IncludeOrders() const;
    bool IncludeOffer() const;
};

// The open dialog for making a database job from a job file; its panel (813) holds "As independent
// job ...", kept in the option JobIndependentFromFrom.
class CFileOpenForSQLDlg : private JobFilePanelHolder, public ui::FileDialog {
public:
    CFileOpenForSQLDlg();

    bool IndependentJob() const;
};

std::unique_ptr<CFileExportToOpenDlg> CreateExportToJobFileDialog();
std::unique_ptr<CFileOpenForSQLDlg> CreateOpenJobFileForSqlDialog();

// The dialogs above as the document's merge, import and export commands run them.
JobFileDialogs JobFileDialogsForDocument();
