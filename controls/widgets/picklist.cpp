/*
 * Implements a list of text lines and separators with one current item, its own painting and
 * scrolling, and an optional grip for resizing. All lines share one height, so m_top and
 * GetLineHeight are enough to turn a point into an item and an item into a screen position. Input
 * and messages change m_cur or m_top, and OnPaint draws from both. While m_redraw is off, changes
 * to items and selection are only stored, and EnableRedraw(true) then brings picture and scroll
 * bar up to date. The parent learns of events through PLN notifications.
 */
#include "controls/widgets/picklist.h"

#include "controls/widgets/messagefont.h"
#include "platform/graphics/dc.h"
#include "platform/ui/dialogs/controlclass.h"
#include "platform/ui/dialogs/dataexchange.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/keys.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <cstring>

namespace {


QColor sysColour(int index)
{
    return ColorRefToQColor(GetSysColor(index));
}

} // namespace

// The size grip: a square over the bottom-right corner that drags the list's size.
class PickListGrip : public QWidget {
public:
    explicit PickListGrip(CPickList *list) : QWidget(list), m_list(list)
    {
        setCursor(Qt::SizeFDiagCursor);
        // paintEvent fills the whole square itself, so Qt need not prepare a background.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The square matches the scroll bar above it when that is shown, and otherwise blends into
        // the list's background.
        painter.fillRect(rect(), m_list->m_scrollShown ? palette().color(QPalette::Button) : sysColour(COLOR_WINDOW));
        const QColor pens[] = {sysColour(COLOR_BTNSHADOW), sysColour(COLOR_BTNSHADOW), sysColour(COLOR_BTNHIGHLIGHT),
                               palette().color(QPalette::Button)};
        const int right = width(), bottom = height();
        // Rounding down to a multiple of four draws only whole groups of two shadow lines, a
        // highlight and a face-coloured gap: a 17 pixel grip gets 16 diagonals, starting at the
        // corner.
        const int lines = 4 * std::min(width() / 4, height() / 4);
        for (int k = 0; k < lines; ++k) {
            painter.setPen(pens[k % 4]);
            // From (right - 1 - k, bottom - 1) up to, not including, (right, bottom - 2 - k).
            painter.drawLine(right - 1 - k, bottom - 1, right - 1, bottom - 1 - k);
        }
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        // Global positions are passed on because the grip moves with the corner it drags, which
        // would shift positions measured relative to itself.
        if (e->button() == Qt::LeftButton)
            m_list->startResize(e->globalPos());
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        // Escape can end the resize while the button is still down; the flag makes the remaining
        // moves and the release do nothing.
        if (m_list->m_resizing)
            m_list->resizeTo(e->globalPos());
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && m_list->m_resizing)
            m_list->endResize(false);
    }

private:
    CPickList *m_list;
};

CPickList::CPickList(QWidget *parent) : ui::ScrollWnd(parent)
{
    RegisterPickListClass();
    SetClassStyle(CS_DBLCLKS);
    // The grip is as wide as a scroll bar, so it fits exactly into the space kept free below the
    // bar.
    m_gripSize = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // OnPaint fills the whole update area first, which this attribute requires.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt reports moves only while a button is held, and hot tracking would not
    // follow a free pointer.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

bool CPickList::RegisterPickListClass()
{
    return ui::RegisterControlClassOnce(CString("jzbPickListCtl"),
                                        [](QWidget *parent) -> QWidget * { return new CPickList(parent); });
}

bool CPickList::Create(DWORD, DWORD style, const CRect &rect, QWidget *parent, UINT id)
{
    // Only the low 16 bits, which hold the PLS styles, are kept; the window style bits such as
    // WS_BORDER are evaluated here and then dropped.
    m_style = style & 0xFFFF;
    if (style & WS_BORDER)
        setFrameShape(QFrame::Box);
    else
        setFrameShape(QFrame::NoFrame);
    if (m_style & PLS_SIZABLE) {
        m_grip = new PickListGrip(this);
        // The scroll bar ends above the grip.
        auto *room = new QWidget;
        room->setFixedHeight(m_gripSize);
        // The scroll area takes ownership of the spacer and shortens the vertical bar by its
        // height.
        addScrollBarWidget(room, Qt::AlignBottom);
    }
    if (!ui::WndCore::Create(parent, rect, id, CS_DBLCLKS))
        return false;
    updateScrollBar();
    placeGrip();
    return true;
}

// Items ------------------------------------------------------------------------------------------

int CPickList::AddItem(const char16_t *text, bool greyed, bool select)
{
    Item item;
    item.separator = text == nullptr;
    item.text = CString(text);
    item.greyed = greyed;
    m_items.push_back(std::move(item));
    const int index = GetCount() - 1;
    if (select)
        m_cur = index;
    if (m_redraw)
        updateScrollBar();
    return index;
}

void CPickList::ResetContent()
{
    m_items.clear();
    m_top = 0;
    m_cur = -1;
    if (m_redraw) {
        updateScrollBar();
        Invalidate();
    }
}

// An index outside the list is ignored and does not clear the selection. The current index is
// ignored too, so hot tracking within one line does not notify the parent again and again.
void CPickList::SetCurSel(int index)
{
    if (index < 0 || index >= GetCount() || index == m_cur)
        return;
    m_cur = index;
    // m_cur is already updated here, so a parent that asks for the selection while handling the
    // notification gets the new item.
    NotifyParent(PLN_SELCHANGE);
    if (m_redraw)
        Invalidate();
}

// Unlike SetCurSel, this sends no notification and turns an index outside the list into no
// selection.
void CPickList::RestoreCurSel(int index)
{
    m_cur = index >= 0 && index < GetCount() ? index : -1;
    if (m_redraw)
        Invalidate();
}

void CPickList::SelectNext()
{
    // With nothing selected the search starts at the first item, and SelectPrevious
    // correspondingly starts at the last.
    selectItemFrom(m_cur < 0 ? 0 : m_cur + 1, 1);
}

void CPickList::SelectPrevious()
{
    selectItemFrom(m_cur < 0 ? GetCount() - 1 : m_cur - 1, -1);
}

// Walks from `first` in direction `step` to the nearest item that is no separator; greyed items
// are not skipped. With a text, a separator and a text, moving down from item 0 tries 1 and
// settles on 2. At either end, or in an empty list, nothing changes: there is no wrap-around. No
// notification is sent.
void CPickList::selectItemFrom(int first, int step)
{
    for (int i = first; i >= 0 && i < GetCount(); i += step)
        if (!m_items[size_t(i)].separator) {
            m_cur = i;
            ensureVisible(i);
            if (m_redraw)
                Invalidate();
            return;
        }
}

CString CPickList::GetItemText(int index) const
{
    return index >= 0 && index < GetCount() ? m_items[size_t(index)].text : CString();
}

bool CPickList::IsSeparator(int index) const
{
    return index >= 0 && index < GetCount() && m_items[size_t(index)].separator;
}

const VARIANT &CPickList::GetItemValue(int index) const
{
    // The shared empty value gives the reference something lasting to refer to when the index is
    // outside the list. A reference to a real item ends with that item, at the latest in
    // ResetContent.
    static const Variant empty;
    return index >= 0 && index < GetCount() ? m_items[size_t(index)].value : empty;
}

void CPickList::SetItemValue(int index, const VARIANT &value)
{
    if (index >= 0 && index < GetCount())
        m_items[size_t(index)].value = value;
}

// A negative height makes GetLineHeight measure the font again. Zero must not be passed, because
// GetVisibleLines and itemAt divide by the height.
void CPickList::SetLineHeight(int height)
{
    m_lineHeight = height;
    if (m_redraw)
        Invalidate();
}

int CPickList::GetLineHeight() const
{
    // The font is measured on first use and the result kept. The minimum of 1 keeps the divisions
    // by the height valid.
    if (m_lineHeight < 0) {
        const QFontMetrics metrics(font());
        m_lineHeight = std::max(1, metrics.height() + metrics.leading());
    }
    return m_lineHeight;
}

void CPickList::EnableRedraw(bool on)
{
    m_redraw = on;
    if (on) {
        Invalidate();
        updateScrollBar();
    }
}

int CPickList::GetVisibleLines() const
{
    // Counts whole lines only: 85 pixels at a height of 20 give 4, and the remaining 5 pixels show
    // part of a fifth line.
    return viewport()->height() / GetLineHeight();
}

// Lines and scrolling ----------------------------------------------------------------------------

int CPickList::itemAt(CPoint point) const
{
    // With m_top 3 and a height of 20, y = 45 gives 3 + 2 = 5. The result can lie past the last
    // item, so callers must check it before indexing.
    return m_top + point.y / GetLineHeight();
}

void CPickList::setTopIndex(int top)
{
    // The last page stays full: with 10 items and 4 visible lines, the top is at most 6. When
    // everything fits, the difference is zero or negative and the outer max gives 0.
    top = std::max(0, std::min(std::max(top, 0), GetCount() - GetVisibleLines()));
    if (top == m_top)
        return;
    m_top = top;
    if (m_redraw) {
        Invalidate();
        updateScrollBar();
    }
}

void CPickList::ensureVisible(int index)
{
    const int lineHeight = GetLineHeight();
    const int top = (index - m_top) * lineHeight;
    if (top >= 0 && top + lineHeight <= viewport()->height())
        return;
    // An item below the view becomes the last whole line: item 9 with 4 visible lines sets the top
    // to 9 + 1 - 4 = 6. An item above the view becomes the first line.
    if (top + lineHeight > viewport()->height())
        setTopIndex(index + 1 - GetVisibleLines());
    else
        setTopIndex(index);
}

void CPickList::pageUp()
{
    // A page keeps one line of overlap. With 5 visible lines, going up from top 10 gives 6, so the
    // former first line is now the last. pageDown does the reverse, from 0 to 4. The selection
    // does not move.
    setTopIndex(std::max(m_top - GetVisibleLines() + 1, 0));
}

void CPickList::pageDown()
{
    setTopIndex(std::min(GetCount(), m_top + GetVisibleLines()) - 1);
}

void CPickList::updateScrollBar()
{
    ui::SCROLLINFO info;
    info.fMask = ui::SIF_RANGE | ui::SIF_PAGE | ui::SIF_POS;
    info.nMin = 0;
    // The maximum is the last item's index, not a count. With 10 items and a page of 4, the
    // highest position is 9 - 4 + 1 = 6, the same limit setTopIndex applies.
    info.nMax = std::max(0, GetCount() - 1);
    info.nPage = UINT(GetVisibleLines());
    info.nPos = m_top;
    SetScrollInfo(ui::SB_VERT, info);
    m_scrollShown = GetCount() - 1 >= GetVisibleLines();
    setVerticalScrollBarPolicy(m_scrollShown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The grip's background depends on m_scrollShown, which may just have changed.
    if (m_grip)
        m_grip->update();
}

void CPickList::OnVScroll(UINT code, UINT, QScrollBar *bar)
{
    switch (code) {
    case ui::SB_LINEUP:
        setTopIndex(m_top - 1);
        break;
    case ui::SB_LINEDOWN:
        setTopIndex(m_top + 1);
        break;
    case ui::SB_PAGEUP:
        pageUp();
        break;
    case ui::SB_PAGEDOWN:
        pageDown();
        break;
    case ui::SB_THUMBTRACK:
    case ui::SB_THUMBPOSITION:
        setTopIndex(bar ? bar->sliderPosition() : m_top);
        break;
    default:
        break;
    }
    // Writes back the top actually reached, so the bar agrees with the list when setTopIndex
    // limited or ignored the request.
    SetScrollPos(ui::SB_VERT, m_top);
}

void CPickList::OnSize(UINT type, int cx, int cy)
{
    ScrollWnd::OnSize(type, cx, cy);
    updateScrollBar();
    placeGrip();
}

void CPickList::placeGrip()
{
    if (!m_grip)
        return;
    const QRect inside = contentsRect();
    // QRect::right() and bottom() name the last pixel inside, hence the + 1: with a right edge of
    // 99 and a grip of 17, the grip starts at 83 and covers 83 to 99.
    m_grip->setGeometry(inside.right() + 1 - m_gripSize, inside.bottom() + 1 - m_gripSize, m_gripSize, m_gripSize);
    m_grip->raise();
    m_grip->show();
}

// Resizing by the grip ---------------------------------------------------------------------------

void CPickList::startResize(QPoint globalPoint)
{
    m_resizing = true;
    m_dragStart = globalPoint;
    m_savedRect = geometry();
    // The list needs the keyboard focus so that Escape reaches OnChar and can cancel the drag.
    setFocus(Qt::MouseFocusReason);
}

void CPickList::resizeTo(QPoint globalPoint)
{
    // The size is computed from the geometry at the start of the drag, not from the last move, so
    // limiting it adds up no error. From 200 x 100, a drag by (30, -90) with a grip of 17 gives
    // 230 x 17.
    const int width = std::max(m_gripSize, m_savedRect.width() + globalPoint.x() - m_dragStart.x());
    const int height = std::max(m_gripSize, m_savedRect.height() + globalPoint.y() - m_dragStart.y());
    setGeometry(m_savedRect.left(), m_savedRect.top(), width, height);
}

void CPickList::endResize(bool restore)
{
    if (restore)
        setGeometry(m_savedRect);
    m_resizing = false;
    if (m_grip && QWidget::mouseGrabber() == m_grip)
        m_grip->releaseMouse();
}

// Input ------------------------------------------------------------------------------------------

void CPickList::OnLButtonDown(UINT, CPoint point)
{
    const int item = itemAt(point);
    if (item < 0 || item >= GetCount() || m_items[size_t(item)].separator)
        return;
    // The order is fixed: PLN_SELCHANGE if the item changed, then the OnItemClicked hook, then
    // PLN_CLICK. A click on the current item sends only PLN_CLICK.
    SetCurSel(item);
    OnItemClicked(item);
    NotifyParent(PLN_CLICK);
}

void CPickList::OnLButtonDblClk(UINT, CPoint point)
{
    int item = itemAt(point);
    if (item >= GetCount())
        item = -1;
    // Counts only on the current item. The test for a negative index is needed as well, because
    // the empty space below the items gives -1, which equals m_cur when nothing is selected.
    if (item != m_cur || item < 0)
        return;
    OnItemDblClicked(item);
    NotifyParent(PLN_DBLCLK);
}

void CPickList::OnMouseMove(UINT, CPoint point)
{
    if (!(m_style & PLS_HOTTRACK))
        return;
    const int item = itemAt(point);
    if (item >= 0 && item < GetCount() && !m_items[size_t(item)].separator)
        SetCurSel(item);
}

void CPickList::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    switch (vk) {
    case VK_PRIOR:
        pageUp();
        return;
    case VK_NEXT:
        pageDown();
        return;
    case VK_UP:
        SelectPrevious();
        return;
    case VK_DOWN:
        SelectNext();
        return;
    default:
        ScrollWnd::OnKeyDown(vk, repeat, flags);
    }
}

void CPickList::OnChar(UINT ch, UINT repeat, UINT flags)
{
    if (ch == VK_ESCAPE) {
        if (m_resizing)
            endResize(true);
        // Escape ends here even when no resize is running; the base class never sees it.
        return;
    }
    ScrollWnd::OnChar(ch, repeat, flags);
}

void CPickList::OnSetFocus(QWidget *oldFocus)
{
    ScrollWnd::OnSetFocus(oldFocus);
    NotifyParent(PLN_SETFOCUS);
    Invalidate();
}

void CPickList::OnKillFocus(QWidget *newFocus)
{
    ScrollWnd::OnKillFocus(newFocus);
    NotifyParent(PLN_KILLFOCUS);
    Invalidate();
}

void CPickList::OnEnable(bool enabled)
{
    ScrollWnd::OnEnable(enabled);
    // The text colour comes from the palette, which differs between enabled and disabled widgets.
    Invalidate();
}

bool CPickList::OnMouseWheel(UINT, short, CPoint)
{
    // The event is taken without scrolling, and the base class is not called.
    return true;
}

// Messages ---------------------------------------------------------------------------------------

LRESULT CPickList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case PLM_GETCURSEL:
        return m_cur;
    case PLM_SETCURSEL:
        // Goes through SetCurSel, so the parent is notified of a change. The requested index is
        // returned even if it was refused.
        SetCurSel(int(wParam));
        return LRESULT(wParam);
    case PLM_GETTEXTLENGTH:
        // This length includes the terminating zero, while PLM_GETTEXT returns the length without
        // it. With no selection the text is empty and the result is 1.
        return GetItemText(m_cur).GetLength() + 1;
    case PLM_GETTEXT: {
        const CString text = GetItemText(m_cur);
        auto *buffer = reinterpret_cast<char16_t *>(lParam);
        // The message carries no buffer size, so the caller must provide the number of characters
        // PLM_GETTEXTLENGTH reports. A null buffer only asks for the length.
        if (buffer) {
            std::memcpy(buffer, text.GetString(), sizeof(char16_t) * size_t(text.GetLength()));
            buffer[text.GetLength()] = 0;
        }
        return text.GetLength();
    }
    case WM_SETFONT:
        ApplyMessageFont(*this, lParam);
        return 0;
    default:
        return ScrollWnd::WindowProc(message, wParam, lParam);
    }
}

// Transfers in one direction only, from the list to `text`; when the dialog is being filled, the
// list is left alone. For "Red" the length is 4, and the buffer takes three characters and the
// zero.
void DDX_PickListText(ui::DataExchange &dx, UINT id, CString &text)
{
    if (!dx.m_bSaveAndValidate)
        return;
    auto *list = dynamic_cast<CPickList *>(dx.PrepareCtrl(id));
    if (!list)
        throw std::invalid_argument("the control is no pick list");
    const LRESULT length = list->SendMessage(PLM_GETTEXTLENGTH);
    std::vector<char16_t> buffer(size_t(length), 0);
    list->SendMessage(PLM_GETTEXT, 0, LPARAM(buffer.data()));
    text = CString(buffer.data());
}

// Painting ---------------------------------------------------------------------------------------

void CPickList::OnPaint()
{
    QPainter *painter = BeginPaintPainter();
    if (!painter)
        return;
    const CRect paint = GetPaintRect();
    const QRect area = paint.toQRect();
    painter->fillRect(area, sysColour(COLOR_WINDOW));
    const int lineHeight = GetLineHeight();
    const int width = viewport()->width();
    const int inset = ui::DialogUnits::Standard().BaseX() / 4;
    painter->setFont(font());
    const QFontMetrics metrics(font());
    // The bound is inclusive so that a partly visible line at the bottom is drawn too.
    for (int i = 0; i <= GetVisibleLines(); ++i) {
        const QRect line(0, i * lineHeight, width, lineHeight);
        if (!line.intersects(area))
            continue;
        const int index = m_top + i;
        if (index >= GetCount())
            continue;
        const Item &item = m_items[size_t(index)];
        if (item.separator) {
            // The two rows meet at the middle of the line: for a line from 40 with a height of 20,
            // the dark row is at 49 and the lighter one at 50.
            const int middle = line.top() + lineHeight / 2;
            painter->fillRect(QRect(line.left(), middle - 1, line.width(), 1), sysColour(COLOR_3DDKSHADOW));
            painter->fillRect(QRect(line.left(), middle, line.width(), 1), sysColour(COLOR_BTNSHADOW));
            continue;
        }
        QColor colour = palette().color(QPalette::Text);
        // The selection takes precedence over the greyed state, so a greyed current item is drawn
        // in highlight colours.
        if (index == m_cur) {
            painter->fillRect(line.intersected(area), sysColour(COLOR_HIGHLIGHT));
            colour = sysColour(COLOR_HIGHLIGHTTEXT);
        } else if (item.greyed) {
            colour = sysColour(COLOR_GRAYTEXT);
        }
        const QRect textRect = line.adjusted(inset, 0, -inset, 0);
        painter->setPen(colour);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          metrics.elidedText(item.text.qstring(), Qt::ElideRight, textRect.width()));
    }
}
