#pragma once
// The names view's layout over a size change: the rows grid, the names grid and the "Add name" box
// share the extra width in proportion to their template widths and all take the extra height; the
// controls inside the box move with it (those in its upper half keep their size, those in its lower
// half stretch with it) and the auto-copy check box moves down. Below the template's width or three
// quarters of its height the view is too small to show its controls.
#include "platform/types.h"

#include <QRect>
#include <QSize>

#include <utility>
#include <vector>

struct GroupNamesLayout {
    std::vector<std::pair<UINT, QRect>> controls; // as the template lays them out, view-relative
    QSize templateSize;
    UINT rowsGrid = 0;
    UINT namesGrid = 0;
    UINT addBox = 0;
    UINT autoCopy = 0;
};

struct GroupNamesArrangement {
    bool tooSmall = true;
    std::vector<std::pair<UINT, QRect>> controls; // in the layout's order; as laid out when too small
};

GroupNamesArrangement ArrangeGroupNames(const GroupNamesLayout &layout, const QSize &client);
