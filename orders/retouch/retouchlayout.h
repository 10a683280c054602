#pragma once
// The retouch page's layout: its three children stacked top to bottom (the request grid, a hidden
// divider placeholder, the image strip) with one horizontal line between grid and strip that the
// user drags. The panes' heights are kept as weights in "Orders Frame\Retouch", so a resize keeps
// their proportion; a pane dragged below its minimum is hidden.
#include "controls/widgets/splitter.h"
#include "orders/ordersview.h"
#include "orders/panesplit.h"

#include <vector>

// The pane flags and height weights of "Orders Frame\Retouch": pane 1 the grid, pane 2 the strip.
// Missing keys give visible panes of 50 horizontal dialog units (across units, not down ones).
class RetouchPaneSettings : public PaneSplitSettings {
public:
    void Load();
    void Save() const;
};

class RetouchLayout {
public:
    // The notification of the splitter to the page (WM_USER + 100).
    static constexpr UINT kSplitterMessage = 0x0400 + 100;

    explicit RetouchLayout(COrdersView::CPage &page);

    // Takes the layout as created: `reference` is the rectangle of the page's children, which are
    // recorded in list order with their rectangles; the second one's middle is the divider centre.
    // Loads the settings and puts the line where they say.
    void Init(const CRect &reference);
    // Where the line stands in `rect` (the page's client area when empty) by `settings`: false when
    // neither pane is visible and the creation position is scaled instead.
    bool GetTopPaneHeight(const RetouchPaneSettings &settings, int &height, const CRect &rect = CRect()) const;
    // Moves the children to the line, only while the page is active: the grid above it, the strip
    // below it down to the client's bottom, each hidden when the line is at that edge.
    void Arrange();
    // The splitter's notification: a drag ended (0) or the line was double-clicked (1).
    void OnSplitterNotify(WPARAM wParam, LPARAM lParam);
    // A line dragged to `position`: flags and weights follow it and it moves where they put it.
    // Answers whether it moved.
    bool ClampTopPane(int &position);
    // A new client size: the line by the settings, then the children.
    void OnSize();

    CSplitter &GetSplitter() { return m_splitter; }
    const RetouchPaneSettings &GetSettings() const { return m_settings; }
    // Writes the settings read by Init (nothing before it).
    void SaveSettings() const;
    // The line's position; -1 before Init.
    int GetLine() const;

private:
    CRect clientRect() const;
    void setLine(int position);

    COrdersView::CPage &m_page;
    int m_referenceWidth = 0;
    std::vector<QWidget *> m_children;
    std::vector<CRect> m_rects;
    RetouchPaneSettings m_settings;
    CSplitter m_splitter;
    PaneSplitGeometry m_geometry;
    bool m_initialised = false;
};
