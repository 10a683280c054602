#pragma once
// CUpDownEdit: a one-line edit holding one whole number. It takes only digits, control characters
// and a few command characters ("*" and "/" step, "+" and "-" put a lone sign, "." empties), steps
// with Up, Down and the wheel, and keeps the value in its range by clamping or wrapping. A typed
// value out of range stays as typed until Enter or the focus leaves; then it is forced into range.
// WM_USER shows FormatValue(lParam) unchecked; WM_USER + 1 answers ParseValue of the text.
#include "platform/text/cstring.h"
#include "platform/ui/window/wnd.h"

class CUpDownEdit : public ui::EditWnd {
public:
    explicit CUpDownEdit(QWidget *parent = nullptr);

    // Range checking on, with `step` as the amount of one step.
    void SetRange(int minimum, int maximum, int step = 1);
    // Range checking off: values are never clamped or wrapped.
    void ClearRange(int step = 1);
    void SetWrap(bool wrap) { m_wrap = wrap; }
    int GetMinimum() const { return m_minimum; }
    int GetMaximum() const { return m_maximum; }

    // With range checking, a value below the minimum or above the maximum wraps around (wrap on) or,
    // forced, is clamped; unforced it changes nothing and answers false. The text changes only when
    // FormatValue of the value differs from it. True when the value was shown.
    bool SetValue(int value, bool force);
    // The shown value plus count steps, unforced; on success the window repaints at once.
    bool Step(int count);
    // The shown text parsed and set again.
    void Revalidate(bool force);
    // The text as set from outside: a lone sign or the empty text that the control puts in goes in
    // as it is; other text is re-validated unforced (in range: re-formatted; out of range: left).
    void SetWindowText(const CString &text);
    CString GetWindowText() const;

    // "%d", with a "+" before positive values when the minimum is negative.
    virtual CString FormatValue(int value) const;
    // The leading decimal integer of the text (spaces and a sign allowed before it); 0 when none.
    virtual int ParseValue(const CString &text) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    bool OnMouseWheel(UINT flags, short delta, CPoint point) override;
    void OnSetFocus(QWidget *oldFocus) override;
    void OnKillFocus(QWidget *newFocus) override;

private:
    enum PendingSign { kNone, kPlus, kMinus, kEmpty };
    void putPending(PendingSign sign);

    int m_minimum = 1;
    int m_maximum = 100;
    bool m_rangeChecking = true;
    int m_step = 1;
    bool m_wrap = false;
    bool m_recheck = true;
    PendingSign m_pendingSign = kNone;
};
