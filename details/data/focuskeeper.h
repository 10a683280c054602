#pragma once
// Gives the keyboard focus back, when the scope ends, to the window that had it when it began (the
// details windows' dialogs take it away).
#include <QApplication>
#include <QPointer>
#include <QWidget>

class FocusKeeper {
public:
    FocusKeeper() : m_focus(QApplication::focusWidget()) {}
    ~FocusKeeper()
    {
        if (m_focus)
            m_focus->setFocus();
    }
    FocusKeeper(const FocusKeeper &) = delete;
    FocusKeeper &operator=(const FocusKeeper &) = delete;

private:
    QPointer<QWidget> m_focus;
};
