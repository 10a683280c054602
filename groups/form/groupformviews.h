#pragma once
// The two panes of the form pages mode: the list of the job's groups and versions (left) and the
// previews of the selected items (right), one cell per item.
#include "controls/widgets/ownercellctl.h"
#include "document/documentuser.h"
#include "groups/groupslistview.h"

class CGroupFormFrame;
class CTheDocument;

// The groups list in multiple mode; its reports become the frame's selection.
class CGroupFormListView : public CGroupsListView {
public:
    CGroupFormListView(CGroupFormFrame &frame, CTheDocument *document);

    void OnGroupsSelected(const GroupVersionIDs &selection) override;
    // A double click runs the set-details command.
    void OnGroupActivated() override;
    // Own map, then the document's.
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override;

private:
    CGroupFormFrame &m_frame;
};

// The preview cells: the group page of each selected item, or its group's photograph, captioned.
class CGroupFormImagesView : public ui::Wnd, public COwnerCellCtlOwner, public CTheDocumentUser {
public:
    // Repaint delay after the job's designs changed.
    static constexpr UINT kDesignsRepaintMs = 250;

    explicit CGroupFormImagesView(CTheDocument *document);

    void SetSelection(const GroupVersionIDs &selection);
    COwnerCellCtl &Cells() { return m_cells; }

    int OnEvent(EventSource *source, Event &event) override;
    // Draws into an off-screen buffer of the cell; a drawing error leaves the cell as far as drawn.
    bool OwnerDrawCell(COwnerCellCtl *ctl, CDC *dc, int index, const CRect &cell, const CRect &clip, int pass) override;
    void OwnerCellLButtonDown(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point) override;
    void OwnerCellLButtonDblClk(COwnerCellCtl *, int, const CRect &, UINT, CPoint) override {}
    // The caption of item i: display name, bracketed version code, " - " and the template.
    CString Caption(int index, bool hasDesign) const;

protected:
    void OnSize(UINT type, int cx, int cy) override;

private:
    void drawCell(CDC &dc, int index, const CRect &cell);

    GroupVersionIDs m_selection;
    COwnerCellCtl m_cells;
    CFont m_captionFont;
};
