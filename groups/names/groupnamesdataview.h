#pragma once
// CGroupNamesDataView: the names pane of the Names mode. It edits the rows of one group in a working
// copy through two grids (rows, and the places of the current row), a find box with its Via list
// and pick list, and barcode scans. Every completed edit is written to the document at once, so the
// job is modified before any question about saving it comes.
#include "app/active.h"
#include "document/documentuser.h"
#include "groups/names/groupnamesfinddata.h"
#include "groups/names/groupnameslayout.h"
#include "groups/names/groupnamesworkingcopy.h"
#include "platform/ui/window/formview.h"

#include <memory>

class CGridCtrl;
class CMenuList;
class CPickList;
class QLineEdit;

class CGroupNamesDataView : public ui::FormView, public CTheDocumentUser, public CActive {
public:
    enum : UINT {
        IDD = 593,
        IDC_ROWS = 3094,
        IDC_NAMES = 3095,
        IDC_FIND = 3096,
        IDC_ADD_BOX = 3097,
        IDC_VIA = 3098,
        IDC_PICK = 3099,
        IDC_AUTO_COPY = 4139,
    };
    enum : UINT {
        ID_INSERT_POSITION = 33801,
        ID_DELETE_POSITIONS = 33802,
        ID_EMPTY_POSITIONS = 33803,
        ID_REMOVE_ROW = 33804,
        ID_MOVE_NAME_UP = 33807,
        ID_MOVE_NAME_DOWN = 33808,
        ID_MOVE_ROW_UP = 33809,
        ID_MOVE_ROW_DOWN = 33810,
        ID_FILL_WITH_MISSING = 33813,
    };
    // The wait before the beep that answers a scan that found nothing.
    static constexpr int kScanBeepDelayMs = 200;

    explicit CGroupNamesDataView(CTheDocument *document, QWidget *parent = nullptr);
    ~CGroupNamesDataView() override;

    // Commits the shown group, then shows `groupId` (empty: none).
    void SetGroup(const CString &groupId);
    const CString &GetGroup() const { return m_groupId; }
    // Closes open cell editors and writes the working copy when it was changed.
    void CommitChanges();
    // Empties and disables everything and forgets the group.
    void ResetView();
    // Places the subject at the current names line (appending on the new-entry line).
    void AssignSubject(const CString &subjectId);

    int OnEvent(EventSource *source, Event &event) override;

    const CGroupNamesWorkingCopy &WorkingCopy() const { return m_copy; }
    CGridCtrl &RowsGrid() const { return *m_rows; }
    CGridCtrl &NamesGrid() const { return *m_names; }
    CPickList &PickList() const { return *m_pick; }
    CMenuList &ViaList() const { return *m_via; }
    QLineEdit &FindEdit() const { return *m_find; }
    bool IsTooSmall() const { return m_tooSmall; }

protected:
    void OnInitialUpdate() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnPaint() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The names grid's column of the names.
    static constexpr int kNameColumn = 1;

    void setUpGrids();
    void loadGroup();
    void onRowSelected();
    void onRowEdited(int line, int column);
    void onNameEdited(int line, int column);
    void fillViaList();
    // Takes the Via choice; its find indexes are built when a find text next needs them.
    void resetFindData();
    // The subject lists and find indexes are out of date: the find is done again on fresh ones.
    void refreshSubjects();
    void buildFindData();
    void updateFindResults();
    void assignPicked();
    void onScan(const CString &subjectId);
    void onAutoCopyClicked();
    // Writes the copy when modified, without touching open editors (an edit has just ended).
    void store();

    void showRowLine(UINT row);
    void showNameLine(UINT position);
    // Shows the place at its line of the names grid.
    void showPlace(UINT position, const CGroupNames::POSITION &place, CTheDocument &document);
    void showNames();
    void showCount(UINT row);
    void redrawSubject(const CString &subjectId);
    void enableFind(bool enable);
    void focusName(int line);
    // The current row (its index), or -1 when the rows grid's current line is no row.
    int currentRow() const;
    std::vector<int> selectedNameLines() const;

    void onInsertPosition();
    void onDeletePositions();
    void onEmptyPositions();
    void onRemoveRow();
    void moveName(bool up);
    void moveRow(bool up);
    void onFillRowWithMissing();
    void registerCommands();

    CGroupNamesWorkingCopy m_copy;
    CGroupNamesFindData m_findData;
    std::vector<CString> m_pickIds;
    CString m_viaFieldName;
    // The subject lists and find indexes are built on the first find after a load or a change of
    // the job's subjects or of the Via choice: picking groups costs no index.
    bool m_findDataStale = true;
    CString m_groupId;
    CString m_folderId;
    bool m_saving = false;
    bool m_tooSmall = true;
    bool m_autoCopy = false;
    GroupNamesLayout m_layout;
    CGridCtrl *m_rows = nullptr;
    CGridCtrl *m_names = nullptr;
    CPickList *m_pick = nullptr;
    CMenuList *m_via = nullptr;
    QLineEdit *m_find = nullptr;
};
