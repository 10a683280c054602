#pragma once
// CGroupsListCtl: the job's groups as rows of a grid, each named after its folders, and in the
// multiple mode each group's versions as child rows under an expander. It tells its owner which
// groups or versions are selected and when a row is activated. The grid (control id 2720) fills the
// control; every data row carries a ROWDATA record that the control frees when the row goes.
#include "controls/grid/gridctrl.h"
#include "model/objectid.h"

#include <map>
#include <vector>

class CTheDocument;

// A group (version id 0: its base version) or one of its versions.
struct GroupVersionID {
    CString groupId;
    LONG versionId = 0;

    bool operator==(const GroupVersionID &o) const { return groupId == o.groupId && versionId == o.versionId; }
};
using GroupVersionIDs = std::vector<GroupVersionID>;

// What a host of the list hears; each call does nothing by default.
class CGroupsListCtlOwner {
public:
    virtual ~CGroupsListCtlOwner() = default;
    // The selection changed (multiple mode), hidden versions left out; also when it is empty.
    virtual void OnGroupsSelected(const GroupVersionIDs &selection);
    // The focus row changed (single mode).
    virtual void OnGroupSelected(const GroupVersionID &group);
    // The text of a row was double-clicked.
    virtual void OnGroupActivated();
};

// The group display names of one refresh, each asked of the document once.
class GroupDisplayNames {
public:
    explicit GroupDisplayNames(CTheDocument &document) : m_document(document) {}
    const CString &Of(const CString &groupId);

private:
    CTheDocument &m_document;
    std::map<CString, CString, IdLess> m_names;
};

class CGroupsListCtl : public ui::Wnd {
public:
    static constexpr UINT IDC_GRID = 2720;
    enum Mode : int { Multiple = 0, Single = 1 };

    // The record of a data row: the group and the version the row shows.
    struct ROWDATA {
        CString groupId;
        CString Code;
        CString Description;
        CString PageLayout;
        CString NameFormat;
        bool ExcludeOnline = false;
        LONG versionId = 0; // 0 on a group row
        LONG position = -1; // -1 on a group row, else the version's place in the group's order
    };

    // `owner` may be null; it must outlive the control.
    CGroupsListCtl(CGroupsListCtlOwner *owner, int mode);
    ~CGroupsListCtl() override;

    // Makes the control a child of `parent` (WS_BORDER frames the grid).
    bool Create(DWORD style, const CRect &rect, QWidget *parent, UINT id);

    // Rebuilds the rows from the document, keeping the rows that still stand for something with
    // their expander state; the owner hears the new selection when a selected row went.
    void Refresh(CTheDocument &document);
    // Focus on the group row of the id without telling the owner; false, and the owner hears the
    // current selection, when no row has the id.
    bool SelectGroup(const CString &groupId);
    // Deletes every row below the heading.
    void Clear();

    // Row order: a group's rows together (the group row first, its versions in their order),
    // groups by display name without regard to case, equal names by IdLess of the ids.
    static int CompareRows(const ROWDATA &a, const ROWDATA &b, GroupDisplayNames &names);

    CGridCtrl &Grid() { return m_grid; }
    // The record of a data row; null for the heading or a row outside the grid.
    const ROWDATA *RowData(int row) const;

protected:
    int OnCreate() override;
    void OnSize(UINT type, int cx, int cy) override;
    bool OnNotify(NMHDR &record, LRESULT &result) override;

private:
    ROWDATA *rowData(int row) const;
    void attach(int row, ROWDATA record);
    void freeRow(int row);
    void onDblClk(const NM_GRIDVIEW &record);
    void onExpandChanged(const NM_GRIDVIEW &record);
    void onSelChanged();

    CGroupsListCtlOwner *m_owner;
    int m_mode;
    bool m_suppress = false;
    CGridCtrl m_grid;
};
