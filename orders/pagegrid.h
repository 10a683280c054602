#pragma once
// The list grid of the orders pages (orders, pre-orders, retouching): whole rows selected, several
// at once, no clicks on the header row, columns the user may widen, the page's font and row
// pictures, one header row and one row-header column.
#include "controls/grid/gridctrl.h"

class QFont;

// The pages' list font (the orders and pre-orders pages'): the dialog font of 8 points at the
// logical DPI, its pixel height cut to whole pixels, of normal weight.
QFont PageGridFont();

// The grid's column count (the row-header column included) and its fixed parts in dialog units.
struct PageGridShape {
    int columns;
    double headerHeight;
    double rowHeaderWidth;
};

// Creates `grid` in `page` (control `id`, at `rect`, with `style`) and sets it up with `font`,
// `images` and `shape`; false when the grid cannot be created.
bool CreatePageGrid(CGridCtrl &grid, QWidget *page, UINT id, const CRect &rect, DWORD style, const QFont &font,
                    const GridImageList &images, const PageGridShape &shape);
