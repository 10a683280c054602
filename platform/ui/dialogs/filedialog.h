#pragma once
// The common dialogs over Qt's widget dialogs (never the desktop's native ones, so they look the
// same everywhere, run offscreen and take panels): FileDialog (CFileDialog) with MFC filters,
// OFN_ flags, default extension, initial folder and file and an OFN_ENABLETEMPLATE panel; the
// folder browser; the colour dialog with COLORREF in and out. Each runs through the prompter's
// RunDialog, so tests can fill and close it without a loop.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <QStringList>
#include <functional>
#include <memory>

class QFileDialog;
class QWidget;

// Flags (Windows values). Those without effect here are kept so callers compile unchanged.
constexpr UINT OFN_READONLY = 0x00000001;
constexpr UINT OFN_OVERWRITEPROMPT = 0x00000002;  // ask before replacing a file (save)
constexpr UINT OFN_HIDEREADONLY = 0x00000004;     // no effect
constexpr UINT OFN_NOCHANGEDIR = 0x00000008;      // we never change the current folder
constexpr UINT OFN_ENABLETEMPLATE = 0x00000040;   // set by SetPanel
constexpr UINT OFN_ALLOWMULTISELECT = 0x00000200; // open: several existing files
constexpr UINT OFN_PATHMUSTEXIST = 0x00000800;    // the file's folder must exist on accept
constexpr UINT OFN_FILEMUSTEXIST = 0x00001000;    // open: an existing file
constexpr UINT OFN_CREATEPROMPT = 0x00002000;     // no effect
constexpr UINT OFN_EXPLORER = 0x00080000;         // no effect
constexpr UINT OFN_ENABLESIZING = 0x00800000;     // no effect
constexpr UINT OFN_DONTADDTORECENT = 0x02000000;  // no effect

namespace ui {

class Dialog;

// Id of the text shown when an OFN_PATHMUSTEXIST folder is missing.
constexpr UINT IDS_PATH_MUST_EXIST = 61216;

// The folder a file dialog starts in when its caller names none, or names one that is not there:
// the folder `folder` answers (the application registers the open job's), else the user's home.
void RegisterDefaultDialogFolder(std::function<CString()> folder);
// That folder now.
QString DefaultDialogFolder();

class FileDialog {
public:
    FileDialog(bool openFileDialog, const CString &defaultExt = CString(), const CString &fileName = CString(),
               UINT flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const CString &filter = CString(),
               QWidget *owner = nullptr);
    ~FileDialog();

    void SetTitle(const CString &title);
    void SetInitialFolder(const CString &folder);
    // OFN_ENABLETEMPLATE: `panel` (a child template dialog, the caller's) becomes the dialog's last
    // row; DoModal fills it (OnInitDialog) when the dialog opens and reads it back (UpdateData(true))
    // when it closes, with OK or Cancel.
    void SetPanel(Dialog *panel);

    // IDOK or IDCANCEL.
    int DoModal();
    CString GetPathName() const;
    CString GetFileName() const;      // without the folder
    CString GetFileExt() const;       // without the dot
    CString GetFileTitle() const;     // without folder and extension
    QStringList GetPathNames() const; // OFN_ALLOWMULTISELECT

    // The widget dialog (for tests and screenshots).
    QFileDialog &Widget();

    // "Desc (*.a;*.b)|*.a;*.b|All Files (*.*)|*.*||" -> "Desc (*.a *.b);;All Files (*)": each
    // description loses its own parenthesised patterns and shows the real ones; "*.*" becomes "*".
    static QString ConvertFilter(const CString &filter);

private:
    class Impl;
    std::unique_ptr<Impl> m_dialog;
    Dialog *m_panel = nullptr;
    QStringList m_chosen;
};

// The folder browser: `chosen` gets the folder picked, starting at `initialFolder`; false (chosen
// unchanged) on Cancel.
bool BrowseForFolder(QWidget *owner, const CString &initialFolder, const CString &title, CString &chosen);

// The colour dialog starting at `colour`; true with the colour picked on OK.
bool ChooseColour(QWidget *owner, COLORREF &colour);

} // namespace ui
