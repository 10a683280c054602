/*
 * Supplies fixed paths to installed sample files, without checking that they exist, and tiles
 * three of the portraits into one picture.
 */
#include "tests/faces/facephotos.h"

#include <QPainter>

namespace facephotos {

QString graceHopper512()
{
    return QStringLiteral("/usr/share/doc/facedetect/examples/grace_hopper_512x512.jpg");
}

QString graceHopper()
{
    return QStringLiteral("/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg");
}

QString astronaut()
{
    return QStringLiteral("/usr/lib/python3/dist-packages/skimage/data/astronaut.png");
}

QString landscape()
{
    return QStringLiteral("/usr/share/doc/facedetect/examples/640px-IceBlockNearJoekullsarlon.jpg");
}

QString cascadeFolder()
{
    return QStringLiteral("/usr/share/opencv4/haarcascades");
}

QImage composeGroup(int columns, int rows, int side, int gap)
{
    const QImage portraits[] = {QImage(graceHopper512()), QImage(astronaut()), QImage(graceHopper())};
    // The grey gap also runs round the outside: 4 columns of side 100 and gap 10 need 4 * 110 + 10
    // = 450 pixels.
    QImage group(columns * (side + gap) + gap, rows * (side + gap) + gap, QImage::Format_RGB32);
    group.fill(QColor(128, 128, 128));
    QPainter painter(&group);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Counting runs on across rows, so with 4 columns the second row starts at portrait 4
            // % 3 = 1. Each portrait is stretched to the square.
            const QImage &portrait = portraits[(row * columns + column) % 3];
            painter.drawImage(QRect(gap + column * (side + gap), gap + row * (side + gap), side, side), portrait);
        }
    }
    return group;
}

} // namespace facephotos
