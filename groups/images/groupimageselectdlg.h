#pragma once
// CGroupImageSelectDlg (dialog 597, "Select Group"): a group chosen in a single-mode groups list
// and, optionally, one of its images chosen by a double click in the image cells on the right, one
// image at a time. It changes no job data.
#include "controls/widgets/ownercellctl.h"
#include "groups/groupslistctl.h"
#include "platform/ui/dialogs/dialog.h"

class CTheDocument;

class CGroupImageSelectDlg : public ui::Dialog, public CGroupsListCtlOwner, public COwnerCellCtlOwner {
public:
    static constexpr UINT IDD = 597;
    static constexpr UINT IDC_LIST = 3100;
    static constexpr UINT IDC_IMAGES = 3101;

    // `groupId` (may be empty) is selected when the dialog opens, if the list has it.
    CGroupImageSelectDlg(CTheDocument &document, const CString &groupId, QWidget *parent = nullptr);

    static const ui::DialogTemplate &Template();

    // After IDOK: the group, and the index of the double-clicked image (-1 when the dialog ended
    // otherwise).
    const CString &GetGroupId() const { return m_chosenGroup; }
    int GetImageIndex() const { return m_imageIndex; }

    // The list's reports.
    void OnGroupSelected(const GroupVersionID &group) override;
    void OnGroupActivated() override;

    // The image cells.
    bool OwnerDrawCell(COwnerCellCtl *ctl, CDC *dc, int index, const CRect &cell, const CRect &clip, int pass) override;
    void OwnerCellLButtonDown(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point) override;
    void OwnerCellLButtonDblClk(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags, CPoint point) override;

    CGroupsListCtl &List() { return m_list; }
    COwnerCellCtl &Images() { return m_images; }

protected:
    bool OnInitDialog() override;
    // Ends with IDOK only once a group is chosen.
    void OnOK() override;

private:
    void updateControls();

    CTheDocument &m_document;
    CString m_givenGroup;
    CString m_chosenGroup;
    int m_imageIndex = -1;
    std::vector<CString> m_imageIds;
    CGroupsListCtl m_list;
    COwnerCellCtl m_images;
};
