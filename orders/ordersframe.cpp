/*
 * Builds the Orders mode's window and links it to the rest of the program. Commands pass along a
 * chain of tools bar, view and frame until one of them takes the command. A subject selected
 * elsewhere is found at once while the mode shows; while it is hidden, the id waits in
 * m_pendingSubject until OnActivateMode uses it. Barcodes are handled only while the mode shows.
 */
#include "orders/ordersframe.h"

#include "controls/appchannel.h"
#include "foundation/events/events.h"
#include "orders/ordersstrings.h"
#include "orders/orderstoolsdlg.h"
#include "orders/ordersview.h"
#include "platform/ui/messagebox.h"

#include <QToolBar>

namespace {

constexpr UINT IDS_CONTROL_BAR = 529;
// The framework's id of a frame's first pane.
constexpr UINT AFX_IDW_PANE_FIRST = 0xE900;

} // namespace

COrdersFrame::COrdersFrame(CTheDocument *document, QWidget *parent)
    : CChildFrame(document, parent), CTheDocumentUser(document)
{
    AppChannel().Attach(this);
}

COrdersFrame::~COrdersFrame() = default;

COrdersFrame *COrdersFrame::Make(CTheDocument *document, QWidget *parent)
{
    // The parts are made outside the constructor so that a failure can be answered with null; the
    // half-built frame is deleted.
    auto *frame = new COrdersFrame(document, parent);
    if (frame->create())
        return frame;
    delete frame;
    return nullptr;
}

bool COrdersFrame::create()
{
    setDockOptions(dockOptions() | QMainWindow::AllowNestedDocks);
    QToolBar *toolBar = CreateModeToolBar(IDR_TOOLBAR);
    if (!toolBar)
        return false;
    toolBar->setWindowTitle(OrdersString(IDS_CONTROL_BAR).qstring());
    toolBar->setMovable(false);

    m_tools = new COrdersToolsDlg(CChildFrame::GetDocument());
    if (!m_tools->CreateDocked(this, COrdersToolsDlg::IDD, CString("Orders Tools"), Qt::LeftDockWidgetArea,
                               Qt::LeftDockWidgetArea)) {
        m_tools = nullptr;
        return false;
    }

    m_view = new COrdersView(CChildFrame::GetDocument());
    if (!m_view->Create(this, CRect(), AFX_IDW_PANE_FIRST)) {
        m_view = nullptr;
        return false;
    }
    setCentralWidget(m_view);
    SetActiveView(m_view);
    // The tools bar is made before the view, so it can be given the view for its finds only now.
    m_tools->SetActions(m_view);
    return true;
}

void COrdersFrame::OnActivateMode()
{
    CTheDocument *document = CChildFrame::GetDocument();
    const CString title = document && document->HasStore() ? document->GetJobTitle() : CString();
    ui::SetWindowTitleSuffix(dynamic_cast<ui::FrameWnd *>(window()), title);
    if (m_tools)
        m_tools->SetActive(true);
    if (m_view) {
        m_view->setFocus();
        m_view->SetActive(true);
    }
    // The id is cleared before the find, so it is looked for once, found or not. Without a view it
    // stays pending.
    if (!m_pendingSubject.IsEmpty() && m_view) {
        const CString subject = m_pendingSubject;
        m_pendingSubject = CString();
        m_view->FindSubject(subject);
    }
}

void COrdersFrame::OnDeactivateMode()
{
    if (m_tools)
        m_tools->SetActive(false);
    if (m_view)
        m_view->SetActive(false);
}

void COrdersFrame::SetViewFocus()
{
    if (m_view)
        m_view->setFocus();
}

bool COrdersFrame::OnCmdMsg(UINT id, ui::CmdCall &call)
{
    if (m_tools && m_tools->OnCmdMsg(id, call))
        return true;
    if (m_view && m_view->OnCmdMsg(id, call))
        return true;
    return ui::FrameWnd::OnCmdMsg(id, call);
}

void COrdersFrame::onBarcode(const CString &code)
{
    CTheDocument *document = CChildFrame::GetDocument();
    const IdList subjects = document && document->IsOpen() ? document->GetItemJob(code) : IdList();
    // No document or no open job gives an empty list, so such a scan beeps just like an unknown
    // code. Two matches beep too, as neither can be preferred.
    if (subjects.size() != 1) {
        ui::BeepAfter(kBeepDelayMilliseconds);
        return;
    }
    const CString id = subjects.front();
    if (m_view)
        m_view->FindSubject(id);
    // The document cannot be null here: without one the list is empty and the method has already
    // returned.
    if (!id.IsEmpty())
        document->RaiseEvent(ItemSelectEvent(0, id, EventKeys(), kBarcodeOrigin));
}

int COrdersFrame::OnEvent(EventSource *, Event &event)
{
    if (EventAs<FileClosingEvent>(event)) {
        m_pendingSubject = CString();
    } else if (auto *scan = EventAs<BCSubjectEvent>(event)) {
        if (IsActiveMode())
            onBarcode(scan->code);
    } else if (auto *select = EventAs<ItemSelectEvent>(event)) {
        // Returning here also leaves an earlier pending subject as it was.
        if (select->flags == kPreOrdersOrigin || select->kind != 0)
            return 0;
        if (IsActiveMode()) {
            if (m_view)
                m_view->FindSubject(select->id);
        } else {
            // Only the latest selection is kept: A and then B while hidden finds just B. An empty
            // id leaves nothing pending.
            m_pendingSubject = select->id;
        }
    } else if (auto *removed = EventAs<RemoveItemEvent>(event)) {
        // Otherwise the next activation would look for a subject that has been removed.
        if (removed->id == m_pendingSubject)
            m_pendingSubject = CString();
    }
    return 0;
}
