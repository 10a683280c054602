/*
 * Builds the dialogs that pick job files, runs them modally and hands back the chosen paths. Both
 * runners take the same course: prepare sets parent, title and start folder, DoModal runs, and
 * only IDOK lets them write the caller's result and the FilesPath option, so the next dialog
 * starts where the last one ended. Check-box panels write straight into the global options through
 * member pointers. JobFileDialogsForDocument wraps the create and run steps in callbacks for the
 * document.
 */
#include "filestore/jobfiledialogs.h"

#include "controls/options/options.h"
#include "filestore/documentgqv.h"
#include "foundation/text/pathtexts.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/strings.h"

#include <QFileDialog>

#include <algorithm>

namespace {

constexpr UINT kSaveFlags =
    OFN_ENABLESIZING | OFN_CREATEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
constexpr UINT kOpenFlags =
    OFN_ENABLESIZING | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
constexpr UINT kMultiFlags = kOpenFlags | OFN_ALLOWMULTISELECT;

constexpr UINT IDC_INCLUDE_IMAGES = 4107;
constexpr UINT IDC_INCLUDE_ORDERS = 4108;
constexpr UINT IDC_INCLUDE_OFFER = 4109;
constexpr UINT IDC_INDEPENDENT_JOB = 4075;

// Starts the dialog in FilesPath over the owner's window.
void prepare(ui::FileDialog &dialog, QWidget *owner, const CString &title)
{
    // The present window flags are passed along because setParent with a parent alone resets them,
    // which would embed the dialog in the owner as a plain child widget.
    if (owner)
        dialog.Widget().setParent(owner->window(), dialog.Widget().windowFlags());
    dialog.SetTitle(title);
    dialog.SetInitialFolder(GetOptions().FilesPath);
}

ui::ControlRow checkBox(UINT id, const char *text, int y)
{
    return {id, ui::ControlKind::CheckBox, CString(text), 7, y, 300, 10, WS_TABSTOP};
}

} // namespace

CString GetJobFileFilter()
{
    // Names and patterns alternate, separated by bars, and the doubled bar at the end closes the
    // list.
    static const CString filter = ui::LoadString(IDS_JOB_FILE_FILTER_NAME) + CString("  (*.gqv)|*.gqv|") +
                                  ui::LoadString(IDS_ALL_FILES) + CString(" (*.*)|*.*||");
    return filter;
}

std::unique_ptr<ui::FileDialog> CreateJobFileDialog(bool save)
{
    // The first argument is true for an open dialog, hence the negated save.
    return std::make_unique<ui::FileDialog>(!save, CString("gqv"), CString(), save ? kSaveFlags : kOpenFlags,
                                            GetJobFileFilter());
}

bool RunJobFileDialog(QWidget *owner, const CString &title, bool, CString &path, ui::FileDialog &dialog)
{
    prepare(dialog, owner, title);
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.GetPathName();
    GetOptions().FilesPath = AddTrailingBackslash(GetDirectory(path));
    return true;
}

std::unique_ptr<ui::FileDialog> CreateMergeFileDialog()
{
    return std::make_unique<ui::FileDialog>(true, CString(), CString(), kMultiFlags | OFN_OVERWRITEPROMPT);
}

bool RunMultiFileDialog(QWidget *owner, const CString &title, QList<CString> &paths, ui::FileDialog &dialog)
{
    prepare(dialog, owner, title);
    if (dialog.DoModal() != IDOK)
        return false;
    // Collected apart from paths, so the sort touches this choice alone and entries the caller
    // already had stay in front.
    QList<CString> chosen;
    for (const QString &name : dialog.GetPathNames())
        chosen.append(CString(name));
    // Compares character codes, not numbers or locale order: "B.gqv" comes before "a.gqv", and
    // "job10.gqv" before "job2.gqv".
    std::sort(chosen.begin(), chosen.end(),
              [](const CString &a, const CString &b) { return a.qstring() < b.qstring(); });
    // first() needs a non-empty list; with nothing chosen, FilesPath stays as it was.
    if (!chosen.isEmpty())
        GetOptions().FilesPath = AddTrailingBackslash(GetDirectory(chosen.first()));
    paths.append(chosen);
    return true;
}

// ---- Panels ----

JobFilePanel::JobFilePanel(const ui::DialogTemplate &tpl, std::vector<Box> boxes)
    : ui::Dialog(&tpl), m_boxes(std::move(boxes))
{
}

// Serves both directions of the exchange. On loading, DDX_Check shows checked in the box and the
// option gets its own value back; on saving, checked takes the box's state and the option follows
// it.
void JobFilePanel::DoDataExchange(ui::DataExchange &dx)
{
    for (const Box &box : m_boxes) {
        // A reference into the live options, so the assignment below changes the global setting
        // itself and not a copy.
        bool &option = GetOptions().*box.option;
        int checked = option ? 1 : 0;
        ui::DDX_Check(dx, box.id, checked);
        option = checked != 0;
    }
}

namespace {

// JobFilePanel passes the template's address on to ui::Dialog, so the template is static and stays
// valid however long a panel lives. The rows start at 2, 15 and 28; with a height of 10 the last
// ends at 38, within the panel's 42.
const ui::DialogTemplate &exportPanel()
{
    static const ui::DialogTemplate t{825,
                                      CString(),
                                      320,
                                      42,
                                      CString("MS Shell Dlg 2"),
                                      8,
                                      true,
                                      false,
                                      {checkBox(IDC_INCLUDE_IMAGES, "Include &images", 2),
                                       checkBox(IDC_INCLUDE_ORDERS, "Include &orders", 15),
                                       checkBox(IDC_INCLUDE_OFFER, "Include o&ffer", 28)}};
    return t;
}

const ui::DialogTemplate &databaseJobPanel()
{
    static const ui::DialogTemplate t{
        813,
        CString(),
        320,
        16,
        CString("MS Shell Dlg 2"),
        8,
        true,
        false,
        {checkBox(IDC_INDEPENDENT_JOB,
                  "As independent job (Note: this will allocate new keys to subjects, folders etc.)", 2)}};
    return t;
}

} // namespace

CFileExportToOpenDlg::CFileExportToOpenDlg()
    : JobFilePanelHolder(exportPanel(), {{IDC_INCLUDE_IMAGES, &COptions::ExportToGQVIncludeImages},
                                         {IDC_INCLUDE_ORDERS, &COptions::ExportToGQVIncludeOrders},
                                         {IDC_INCLUDE_OFFER, &COptions::ExportToGQVIncludeOffer}}),
      ui::FileDialog(false, CString("gqv"), CString(), kSaveFlags, GetJobFileFilter())
{
    // Bases are built in the order the class declares them, whatever the initializer list says, so
    // panel is complete when its address is handed over here.
    SetPanel(&panel);
}

// Answers from the option, not from the box: the value is the user's choice only after the panel's
// exchange has run, and only until something else changes the option.
bool CFileExportToOpenDlg::IncludeImages() const
{
    return GetOptions().ExportToGQVIncludeImages;
}
bool CFileExportToOpenDlg::IncludeOrders() const
{
    return GetOptions().ExportToGQVIncludeOrders;
}
bool CFileExportToOpenDlg::IncludeOffer() const
{
    return GetOptions().ExportToGQVIncludeOffer;
}

CFileOpenForSQLDlg::CFileOpenForSQLDlg()
    : JobFilePanelHolder(databaseJobPanel(), {{IDC_INDEPENDENT_JOB, &COptions::JobIndependentFromFrom}}),
      ui::FileDialog(true, CString("gqv"), CString(), kOpenFlags, GetJobFileFilter())
{
    SetPanel(&panel);
}

bool CFileOpenForSQLDlg::IndependentJob() const
{
    return GetOptions().JobIndependentFromFrom;
}

std::unique_ptr<CFileExportToOpenDlg> CreateExportToJobFileDialog()
{
    return std::make_unique<CFileExportToOpenDlg>();
}

std::unique_ptr<CFileOpenForSQLDlg> CreateOpenJobFileForSqlDialog()
{
    return std::make_unique<CFileOpenForSQLDlg>();
}

JobFileDialogs JobFileDialogsForDocument()
{
    JobFileDialogs dialogs;
    // The callbacks capture nothing, so they can be kept and called after this function has
    // returned. A call makes its own dialog and destroys it on return.
    dialogs.chooseFile = [](QWidget *parent, const CString &title, bool save, CString &path) {
        const std::unique_ptr<ui::FileDialog> dialog = CreateJobFileDialog(save);
        return RunJobFileDialog(parent, title, save, path, *dialog);
    };
    dialogs.chooseFiles = [](QWidget *parent, const CString &title, QList<CString> &paths) {
        const std::unique_ptr<ui::FileDialog> dialog = CreateMergeFileDialog();
        return RunMultiFileDialog(parent, title, paths, *dialog);
    };
    dialogs.chooseExportFile = [](QWidget *parent, const CString &title, CString &path) {
        const std::unique_ptr<CFileExportToOpenDlg> dialog = CreateExportToJobFileDialog();
        // The dialog is gone once this returns, so the box states reach the caller through the
        // ExportToGQVInclude options, not through the dialog's getters.
        return RunJobFileDialog(parent, title, true, path, *dialog);
    };
    dialogs.chooseNewFromFile = [](QWidget *parent, const CString &title, CString &path) {
        const std::unique_ptr<CFileOpenForSQLDlg> dialog = CreateOpenJobFileForSqlDialog();
        return RunJobFileDialog(parent, title, false, path, *dialog);
    };
    return dialogs;
}
