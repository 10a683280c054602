/*
 * Converts a LOGFONTW into a Qt font by way of CFont and sets it on the widget.
 */
#include "controls/widgets/messagefont.h"

#include "platform/graphics/dc.h"

#include <QWidget>

void ApplyMessageFont(QWidget &widget, LPARAM lParam)
{
    if (!lParam)
        return;
    CFont font;
    font.CreateFontIndirect(reinterpret_cast<const LOGFONTW *>(lParam));
    widget.setFont(font.GetQFont());
}
