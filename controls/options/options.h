#pragma once
// COptions: the user's program options, one object for the whole run (GetOptions). The settings pass
// loads them from the profile sections "Settings" and "Queue Statistics" at start-up and saves them
// at exit. `record` is what the options sheet edits as a whole (a working copy, copied back on OK);
// the other members are program-wide values that their windows read and write directly. The two
// passwords live in the desktop's password store (platform/settings/secretstore.h), never in the profile.
// Beside the options: the image, graphic and template folder lists the options sheet edits.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QWidget;

class COptions {
public:
    // Colour-correction action codes of the keypad keys: 0 nothing, 1 "+R", 2 "-R", 3 "+G", 4 "-G",
    // 5 "+B", 6 "-B", 7 "+Int.", 8 "-Int.", 9 "+Con.", 10 "-Con.", 11 "+Sat.", 12 "-Sat.".
    enum { KeypadKeys = 15, LastCorrectAction = 12 };

    struct Record {
        bool UseMetricUnits = false;  // lengths in millimetres, else inches
        double ViewSizeWidth = 11.0;  // inches, above 0
        double ViewSizeHeight = 11.0; // inches, above 0
        CString EditImageEXE;         // the external image editor; empty: none
        bool ViewImageTags = false;
        bool ViewImageTagExt = true;
        bool ViewImageTagged = true;
        bool SolidARLines = false;
        std::vector<CString> GroupRows; // the row names offered for group photographs
        bool GroupAutoReference = false;
        bool ImagesCorrectSpins = false;
        bool ImagesCorrectDirectionKeys = false;
        bool ImagesCorrectUseKbd = false;
        // Keys "ImagesCorrect0" to "ImagesCorrect9", then "Divide", "Multiply", "Minus", "Plus", "Dot".
        int ImagesCorrect[KeypadKeys] = {8, 2, 4, 6, 1, 3, 5, 0, 10, 12, 9, 11, 0, 0, 7};
        bool ImagesCorrectUseDevice = false;
        bool ImagesCorrectUseFaceDetect = true;
    };
    Record record;

    // Program-wide members, named after their keys ("SQL\Host" is SQLHost, "Keyer\SpillSuppressColor"
    // KeyerSpillSuppressColor; GroupBy, All and ExportPath sit in "Queue Statistics").
    CString FilesPath;
    int GroupBy = 0;
    bool All = false;
    CString ExportPath;
    int DefaultDraftSize = 2097152; // bytes
    bool ResizeDraftOnly = false;
    int OrdersFilter = 0; // 0-4
    int OrdersSort = 0;   // 0-2
    bool OrdersSortDescending = false;
    bool OrdersShowCompleted = false;
    // The pre-order set that filter 2 shows (empty: the job's default set). No profile key: the
    // orders filter bar sets it for the run only.
    CString OrdersFilterSet;
    bool OrdersOrdersOpenCustomerEdit = false;
    bool CheckPreOrders = false;
    // Matching a match entry that already has a target shifts the targets on from it instead of
    // replacing its target. No profile key: set for the run only.
    bool InsertOnMatch = false;
    bool FileOnNew = false;           // read, never written
    char16_t PrintSectionChar = u'^'; // read, never written
    char16_t PrintIndexChar = u'#';   // read, never written
    bool FilterTemplates = false;
    COLORREF KeyerSpillSuppressColor = 0x7F7F7F;
    bool MonitorTemplatePaths = true; // read, never written
    CString SQLHost;
    CString SQLUsername;
    CString SQLPassword; // kept in the password store while RememberSQLPassword is set
    CString SQLDbName = u"quorvane";
    CString SQLPortalHost;
    CString SQLPortalAccount;
    CString SQLPortalUsername;
    CString SQLPortalPassword; // always kept in the password store
    int SQLLastOpenSeason = 0;
    int SQLLastOpenWorkspace = 0;
    int SQLLastOpenAccount = 0;
    // 0 "mainly SQL jobs", 1 "mainly GQV files", 2 "only SQL jobs", 3 "only GQV files".
    int JobTypes = 1;
    bool JobIndependentFromFrom = false;
    bool JobSentToSQL = false;
    bool ExportToGQVIncludeImages = true;
    bool ExportToGQVIncludeOrders = true;
    bool ExportToGQVIncludeOffer = false;
    bool CorrectTemplateHolePlacement = false;
    CString DesignsReportPath;
    // The details mode's columns 1 to 20, each once, in display order, with their visibility.
    std::vector<std::pair<int, bool>> DetailsColumns = DefaultDetailsColumns();

    // Set at load when a database password was found; the database connect dialog sets it from its
    // "Remember password" box. Save keeps SQLPassword only while it is set.
    bool RememberSQLPassword = false;
    // 0 until the options are loaded, then 1; the Portal page is shown only when it is not 0.
    int OrderingServiceKind = 0;

    static std::vector<std::pair<int, bool>> DefaultDetailsColumns();

    // Reads every option by its load rules: a missing key keeps the member's value, ranges are
    // clamped, a password found in the profile is moved to the password store. Reports nothing.
    void Load();
    // Writes the options back by their save rules. Reports nothing.
    void Save();

    // Runs the options sheet over a working copy of the record; `page` is 0 for all pages or one
    // page's number. On OK copies the record back, reloads the folder templates when the template
    // folders changed, asks for a restart when "ImagesCorrectSpins" or "JobTypes" changed, raises
    // OptionsChange on the application channel and answers true. False on Cancel, and when no sheet
    // is registered.
    bool ShowOptionsDialog(QWidget *parent, UINT page);

    // The size in KB kept under `key` (-2 group previews, -1 individual previews, others the SQL
    // store's); 0 when the key has none. SetImageDraftSize adds or replaces the entry.
    int GetImageDraftSize(int key) const;
    void SetImageDraftSize(int key, int size);

private:
    std::map<int, int> m_draftSizes;
};

// The one options object; never null. Main thread only.
COptions &GetOptions();

// The hooks of the options dialog, registered by the higher layers at start-up: the sheet that
// edits the working record (true on OK) and the reload of every template holder whose source is a
// folder. Without a sheet ShowOptionsDialog answers false; without a reload nothing is reloaded.
struct OptionsDialogHooks {
    std::function<bool(QWidget *parent, UINT page, COptions::Record &record)> runSheet;
    std::function<void()> reloadFolderDesigns;
};
// Installs `hooks` and answers the ones installed before.
OptionsDialogHooks RegisterOptionsDialogHooks(OptionsDialogHooks hooks);

// The image, graphic, background and template search folders, in order. Index 0 is the user's list
// (loaded and saved with the path settings, edited on the options' paths page), index 1 the folders
// of the open database job. Beside them three single folders: design files, design graphics and
// image masks.
using FolderList = std::vector<CString>;
extern FolderList ImageFilePaths[2];
extern FolderList GraphicFilePaths[2];
extern FolderList BackgroundFilePaths[2];
extern FolderList TemplateFilePaths[2];
extern CString DesignFilesFolder;
extern CString DesignGraphicsFolder;
extern CString ImageMasksFolder;

// The path settings: the user's lists in the sections "Paths\Images", "Paths\Graphics",
// "Paths\Backgrounds" and "Paths\Designs" ("Count" and one "Path%d" per entry from 1; a missing
// entry loads empty), the single folders as "Design Files", "Design Graphics" and "Image Masks" in
// "Paths". Saving deletes the entries a shorter list leaves behind.
void LoadPathSettings();
void SavePathSettings();
// Equal lengths and equal entries in order, compared with case: folders whose names differ only in
// case are two folders here.
bool PathListsEqual(const FolderList &a, const FolderList &b);
