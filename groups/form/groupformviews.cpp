/*
 * Passes the list's reports to the frame and paints a captioned preview for each selected item.
 * The images view keeps its own copy of the selection and sets the cell count to match, so a
 * cell's index is also its item's index; both must change together. Drawing looks everything up in
 * the document at paint time, and events from the application channel decide which cells are
 * repainted.
 */
#include "groups/form/groupformviews.h"

#include "controls/appchannel.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "foundation/graphics/memdc.h"
#include "groups/form/groupformframe.h"
#include "groups/page/grouppage.h"
#include "groups/images/groupthumbnail.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "render/pages/pageondevice.h"
#include "render/devices/renderdevice.h"

#include <iterator>

namespace {

// Layout lengths from the dialog base units, taken once: the picture's margin and the caption strip.
int baseY()
{
    // The high word holds the vertical base unit, which equals 8 vertical dialog units. With a
    // base of 16 the margin is 16 * 5 / 8 = 10 pixels, the caption strip 20 and its font 14.
    static const int base = int((ui::GetDialogBaseUnits() >> 16) & 0xFFFF);
    return base;
}
int margin()
{
    return baseY() * 5 / 8;
}
int captionHeight()
{
    return baseY() * 10 / 8;
}
int captionFontHeight()
{
    return baseY() * 7 / 8;
}

// The whole page, unturned, as DrawPageImageAt takes a view of it.
const hvzImage::THvzSize kWholePage{2, 1.0, 1.0, 0};

} // namespace

// ---- List view ----

CGroupFormListView::CGroupFormListView(CGroupFormFrame &frame, CTheDocument *document)
    : CGroupsListView(document, CGroupsListCtl::Multiple), m_frame(frame)
{
}

void CGroupFormListView::OnGroupsSelected(const GroupVersionIDs &selection)
{
    m_frame.SetSelection(selection);
}

void CGroupFormListView::OnGroupActivated()
{
    m_frame.OnSetDetails();
}

bool CGroupFormListView::OnCmdMsg(UINT id, ui::CmdCall &call)
{
    if (ui::Wnd::OnCmdMsg(id, call))
        return true;
    CTheDocument *document = GetDocument();
    return document && document->OnCmdMsg(id, call);
}

// ---- Images view ----

CGroupFormImagesView::CGroupFormImagesView(CTheDocument *document) : CTheDocumentUser(document), m_cells(1, 1, 0, this)
{
    AppChannel().Attach(this);
    m_cells.Create(WS_VSCROLL, CRect(), this, 0);
    LOGFONTW font{};
    // A positive height asks GDI for the height of the character cell, internal leading included,
    // so the text fits the strip.
    font.lfHeight = captionFontHeight();
    font.lfWeight = FW_NORMAL;
    // Cuts the name one short of the array; the zeroed structure then supplies the terminator.
    const QString face = ui::GetDialogFontName().qstring().left(int(std::size(font.lfFaceName)) - 1);
    for (int i = 0; i < face.size(); ++i)
        font.lfFaceName[i] = face.at(i).unicode();
    m_captionFont.CreateFontIndirect(&font);
}

void CGroupFormImagesView::OnSize(UINT, int cx, int cy)
{
    m_cells.setGeometry(0, 0, cx, cy);
}

void CGroupFormImagesView::SetSelection(const GroupVersionIDs &selection)
{
    m_selection = selection;
    // The cells carry no data of their own: they are drawn by index from m_selection, which is why
    // it is replaced first.
    m_cells.SetCells(int(selection.size()), nullptr, nullptr);
    m_cells.RedrawCtl();
}

int CGroupFormImagesView::OnEvent(EventSource *, Event &event)
{
    // The ids belong to the job being closed, so they are dropped along with the cells.
    if (EventAs<FileCloseEvent>(event)) {
        m_selection.clear();
        m_cells.SetCells(0, nullptr, nullptr);
    } else if (auto *changed = EventAs<GroupChangedEvent>(event)) {
        // The loop runs on after a match, since a group and several of its versions can be
        // selected together, each with its own cell.
        for (size_t i = 0; i < m_selection.size(); ++i)
            if (m_selection[i].groupId == changed->id)
                m_cells.InvalidateCell(int(i));
    } else if (EventAs<DesignsChange>(event)) {
        m_cells.RedrawCtlAfter(kDesignsRepaintMs);
    }
    return 0;
}

void CGroupFormImagesView::OwnerCellLButtonDown(COwnerCellCtl *ctl, int index, const CRect &cell, UINT flags,
                                                CPoint point)
{
    COwnerCellCtlOwner::OwnerCellLButtonDown(ctl, index, cell, flags, point);
    m_cells.setFocus();
}

bool CGroupFormImagesView::OwnerDrawCell(COwnerCellCtl *, CDC *dc, int index, const CRect &cell, const CRect &, int)
{
    // Flush comes after the catch, so a failed cell still shows its background and whatever else
    // was finished, and no exception escapes into the painting code.
    CMemDC buffer(dc, cell);
    try {
        drawCell(buffer, index, cell);
    } catch (...) {
        // A cell that cannot be drawn keeps what was drawn before the error.
    }
    buffer.Flush();
    return true;
}

CString CGroupFormImagesView::Caption(int index, bool hasDesign) const
{
    CTheDocument *document = GetDocument();
    // Expects an open document and an index within the selection; drawCell checks both before it
    // asks for a caption.
    const GroupVersionID &item = m_selection.at(size_t(index));
    CString caption = document->GetGroupPageFolderPath(item.groupId);
    const CGroupVersions versions = document->GetGroupPageVersion(item.groupId);
    // For folder path "Class 1", code "A" and template "T" the caption is "Class 1 [A] - T"; a
    // group item has no bracketed part.
    if (item.versionId != 0)
        caption += CString(u" [") + versions.GetVersionById(item.versionId).Code + CString(u"]");
    if (hasDesign)
        caption += CString(u" - ") + versions.GetVersionById(item.versionId).PageLayout;
    return caption;
}

void CGroupFormImagesView::drawCell(CDC &dc, int index, const CRect &cell)
{
    // Drawn before the checks, so a cell without an item still gets its background.
    DrawRaisedCell(dc, cell);
    CTheDocument *document = GetDocument();
    if (index < 0 || index >= int(m_selection.size()) || !document)
        return;
    const GroupVersionID &item = m_selection[size_t(index)];
    // With a base of 16, a 200 by 200 cell at the origin gives a picture area from (10, 10) to
    // (190, 180), and the caption strip below runs from (1, 181) to (199, 199).
    const CRect inner(cell.left + margin(), cell.top + margin(), cell.right - margin(), cell.bottom - captionHeight());
    CGroupPage page(document, {item.groupId, item.versionId}, CString());
    const bool hasDesign = page.IsValid();
    if (hasDesign) {
        // The device ends with this block, before the caption is drawn on the same dc.
        DisplayDevice device(dc.GetSafeHdc());
        DrawPageImageAt(device, RECT{inner.left, inner.top, inner.right, inner.bottom}, page, kWholePage, 0, 0,
                        nullptr);
    } else if (document->ImageExists(page.GetImageKey())) {
        // Without a valid page the group's photograph stands in; when the document lacks that too,
        // only the caption appears.
        DrawCroppedThumbnail(dc, *document, page.GetImageKey(), inner);
    }
    CRect strip(cell.left + 1, cell.bottom - captionHeight() + 1, cell.right - 1, cell.bottom - 1);
    CFont *previous = dc.SelectObject(&m_captionFont);
    dc.SetBkMode(TRANSPARENT);
    // DT_NOPREFIX keeps an ampersand in a folder name as a character instead of turning it into an
    // underline.
    dc.DrawText(Caption(index, hasDesign), strip, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (previous)
        dc.SelectObject(previous);
}
