#pragma once
// The file-send settings: how a job goes to a laboratory (ZIP archive or folder, prefix, FTP
// connection, images and offer) and the user's own details. One set per process, read from the
// profile section "File Send" at start and written back at exit. The FTP password is kept in the
// password store, never in the profile.
#include "app/optionsdlg.h"

struct FileSendValues : FileSendSettings {
    CString FolderPath;    // folder last chosen for a send folder
    CString ZIPPath;       // folder, with a trailing separator, of the ZIP archive last saved
    int IncludeImages = 0; // 0 all linked images, 1 images in use, any other value none
    bool IncludeOffer = false;
};

// The process's settings.
FileSendValues &GetFileSendSettings();

// The settings pass: every value in the order of the profile's table. A password still found in
// the profile (written by an older version) is moved to the password store at load.
void LoadFileSendSettings();
void SaveFileSendSettings();

// The settings as the options pages reach them.
FileSendSettingsStore &GetFileSendSettingsStore();
