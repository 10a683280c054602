#pragma once
// The viewer's application: its start (the registry key "Quorvane" with the profile name "Pelmora",
// the settings, the frame) and its end (the settings written). It answers the About command.
#include "platform/ui/window/cmdtarget.h"
#include "platform/ui/window/winapp.h"

class CMainFrame;

class CProofViewerApp : public ui::WinApp, public ui::CmdTarget {
public:
    // `argc` and `argv` must outlive the application.
    CProofViewerApp(int &argc, char **argv);
    ~CProofViewerApp() override;

    // Sets the registry key, loads the settings and shows the frame; false when the frame cannot be made.
    bool InitInstance();
    // Writes the settings; answers the program's exit code.
    int ExitInstance();
    CMainFrame *GetFrame() const { return m_frame; }

private:
    void onAppAbout();

    CMainFrame *m_frame = nullptr;
};
