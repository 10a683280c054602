/*
 * Loads pictures and raw data from the compiled-in Qt resources, where the folder gives the kind
 * and the file name the id or name. Every route to the files calls initResources first, since the
 * paths do not exist before registration. A picture that is not there comes back as a null pixmap,
 * which Cursor replaces with the arrow.
 */
#include "platform/ui/resources.h"

#include <QDirIterator>
#include <QFile>
#include <map>

// The qrc sits in a static library: its registration runs only when called.
static void initResources()
{
    static bool done = false;
    if (!done) {
        // This macro does not work inside a namespace, which is why the helper stands outside ui.
        Q_INIT_RESOURCE(platform_ui);
        done = true;
    }
}

namespace ui {
namespace {

QPixmap load(const QString &path)
{
    initResources();
    return QPixmap(path);
}

} // namespace

QPixmap Resources::Bitmap(UINT id)
{
    return load(QStringLiteral(":/bmp/%1.png").arg(id));
}

QIcon Resources::Icon(UINT id)
{
    const QPixmap pixmap = load(QStringLiteral(":/ico/%1.png").arg(id));
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

QPoint Resources::CursorHotSpot(UINT id)
{
    // Where each cursor points, in its 32 x 32 picture.
    static const std::map<UINT, QPoint> hotSpots = {
        {203, {16, 16}}, {204, {16, 16}}, {30979, {1, 1}}, {30980, {16, 16}}, {30981, {16, 16}},
    };
    const auto it = hotSpots.find(id);
    // An id without an entry points with its top left corner, (0, 0).
    return it == hotSpots.end() ? QPoint() : it->second;
}

QCursor Resources::Cursor(UINT id)
{
    const QPixmap pixmap = load(QStringLiteral(":/cur/%1.png").arg(id));
    if (pixmap.isNull())
        return QCursor(Qt::ArrowCursor);
    const QPoint hot = CursorHotSpot(id);
    return QCursor(pixmap, hot.x(), hot.y());
}

QPixmap Resources::Toolbar(UINT id)
{
    return load(QStringLiteral(":/tb/%1.png").arg(id));
}

QPixmap Resources::Png(const CString &name)
{
    return load(QStringLiteral(":/png/%1.png").arg(name.qstring()));
}

QByteArray Resources::Data(const CString &type, const CString &name)
{
    initResources();
    // Resource paths are case sensitive, so the folders and files are walked and compared instead
    // of opened by a built path: type "PNG" and name "arrowup" find :/png/ArrowUp.png.
    QDirIterator types(QStringLiteral(":/"), QDir::Dirs);
    while (types.hasNext()) {
        types.next();
        if (types.fileName().compare(type.qstring(), Qt::CaseInsensitive) != 0)
            continue;
        QDirIterator files(types.filePath(), QDir::Files);
        while (files.hasNext()) {
            files.next();
            // Only the last suffix is dropped: "a.b.png" is found as "a.b". A match that does not
            // open is passed over and the search goes on.
            if (files.fileInfo().completeBaseName().compare(name.qstring(), Qt::CaseInsensitive) != 0)
                continue;
            QFile file(files.filePath());
            if (file.open(QIODevice::ReadOnly))
                return file.readAll();
        }
    }
    return {};
}

QStringList Resources::All()
{
    initResources();
    QStringList paths;
    for (const char *folder : {":/bmp", ":/ico", ":/cur", ":/tb", ":/png", ":/image"}) {
        QDirIterator it(QString::fromLatin1(folder), QDir::Files);
        while (it.hasNext())
            paths << it.next();
    }
    // Sorted so that the result does not depend on the order of the folders or the iterator.
    paths.sort();
    return paths;
}

} // namespace ui
