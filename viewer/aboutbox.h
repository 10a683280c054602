#pragma once
// The viewer's About box (dialog 100): its icon, "Pelmora Version " with the version of the build,
// a copyright line and OK.
#include "platform/ui/dialogs/dialog.h"

class CViewerAboutDlg : public ui::Dialog {
public:
    explicit CViewerAboutDlg(QWidget *owner = nullptr);
};
