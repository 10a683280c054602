/*
 * Runs a line edit over one grid cell from its start code to a single closing record. Each public
 * constructor finishes through Open, which shows the text and replays the key that began the edit.
 * Keys then arrive in OnKeyDown, which handles navigation and clipboard keys, and in OnChar, which
 * handles characters, Enter, Tab and Escape. Closing keys go through finish, while focus loss and
 * destruction call report directly; m_bEnded lets only the first of these send the record. The
 * currency and date edits replace just the starting and the reported text.
 */
#include "controls/grid/inplaceedit.h"

#include "controls/grid/inplacefont.h"
#include "controls/keystate.h"
#include "foundation/text/localetext.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/prompter.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QScopeGuard>
#include <QKeyEvent>

namespace {

// Judges a single character, not the number as a whole: a sign passes at any position, and decimal
// mode takes both the point and the comma.
bool acceptedByNumberMode(int mode, UINT ch)
{
    const bool digitOrSign = (ch >= '0' && ch <= '9') || ch == '-' || ch == '+';
    switch (mode) {
    case CInPlaceEdit::kInteger:
        return digitOrSign;
    case CInPlaceEdit::kDecimal:
        return digitOrSign || ch == '.' || ch == ',';
    default:
        return true;
    }
}

// The editor whose record is being handled.
const CInPlaceEdit *g_reporting = nullptr;

} // namespace

// Does not call Open: StartingText is virtual, and the currency and date edits have not set their
// m_start yet while this runs. Their own constructors open the edit afterwards.
CInPlaceEdit::CInPlaceEdit(CGridCtrl *grid, const CRect &rect, DWORD style, UINT id, int row, int col)
    : m_grid(grid), m_row(row), m_col(col), m_bPlain(true), m_rect(rect)
{
    Create(grid->viewport(), rect, id);
    SetOwner(grid);
    // Right wins over centre when both bits are set, and no bit means left.
    setAlignment(style & ES_RIGHT ? Qt::AlignRight : style & ES_CENTER ? Qt::AlignHCenter : Qt::AlignLeft);
    setFont(gridFont(grid));
    show();
}

CInPlaceEdit::CInPlaceEdit(CGridCtrl *grid, const CRect &rect, DWORD style, UINT id, int row, int col,
                           const CString &text, UINT startCode, int numberMode, bool lineBreaks)
    : CInPlaceEdit(grid, rect, style, id, row, col)
{
    // These fields must be set before Open, because a typed start code goes through OnChar, which
    // reads them. Starting an integer cell with 'a', for example, beeps and leaves the old text
    // selected.
    m_bPlain = false;
    m_startText = text;
    m_numberMode = numberMode;
    m_bLineBreaks = lineBreaks;
    Open(ToStoredText(text), startCode);
}

void CInPlaceEdit::Open(const CString &shown, UINT startCode)
{
    m_bOpening = true;
    setText(shown.qstring());
    setFocus(Qt::OtherFocusReason);
    // After a mouse start Left and Right move the caret; after a key start they leave the cell
    // until something is typed. Opening with Enter keeps the flag set, but opening with a letter
    // clears it again, since OnChar does so once the letter is in.
    m_bExitOnArrows = startCode != VK_LBUTTON;
    switch (startCode) {
    case VK_LBUTTON:
    case VK_TAB:
    case 10:
    case VK_SPACE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        selectAll();
        break;
    case VK_RETURN:
        deselect();
        QLineEdit::end(false);
        break;
    case VK_BACK:
        deselect();
        QLineEdit::end(false);
        OnChar(VK_BACK, 1, 0);
        break;
    default:
        selectAll();
        if (startCode != 0)
            OnChar(startCode, 1, 0);
        break;
    }
    m_bOpening = false;
}

CString CInPlaceEdit::StartingText() const
{
    return ToStoredText(m_startText);
}

CString CInPlaceEdit::ReportedText() const
{
    return FromStoredText(CString(text()));
}

bool CInPlaceEdit::event(QEvent *e)
{
    // Worked out before the base class handles the event, because OnKillFocus reads
    // m_bFocusToPopup to tell whether the edit goes on.
    if (e->type() == QEvent::FocusOut) {
        // A pop-up (the edit's own context menu) takes the focus for a while: some platforms say
        // so by the reason, others by activating the pop-up's window.
        const QWidget *active = QApplication::activeWindow();
        m_bFocusToPopup = static_cast<QFocusEvent *>(e)->reason() == Qt::PopupFocusReason ||
                          QApplication::activePopupWidget() || (active && active->windowType() == Qt::Popup);
    } else if (e->type() == QEvent::KeyPress) {
        // Both Enter keys reach OnKeyDown as VK_RETURN, so the difference has to be noted here.
        m_bKeypadEnter = static_cast<QKeyEvent *>(e)->key() == Qt::Key_Enter;
    }
    return ui::EditWnd::event(e);
}

bool CInPlaceEdit::PreTranslateMessage(const ui::Msg &msg)
{
    if (msg.event && msg.event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<const QKeyEvent *>(msg.event);
        if ((key->modifiers() & Qt::AltModifier) && !key->text().isEmpty())
            return true;
    }
    return ui::EditWnd::PreTranslateMessage(msg);
}

void CInPlaceEdit::OnKeyDown(UINT vk, UINT repeat, UINT flags)
{
    const bool ctrl = keyDown(VK_CONTROL), shift = keyDown(VK_SHIFT);
    if (!m_bPlain) {
        // The edit's own clipboard commands, with the character they bring swallowed.
        if ((ctrl && (vk == 'C' || vk == VK_INSERT))) {
            Copy();
            return;
        }
        if ((ctrl && vk == 'X') || (shift && vk == VK_DELETE)) {
            Cut();
            return;
        }
        if ((ctrl && vk == 'V') || (shift && vk == VK_INSERT)) {
            Paste();
            return;
        }
    }
    switch (vk) {
    case VK_RETURN:
        // Only marks the break. The character that follows makes OnChar insert the pilcrow, and
        // the mark holds until Enter is released, so a held key can type several.
        if (!m_bPlain && m_bLineBreaks && (shift || m_bKeypadEnter))
            m_bLineBreakPending = true;
        break;
    case VK_HOME:
    case VK_END:
        m_bExitOnArrows = false;
        break;
    case VK_LEFT:
    case VK_RIGHT:
        // Up, Down and the page keys below end the edit whatever this flag says; only Left and
        // Right depend on it.
        if (m_bExitOnArrows) {
            finish(vk);
            return;
        }
        break;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
        finish(vk);
        return;
    default:
        break;
    }
    ui::EditWnd::OnKeyDown(vk, repeat, flags);
}

void CInPlaceEdit::OnKeyUp(UINT vk, UINT repeat, UINT flags)
{
    if (vk == VK_RETURN) {
        m_bLineBreakPending = false;
        return;
    }
    ui::EditWnd::OnKeyUp(vk, repeat, flags);
}

void CInPlaceEdit::OnChar(UINT ch, UINT, UINT)
{
    const bool ctrl = keyDown(VK_CONTROL);
    // Ctrl+Enter becomes 10 and so closes the edit even when a line break is pending, because the
    // test below wants VK_RETURN.
    if (ch == VK_RETURN && ctrl)
        ch = 10;
    if (ch == VK_TAB || ch == 10 || ch == VK_RETURN) {
        if (!m_bPlain && ch == VK_RETURN && m_bLineBreaks && m_bLineBreakPending) {
            insert(QString(QChar(kPilcrow)));
            widen();
            return;
        }
        finish(ch);
        return;
    }
    if (ch == VK_ESCAPE) {
        // The starting text goes back before finish, since the record is filled from the edit's
        // current text. Escape thus reports the old text together with key 27.
        setText(StartingText().qstring());
        finish(VK_ESCAPE);
        return;
    }
    if (!m_bPlain && ctrl && !m_bOpening) {
        // Ctrl with a letter: the clipboard keys were handled as keys, the rest are the edit's.
        const UINT letter = ch < 32 ? ch + 'A' - 1 : QChar(ch).toUpper().unicode();
        if (letter == 'C' || letter == 'X' || letter == 'V')
            return;
    }
    if (!m_bPlain && ch >= 32 && !ctrl && !acceptedByNumberMode(m_numberMode, ch)) {
        ui::GetPrompter().Beep();
        return;
    }
    passCharacter(ch);
    m_bExitOnArrows = false;
    if (!m_bPlain)
        widen();
}

void CInPlaceEdit::passCharacter(UINT ch)
{
    // Default continues the message being handled. While Open replays the start code there is no
    // such message for this edit, so the character is applied by hand.
    if (!m_bOpening) {
        Default();
        return;
    }
    if (ch == VK_BACK)
        backspace();
    else if (ch >= 32)
        insert(QString(QChar(ch)));
}

// Grows to the right only and never shrinks. With the edit at 100 to 160, a text needing 90 pixels
// and a viewport 180 wide, the right edge becomes min(190, 180) = 180; longer text scrolls inside
// the edit.
void CInPlaceEdit::widen()
{
    if (!m_grid)
        return;
    const int wanted = QFontMetrics(font()).horizontalAdvance(text() + "  ");
    if (wanted <= m_rect.Width())
        return;
    const int right = std::min(m_rect.left + wanted, m_grid->viewport()->width());
    if (right <= m_rect.right)
        return;
    m_rect.right = right;
    setGeometry(m_rect.toQRect());
}

bool CInPlaceEdit::Copy()
{
    QString selection = selectedText();
    // Two steps, so that each pilcrow ends as one CR LF pair: a pilcrow between a and b becomes
    // CR, then CR LF.
    selection.replace(QChar(kPilcrow), QChar('\r'));
    selection.replace("\r", "\r\n");
    QClipboard *clipboard = QApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setText(selection);
    return true;
}

void CInPlaceEdit::Cut()
{
    // Without a selection del would remove the character after the caret, hence the second test.
    // If the copy fails the text stays.
    if (Copy() && hasSelectedText())
        del();
}

void CInPlaceEdit::Paste()
{
    QClipboard *clipboard = QApplication::clipboard();
    if (!clipboard)
        return;
    QString pasted = clipboard->text();
    // The pair is folded first; otherwise a CR LF would turn into two pilcrows.
    pasted.replace("\r\n", "\r");
    pasted.replace('\n', '\r');
    pasted.replace('\r', QChar(kPilcrow));
    insert(pasted);
}

void CInPlaceEdit::finish(UINT key)
{
    // The key is stored before the focus moves, because losing the focus can already run report,
    // which copies it into the record. The call below then finds m_bEnded set and does nothing. An
    // edit that ends without a key reports 0.
    m_closingKey = key;
    if (m_grid)
        m_grid->setFocus(Qt::OtherFocusReason);
    // A window that is not active keeps its focus where it is: end here.
    report();
}

void CInPlaceEdit::OnKillFocus(QWidget *newFocus)
{
    ui::EditWnd::OnKillFocus(newFocus);
    // Its own context menu takes the focus for a while; the edit goes on.
    if (m_bFocusToPopup)
        return;
    report();
}

void CInPlaceEdit::OnDestroy()
{
    report();
    ui::EditWnd::OnDestroy();
}

void CInPlaceEdit::report()
{
    if (m_bEnded)
        return;
    // Set before hide and the notification, as either can bring a focus loss or destruction that
    // calls report again.
    m_bEnded = true;
    GRIDEDITNOTIFY record;
    record.hdr.code = GVN_ENDLABELEDIT;
    record.item.row = m_row;
    record.item.col = m_col;
    record.item.mask = GVIF_TEXT;
    record.item.strText = ReportedText();
    record.item.bTextAbsent = false;
    record.item.nUserValue = int(m_closingKey);
    // Out of sight before the grid hears of it: the repaints of the cell while the grid and its
    // owner store the edit then need not draw the edit over it.
    hide();
    if (m_grid) {
        // The previous editor is remembered and put back, so nested reports unwind correctly. The
        // guard captures only that pointer and not this editor, which the grid may destroy during
        // the call.
        const CInPlaceEdit *outer = g_reporting;
        g_reporting = this;
        const auto restore = qScopeGuard([outer] { g_reporting = outer; });
        NotifyParent(record.hdr);
    }
    // An edit the grid ended by destroying the editor (or one destroyed while the grid stored it)
    // is already going: a closing message would only be queued for it.
    if (!IsDestroyed())
        PostMessage(WM_CLOSE);
}

const CInPlaceEdit *CInPlaceEdit::Reporting()
{
    return g_reporting;
}

// Not virtual, unlike ReportedText: for a date edit holding "abc" this gives "abc" while the
// report is empty, whereas an emptied cell gives an empty text in both.
CString CInPlaceEdit::TypedText() const
{
    return FromStoredText(CString(text()));
}

// Money and dates --------------------------------------------------------------------------------

CInPlaceCurrency::CInPlaceCurrency(CGridCtrl *grid, const CRect &rect, DWORD style, UINT id, int row, int col,
                                   const COleCurrency &amount, UINT startCode)
    : CInPlaceEdit(grid, rect, style, id, row, col), m_start(amount)
{
    // By now m_start is set and the virtual call reaches this class's StartingText.
    Open(StartingText(), startCode);
}

CString CInPlaceCurrency::StartingText() const
{
    return FormatCurrencyText(m_start);
}

CString CInPlaceCurrency::ReportedText() const
{
    return FormatCurrencyText(ParseCurrencyText(CString(text())));
}

CInPlaceDate::CInPlaceDate(CGridCtrl *grid, const CRect &rect, DWORD style, UINT id, int row, int col,
                           std::optional<DATE> date, UINT startCode)
    : CInPlaceEdit(grid, rect, style, id, row, col), m_start(date)
{
    Open(StartingText(), startCode);
}

CString CInPlaceDate::StartingText() const
{
    return m_start ? FormatShortDateNumericText(*m_start) : CString();
}

CString CInPlaceDate::ReportedText() const
{
    // An unreadable date has no value here and is reported as an empty text, the same as a cleared
    // one.
    const std::optional<DATE> date = ParseDateText(CString(text()));
    return date ? FormatShortDateNumericText(*date) : CString();
}
