#pragma once
// What the grid interaction tests share: a grid with its own mouse and keyboard handlers in an
// active owner window, cells of a fixed size, and input delivered as the window system delivers
// it (spontaneous events, so the modifier state the grid asks for follows them).
#include "platform/ui/window/keys.h"
#include "tests/controls/gridtest.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace gridtest {

inline void sendSpontaneous(QWidget *to, QEvent &event)
{
    QSpontaneKeyEvent::setSpontaneous(&event);
    qApp->notify(to, &event);
}

inline void mouse(QWidget *to, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
                  Qt::KeyboardModifiers keys = {})
{
    QMouseEvent event(type, at, to->mapToGlobal(at), button, buttons, keys);
    sendSpontaneous(to, event);
}
inline void press(QWidget *to, QPoint at, Qt::KeyboardModifiers keys = {})
{
    mouse(to, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, keys);
}
inline void release(QWidget *to, QPoint at, Qt::KeyboardModifiers keys = {})
{
    mouse(to, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, keys);
}
inline void moveTo(QWidget *to, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
{
    mouse(to, QEvent::MouseMove, at, Qt::NoButton, buttons);
}
// Windows' order: press, release, double click, release.
inline void doubleClick(QWidget *to, QPoint at)
{
    press(to, at);
    release(to, at);
    mouse(to, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    release(to, at);
}
// The modifier state the program reads (GetKeyState) from now on.
inline void holdKeys(Qt::KeyboardModifiers keys)
{
    static QWidget sink;
    QKeyEvent event(QEvent::KeyRelease, Qt::Key_unknown, keys);
    sendSpontaneous(&sink, event);
}
inline void key(QWidget *to, Qt::Key k, Qt::KeyboardModifiers keys = {}, const QString &text = QString())
{
    QKeyEvent down(QEvent::KeyPress, k, keys, text);
    sendSpontaneous(to, down);
    QKeyEvent up(QEvent::KeyRelease, k, keys, text);
    sendSpontaneous(to, up);
    holdKeys({});
}
inline void type(QWidget *to, const QString &text)
{
    for (QChar c : text)
        key(to, Qt::Key(c.toUpper().unicode()), {}, QString(c));
}

// An owner with a live grid of `rows` x `cols` (`fixed` fixed rows and columns, cells 60 x 20,
// "r,c" texts), shown, active and focused.
struct LiveGrid {
    uitest::AppReady app;
    Owner owner;
    CGridCtrl *grid = new CGridCtrl(&owner);
    static constexpr int kWidth = 60, kHeight = 20;

    LiveGrid(int rows, int cols, int fixed = 1, int width = 400, int height = 300)
    {
        owner.resize(width + 20, height + 20);
        grid->Create(CRect(0, 0, width, height), &owner, 42);
        grid->SetColumnCount(cols);
        grid->SetRowCount(rows);
        grid->SetFixedRowCount(fixed);
        grid->SetFixedColumnCount(fixed);
        for (int c = 0; c < cols; ++c)
            grid->SetColumnWidth(c, kWidth);
        for (int r = 0; r < rows; ++r) {
            grid->SetRowHeight(r, kHeight);
            for (int c = 0; c < cols; ++c)
                grid->SetItemText(r, c, CString(QString("%1,%2").arg(r).arg(c)));
        }
        grid->SetDefaultRowHeight(kHeight);
        grid->ResetScrollBars();
        owner.show();
        QApplication::setActiveWindow(&owner);
        grid->setFocus();
        holdKeys({});
        owner.notes.clear();
    }
    ~LiveGrid() { holdKeys({}); }
    QWidget *client() const { return grid->viewport(); }
    // The middle of a cell in client coordinates.
    QPoint at(int row, int col) const
    {
        CRect rect;
        grid->GetCellRect(row, col, rect);
        return QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
    CPoint focus() const { return CPoint(grid->GetFocusColumn(), grid->GetFocusRow()); }
    bool noted(int code) const
    {
        for (const Note &n : owner.notes)
            if (n.code == code)
                return true;
        return false;
    }
};

// The in-place editor that has the focus, when it is a T.
template <class T> T *focusedEditor()
{
    return dynamic_cast<T *>(QApplication::focusWidget());
}

// Lets closed editors go (they close through a posted message).
inline void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace gridtest
