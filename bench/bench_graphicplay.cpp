// An EMF of n records (n in a series up to 2,000): filled rectangles, ellipses and triangles
// (Polygon16) and open Polyline16 paths, with a new solid brush every tenth record, drawn through
// IGraphic::Draw into a 2000 x 1400 memory context. The peer draws the same shapes with the same
// brushes and a cosmetic black pen straight onto the same context's painter.
// Goal: the graphic at most 1.5 times the peer's time (counter graphic_vs_qpainter).
#include "bench/benchsupport.h"
#include "imaging/include/hvz/graphic.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/graphics/dc.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <vector>

namespace {

constexpr int kWidth = 2000;
constexpr int kHeight = 1400;
constexpr int kBrushEvery = 10;
// The picture's logical size: reference pixels of 10 per millimetre, one per device pixel.
constexpr int kFrameHundredths = 10; // hundredths of a millimetre per reference pixel

enum Shape { Rectangle, Ellipse, Triangle, Polyline, Shapes };

struct Drawing {
    QByteArray emf;
    std::vector<int> shapes;   // per shape record: its kind
    std::vector<QRect> boxes;  // per shape record: its box
    std::vector<QRgb> brushes; // per shape record: the brush in force
};

void put(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}
void record(QByteArray &out, quint32 type, const QByteArray &payload)
{
    put(out, type);
    put(out, quint32(8 + payload.size()));
    out += payload;
}
QByteArray words(std::initializer_list<qint32> values)
{
    QByteArray out;
    for (qint32 v : values)
        put(out, quint32(v));
    return out;
}
QByteArray points16(const QPolygon &p)
{
    QByteArray out = words({0, 0, 0, 0, p.size()}); // bounds, count
    for (const QPoint &point : p) {
        char bytes[4];
        qToLittleEndian(qint16(point.x()), bytes);
        qToLittleEndian(qint16(point.y()), bytes + 2);
        out.append(bytes, 4);
    }
    return out;
}

QPolygon triangle(const QRect &box)
{
    return QPolygon({QPoint(box.left(), box.bottom()), QPoint(box.center().x(), box.top()), box.bottomRight()});
}
QPolygon zigzag(const QRect &box)
{
    return QPolygon({box.topLeft(), QPoint(box.center().x(), box.bottom()), box.topRight(), box.bottomRight()});
}

Drawing drawing(int records)
{
    Drawing d;
    QByteArray body;
    int brushIndex = 1;
    QRgb brush = qRgb(255, 255, 255);
    for (int i = 0; i < records; ++i) {
        if (i % kBrushEvery == 0) {
            brush = QColor::fromHsv(i * 37 % 360, 200, 220).rgb();
            const quint32 colour = qRed(brush) | qGreen(brush) << 8 | qBlue(brush) << 16;
            record(body, 39, words({brushIndex, 0, qint32(colour), 0})); // CREATEBRUSHINDIRECT
            record(body, 37, words({brushIndex}));                       // SELECTOBJECT
            brushIndex = 3 - brushIndex;                                 // the other of the two table entries
            i += 2;
        }
        const QRect box((i * 53) % (kWidth - 120), (i * 31) % (kHeight - 90), 40 + i % 80, 30 + i % 60);
        const int shape = i % Shapes;
        if (shape == Rectangle)
            record(body, 43, words({box.left(), box.top(), box.right() + 1, box.bottom() + 1}));
        else if (shape == Ellipse)
            record(body, 42, words({box.left(), box.top(), box.right() + 1, box.bottom() + 1}));
        else
            record(body, shape == Triangle ? 86 : 87, points16(shape == Triangle ? triangle(box) : zigzag(box)));
        d.shapes.push_back(shape);
        d.boxes.push_back(box);
        d.brushes.push_back(brush);
    }
    record(body, 14, words({0, 16, 20})); // EOF
    QByteArray header = words({0, 0, kWidth, kHeight, 0, 0, kWidth * kFrameHundredths, kHeight * kFrameHundredths});
    put(header, 0x464D4520); // " EMF"
    put(header, 0x10000);
    put(header, quint32(88 + body.size()));
    put(header, quint32(records + 2));
    put(header, 3); // handles, reserved
    header += words({0, 0, 0, 1000, 1000, 100, 100});
    record(d.emf, 1, header);
    d.emf += body;
    return d;
}

void peerDraw(QPainter &painter, const Drawing &d)
{
    painter.save();
    QPen pen(Qt::black, 1);
    pen.setCosmetic(true);
    painter.setPen(pen);
    for (size_t i = 0; i < d.shapes.size(); ++i) {
        const QRectF box(d.boxes[i].left(), d.boxes[i].top(), d.boxes[i].width(), d.boxes[i].height());
        painter.setBrush(QColor(d.brushes[i]));
        if (d.shapes[i] == Rectangle) {
            painter.drawRect(box);
        } else if (d.shapes[i] == Ellipse) {
            painter.drawEllipse(box);
        } else if (d.shapes[i] == Triangle) {
            painter.drawPolygon(triangle(d.boxes[i]));
        } else {
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(zigzag(d.boxes[i]));
        }
    }
    painter.restore();
}

void DrawEmf(benchmark::State &state)
{
    RegisterImagingClasses();
    const Drawing d = drawing(int(state.range(0)));
    QTemporaryDir dir;
    const QString file = dir.filePath("shapes.emf");
    {
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(d.emf) != d.emf.size())
            return state.SkipWithError("cannot write the metafile");
    }
    ComPtr<IGraphic> graphic;
    CoCreateInstance(CLSID_Graphic, nullptr, CLSCTX_ALL, IGraphic::iid(), reinterpret_cast<void **>(graphic.put()));
    if (!graphic || graphic->LoadFile(file.toStdU16String().c_str()) != S_OK)
        return state.SkipWithError("the metafile does not load");
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, kWidth, kHeight);
    dc.SelectObject(&bitmap);
    const RECT rect{0, 0, kWidth, kHeight};
    double graphicTime = 0, peer = 0;
    for (auto _ : state) {
        auto start = bench::Clock::now();
        if (graphic->Draw(dc.GetSafeHdc(), &rect) != S_OK)
            return state.SkipWithError("the metafile does not draw");
        const double played = bench::Seconds(start);
        graphicTime += played;
        state.SetIterationTime(played);
        start = bench::Clock::now();
        peerDraw(*GetDCPainter(dc.GetSafeHdc()), d);
        peer += bench::Seconds(start);
    }
    state.counters["graphic_vs_qpainter"] = graphicTime / peer;
}
BENCHMARK(DrawEmf)->Arg(500)->Arg(1000)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
