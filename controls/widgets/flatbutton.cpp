/*
 * Turns colour-keyed bitmaps into the state pictures of a tool button. SetBitmaps loads the
 * resources and hands them to SetImages, which makes the key colour transparent, stores the
 * results and has the icon rebuilt from them. An item chosen from the button's menu goes out as
 * WM_COMMAND to the owner or, without one, the parent. KeyedIcon and GreyCopy use none of this
 * state and work on the picture they are given.
 */
#include "controls/widgets/flatbutton.h"

#include "platform/ui/resources.h"

#include <QAction>
#include <QBitmap>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

// `image` with the pixels of colour `key` made transparent.
QImage keyed(const QImage &image, COLORREF key)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        // The alpha bits are forced on before comparing, so a pixel matches the key by colour
        // alone, whatever its alpha.
        for (int x = 0; x < result.width(); ++x)
            if ((line[x] | 0xFF000000) == transparent)
                line[x] = 0;
    }
    return result;
}

} // namespace

FlatButton::FlatButton(QWidget *parent)
{
    setParent(parent);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

QImage FlatButton::GreyCopy(const QImage &image)
{
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const QRgb p = line[x];
            // The weights add up to 1, and the 0.5 makes the cut to int round to nearest: pure red
            // gives 76.745, so 76, and white stays 255.
            const int luma = int(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p) + 0.5);
            line[x] = qRgba(luma, luma, luma, qAlpha(p));
        }
    }
    return grey;
}

bool FlatButton::SetBitmaps(int normal, int hot, int disabled, COLORREF key)
{
    // kGreyCopy is negative, so like 0 it loads nothing and gives a null image; the check below
    // counts a null as missing only for an id above 0.
    const auto load = [](int id) { return id > 0 ? ui::Resources::Bitmap(UINT(id)).toImage() : QImage(); };
    const QImage normalImage = load(normal), hotImage = load(hot), disabledImage = load(disabled);
    if (normalImage.isNull() || (hot > 0 && hotImage.isNull()) || (disabled > 0 && disabledImage.isNull()))
        return false;
    // The grey copy is made after the key colour is out, so it stays transparent.
    SetImages(normalImage, hotImage, disabled == kGreyCopy ? GreyCopy(keyed(normalImage, key)) : disabledImage, key);
    return true;
}

void FlatButton::SetImages(const QImage &normal, const QImage &hot, const QImage &disabled, COLORREF key)
{
    m_normal = keyed(normal, key);
    m_hot = hot.isNull() ? QImage() : keyed(hot, key);
    m_disabled = disabled.isNull() ? QImage() : keyed(disabled, key);
    applyIcon();
}

void FlatButton::applyIcon()
{
    // Starting from a new icon drops the pictures of an earlier call; adding to the old one would
    // keep a hot picture that is no longer wanted.
    QIcon icon(QPixmap::fromImage(m_normal));
    // An auto-raised tool button shows the Active picture while the pointer is over it.
    if (!m_hot.isNull())
        icon.addPixmap(QPixmap::fromImage(m_hot), QIcon::Active);
    if (!m_disabled.isNull())
        icon.addPixmap(QPixmap::fromImage(m_disabled), QIcon::Disabled);
    setIcon(icon);
    setIconSize(m_normal.size());
}

void FlatButton::SetMenu(QMenu *menu)
{
    // Deleting the old menu also ends its `triggered` connection, so a replaced menu sends no more
    // commands.
    delete this->menu();
    setMenu(menu);
    if (!menu) {
        setPopupMode(QToolButton::DelayedPopup);
        return;
    }
    // setParent() without flags would clear the window flags and make the menu an embedded child;
    // passing its own keeps it a pop-up.
    menu->setParent(this, menu->windowFlags());
    setPopupMode(QToolButton::InstantPopup);
    // The chosen item is a command of the parent window (its data is the command id).
    connect(menu, &QMenu::triggered, this, [this](QAction *action) {
        // Looked up at the moment of choice, so a change of owner or parent after SetMenu counts.
        QWidget *target = GetOwner() ? GetOwner() : parentWidget();
        if (ui::WndCore *window = ui::WndCore::FromWidget(target))
            window->SendMessage(WM_COMMAND, WPARAM(action->data().toUInt()), 0);
    });
}

void FlatButton::SetTooltipText(const CString &text)
{
    setToolTip(text.qstring());
}

QIcon FlatButton::KeyedIcon(UINT bitmapId)
{
    constexpr qreal kDisabledOpacity = 0.3;
    QPixmap picture = ui::Resources::Bitmap(bitmapId);
    picture.setMask(
        picture.createMaskFromColor(QColor(GetRValue(kKeyColour), GetGValue(kKeyColour), GetBValue(kKeyColour))));
    QIcon icon(picture);
    QPixmap faded(picture.size());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(kDisabledOpacity);
    painter.drawPixmap(0, 0, picture);
    // Painting has to end before `faded` is copied into the icon.
    painter.end();
    icon.addPixmap(faded, QIcon::Disabled);
    return icon;
}
