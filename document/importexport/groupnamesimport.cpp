// The group names import from a text file, line by line behind the busy indicator, with the windows
// let through between lines; the command that chooses the file.
#include "document/importexport/groupnamesimport.h"

#include "document/document.h"

#include "controls/busy/busyindicator.h"
#include "document/dialogs/fileimportopendlg.h"
#include "document/dialogs/groupnamesimportsetupdlg.h"
#include "document/documentstrings.h"
#include "document/importexport/groupnamesline.h"
#include "document/importexport/importprogress.h"
#include "document/importexport/importtextfile.h"
#include "foundation/text/pathtexts.h"
#include "foundation/text/textlinereader.h"
#include "model/groups/pagedefaults.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"
#include "platform/ui/window/winapp.h"

#include <QFile>

namespace {

constexpr UINT IDS_IMPORT_GROUP_NAMES_TITLE = 642;

// Raises the group-name multiple-change events around the lines, the end event on every way out.
class GroupNamesBracket {
public:
    explicit GroupNamesBracket(CTheDocument &document) : m_doc(document)
    {
        m_doc.RaiseEvent(GroupNameMultipleBeginEvent());
    }
    ~GroupNamesBracket() { m_doc.RaiseEvent(GroupNameMultipleEndEvent()); }
    GroupNamesBracket(const GroupNamesBracket &) = delete;
    GroupNamesBracket &operator=(const GroupNamesBracket &) = delete;

private:
    CTheDocument &m_doc;
};

// The import's file dialog, whose "&Setup" edits the group names import settings.
class GroupNamesImportOpenDlg : public CFileImportOpenDlg {
public:
    GroupNamesImportOpenDlg(CTheDocument &document, QWidget *parent)
        : CFileImportOpenDlg(ui::LoadString(IDS_IMPORT_GROUP_NAMES_TITLE), GetGroupNamesImportSettings().Path, parent),
          m_doc(document)
    {
    }
    void OnSetup() override
    {
        CGroupNamesImportSetupDlg setup(m_doc, ui::AfxGetMainWnd());
        setup.DoModal();
    }

private:
    CTheDocument &m_doc;
};

} // namespace

void OnGroupNamesImport(CTheDocument &document)
{
    GroupNamesImportOpenDlg dialog(document, ui::AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    GroupNamesImportSettings &settings = GetGroupNamesImportSettings();
    settings.Path = AddTrailingBackslash(GetDirectory(path));
    GroupNamesPlacer::Options options;
    options.UniqueField = settings.UniqueField;
    options.HaveNamed = settings.HaveNamed;
    options.HaveRowNames = settings.HaveRowNames;
    options.NewPageCopies = PageDefaultsCopies();
    // The settings are read once: the lines are cut by a copy that no dialog changes meanwhile.
    const GroupNameLineReader read = [settings](const CString &line) {
        return settings.FileType == GroupNamesImportSettings::Delimited ? ReadDelimitedGroupNameLine(settings, line)
                                                                        : ReadFixedGroupNameLine(settings, line);
    };
    ImportGroupNamesFile(document, path, settings.SkipFirstLine, options, read);
}

void ImportGroupNamesFile(CTheDocument &document, const CString &path, bool skipFirstLine,
                          const GroupNamesPlacer::Options &options, const GroupNameLineReader &read)
{
    ui::WaitCursor cursor;
    QFile file(path.qstring());
    if (!file.open(QIODevice::ReadOnly))
        return;
    QTextCodec *const codec = ImportTextCodec(file, path);
    if (!codec)
        return;
    const CBusyIndicator busy(IDS_IMPORTING);
    TextLineReader reader(file, codec);
    const GroupNamesBracket bracket(document);
    const ui::WindowDisabler frame(ui::AfxGetMainWnd());
    GroupNamesPlacer placer(document, options);
    CString line;
    for (int number = 0; reader.ReadLine(line); ++number) {
        if (number == 0 && skipFirstLine)
            continue;
        line.TrimRight();
        if (line.IsEmpty() || !placer.Place(read(line)))
            continue;
        LetWindowsThrough(cursor);
    }
}
