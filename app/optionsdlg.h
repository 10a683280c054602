#pragma once
// COptionsDlg: the "Options" sheet that COptions::ShowOptionsDialog runs. It holds a working copy of
// the options record, which its pages edit and the caller copies back after OK; the other values a
// page shows (program-wide options, the folder lists, the file-send settings) the page writes itself
// when the sheet closes with OK. Only pages shown at least once store (the sheet's rule).
// The file-send settings belong to the sending subsystem, above this folder: it registers a
// FileSendSettingsStore, and until it does the sheet has no "Send File" and "My details" pages.
#include "controls/options/options.h"
#include "controls/options/propertiesdlg.h"
#include "platform/ui/dialogs/propertysheet.h"

// What the "Send File" and "My details" pages edit (profile section "File Send").
struct FileSendSettings {
    bool AsZIP = true;
    CString Prefix;
    bool ViaFTP = false;
    CString FTPHost;
    int FTPPort = 21;
    bool FTPLogonAnonymous = false;
    CString FTPLogonUser;
    CString FTPLogonPassword;
    CString FTPDirectory;
    bool FTPPassive = false;
    CString MyDetails; // lines separated by TAB characters
};

// The sending subsystem's settings as the options pages reach them.
class FileSendSettingsStore {
public:
    virtual ~FileSendSettingsStore() = default;
    virtual FileSendSettings Get() const = 0;
    // Replaces the settings in memory (they are saved by the settings pass at exit).
    virtual void Set(const FileSendSettings &settings) = 0;
};
// Installs `store` (null: none; the caller keeps it alive) and answers the one before.
FileSendSettingsStore *RegisterFileSendSettings(FileSendSettingsStore *store);

class COptionsDlg : private detail::OwnedPages, public ui::PropertySheet {
public:
    // The base of every page: it reaches the working copy through its sheet.
    class CMyPropertyPage : public ui::PropertyPage {
    public:
        CMyPropertyPage(const ui::DialogTemplate *tpl, COptionsDlg &sheet) : ui::PropertyPage(tpl), m_sheet(sheet) {}

    protected:
        COptionsDlg &m_sheet;
    };

    // Copies `record` into the working copy and adds the pages: all of them for `page` 0, else those
    // whose number is `page` (1 General, 2 defaults, 3 paths, 4 group rows, 5 image correction,
    // 6 Send File and My details, 8 job/file types, 9 portal; 7 none). "Portal" only while the
    // ordering service kind is not 0; the two file-send pages only while a store is registered.
    COptionsDlg(const COptions::Record &record, UINT page, QWidget *parent = nullptr);

    // The working copy.
    COptions::Record m_record;
};

// Registers the sheet as the one ShowOptionsDialog runs, ReloadFolderDesigns as its reload of the
// folder templates, and the "UseMetricUnits" option as the unit of new lengths (DefaultUnits).
// Called by the application's start-up; idempotent.
void StartOptionsDialog();
