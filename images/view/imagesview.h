#pragma once
// CImagesView: the view that shows a job's images as a grid of cells, one image a cell with its number
// box under the picture. It is abstract: a derived view says which images it shows (GetImageIds) and
// may change what a drag carries, how cells sort and what happens to removed images. The view keeps
// no job data: its cells carry image ids, and every picture, number and crop comes from the document
// when a cell is drawn. It listens to the document's and the application's channels and keeps its
// cells in step (imagesviewevents.cpp); cells are drawn in imagesviewpaint.cpp. The mouse edits
// crops and marks by tool (imagesviewmouse.cpp); the commands of the images menu and the toolbar,
// with the keys, work on the selected images through the document (imagesviewcommands.cpp). With
// the chroma-key tool the view shows its chroma-key bar and keys its cells (imagesviewkeyer.cpp).
#include "controls/widgets/ownercellctl.h"
#include "document/storagetypes.h"
#include "foundation/graphics/celllayout.h"
#include "foundation/events/eventsource.h"
#include "model/images/chromakey.h"
#include "model/images/colourcorrection.h"
#include "model/images/imagerecord.h"
#include "model/objectid.h"
#include "platform/ui/window/view.h"
#include "platform/com/variant.h"

#include <QFont>
#include <QMimeData>

#include <array>
#include <functional>
#include <map>
#include <string>

class CAlphaToolBar;
class CImageKeyerDlg;
class CCellSizeCtl;
class CTheDocument;
class QLabel;
struct MessageEvent;

// The colours of the cells, read from the view's settings section when a view is created and kept
// for the rest of the run (COLORREF 0x00BBGGRR).
struct ImageCellColours {
    COLORREF Void = 0xE0E0E0;       // a grid position without a cell, a cell whose image is gone
    COLORREF Selected = 0x909090;   // background of a selected cell
    COLORREF Background = 0xD0D0D0; // background of an unselected cell
    COLORREF Text = 0x000000;       // kept; nothing draws with it
};
ImageCellColours &GetImageCellColours();

class CImagesView : public ui::View, public COwnerCellCtlOwner, public EventSink {
public:
    // The tools of the view.
    enum Tool { ToolNone = 0, ToolCrop = 1, ToolClone = 2, ToolChromaKey = 3, ToolHeight = 4 };

    // The view's cell grid: the view is its owner; each cell's data is a heap copy of its image id.
    // The focus marker shows only while the grid has the keyboard focus.
    class CListCtl : public COwnerCellCtl {
    public:
        explicit CListCtl(CImagesView *view);
        ~CListCtl() override;
        CImagesView *GetView() const { return m_view; }
        // A mouse button is held in the grid (the grid has the mouse captured).
        bool HasCapture() const { return m_buttons != 0; }
        // Forgets the held buttons (a drag and drop took the mouse over).
        void ReleaseCapture() { m_buttons = 0; }
        void CtlSetFocus(QWidget *oldFocus) override;
        void CtlKillFocus(QWidget *newFocus) override;

    protected:
        void OnLButtonDown(UINT flags, CPoint point) override;
        void OnLButtonUp(UINT flags, CPoint point) override;
        void OnRButtonDown(UINT flags, CPoint point) override;
        void OnRButtonUp(UINT flags, CPoint point) override;

    private:
        void released(UINT button);

        CImagesView *m_view;
        UINT m_buttons = 0; // MK_LBUTTON | MK_RBUTTON while held
    };

    // The values of one image that the crop and height tools start from.
    struct ORIGINAL {
        double cropX = 0;
        double cropY = 0;
        double scale = 1.0;
        bool ratioLocked = false;
        LONG ratioX = 1;
        LONG ratioY = 1;
        ColourCorrection correction;
        CImageMarks marks;
    };

    // Runs a drag of `data` allowing `actions` and answers what the drop did (IgnoreAction: nothing
    // was dropped); the runner owns `data`. Qt's QDrag unless a test installs another.
    using DragRunner = std::function<Qt::DropAction(QWidget *source, QMimeData *data, Qt::DropActions actions)>;
    static DragRunner SetDragRunner(DragRunner runner);
    // Loads a background or mask picture file; null when it cannot be loaded. The image component
    // unless a test installs another.
    using PictureLoader = std::function<IBitmapPtr(const CString &path)>;
    static PictureLoader SetPictureLoader(PictureLoader loader);
    // Runs the cell-size picker at a screen point; true with the chosen counts in the control. The
    // pop-up's own loop unless a test installs another.
    using CellSizePicker = std::function<bool(CCellSizeCtl &control, CPoint at, QWidget *owner)>;
    static CellSizePicker SetCellSizePicker(CellSizePicker picker);

    // The clipboard format of dragged image ids.
    static constexpr const char *kImageIdsFormat = "kq_jzb_ImageIDs";
    // The view's settings section.
    static constexpr const char16_t *kSettingsSection = u"Settings\\ImageList";
    // Toolbar resource of the bottom toolbar and the focus marker's bitmap.
    static constexpr UINT kToolBar = 135;
    static constexpr UINT kFocusMarker = 134;

    // `dragEnabled`: a mouse drag out of a cell starts drag and drop.
    CImagesView(CTheDocument *document, bool dragEnabled, QWidget *parent = nullptr);
    ~CImagesView() override;

    CTheDocument *GetDocument() const { return m_document; }

    // ---- Operations a derived view may override ----
    // Keeps the flag; on becoming active runs a pending refresh, then a pending selection (one id,
    // else a list); with nothing pending the selection stays as it is.
    virtual void SetActive(bool active);
    // The images the view shows.
    virtual IdList GetImageIds() = 0;
    // Whether an image added to the job, or dragged away, belongs in this view. True.
    virtual bool IncludesImage(const CString &imageId);
    // The text written at the head of dragged data. Empty.
    virtual CString GetDragSource();
    virtual void OnDragBegin();
    virtual void OnDragEnd();
    // True when the view removed the images its own way. False.
    virtual bool RemoveImages(const IdList &imageIds);
    // Drawn beside the number box. Empty.
    virtual CString GetCellCaption(const CString &imageId);
    // What the grid's order compares: a rank first (0 unless a view sets it), then the image number.
    struct SortKey {
        int rank = 0;
        int number = 0;
        bool operator<(const SortKey &other) const
        {
            return rank != other.rank ? rank < other.rank : number < other.number;
        }
    };
    // Rank 0 and the document's number of the image.
    virtual SortKey ImageSortKey(const CString &imageId);
    // 1 when b's key is below a's, else -1 (equal keys give -1, so a sort never swaps them).
    int CompareImages(const CString &a, const CString &b);
    // Marks the view loaded, refreshes and enables the grid; failures are reported.
    virtual void OnJobOpened();
    // Clears loaded, disables and empties the grid and the per-image maps, forgets the view name.
    virtual void OnJobClosed();
    // Rebuilds the cells from GetImageIds (only the cells that changed are added or removed); an
    // inactive view remembers the refresh for SetActive. Failures are reported; the cells stay.
    virtual void RefreshList();

    // ---- Cells ----
    // The cell id (COwnerCellCtl::CELLREF::ById) of the image's cell, a new cell when it has none:
    // appended, or with `inOrder` placed among sorted cells where a sort would put it (after the
    // cells CompareImages keeps before it, equal numbers included).
    int AddImageCell(const CString &imageId, bool inOrder = false);
    // False when the image has no cell.
    bool RemoveImageCell(const CString &imageId);
    void InvalidateImage(const CString &imageId);
    // The image id of the cell at `index`; empty for no cell.
    CString GetCellText(int index) const;
    bool HasImageCell(const CString &imageId) const { return m_cells.count(imageId) != 0; }
    // The ids of the cells in display order.
    IdList GetCellIds() const;

    // ---- Selection ----
    // Active: the image's cell becomes the only selected and focused cell, scrolled into view;
    // inactive: the id becomes the pending selection.
    void SelectImage(const CString &imageId);
    // Active: selects the cells of the ids (skipping ids without one) raising one
    // ImageSelectionChangeEvent; inactive: the list becomes the pending selection.
    void SelectImages(const IdList &imageIds);
    // The selected images in the order they were selected.
    IdList GetSelectedIds() const;
    // An image added to the job: its cell (held back while a button is held in the grid).
    void OnImageAdded(const CString &imageId, bool select);
    // Adds the images held back while a button was held in the grid, in order, selecting only the
    // last one and only when it asked to be; the grid calls it when its last button is released.
    void FlushPendingAdditions();
    // The starting values stored for the image; null when none.
    const ORIGINAL *GetOriginal(const CString &imageId) const;

    // ---- Tools, layout, drag ----
    int GetTool() const { return m_tool; }
    // Selects the tool and lays the view out for it; nothing when it is the current tool.
    void SetTool(int tool);
    const CString &GetImageViewName() const { return m_viewName; }
    CellLayout &GetCellLayout() { return m_cellLayout; }
    // Lays out the children for the client size and recomputes the grid.
    void Relayout();
    // Sets the grid's columns and rows from the tool and the cell layout.
    void UpdateCellGrid();
    // Drags the selected images under kImageIdsFormat (copy or move); after a drop the cells of
    // images the view no longer includes are removed. False when nothing is selected. See DragBytes.
    bool StartDragDrop();
    // What a drag of the selected images carries: WriteId of GetDragSource, a 32-bit little-endian
    // count, then WriteId of each id in selection order.
    QByteArray DragBytes();

    CListCtl &GetList() { return *m_list; }
    QLabel *GetFocusMarker() const { return m_focusMarker; }
    CAlphaToolBar *GetToolBar() const { return m_toolBar; }
    bool IsBulkChange() const { return m_bulk; }

    // ---- Events (imagesviewevents.cpp) ----
    int OnEvent(EventSource *source, Event &event) override;

    // ---- Owner callbacks of the grid ----
    void OwnerReleaseCellData(COwnerCellCtl *ctl, void *data) override;
    bool OwnerDrawCell(COwnerCellCtl *ctl, CDC *dc, int index, const CRect &cell, const CRect &clip, int pass) override;
    int OwnerCompareCells(COwnerCellCtl *ctl, int index1, void *data1, int index2, void *data2) override;
    void OwnerCellChar(COwnerCellCtl *ctl, UINT ch, UINT repeat, UINT flags) override;
    void OwnerSelectionChanged(COwnerCellCtl *ctl, int index) override;

    // ---- Mouse and tools (imagesviewmouse.cpp) ----
    void OwnerCellLButtonDown(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point) override;
    void OwnerCellLButtonUp(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point) override;
    void OwnerCellLButtonDblClk(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point) override;
    void OwnerCellMouseMove(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point) override;
    void OwnerCellMouseWheel(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, short delta,
                             CPoint point) override;
    void OwnerCellRButtonDown(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point) override;
    void OwnerCellKeyDown(COwnerCellCtl *ctl, UINT vk, UINT repeat, UINT flags) override;
    void OwnerCellKeyUp(COwnerCellCtl *ctl, UINT vk, UINT repeat, UINT flags) override;
    void OwnerCellClicked(COwnerCellCtl *ctl, UINT flags, int index) override;
    // Edits of the selected images, skipping those the document reports missing: the crop moves by
    // hundredths, the scale by n hundredths, a mark by n steps of 0.005 downward.
    void MoveCrop(int dx, int dy);
    void ZoomCrop(int n);
    void NudgeMark(bool head, int n);

    // ---- The chroma-key tool (imagesviewkeyer.cpp) ----
    // A cell's preview zoom and pan (fractions of the preview's own width and height).
    struct PreviewZoom {
        double zoom = 1.0;
        double panX = 0;
        double panY = 0;
    };
    // Repeat of a continuous sample, in milliseconds, and the delay of the redraws the bar's
    // previews ask for.
    static constexpr UINT kSampleRepeat = 200;
    static constexpr UINT kPreviewRedraw = 500;
    static constexpr UINT_PTR kSampleTimer = 0x4B31;

    CImageKeyerDlg *GetKeyerBar() const { return m_keyer; }
    // The process-wide view mode, keying operation and sample mode (keyertool.h); each selects
    // tool 3 when it is not the current tool.
    void SetKeyerViewMode(int mode);
    void SetKeyerOperation(int operation);
    void SetKeyerSampleMode(int mode);
    // The view mode used before `mode` was last entered.
    int GetPreviousViewMode(int mode) const { return m_previousViewModes[size_t(mode)]; }
    // Zoom steps of 0.04 (refused as a whole when a target would leave 0.1 to 10), pan steps of
    // 0.01, reset; on the selected images or, with the arrangement off and nothing selected, the
    // first image on the page.
    void ZoomPreview(int steps);
    void PanPreview(int dx, int dy);
    void ResetPreviewZoom();
    PreviewZoom GetPreviewZoom(const CString &imageId) const;
    // The preview rectangle of the image in `cell`: its picture fitted in the picture area, zoomed
    // about the area's centre and panned. Empty when it has no picture.
    QRect PreviewRect(const CString &imageId, const CRect &cell);
    // The profile a cell previews with in operations 1 and 16 (cached until the bar's values change).
    std::string PreviewProfile(const CString &imageId);
    bool HasPreviewProfile(const CString &imageId) const { return m_previewProfiles.count(imageId) != 0; }
    const ChromaKeyParameters &GetKeyerClipboard() const { return m_keyerClipboard; }
    // Keys: the spill replacement (0 complement, 1 solid with `colour`, 2 defocus) and the keying
    // algorithm of the selected images, each one undo step.
    void ReplaceSpill(int kind, LONG colour);
    void SetKeyingAlgorithm(int algorithm);
    bool IsMarqueeActive() const { return m_marquee.active; }
    bool IsMarqueeEllipse() const { return m_marquee.ellipse; }
    // The colour sample last taken.
    const VARIANT &GetSample() const { return m_sample; }

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    void OnSetFocus(QWidget *oldFocus) override;
    void OnTimer(UINT_PTR id) override;
    // The keypad and correction keys, then the base.
    bool PreTranslateMessage(const ui::Msg &msg) override;

private:
    friend class CListCtl;
    void storeOriginal(const CString &imageId);
    // Sorts the grid as CompareImages orders it, each cell's key computed once for the whole sort.
    void sortCells();
    // Runs `step`, reporting what it throws; the wait cursor is restored in any case.
    void reported(const std::function<void()> &step);
    // Fills the set request of `kind` (display order).
    IdList setOfKind(int kind) const;
    void onKeyMessage(MessageEvent &event);
    // Cell painting (imagesviewpaint.cpp).
    bool drawCell(CDC &dc, int index, const CRect &cell, bool quick);
    // The picture area of a cell (above the number box, inside the margins), in the grid's coordinates.
    QRect pictureArea(const CRect &cell) const;
    // The image's picture fitted inside the picture area of `cell`; empty when it has no picture.
    QRect displayedPicture(const CString &imageId, const CRect &cell);
    // Mouse edits (imagesviewmouse.cpp).
    void dragCrop(int dx, int dy);
    void dragZoom(int dx, int dy);
    // A head or feet position from the height `y` in the pressed cell (the picture of the pressed
    // image gives the scale): set (absolute) or dragged by `dy` from the starting values.
    void setMark(bool head, int y);
    void dragMark(bool head, int y, int dy);
    void startDrag();
    // Commands and keys (imagesviewcommands.cpp).
    static PictureLoader &pictureLoader();
    static CellSizePicker &cellSizePicker();
    void registerCommands();
    bool isOpen() const;
    bool isWritable() const;
    bool hasSelection() const;
    // When writable, with the wait cursor: `step` for each selected image in display order.
    void forEachSelected(const std::function<void(const CString &)> &step);
    // The key of the picture file added as a background or mask; empty when it cannot be loaded.
    CString addPicture(const CString &path, bool mask);
    void setPicture(const CString &imageId, const CString &key, bool mask);
    void setFromFile(bool mask);
    void setFromField(bool mask);
    void insertBlanks();
    void duplicate();
    // Asks, then deletes the selected images (unless RemoveImages took them).
    void deleteSelected();
    void selectAll();
    void pickCellSize();
    void lockCellSize();
    // The next (previous) cell becomes the only selected one.
    void stepSelection(bool next);
    // True when the key was taken.
    bool correctionKey(UINT vk);
    bool keypadKey(UINT vk);
    // The chroma-key tool (imagesviewkeyer.cpp).
    void registerKeyerCommands();
    bool keyerEvent(Event &event);
    void keyerLButtonDown(int index, const CRect &cell, UINT flags, CPoint point);
    void keyerMouseMove(UINT flags, CPoint point);
    void keyerLButtonUp(CPoint point);
    void keyerRButtonDown(UINT flags);
    bool keyerKey(UINT vk, bool alt);
    void beginSampling(const CString &imageId, const CRect &cell, CPoint point, UINT flags);
    bool sendSample(CPoint from, CPoint to);
    void applySample();
    void storeProfileKey(const CString &imageId, const std::string &profile);
    IdList previewTargets() const;
    void redrawImageNow(const CString &imageId);
    void endMarquee(bool keep);
    void setMarqueePoint(CPoint point);
    // The keyed picture of a cell with tool 3: the image's (or the preview's) profile and areas
    // applied to a copy of `picture`; `picture` itself when its key is off.
    IBitmapPtr keyedPicture(const CString &imageId, IBitmap *picture);
    // Draws the marquee over the cell it belongs to, inverted.
    void drawMarquee(CDC &dc, int index, const CRect &cell);

    CTheDocument *m_document;
    CAlphaToolBar *m_toolBar = nullptr;
    QFont m_numberFont;
    QFont m_captionFont;
    QFont m_labelFont;
    CListCtl *m_list = nullptr;
    QLabel *m_focusMarker = nullptr;
    // The chroma-key bar takes the top of the view while tool 3 is selected.
    CImageKeyerDlg *m_keyer = nullptr;
    QWidget *m_keyerBar = nullptr;
    int m_barHeight = 0;
    bool m_faceDetect = false;
    int m_tool = ToolNone;
    CString m_viewName;
    bool m_loaded = false;
    bool m_active = false;
    bool m_refreshPending = false;
    CString m_pendingId;
    IdList m_pendingList;
    bool m_dragEnabled;
    bool m_raiseSelectionEvents = true;
    bool m_bulk = false;
    CellLayout m_cellLayout;
    std::map<CString, ORIGINAL> m_originals;
    std::map<IdKey, int, IdLess> m_cells; // image id -> cell id
    IdList m_pendingAdditions;
    bool m_pendingSelect = false;

    // Mouse state: the press, the zoom reference and the last point; the drag (0 none, 1 a press
    // may start drag and drop, 2 drag and drop running) with the pressed cell's rectangle; a click on
    // a selected cell waiting for the release; a click to swallow; the scale steps of a Shift-drag;
    // wheel deltas not yet turned into steps.
    enum DragState { DragNone = 0, DragMayStart = 1, DragRunning = 2 };
    struct DeferredClick {
        bool set = false;
        int index = -1;
        UINT flags = 0;
    };
    CPoint m_pressPoint;
    CPoint m_zoomPoint;
    CPoint m_lastPoint;
    int m_dragState = DragNone;
    CRect m_dragCell;
    CString m_pressedId;
    DeferredClick m_deferred;
    bool m_suppressClick = false;
    double m_zoomTotal = 0;
    int m_wheelRest = 0;

    // Chroma-key tool state: the view mode left for each view mode, the previews' zoom and
    // profiles, the bar's last values, the parameters clipboard, and the press being sampled.
    std::array<int, 4> m_previousViewModes{};
    std::map<CString, PreviewZoom, IdLess> m_previewZooms;
    std::map<CString, std::string, IdLess> m_previewProfiles;
    float m_autoForeground = 0;
    float m_autoBackground = 0;
    COLORREF m_spillColour = 0;
    std::string m_tmpProfile;
    ChromaKeyParameters m_keyerClipboard;
    Variant m_sample;
    CString m_sampleId;
    CRect m_sampleCell;
    bool m_sampleSent = false;
    bool m_sampling = false;
    bool m_repeating = false;
    // Panning with Alt: the image, the last point.
    CString m_panId;
    CPoint m_panPoint;
    bool m_panning = false;
    struct Marquee {
        bool active = false;
        bool ellipse = true;
        CPoint start;
        CPoint current;
    };
    Marquee m_marquee;
};
