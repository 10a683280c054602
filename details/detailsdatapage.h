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
#include "app/controls/gridctrl.h"
#include "details/detailsdataview.h"
#include "details/detailslevel.h"
#include "document/storagetypes.h"
#include "foundation/eventsource.h"
#include "model/objectid.h"

#include <QPointer>
#include <map>
#include <set>
#include <typeinfo>

class CTheDocument;
class Event;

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

// The event when it is exactly of type T: the pages tell a link event from its derived add and
// remove events.
template <class T> T *ExactEvent(Event &event)
{
    return typeid(event) == typeid(T) ? static_cast<T *>(&event) : nullptr;
}

class CDetailsDataPage : public CDetailsDataView::CPage, public EventSink {
public:
    enum : UINT {
        IDC_TABLE = 3019,
        IDB_IMAGES = 715,
        ID_COLUMNS = 32818,
        ID_SELECT_ALL = 57642,
    };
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
    // Appends a row for the object before the new-entry row, fills it and applies the search;
    // answers its number.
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
    const std::map<CString, int> &GetColumnMap() const { return m_columns; }

    // Cell fillers common to the pages; each does nothing when its column is not shown.
    void UpdateDetailCells(int row);
    void UpdateOrderCells(int row);
    void UpdatePaymentCells(int row);
    void UpdateCommentCell(int row);
    void UpdateAllOrderCells();
    void UpdateAllPaymentCells();
    // UpdateDetailCells of every data row while the "\timage" column is shown.
    void UpdateAllDetailCells();
    // Fills every cell of the row in the page's order.
    virtual void FillRow(int row) = 0;
    virtual void UpdateFolderCell(int row) = 0;
    virtual void UpdateNameCell(int) {}
    virtual void UpdateLabelCell(int) {}

    // Ends an open in-place edit of the grid (the edit stores its cell).
    void EndGridEdit();

    // Set while the page's own command adds or removes objects: add and remove events of the
    // page's kind are then left to the command.
    void SetOwnChange(bool on) { m_ownChange = on; }
    // While a drag from the page runs, removals found by events are deferred: the objects are
    // recorded and their rows stay.
    void SetDragging(bool on) { m_dragging = on; }
    bool IsOwnChange() const { return m_ownChange; }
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
    // The fields entered for the object while double entry is on (their cells alone show values);
    // null when every field shows.
    virtual const std::set<CString, IdLess> *EnteredFields(const CString &) const { return nullptr; }

    void setText(int row, const CString &key, const CString &text);
    void removeRow(const CString &objectId);
    void forgetRow(const CString &objectId, int row);
    void addRowOnce(const CString &objectId);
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

    std::map<CString, int> m_columns;
    std::map<CString, int, IdLess> m_rowIndex;
    bool m_rowIndexValid = false;
    bool m_ownChange = false;
    bool m_dragging = false;
    std::set<CString, IdLess> m_deferredRemovals;
};
