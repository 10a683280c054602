#pragma once
// Two panes along one axis split by one line the user drags: the retouch page's grid above its strip,
// the pre-orders page's set tree beside its grid. The stored extents act only as weights of the
// client's extent, so a resize keeps the proportion; a pane dragged below its minimum is hidden.
#include "platform/text/cstring.h"

struct PaneSplitSettings {
    bool visible1 = true;
    bool visible2 = true;
    int extent1 = 0;
    int extent2 = 0;

    // Keys "Pane1Visible", "Pane1<extentWord>", "Pane2Visible", "Pane2<extentWord>" of `section`;
    // missing keys give visible panes of `defaultExtent`.
    void Load(const CString &section, const CString &extentWord, int defaultExtent);
    void Save(const CString &section, const CString &extentWord) const;
};

// The layout as created, along the axis.
struct PaneSplitGeometry {
    int referenceExtent = 0; // the layout's extent at creation
    int dividerCentre = 0;   // the line's position at creation
    int minExtent = 0;       // the smallest visible pane
    int bothMinExtent = 0;   // below this client extent a drag never hides or shows a pane
};

// The client's range along the axis (top and bottom, or left and right).
struct PaneAxis {
    int lo = 0;
    int hi = 0;
};

// Where the line stands in `client`: the first pane's share of the weights, kept inside the client
// (true), or with neither pane visible the creation position scaled to the client (false).
bool SplitPosition(const PaneSplitSettings &settings, const PaneSplitGeometry &geometry, PaneAxis client,
                   int &position);

// A line dragged to `position`: the panes' flags follow the minimum extents, the weights follow the
// line, and the line moves to where the weights put it. Answers whether `position` changed.
bool ClampSplit(PaneSplitSettings &settings, const PaneSplitGeometry &geometry, PaneAxis client, int &position);
