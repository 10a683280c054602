#pragma once
// COrdersFrame: the mode frame of the Orders mode: toolbar 820 at its top, the orders tools bar
// docked at its left and the orders view as its client. Commands go to the tools bar, the view
// (and its pages) and then the frame. Showing the mode sets the caption, activates the tools bar
// and the view and finds the subject that was selected elsewhere while the mode was hidden; a
// subject barcode scanned while the mode shows is found in the view and announced to the others.
#include "app/childframe.h"
#include "document/documentuser.h"

class COrdersToolsDlg;
class COrdersView;

class COrdersFrame : public CChildFrame, public CTheDocumentUser {
public:
    static constexpr UINT IDR_TOOLBAR = 820;
    static constexpr UINT IDR_MENU = 821;
    // The delay of the beep after a barcode that matches no subject, or several.
    static constexpr int kBeepDelayMilliseconds = 200;
    // The origin code of the ItemSelectEvent a scanned subject raises, and of the one the
    // pre-orders page raises (which the frame does not send back).
    static constexpr int kBarcodeOrigin = 3;
    static constexpr int kPreOrdersOrigin = 1;

    // Attaches to the application's and the document's events; makes no window (see Make).
    COrdersFrame(CTheDocument *document, QWidget *parent);
    ~COrdersFrame() override;

    // A frame with its toolbar, tools bar and view; null when a part could not be made.
    static COrdersFrame *Make(CTheDocument *document, QWidget *parent);

    void OnActivateMode() override;
    void OnDeactivateMode() override;
    UINT GetMenuId() const override { return IDR_MENU; }
    // The keyboard focus to the view.
    void SetViewFocus();

    // The tools bar, then the view, then the frame's own map.
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override;
    using CmdTarget::OnCmdMsg;
    int OnEvent(EventSource *source, Event &event) override;

    COrdersView *GetView() const { return m_view; }
    COrdersToolsDlg *GetToolsBar() const { return m_tools; }
    const CString &GetPendingSubject() const { return m_pendingSubject; }

private:
    bool create();
    void onBarcode(const CString &code);

    COrdersView *m_view = nullptr;
    COrdersToolsDlg *m_tools = nullptr;
    CString m_pendingSubject;
};
