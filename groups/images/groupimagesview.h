#pragma once
// CGroupImagesView: the images view of the images mode. It shows nothing, every image of the job,
// the images in no group, or the images of one group with the group's primary image (the first of
// its list) first. Images deleted in the group mode only leave the group; the primary command moves
// the selected image to the front of the group's list.
#include "images/view/imagesview.h"

class CGroupImagesView : public CImagesView {
public:
    static constexpr UINT ID_MAKE_PRIMARY = 33902;
    enum Mode { ModeNothing = 0, ModeAll = 1, ModeUnallocated = 2, ModeGroup = 3 };

    explicit CGroupImagesView(CTheDocument *document, QWidget *parent = nullptr);

    int GetMode() const { return m_mode; }
    // The frame sets the modes of all and unallocated images itself, then refreshes.
    void SetMode(int mode) { m_mode = mode; }
    const CString &GetGroup() const { return m_groupId; }
    // The group's first image as last listed; empty outside the group mode or for an empty list.
    const CString &GetPrimaryImage() const { return m_primaryId; }

    // The images of the group; then the list is refreshed.
    void ShowGroup(const CString &groupId);
    void ShowNothing();

    IdList GetImageIds() override;
    bool IncludesImage(const CString &imageId) override;
    // The shown group; empty outside the group mode.
    CString GetDragSource() override;
    // All images: not handled (the images are deleted from the job). A group: the first entry of each
    // image leaves the group's list. Otherwise nothing changes.
    bool RemoveImages(const IdList &imageIds) override;
    // The primary image first in the group mode (a rank below the others'), else the base order.
    SortKey ImageSortKey(const CString &imageId) override;
    void OnJobClosed() override;
    int OnEvent(EventSource *source, Event &event) override;

    // In the group mode, with exactly one selected image that is not in the first of several cells.
    bool CanMakePrimary();
    // Moves the selected image to the front of the group's list and selects the first cell.
    void OnMakePrimary();

private:
    int m_mode = ModeNothing;
    CString m_groupId;
    CString m_primaryId;
};
