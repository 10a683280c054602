#pragma once
// FlatButton: the flat push button that dialogs bind their picture buttons to. It shows a frame
// only while the pointer is over it, and three pictures by bitmap resource id: normal, hot (under
// the pointer) and disabled, each with a transparent key colour, RGB(255,0,254) unless given.
// kGreyCopy as the disabled picture asks for a grey copy of the normal one. A button with a menu
// opens it below itself when pressed and sends the chosen command to its parent's command map.
#include "platform/text/cstring.h"
#include "platform/types.h"
#include "platform/ui/window/wnd.h"

#include <QIcon>
#include <QImage>
#include <QToolButton>

class QMenu;

class FlatButton : public ui::WndT<QToolButton> {
public:
    static constexpr COLORREF kKeyColour = 0x00FE00FF; // RGB(255, 0, 254)
    static constexpr int kGreyCopy = -2;

    explicit FlatButton(QWidget *parent = nullptr);

    // Pictures of bitmap resources; `hot` 0 shows the normal one, `disabled` 0 lets Qt grey it,
    // kGreyCopy takes the grey copy. False, pictures unchanged, when a named resource is missing.
    bool SetBitmaps(int normal, int hot = 0, int disabled = kGreyCopy, COLORREF key = kKeyColour);
    // The same from pictures (tests, pictures made at run time).
    void SetImages(const QImage &normal, const QImage &hot, const QImage &disabled, COLORREF key = kKeyColour);
    // The menu (owned by the button) opened by a press; null removes it.
    void SetMenu(QMenu *menu);
    void SetTooltipText(const CString &text);

    // The picture for a state after the key colour was made transparent.
    const QImage &GetNormalImage() const { return m_normal; }
    const QImage &GetHotImage() const { return m_hot; }
    const QImage &GetDisabledImage() const { return m_disabled; }

    // A bitmap resource drawn on the key colour as an icon for a plain button, faded while the button
    // is disabled (the style's own grey copy of a black arrow stays as dark as the arrow).
    static QIcon KeyedIcon(UINT bitmapId);

    // The grey copy of `image`: every colour its Rec. 601 luma, transparency kept.
    static QImage GreyCopy(const QImage &image);

private:
    void applyIcon();

    QImage m_normal;
    QImage m_hot;
    QImage m_disabled;
};
