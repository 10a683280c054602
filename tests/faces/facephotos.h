#pragma once
// The sample photographs the face tests work on (Debian's facedetect, matplotlib and scikit-image
// packages) and group photographs composed of them.
#include <QImage>
#include <QString>

namespace facephotos {

QString graceHopper512();
QString graceHopper();
QString astronaut();
// A glacier landscape without faces.
QString landscape();
// The folder of OpenCV's stock cascade files.
QString cascadeFolder();

// A group photograph of `columns` by `rows` portraits (the three samples in turn), each `side`
// pixels square with `gap` pixels of grey between them.
QImage composeGroup(int columns, int rows, int side, int gap);

} // namespace facephotos
