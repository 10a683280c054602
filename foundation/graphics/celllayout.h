#pragma once
// How the images view lays out its image cells.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <QRect>
#include <QSize>

struct CellLayout {
    BOOL Arrange = 1;      // cells in a grid; else one image
    INT NoAcross = 2;      // cells across
    INT NoDown = 2;        // cells down
    bool IsLocked = false; // the cell size is fixed and the counts follow the window
    INT LockedX = 0;       // locked cell width in pixels
    INT LockedY = 0;       // locked cell height in pixels

    // The cells across and down for the client rectangle, at least 1 and at most the maximum;
    // a locked cell size first sets the counts from the rectangle. The counts found are kept.
    // (1, 1) when the cells are not arranged.
    QSize GetCounts(const QRect &client, const QSize &maximum);

    // The fields from the profile section under the key prefix + field name, the current values
    // being the defaults; a locked size that is not positive unlocks and sets both sizes to 1.
    void Load(const CString &section, const CString &prefix);
    void Save(const CString &section, const CString &prefix) const;
};
