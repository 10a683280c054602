/*
 * Runs the viewer from start to exit: it loads the settings, opens the main frame, writes the
 * settings at the end and answers the About command.
 */
#include "viewer/proofviewerapp.h"

#include "foundation/constants.h"
#include "platform/settings/profile.h"
#include "viewer/aboutbox.h"
#include "viewer/mainframe.h"
#include "viewer/viewerresources.h"
#include "viewer/viewersettings.h"

CProofViewerApp::CProofViewerApp(int &argc, char **argv) : ui::WinApp(argc, argv)
{
    // The application name is also the profile name the settings live under.
    SetAppName(CString(kViewerTitle));
    OnCommand(ID_VIEWER_APP_ABOUT, [this] { onAppAbout(); });
}

CProofViewerApp::~CProofViewerApp() = default;

bool CProofViewerApp::InitInstance()
{
    // The order matters: the key decides where the settings are read, and the frame uses both the
    // loaded settings and the registered menu while it is being created.
    SetRegistryKey(kRegistryKey);
    LoadViewerSettings();
    RegisterViewerResources();
    m_frame = new CMainFrame(this);
    if (!m_frame->Create(nullptr, CRect(), 0))
        return false;
    SetMainWnd(m_frame);
    m_frame->show();
    return true;
}

int CProofViewerApp::ExitInstance()
{
    SaveViewerSettings();
    return 0;
}

void CProofViewerApp::onAppAbout()
{
    CViewerAboutDlg dialog(GetMainWnd());
    dialog.DoModal();
}
