#pragma once
// Command maps: an object answers command ids, control notifications and update requests from
// handlers it lists in its constructor. CmdUI carries an update request to whatever shows the
// command (a menu action, a toolbar button, a control) and notes what the handler said.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <QPointer>
#include <functional>
#include <vector>

class QAction;
class QWidget;

namespace ui {

constexpr int CN_COMMAND = 0;
constexpr int CN_UPDATE_COMMAND_UI = -1;
constexpr int BN_CLICKED = 0;
constexpr int EN_CHANGE = 0x0300;
constexpr int EN_SETFOCUS = 0x0100;
constexpr int EN_KILLFOCUS = 0x0200;
constexpr int CBN_SELCHANGE = 1;
constexpr int CBN_DBLCLK = 2;
constexpr int CBN_EDITCHANGE = 5;
constexpr int LBN_SELCHANGE = 1;
constexpr int LBN_DBLCLK = 2;

class CmdUI {
public:
    explicit CmdUI(UINT id, QAction *action = nullptr, QWidget *control = nullptr);
    virtual ~CmdUI() = default;

    UINT m_nID;

    // Each applies to the action or control when there is one, and is noted.
    virtual void Enable(bool on = true);
    virtual void SetCheck(int state = 1); // 0 clear, 1 checked, 2 indeterminate
    virtual void SetRadio(bool on = true);
    virtual void SetText(const CString &text);
    // The handler passes the request on along the route.
    void ContinueRouting() { m_continueRouting = true; }

    // What the handlers said; `handled` is set once a handler answered.
    bool handled = false;
    bool enabled = true;
    int check = 0;
    bool radio = false;
    CString text;
    bool m_continueRouting = false;

private:
    QPointer<QAction> m_action;
    QPointer<QWidget> m_control;
};

// One call into a command map: a command (CN_COMMAND), a control notification code, or an
// update request (CN_UPDATE_COMMAND_UI with `ui`).
// With `query` set, a command call only asks whether a handler exists: the first matching entry
// answers true without running.
struct CmdCall {
    int code = CN_COMMAND;
    CmdUI *ui = nullptr;
    bool query = false;
};

class CmdTarget {
public:
    CmdTarget() = default;
    virtual ~CmdTarget() = default;
    CmdTarget(const CmdTarget &) = delete;
    CmdTarget &operator=(const CmdTarget &) = delete;

    // Looks in this object's own map: true when a handler took the call (a range handler, an
    // update handler that did not continue routing, an extended handler that answered true).
    // Handlers run unguarded: the caller's boundary guards them.
    virtual bool OnCmdMsg(UINT id, CmdCall &call);
    bool OnCmdMsg(UINT id, int code = CN_COMMAND);
    // Whether this object's own map has a handler for the command (not for its update).
    bool HasCommandHandler(UINT id, int code = CN_COMMAND) const;

protected:
    void OnCommand(UINT id, std::function<void()> fn);
    void OnCommandRange(UINT first, UINT last, std::function<void(UINT)> fn);
    // `fn` answers false for "not mine": routing goes on.
    void OnCommandEx(UINT id, std::function<bool(UINT)> fn);
    void OnUpdate(UINT id, std::function<void(CmdUI &)> fn);
    void OnUpdateRange(UINT first, UINT last, std::function<void(CmdUI &)> fn);
    // A control notification (WM_COMMAND with a code) from control `id`; BN_CLICKED is the command.
    void OnControl(int code, UINT id, std::function<void()> fn);
    void OnBnClicked(UINT id, std::function<void()> fn) { OnControl(BN_CLICKED, id, std::move(fn)); }
    void OnEnChange(UINT id, std::function<void()> fn) { OnControl(EN_CHANGE, id, std::move(fn)); }

private:
    struct Entry {
        int code;
        UINT first;
        UINT last;
        std::function<bool(UINT, CmdUI *)> fn;
    };
    std::vector<Entry> m_map;
};

} // namespace ui
