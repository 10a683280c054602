#pragma once
// CGroupsListView: the pane that shows the job's groups list (groupslistctl.h) in a mode, kept in
// step with the job; a mode's view says what the list's reports do.
#include "document/documentuser.h"
#include "groups/groupslistctl.h"

class CGroupsListView : public ui::Wnd, public CGroupsListCtlOwner, public CTheDocumentUser {
public:
    CGroupsListCtl &List() { return m_list; }

    // Refills on a new or opened job and on changes of groups and folders; empties when it closes.
    int OnEvent(EventSource *source, Event &event) override;

protected:
    // `mode` is the list's (CGroupsListCtl::Mode). The list shows the job when it is open already.
    CGroupsListView(CTheDocument *document, int mode);

    void OnSize(UINT type, int cx, int cy) override;

private:
    CGroupsListCtl m_list;
};
