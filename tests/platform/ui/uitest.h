#pragma once
// What the window-layer tests share: the one ui::WinApp of the test process, a scripted prompter
// that records boxes, answers them and fills common dialogs, and a clock moved by hand.
#include "platform/ui/window/clock.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/prompter.h"
#include "platform/ui/window/winapp.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimerEvent>
#include <QDialog>
#include <deque>
#include <functional>
#include <vector>

namespace uitest {

// Made on first use and left to the end of the process.
inline ui::WinApp &App()
{
    static int argc = 1;
    static char name[] = "test_platform";
    static char *argv[] = {name, nullptr};
    static ui::WinApp *app = new ui::WinApp(argc, argv);
    return *app;
}

// A test fixture's first member, so the application exists before its widgets.
struct AppReady {
    AppReady() { App(); }
};

// A page's template, made before the page that refers to it: the page's first base.
struct TemplateHolder {
    ui::DialogTemplate m_tpl;
};

struct Box {
    CString text;
    CString caption;
    UINT flags;
};

class ScriptedPrompter : public ui::Prompter {
public:
    ScriptedPrompter() : m_previous(ui::SetPrompter(this)) {}
    ~ScriptedPrompter() override { ui::SetPrompter(m_previous); }

    int MessageBox(QWidget *, const CString &text, const CString &caption, UINT flags) override
    {
        if (onQuestion)
            onQuestion();
        boxes.push_back({text, caption, flags});
        if (answers.empty())
            return 1;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void Beep() override { ++beeps; }
    bool InputText(QWidget *, const CString &, const CString &, CString &text) override
    {
        text = inputAnswer;
        return true;
    }

    // Common dialogs: `onDialog` fills the ready dialog and answers its result; without it they
    // are cancelled.
    int RunDialog(QDialog &dialog) override
    {
        ++dialogs;
        return onDialog ? onDialog(dialog) : int(QDialog::Rejected);
    }

    std::vector<Box> boxes;
    std::deque<int> answers;
    // Run as each box is asked, before it is answered (to see or change what stands then).
    std::function<void()> onQuestion;
    std::function<int(QDialog &)> onDialog;
    int dialogs = 0;
    int beeps = 0;
    CString inputAnswer;

private:
    ui::Prompter *m_previous;
};

// Time stands still until Advance; due timers then fire in order, each at its own time.
class ManualClock : public ui::Clock {
public:
    ManualClock() : m_previous(ui::SetClock(this)) {}
    ~ManualClock() override { ui::SetClock(m_previous); }

    qint64 Milliseconds() const override { return m_now; }
    int StartTimer(QObject *target, int ms, Qt::TimerType) override
    {
        const int id = m_nextId++;
        m_timers.push_back({target, id, qMax(ms, 1), m_now + qMax(ms, 1)});
        return id;
    }
    void StopTimer(QObject *, int id) override
    {
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
            if (it->id == id) {
                m_timers.erase(it);
                return;
            }
    }
    void Advance(qint64 ms)
    {
        const qint64 end = m_now + ms;
        for (;;) {
            auto next = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (it->due <= end && (next == m_timers.end() || it->due < next->due))
                    next = it;
            if (next == m_timers.end())
                break;
            m_now = next->due;
            next->due += next->period;
            QPointer<QObject> target = next->target;
            const int id = next->id;
            if (!target) {
                m_timers.erase(next);
                continue;
            }
            QTimerEvent event(id);
            QCoreApplication::sendEvent(target, &event);
        }
        m_now = end;
    }
    bool HasTimer(int id) const
    {
        for (const Timer &t : m_timers)
            if (t.id == id)
                return true;
        return false;
    }

private:
    struct Timer {
        QPointer<QObject> target;
        int id;
        qint64 period;
        qint64 due;
    };
    ui::Clock *m_previous;
    qint64 m_now = 1000;
    int m_nextId = 0x40000000;
    std::vector<Timer> m_timers;
};

} // namespace uitest
