#pragma once
// CImagesExportDlg (dialog 172 "Export images"): writes a chosen set of the job's images into a
// folder, one picture file per image (named by the settings' rule, prepared as the settings say), or
// copies the images' original picture files there. Modal; the run happens inside Start on the main
// thread and keeps the window alive by pumping messages after each image (after a copy, once a
// screen frame has passed since the last pump), where Stop is seen. The document's command opens it
// with the document only; the retouch page opens it with a list of image ids (the given-list mode:
// that list, copied as original files) and reads Exported afterwards.
#include "document/documentuser.h"
#include "document/storagetypes.h"
#include "images/exportsettings.h"
#include "images/export/exportnames.h"
#include "images/import/importpreviewctl.h"
#include "model/images/cropscale.h"
#include "platform/ui/dialogs/dialog.h"
#include "platform/com/variant.h"

#include <functional>
#include <future>

class QProgressBar;

class CImagesExportDlg : public ui::Dialog, public CTheDocumentUser {
public:
    using CImageCtl = ImportPreviewCtl;

    static constexpr UINT IDD = 172;
    static constexpr UINT IDC_PATH = 1911;
    static constexpr UINT IDC_BROWSE = 1912;
    static constexpr UINT IDC_SETUP = 1913;
    static constexpr UINT IDC_ALL = 1922;
    static constexpr UINT IDC_SELECTED = 1923;
    static constexpr UINT IDC_FILTERED = 1828;
    static constexpr UINT IDC_INCLUDE_OFF = 1924;
    static constexpr UINT IDC_COPY_ORIGINALS = 4242;
    static constexpr UINT IDC_USE_INTERNAL = 3816;
    static constexpr UINT IDC_EXPORT_WITH = 4243;
    static constexpr UINT IDC_WITH_MASK = 4244;
    static constexpr UINT IDC_WITH_BACKGROUND = 4245;
    static constexpr UINT IDC_CURRENT_FILE = 1914;
    static constexpr UINT IDC_FILE_PROGRESS = 1915;
    static constexpr UINT IDC_STATUS = 1916;
    static constexpr UINT IDC_RUN_PROGRESS = 1917;
    static constexpr UINT IDC_LAST_LINE = 1918;
    static constexpr UINT IDC_PREVIEW = 1919;
    static constexpr UINT IDC_START = 1920;
    static constexpr UINT IDC_STOP = 1921;

    // What PrepareImage does to a picture besides its crop, mask and background.
    struct PrepareOptions {
        bool sameSize = true;
        int sizeX = 0;
        int sizeY = 0;
        int dpi = 0;
        bool final = false; // the picture to write (scaled to size x by size y), not a preview
        Variant lutTable;   // VT_EMPTY: none
        SharpenValues sharpen;
        COLORREF fill = 0xFFFFFF; // of areas the crop uncovers
        bool transparencyUse = false;
        COLORREF transparencyColour = 0;
    };

    // The document command's form: the scope is chosen in the dialog.
    CImagesExportDlg(CTheDocument *document, QWidget *parent);
    // With `imageIds` and `givenList` true, the retouch page's form: those images are exported.
    CImagesExportDlg(CTheDocument *document, const IdList &imageIds, bool givenList, QWidget *parent);
    static const ui::DialogTemplate &Template();

    // The picture to write (or to preview) made from `picture` (left unchanged): a copy cropped as
    // the image is (uncovered areas in the fill colour); rendered over the background (then given
    // the mask), or else with a mask or transparency on put on a 24-bit base of the transparency
    // colour (on: masked-out areas flattened onto it) or white (off: the mask kept as transparency);
    // the LUT; the sharpening; then the resolution, at the same size or cut to the target's
    // proportions around the centre (and, final only, resampled to it). Null when the copy fails
    // or a working picture or its device context cannot be had; other failures of the component
    // raise their COM errors.
    static ComPtr<IBitmap> PrepareImage(CTheDocument *document, IBitmap *picture, IBitmap *mask, IBitmap *background,
                                        const CImageCropScale &crop, const PrepareOptions &options);
    // Writes the prepared picture as a file of the type (flags 2 for JPEG) with the writer's
    // progress in the current-file bar, and answers the writer's answer (written only with S_OK). A
    // null picture, or one that refuses progress events, raises the COM error.
    HRESULT WriteImageFile(const CString &path, IBitmap *picture, int type, int bits);

    // Start: stores the two boxes, then runs the export (refused, with the focus on the path, when
    // the path is not an absolute folder).
    void OnStart();
    // Stop: the run ends before its next image or step.
    void OnStop() { StopRequested = true; }
    bool IsRunning() const { return m_running; }

    // Set by Stop, an Abort answer or a quit seen while pumping.
    bool StopRequested = false;
    // A run wrote or copied at least one file (the retouch page records its requests then).
    bool Exported = false;

    // Test hook: runs after each write of a picture file, with the image's position in the run.
    void SetAfterWrite(std::function<void(int position)> hook) { m_afterWrite = std::move(hook); }
    CImageCtl &Preview() { return m_preview; }

protected:
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange &dx) override;
    void OnDestroy() override;
    // However the dialog ends, its choices are stored.
    void done(int result) override;
    void OnOK() override { OnStart(); }
    void OnCancel() override;
    int OnEvent(EventSource *, Event &) override { return 0; }

private:
    void StoreSettings();
    void RequestImageSets();
    void EnableControls(bool running);
    void OnBrowse();
    void OnSetup();
    void ExportImages();
    // The runs count into `exported` as they go, so an error that ends a run leaves what it wrote counted.
    void ExportPictures(const IdList &ids, int &exported);
    void CopyOriginalFiles(const IdList &ids, int &copied);
    // Names, previews, prepares and writes the image at `position` of the run; 1 when written.
    int ExportImage(const IdList &ids, int position, ExportRunNames &names, const CString &folder,
                    const Variant &lutTable);
    COLORREF FillColour(const CString &imageId);
    void ShowPreview(const CString &imageId, COLORREF fill, const CImageCropScale &crop);
    // Pumps waiting messages and idle work; false when the application's quit was seen (the run
    // must end at once; the quit is posted again and the dialog ends).
    bool PumpMessages();
    // Sets the bar, drawn with the dialog's next paint.
    void SetProgress(QProgressBar *bar, int percent);
    // Paints at once what has changed in the dialog since it was last painted (the run blocks the
    // event loop that would paint it).
    void PaintChanges();
    void ShowStatus(int position, int count);
    // Shows the copy run's current file, preview, status line and run bar: at once when `now`, else
    // only when the last showing is a display interval old (drawing them costs more than a copy).
    void ShowCopyProgress(bool now);
    // Starts making the preview the copy run ends showing, the last image's draft at the size the
    // preview draws it, on a worker while the files copy.
    void PrepareLastPreview(const CString &imageId);
    // The preview of the image's draft: the one PrepareLastPreview made for it, else the draft.
    IBitmapPtr CopyPreview(const CString &imageId);
    CTheDocument &document() const { return *GetDocument(); }

    ImagesExportSettings &m_settings;
    bool m_givenList = false;
    IdList m_selectedIds;
    IdList m_currentSet;
    CString m_path;
    int m_scope = -1;
    int m_includeOff = 0;
    int m_copyOriginals = 0;
    int m_useInternal = 0;
    int m_withMask = 0;
    int m_withBackground = 0;
    CString m_currentFile;
    CString m_status;
    CString m_lastLine;
    CImageCtl m_preview;
    QProgressBar *m_fileProgress = nullptr;
    QProgressBar *m_runProgress = nullptr;
    bool m_running = false;
    bool m_quitSeen = false;
    std::function<void(int)> m_afterWrite;
    // What the copy run shows: the preview's image (its draft is read only when shown, the last
    // image's at the start), the one to show next, the run bar and when they were last shown; when
    // the run last pumped (window layer clock milliseconds); the last image and its preview in the
    // making.
    struct CopyShown {
        CString preview;
        CString pendingPreview;
        int runPercent = 0;
        qint64 shownAt = 0;
        qint64 pumpedAt = 0;
        CString last;
        std::shared_future<IBitmapPtr> lastPreview;
    } m_copyShown;
};

// Registers the dialog with the document's export command.
void RegisterImagesExport();
