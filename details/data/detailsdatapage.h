#pragma once
// CDetailsDataPage: what the three data pages of the details data view share. A page is one grid
// (control 3019) with a row per job object of its kind and a column per special column or detail
// field; it keeps no job data of its own: every row is filled from the document and the page's
// event sink keeps the rows current.
//
// Rows: row 0 is the header, column 0 the row numbers. A data row's row data is the object's id as
// a text VARIANT; a row without an object (the header, the new-entry row) has empty data. Rows that
// do not match the search text are hidden by the height 0; the search sweep runs over posted steps,
// a new text dropping the pending ones.
// Columns: special columns are keyed by a tab and a word ("\tfolder", "\tkey", ...), detail-field
// columns by the field's id; BuildColumns places the columns of the options' column list at 1, 2,
// 3, ... in list order and drops the rest.
#include "controls/grid/gridctrl.h"
#include "details/data/detailsdataview.h"
#include "details/data/detailslevel.h"
#include "document/storagetypes.h"
#include "foundation/events/eventsource.h"
#include "model/objectid.h"

#include <QPointer>
#include <functional>
#include <vector>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

class CTheDocument;
class COrderCodeDlg;
class Event;
struct CCustomer;
class QMimeData;

// The keys of the special columns: a tab and a word, apart from every field id.
namespace DetailsColumnKey {
constexpr const char16_t *Folder = u"\tfolder";
constexpr const char16_t *Image = u"\timage";
constexpr const char16_t *Key = u"\tkey";
constexpr const char16_t *Name = u"\tname";
constexpr const char16_t *Label = u"\tlabel";
constexpr const char16_t *Tags = u"\ttags";
constexpr const char16_t *SortOrder = u"\tsort-order";
constexpr const char16_t *Order = u"\torder";
constexpr const char16_t *CostPaid = u"\tcost-paid";
constexpr const char16_t *Comment = u"\tcomment";
constexpr const char16_t *Online = u"\tonline";
constexpr const char16_t *Dravik = u"\tdravik";
} // namespace DetailsColumnKey

class CDetailsDataPage : public CDetailsDataView::CPage, public EventSink {
public:
    enum : UINT {
        IDC_TABLE = 3019,
        IDB_IMAGES = 715,
        ID_COLUMNS = 32818,
        ID_SELECT_ALL = 57642,
        ID_EDIT_COPY = 57634,
        ID_EDIT_CUT = 57635,
        ID_EDIT_PASTE = 57637,
        ID_DELETE = 32811,
        ID_DELETE_ALSO_IMAGES = 34007,
        ID_DUPLICATE = 34008,
        ID_DUPLICATE_ALSO_IMAGES = 34009,
        ID_ADD_ORDER = 35285,
        ID_REMOVE_ORDER = 34006,
        ID_MARK_PAID = 34404,
        ID_MARK_UNPAID = 34405,
        ID_PAYMENT_COMMENT = 34406,
        ID_ASSUME_PAID = 34402,
        ID_ASSUME_UNPAID = 34403,
    };
    // The grid's cut, copy and paste of the focus cell's text: copy gives the text with CR LF line
    // breaks; cut and paste store the cell as a typed edit does.
    class Clipboard : public CGridCtrl::CClipboardOps {
    public:
        explicit Clipboard(CDetailsDataPage &page) : m_page(page) {}
        void Cut(CGridCtrl &grid) override;
        void Copy(CGridCtrl &grid) override;
        void Paste(CGridCtrl &grid) override;
        bool UpdateCopy(CGridCtrl &grid) override;
        bool UpdateCut(CGridCtrl &grid) override;
        bool UpdatePaste(CGridCtrl &grid) override;

    private:
        CDetailsDataPage &m_page;
    };
    // Runs a drag of the page's block (mime type, bytes) with the allowed actions; answers the action
    // the drop took (IgnoreAction: no drop). Tests put their own in.
    using DragRunner = std::function<Qt::DropAction(QWidget *source, QMimeData *data, Qt::DropActions actions)>;
    static DragRunner SetDragRunner(DragRunner runner);
    // Runs the order-code dialog modally; true on OK, with the order code (package part, then
    // options) and the customer entered in it. Tests put their own in.
    using OrderCodeRunner = std::function<bool(COrderCodeDlg &dialog, CString &code, CCustomer &customer)>;
    static OrderCodeRunner SetOrderCodeRunner(OrderCodeRunner runner);
    // Images of the image list.
    enum Image { ImageNone = -1, ImageDiamond = 0, ImageCross = 1, ImageLink = 2, ImageDot = 7 };
    // Style flags of AddSpecialColumn.
    enum : int { StyleItalic = 1, StyleReadOnly = 2, StyleNoTieBreak = 4 };
    // Column kinds of AddSpecialColumn.
    enum ColumnKind { KindText = 0, KindInteger = 1, KindReal = 2, KindDate = 3, KindCheckBox = 4, KindGraphic = 5 };

    // The page of tab `tab` (0 subjects, 1 families, 2 folders) over `document`.
    static CDetailsDataPage *Make(int tab, CTheDocument *document);

    ~CDetailsDataPage() override;

    bool Create(CDetailsDataView *view, UINT id) override;
    void ShowNothing() override;
    void SelectObject(const CString &objectId) override;
    void SetSearchText(const CString &text) override;

    DetailsLevel GetLevel() const { return m_level; }
    // The object type code of the page's rows (subjects 2, families 4, folders 1).
    DWORD GetObjectType() const;
    CGridCtrl &Grid() const { return *m_grid; }
    CTheDocument *GetDocument() const { return m_document; }

    // The ids the source lists, in the document's order.
    virtual IdList GetSourceObjects();
    // Rebuilds every data row from the source.
    void ReloadRows();
    // Appends a row for the object before the new-entry row, fills it, numbers it and applies the
    // search; answers its number.
    int AddRow(const CString &objectId);
    // The row of the object (the later one for an object listed twice), or -1.
    int FindRow(const CString &objectId);
    void InvalidateRowIndex();
    // Writes the row numbers from `firstRow` down and fits column 0.
    void RenumberRows(int firstRow);
    bool RowMatchesSearch(int row) const;
    // The object of a row; empty for a row without one.
    CString GetRowObject(int row) const;
    // The ids of the selected data rows in row order.
    IdList GetSelectedObjectIds() const;

    // (Re)builds the columns from the options' column list and the level's field definitions.
    void BuildColumns();
    void AddFieldColumn(int position, const CString &fieldId);
    void AddSpecialColumn(int column, const CString &title, int style, int kind);
    void SwapColumns(int a, int b);
    void TrimColumns(int count);
    // The index of the column keyed `key`; -1 when it is not shown.
    int GetColumn(const CString &key) const;
    // The same for a key of DetailsColumnKey, found without making a text of it.
    int GetColumn(const char16_t *key) const;
    const std::map<CString, int> &GetColumnMap() const { return m_columns; }

    // Cell fillers common to the pages; each does nothing when its column is not shown.
    void UpdateDetailCells(int row);
    void UpdateOrderCells(int row);
    void UpdatePaymentCells(int row);
    void UpdateCommentCell(int row);
    void UpdateAllOrderCells();
    void UpdateAllPaymentCells();
    // UpdatePaymentCells of every selected row, in row order.
    void UpdateSelectedPaymentCells();
    // A scanned order code for the selected objects while the view and the page are active:
    // "$" sets the pre-order defaults, an empty code deletes their pre-orders, another is entered
    // under the page's customer (scannedordercode.h). The order-change events refresh the rows.
    void ApplyScannedOrderCode(const CString &code);
    // UpdateDetailCells of every data row while the "\timage" column is shown.
    void UpdateAllDetailCells();
    // Fills every cell of the row in the page's order.
    virtual void FillRow(int row) = 0;
    virtual void UpdateFolderCell(int row) = 0;
    virtual void UpdateNameCell(int) {}
    virtual void UpdateLabelCell(int) {}
    virtual void UpdateTagsCell(int) {}

    // Ends an open in-place edit of the grid (the edit stores its cell).
    void EndGridEdit();

    // Editing. A graphic field's cell opens the graphic dialog instead of an editor.
    void OnBeginLabelEdit(int row, int col);
    // Stores a cell the grid marked modified: by its column's key, after the typed-value check of
    // detail fields (refused text shows the stored value again); the new-entry row makes its object
    // first.
    void OnEndLabelEdit(int row, int col);
    // Stores the name cell of a family or folder, or a marked detail-field cell (empty text: no
    // value).
    void StoreDetailCell(int row, int col);
    // The indexes of the detail-field columns, in the order of their keys.
    std::vector<int> GetDetailColumns() const;
    // The text of a graphic cell for the file the graphic came from.
    static CString GraphicDisplayText(const CString &path);

    // The selected objects leave the job, their folder or their family, after the question of the
    // page and source; where the page has nothing to ask, nothing happens.
    void DeleteSelectedObjects();
    // Deletes the selected rows that hold an object.
    void RemoveSelectedRows();
    // Adds a copy of each selected object (home folder, parent or set, details) and selects them.
    void OnDuplicate();
    // The page's drag block of the selected objects.
    QByteArray DragBytes() const;
    // The mime type of the page's drag block.
    QString DragFormat() const;
    // Drags the selected objects out of the page (nothing without any).
    void OnBeginDrag();

    // Commands on the selection and on every object of the page's kind. Document errors pass to the
    // caller; the objects handled before stay changed.
    // Each selected object's retouching mark turned over by its own state.
    void OnRetouching();
    // While a folder is listed (else nothing): it becomes the home folder of each selected family or
    // subject, the previous home kept as an ordinary membership.
    void OnSetHomeFolder();
    // After the change case dialog's OK: the chosen text field of every object of the page's kind
    // rewritten in the chosen case (upper, lower, name), one value per object.
    void OnChangeCase();
    // A new random key for every object of the page's kind that has none.
    void OnUniqueKeys();
    // The key of the one selected object on the clipboard as text; nothing unless exactly one row
    // is selected and it holds an object.
    void OnCopyKey();

    // Set while the page's own command adds or removes objects, or changes payments: add and remove
    // events of the page's kind, and payment events, are then left to the command.
    void SetOwnChange(bool on) { m_ownChange = on; }
    // While a drag from the page runs, removals found by events are deferred: the objects are
    // recorded and their rows stay.
    void SetDragging(bool on) { m_dragging = on; }
    bool IsOwnChange() const { return m_ownChange; }
    // Sets the own-change flag for its lifetime; it is cleared on every way out, an error's too.
    class OwnChangeGuard {
    public:
        explicit OwnChangeGuard(CDetailsDataPage &page) : m_page(page) { m_page.SetOwnChange(true); }
        ~OwnChangeGuard() { m_page.SetOwnChange(false); }
        OwnChangeGuard(const OwnChangeGuard &) = delete;
        OwnChangeGuard &operator=(const OwnChangeGuard &) = delete;

    private:
        CDetailsDataPage &m_page;
    };
    const std::set<CString, IdLess> &GetDeferredRemovals() const { return m_deferredRemovals; }

    int OnEvent(EventSource *source, Event &event) override;

    // Picture metrics from the dialog base units.
    static int RowNumberColumnWidth();
    static int HeaderRowHeight();

protected:
    CDetailsDataPage(DetailsLevel level, CTheDocument *document);

    void Reload() override { ReloadRows(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnDestroy() override;

    // The list kind of the sort-order column.
    static constexpr int kSortOrderKind = 13;
    // The page's special column of list kind `kind`: its key, title and style; false for a kind the
    // page does not have.
    struct Special {
        const char16_t *key;
        CString title;
        int style;
        int kind;
    };
    virtual bool GetSpecialColumn(int kind, Special &special) const;
    // Whether a new object of the page's kind belongs to the source (add events).
    virtual bool BelongsToSource(const CString &objectId) = 0;
    // Whether the new-entry row shows for the current source (not 0).
    virtual bool ShowsNewRow() const { return true; }
    // Steps before the rows are deleted in a reload.
    virtual void BeforeReload() {}
    // The reactions only one page has, tested where the common order gives them room; true when
    // the event was one of them.
    virtual bool OnPageKindEvent(Event &event);
    virtual bool OnLaterPageEvent(Event &event);
    virtual void OnJobClosing() {}
    // Makes the object of a new-entry row whose "\tname" cell holds `name`; answers its id.
    virtual CString CreateObject(const CString &name) = 0;
    // Stores the page's own special cells (name, tags, label, sort order) of the object `id`; false
    // for a column the page leaves to the common store.
    virtual bool StorePageCell(int row, const CString &key, const CString &id) = 0;
    // The question and the change of DeleteSelectedObjects for the page's source; false where the
    // page has none.
    struct Deletion {
        UINT question;
        std::function<void(const CString &)> apply;
        bool ownChange;
    };
    virtual bool GetDeletion(Deletion &deletion) = 0;
    // Adds a copy of the object; answers the copy's id.
    virtual CString DuplicateObject(const CString &id) = 0;
    // The fields entered for the object while double entry is on (their cells alone show values);
    // null when every field shows.
    virtual const std::set<CString, IdLess> *EnteredFields(const CString &) const { return nullptr; }
    // Takes the typed value of a detail-field cell in place of the common store (double entry);
    // false when the common store is to write it.
    virtual bool StoreEnteredValue(int, int, const CString &, const CString &, const Variant &) { return false; }

    void setText(int row, const char16_t *key, const CString &text);
    // The key of column `col`; empty when the column has none.
    CString columnKey(int col) const;
    CString objectKey(const CString &objectId);
    void removeRow(const CString &objectId);
    void deleteNumberedRow(int row);
    int numberCellWidth(int row);
    void forgetRow(const CString &objectId);
    // Records the object's row, added after every row the index holds, while the index is valid.
    void indexRow(const CString &objectId, int row);
    void addRowOnce(const CString &objectId);
    // Gives a new row its object and fills it; the row is hidden when it does not match the search.
    void fillAddedRow(int row, const CString &objectId);
    // After the object's home folder (a folder's parent) changed: while the unallocated objects (the
    // top-level folders) show, its row comes or goes as it has one; its folder cell is filled again.
    void followHomeFolder(const CString &objectId);
    bool barcodeActive() const;

    CTheDocument *m_document;
    DetailsLevel m_level;
    CDetailsDataView *m_view = nullptr;
    CGridCtrl *m_grid = nullptr;
    GridImageList m_images;
    CDetailsFields m_fields;

private:
    // FillRow of a row whose object is known: its fillers take the object from here instead of
    // reading the row data again.
    void fillRow(int row, const CString &objectId);
    void initialiseTable();
    void closeTable();
    void searchStep(int row);
    void onSelectionChanged();
    void endBracket();
    void reapplySort();
    void updateAllFolderCells();
    void afterFolderRemoved();
    void applyScannedRetouch(const CString &text);
    void applyScannedDetails(const CString &text);
    void runColumnsCommand();
    void placeField(const CDetailsField &field, int &position, std::set<CString, IdLess> &placed);
    int dataRowEnd() const;
    // The notices and commands of editing, the clipboard, delete, duplicate and drag.
    void registerEditing();
    // The order and payment commands; the scanned order code and another window's payment change.
    void registerOrders();
    bool onOrderEvent(Event &event);
    // Stores an edited "\tcost-paid" or "\tcomment" cell; false for another column.
    bool storePaymentCell(int row, int col, const CString &key, const CString &id);
    void OnAddOrder();
    void OnRemoveOrder();
    void OnMarkPaid();
    void OnMarkUnpaid();
    void setSelectedPaidState(bool paid);
    void OnPaymentComment();
    bool canEnterPaymentComment() const;
    // The commands of retouching, home folder, change case, unique keys and copy key.
    void registerTools();
    CString createRowObject(int row, int col);
    bool refuseTypedText(int row, int col, const CString &key);
    void editGraphic(int row, int col);
    void deleteRows(std::vector<int> rows);
    void removeObjectRows(const IdList &ids);
    void endDrag();

    // The detail-field columns in the IdLess order of their field ids, as detail values are held,
    // with whether their field is graphic; made again after the columns or the fields change, so
    // that a row's fill looks no field up.
    struct DetailColumn {
        CString fieldId;
        IdRank rank;
        int column;
        bool graphic;
    };
    const std::vector<DetailColumn> &detailColumns();
    // Forgets what was worked out from the columns: called whenever the column keys or places change.
    void columnsChanged();

    // The row fillRow fills and its object; row -1 outside it.
    struct FillingRow {
        int row = -1;
        CString objectId;
    } m_fillingRow;
    std::map<CString, int> m_columns;
    std::optional<std::vector<DetailColumn>> m_detailColumns;
    // The special columns GetColumn found since the columns last changed, by the key constant's
    // address (-1: not shown).
    mutable std::vector<std::pair<const char16_t *, int>> m_specialColumns;
    // The number cell measured last: its text's length, its font and its width.
    struct NumberFit {
        int length = -1;
        LOGFONT font{};
        int width = 0;
    } m_numberFit;
    // The row index: each object's row as it was numbered when indexed, and those numbers of the
    // indexed rows deleted since, in order. A row's number now is its indexed number less the
    // deleted rows above it, so a deletion keeps the index current without renumbering it.
    std::unordered_map<IdKey, int, IdHash, IdEqual> m_rowIndex;
    std::vector<int> m_deletedRows;
    bool m_rowIndexValid = false;
    bool m_ownChange = false;
    bool m_dragging = false;
    std::set<CString, IdLess> m_deferredRemovals;
};
