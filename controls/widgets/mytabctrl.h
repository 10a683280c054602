#pragma once
// CMyTabCtrl: a tab control painted flat: every tab in the button-face colour with a one-pixel
// outline in the active-border colour, the selected tab opening into the page frame below, which
// reaches to the bottom of the control. The tabs are QTabBar's; the control is sized as the whole
// tab control (tabs and page), as on Windows.
#include "platform/ui/window/wnd.h"

#include <QTabBar>

class CMyTabCtrl : public ui::WndT<QTabBar> {
public:
    explicit CMyTabCtrl(QWidget *parent = nullptr);

    // The longest tab text drawn.
    static constexpr int kMaxText = 31;

protected:
    void OnPaint() override;
};
