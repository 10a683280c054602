#pragma once
// The short-lived edits a grid opens over a cell: CInPlaceEdit for text and numbers,
// CInPlaceCurrency for money and CInPlaceDate for dates. Each is a child of the grid's client
// with control id IDC_INPLACE_CONTROL and the grid as owner; it ends when it loses the keyboard
// focus (except to its own context menu), hides, sends the grid one GRIDEDITNOTIFY record carrying
// its text and the key that closed it, and then closes and deletes itself. The grid never deletes
// one.
// Carriage returns in the text are shown as pilcrows.
#include "controls/grid/gridctrl.h"
#include "platform/text/olecurrency.h"

#include <QPointer>
#include <optional>

// Alignment styles of the edit, from the cell format.
constexpr DWORD ES_LEFT = 0x0;
constexpr DWORD ES_CENTER = 0x1;
constexpr DWORD ES_RIGHT = 0x2;

class CInPlaceEdit : public ui::EditWnd {
public:
    // What characters a number cell takes.
    enum NumberMode { kAnyText = 0, kInteger = 1, kDecimal = 2 };

    // Opens over `rect` (grid client coordinates) with `text` (carriage returns allowed) and takes
    // the focus. `startCode` says how editing began: VK_LBUTTON, Tab, 10, F2 (32) and the
    // navigation keys select everything; Enter puts the caret at the end; Backspace deletes the
    // last character; any other character replaces the text. `lineBreaks`: Shift+Enter and the
    // keypad's Enter type a line break.
    CInPlaceEdit(CGridCtrl *grid, const CRect &rect, DWORD style, UINT id, int row, int col, const CString &text,
                 UINT startCode, int numberMode, bool lineBreaks);

    // The key that closed the edit (0 until one did, 27 for Escape).
    UINT GetClosingKey() const { return m_closingKey; }
    // While set, Left and Right end the edit instead of moving the caret.
    bool ArrowExits() const { return m_bExitOnArrows; }
    CRect GetEditRect() const { return m_rect; }
    // The editor whose record its grid is handling (null at any other time), and its text as typed,
    // before a date or money edit reads it: an owner tells bad input from an emptied cell by it.
    static const CInPlaceEdit *Reporting();
    CString TypedText() const;

    // The edit's own clipboard: pilcrows travel as CR LF, and a pasted CR LF, LF or CR becomes a
    // pilcrow. Copy answers false when the clipboard cannot take the text.
    bool Copy();
    void Cut();
    void Paste();

    // Alt with a character does nothing while the edit is open.
    bool PreTranslateMessage(const ui::Msg &msg) override;

protected:
    // For the currency and date edits: none of the text edit's number modes, line breaks,
    // widening or clipboard mapping.
    CInPlaceEdit(CGridCtrl *grid, const CRect &rect, DWORD style, UINT id, int row, int col);
    // Shows `shown` and applies the start code; called once by each constructor.
    void Open(const CString &shown, UINT startCode);
    // The text put back by Escape.
    virtual CString StartingText() const;
    // The text reported to the grid (the text edit: pilcrows back to carriage returns).
    virtual CString ReportedText() const;

    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKillFocus(QWidget *newFocus) override;
    void OnDestroy() override;
    bool event(QEvent *e) override;

private:
    // Records the key and gives the focus back to the grid, which ends the edit.
    void finish(UINT key);
    // Sends the record and closes; once.
    void report();
    // A character for the edit's own processing (also when the start code types it).
    void passCharacter(UINT ch);
    void widen();

    QPointer<CGridCtrl> m_grid;
    int m_row, m_col;
    UINT m_closingKey = 0;
    bool m_bExitOnArrows = true;
    bool m_bPlain;
    CString m_startText;
    int m_numberMode = kAnyText;
    bool m_bLineBreaks = false;
    bool m_bLineBreakPending = false;
    bool m_bKeypadEnter = false;
    bool m_bOpening = false;
    bool m_bEnded = false;
    bool m_bFocusToPopup = false;
    CRect m_rect;
};

class CInPlaceCurrency : public CInPlaceEdit {
public:
    // Shows the amount as money; reports the typed text read as money and written again (an empty
    // text stays empty, a text that is no amount gives zero).
    CInPlaceCurrency(CGridCtrl *grid, const CRect &rect, DWORD style, UINT id, int row, int col,
                     const COleCurrency &amount, UINT startCode);

protected:
    CString StartingText() const override;
    CString ReportedText() const override;

private:
    COleCurrency m_start;
};

class CInPlaceDate : public CInPlaceEdit {
public:
    // Shows the date in the short numeric form (empty for a null date); reports the typed text
    // read as a date and written again (empty when it is no date).
    CInPlaceDate(CGridCtrl *grid, const CRect &rect, DWORD style, UINT id, int row, int col, std::optional<DATE> date,
                 UINT startCode);

protected:
    CString StartingText() const override;
    CString ReportedText() const override;

private:
    std::optional<DATE> m_start;
};
