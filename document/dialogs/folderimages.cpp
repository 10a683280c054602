#include "document/dialogs/folderimages.h"

#include "platform/ui/resources.h"

#include <QPixmap>

// The qrc sits in a static library: its registration runs only when called (outside any namespace,
// where the resource compiler's function is).
static void initDocumentResources()
{
    static bool done = false;
    if (!done) {
        Q_INIT_RESOURCE(document);
        done = true;
    }
}

namespace {

constexpr UINT IDB_FOLDER_IMAGES = 107;
constexpr int kImageWidth = 16;
constexpr int kImageHeight = 15;
constexpr QRgb kImageBackground = qRgb(0xCC, 0xFF, 0xCC); // the colour drawn transparent

} // namespace

QImage FolderImageStrip()
{
    initDocumentResources();
    QImage strip = ui::Resources::Bitmap(IDB_FOLDER_IMAGES).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < strip.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x)
            if (line[x] == kImageBackground)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return strip;
}

std::vector<QIcon> FolderImageList()
{
    const QImage strip = FolderImageStrip();
    std::vector<QIcon> images;
    for (int x = 0; x + kImageWidth <= strip.width(); x += kImageWidth)
        images.emplace_back(QPixmap::fromImage(strip.copy(x, 0, kImageWidth, kImageHeight)));
    return images;
}
