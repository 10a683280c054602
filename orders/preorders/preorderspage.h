#pragma once
// CPreOrdersPage: the "View/change paper orders" page of the orders view. A tree of the job's
// pre-order sets ("[default]" first: the pre-orders without a set) beside a grid of every subject,
// family and folder with pre-orders in the selected set: key, name, order text, price with a paid
// check, and payment comment. Pre-orders are added by order code (the order-code dialog or a scanned
// code), removed, marked paid or unpaid and commented; sets are made, renamed by editing their label
// and deleted. All job data is read and changed through the document.
#include "controls/grid/gridctrl.h"
#include "controls/widgets/splitter.h"
#include "model/objectid.h"
#include "orders/ordersview.h"
#include "orders/panesplit.h"

#include <QFont>
#include <QIcon>
#include <map>
#include <vector>

class CMyTreeCtrl;
class COrderCodeDlg;
class QTreeWidgetItem;

class CPreOrdersPage : public COrdersView::CPage, public EventSink {
public:
    static constexpr UINT IDC_TREE = 3405;
    static constexpr UINT IDC_GRID = 3406;
    static constexpr UINT IDC_BAR = 3624;

    static constexpr UINT ID_EDIT_DELETE = 32811;
    static constexpr UINT ID_ADD_ORDER = 35285;
    static constexpr UINT ID_REMOVE_ORDER = 34006;
    static constexpr UINT ID_MARK_PAID = 34404;
    static constexpr UINT ID_MARK_UNPAID = 34405;
    static constexpr UINT ID_ENTER_COMMENT = 34406;
    static constexpr UINT ID_ASSUME_PAID = 34402;
    static constexpr UINT ID_ASSUME_UNPAID = 34403;
    static constexpr UINT ID_PROCESS_RAW_ORDERS = 34407;
    static constexpr UINT ID_NEW_ORDER_SET = 35407;
    static constexpr UINT ID_RENAME_ORDER_SET = 35408;
    static constexpr UINT ID_REMOVE_ORDER_SET = 35409;
    static constexpr UINT ID_EDIT_SELECT_ALL = 57642;

    // Settings of the panes: the tree (pane 1) and the grid (pane 2).
    static constexpr const char16_t *kSettingsSection = u"Orders Frame\\Pre-Orders";
    static constexpr const char16_t *kExtentWord = u"Width";
    // A pane's default and smallest width, in horizontal dialog units.
    static constexpr int kMinPaneWidth = 50;
    // Posted by the splitter when the line was moved.
    static constexpr UINT kSplitterMessage = WM_USER + 1;

    // Grid columns.
    static constexpr int kKeyColumn = 1;
    static constexpr int kNameColumn = 2;
    static constexpr int kOrderColumn = 3;
    static constexpr int kCostColumn = 4;
    static constexpr int kCommentColumn = 5;

    explicit CPreOrdersPage(COrdersView *view);
    ~CPreOrdersPage() override;

    // The hidden page with its tree, bar and grid, the pane settings read and the sinks attached.
    BOOL Create(QWidget *parent, UINT id) override;
    CGridCtrl *GetGrid() const { return m_grid; }
    CMyTreeCtrl *GetTree() const { return m_tree; }
    const PaneSplitSettings &GetPanes() const { return m_panes; }
    CSplitter &GetSplitter() { return m_splitter; }

    // The set whose rows the grid shows (empty: "[default]"), and whether any set is selected.
    const CString &GetCurrentSet() const { return m_currentSet; }
    bool HasCurrentSet() const { return m_showingSet; }
    // The tree item of a set (empty: "[default]"); null when the tree has none.
    QTreeWidgetItem *GetSetItem(const CString &setId) const;
    // The set of a tree item; false for an item that is none of the page's.
    bool GetItemSet(QTreeWidgetItem *item, CString &setId) const;
    // The object a grid row shows (type 0 for the header).
    CObjectID GetRowObject(int row) const;
    // The row of an object; -1 when it has none (the row map rebuilt when stale).
    int FindRow(const CObjectID &object);

    // Selects the object's row; without one the object waits to be selected when its row is added.
    // False when the row is already the focus row.
    bool FindSubject(const CString &subjectId) override;
    bool FindFamily(const CString &familyId) override;
    bool FindFolder(const CString &folderId) override;

    // Ends a label edit of a tree item with `text` (null: cancelled), as the tree reports it.
    bool OnEndLabelEdit(QTreeWidgetItem *item, const CString *text);
    // The delete question and, on Yes, the set deleted (never "[default]").
    void DeleteSetItem(QTreeWidgetItem *item);

    // Commands.
    void OnDeletePreOrders();
    void OnAddOrder();
    void OnMarkPaid(bool paid);
    void OnEnterComment();
    void OnNewOrderSet();

    // The line between the panes dragged to `position`: the panes laid out again by the new split.
    void MoveSplit(int position);
    // The layout as made, in pixels: two panes of the default width.
    static PaneSplitGeometry Geometry();

    int OnEvent(EventSource *source, Event &event) override;

protected:
    // The grid the page fills (a test may count what is written to it).
    virtual CGridCtrl *MakeGrid() { return new CGridCtrl; }
    // Runs the order-code dialog; true with its order code when it ended with OK.
    virtual bool RunOrderCodeDialog(COrderCodeDlg &dialog, CString &code);
    void OnActivate(bool active) override;
    void OnDestroy() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void registerCommands();

    // Tree.
    QTreeWidgetItem *insertTreeItem(const CString &text, size_t image, bool first);
    void removeSetItem(const CString &setId);
    void rebuildTree();
    void clearTree();
    QTreeWidgetItem *addSetItem(const CString &setId);
    void onTreeSelectionChanged();
    bool onTreeKey(int key);
    bool canRemoveSet() const;

    // Grid.
    void showSet(const CString &setId);
    void clearGrid();
    int addRow(const CObjectID &object);
    void fillRow(int row, const CObjectID &object);
    void refreshOrderCells(int row, const CObjectID &object);
    void refreshNameCell(int row, const CObjectID &object);
    // The name cell of the object's row, when it has one.
    void refreshName(const CObjectID &object);
    void removeRow(const CObjectID &object);
    // The row of the object, added when missing.
    int ensureRow(const CObjectID &object);
    bool selectObject(const CObjectID &object);
    // The object's row selected, added first when missing (while a set shows).
    void selectAdding(const CObjectID &object);
    std::vector<int> selectedRows() const;
    std::vector<CObjectID> selectedObjects() const;
    void onGridSelectionChanged();
    void onCellEdited(int row, int col);
    bool activeWithSelection() const;

    // Barcodes and document events.
    void onScannedOrder(const CString &code);
    void onScannedRetouch(const CString &code);
    void onScannedSubject(const CString &code);
    void onScannedKey(const CString &code);
    void onObjectOrderChange(const CObjectID &object, const CString &setId);
    void onSetAdded(const CString &setId);
    void onJobClose();

    void layOut();

    QFont m_font;
    GridImageList m_rowImages;
    std::vector<QIcon> m_treeImages;
    CMyTreeCtrl *m_tree = nullptr;
    QWidget *m_bar = nullptr;
    CGridCtrl *m_grid = nullptr;
    PaneSplitSettings m_panes;
    CSplitter m_splitter;

    std::map<CString, QTreeWidgetItem *> m_setItems;
    std::map<QTreeWidgetItem *, CString> m_itemSets;
    QTreeWidgetItem *m_defaultItem = nullptr;
    CString m_currentSet;
    bool m_showingSet = false;

    std::map<CObjectID, int, CObjectIDLess> m_rows;
    bool m_rowsStale = true;
    CObjectID m_pendingSelection;

    bool m_loaded = false;
    bool m_creatingByCommand = false;
    bool m_creatingByLabel = false;
    bool m_closing = false;
};
