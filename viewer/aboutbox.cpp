/*
 * Describes the About box as a table of controls and hands it to the dialog base class, which the
 * constructor gives a pointer to that table.
 */
#include "viewer/aboutbox.h"

#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/messagebox.h"
#include "viewer/viewerresources.h"
#include "viewer/viewerversion.h"

#include <QString>

namespace {

constexpr UINT IDC_VIEWER_VERSION = 1000;
constexpr UINT IDC_VIEWER_COPYRIGHT = 1001;

const ui::DialogTemplate &aboutTemplate()
{
    using K = ui::ControlKind;
    // Built at the first call and kept for the rest of the program, so the pointer stays valid for
    // each dialog and the version text is composed once.
    static const ui::DialogTemplate tpl{
        IDD_VIEWER_ABOUTBOX,
        CString("About Zintaro"),
        235,
        55,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {0xFFFF, K::Static, CString(QString::number(IDR_VIEWER_MAINFRAME)), 11, 17, 20, 20, SS_ICON},
            {IDC_VIEWER_VERSION, K::Static, CString("Pelmora Version ") + GetViewerVersion().productVersion, 40, 10,
             119, 8, SS_NOPREFIX},
            {IDC_VIEWER_COPYRIGHT, K::Static, CString("Copyright (C) Quorvane"), 40, 25, 119, 8},
            {IDOK, K::DefPushButton, CString("OK"), 178, 7, 50, 14, WS_GROUP},
        },
    };
    return tpl;
}

} // namespace

CViewerAboutDlg::CViewerAboutDlg(QWidget *owner) : ui::Dialog(&aboutTemplate(), owner) {}
