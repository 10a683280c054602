#pragma once
// COwnerCtl: the base of small custom-drawn child windows whose drawing and input are done by an
// owner (a window implementing COwnerCtlOwner) or, without one, by the control's own overridable
// hooks - never both. The control draws nothing itself and offers three redraw requests.
// The logic lives in ownerctl::Core, independent of the Qt base, so the same base serves a plain
// window (COwnerCtl, on ui::Wnd) and the cell control (on ui::ScrollWnd, ownercellctl.h).
#include "foundation/events/eventsource.h"
#include "platform/graphics/rect.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/window/wnd.h"

#include <functional>

class CDC;
class COwnerCtlOwner;

// Window styles a control is created with (the scroll styles decide how the cell control scrolls).
constexpr UINT WS_HSCROLL = 0x00100000;
constexpr UINT WS_VSCROLL = 0x00200000;

// Codes of the notification records sent to the parent before a button is dispatched.
constexpr int OCN_LBUTTONDOWN = -2;
constexpr int OCN_LBUTTONUP = -3;
constexpr int OCN_RBUTTONDOWN = -5;
constexpr int OCN_RBUTTONUP = -6;

namespace ownerctl {

// What every owner-drawn control is, whatever its Qt base: owner, redraw requests, hooks.
// Points given to hooks are client coordinates. Attached to the application channel from
// construction until the window is destroyed.
class Core : public EventSink {
public:
    // `owner` may be null; the control never deletes it.
    explicit Core(COwnerCtlOwner *owner);
    ~Core() override;

    COwnerCtlOwner *GetOwner() const { return m_owner; }
    virtual ui::WndCore &Window() = 0;
    UINT GetStyle() const { return m_style; }

    // Invalidates the whole client area (nothing is erased).
    virtual void RedrawCtl();
    // Draws the whole client area at once through OwnerDraw/DrawCtl, client rectangle as the
    // update rectangle; drawing exceptions are dropped. Does nothing while the window is hidden.
    virtual void RedrawCtlNow();
    // (Re)starts the one-shot delayed redraw: after `ms` the whole client is invalidated. A paint
    // before then cancels it.
    virtual void RedrawCtlAfter(UINT ms);
    bool IsRedrawPending() const { return m_redrawTimer != 0; }

    // Hooks: what the control does without an owner (and what the owner's defaults call).
    virtual void DrawCtl(CDC *dc, const CRect &client, const CRect &update);
    virtual void CtlLButtonDown(UINT flags, CPoint point);
    virtual void CtlLButtonUp(UINT flags, CPoint point);
    virtual void CtlLButtonDblClk(UINT flags, CPoint point);
    virtual void CtlRButtonDown(UINT flags, CPoint point);
    virtual void CtlRButtonUp(UINT flags, CPoint point);
    virtual void CtlRButtonDblClk(UINT flags, CPoint point);
    virtual void CtlMouseMove(UINT flags, CPoint point);
    virtual void CtlMouseWheel(UINT flags, short delta, CPoint point);
    virtual void CtlKeyDown(UINT vk, UINT repeat, UINT flags);
    virtual void CtlKeyUp(UINT vk, UINT repeat, UINT flags);
    virtual void CtlChar(UINT ch, UINT repeat, UINT flags);
    virtual void CtlSetFocus(QWidget *oldFocus);
    virtual void CtlKillFocus(QWidget *newFocus);
    // Timers other than the delayed redraw's. Default: nothing.
    virtual void CtlTimer(UINT_PTR id);
    // Called once the control took the place of its dialog item.
    virtual void InitCtl();

    // Timer id of the delayed redraw; derived controls use other ids.
    static constexpr UINT_PTR kRedrawTimer = 0x7FFF0001;

protected:
    // The handlers of the window, called by Control<Base>.
    void HandlePaint();
    void HandleButton(UINT message, UINT flags, CPoint point);
    void HandleMove(UINT flags, CPoint point);
    void HandleWheel(UINT flags, short delta, CPoint screenPoint);
    void HandleKey(UINT message, UINT code, UINT repeat, UINT flags);
    virtual void HandleTimer(UINT_PTR id);
    void HandleDestroy();

    // Draws `area` at once with `draw` (the paint it causes draws only that); drawing exceptions
    // are dropped.
    void DrawNow(const CRect &area, const std::function<void(CDC &dc)> &draw);
    // OwnerDraw when there is an owner, else DrawCtl.
    void DrawThroughOwner(CDC &dc, const CRect &client, const CRect &update);
    void SetStyle(UINT style) { m_style = style; }

private:
    COwnerCtlOwner *m_owner;
    UINT_PTR m_redrawTimer = 0;
    UINT m_style = 0;
    const std::function<void(CDC &dc)> *m_drawNow = nullptr;
};

// The window part over a Qt base (ui::Wnd or ui::ScrollWnd): Qt events become Core's handlers.
template <class Base> class Control : public Base, public Core {
public:
    explicit Control(COwnerCtlOwner *owner) : Core(owner)
    {
        Base::SetClassStyle(CS_DBLCLKS);
        // The paint covers everything: no background is drawn before it.
        for (QWidget *w : {static_cast<QWidget *>(this), Base::ClientWidget()}) {
            w->setAttribute(Qt::WA_OpaquePaintEvent);
            w->setAttribute(Qt::WA_NoSystemBackground);
            w->setAutoFillBackground(false);
        }
    }
    ui::WndCore &Window() override { return *this; }

    // Makes the control a child of `parent` at `rect` with control id `id`; `style` holds WS_*
    // scroll styles. False when creation failed.
    bool Create(UINT style, const CRect &rect, QWidget *parent, UINT id)
    {
        SetStyle(style);
        return ui::WndCore::Create(parent, rect, id, CS_DBLCLKS);
    }
    // Takes the place of dialog item `id` of `parent`, then calls InitCtl; 0 when `parent` has no
    // such item (InitCtl is then not called), else 1.
    int SubclassOwnerCtl(UINT id, QWidget *parent)
    {
        if (!parent || !ui::Subclass(parent, id, this))
            return 0;
        InitCtl();
        return 1;
    }

protected:
    void OnPaint() override { HandlePaint(); }
    void OnSize(UINT, int, int) override {}
    void OnEnable(bool) override
    {
        Base::Default();
        Base::InvalidateRect(nullptr);
    }
    void OnLButtonDown(UINT flags, CPoint point) override { HandleButton(WM_LBUTTONDOWN, flags, point); }
    void OnLButtonUp(UINT flags, CPoint point) override { HandleButton(WM_LBUTTONUP, flags, point); }
    void OnLButtonDblClk(UINT flags, CPoint point) override { HandleButton(WM_LBUTTONDBLCLK, flags, point); }
    void OnRButtonDown(UINT flags, CPoint point) override { HandleButton(WM_RBUTTONDOWN, flags, point); }
    void OnRButtonUp(UINT flags, CPoint point) override { HandleButton(WM_RBUTTONUP, flags, point); }
    void OnRButtonDblClk(UINT flags, CPoint point) override { HandleButton(WM_RBUTTONDBLCLK, flags, point); }
    void OnMouseMove(UINT flags, CPoint point) override { HandleMove(flags, point); }
    bool OnMouseWheel(UINT flags, short delta, CPoint point) override
    {
        HandleWheel(flags, delta, point);
        return true;
    }
    void OnKeyDown(UINT vk, UINT repeat, UINT flags) override { HandleKey(WM_KEYDOWN, vk, repeat, flags); }
    void OnKeyUp(UINT vk, UINT repeat, UINT flags) override { HandleKey(WM_KEYUP, vk, repeat, flags); }
    void OnChar(UINT ch, UINT repeat, UINT flags) override { HandleKey(WM_CHAR, ch, repeat, flags); }
    void OnSetFocus(QWidget *oldFocus) override { CtlSetFocus(oldFocus); }
    void OnKillFocus(QWidget *newFocus) override { CtlKillFocus(newFocus); }
    void OnTimer(UINT_PTR id) override { HandleTimer(id); }
    void OnDestroy() override { HandleDestroy(); }
};

} // namespace ownerctl

// The plain owner-drawn control (window class "hvzOwnerCtl").
class COwnerCtl : public ownerctl::Control<ui::Wnd> {
public:
    explicit COwnerCtl(COwnerCtlOwner *owner = nullptr) : ownerctl::Control<ui::Wnd>(owner) {}
};

// The owner interface. Each operation's default calls the control's matching hook, so an owner
// overrides only what it needs. Focus changes and timers never reach the owner.
class COwnerCtlOwner {
public:
    virtual ~COwnerCtlOwner() = default;
    virtual void OwnerDraw(ownerctl::Core *ctl, CDC *dc, const CRect &client, const CRect &update);
    virtual void OwnerLButtonDown(ownerctl::Core *ctl, UINT flags, CPoint point);
    virtual void OwnerLButtonUp(ownerctl::Core *ctl, UINT flags, CPoint point);
    virtual void OwnerLButtonDblClk(ownerctl::Core *ctl, UINT flags, CPoint point);
    virtual void OwnerRButtonDown(ownerctl::Core *ctl, UINT flags, CPoint point);
    virtual void OwnerRButtonUp(ownerctl::Core *ctl, UINT flags, CPoint point);
    virtual void OwnerRButtonDblClk(ownerctl::Core *ctl, UINT flags, CPoint point);
    virtual void OwnerMouseMove(ownerctl::Core *ctl, UINT flags, CPoint point);
    virtual void OwnerMouseWheel(ownerctl::Core *ctl, UINT flags, short delta, CPoint point);
    virtual void OwnerKeyDown(ownerctl::Core *ctl, UINT vk, UINT repeat, UINT flags);
    virtual void OwnerKeyUp(ownerctl::Core *ctl, UINT vk, UINT repeat, UINT flags);
    virtual void OwnerChar(ownerctl::Core *ctl, UINT ch, UINT repeat, UINT flags);
};

// Registers the window class "hvzOwnerCtl" with ui::ControlFactory (an item of the class is a
// plain button-face window until a COwnerCtl subclasses it). True when it exists or was registered.
bool RegisterOwnerCtlClass();

namespace ownerctl {
// Registers `className` as such a placeholder class unless it is registered already.
bool RegisterPlaceholderClass(const char *className);
} // namespace ownerctl
