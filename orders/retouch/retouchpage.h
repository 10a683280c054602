#pragma once
// CRetouchPage: the "Retouch images" page of the orders view. A grid lists the job's open retouch
// requests (and the completed ones with "OrdersShowCompleted") grouped by order: a bold row per order
// followed by a row per request, the requests without an order first under "/%R+". An order with any
// request whose target is unresolved is left out whole. Below the grid a strip shows a cell per
// image of the selected rows' requests, per order, with its picture, flags and labels; clicking a
// cell marks it, and the marks outlive the strip. A line between grid and strip, dragged by the user,
// splits the page by weights kept in the settings. The commands complete the selected requests, edit or export the marked images and
// select all rows; the finds select the rows of the orders of a subject, family, customer or key.
#include "controls/grid/gridctrl.h"
#include "controls/widgets/ownercellctl.h"
#include "model/orders/order.h"
#include "orders/orderkeyindex.h"
#include "orders/ordersview.h"
#include "orders/retouch/retouchlayout.h"
#include "orders/retouch/retouchtable.h"
#include "platform/graphics/dc.h"

#include <QFont>
#include <QImage>
#include <QStringList>
#include <map>
#include <set>
#include <vector>

class CRetouchPage : public COrdersView::CPage, public EventSink, public COwnerCellCtlOwner {
public:
    static constexpr UINT IDC_GRID = 100;
    static constexpr UINT IDC_STRIP = 101;
    static constexpr UINT IDC_DIVIDER = 3624;
    static constexpr UINT ID_EXPORT_IMAGES = 33002;
    static constexpr UINT ID_EDIT_IMAGE = 33003;
    static constexpr UINT ID_RETOUCHING_COMPLETED = 34923;
    static constexpr UINT ID_EDIT_SELECT_ALL = 57642;
    // The strip redraws a retouched image's cell this long after the event.
    static constexpr UINT kRetouchedRedrawDelay = 250;

    explicit CRetouchPage(COrdersView *view);
    ~CRetouchPage() override;

    // The hidden page with its grid, the divider's place and the strip stacked at their creation
    // sizes, the layout over them and the sink on the application's and the document's events.
    // FALSE at once when a child cannot be made.
    BOOL Create(QWidget *parent, UINT id) override;
    // The request grid at `rect`: read-only whole rows, several at once, the two columns titled.
    BOOL CreateGrid(const CRect &rect);
    // Becoming active places the children.
    void OnActivate(bool active) override;
    RetouchLayout &GetLayout() { return m_layout; }
    CGridCtrl *GetGrid() const { return m_grid; }
    COwnerCellCtl *GetStrip() const { return m_strip; }
    const retouch::OrderTable &GetOrderTable() const { return m_orders; }
    const retouch::ImageMarks &GetImageMarks() const { return m_marks; }

    // Gathers the requests again and brings the rows into line; when they are exactly the same as
    // before, nothing changes (rows, order, selection). Only while a job is open.
    void Refresh();
    // Sorts the rows by the "OrdersSort" and "OrdersSortDescending" settings.
    void SortRows();
    // The request listed under the key in the order's data; a default record when there is none.
    CRetouchRequest FindRequest(const CString &orderKey, const CString &listKey) const;

    // Rebuilds the strip from the selected rows.
    void OnSelectionChanged();
    // The image ids in strip order for the order.
    IdList SortImages(const CString &orderKey, const IdList &imageIds);
    // Redraws, a little later, the first marked cell of the image.
    void OnImageRetouched(const CString &imageId);

    // Commands.
    void OnRetouchingCompleted();
    void OnEditImage();
    void OnExportImages();
    void OnSelectAll();
    // The image ids of the marked cells in cell order, an image as often as it is marked.
    IdList GetMarkedImages() const;

    // Finds over the order rows (folders are not offered).
    bool FindSubject(const CString &subjectId) override;
    bool FindFamily(const CString &familyId) override;
    bool FindCustomer(const CString &customerId) override;
    bool FindOrder(const CString &text) override;
    bool CanFindNext() override;
    bool CanFindPrevious() override;
    void FindNext() override;
    void FindPrevious() override;

    int OnEvent(EventSource *source, Event &event) override;

    // Strip cells, drawn off screen over the clip rectangle: the background by mark state; while a job
    // is open the frame, the picture and the labels. False when the picture was not drawn (in the
    // first pass one that is not cached yet).
    bool OwnerDrawCell(COwnerCellCtl *ctl, CDC *dc, int index, const CRect &cell, const CRect &clip, int pass) override;
    // Strip cells: a click toggles the cell's mark and stores it; a double click edits the marked
    // images.
    void OwnerCellClicked(COwnerCellCtl *ctl, UINT flags, int index) override;
    void OwnerCellDblClicked(COwnerCellCtl *ctl, int index) override;

protected:
    // The grid the page fills (a test may count what is written to it).
    virtual CGridCtrl *MakeGrid() { return new CGridCtrl; }
    // Whether an image editing program is set.
    virtual bool HasImageEditor() const;
    // Runs the editing program over the images through the document.
    virtual void EditImages(const IdList &imageIds);
    // Runs the export dialog in its list mode over the images.
    virtual void ExportImages(const IdList &imageIds);
    // A new size puts the line where the settings say and places the children.
    void OnSize(UINT type, int cx, int cy) override;
    // Only the splitter's drag feedback.
    void OnPaint() override;
    // Writes the pane settings.
    void OnDestroy() override;
    // The splitter's notification reaches the layout.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The picture of size class 4 fitted into `area`: a hatched letterbox, the picture cropped as
    // the document says, the match and retouched flags, the caption and a 3-D frame. False, nothing
    // drawn, without a picture (`fast`: without a cached one).
    bool DrawCellPicture(CDC &dc, const CRect &area, const CString &imageId, bool fast);
    // The pose box, then the package codes.
    void DrawCellLabels(CDC &dc, const CRect &area, const CString &imageId, const QStringList &codes);

private:
    struct SortContext;
    static int compareRows(int rowA, int rowB, LPARAM context);

    void onJobClose();
    // Texts of the rows.
    CString orderTitle(const COrder &order) const;
    CString orderCustomerText(const COrder &order) const;
    CString productText(const CRetouchRequest &request) const;
    int addOrderRow(const COrder &order, const CString &orderKey);
    int addRequestRow(const CString &orderKey, const CRetouchRequest &request);
    retouch::RowKey rowKey(int row) const;
    void fillImagePackages(const COrder &order, retouch::OrderRetouchData &data);
    void markCompletedRows();
    void preMarkImages();
    // The images of a request's target: the image itself, or the images of the object.
    IdList targetImages(const CObjectID &target);
    bool canUseImages();
    bool isWritableActive();

    void clearFindIndex();
    void rebuildFindIndex();
    std::vector<int> findOrdersByKey(const CString &text);
    bool selectMatches(std::vector<int> rows);
    std::vector<int> indexedRows(const std::map<CString, std::set<int>> &index, const CString &id);
    void showMatch();
    void clearMatches();
    // The flag at the bottom right of the picture frame by the flagged match of the image's object.
    void drawMatchFlag(CDC &dc, const CRect &frame, const CString &imageId, int width, int height);
    // The image's tag over a lightened strip near the bottom of the picture frame.
    void drawCaption(CDC &dc, const CRect &frame, const CString &imageId);

    QFont m_font;
    CFont m_captionFont, m_labelFont;
    std::vector<QImage> m_images;
    CGridCtrl *m_grid = nullptr;
    COwnerCellCtl *m_strip = nullptr;
    int m_orderRowHeight, m_requestRowHeight;
    retouch::OrderTable m_orders;
    retouch::ImageMarks m_marks;
    bool m_jobOpen = false;
    bool m_editing = false;
    RetouchLayout m_layout;

    // Find indexes over the order rows, stale after the rows change.
    std::map<CString, std::set<int>> m_subjectRows, m_familyRows, m_customerRows;
    OrderKeyIndex m_orderKeyRows;
    bool m_indexStale = true;
    std::vector<int> m_matches;
    int m_matchPosition = -1;
};
