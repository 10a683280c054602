#pragma once
// CImagesFromDiskDlg (dialog 168 "Images From Disk"): the import of picture files from disk. The
// user lists files (a folder tree, files chosen in a file dialog, or the files of a mask), ticks
// those to import and starts a run; readers on worker threads read the files ahead (ImportRun) and
// the dialog takes their results on the main thread strictly in list order, one at a time: it shows
// the file and its progress, asks about a missing file at its turn, applies the lead-image rules,
// shows the thumbnail, removes the file from the list and adds the picture to the job, where a
// barcode may make it a folder's group photograph (GroupImageAssigner). The dialog is modeless:
// hiding it keeps a run going; Stop, closing the job and destroying the dialog end it.
#include "controls/grid/gridctrl.h"
#include "document/documentuser.h"
#include "images/import/groupassign.h"
#include "images/import/importfiles.h"
#include "images/import/importpreviewctl.h"
#include "images/import/importrun.h"
#include "images/importsettings.h"
#include "platform/ui/dialogs/dialog.h"

#include <map>
#include <memory>

class QProgressBar;

class CImagesFromDiskDlg : public ui::Dialog, public CTheDocumentUser {
public:
    using CImageCtl = ImportPreviewCtl;

    static constexpr UINT IDD = 168;
    static constexpr UINT IDC_LIST = 3176;
    static constexpr UINT IDC_EMPTY = 3178;
    static constexpr UINT IDC_FOLDER = 3177;
    static constexpr UINT IDC_MASKED = 3179;
    static constexpr UINT IDC_SELECTED = 3180;
    static constexpr UINT IDC_NUMERIC = 3548;
    static constexpr UINT IDC_ALPHABETIC = 3549;
    static constexpr UINT IDC_USE_EXIF = 3553;
    static constexpr UINT IDC_USE_BARCODE = 4097;
    static constexpr UINT IDC_LEAD_ONLY = 4098;
    static constexpr UINT IDC_ALL_BARCODES = 4099;
    static constexpr UINT IDC_LEAD_IMAGE = 4100;
    static constexpr UINT IDC_LEAD_NO_MATCH = 4101;
    static constexpr UINT IDC_CURRENT_FILE = 1820;
    static constexpr UINT IDC_FILE_PROGRESS = 1822;
    static constexpr UINT IDC_STATUS = 1817;
    static constexpr UINT IDC_RUN_PROGRESS = 1818;
    static constexpr UINT IDC_RESULT = 1819;
    static constexpr UINT IDC_PREVIEW = 1803;
    static constexpr UINT IDC_START = 1801;
    static constexpr UINT IDC_STOP = 1802;
    static constexpr UINT IDC_PAUSE = 3006;
    static constexpr UINT IDC_SETUP = 1812;
    static constexpr UINT IDC_HIDE = 1815;

    // Makes the window, hidden, over the document.
    CImagesFromDiskDlg(CTheDocument *document, QWidget *parent);
    ~CImagesFromDiskDlg() override;
    static const ui::DialogTemplate &Template();

    // Lists the file (once: a listed path, compared exactly as Linux names differ by case, is ticked
    // again and keeps its colours) with its tick set.
    void AddFile(const CString &path);
    // Takes the file's row out of the list and the path index.
    void RemoveFile(const CString &path);
    // The listed paths in order, with their ticks.
    std::vector<std::pair<CString, bool>> ListedFiles() const;

    // Starts a run over the ticked files (Start).
    void OnStart();
    // Ends a running run: every reader stopped and joined, its results dropped; the stopped line and
    // ImageImportStopEvent 0 (Stop).
    void StopImport();
    bool IsRunning() const { return bool(m_run); }
    // Enables the controls by the job and the run.
    void UpdateControls();

    // Test hook: the run's readers (0: min(cores, 8)).
    void SetReaders(int readers) { m_readers = readers; }
    ImportRun *Run() const { return m_run.get(); }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    int OnEvent(EventSource *source, Event &event) override;
    void OnOK() override {}
    void OnCancel() override { hide(); }

private:
    // The run's view of the settings and options, taken at Start.
    struct RunState {
        bool reference = true;
        bool keepPath = true;
        ImageAdjustments adjustments; // with the sharpen values, recorded with each image
        bool leadRules = false;       // the lead-image rules apply (barcodes, mode 0)
        bool leadImage = true;
        bool leadNoMatch = false;
        int imported = 0;
        int unreadable = 0; // files skipped unread, told once at the run's end
        CString lastBarcode;
        int shownHead = -1;
    };
    // A result on its way into the job.
    struct HandOff {
        std::unique_ptr<ImportFileResult> result;
        bool import = true;
        bool noMatch = false;
        CString barcode;
    };

    void startImport();
    // Takes the head's result when it is there (one per wake-up, so the event loop turns between).
    void pump();
    void showCurrent(int head);
    void handOver(std::unique_ptr<ImportFileResult> result);
    void processResult(HandOff &handOff);
    void runEnded(bool finished);
    void markSkipped(const CString &path);
    void colourRow(int row, COLORREF background, COLORREF text);
    void setProgress(QProgressBar *bar, int percent);
    void wakeSoon();

    void addFolder();
    void addSelected();
    void addMasked();
    void addEntries(ImportFileEntries entries);
    void emptyList();
    void setup();
    void togglePause();
    void optionsChanged();
    void toggleTick(NMHDR &record, int column);

    CTheDocument *document() const { return GetDocument(); }

    ImagesFromDiskSettings &m_settings;
    CGridCtrl m_list;
    std::map<CString, int> m_pathIndex;
    CImageCtl m_preview;
    QProgressBar *m_fileProgress = nullptr;
    QProgressBar *m_runProgress = nullptr;
    GroupImageAssigner m_groups;
    std::unique_ptr<ImportRun> m_run;
    WPARAM m_generation = 0;
    int m_readers = 0;
    RunState m_state;
    std::unique_ptr<HandOff> m_parked;
    HandOff *m_adding = nullptr;
    bool m_asking = false;
    // Control values.
    int m_order = 0;
    int m_useExif = 0;
    int m_useBarcode = 0;
    int m_barcodeMode = 0;
    int m_leadImage = 0;
    int m_leadNoMatch = 0;
};
