#pragma once
// wcSliderButton: an up/down edit with a small drop button in its own frame (text margin plus a
// painted button, 8/10 of the inner height wide). The button, or Ctrl with ".", opens
// wcSliderPopup: a borderless pop-up with a track and a thumb that sets the value by dragging,
// clicking or keys. Messages: the pop-up sends the button 2225 (value) while it moves and 2226
// (value) when it closes; the button sends both on to its parent with lParam = its control id, and
// sends 2225 again for every text change whose value lies in the slider range, so a value taken on
// the slider reaches the parent twice. A plain click leaves the pop-up open ("sticky") until Enter,
// Escape, Space, a double click or a click outside it; a drag closes it on release.
// Dialogs attach derived classes (which only change FormatValue) with DDX_SliderButton.
#include "controls/widgets/updownedit.h"
#include "foundation/errors/frameworkexception.h"
#include "platform/ui/dialogs/dataexchange.h"

#include <QPointer>

constexpr UINT WM_SLIDER_CHANGED = 2225;
constexpr UINT WM_SLIDER_CLOSED = 2226;

class wcSliderPopup;

class wcSliderButton : public CUpDownEdit {
public:
    explicit wcSliderButton(QWidget *parent = nullptr);
    ~wcSliderButton() override;

    // Makes the edit as a child of `parent` with id `id` at `rect`, the button on the left or the
    // right, the parent's font. False when the window cannot be made.
    virtual bool Create(bool buttonLeft, const CString &text, const CRect &rect, QWidget *parent, UINT id);
    // Slider range; with `checkTyping` the edit's range becomes the same (step 1), without it the
    // edit's range checking is off.
    void SetRange(int minimum, int maximum, bool checkTyping);
    // Inside the slider range: stored and shown; outside: nothing.
    void SetSliderValue(int value);
    int GetSliderValue() const { return m_sliderValue; }
    int GetSliderMinimum() const { return m_sliderMinimum; }
    int GetSliderMaximum() const { return m_sliderMaximum; }
    void ShowButton(bool show);
    void SetButtonLeft(bool left);
    // Where the button is, relative to the window's top-left corner; empty when hidden.
    CRect GetButtonRect() const { return m_buttonRect; }
    // 0 normal, 1 pressed, 2 inactive.
    int GetButtonState() const { return m_buttonState; }
    // 0: a number alone inside the slider range; 1: a number alone outside it; 3: a lone "+" or
    // "-"; 2: anything else (a number followed by other text too).
    virtual int ValidateText() const;

    // Opens the pop-up (only with the button shown) at screen x `x` just below the button, the text's
    // value clamped into the slider range first. `keyboard`: the pop-up opens sticky and without
    // taking the mouse.
    void OpenPopup(int x, bool keyboard);
    // The open pop-up, null when none.
    wcSliderPopup *GetPopup() const { return m_popup; }

    // Computes the button's strip and the text margin again (after a size, side or font change).
    void RecalcFrame();

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    // A typed value outside the slider range; does nothing.
    virtual void OnOutOfRange() {}

    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void OnChar(UINT ch, UINT repeat, UINT flags) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnEnable(bool enabled) override;
    bool OnSetCursor(QWidget *window, UINT hitTest, UINT message) override;

    bool event(QEvent *e) override;

private:
    bool isPopupKey(UINT vk) const;
    void onTextChanged();
    void setButtonState(int state);
    void sendParent(UINT message, int value);

    bool m_buttonShown = true;
    bool m_buttonLeft = false;
    bool m_buttonCaptured = false;
    int m_buttonState = 0;
    CRect m_buttonRect;
    int m_sliderValue = 0;
    int m_sliderMinimum = 0;
    int m_sliderMaximum = 100;
    QPointer<wcSliderPopup> m_popup;
    // The modifiers of the key being handled (Ctrl with "." opens the pop-up and types nothing).
    Qt::KeyboardModifiers m_keyModifiers;
};

class wcSliderPopup : public ui::Wnd {
public:
    // A pop-up for `owner` showing `value` in minimum..maximum, placed so the thumb lies under
    // screen x `x`, its top at screen y `top`. It deletes itself once closed.
    wcSliderPopup(wcSliderButton *owner, int x, int top, int value, int minimum, int maximum, bool keyboard);

    int GetValue() const { return m_value; }
    bool IsSticky() const { return m_sticky; }
    // Pixel geometry from the dialog base units: track width and side margin, track line y.
    int TrackWidth() const { return m_trackWidth; }
    int Margin() const { return m_margin; }
    int TrackY() const { return m_trackY; }
    // The thumb's offset on the track for `value`.
    int ThumbOffset(int value) const;

    // In range and different: becomes current, redrawn, 2225 to the button.
    void SetPopupValue(int value);
    // Sends 2226 with the current value to the button, destroys the pop-up and gives the focus back
    // to the button when the pop-up had it.
    void Close();

protected:
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override;
    void closeEvent(QCloseEvent *event) override;

private:
    int valueAt(int x) const;

    QPointer<wcSliderButton> m_owner;
    CPoint m_start;
    int m_value;
    int m_minimum;
    int m_maximum;
    int m_step = 1;
    int m_trackWidth;
    int m_margin;
    int m_trackY;
    bool m_changed = false;
    bool m_moved = false;
    bool m_dragging = false;
    bool m_sticky;
    bool m_closed = false;
};

// The framework's "operation not supported" exception.
class CNotSupportedException : public CException {
public:
    bool GetErrorMessage(CString &message) const override;
};

// The first time (the button has no parent yet): puts `button` in the place of the dialog's edit
// `id` (throws CNotSupportedException when there is none), on the given side. Exchanges no value.
void DDX_SliderButton(ui::DataExchange &dx, UINT id, wcSliderButton &button, bool buttonLeft);
