/*
 * Steps an integer kept in a line edit's text with two stacked arrow buttons. A click runs Step,
 * which reads the number through GetPos and writes it back through SetPos, so stepping starts from
 * what the user typed. m_pos serves when there is no buddy or its text is no number.
 */
#include "platform/ui/dialogs/spinbutton.h"

#include "platform/ui/resources.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

SpinButton::SpinButton(QWidget *parent) : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton *button : {m_up, m_down}) {
        button->setIcon(QIcon(Resources::Png(button == m_up ? "ArrowUp" : "ArrowDown")));
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(button);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Step(-1); });
}

void SpinButton::SetBuddy(QLineEdit *buddy)
{
    m_buddy = buddy;
}

void SpinButton::SetRange(int lower, int upper)
{
    // The buddy's text stays as it is; a number outside the new range is clamped when GetPos next
    // reads it.
    m_lower = lower;
    m_upper = upper;
}

void SpinButton::SetPos(int pos)
{
    m_pos = qBound(qMin(m_lower, m_upper), pos, qMax(m_lower, m_upper));
    if (m_buddy)
        m_buddy->setText(QString::number(m_pos));
}

int SpinButton::GetPos() const
{
    if (!m_buddy)
        return m_pos;
    bool ok = false;
    const int value = m_buddy->text().trimmed().toInt(&ok);
    return ok ? qBound(qMin(m_lower, m_upper), value, qMax(m_lower, m_upper)) : m_pos;
}

void SpinButton::Step(int direction)
{
    // With the range 10 to 0 and 4 in the edit, the up arrow gives 4 - 1 = 3.
    SetPos(GetPos() + (m_lower <= m_upper ? direction : -direction));
}

} // namespace ui
