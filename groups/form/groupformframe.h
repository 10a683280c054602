#pragma once
// CGroupFormFrame: the form pages mode (mode 5 of the main frame). The job's groups and versions
// on the left, the previews of the selected ones on the right; its commands set the details of the
// selected items, add a version to their groups and remove the selected versions.
#include "app/childframe.h"
#include "groups/form/groupformcommands.h"

class CGroupFormListView;
class CGroupFormImagesView;
class CGroupVersionDlg;
class CMySplitterWnd;

class CGroupFormFrame : public CChildFrame {
public:
    static constexpr UINT IDR_GROUP_FORM = 601;
    static constexpr UINT IDR_GROUP_FORM_TOOLBAR = 600;
    static constexpr UINT ID_SET_DETAILS = 33903;
    static constexpr UINT ID_NEW_VERSION = 33904;
    static constexpr UINT ID_REMOVE_VERSIONS = 33905;

    CGroupFormFrame(CTheDocument *document, QWidget *parent);
    // Stores the splitter positions and the bar state.
    ~CGroupFormFrame() override;

    UINT GetMenuId() const override { return IDR_GROUP_FORM; }
    // The main window's caption gets the job's title; the list takes the focus.
    void OnActivateMode() override;
    // The list view, the images view, then the frame's own map.
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override;

    void SetSelection(const GroupVersionIDs &selection);
    const GroupVersionIDs &GetSelection() const { return m_selection; }

    void OnSetDetails();
    void OnNewVersion();
    void OnRemoveVersions();

    CGroupFormListView &ListView() { return *m_listView; }
    CGroupFormImagesView &ImagesView() { return *m_imagesView; }
    CMySplitterWnd &Splitter() { return *m_splitter; }

protected:
    // Runs the version dialog modally; IDOK or IDCANCEL.
    virtual int RunVersionDialog(CGroupVersionDlg &dialog);
    // Without stored positions, the first size the frame gets divides it.
    void OnSize(UINT type, int cx, int cy) override;

private:
    CMySplitterWnd *m_splitter = nullptr;
    CGroupFormListView *m_listView = nullptr;
    CGroupFormImagesView *m_imagesView = nullptr;
    GroupVersionIDs m_selection;
    bool m_defaultSplit = false; // the list's 3/10 waits for a width
};

// The mode's menu, accelerators, toolbar and texts, and its frame as mode 5 of the main frame.
void RegisterGroupFormFrame();
