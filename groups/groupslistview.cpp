/*
 * Keeps the groups list in step with the open job: the constructor creates the list and fills it
 * if a job is already open, and OnEvent refills or empties it as the job changes.
 */
#include "groups/groupslistview.h"

#include "controls/appchannel.h"
#include "document/document.h"
#include "foundation/events/events.h"

CGroupsListView::CGroupsListView(CTheDocument *document, int mode) : CTheDocumentUser(document), m_list(this, mode)
{
    AppChannel().Attach(this);
    m_list.Create(0, CRect(), this, 0);
    // The main frame makes the modes before a job opens; the job's events fill the list then.
    if (document && document->IsOpen())
        m_list.Refresh(*document);
}

void CGroupsListView::OnSize(UINT, int cx, int cy)
{
    m_list.setGeometry(0, 0, cx, cy);
}

int CGroupsListView::OnEvent(EventSource *, Event &event)
{
    CTheDocument *document = GetDocument();
    // With no open job there is nothing to read, so events are dropped here. The closing event
    // therefore has to arrive while the document still counts as open.
    if (!document || !document->IsOpen())
        return 0;
    if (EventAs<FileClosingEvent>(event))
        m_list.Clear();
    else if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event) || EventAs<AddGroupEvent>(event) ||
             EventAs<RemoveGroupEvent>(event) || EventAs<GroupChangedEvent>(event) ||
             EventAs<GroupImagesChangedEvent>(event) || EventAs<GroupVersionsChangedEvent>(event) ||
             EventAs<RenameFolderEvent>(event) || EventAs<MoveFolderEvent>(event))
        m_list.Refresh(*document);
    return 0;
}
