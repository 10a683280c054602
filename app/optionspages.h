#pragma once
// The pages of the options sheet (COptionsDlg) and the folder-list editor of the paths page. Each
// page is a child dialog template with the control ids below; what it shows and stores is said at
// its class. Implemented by optionsgeneralpage.cpp (General, job/file types, portal),
// optionsdefaultpage.cpp, optionslistpages.cpp (paths, group rows), optionsimagecorrectpage.cpp and
// optionsfilesendpages.cpp.
#include "controls/grid/gridctrl.h"
#include "app/optionsdlg.h"

#include <QPointer>
#include <memory>

class CTheDocument;
class QTabBar;

// General page (dialog 190).
constexpr UINT IDC_UNITS_IMPERIAL = 1301;
constexpr UINT IDC_UNITS_METRIC = 1302;
constexpr UINT IDC_EDIT_IMAGE_EXE = 1303;
constexpr UINT IDC_BROWSE_EDIT_IMAGE_EXE = 1305;
constexpr UINT IDC_VIEW_HEIGHT = 1306;
constexpr UINT IDC_VIEW_WIDTH = 1307;
constexpr UINT IDC_THUMBS_RESIZE = 1312;
constexpr UINT IDC_THUMBS_RESAMPLE = 1313;
// Default values page (dialog 189).
constexpr UINT IDC_EDIT_DEFAULT_ASPECT_RATIOS = 1308;
constexpr UINT IDC_IMPORT_DEFAULT_ASPECT_RATIOS = 1309;
constexpr UINT IDC_EDIT_DEFAULT_DETAIL_FIELDS = 3060;
constexpr UINT IDC_IMPORT_DEFAULT_DETAIL_FIELDS = 3061;
constexpr UINT IDC_EDIT_DEFAULT_PACKAGES = 3411;
constexpr UINT IDC_IMPORT_DEFAULT_PACKAGES = 3412;
// Paths page (dialog 571) and its folder-list editor (dialog 572).
constexpr UINT IDC_PATHS_TABS = 3068;
constexpr UINT IDC_PATHS_PLACE = 3069;
constexpr UINT IDC_FOLDER_GRID = 3070;
constexpr UINT IDC_FOLDER_UP = 3071;
constexpr UINT IDC_FOLDER_DOWN = 3072;
constexpr UINT IDC_FOLDER_NEW = 3073;
constexpr UINT IDC_FOLDER_REMOVE = 3074;
constexpr UINT IDC_FOLDER_HINT = 3084;
constexpr UINT IDC_FOLDER_BROWSE = 3173;
// Group rows page (dialog 687).
constexpr UINT IDC_ROWS_GRID = 3377;
constexpr UINT IDC_ROWS_UP = 3378;
constexpr UINT IDC_ROWS_DOWN = 3379;
constexpr UINT IDC_ROWS_NEW = 3380;
constexpr UINT IDC_ROWS_REMOVE = 3381;
// Image correction page (dialog 746).
constexpr UINT IDC_CORRECT_DIRECTION_KEYS = 3661;
constexpr UINT IDC_CORRECT_USE_KEYPAD = 3662;
constexpr UINT IDC_CORRECT_KEY_DIVIDE = 3663;
constexpr UINT IDC_CORRECT_KEY_MULTIPLY = 3664;
constexpr UINT IDC_CORRECT_KEY_0 = 3665; // to 3674 for the digit 9
constexpr UINT IDC_CORRECT_KEY_MINUS = 3675;
constexpr UINT IDC_CORRECT_KEY_PLUS = 3676;
constexpr UINT IDC_CORRECT_KEY_DOT = 3677;
constexpr UINT IDC_CORRECT_SPINS = 3686;
constexpr UINT IDC_CORRECT_USE_DEVICE = 3708;
constexpr UINT IDC_CORRECT_FACE_DETECT = 3729;
// Send File page (dialog 741) and My details page (dialog 760).
constexpr UINT IDC_SEND_VIA_FTP = 3640;
constexpr UINT IDC_FTP_HOST = 3641;
constexpr UINT IDC_FTP_PORT = 3642;
constexpr UINT IDC_FTP_ANONYMOUS = 3643;
constexpr UINT IDC_FTP_NORMAL = 3644;
constexpr UINT IDC_FTP_USER = 3645;
constexpr UINT IDC_FTP_PASSWORD = 3646;
constexpr UINT IDC_FTP_DIRECTORY = 3647;
constexpr UINT IDC_FTP_PASSIVE = 3648;
constexpr UINT IDC_SEND_AS_ZIP = 3762;
constexpr UINT IDC_SEND_AS_FOLDER = 3763;
constexpr UINT IDC_SEND_PREFIX = 3764;
constexpr UINT IDC_MY_DETAILS = 3737;
// Job/file types page (dialog 812) and portal page (dialog 810).
constexpr UINT IDC_JOBS_MAINLY_SQL = 4060;
constexpr UINT IDC_JOBS_MAINLY_FILES = 4061;
constexpr UINT IDC_JOBS_ONLY_SQL = 4063;
constexpr UINT IDC_JOBS_ONLY_FILES = 4064;
constexpr UINT IDC_JOBS_SENT_TO_SQL = 4105;
constexpr UINT IDC_PORTAL_SERVER = 4016;
constexpr UINT IDC_PORTAL_USERNAME = 4017;
constexpr UINT IDC_PORTAL_PASSWORD = 4018;

// Units, view size, image editor and thumbnail quality. Sizes are held in inches and shown in
// millimetres ("%d", rounded half up) or inches ("%.1f"); switching the unit converts the texts
// (millimetres to inches rounded half up to hundredths). OK refuses a width, then a height, of 0 or
// less with a beep and the focus on that field (the sheet stays open).
class COptionsGeneralPpg : public COptionsDlg::CMyPropertyPage {
public:
    explicit COptionsGeneralPpg(COptionsDlg &sheet);

    // The text of `inches` in the unit, and a text read back as inches (0 when it is no number).
    static CString SizeText(double inches, bool metric);
    static double SizeInches(const CString &text, bool metric);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    bool OnApply() override;

private:
    void unitChosen();
    // Makes this page the sheet's current one (before the focus goes to one of its fields).
    void showThisPage();
    // "...": an existing program file, chosen with the editor filter; a file that cannot be run is
    // refused and the dialog shown again.
    void browseEditor();

    int m_metric = 0;           // radio index
    bool m_shownMetric = false; // the unit the size texts are in
    CString m_editor;
    int m_resample = 0; // radio index: 0 resize, 1 resample
};

// The default values of new job files: the aspect ratios, detail fields and packages, each edited
// or imported from a job file at once, whatever the sheet's end. An import that fails is reported
// and changes nothing.
class COptionsDefaultPpg : public COptionsDlg::CMyPropertyPage {
public:
    explicit COptionsDefaultPpg(COptionsDlg &sheet);

private:
    // What an import takes from the job, and how it becomes the default.
    using Import = void (*)(CTheDocument &job);
    void importFrom(UINT titleId, Import take);
};

// A list of texts in a grid, one per row, with move up, move down, new, remove and (for folders)
// browse buttons; used by the folder-list editor and the group rows page.
class TextListEditor {
public:
    struct Ids {
        UINT grid, up, down, add, remove, browse; // browse 0: none
    };
    TextListEditor(ui::Dialog &dialog, Ids ids);

    // Puts the grid in its place and fills it with `texts`; the dialog's OnInitDialog calls it.
    void SetUp(const std::vector<CString> &texts);
    // Ends an open cell edit; then the texts of column 1, row by row (empty ones too).
    std::vector<CString> Texts();
    // A button of the editor was clicked, or the grid's focus row changed.
    void Clicked(UINT id);
    void EnableButtons();
    const Ids &GetIds() const { return m_ids; }
    CGridCtrl &Grid() { return m_grid; }

private:
    void browse();

    ui::Dialog &m_dialog;
    Ids m_ids;
    CGridCtrl m_grid;
};

class COptionsPathsPpg;

// One folder list of the paths page, as a child of the page. Enter and Escape press the sheet's
// OK and Cancel.
class COptionsPathsPpgDlg : public ui::Dialog {
public:
    COptionsPathsPpgDlg(COptionsPathsPpg &page, const CString &hint);

    // Its own copy of the list, filled before the window is made and rebuilt from the grid by Store.
    FolderList m_paths;
    void Store() { m_paths = m_editor.Texts(); }
    TextListEditor &Editor() { return m_editor; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    COptionsPathsPpg &m_page;
    CString m_hint;
    TextListEditor m_editor;
};

// The image, graphic and template folder lists, one tab each; OK replaces each list that changed.
class COptionsPathsPpg : public COptionsDlg::CMyPropertyPage {
public:
    explicit COptionsPathsPpg(COptionsDlg &sheet);
    ~COptionsPathsPpg() override;

    COptionsPathsPpgDlg &Child(int tab) { return *m_children[tab]; }
    QTabBar *Tabs() const { return m_tabs; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void showTab(int tab);

    std::unique_ptr<COptionsPathsPpgDlg> m_children[3];
    QTabBar *m_tabs = nullptr;
};

// The row names of group photographs ("GroupRows" of the working copy).
class COptionsGroupRowsPpg : public COptionsDlg::CMyPropertyPage {
public:
    explicit COptionsGroupRowsPpg(COptionsDlg &sheet);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    TextListEditor m_editor;
};

// The image correction flags and the keypad's fifteen action codes; the code boxes are enabled
// only while the keypad is used, and stored either way.
class COptionsImageCorrectPpg : public COptionsDlg::CMyPropertyPage {
public:
    explicit COptionsImageCorrectPpg(COptionsDlg &sheet);
    // The control of keypad key `key` (the order of COptions::Record::ImagesCorrect).
    static UINT KeyControl(int key);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    void enableKeys();
    COptions::Record m_values;
};

// How a job is sent to a laboratory: ZIP or folder, prefix, FTP. The FTP controls are enabled only
// while "via FTP" is checked, user and password only with a normal logon as well.
class COptionsFileSendPpg : public COptionsDlg::CMyPropertyPage {
public:
    COptionsFileSendPpg(COptionsDlg &sheet, FileSendSettingsStore &store);

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    void enableFtp();
    FileSendSettingsStore &m_store;
    FileSendSettings m_values;
    int m_asFolder = 0; // radio index
    int m_logon = -1;   // radio index: 0 anonymous, 1 normal
};

// The user's own details sent to the laboratory: stored with a TAB where the edit has a line break
// (CR LF or LF).
class COptionsMyDetailsPpg : public COptionsDlg::CMyPropertyPage {
public:
    COptionsMyDetailsPpg(COptionsDlg &sheet, FileSendSettingsStore &store);

protected:
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    FileSendSettingsStore &m_store;
    CString m_text; // as the edit shows it, a line break between lines
};

// Which kind of job the user works with ("JobTypes") and "JobSentToSQL", both program-wide.
class COptionsDocumentTypesPpg : public COptionsDlg::CMyPropertyPage {
public:
    explicit COptionsDocumentTypesPpg(COptionsDlg &sheet);

protected:
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    int m_jobTypes = 0;
    int m_sentToSql = 0;
};

// The online ordering service's server, user name and password, program-wide.
class COptionsPortalPpg : public COptionsDlg::CMyPropertyPage {
public:
    explicit COptionsPortalPpg(COptionsDlg &sheet);

protected:
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnOK() override;

private:
    CString m_host, m_user, m_password;
};
