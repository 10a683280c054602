#pragma once
// CImagesImportPanelDlg (dialog bar 504, "Images Import Options Panel"): a small floating bar that
// pauses and resumes importing for both import dialogs, chooses whether the windows follow each
// imported image, and where imported images go in the job's list (to the end, inserted at or
// replacing from the image selected when the pause box was last used). The choices are the
// process-wide placement values the document reads each time it adds an imported image; they can be
// changed only while importing is paused and a writable job is open.
#include "document/documentuser.h"
#include "platform/ui/dialogs/dialogbar.h"

class QMainWindow;

class CImagesImportPanelDlg : public ui::DialogBar, public CTheDocumentUser {
public:
    static constexpr UINT IDD = 504;
    static constexpr UINT IDC_PAUSE = 3006;
    static constexpr UINT IDC_FOLLOW = 3007;
    static constexpr UINT IDC_INCOMING = 3010;
    static constexpr UINT IDC_REVERSE = 1811;
    static constexpr UINT IDC_TO_END = 1808;
    static constexpr UINT IDC_INSERT = 1809;
    static constexpr UINT IDC_REPLACE = 1810;

    explicit CImagesImportPanelDlg(CTheDocument *document);
    static const ui::DialogTemplate &Template();

    // Builds the bar floating over `frame` (it cannot be docked); false when it cannot be made.
    bool Create(QMainWindow *frame);

    // The pause box: toggles importing; with Insert or Replace chosen the insertion index comes from
    // the one selected image; ImageImportGoEvent tells the import dialogs.
    void OnPause();
    // Enables the placement controls by the pause, the job and the selection.
    void UpdateControls();

    int OnEvent(EventSource *source, Event &event) override;

protected:
    bool OnInitDialog() override;

private:
    bool isChecked(UINT id) const;
    void setChecked(UINT id, bool on);
    // The chosen radio as a mode (0 to end, 1 insert, 2 replace).
    int chosenMode() const;
    void placementChanged();
};
