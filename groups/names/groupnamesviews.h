#pragma once
// The two other panes of the Names mode: the job's groups (one chosen at a time) and the chosen
// group's photograph, one of its images at a time, with the group's folder path below it.
#include "document/documentuser.h"
#include "groups/groupslistview.h"

class CGroupNamesFrame;

class CGroupNamesListView : public CGroupsListView {
public:
    CGroupNamesListView(CGroupNamesFrame &frame, CTheDocument *document);

    void OnGroupSelected(const GroupVersionID &group) override;
    // A double click runs the page details command.
    void OnGroupActivated() override;

private:
    CGroupNamesFrame &m_frame;
};

class CGroupNamesImageView : public ui::Wnd, public CTheDocumentUser {
public:
    enum : UINT { ID_NEXT_IMAGE = 33805, ID_PREVIOUS_IMAGE = 33806 };

    explicit CGroupNamesImageView(CTheDocument *document);

    // Shows the group (empty: none) at the image index (-1: the first).
    void SetGroup(const CString &groupId, int imageIndex = -1);
    // Reads the group's images anew and shows the wanted one, kept within them.
    void ShowGroupImages(int wanted);
    // The id of the image shown, or empty.
    CString GetCurrentImage() const;
    int GetImageIndex() const { return m_index; }

    int OnEvent(EventSource *source, Event &event) override;

protected:
    void OnPaint() override;

private:
    void clear();

    CFont m_font;
    CString m_groupId;
    std::vector<CString> m_images;
    int m_index = -1;
};
