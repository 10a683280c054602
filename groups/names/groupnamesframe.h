#pragma once
// CGroupNamesFrame: the Names mode (mode 4 of the main frame). The job's groups on the left; the
// chosen group's photograph above its name rows on the right. Its commands choose a group with its
// image, set the group's copies and page details, name its rows (captions by rule, places by face
// recognition) and set up the row-naming rules.
#include "app/childframe.h"
#include "document/documentuser.h"

class CGroupNamesDataView;
class CGroupNamesImageView;
class CGroupNamesListView;
class CMySplitterWnd;
namespace ui {
class Dialog;
}

class CGroupNamesFrame : public CChildFrame, public CTheDocumentUser {
public:
    static constexpr UINT IDR_GROUP_NAMES = 596;
    static constexpr UINT IDR_GROUP_NAMES_TOOLBAR = 594;
    static constexpr UINT ID_SELECT_GROUP = 33901;
    static constexpr UINT ID_GROUP_COPIES = 34704;
    static constexpr UINT ID_PAGE_DETAILS = 34705;
    static constexpr UINT ID_DETECT_FACES = 35438;
    static constexpr UINT ID_ROW_NAMES_SETUP = 35439;
    static constexpr UINT ID_APPLY_ROW_NAMES = 35440;

    CGroupNamesFrame(CTheDocument *document, QWidget *parent);
    // Stores the splitter positions and the bar state.
    ~CGroupNamesFrame() override;

    CTheDocument *GetDocument() const override { return CChildFrame::GetDocument(); }
    UINT GetMenuId() const override { return IDR_GROUP_NAMES; }
    // The caption gets the job's title; the names pane takes the focus and the scans.
    void OnActivateMode() override;
    // The names pane writes its edits and stops taking scans.
    void OnDeactivateMode() override;
    // The list view, the image view, the data view, then the frame's own map.
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override;
    int OnEvent(EventSource *source, Event &event) override;

    // Shows the group in the names pane and its first image above.
    void SelectGroup(const CString &groupId);
    const CString &GetGroup() const { return m_groupId; }

    void OnSelectGroup();
    void OnGroupCopies();
    void OnPageDetails();
    void OnDetectFaces();
    void OnApplyRowNames();

    CGroupNamesListView &ListView() { return *m_listView; }
    CGroupNamesImageView &ImageView() { return *m_imageView; }
    CGroupNamesDataView &DataView() { return *m_dataView; }

protected:
    // Runs a modal dialog; IDOK or IDCANCEL. Tests answer instead.
    virtual int RunDialog(ui::Dialog &dialog);
    // Without stored positions, the first size the frame gets divides it.
    void OnSize(UINT type, int cx, int cy) override;

private:
    CMySplitterWnd *m_outer = nullptr;
    CMySplitterWnd *m_inner = nullptr;
    CGroupNamesListView *m_listView = nullptr;
    CGroupNamesImageView *m_imageView = nullptr;
    CGroupNamesDataView *m_dataView = nullptr;
    CString m_groupId;
    bool m_defaultSplit = false;
};

// The mode's menu, accelerators, toolbar and texts, and its frame as mode 4 of the main frame.
void RegisterGroupNamesFrame();
