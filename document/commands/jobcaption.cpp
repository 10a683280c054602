#include "document/commands/jobcaption.h"

#include "foundation/events/events.h"
#include "platform/ui/window/wnd.h"

CJobCaption::CJobCaption(CTheDocument *document, ui::FrameWnd *frame) : CTheDocumentUser(document), m_frame(frame)
{
    if (document)
        m_failures = QObject::connect(document, &CTheDocument::commandFailed, [this] { Update(); });
    Update();
}

CJobCaption::~CJobCaption()
{
    QObject::disconnect(m_failures);
}

int CJobCaption::OnEvent(EventSource *, Event &event)
{
    // The title follows whether a job is open and under which path: only the lifetime events change
    // either (a save as raises FileSavingAsEvent again once the job has its new name).
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event) || EventAs<FileCloseEvent>(event) ||
        EventAs<FileSavedEvent>(event) || EventAs<FileSavingAsEvent>(event))
        Update();
    return 0;
}

void CJobCaption::Update()
{
    if (!m_frame)
        return;
    CTheDocument *document = GetDocument();
    m_frame->SetWindowTitleSuffix(document && document->HasStore() ? document->GetJobTitle() : CString());
}
