#pragma once
// CFolderExcludeOnlineDlg (dialog 852): a folder's exclude-online flags, which keep it out of the
// lists of the online ordering service. "Everything" stands for a low byte of 255; otherwise four
// boxes give bits 0, 1, 2 and 4, and one more box bit 8 (the same for every subfolder).
#include "platform/ui/dialogs/dialog.h"

class CFolderExcludeOnlineDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 852;
    static constexpr UINT IDC_EVERYTHING = 4317;
    static constexpr UINT IDC_SUBJECT_FOLDERS = 4318; // bit 0
    static constexpr UINT IDC_FAMILY_FOLDERS = 4319;  // bit 1
    static constexpr UINT IDC_FOLDER_LIST = 4320;     // bit 2
    static constexpr UINT IDC_FOLDER_IMAGES = 4321;   // bit 4
    static constexpr UINT IDC_SUBFOLDERS = 4322;      // bit 8

    CFolderExcludeOnlineDlg(DWORD flags, QWidget *parent = nullptr);

    // After OK: 255 when "Everything" or all four list boxes are checked, else the flags given
    // with bits 0, 1, 2 and 4 from the boxes; then bit 8 from the subfolders box. Unchanged after
    // Cancel.
    DWORD GetFlags() const { return m_flags; }

    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    // The four list boxes are enabled only while "Everything" is unchecked.
    void enableLists();

    DWORD m_flags;
    int m_everything = 0;
    int m_lists[4] = {};
    int m_subfolders = 0;
};
