#pragma once
// CPrintGroupDlg (dialog 620 "Print"): the group photographs to print, the copies of each and the
// design version, with the output they go to. A grid lists every group page of the job (check and
// title, computed copies, extra copies); the copies choice, the version and the group's images
// decide what each row shows and allows. OK checks every checked row's numbers before it stores
// anything, then stores the dialog's settings in CPrint and keeps, per chosen group, the copies by
// version name, which the Print command reads through GetCopies. Cancel changes nothing. The output
// path is a folder: OK with a file's name typed there shows the folder browser instead.
#include "controls/grid/gridctrl.h"
#include "controls/widgets/menulist.h"
#include "model/groups/group.h"
#include "model/objectid.h"
#include "platform/ui/dialogs/dialog.h"

#include <map>
#include <vector>

class CTheDocument;

class CPrintGroupDlg : public ui::Dialog {
public:
    static constexpr UINT IDD = 620;
    static constexpr UINT IDC_OUTPUT = 2403;
    static constexpr UINT IDC_SETUP = 2421;
    static constexpr UINT IDC_PATH = 2422;
    static constexpr UINT IDC_BROWSE = 2423;
    static constexpr UINT IDC_NEXT_NUMBER = 2424;
    static constexpr UINT IDC_THUMBNAILS = 2449;
    static constexpr UINT IDC_ONE_GROUP_AT_A_TIME = 2453;
    static constexpr UINT IDC_GRID = 3142;
    static constexpr UINT IDC_ONE_ONLY = 3144; // heads the copies radios: 3144, 3145, 3433, 3434, 3435
    static constexpr UINT IDC_PREDEFINED = 3145;
    static constexpr UINT IDC_SUBJECTS_IN_PHOTO = 3433;
    static constexpr UINT IDC_SUBJECTS_IN_FOLDER = 3434;
    static constexpr UINT IDC_BY_ORDER = 3435;
    static constexpr UINT IDC_ADDITIONAL_LABEL = 3146;
    static constexpr UINT IDC_ADDITIONAL = 3148;
    static constexpr UINT IDC_SELECT_ALL = 3199;
    static constexpr UINT IDC_SELECT_NONE = 3200;
    static constexpr UINT IDC_VERSION_LABEL = 3430;
    static constexpr UINT IDC_VERSION = 3431;
    static constexpr UINT IDC_PRINT_EXTRAS = 3437;

    // Copies choices (the radio index).
    enum CopiesChoice { kOneOnly, kPredefined, kSubjectsInPhoto, kSubjectsInFolder, kByOrder };
    // Grid columns.
    static constexpr int kColTitle = 0;
    static constexpr int kColCopies = 1;
    static constexpr int kColExtras = 2;
    // A row's availability: none (grey, not printable), the default image only, its own picture.
    enum Availability { kUnavailable = 0, kDefaultOnly = 1, kAvailable = 2 };

    // Lists the group pages of `document`'s open job.
    explicit CPrintGroupDlg(CTheDocument &document, QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

    // After OK: the copies by version name ("" the default version) of a chosen group; empty for a
    // group that was not chosen or whose copies came to 0.
    std::map<CString, int> GetCopies(const CString &groupKey) const;

    CGridCtrl &Grid() { return m_grid; }
    CMenuList &Versions() { return m_versions; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    // What a row needs of its group page, read once when the grid is filled.
    struct Group {
        CString key;
        bool hasImage = false;
        CGroupVersions versions;
        LONG copiesKind = 0;
    };

    void fillGrid();
    void fillVersions();
    // The output line, the folder and the enabling of the file controls, from the settings.
    void showOutput();
    // The folder browser starting at `start`; its choice (else `start`) becomes the output folder.
    void chooseFolder(const CString &start);
    void onCopiesChoice();
    void showExtras();
    void setAllChecks(bool checked);
    void updateOk();
    // The copies choice of the radios.
    int copiesChoice() const;
    bool printExtras() const;
    int availability(const Group &group) const;
    int computeCopies(const Group &group, int choice) const;
    // Shows every row's availability and copies for the current choice and version.
    void computeRows();
    bool isChecked(int row) const;
    // A copies cell as a whole number (empty is 0); false when it is something else.
    bool cellNumber(int row, int col, int &value) const;

    CTheDocument &m_document;
    CGridCtrl m_grid;
    CMenuList m_versions;
    std::vector<Group> m_groups; // by grid row, after the title row
    int m_copiesChoice = kOneOnly;
    int m_additional = 0;
    int m_printExtras = 1;
    CString m_folder;
    int m_nextNumber = 1;
    int m_thumbnails = 0;
    int m_oneGroupAtATime = 0;
    CString m_version; // empty: the default version
    int m_extrasWidth = 0;
    std::map<CString, std::map<CString, int>, IdLess> m_result;
};
