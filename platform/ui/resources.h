#pragma once
// Pictures by resource id, compiled into the window layer's qrc (platform/ui/resources/): bitmaps
// as :/bmp/<id>.png, icons :/ico/<id>.png, cursors :/cur/<id>.png with their hot spots in a table,
// toolbar strips :/tb/<id>.png and named pictures :/png/<name>.png. Every picture is drawn by a
// command recorded in resources/README.md.
#include "platform/text/cstring.h"
#include "platform/types.h"

#include <QByteArray>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QStringList>

namespace ui {

class Resources {
public:
    // Each answers a null pixmap or icon, or the arrow cursor, when there is no such resource.
    static QPixmap Bitmap(UINT id);
    static QIcon Icon(UINT id);
    static QCursor Cursor(UINT id);
    static QPixmap Toolbar(UINT id);
    static QPixmap Png(const CString &name);
    // The bytes of the typed resource `name` of `type` (both compared without regard to case),
    // kept as :/<type>/<name>.png; empty when there is none.
    static QByteArray Data(const CString &type, const CString &name);
    // The hot spot of cursor `id`; (0, 0) when the table has none.
    static QPoint CursorHotSpot(UINT id);
    // Every picture path in the qrc, sorted (for the contact sheet).
    static QStringList All();
};

} // namespace ui
