// CPreOrdersPage: the set tree and the grid side by side with the dragged line between them.
#include "orders/preorders/preorderspage.h"

#include "controls/widgets/mytreectrl.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/paintdc.h"

namespace {

// The gap the hidden bar keeps between the panes, in pixels, and the line's place in it.
constexpr int kBarWidth = 7;
constexpr int kBarLeftOfLine = kBarWidth / 2;
// The line was moved (wParam 0) or double-clicked (wParam 1).
constexpr WPARAM kLineMoved = 0;

} // namespace

PaneSplitGeometry CPreOrdersPage::Geometry()
{
    // As made: two panes of the default width each.
    const ui::DialogUnits &units = ui::DialogUnits::Standard();
    const int pane = units.X(kMinPaneWidth);
    return PaneSplitGeometry{2 * pane, pane, pane, units.X(2 * kMinPaneWidth)};
}

void CPreOrdersPage::layOut()
{
    if (!m_tree || !m_grid)
        return;
    const int width = rect().width();
    const int height = rect().height();
    int line = 0;
    SplitPosition(m_panes, Geometry(), PaneAxis{0, width}, line);
    m_splitter.SetVertLines({line});
    const bool both = m_panes.visible1 && m_panes.visible2;
    const int treeRight = both ? line - kBarLeftOfLine : (m_panes.visible1 ? width : 0);
    const int gridLeft = both ? treeRight + kBarWidth : (m_panes.visible1 ? width : 0);
    m_tree->setVisible(m_panes.visible1);
    m_tree->setGeometry(0, 0, std::max(0, treeRight), height);
    m_bar->setGeometry(std::max(0, treeRight), 0, kBarWidth, height);
    m_grid->setVisible(m_panes.visible2);
    m_grid->setGeometry(gridLeft, 0, std::max(0, width - gridLeft), height);
    update();
}

void CPreOrdersPage::MoveSplit(int position)
{
    ClampSplit(m_panes, Geometry(), PaneAxis{0, rect().width()}, position);
    layOut();
}

void CPreOrdersPage::OnSize(UINT type, int cx, int cy)
{
    CPage::OnSize(type, cx, cy);
    layOut();
}

void CPreOrdersPage::OnPaint()
{
    ui::PaintDC dc(*this);
    dc.FillSolidRect(GetClientRect(), GetSysColor(COLOR_BTNFACE));
    m_splitter.OnPaint(this, &dc);
}

LRESULT CPreOrdersPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kSplitterMessage) {
        std::vector<int> lines;
        m_splitter.GetVertLines(lines);
        if (wParam == kLineMoved && !lines.empty())
            MoveSplit(lines.front());
        return 0;
    }
    return CPage::WindowProc(message, wParam, lParam);
}

void CPreOrdersPage::OnDestroy()
{
    m_panes.Save(kSettingsSection, kExtentWord);
    CPage::OnDestroy();
}
