#include "document/dialogs/folderimages.h"

#include "platform/ui/resources.h"

#include <QBitmap>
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
constexpr QRgb kImageBackground = qRgb(0xCC, 0xFF, 0xCC);

} // namespace

std::vector<QIcon> FolderImageList()
{
    initDocumentResources();
    const QPixmap strip = ui::Resources::Bitmap(IDB_FOLDER_IMAGES);
    std::vector<QIcon> images;
    for (int x = 0; x + kImageWidth <= strip.width(); x += kImageWidth) {
        QPixmap image = strip.copy(x, 0, kImageWidth, kImageHeight);
        image.setMask(QBitmap::fromImage(image.toImage().createMaskFromColor(kImageBackground, Qt::MaskInColor)));
        images.emplace_back(image);
    }
    return images;
}
