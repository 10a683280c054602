/*
 * Wraps Qt's file, folder and colour dialogs behind Windows-style flags, filters and results. The
 * FileDialog constructor translates the flags and filter into Qt settings, DoModal runs the dialog
 * through the prompter and stores the accepted files in m_chosen, and the path getters read that
 * list, so they answer empty until a run ends with OK. An optional panel from the caller sits
 * inside the dialog and is filled before the run and read after it. The folder and colour
 * functions write their output argument only when the user accepts.
 */
#include "platform/ui/dialogs/filedialog.h"

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/prompter.h"
#include "platform/ui/strings.h"

#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>

namespace ui {

namespace {

// The function-local static is constructed on first use, so a registration made during start-up
// cannot reach it before it exists.
std::function<CString()> &defaultFolderSource()
{
    static std::function<CString()> source;
    return source;
}

// The folder as the disk names it, empty when it is not an existing folder.
QString existingFolder(const CString &folder)
{
    // Backslashes are turned round first, so a folder written the Windows way is also found where
    // only '/' separates. A path that names a file gives empty too.
    QString native = folder.qstring();
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return !native.isEmpty() && QFileInfo(native).isDir() ? native : QString();
}

} // namespace

void RegisterDefaultDialogFolder(std::function<CString()> folder)
{
    defaultFolderSource() = std::move(folder);
}

QString DefaultDialogFolder()
{
    // The source is asked on every call, so the answer follows the application's current folder.
    // With no source registered the function object is empty and tests false.
    if (const auto &source = defaultFolderSource()) {
        const QString folder = existingFolder(source());
        if (!folder.isEmpty())
            return folder;
    }
    return QDir::homePath();
}

// The widget dialog, with the checks Qt does not make on accept.
class FileDialog::Impl : public QFileDialog {
public:
    Impl(QWidget *owner, UINT flags) : QFileDialog(owner ? owner->window() : nullptr), m_flags(flags)
    {
        // The widget dialog is required: SetPanel adds to its grid layout, which a native dialog
        // would not show.
        setOption(QFileDialog::DontUseNativeDialog);
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        // Only the first file is checked. Returning without the base accept keeps the dialog open
        // so the user can correct the name; a folder passes, because the base class handles it.
        if ((m_flags & OFN_PATHMUSTEXIST) && !files.isEmpty()) {
            const QFileInfo file(files.first());
            if (!file.isDir() && !file.absoluteDir().exists()) {
                MessageBox(this, LoadString(IDS_PATH_MUST_EXIST).qstring().arg(file.absolutePath()), windowTitle(),
                           MB_OK | MB_ICONWARNING);
                return;
            }
        }
        QFileDialog::accept();
    }

private:
    UINT m_flags;
};

FileDialog::FileDialog(bool openFileDialog, const CString &defaultExt, const CString &fileName, UINT flags,
                       const CString &filter, QWidget *owner)
    : m_dialog(std::make_unique<Impl>(owner, flags))
{
    QFileDialog &d = *m_dialog;
    d.setAcceptMode(openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // Multiple selection wins over OFN_FILEMUSTEXIST when both are set, since ExistingFiles
    // already demands files that exist. Saving must accept names that are not there yet.
    if (openFileDialog)
        d.setFileMode(flags & OFN_ALLOWMULTISELECT ? QFileDialog::ExistingFiles
                      : flags & OFN_FILEMUSTEXIST  ? QFileDialog::ExistingFile
                                                   : QFileDialog::AnyFile);
    else
        d.setFileMode(QFileDialog::AnyFile);
    // Qt's option has the opposite sense to the flag: it switches the question off.
    d.setOption(QFileDialog::DontConfirmOverwrite, !(flags & OFN_OVERWRITEPROMPT));
    if (!filter.IsEmpty())
        d.setNameFilter(ConvertFilter(filter));
    if (!defaultExt.IsEmpty())
        d.setDefaultSuffix(defaultExt.qstring());
    // The default folder goes in first so that a path in fileName can replace it. QFileInfo gives
    // "." as the path of a bare name such as "a.txt", which therefore stays in the default folder.
    d.setDirectory(DefaultDialogFolder());
    if (!fileName.IsEmpty()) {
        const QFileInfo file(fileName.qstring());
        if (file.path() != QStringLiteral("."))
            d.setDirectory(file.path());
        d.selectFile(file.fileName());
    }
}

// m_dialog is destroyed after this body runs and would delete its child widgets, so the panel is
// detached first. The panel must therefore still exist at this point.
FileDialog::~FileDialog()
{
    // The panel is the caller's.
    if (m_panel)
        m_panel->setParent(nullptr);
}

QFileDialog &FileDialog::Widget()
{
    return *m_dialog;
}

void FileDialog::SetTitle(const CString &title)
{
    m_dialog->setWindowTitle(title.qstring());
}

void FileDialog::SetInitialFolder(const CString &folder)
{
    // The selection is read before the folder changes, as the change can drop it. Qt may answer
    // the current folder when no file is selected; the isDir test below keeps that from being
    // taken as a file name.
    const QStringList selected = m_dialog->selectedFiles();
    const QString there = existingFolder(folder);
    m_dialog->setDirectory(there.isEmpty() ? DefaultDialogFolder() : there);
    // Keep a file name given before.
    if (!selected.isEmpty() && !QFileInfo(selected.first()).isDir())
        m_dialog->selectFile(QFileInfo(selected.first()).fileName());
}

void FileDialog::SetPanel(Dialog *panel)
{
    m_panel = panel;
    // The panel is built before its size is read, and that size becomes its minimum so the
    // dialog's layout cannot squash it. Qt::Widget turns it from a window into an embedded child.
    panel->EnsureBuilt();
    panel->setWindowFlags(Qt::Widget);
    panel->setMinimumSize(panel->size());
    if (auto *grid = qobject_cast<QGridLayout *>(m_dialog->layout()))
        grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount());
}

int FileDialog::DoModal()
{
    if (m_panel)
        m_panel->OnInitDialog();
    const int result = GetPrompter().RunDialog(*m_dialog);
    if (m_panel)
        m_panel->UpdateData(true);
    // Cancel clears the list, so the getters do not answer files from an earlier run.
    m_chosen = result == QDialog::Accepted ? m_dialog->selectedFiles() : QStringList();
    return result == QDialog::Accepted ? IDOK : IDCANCEL;
}

CString FileDialog::GetPathName() const
{
    return m_chosen.isEmpty() ? CString() : CString(QDir::toNativeSeparators(m_chosen.first()));
}

CString FileDialog::GetFileName() const
{
    return QFileInfo(GetPathName().qstring()).fileName();
}

CString FileDialog::GetFileExt() const
{
    return QFileInfo(GetPathName().qstring()).suffix();
}

CString FileDialog::GetFileTitle() const
{
    // Only the last suffix is cut: "report.tar.gz" gives the title "report.tar", and GetFileExt
    // gives "gz".
    return QFileInfo(GetPathName().qstring()).completeBaseName();
}

QStringList FileDialog::GetPathNames() const
{
    // These paths keep Qt's '/' separators, unlike GetPathName, which converts to the platform's.
    return m_chosen;
}

QString FileDialog::ConvertFilter(const CString &filter)
{
    const QStringList parts = filter.qstring().split(QLatin1Char('|'));
    QStringList out;
    // Descriptions and patterns alternate. "Text|*.a||" splits into "Text", "*.a", "" and "", so
    // the second round meets an empty description and stops; an odd part left at the end is
    // ignored.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        if (description.isEmpty())
            break; // the closing "||"
        // Cutting at the last '(' keeps earlier brackets: "Text (old) (*.a)" becomes "Text (old)".
        if (description.endsWith(QLatin1Char(')')) && description.contains(QLatin1Char('(')))
            description = description.left(description.lastIndexOf(QLatin1Char('('))).trimmed();
        QStringList patterns;
        // Qt matches "*.*" literally and would hide names without a dot, so it becomes "*".
        for (const QString &pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << (pattern.trimmed() == QStringLiteral("*.*") ? QStringLiteral("*") : pattern.trimmed());
        out << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

bool BrowseForFolder(QWidget *owner, const CString &initialFolder, const CString &title, CString &chosen)
{
    QFileDialog dialog(owner ? owner->window() : nullptr, title.qstring(), initialFolder.qstring());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (GetPrompter().RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = dialog.selectedFiles().first();
    return true;
}

bool ChooseColour(QWidget *owner, COLORREF &colour)
{
    QColorDialog dialog(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)),
                        owner ? owner->window() : nullptr);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (GetPrompter().RunDialog(dialog) != QDialog::Accepted)
        return false;
    const QColor picked = dialog.selectedColor();
    colour = RGB(BYTE(picked.red()), BYTE(picked.green()), BYTE(picked.blue()));
    return true;
}

} // namespace ui
