#pragma once
// CGroupImagesFrame: the Images mode (mode 3 of the main frame). The folder tree on the left says
// what the images view on the right shows: all images, those in no group, or one folder's group.
// The frame docks the image correction bar at the left, floats the import options panel, and opens
// the imports from disk and from the hot source.
#include "app/childframe.h"
#include "groups/images/groupimagesfoldersviewowner.h"

#include <QPointer>

class CGroupImagesFoldersView;
class CGroupImagesView;
class CImageCorrectDlg;
class CImagesFromHotDlg;
class CImagesImportPanelDlg;
class CMySplitterWnd;
namespace ui {
class Dialog;
}

class CGroupImagesFrame : public CChildFrame, public CGroupImagesFoldersViewOwner {
public:
    static constexpr UINT IDR_IMAGES = 511;
    static constexpr UINT IDR_IMAGES_TOOLBAR = 532;
    static constexpr UINT ID_IMPORT_FROM_DISK = 33001;
    static constexpr UINT ID_IMPORT_OPTIONS_PANEL = 33019;
    static constexpr UINT ID_IMPORT_FROM_HOT = 33020;

    CGroupImagesFrame(CTheDocument *document, QWidget *parent);
    // Stores the splitter positions and the bar state; the import dialogs go with the frame.
    ~CGroupImagesFrame() override;

    UINT GetMenuId() const override { return IDR_IMAGES; }
    // The caption gets the job's title; the images view becomes active and takes the focus.
    void OnActivateMode() override;
    void OnDeactivateMode() override;
    // The frame's own map, then the folder tree, the images view, the correction bar and the panel.
    bool OnCmdMsg(UINT id, ui::CmdCall &call) override;

    // The tree's choices.
    void OnAllImages() override;
    void OnFoldersRoot() override;
    void OnUnallocatedImages() override;
    void OnFolder(const CString &folderId) override;

    void OnImportFromDisk();
    void OnImportFromHot();
    void OnImportOptionsPanel();

    CGroupImagesFoldersView &FoldersView() const { return *m_folders; }
    CGroupImagesView &ImagesView() const { return *m_images; }
    CImageCorrectDlg &CorrectionBar() const { return *m_correction; }
    CImagesImportPanelDlg &ImportPanel() const { return *m_panel; }
    // Null until first asked for (the disk dialog) or after it was destroyed.
    ui::Dialog *DiskDialog() const;
    CImagesFromHotDlg *HotDialog() const;
    CMySplitterWnd &Splitter() const { return *m_splitter; }

protected:
    // Without stored positions, the first size the frame gets divides it.
    void OnSize(UINT type, int cx, int cy) override;

private:
    void placePanel();

    CMySplitterWnd *m_splitter = nullptr;
    CGroupImagesFoldersView *m_folders = nullptr;
    CGroupImagesView *m_images = nullptr;
    CImageCorrectDlg *m_correction = nullptr;
    CImagesImportPanelDlg *m_panel = nullptr;
    QPointer<ui::Dialog> m_disk;
    QPointer<CImagesFromHotDlg> m_hot;
    bool m_defaultSplit = false;
};

// The mode's menu, accelerators, toolbar and texts, and its frame as mode 3 of the main frame.
void RegisterGroupImagesFrame();
