#pragma once
// The up-down control with a buddy edit: two small arrow buttons that step the integer in the
// buddy's text within a range. Stepping writes the buddy's text, so the edit sends EN_CHANGE as
// on Windows; the position is read back from the text.
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace ui {

class SpinButton : public QWidget {
public:
    explicit SpinButton(QWidget *parent = nullptr);

    void SetBuddy(QLineEdit *buddy);
    QLineEdit *GetBuddy() const { return m_buddy; }
    // `lower` may be above `upper`: the up arrow then counts down, as Windows does.
    void SetRange(int lower, int upper);
    // Clamped to the range; written to the buddy.
    void SetPos(int pos);
    // The buddy's number (clamped), or the last position when the text is no number.
    int GetPos() const;
    // One step up (+1) or down (-1).
    void Step(int direction);

private:
    QPointer<QLineEdit> m_buddy;
    QToolButton *m_up;
    QToolButton *m_down;
    int m_lower = 0;
    int m_upper = 100;
    int m_pos = 0;
};

} // namespace ui
