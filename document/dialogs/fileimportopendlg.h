#pragma once
// CFileImportOpenDlg: the open-file dialog of the subject text import. A standard open dialog for
// text and CSV files, with a strip (panel 185) under it holding a "&Setup" button through which the
// import command opens its settings: a click calls the virtual OnSetup, which the command supplies.
#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/filedialog.h"

class CFileImportOpenDlg;

// The strip of the import's file dialog: "&Setup" (1507) and a line telling what it does.
class FileImportSetupPanel : public ui::Dialog {
public:
    static constexpr UINT IDD = 185;
    static constexpr UINT IDC_SETUP = 1507;

    explicit FileImportSetupPanel(CFileImportOpenDlg &owner);
    static const ui::DialogTemplate &Template();
};

// Holds the dialog's panel; a base placed before ui::FileDialog, so the panel outlives the dialog.
struct FileImportSetupPanelHolder {
    explicit FileImportSetupPanelHolder(CFileImportOpenDlg &owner) : setupPanel(owner) {}
    FileImportSetupPanel setupPanel;
};

class CFileImportOpenDlg : private FileImportSetupPanelHolder, public ui::FileDialog {
public:
    // An open dialog for one existing file (its folder must exist), with no default extension and
    // no file name, titled `title` and starting in `initialFolder`, over `parent`'s window.
    CFileImportOpenDlg(const CString &title, const CString &initialFolder, QWidget *parent = nullptr);

    // Called when "&Setup" is pressed; the dialog stays open.
    virtual void OnSetup() = 0;

    // "Text Files (*.txt;*.csv)|*.txt;*.csv|All Files (*.*)|*.*||" from strings 577 and 576 (the
    // document's texts, in the table once a document was made).
    static CString Filter();
};
