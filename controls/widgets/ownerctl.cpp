/*
 * Routes the paint, mouse, key and timer events of a custom-drawn window to whoever handles them.
 * Each Handle method except those for timers and destruction picks the owner if there is one,
 * otherwise the control's own Ctl hook. The owner's default operations lead back to those same
 * hooks, so both routes can end in the same place. Two fields carry state between calls:
 * m_redrawTimer is non-zero only while a delayed redraw is pending, and m_drawNow is set only
 * while DrawNow runs, to tell HandlePaint what to draw.
 */
#include "controls/widgets/ownerctl.h"

#include "controls/appchannel.h"
#include "platform/ui/dialogs/dialogtemplate.h"
#include "platform/ui/window/guard.h"
#include "platform/ui/window/paintdc.h"

#include <QWidget>

namespace ownerctl {

// The owner pointer is stored as given and used at each later paint and input event, so the owner
// must stay alive as long as the window can receive them.
Core::Core(COwnerCtlOwner *owner) : m_owner(owner)
{
    // A failing attach leaves nothing attached and ends the construction.
    AppChannel().Attach(this);
}

Core::~Core() = default;

void Core::RedrawCtl()
{
    Window().InvalidateRect(nullptr);
}

void Core::RedrawCtlNow()
{
    const CRect client = Window().GetClientRect();
    // The lambda can capture locals by reference because DrawNow drops its pointer to it before
    // returning.
    DrawNow(client, [&](CDC &dc) { DrawThroughOwner(dc, client, client); });
}

void Core::RedrawCtlAfter(UINT ms)
{
    // An earlier request is cancelled first, so the delay counts from the latest call: requests of
    // 100 ms made at 0 and at 60 lead to one redraw at 160.
    if (m_redrawTimer) {
        Window().KillTimer(m_redrawTimer);
        m_redrawTimer = 0;
    }
    m_redrawTimer = Window().SetTimer(kRedrawTimer, ms);
}

// The hooks have empty bodies instead of being pure, so a control overrides only what it handles
// and the owner's defaults can call each of them. Without an owner, an unhandled event simply ends
// here.
void Core::DrawCtl(CDC *, const CRect &, const CRect &) {}
void Core::CtlLButtonDown(UINT, CPoint) {}
void Core::CtlLButtonUp(UINT, CPoint) {}
void Core::CtlLButtonDblClk(UINT, CPoint) {}
void Core::CtlRButtonDown(UINT, CPoint) {}
void Core::CtlRButtonUp(UINT, CPoint) {}
void Core::CtlRButtonDblClk(UINT, CPoint) {}
void Core::CtlMouseMove(UINT, CPoint) {}
void Core::CtlMouseWheel(UINT, short, CPoint) {}
void Core::CtlKeyDown(UINT, UINT, UINT) {}
void Core::CtlKeyUp(UINT, UINT, UINT) {}
void Core::CtlChar(UINT, UINT, UINT) {}
void Core::CtlSetFocus(QWidget *) {}
void Core::CtlKillFocus(QWidget *) {}
void Core::CtlTimer(UINT_PTR) {}
void Core::InitCtl() {}

void Core::DrawThroughOwner(CDC &dc, const CRect &client, const CRect &update)
{
    if (m_owner)
        m_owner->OwnerDraw(this, &dc, client, update);
    else
        DrawCtl(&dc, client, update);
}

void Core::DrawNow(const CRect &area, const std::function<void(CDC &dc)> &draw)
{
    // Drawing happens only inside a paint: the paint this repaint causes runs `draw` instead of
    // the normal page.
    const auto *previous = m_drawNow;
    m_drawNow = &draw;
    Window().RedrawNow(&area);
    // The earlier value is put back instead of null, so a DrawNow started from inside another
    // one's drawing leaves the outer one in force.
    m_drawNow = previous;
}

void Core::HandlePaint()
{
    ui::WndCore &window = Window();
    ui::PaintDC dc(window);
    // This branch returns before the timer code below, so a DrawNow paint, which may cover only
    // part of the client, leaves a pending delayed redraw scheduled.
    if (m_drawNow) {
        ui::Guard(ui::Policy::Swallow(), [&] { (*m_drawNow)(dc); });
        return;
    }
    const CRect client = window.GetClientRect();
    const CRect update = dc.m_ps.rcPaint;
    if (m_redrawTimer) {
        // The pending delayed redraw is due now: the rest of the client follows in the next paint,
        // and the timer adds nothing after it.
        window.KillTimer(m_redrawTimer);
        // Clearing the id before invalidating ends the chain after one extra paint. With a client
        // of 200 x 100 and an update of 50 x 100, this paint draws the part and invalidates
        // everything; the next one finds no timer and only draws.
        m_redrawTimer = 0;
        if (update != client)
            window.InvalidateRect(nullptr);
    }
    ui::Guard(ui::Policy::Swallow(), [&] { DrawThroughOwner(dc, client, update); });
}

void Core::HandleButton(UINT message, UINT flags, CPoint point)
{
    switch (message) {
    case WM_LBUTTONDOWN:
        Window().NotifyParent(OCN_LBUTTONDOWN);
        m_owner ? m_owner->OwnerLButtonDown(this, flags, point) : CtlLButtonDown(flags, point);
        break;
    case WM_LBUTTONUP:
        Window().NotifyParent(OCN_LBUTTONUP);
        m_owner ? m_owner->OwnerLButtonUp(this, flags, point) : CtlLButtonUp(flags, point);
        break;
    case WM_RBUTTONDOWN:
        Window().NotifyParent(OCN_RBUTTONDOWN);
        m_owner ? m_owner->OwnerRButtonDown(this, flags, point) : CtlRButtonDown(flags, point);
        break;
    case WM_RBUTTONUP:
        Window().NotifyParent(OCN_RBUTTONUP);
        m_owner ? m_owner->OwnerRButtonUp(this, flags, point) : CtlRButtonUp(flags, point);
        break;
    // Double clicks go straight to the handler; unlike the presses and releases above, they send
    // the parent no notification.
    case WM_LBUTTONDBLCLK:
        m_owner ? m_owner->OwnerLButtonDblClk(this, flags, point) : CtlLButtonDblClk(flags, point);
        break;
    case WM_RBUTTONDBLCLK:
        m_owner ? m_owner->OwnerRButtonDblClk(this, flags, point) : CtlRButtonDblClk(flags, point);
        break;
    default:
        break;
    }
}

void Core::HandleMove(UINT flags, CPoint point)
{
    m_owner ? m_owner->OwnerMouseMove(this, flags, point) : CtlMouseMove(flags, point);
}

// The wheel position arrives in screen coordinates, while the hooks expect client coordinates, so
// it is converted here before the dispatch.
void Core::HandleWheel(UINT flags, short delta, CPoint screenPoint)
{
    QWidget *client = Window().GetWidget();
    // In a scroll area the client is the viewport, which can be offset from the outer widget by
    // its frame. With the viewport's corner at (300, 200) on the screen, a wheel event at (320,
    // 250) becomes (20, 50).
    if (auto *area = qobject_cast<QAbstractScrollArea *>(client))
        client = area->viewport();
    const QPoint local = client->mapFromGlobal(QPoint(screenPoint.x, screenPoint.y));
    const CPoint point(local.x(), local.y());
    m_owner ? m_owner->OwnerMouseWheel(this, flags, delta, point) : CtlMouseWheel(flags, delta, point);
}

void Core::HandleKey(UINT message, UINT code, UINT repeat, UINT flags)
{
    switch (message) {
    case WM_KEYDOWN:
        m_owner ? m_owner->OwnerKeyDown(this, code, repeat, flags) : CtlKeyDown(code, repeat, flags);
        break;
    case WM_KEYUP:
        m_owner ? m_owner->OwnerKeyUp(this, code, repeat, flags) : CtlKeyUp(code, repeat, flags);
        break;
    // Character messages take this branch; `code` is then a character and not a virtual key.
    default:
        m_owner ? m_owner->OwnerChar(this, code, repeat, flags) : CtlChar(code, repeat, flags);
        break;
    }
}

void Core::HandleTimer(UINT_PTR id)
{
    // An event with the redraw id while nothing is pending also goes to CtlTimer, so an override
    // has to tolerate that id.
    if (id != kRedrawTimer || !m_redrawTimer) {
        CtlTimer(id);
        return;
    }
    // The timer is stopped at its first event, which makes the delayed redraw happen once instead
    // of repeating.
    Window().KillTimer(m_redrawTimer);
    m_redrawTimer = 0;
    Window().InvalidateRect(nullptr);
}

void Core::HandleDestroy()
{
    // A destroyed window takes no more application events, though the object lives until deleted.
    AppChannel().Detach(this);
}

bool RegisterPlaceholderClass(const char *className)
{
    // Register installs the new maker and hands back the one it replaced. A non-empty result means
    // the class was already known, and the old maker is then put back, so the first registration
    // wins.
    ui::ControlFactory::Maker previous = ui::ControlFactory::Register(CString(className), [](QWidget *parent) {
        auto *item = new QWidget(parent);
        item->setBackgroundRole(QPalette::Button);
        item->setAutoFillBackground(true);
        return item;
    });
    if (previous)
        ui::ControlFactory::Register(CString(className), previous);
    return true;
}

} // namespace ownerctl

// These defaults call the Ctl hooks directly. Going through DrawThroughOwner or a Handle method
// instead would choose the owner again and recurse without end. An override can call the default
// to add to the control's own behaviour.
void COwnerCtlOwner::OwnerDraw(ownerctl::Core *ctl, CDC *dc, const CRect &client, const CRect &update)
{
    ctl->DrawCtl(dc, client, update);
}
void COwnerCtlOwner::OwnerLButtonDown(ownerctl::Core *ctl, UINT flags, CPoint point)
{
    ctl->CtlLButtonDown(flags, point);
}
void COwnerCtlOwner::OwnerLButtonUp(ownerctl::Core *ctl, UINT flags, CPoint point)
{
    ctl->CtlLButtonUp(flags, point);
}
void COwnerCtlOwner::OwnerLButtonDblClk(ownerctl::Core *ctl, UINT flags, CPoint point)
{
    ctl->CtlLButtonDblClk(flags, point);
}
void COwnerCtlOwner::OwnerRButtonDown(ownerctl::Core *ctl, UINT flags, CPoint point)
{
    ctl->CtlRButtonDown(flags, point);
}
void COwnerCtlOwner::OwnerRButtonUp(ownerctl::Core *ctl, UINT flags, CPoint point)
{
    ctl->CtlRButtonUp(flags, point);
}
void COwnerCtlOwner::OwnerRButtonDblClk(ownerctl::Core *ctl, UINT flags, CPoint point)
{
    ctl->CtlRButtonDblClk(flags, point);
}
void COwnerCtlOwner::OwnerMouseMove(ownerctl::Core *ctl, UINT flags, CPoint point)
{
    ctl->CtlMouseMove(flags, point);
}
void COwnerCtlOwner::OwnerMouseWheel(ownerctl::Core *ctl, UINT flags, short delta, CPoint point)
{
    ctl->CtlMouseWheel(flags, delta, point);
}
void COwnerCtlOwner::OwnerKeyDown(ownerctl::Core *ctl, UINT vk, UINT repeat, UINT flags)
{
    ctl->CtlKeyDown(vk, repeat, flags);
}
void COwnerCtlOwner::OwnerKeyUp(ownerctl::Core *ctl, UINT vk, UINT repeat, UINT flags)
{
    ctl->CtlKeyUp(vk, repeat, flags);
}
void COwnerCtlOwner::OwnerChar(ownerctl::Core *ctl, UINT ch, UINT repeat, UINT flags)
{
    ctl->CtlChar(ch, repeat, flags);
}

// Repeated calls leave the existing registration in force, and the result is true either way.
bool RegisterOwnerCtlClass()
{
    return ownerctl::RegisterPlaceholderClass("hvzOwnerCtl");
}
