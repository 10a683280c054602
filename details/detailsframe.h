#pragma once
// CDetailsFrame: the frame of details mode (mode 1 of the main frame). Toolbar 507 at its top; the
// folders tree above the other-details grid on the left, the data view on the right, in two
// splitters whose sizes and the bar state live in the profile. The tree's selections go to the data
// view and then the other-details view. Scanned subject codes and keys, and subjects selected in
// other windows, select a subject in the whole mode; one selected while the mode is hidden waits
// until it shows. Details mode has no undo: Ctrl+Z is answered, disabled, while the mode shows, so
// that it never reaches a hidden mode.
#include "app/childframe.h"
#include "details/folders/detailsfoldersview.h"
#include "document/documentuser.h"
#include "platform/ui/window/menus.h"

#include <vector>

class CDetailsDataView;
class CMySplitterWnd;
class COtherDetailsView;

class CDetailsFrame : public CChildFrame, public CTheDocumentUser, public CDetailsFoldersViewOwner {
public:
    static constexpr UINT IDR_TOOLBAR = 507;
    static constexpr UINT IDR_MENU = 510;
    static constexpr UINT ID_EDIT_UNDO = 57643;
    static constexpr UINT ID_EDIT_REDO = 57644;
    // The commands offered to every pane whatever the others answer.
    static constexpr UINT ID_DELETE = 32811;
    static constexpr UINT ID_RENAME = 32815;
    static constexpr UINT ID_DELETE_WITH_IMAGES = 34007;
    // The pause before the beep that answers a scan matching no subject, or several.
    static constexpr int kBeepDelayMilliseconds = 200;
    // The origin value of the ItemSelectEvent a scan raises, and the one the data pages use for
    // selections inside a page (which the frame leaves alone).
    static constexpr int kBarcodeOrigin = 3;
    static constexpr int kInsidePageOrigin = 0;

    CDetailsFrame(CTheDocument *document, QWidget *parent);
    ~CDetailsFrame() override;

    // A frame with its toolbar, splitters and panes; null when a part could not be made.
    static CDetailsFrame *Make(CTheDocument *document, QWidget *parent);

    CTheDocument *GetDocument() const override { return CChildFrame::GetDocument(); }
    UINT GetMenuId() const override { return IDR_MENU; }
    void OnActivateMode() override;
    void OnDeactivateMode() override;
    // The folders view, the other-details view, the data view, then the frame's own map; 32811,
    // 32815 and 34007 go to all three, and are grey when none of them answers their update.
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override;
    using CmdTarget::OnCmdMsg;
    int OnEvent(EventSource *source, Event &event) override;

    // Selects the subject in the whole mode: the tree moves to its home folder (or "All"), and
    // every data page selects it.
    void SelectObject(const CString &subjectId);

    void OnAllSelected() override;
    void OnUnallocatedSelected() override;
    void OnFoldersRootSelected() override;
    void OnFolderSelected(const CString &folderId) override;
    void OnFamilySetSelected(const CString &setId) override;
    void OnFamilySelected(const CString &familyId) override;

    CDetailsFoldersView &FoldersView() const { return *m_folders; }
    COtherDetailsView &OtherView() const { return *m_other; }
    CDetailsDataView &DataView() const { return *m_data; }
    CMySplitterWnd &MainSplitter() const { return *m_main; }
    CMySplitterWnd &NestedSplitter() const { return *m_nested; }
    const CString &GetPendingSubject() const { return m_pendingSubject; }

protected:
    // Stores the splitters' positions and the bar state.
    void OnDestroy() override;
    // Without stored positions, the first real size divides the frame.
    void OnSize(UINT type, int cx, int cy) override;

private:
    bool create();
    void registerCommands();
    void onScannedSubjects(const IdList &subjects);
    void selectScanned(const CString &subjectId);

    CMySplitterWnd *m_main = nullptr;
    CMySplitterWnd *m_nested = nullptr;
    CDetailsFoldersView *m_folders = nullptr;
    COtherDetailsView *m_other = nullptr;
    CDetailsDataView *m_data = nullptr;
    CString m_pendingSubject;
    bool m_defaultSplit = false;
};

// The mode's toolbar buttons (0: separator), menu and accelerators.
std::vector<UINT> DetailsToolBarCommands();
ui::MenuItems DetailsMenu();
ui::AcceleratorTable DetailsAccelerators();
