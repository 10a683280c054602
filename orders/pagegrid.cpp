/*
 * Gives the orders pages' grids a common font and a common setup, so that they look and behave
 * alike. The caller makes the grid object and passes it in; columns other than the row header are
 * left for the caller to size afterwards.
 */
#include "orders/pagegrid.h"

#include "orders/layoutunits.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <QFont>

namespace {
constexpr int kPageFontPoints = 8;
constexpr int kPointsPerInch = 72;
} // namespace

QFont PageGridFont()
{
    QFont font(ResolveFontFace(ui::GetDialogFontName()));
    // Integer arithmetic drops the fraction: at 96 DPI, 96 * 8 / 72 gives 10 pixels, not 10.67.
    // Multiplying first keeps the loss below one pixel.
    font.setPixelSize(ui::LogicalDpi() * kPageFontPoints / kPointsPerInch);
    font.setWeight(QFont::Normal);
    return font;
}

bool CreatePageGrid(CGridCtrl &grid, QWidget *page, UINT id, const CRect &rect, DWORD style, const QFont &font,
                    const GridImageList &images, const PageGridShape &shape)
{
    // On failure nothing else is set, so the caller must not go on to use the grid.
    if (!grid.Create(rect, page, id, style))
        return false;
    grid.m_bListMode = true;
    grid.m_bSingleRowSelection = false;
    grid.m_bFixedRowClicks = false;
    grid.m_bAllowColumnResize = true;
    grid.SetFont(LogFontFromQFont(font));
    grid.SetImageList(&images);
    grid.SetColumnCount(shape.columns);
    // The single row is the header, so a new grid has no data rows until the page inserts them.
    grid.SetRowCount(1);
    grid.SetFixedRowCount(1);
    grid.SetFixedColumnCount(1);
    grid.SetRowHeight(0, orders::Duy(shape.headerHeight));
    grid.SetColumnWidth(0, orders::Dux(shape.rowHeaderWidth));
    return true;
}
