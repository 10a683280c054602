// The stored face data of a group photograph comes back from the program's settings, where anything
// may have been written: any bytes must restore without a crash, every cell of the restored faces
// must be shown, and what is stored again must restore to as many faces and rows.
#include "faces/groupnamesfacesmodel.h"

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    GroupNamesFacesModel model(nullptr, nullptr);
    model.setImage(QImage(16, 12, QImage::Format_RGB32));
    model.setInflate(0.3, 0.6);
    model.setFaceData(bytes);
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            model.data(model.index(row, column), Qt::DisplayRole);
            model.data(model.index(row, column), Qt::EditRole);
        }
    }
    const int rows = model.arrangedRowCount();
    const QList<QRectF> faces = model.faces();
    for (const QRectF &face : faces)
        model.indexOf(face);
    GroupNamesFacesModel again(nullptr, nullptr);
    again.setFaceData(model.faceData());
    if (again.rowCount() != model.rowCount() || again.arrangedRowCount() != rows)
        std::abort();
    return 0;
}
