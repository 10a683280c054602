#pragma once
// CChildFrame: the base of the six mode frames, a frame (QMainWindow) embedded in the main frame's
// stack that starts hidden, is shown and hidden only by the main frame's mode switch, and names
// the menu and accelerator table of its mode. Subsystems register the maker of their mode's frame;
// a mode nobody registered gets a stand-in: a label, a toolbar of the job-file commands and a view
// that passes commands to the document, with the job-file popup as its menu.
#include "platform/ui/window/wnd.h"

#include <QToolBar>
#include <functional>
#include <vector>

class CTheDocument;
class QToolBar;

class CChildFrame : public ui::FrameWnd {
public:
    explicit CChildFrame(CTheDocument *document, QWidget *parent = nullptr);

    // Called after the frame was hidden / shown by the mode switch. Default: nothing.
    virtual void OnDeactivateMode() {}
    virtual void OnActivateMode() {}
    // The resource number of the mode's menu and accelerator table; 0 by default.
    virtual UINT GetMenuId() const { return 0; }

    // The mode switch's two steps; each does nothing when the frame already is in that state.
    void ActivateMode();
    void DeactivateMode();
    bool IsActiveMode() const { return m_active; }

    CTheDocument *GetDocument() const { return m_document; }
    // The mode frame's toolbar; null when it has none.
    QToolBar *GetToolBar() const { return m_toolBar; }
    // The view commands go to first; null when none.
    ui::CmdTarget *GetActiveView() const { return m_activeView; }
    void SetActiveView(ui::CmdTarget *view) { m_activeView = view; }

    // Active view, then own map.
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override;

    // The places of the frame's toolbars and docks (saveState, version 1), kept as the binary value
    // "State" in the profile section `section`. Loading ignores a missing or unreadable value and
    // answers whether the state was restored.
    bool LoadBarStateSafe(const CString &section);
    void SaveBarState(const CString &section);

protected:
    // Makes the mode's toolbar from toolbar resource `id`, clicks going through this frame's route.
    QToolBar *CreateModeToolBar(UINT id);

private:
    CTheDocument *m_document;
    QToolBar *m_toolBar = nullptr;
    ui::CmdTarget *m_activeView = nullptr;
    bool m_active = false;
};

// Makes the frame of a mode as a child of `parent`.
using ModeFrameMaker = std::function<CChildFrame *(CTheDocument *document, QWidget *parent)>;
// Registers the maker of mode `mode` (1 to 6); answers the one it replaces (empty: the stand-in).
ModeFrameMaker RegisterModeFrame(int mode, ModeFrameMaker maker);
// The frame of `mode`: the registered maker's, else the stand-in.
CChildFrame *MakeModeFrame(int mode, CTheDocument *document, QWidget *parent);
// The mode's name as the "&Mode" menu gives it, without "&" and key ("Details" ...).
QString ModeName(int mode);

// The mode frames' toolbars (CAlphaToolBar): a table of button size and commands (0: separator) by
// number, its pictures from the strip :/tb/<id>.png. MakeToolBar answers null for an unknown number
// or a missing strip; each button's action carries its command id and a click calls `execute`
// with it.
void RegisterModeToolBar(UINT id, int width, int height, std::vector<UINT> commands);
QToolBar *MakeToolBar(UINT id, QWidget *parent, std::function<void(UINT)> execute);
