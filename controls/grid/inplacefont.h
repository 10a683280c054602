#pragma once
// The font of the grid's in-place editors: the grid's own.
#include "controls/grid/gridctrl.h"

#include <QFont>

inline QFont gridFont(CGridCtrl *grid)
{
    CFont font;
    font.CreateFontIndirect(&grid->GetFont());
    return font.GetQFont();
}
