/*
 * Lets the user choose a group, and perhaps one of its images, from a list on the left and a
 * one-cell picture viewer on the right. A selection in the list arrives in OnGroupSelected, which
 * stores the group, loads its image ids and resets the cells; OwnerDrawCell then paints from those
 * ids. A double click on a row and one on a picture both end in OnOK, which does not close the
 * dialog while no group is chosen.
 */
#include "groups/images/groupimageselectdlg.h"

#include "document/document.h"
#include "foundation/graphics/memdc.h"
#include "groups/images/groupthumbnail.h"
#include "platform/ui/dialogs/dialogunits.h"

namespace {

constexpr UINT kCellOptions = OCS_HIDESCROLL;
// The picture's margin in its cell, in dialog units.
constexpr int kPictureMargin = 5;

} // namespace

const ui::DialogTemplate &CGroupImageSelectDlg::Template()
{
    using K = ui::ControlKind;
    static const ui::DialogTemplate tpl{
        IDD,
        CString("Select Group"),
        322,
        170,
        CString("MS Shell Dlg 2"),
        8,
        false,
        true,
        {
            {UINT(-1), K::Static, CString("&List"), 4, 6, 152, 8, SS_LEFT},
            {IDC_LIST, K::Static, CString(), 4, 16, 152, 149, WS_TABSTOP},
            {UINT(-1), K::Static, CString("&Image"), 162, 6, 155, 8, SS_LEFT},
            {IDC_IMAGES, K::Custom, CString(), 162, 17, 155, 108, WS_TABSTOP | WS_BORDER, CString("hvzOwnerCellCtl")},
            {UINT(IDOK), K::DefPushButton, CString("OK"), 213, 151, 50, 14, WS_TABSTOP | WS_GROUP},
            {UINT(IDCANCEL), K::PushButton, CString("Cancel"), 267, 151, 50, 14, WS_TABSTOP},
        }};
    return tpl;
}

CGroupImageSelectDlg::CGroupImageSelectDlg(CTheDocument &document, const CString &groupId, QWidget *parent)
    : ui::Dialog(&Template(), parent), m_document(document), m_givenGroup(groupId),
      m_list(this, CGroupsListCtl::Single), m_images(1, 1, kCellOptions, this)
{
    // The template names the cell control by its window class, so the class has to be registered
    // before the dialog's controls are made.
    RegisterOwnerCellCtlClass();
}

bool CGroupImageSelectDlg::OnInitDialog()
{
    ui::Dialog::OnInitDialog();
    // The list takes the placeholder's place, id and tab position.
    m_list.Create(WS_BORDER, CRect(), this, 0);
    ui::Subclass(this, IDC_LIST, &m_list);
    // Made with a scroll style (a subclassed item has none), so the images scroll one at a time.
    m_images.Create(WS_VSCROLL, CRect(), this, 0);
    ui::Subclass(this, IDC_IMAGES, &m_images);
    m_images.InitCtl();
    m_list.Refresh(m_document);
    // SelectGroup moves the focus without a report, so the group's images are loaded by an
    // explicit call. Without it the row would be marked but OK would stay disabled.
    if (!m_givenGroup.IsEmpty() && m_list.SelectGroup(m_givenGroup))
        OnGroupSelected({m_givenGroup, 0});
    updateControls();
    return true;
}

void CGroupImageSelectDlg::updateControls()
{
    m_images.EnableWindow(!m_imageIds.empty());
    GetDlgItem(IDOK)->setEnabled(!m_chosenGroup.IsEmpty());
}

void CGroupImageSelectDlg::OnGroupSelected(const GroupVersionID &group)
{
    m_chosenGroup = group.groupId;
    m_imageIds = m_document.GetGroupPageImages(group.groupId).GetImageIDs();
    m_images.SetCells(int(m_imageIds.size()), nullptr, nullptr);
    updateControls();
}

void CGroupImageSelectDlg::OnGroupActivated()
{
    OnOK();
}

void CGroupImageSelectDlg::OnOK()
{
    // A double click in the list can get here while the OK button is disabled, hence the check.
    if (!m_chosenGroup.IsEmpty())
        EndDialog(IDOK);
}

bool CGroupImageSelectDlg::OwnerDrawCell(COwnerCellCtl *, CDC *dc, int index, const CRect &cell, const CRect &, int)
{
    CMemDC buffer(dc, cell);
    DrawRaisedCell(buffer, cell);
    // For a group without images there is no id to draw, and the cell shows just its raised frame.
    if (index >= 0 && index < int(m_imageIds.size())) {
        const ui::DialogUnits &units = ui::DialogUnits::Standard();
        const int dx = units.X(kPictureMargin), dy = units.Y(kPictureMargin);
        DrawCroppedThumbnail(buffer, m_document, m_imageIds[size_t(index)],
                             CRect(cell.left + dx, cell.top + dy, cell.right - dx, cell.bottom - dy));
    }
    buffer.Flush();
    return true;
}

void CGroupImageSelectDlg::OwnerCellLButtonDown(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags,
                                                CPoint point)
{
    COwnerCellCtlOwner::OwnerCellLButtonDown(ctl, index, cell, flags, point);
    m_images.setFocus();
}

void CGroupImageSelectDlg::OwnerCellLButtonDblClk(COwnerCellCtl *, int, const CRect &, UINT, CPoint)
{
    if (m_imageIds.empty())
        return;
    // With a single cell on show, the top index is the double-clicked picture. It is stored before
    // OnOK so that the caller can read it once the dialog ends; the OK button leaves it at -1.
    m_imageIndex = m_images.GetTopIndex();
    OnOK();
}
