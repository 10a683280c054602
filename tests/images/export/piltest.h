/*
 * Reads a picture file through a short Python script, so that a test can check written files with
 * a reader other than the program's own. The file name and points go in as JSON on standard input,
 * and the JSON answer is unpacked into a PilRead. Bands builds expected pixels in the same form,
 * so the two compare directly.
 */
#pragma once
// Picture files read back by PIL: size, mode, resolution and the pixels at chosen points.
#include "tests/foundation/python.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QString>

#include <vector>

namespace exporttest {

struct PilRead {
    int width = 0;
    int height = 0;
    QString mode;
    int dpi = 0;
    std::vector<QJsonArray> pixels; // at the points asked, as PIL gives them (a list of bands)
};

inline PilRead ReadWithPil(const QString &file, const std::vector<QPoint> &points = {})
{
    QJsonArray asked;
    for (const QPoint &p : points)
        asked.append(QJsonArray{p.x(), p.y()});
    // A single-band pixel comes as a plain number and is wrapped in a list. A missing resolution
    // gives 0. Rounding undoes PNG's whole pixels per metre: 150 dpi is stored as 5906, which
    // reads as 150.01.
    const QJsonDocument answer = RunPythonJson(R"(
import json, sys
from PIL import Image
request = json.load(sys.stdin)
image = Image.open(request['file'])
image.load()
dpi = image.info.get('dpi', (0, 0))[0]
pixels = []
for x, y in request['points']:
    value = image.getpixel((x, y))
    pixels.append(list(value) if isinstance(value, tuple) else [value])
json.dump({'size': image.size, 'mode': image.mode, 'dpi': round(float(dpi)), 'pixels': pixels}, sys.stdout)
)",
                                               QJsonDocument(QJsonObject{{"file", file}, {"points", asked}}));
    PilRead read;
    const QJsonObject o = answer.object();
    read.width = o["size"].toArray()[0].toInt();
    read.height = o["size"].toArray()[1].toInt();
    read.mode = o["mode"].toString();
    read.dpi = o["dpi"].toInt();
    for (const QJsonValue &v : o["pixels"].toArray())
        read.pixels.push_back(v.toArray());
    return read;
}

inline QJsonArray Bands(std::initializer_list<int> values)
{
    QJsonArray a;
    for (int v : values)
        a.append(v);
    return a;
}

} // namespace exporttest
