#pragma once
// CGroupNamesImportSetupDlg (dialog 740, "Setup group names import"): edits the group names import
// settings. The file layout, how row and position are given, whether folder and row names are, the
// field positions of each value and the subject field to match on. The enabling rules are applied
// again after every click; OK writes the controls into the settings record, Cancel leaves it alone.
#include "controls/widgets/menulist.h"
#include "document/importexport/groupnamesimportsettings.h"
#include "model/details/detailsfields.h"
#include "platform/ui/dialogs/dialog.h"

class CTheDocument;

class CGroupNamesImportSetupDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 740;
    static constexpr UINT IDC_FIXED = 2001;
    static constexpr UINT IDC_DELIMITED = 2002;
    static constexpr UINT IDC_DELIMITER = 2003;
    static constexpr UINT IDC_BY_TAB = 2004;
    static constexpr UINT IDC_BY_CHARACTER = 2005;
    static constexpr UINT IDC_SKIP_FIRST_LINE = 2006;
    static constexpr UINT IDC_UNIQUE_FIELD = 3150;
    static constexpr UINT IDC_SUBJECT_FROM = 3626; // from, to, field# of each field in turn
    static constexpr UINT IDC_ROW_FROM = 3629;
    static constexpr UINT IDC_POSITION_FROM = 3632;
    static constexpr UINT IDC_ROW_POSITION_FROM = 3635;
    static constexpr UINT IDC_ONE_FIELD = 3638;
    static constexpr UINT IDC_TWO_FIELDS = 3639;
    static constexpr UINT IDC_FOLDER_NAME = 4183;
    static constexpr UINT IDC_FOLDER_NAME_FROM = 4184;
    static constexpr UINT IDC_ROW_NAME = 4190;
    static constexpr UINT IDC_ROW_NAME_FROM = 4191;

    // The match list offers the item fields of `doc`'s open job.
    CGroupNamesImportSetupDlg(CTheDocument &doc, QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    // Re-reads the controls and enables what they allow.
    void applyRules();

    static constexpr int kPositions = 6;

    CDetailsFields m_fields;
    CMenuList m_unique;
    // Exchanged with the controls (check boxes and radio indexes).
    int m_fileType = 1;
    int m_byCharacter = 1; // 0 by TAB, 1 by the character in the edit
    CString m_delimiter;
    int m_skipFirstLine = 0;
    int m_form = 1; // the form less one: -1 for form 0, which has no button
    int m_named = 0;
    int m_rowNames = 0;
    CString m_numbers[kPositions][3]; // from, to, field# of each field position
    int m_uniqueItem = 0;             // 0 the key, i + 1 the i-th item field
};
