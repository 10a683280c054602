#pragma once
// CDetailsPopulateDlg (dialog 757, "Populate field"): the settings for filling one subject detail
// field of many subjects with a sequential number, a random number or text, or a fixed text. It
// changes no data: OK stores the process's populate settings and the scope choice, and the caller
// reads them with the dialog's folder.
#include "controls/widgets/menulist.h"
#include "document/subjects/populate.h"
#include "model/details/detailsfields.h"
#include "platform/ui/dialogs/dialog.h"

class CTheDocument;

// Which subjects the page hands to the populate operation, remembered for the run of the program.
struct PopulateScope {
    bool folderOnly = false;   // only the subjects of the dialog's folder
    bool selectedOnly = false; // only the subjects selected in the page
};
PopulateScope &GetPopulateScope();

class CDetailsPopulateDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 757;
    static constexpr UINT IDC_FIELD = 3711;
    static constexpr UINT IDC_TYPE = 3720;
    static constexpr UINT IDC_SEQUENTIAL = 3712;
    static constexpr UINT IDC_STARTING_AT = 3722;
    static constexpr UINT IDC_START = 3717;
    static constexpr UINT IDC_LEADING_ZEROS = 3718;
    static constexpr UINT IDC_RANDOM = 3713;
    static constexpr UINT IDC_MIXTURE = 3714;
    static constexpr UINT IDC_LETTERS = 3715;
    static constexpr UINT IDC_NUMBERS = 3716;
    static constexpr UINT IDC_BOTH_CASES = 3719;
    static constexpr UINT IDC_LENGTH_LABEL = 3723;
    static constexpr UINT IDC_LENGTH = 3721;
    static constexpr UINT IDC_CHARACTERS = 3724;
    static constexpr UINT IDC_PREFIX_LABEL = 3726;
    static constexpr UINT IDC_PREFIX = 3725;
    static constexpr UINT IDC_FIXED = 3727;
    static constexpr UINT IDC_FIXED_TEXT = 4106;
    static constexpr UINT IDC_OVERWRITE = 3728;
    static constexpr UINT IDC_FOLDER_ONLY = 3908;
    static constexpr UINT IDC_FOLDER_NAME = 3909;
    static constexpr UINT IDC_SELECT_FOLDER = 3910;
    static constexpr UINT IDC_SELECTED_ONLY = 3911;

    CDetailsPopulateDlg(CTheDocument &document, const CString &folderId, QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

    // The smallest length L with alphabet^L >= 1000 * subjects: room for a thousand times as many
    // random values as there are subjects; 1 for a job without subjects.
    static int MinimumRandomLength(long long subjects, int alphabet);

    // The page's folder, or the one chosen with "Select"; empty for the root.
    const CString &GetFolderId() const { return m_folderId; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    // The type word of the field, then the enabling rules.
    void onFieldChange();
    // Enables the controls that the field's type and the chosen mode use.
    void applyRules();
    bool isChecked(UINT id) const;
    void setChecked(UINT id, bool checked);
    void showFolder();
    void onSelectFolder();
    // The bounds of the length for the chosen field, mode and random kind.
    int minimumLength() const;
    int maximumLength() const;

    CTheDocument &m_document;
    CDetailsFields m_fields;
    long long m_subjects;
    CString m_folderId;
    PopulateSettings m_settings;
    PopulateScope m_scope;
    int m_leadingZeros = 0;
    int m_bothCases = 0;
    int m_overwrite = 0;
    int m_folderOnly = 0;
    int m_selectedOnly = 0;
    CMenuList m_list;
};
