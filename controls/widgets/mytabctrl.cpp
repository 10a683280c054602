/*
 * Paints a whole tab control from the tab rectangles, texts and current index that QTabBar holds.
 * OnPaint works from back to front: the strip's background, the page frame, then each tab with its
 * text over it.
 */
#include "controls/widgets/mytabctrl.h"

#include "controls/grid/gridctrl.h"
#include "platform/graphics/dc.h"
#include "platform/ui/window/paintdc.h"

CMyTabCtrl::CMyTabCtrl(QWidget *parent)
{
    setParent(parent);
    setDrawBase(false);
    setExpanding(false);
}

void CMyTabCtrl::OnPaint()
{
    ui::PaintDC dc(*this);
    CFont font;
    const LOGFONT log = LogFontFromQFont(this->font());
    font.CreateFontIndirect(&log);
    CFont *oldFont = dc.SelectObject(&font);

    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF selectedFace = face;
    CPen outline(PS_SOLID, 1, GetSysColor(COLOR_ACTIVEBORDER));
    CPen opening(PS_SOLID, 1, selectedFace);
    CBrush normalBrush(face);
    CBrush selectedBrush(selectedFace);

    const CRect client = GetClientRect();
    const auto tabRectOf = [this](int index) {
        const QRect r = tabRect(index);
        // QRect::right() is left + width - 1, while a CRect ends one past its last pixel, hence
        // the sums: a tab at 0 that is 60 wide spans 0 to 60.
        return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    };
    // Without tabs the strip is empty and the page frame fills the control.
    const int tabBottom = count() > 0 ? tabRectOf(0).bottom : 0;
    dc.FillSolidRect(CRect(client.left, client.top, client.right, tabBottom), face);

    CPen *oldPen = dc.SelectObject(&outline);
    CBrush *oldBrush = dc.SelectObject(&selectedBrush);
    // Starting one pixel above tabBottom puts the frame's top edge on the same row as the tabs'
    // bottom outline.
    dc.Rectangle(client.left, tabBottom - 1, client.right, client.bottom);

    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    for (int i = 0; i < count(); ++i) {
        const bool selected = i == currentIndex();
        dc.SelectObject(&outline);
        dc.SelectObject(selected ? &selectedBrush : &normalBrush);
        dc.SetBkColor(selected ? selectedFace : face);
        CRect rect = tabRectOf(i);
        // One pixel wider, a tab shares its right outline with the left one of a tab that adjoins
        // it.
        rect.right += 1;
        dc.Rectangle(rect);
        if (selected) {
            // Opens the tab into the page below it.
            dc.SelectObject(&opening);
            // Overdraws the bottom outline in the face colour; starting at left + 1 spares the
            // left outline.
            dc.MoveTo(rect.left + 1, rect.bottom - 1);
            dc.LineTo(rect.right, rect.bottom - 1);
        }
        dc.DrawText(CString(tabText(i).left(kMaxText)), rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The pens, brushes and font are destroyed before `dc`, so they must be deselected first.
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldFont);
}
