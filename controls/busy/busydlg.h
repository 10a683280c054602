#pragma once
// The busy box, dialog 692: a frameless tool window with a thin border, a centred one-line message
// (control 3515) and a Cancel button. It is shown without taking the activation, centred over its
// parent (the main frame), over the frame geometry it was given, or on the screen. The main
// process uses it as the main-thread box; the helper process shows it as the own-thread box.
// The box also answers the private messages 0x7FFF (show an entry, or hide for lParam 0) and
// 0x7FFD (the cancel flag).
#include "controls/busy/busybox.h"
#include "platform/ui/dialogs/dialog.h"

#include <QRect>
#include <functional>

class QPushButton;

constexpr UINT IDD_BUSY = 692;
constexpr UINT IDC_BUSY_MESSAGE = 3515;
constexpr UINT WM_BUSY_SHOW = 0x7FFF;         // wParam delay in ms, lParam const BusyEntry * or 0
constexpr UINT WM_BUSY_QUERY_CANCEL = 0x7FFD; // answers the cancel flag

class CBusyDlg : public ui::Dialog, public BusyBox {
public:
    CBusyDlg();

    // Builds the window hidden, with `parent` (may be null) as its parent, and notes its client
    // size and the top of Cancel. False when it could not be built.
    bool CreateBox(QWidget *parent);

    void Show(UINT delayMs, const BusyEntry &entry) override;
    void Hide() override;
    bool IsCancelled() override { return m_cancel; }
    bool IsVisible() override { return isVisible(); }

    // Where to centre the box when it has no parent (the helper process gets the frame's geometry);
    // an empty rectangle centres it on the screen.
    void SetCentreArea(const QRect &area) { m_centreArea = area; }
    // Called after Cancel was pressed, the button greyed and the box repainted.
    void SetCancelListener(std::function<void()> listener) { m_onCancel = std::move(listener); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnCancel() override;
    void OnTimer(UINT_PTR id) override;
    void OnPaint() override;

private:
    QPushButton *cancelButton() const;
    void enableCancel(bool enable);
    void showNow();
    void centre();

    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_cancelTop = 0;
    bool m_cancel = false;
    QRect m_centreArea;
    std::function<void()> m_onCancel;
};
