/*
 * Turns a registered button table and its picture strip into toolbar buttons with normal, hot and
 * disabled icons. A load looks up the table, reads the strip, picks a colour depth and lets
 * addBitmap derive the picture strips, from which each button then cuts its own cell. The depth
 * has to be set before addBitmap runs, since it selects both the handling of transparency and the
 * pictures made. Tables are kept in one shared map, so a table must be registered before a toolbar
 * asks for it.
 */
#include "controls/widgets/alphatoolbar.h"

#include "platform/ui/resources.h"

#include <QAction>
#include <QIcon>
#include <QPixmap>
#include <QToolButton>
#include <cmath>
#include <map>

namespace toolbar {
namespace {

// Created on first use, so a table can be registered even while other static objects are still
// being set up.
std::map<UINT, ToolbarResource> &tables()
{
    static std::map<UINT, ToolbarResource> registered;
    return registered;
}

int gammaChannel(int c, double exponent)
{
    return int(255.0 * std::pow(c / 255.0, exponent));
}

// The strip as stored: straight alpha for strips that have it, RGB32 for the others.
QImage loadStrip(const ToolbarResource &table)
{
    QString path = table.strip;
    if (path.isEmpty()) {
        // The window layer's picture; asking for it also makes its qrc known.
        if (ui::Resources::Toolbar(table.id).isNull())
            return QImage();
        path = QStringLiteral(":/tb/%1.png").arg(table.id);
    }
    const QImage image(path);
    if (image.isNull())
        return image;
    // Both formats hold 32 bits a pixel, which lets addBitmap treat a scan line as QRgb values.
    // The choice also keeps the presence of alpha visible to the load, which bases the depth on
    // it.
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

} // namespace

void RegisterToolbarResource(const ToolbarResource &resource)
{
    // Replacing a table overwrites it in place, so a pointer from an earlier FindToolbarResource
    // then shows the new contents.
    tables()[resource.id] = resource;
}

const ToolbarResource *FindToolbarResource(UINT id)
{
    const auto it = tables().find(id);
    return it == tables().end() ? nullptr : &it->second;
}

QRgb HotPixel(QRgb pixel)
{
    return qRgba(gammaChannel(qRed(pixel), 1.4), gammaChannel(qGreen(pixel), 1.4), gammaChannel(qBlue(pixel), 1.4),
                 qAlpha(pixel));
}

QRgb DisabledPixel(QRgb pixel)
{
    const double luma = 0.587 * qGreen(pixel) + 0.299 * qRed(pixel) + 0.114 * qBlue(pixel);
    // The square root brightens: pure red has luma 76.245 and becomes grey 139.
    const int grey = int(255.0 * std::pow(luma / 255.0, 0.5));
    return qRgba(grey, grey, grey, qAlpha(pixel));
}

} // namespace toolbar

CAlphaToolBar::CAlphaToolBar(QWidget *parent) : QToolBar(parent) {}

void CAlphaToolBar::clearImages()
{
    m_normal = QImage();
    m_hot = QImage();
    m_disabled = QImage();
}

bool CAlphaToolBar::LoadTrueColorToolBar(UINT id, bool trueColour)
{
    // The old buttons and pictures go before any check, so a failed load leaves the toolbar empty
    // with depth 0.
    clear();
    clearImages();
    m_depth = 0;
    const toolbar::ToolbarResource *table = toolbar::FindToolbarResource(id);
    if (!table || table->width <= 0 || table->height <= 0)
        return false;
    const QImage strip = toolbar::loadStrip(*table);
    int images = 0;
    // Separators have no picture in the strip. Commands {5, 0, 7} with 16-pixel pictures need a
    // strip at least 32 pixels wide.
    for (UINT command : table->commands)
        images += command != 0;
    if (strip.isNull() || strip.width() < images * table->width || strip.height() < table->height)
        return false;

    setObjectName(QString::number(id));
    setIconSize(QSize(table->width, table->height));
    // Without true colour the lists are 4-bit; with it 32-bit, as no common-controls version limits
    // them here. A strip without alpha still takes the key-colour path.
    m_depth = !trueColour ? 4 : strip.hasAlphaChannel() ? 32 : 24;
    // Spare columns on the right and rows below the button height are cut off here.
    addBitmap(strip.copy(0, 0, images * table->width, table->height));

    int image = 0;
    for (UINT command : table->commands) {
        if (command == 0) {
            addSeparator();
            continue;
        }
        QAction *action = addAction(QString());
        action->setData(command);
        // The picture index advances only for real commands, so in {5, 0, 7} command 7 takes the
        // cell starting at x = 16.
        const QRect cell(image++ * table->width, 0, table->width, table->height);
        QIcon icon(QPixmap::fromImage(m_normal.copy(cell)));
        // At depth 4 the hot and disabled strips are null, and the icon gets its normal picture
        // alone.
        if (!m_hot.isNull())
            icon.addPixmap(QPixmap::fromImage(m_hot.copy(cell)), QIcon::Active);
        if (!m_disabled.isNull())
            icon.addPixmap(QPixmap::fromImage(m_disabled.copy(cell)), QIcon::Disabled);
        action->setIcon(icon);
        if (QWidget *button = widgetForAction(action))
            button->setFixedSize(table->width + 8, table->height + 7);
    }
    return true;
}

void CAlphaToolBar::addBitmap(const QImage &strip)
{
    // The 24-bit and 4-bit pictures are opaque but for the key colour, which is made transparent.
    const auto keyed = [](QImage image) {
        // An alpha channel is needed before pixels can be made transparent.
        image = image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            // The alpha byte is forced to opaque for the comparison, so only the colour decides; a
            // match becomes 0, fully transparent.
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] | 0xFF000000) == kKeyColour)
                    line[x] = 0;
        }
        return image;
    };
    if (m_depth == 4) {
        m_normal = keyed(strip);
        return;
    }
    // These copies share their pixels with the strip until scanLine detaches them, so the strip
    // itself stays unchanged.
    QImage hot = strip;
    QImage disabled = strip;
    for (int y = 0; y < strip.height(); ++y) {
        auto *hotLine = reinterpret_cast<QRgb *>(hot.scanLine(y));
        auto *disabledLine = reinterpret_cast<QRgb *>(disabled.scanLine(y));
        for (int x = 0; x < strip.width(); ++x) {
            // Key-colour pixels of a 24-bit strip stay the key colour in every picture.
            if (m_depth == 24 && (hotLine[x] | 0xFF000000) == kKeyColour)
                continue;
            // Key-colour pixels must have been skipped by now: channel 192 would become 171 in the
            // hot picture, and keyed() would no longer find it.
            hotLine[x] = toolbar::HotPixel(hotLine[x]);
            disabledLine[x] = toolbar::DisabledPixel(disabledLine[x]);
        }
    }
    if (m_depth == 24) {
        m_normal = keyed(strip);
        m_hot = keyed(hot);
        m_disabled = keyed(disabled);
    } else {
        m_normal = strip;
        m_hot = hot;
        m_disabled = disabled;
    }
}
