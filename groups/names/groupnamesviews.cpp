/*
 * Passes choices in the group list on to the frame, and paints one image of a group at a time
 * above its folder path. The image pane's state is a group id, that group's image ids and an
 * index; apart from clear, the list and index are settled in ShowGroupImages, which SetGroup, the
 * next and previous commands and group changes go through. Document events arrive in OnEvent
 * through the channel joined in the constructor. Painting asks the document for the picture and
 * path each time, so a change to either needs only a repaint.
 */
#include "groups/names/groupnamesviews.h"

#include "controls/appchannel.h"
#include "controls/grid/gridctrl.h"
#include "document/document.h"
#include "foundation/events/events.h"
#include "groups/names/groupnamesframe.h"
#include "groups/images/groupthumbnail.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/paintdc.h"

#include <algorithm>

namespace {

// The photograph's margin and the folder path's band below it, in vertical dialog units.
constexpr int kMarginDlu = 3;
constexpr int kBandDlu = 10;
// The folder path's font: 7.2 vertical dialog units high, in tenths of a unit; a unit is an eighth
// of the base height.
constexpr int kFontTenthsDlu = 72;
constexpr int kTenthsPerBaseY = 80;

} // namespace

// ---- List view ----

CGroupNamesListView::CGroupNamesListView(CGroupNamesFrame &frame, CTheDocument *document)
    : CGroupsListView(document, CGroupsListCtl::Single), m_frame(frame)
{
}

void CGroupNamesListView::OnGroupSelected(const GroupVersionID &group)
{
    m_frame.SelectGroup(group.groupId);
}

void CGroupNamesListView::OnGroupActivated()
{
    m_frame.OnPageDetails();
}

// ---- Image view ----

CGroupNamesImageView::CGroupNamesImageView(CTheDocument *document) : CTheDocumentUser(document)
{
    AppChannel().Attach(this);
    QFont font(ResolveFontFace(ui::GetDialogFontName()));
    // 72 tenths over 80 is nine tenths of the base height: a base of 20 gives 18 pixels.
    font.setPixelSize(ui::MulDiv(kFontTenthsDlu, ui::DialogUnits::Standard().BaseY(), kTenthsPerBaseY));
    const LOGFONT log = LogFontFromQFont(font);
    m_font.CreateFontIndirect(&log);
    OnCommand(ID_NEXT_IMAGE, [this] { ShowGroupImages(m_index + 1); });
    // With no images the index is -1 and the size 0, so 0 < 0 keeps the command disabled.
    OnUpdate(ID_NEXT_IMAGE, [this](ui::CmdUI &ui) { ui.Enable(m_index + 1 < int(m_images.size())); });
    OnCommand(ID_PREVIOUS_IMAGE, [this] { ShowGroupImages(std::max(0, m_index - 1)); });
    OnUpdate(ID_PREVIOUS_IMAGE, [this](ui::CmdUI &ui) { ui.Enable(!m_images.empty() && m_index >= 1); });
}

void CGroupNamesImageView::SetGroup(const CString &groupId, int imageIndex)
{
    m_images.clear();
    m_groupId = groupId;
    ShowGroupImages(imageIndex);
}

void CGroupNamesImageView::ShowGroupImages(int wanted)
{
    CTheDocument *document = GetDocument();
    m_images = document && !m_groupId.IsEmpty() ? document->GetGroupPageImages(m_groupId).GetImageIDs()
                                                : std::vector<CString>();
    // With three images, 5 becomes 2 and -1 becomes 0. The empty list is handled apart because
    // clamp needs an upper bound not below its lower one.
    m_index = m_images.empty() ? -1 : std::clamp(wanted < 0 ? 0 : wanted, 0, int(m_images.size()) - 1);
    Invalidate();
}

CString CGroupNamesImageView::GetCurrentImage() const
{
    return m_index >= 0 && m_index < int(m_images.size()) ? m_images[size_t(m_index)] : CString();
}

void CGroupNamesImageView::clear()
{
    m_groupId = CString();
    m_images.clear();
    m_index = -1;
    Invalidate();
}

int CGroupNamesImageView::OnEvent(EventSource *, Event &event)
{
    if (EventAs<FileNewEvent>(event) || EventAs<FileOpenEvent>(event) || EventAs<FileCloseEvent>(event)) {
        clear();
    } else if (auto *removed = EventAs<RemoveGroupEvent>(event)) {
        if (removed->id == m_groupId)
            clear();
    } else if (auto *changed = EventAs<GroupChangedEvent>(event)) {
        if (changed->id != m_groupId || m_groupId.IsEmpty())
            return 0;
        // A change that left the images as they were keeps the one shown (the names pane's own
        // writes come here after every edit).
        CTheDocument *document = GetDocument();
        // The lists are compared in order, so an added, removed or moved image returns the pane to
        // the first one. The call below is made even when they match, since its repaint also shows
        // a changed folder path.
        const bool same = document && document->GetGroupPageImages(m_groupId).GetImageIDs() == m_images;
        ShowGroupImages(same ? m_index : 0);
    } else if (auto *image = EventAs<ImageEvent>(event)) {
        if (image->id.IsEmpty() || image->id != GetCurrentImage())
            return 0;
        // This drops the group as well as the image, so the pane stays blank until the next
        // SetGroup.
        if (EventAs<ImageRemovedEvent>(event))
            clear();
        else if (EventAs<ImageChangedEvent>(event) || EventAs<ImageReplacedEvent>(event))
            Invalidate();
    }
    return 0;
}

void CGroupNamesImageView::OnPaint()
{
    ui::PaintDC dc(*this);
    const CRect client = GetClientRect();
    DrawRaisedCell(dc, client);
    CTheDocument *document = GetDocument();
    if (!document || m_groupId.IsEmpty())
        return;
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    const int margin = units.Y(kMarginDlu);
    const int band = units.Y(kBandDlu);
    const CString image = GetCurrentImage();
    // When the document lacks the image only the picture is left out; the path below is still
    // drawn.
    if (document->ImageExists(image)) {
        const CRect area(client.left + margin, client.top + margin, client.right - margin, client.bottom - band);
        DrawCroppedThumbnail(dc, *document, image, area);
    }
    CRect text(client.left + 1, client.bottom - band + 1, client.right - 1, client.bottom - 1);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(&m_font);
    // DT_NOPREFIX keeps an ampersand in a folder name from being taken as an underline mark.
    dc.DrawText(document->GetGroupPageFolderPath(m_groupId), text,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}
