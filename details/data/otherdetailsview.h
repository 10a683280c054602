#pragma once
// COtherDetailsView: the bottom-left pane of details mode, a two-column grid of the details of the
// object the tree chose: the job, a folder or a family. Rows: the key (read-only), the tags as tag
// text, for folders the online exclusion (edited through its dialog), then one row per detail field
// of the object's level. An edited row is stored through the document at once; an emptied value
// removes the field. Typed text the field's type cannot read is refused and nothing is stored.
#include "document/documentuser.h"
#include "model/details/detailsfields.h"
#include "model/graphics/graphicvalue.h"
#include "platform/ui/window/view.h"
#include "platform/com/variant.h"

class CGridCtrl;

// How the view runs its two dialogs (the folder exclusion and the graphic); tests put doubles in.
class COtherDetailsDialogs {
public:
    virtual ~COtherDetailsDialogs() = default;
    // The folder-exclusion dialog on `flags`: true, with the new flags, after OK.
    virtual bool EditFolderExcludeOnline(QWidget *parent, DWORD &flags);
    // The graphic dialog on `graphic`: true after OK, with `empty` set when it holds no picture,
    // else its value and the file it came from.
    virtual bool EditGraphic(QWidget *parent, const CGraphicFile &graphic, bool &empty, CGraphicValue &value,
                             CString &path);
};
// Installs the dialogs the views use (null: the real ones); answers those it replaces.
COtherDetailsDialogs *SetOtherDetailsDialogs(COtherDetailsDialogs *dialogs);
// The dialogs installed, or the real ones.
COtherDetailsDialogs &OtherDetailsDialogs();

// A graphic cell edited through the installed graphic dialog: the graphic whose key the cell holds
// (`held`) is offered; an emptied one is removed from the job, a new one added. Answers what changed.
struct GraphicCellChange {
    enum Kind { None, Removed, Added } kind = None;
    CString key;  // the added graphic's key
    CString path; // the file it came from
};
GraphicCellChange EditGraphicCell(QWidget *parent, CTheDocument *document, const Variant &held);

class COtherDetailsView : public ui::View, public CTheDocumentUser {
public:
    static constexpr UINT IDC_GRID = 2710;
    enum Mode { ModeNothing = 0, ModeJob = 1, ModeFolder = 2, ModeFamily = 3 };
    // The grid's columns: the marker column, the labels and the values.
    static constexpr int kLabelColumn = 1;
    static constexpr int kValueColumn = 2;

    explicit COtherDetailsView(CTheDocument *document, QWidget *parent = nullptr);
    ~COtherDetailsView() override;

    void ShowJob();
    void ShowFolder(const CString &folderId);
    void ShowFamily(const CString &familyId);
    void Clear();
    // Shows the current object again; nothing while nothing is shown.
    void Refresh();

    // Stores the row's value for the object shown (see the class comment).
    void SaveRow(int row);

    int OnEvent(EventSource *source, Event &event) override;

    CGridCtrl &Grid() const { return *m_grid; }
    Mode GetMode() const { return m_mode; }
    int KeyRow() const { return m_keyRow; }
    int TagsRow() const { return m_tagsRow; }
    int OnlineRow() const { return m_onlineRow; }
    int FirstFieldRow() const { return m_firstFieldRow; }
    // The cell type of a field of type `fieldType` (a DetailValueType).
    static int CellTypeOf(int fieldType);

protected:
    void OnSize(UINT type, int cx, int cy) override;

private:
    void fillRows(const CString &key, const CDetailsFields *fields, const CDetailsValues &values, const TagSet &tags,
                  bool showOnline, const CString &onlineText);
    int appendLabelRow(const char *label);
    CDetailsValues currentValues() const;
    void storeValues(const CDetailsValues &values);
    void onBeginEdit(int row, int col);
    void onEndEdit(int row, int col);
    void editOnline();
    void editGraphic(int row);
    // The field of a field row; null for other rows.
    const CDetailsField *fieldOf(int row) const;

    CGridCtrl *m_grid = nullptr;
    Mode m_mode = ModeNothing;
    CString m_folderId;
    CString m_familyId;
    int m_keyRow = -1;
    int m_tagsRow = -1;
    int m_onlineRow = -1;
    int m_firstFieldRow = -1;
    CDetailsFields m_fields;
};
