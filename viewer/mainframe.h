#pragma once
// The viewer's frame: no minimise or maximise buttons, topmost while "AlwaysOnTop" is on, the menu
// and accelerators 128, and the picture view as its client. It opens at the stored placement when
// one was stored and notes its placement in the settings when it is destroyed. Commands go to the
// view first, then the frame, then the application.
#include "platform/ui/window/wnd.h"

#include <memory>

class CProofImageView;
namespace ui {
class AcceleratorSet;
}

class CMainFrame : public ui::FrameWnd {
public:
    explicit CMainFrame(ui::CmdTarget *application = nullptr);
    ~CMainFrame() override;

    CProofImageView *GetView() const { return m_view; }
    CString GetDefaultTitle() const override;
    // Makes the frame topmost or not as "AlwaysOnTop" says, leaving its place and size.
    void ApplyAlwaysOnTop();

    bool OnCmdMsg(UINT id, ui::CmdCall &call) override;
    using ui::FrameWnd::OnCmdMsg;

protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnSetFocus(QWidget *oldFocus) override;
    // The close box ends the frame, and with it the program, through DestroyWindow.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenuBar();

    ui::CmdTarget *m_application;
    CProofImageView *m_view = nullptr;
    std::unique_ptr<ui::AcceleratorSet> m_accelerators;
};
