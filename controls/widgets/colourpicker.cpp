/*
 * Draws the colour button, runs its palette pop-up and exchanges the chosen colour with a dialog.
 * A press on the button creates a pop-up that starts from the button's current colour. The
 * pop-up's painting, clicks and tool tips share one layout, given by CellRect, so what is drawn
 * and what is hit agree. A choice goes back through the owner's SetColour, after which the pop-up
 * destroys itself. Each side holds the other by QPointer, which turns null when that object is
 * deleted.
 */
#include "controls/widgets/colourpicker.h"

#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/window/paintdc.h"

#include <QHelpEvent>
#include <QToolTip>

namespace {

bool contains(const CRect &rect, CPoint point)
{
    return rect.toQRect().contains(point.x, point.y);
}

constexpr int kColumns = 8;
constexpr int kMargin = 4;
const CString kAutomaticText(u"Automatic");
const CString kMoreText(u"More Colors...");

} // namespace

// --- ColourPicker ---

const std::vector<ColourPicker::NamedColour> &ColourPicker::Palette()
{
    static const std::vector<NamedColour> palette = {
        {RGB(0, 0, 0), "Black"},           {RGB(105, 105, 105), "Dim Grey"},
        {RGB(128, 128, 128), "Grey"},      {RGB(169, 169, 169), "Dark Grey"},
        {RGB(192, 192, 192), "Silver"},    {RGB(211, 211, 211), "Light Grey"},
        {RGB(220, 220, 220), "Gainsboro"}, {RGB(255, 255, 255), "White"},

        {RGB(128, 0, 0), "Maroon"},        {RGB(139, 0, 0), "Dark Red"},
        {RGB(255, 0, 0), "Red"},           {RGB(220, 20, 60), "Crimson"},
        {RGB(255, 69, 0), "Orange Red"},   {RGB(255, 99, 71), "Tomato"},
        {RGB(255, 127, 80), "Coral"},      {RGB(250, 128, 114), "Salmon"},

        {RGB(165, 42, 42), "Brown"},       {RGB(210, 105, 30), "Chocolate"},
        {RGB(255, 140, 0), "Dark Orange"}, {RGB(255, 165, 0), "Orange"},
        {RGB(255, 215, 0), "Gold"},        {RGB(255, 255, 0), "Yellow"},
        {RGB(240, 230, 140), "Khaki"},     {RGB(245, 245, 220), "Beige"},

        {RGB(0, 100, 0), "Dark Green"},    {RGB(0, 128, 0), "Green"},
        {RGB(128, 128, 0), "Olive"},       {RGB(34, 139, 34), "Forest Green"},
        {RGB(0, 255, 0), "Lime"},          {RGB(144, 238, 144), "Light Green"},
        {RGB(0, 128, 128), "Teal"},        {RGB(64, 224, 208), "Turquoise"},

        {RGB(0, 0, 128), "Navy"},          {RGB(0, 0, 139), "Dark Blue"},
        {RGB(0, 0, 255), "Blue"},          {RGB(65, 105, 225), "Royal Blue"},
        {RGB(135, 206, 235), "Sky Blue"},  {RGB(75, 0, 130), "Indigo"},
        {RGB(128, 0, 128), "Purple"},      {RGB(238, 130, 238), "Violet"},
    };
    return palette;
}

ColourPicker::ColourPicker(QWidget *parent)
{
    setParent(parent);
    setMinimumSize(40, 20);
}

void ColourPicker::SetColour(COLORREF colour)
{
    // Only stores and repaints; the value is passed on when GetColour is read, as the data
    // exchange does.
    m_colour = colour;
    update();
}

void ColourPicker::OpenPopup()
{
    // The guarded pointer is null again once the last pop-up is deleted, so a new one can open;
    // while one exists, another call does nothing.
    if (!m_popup)
        m_popup = new ColourPopup(this, m_colour);
}

void ColourPicker::OnLButtonDown(UINT, CPoint)
{
    // The palette opens on the press, not on the release, and the press is not handed to the base
    // class.
    OpenPopup();
}

void ColourPicker::OnPaint()
{
    // The button's default handling comes first, so that the swatch is drawn over it.
    Default();
    ui::PaintDC dc(*this);
    CRect swatch = GetClientRect();
    swatch = CRect(swatch.left + 4, swatch.top + 4, swatch.right - 4, swatch.bottom - 4);
    // The automatic value has its top byte set, which RGB() never produces, so it differs from
    // black, RGB(0, 0, 0). It has to be caught here before it is used as a fill colour.
    if (m_colour == kAutomatic) {
        dc.FillSolidRect(swatch, GetSysColor(COLOR_BTNFACE));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        dc.DrawText(kAutomaticText, swatch, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    } else {
        // A disabled button hides its colour behind the button face.
        dc.FillSolidRect(swatch, IsWindowEnabled() ? m_colour : GetSysColor(COLOR_BTNFACE));
    }
    dc.Draw3dRect(swatch, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNSHADOW));
}

// --- ColourPopup ---

ColourPopup::ColourPopup(ColourPicker *owner, COLORREF current)
    : ui::Wnd(nullptr, Qt::Popup), m_owner(owner), m_current(current)
{
    setFont(owner->font());
    // The cell size and text height are set before show(), because painting and hit testing need
    // them through CellRect.
    m_cell = 18;
    m_textHeight = fontMetrics().height() + 6;
    const int width = kMargin * 2 + kColumns * m_cell;
    // Rounds up so that a part-filled last row still gets its space: 40 colours make 5 rows, 41
    // would make 6.
    const int rows = int((ColourPicker::Palette().size() + kColumns - 1) / kColumns);
    // The four margins lie above "Automatic", on both sides of the grid and below "More
    // Colors...". With 5 rows of 18 pixels the height is 106 plus two text heights. CellRect must
    // follow the same sums.
    const int height = kMargin * 4 + rows * m_cell + 2 * m_textHeight;
    setGeometry(QRect(owner->mapToGlobal(QPoint(0, owner->height())), QSize(width, height)));
    show();
    setFocus(Qt::PopupFocusReason);
}

CRect ColourPopup::CellRect(int index) const
{
    const int width = kColumns * m_cell;
    if (index == -1)
        return CRect(kMargin, kMargin, kMargin + width, kMargin + m_textHeight);
    const int rows = int((ColourPicker::Palette().size() + kColumns - 1) / kColumns);
    const int gridTop = kMargin * 2 + m_textHeight;
    if (index == -2) {
        const int top = gridTop + rows * m_cell + kMargin;
        return CRect(kMargin, top, kMargin + width, top + m_textHeight);
    }
    // Entry 10 is in column 2 of row 1, so its left edge is 4 + 2 * 18 = 40 and its top is 18
    // below the grid's.
    const int left = kMargin + (index % kColumns) * m_cell, top = gridTop + (index / kColumns) * m_cell;
    return CRect(left, top, left + m_cell, top + m_cell);
}

int ColourPopup::hitTest(CPoint point) const
{
    // Starts at -2 to take in the two text boxes along with the palette cells.
    for (int i = -2; i < int(ColourPicker::Palette().size()); ++i)
        if (contains(CellRect(i), point))
            return i;
    // Points in the margins hit nothing; -3 is used because -1 and -2 already stand for the text
    // boxes.
    return -3;
}

void ColourPopup::Choose(COLORREF colour)
{
    // The button may have been deleted while the pop-up was open; the choice is then dropped and
    // the pop-up still closes.
    if (m_owner)
        m_owner->SetColour(colour);
    hide();
    DestroyWindow();
}

void ColourPopup::ChooseMore()
{
    // The pop-up is hidden, not destroyed, while the colour dialog runs, because m_owner and
    // Choose are still needed afterwards.
    hide();
    // The automatic value is no real colour, so the dialog starts from white in its place.
    // Cancelling the dialog destroys the pop-up and leaves the owner's colour as it was.
    COLORREF colour = m_current == ColourPicker::kAutomatic ? RGB(255, 255, 255) : m_current;
    if (ui::ChooseColour(m_owner, colour))
        Choose(colour);
    else
        DestroyWindow();
}

void ColourPopup::OnPaint()
{
    ui::PaintDC dc(*this);
    const CRect client = GetClientRect();
    dc.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
    // Swapping the shadow and light colours makes a box look pressed in instead of raised.
    const auto textBox = [&](int index, const CString &text, bool current) {
        CRect box = CellRect(index);
        dc.Draw3dRect(box, current ? shadow : light, current ? light : shadow);
        dc.DrawText(text, box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    textBox(-1, kAutomaticText, m_current == ColourPicker::kAutomatic);
    const auto &palette = ColourPicker::Palette();
    for (int i = 0; i < int(palette.size()); ++i) {
        CRect cell = CellRect(i);
        if (palette[size_t(i)].colour == m_current)
            dc.Draw3dRect(cell, shadow, light); // the current colour looks pressed in
        // The inset of 3 leaves a 12-pixel swatch in an 18-pixel cell and keeps the pressed-in
        // frame around it visible.
        cell = CRect(cell.left + 3, cell.top + 3, cell.right - 3, cell.bottom - 3);
        dc.FillSolidRect(cell, palette[size_t(i)].colour);
        dc.Draw3dRect(cell, shadow, shadow);
    }
    textBox(-2, kMoreText, false);
    CRect edge = client;
    // Drawn last so that the fill and the boxes cannot cover the raised border.
    dc.DrawEdge(&edge, EDGE_RAISED, BF_RECT);
}

void ColourPopup::OnLButtonUp(UINT, CPoint point)
{
    // A release in a margin gives -3, matches no branch and leaves the pop-up open.
    const int hit = hitTest(point);
    if (hit == -1)
        Choose(ColourPicker::kAutomatic);
    else if (hit == -2)
        ChooseMore();
    else if (hit >= 0)
        Choose(ColourPicker::Palette()[size_t(hit)].colour);
}

void ColourPopup::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    // Escape closes without calling Choose, so the owner keeps its colour.
    if (vk == VK_ESCAPE) {
        hide();
        DestroyWindow();
        return;
    }
    ui::Wnd::OnKeyDown(vk, repeat, flags);
}

bool ColourPopup::event(QEvent *e)
{
    if (e->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(e);
        const int hit = hitTest(CPoint(help->pos().x(), help->pos().y()));
        // Only palette cells have a name to show; over the text boxes and margins an earlier tip
        // is taken away.
        if (hit >= 0)
            QToolTip::showText(help->globalPos(), QString::fromLatin1(ColourPicker::Palette()[size_t(hit)].name), this);
        else
            QToolTip::hideText();
        return true;
    }
    return ui::Wnd::event(e);
}

// --- data exchange ---

void DDX_ColourPicker(ui::DataExchange &dx, UINT id, ColourPicker &picker, COLORREF &colour)
{
    // A parent marks the picker as already placed, so later exchanges skip this step. A picker
    // built with a parent is therefore never put in the control's place.
    if (!picker.parentWidget())
        ui::Subclass(dx.m_pDlgWnd, id, &picker);
    if (dx.m_bSaveAndValidate)
        colour = picker.GetColour();
    else
        picker.SetColour(colour);
}
