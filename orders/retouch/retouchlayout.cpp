/*
 * Places the page's children around one horizontal splitter line and keeps that line in step with
 * the stored pane weights. Init must run after the children exist: it records their rectangles as
 * the reference from which Arrange later computes offsets. A resize or a double click derives the
 * line from the settings, while a finished drag goes the other way and changes the settings from
 * the line. In each case the line is set first and Arrange then moves the children to it.
 */
#include "orders/retouch/retouchlayout.h"

#include "orders/layoutunits.h"

#include <algorithm>

namespace {

const CString kSection(u"Orders Frame\\Retouch");
const CString kExtentWord(u"Height");
// The default weight and the minimum height of a visible pane, in horizontal dialog units; below
// twice that a drag never hides or shows a pane.
constexpr double kPaneMinimum = 50;
constexpr int kPanes = 2;
// The line's notification for a double click on a vertical line (the page has none).
constexpr int kVerticalLineClicked = 2;
constexpr WPARAM kDragEnded = 0;
constexpr WPARAM kDoubleClicked = 1;

} // namespace

void RetouchPaneSettings::Load()
{
    // The default weight is the same pixel value that Init uses as the minimum extent of a pane.
    PaneSplitSettings::Load(kSection, kExtentWord, orders::Dux(kPaneMinimum));
}

void RetouchPaneSettings::Save() const
{
    PaneSplitSettings::Save(kSection, kExtentWord);
}

RetouchLayout::RetouchLayout(COrdersView::CPage &page) : m_page(page), m_splitter(kSplitterMessage) {}

void RetouchLayout::Init(const CRect &reference)
{
    m_referenceWidth = reference.right;
    m_geometry.referenceExtent = reference.bottom;
    m_geometry.minExtent = orders::Dux(kPaneMinimum);
    m_geometry.bothMinExtent = orders::Dux(kPanes * kPaneMinimum);
    // Direct children only, so widgets inside the grid or strip are not taken for panes. Arrange
    // relies on the order: index 0 is the grid, 1 the placeholder, 2 the strip.
    const QList<QWidget *> children = m_page.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    m_children.assign(children.begin(), children.end());
    m_rects.clear();
    for (QWidget *child : m_children) {
        const QRect r = child->geometry();
        // Right and bottom are computed as exclusive edges, because QRect::right() and bottom()
        // are one pixel less.
        m_rects.emplace_back(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    }
    if (m_rects.size() > 1)
        m_geometry.dividerCentre = (m_rects[1].top + m_rects[1].bottom) / 2;
    m_settings.Load();
    m_initialised = true;
    int height = 0;
    // Needs both the geometry and the settings filled in above. The reference rectangle is passed,
    // so the line starts from the creation size and not from the client area.
    GetTopPaneHeight(m_settings, height, reference);
    m_splitter.AddHorzLine(height);
}

void RetouchLayout::SaveSettings() const
{
    // Before Init the settings have not been loaded, and saving them would overwrite the stored
    // ones.
    if (m_initialised)
        m_settings.Save();
}

CRect RetouchLayout::clientRect() const
{
    return m_page.GetClientRect();
}

int RetouchLayout::GetLine() const
{
    std::vector<int> lines;
    m_splitter.GetHorzLines(lines);
    return lines.empty() ? -1 : lines.front();
}

void RetouchLayout::setLine(int position)
{
    // Replaces the whole list of lines, so the one added by Init remains the only one.
    m_splitter.SetHorzLines({position});
}

bool RetouchLayout::GetTopPaneHeight(const RetouchPaneSettings &settings, int &height, const CRect &rect) const
{
    const CRect r = rect.IsRectEmpty() ? clientRect() : rect;
    return SplitPosition(settings, m_geometry, PaneAxis{r.top, r.bottom}, height);
}

bool RetouchLayout::ClampTopPane(int &position)
{
    const CRect client = clientRect();
    return ClampSplit(m_settings, m_geometry, PaneAxis{client.top, client.bottom}, position);
}

void RetouchLayout::Arrange()
{
    // Without recorded rectangles there is nothing to offset from, as before Init.
    if (!m_page.IsActive() || m_rects.empty())
        return;
    const CRect client = clientRect();
    const int line = GetLine();
    const int dw = client.Width() - m_referenceWidth;
    const int dy = line - m_geometry.dividerCentre;
    // Example: created 407 high with the divider centre at 203, now 500 high with the line at 250.
    // dy is 47 and e is 500 - 407 - 47 = 46. A grid of 0 to 200 becomes 247 high; a strip of 207
    // to 407 starts at 254 and is 407 + 46 - 207 = 246 high, ending at 500.
    const int e = client.Height() - m_geometry.referenceExtent - dy;
    m_page.setUpdatesEnabled(false);
    // Grid, placeholder, strip: the grid keeps its top, the others follow the line, the strip
    // reaches the bottom.
    const size_t n = std::min(m_children.size(), m_rects.size());
    for (size_t i = 0; i < n; ++i) {
        const CRect &r = m_rects[i];
        QRect place(r.left, r.top + dy, r.right + dw - r.left, r.Height());
        // Stays false for the placeholder, which is moved along but not shown.
        bool visible = false;
        if (i == 0) {
            place = QRect(r.left, r.top, r.right + dw - r.left, r.bottom + dy - r.top);
            visible = line > 0;
        } else if (i > 1) {
            place.setHeight(r.bottom + e - r.top);
            visible = line < client.bottom;
        }
        m_children[i]->setGeometry(place);
        m_children[i]->setVisible(visible);
    }
    m_page.setUpdatesEnabled(true);
    m_page.Invalidate();
}

void RetouchLayout::OnSplitterNotify(WPARAM wParam, LPARAM lParam)
{
    if ((lParam & 0xFFFF) == kVerticalLineClicked)
        return;
    if (wParam == kDragEnded) {
        int position = GetLine();
        // ClampTopPane may change the position, and the line is set again only if it did. The
        // children are arranged either way.
        if (ClampTopPane(position))
            setLine(position);
    } else if (wParam == kDoubleClicked) {
        int height = 0;
        GetTopPaneHeight(m_settings, height, clientRect());
        setLine(height);
    } else {
        return;
    }
    Arrange();
    m_page.Invalidate();
}

void RetouchLayout::OnSize()
{
    int height = 0;
    GetTopPaneHeight(m_settings, height, clientRect());
    setLine(height);
    Arrange();
    m_page.Invalidate();
}
