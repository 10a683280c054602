// Face detection and recognition quality, and the time of a detection against OpenCV alone.
// A Python script (Debian's cv2 and numpy) composes the data once per run in a temporary folder:
// group photographs of 10 cells on a noisy background, holding the 100 face crops of scikit-image's
// LFW subset (upscaled to 84-120 pixels, a replicated margin of 40 %, placed with jitter) beside its
// 100 non-face crops made the same way, with the placements of the faces; and, per LFW identity, three
// training variants (a shift, +-10 % brightness, a 3 degree turn) and a fourth for testing.
//  - DetectionQuality: recall (faces found, a detection overlapping a placement by IoU >= 0.4) and
//    precision (detections that are faces) of CvFaceDetector with the default cascade at scale 1.1;
//    floors 0.85 and 0.90.
//  - RecognitionQuality/<type>: top-1 of CvFaceRecognizer (64-pixel squares) over the 100 identities;
//    floor 0.90 for LBPH (type 0), Eigenfaces (1) and Fisherfaces (2) reported.
//  - DetectionTime/<photo>: one detection on the composed photographs of 1, 4 and 16 groups and on
//    the real portraits; vs_opencv against the same work with OpenCV directly (the grey made by the
//    same (11 R + 16 G + 5 B) >> 5 rule from the same pixels, detectMultiScale with the cascade read
//    from opencv-data and the same parameters). Goal: at most 1.1.
#include "bench/benchsupport.h"
#include "faces/vision/facedetector.h"
#include "faces/vision/facerecognizer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <opencv2/core/utility.hpp>
#include <opencv2/objdetect.hpp>

namespace {

using bench::Clock;

constexpr double kScaleFactor = 1.1;
constexpr int kMinimumNeighbours = 3;
constexpr double kOverlap = 0.4;
constexpr double kRecallFloor = 0.85;
constexpr double kPrecisionFloor = 0.90;
constexpr double kTopOneFloor = 0.90;
constexpr int kRecognitionSide = 64;

const char *const kComposer = R"(
import json, os, sys, random, shutil
import numpy as np, cv2
out = sys.argv[1]
rng = random.Random(195)
np.random.seed(195)
data = np.load('/usr/lib/python3/dist-packages/skimage/data/lfw_subset.npy')
faces, others = (data[:100] * 255).astype(np.uint8), (data[100:] * 255).astype(np.uint8)

def padded(crop, side):
    up = cv2.resize(crop, (side, side), interpolation=cv2.INTER_CUBIC)
    m = int(side * 0.4)
    return cv2.copyMakeBorder(up, m, m, m, m, cv2.BORDER_REPLICATE), m

cells = [('face', i) for i in range(100)] + [('other', i) for i in range(100)]
rng.shuffle(cells)
photos = []
cell = 240
for p in range(20):
    img = np.random.randint(60, 200, (2 * cell, 5 * cell), dtype=np.uint8)
    img = cv2.GaussianBlur(img, (9, 9), 3)
    placed = []
    for k, (kind, i) in enumerate(cells[p * 10:(p + 1) * 10]):
        side = rng.randint(84, 120)
        tile, m = padded(faces[i] if kind == 'face' else others[i], side)
        x0 = (k % 5) * cell + rng.randint(0, cell - tile.shape[1])
        y0 = (k // 5) * cell + rng.randint(0, cell - tile.shape[0])
        img[y0:y0 + tile.shape[0], x0:x0 + tile.shape[1]] = tile
        if kind == 'face':
            placed.append([x0 + m, y0 + m, side, side])
    name = 'group%02d.png' % p
    cv2.imwrite(os.path.join(out, name), cv2.cvtColor(img, cv2.COLOR_GRAY2BGR))
    photos.append({'file': name, 'faces': placed})

def turned(img, degrees):
    h, w = img.shape
    m = cv2.getRotationMatrix2D((w / 2, h / 2), degrees, 1.0)
    return cv2.warpAffine(img, m, (w, h), borderMode=cv2.BORDER_REPLICATE)

def shifted(img, dx, dy):
    m = np.float32([[1, 0, dx], [0, 1, dy]])
    return cv2.warpAffine(img, m, img.shape[::-1], borderMode=cv2.BORDER_REPLICATE)

def lit(img, factor):
    return np.clip(img.astype(np.float32) * factor, 0, 255).astype(np.uint8)

for i, f in enumerate(faces):
    f = cv2.resize(f, (64, 64), interpolation=cv2.INTER_CUBIC)
    variants = [shifted(f, 2, 1), lit(f, 1.1 if i % 2 else 0.9), turned(f, 3)]
    for k, v in enumerate(variants):
        cv2.imwrite(os.path.join(out, 'train%03d_%d.png' % (i, k)), v)
    cv2.imwrite(os.path.join(out, 'test%03d.png' % i), turned(shifted(f, -1, 2), -2))
json.dump({'photos': photos}, open(os.path.join(out, 'placements.json'), 'w'))
)";

// The composed data, made once per run.
struct Data {
    QTemporaryDir dir;
    QJsonArray photos;
    QString error;
};

const Data &data()
{
    static Data *made = [] {
        auto *d = new Data;
        QProcess python;
        python.start("/usr/bin/python3", {"-c", kComposer, d->dir.path()});
        if (!python.waitForFinished(300000) || python.exitCode() != 0)
            d->error = QString::fromUtf8(python.readAllStandardError());
        QFile placements(d->dir.filePath("placements.json"));
        if (d->error.isEmpty() && placements.open(QIODevice::ReadOnly))
            d->photos = QJsonDocument::fromJson(placements.readAll())["photos"].toArray();
        return d;
    }();
    return *made;
}

double overlap(const QRect &a, const QRect &b)
{
    const QRect both = a.intersected(b);
    const double inside = double(both.width()) * both.height();
    return inside / (double(a.width()) * a.height() + double(b.width()) * b.height() - inside);
}

void DetectionQuality(benchmark::State &state)
{
    const Data &d = data();
    if (!d.error.isEmpty() || d.photos.isEmpty())
        return state.SkipWithError(("the data were not made: " + d.error).toStdString().c_str());
    CvFaceDetector detector(FaceDetector::FrontalFaceAlt);
    int placed = 0, found = 0, detections = 0, true_detections = 0;
    for (auto _ : state) {
        placed = found = detections = true_detections = 0;
        for (const QJsonValue &photo : d.photos) {
            const QList<QRect> faces = detector.detect(QImage(d.dir.filePath(photo["file"].toString())), kScaleFactor);
            QList<QRect> truth;
            for (const QJsonValue &f : photo["faces"].toArray()) {
                const QJsonArray r = f.toArray();
                truth.append(QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()));
            }
            placed += truth.size();
            detections += faces.size();
            QVector<bool> taken(truth.size(), false);
            for (const QRect &face : faces) {
                for (int i = 0; i < truth.size(); ++i) {
                    if (!taken[i] && overlap(face, truth[i]) >= kOverlap) {
                        taken[i] = true;
                        ++true_detections;
                        break;
                    }
                }
            }
            found += int(std::count(taken.begin(), taken.end(), true));
        }
    }
    const double recall = double(found) / placed;
    const double precision = detections ? double(true_detections) / detections : 0.0;
    state.counters["recall"] = recall;
    state.counters["precision"] = precision;
    state.counters["faces"] = placed;
    if (recall < kRecallFloor)
        state.SkipWithError("recall below 0.85");
    else if (precision < kPrecisionFloor)
        state.SkipWithError("precision below 0.90");
}

void RecognitionQuality(benchmark::State &state)
{
    const Data &d = data();
    if (!d.error.isEmpty())
        return state.SkipWithError("the data were not made");
    const auto type = FaceRecognizer::Type(state.range(0));
    QList<FaceRecognizer::Sample> samples;
    QList<QImage> probes;
    for (int i = 0; i < 100; ++i) {
        const QString label = QString::number(i);
        for (int k = 0; k < 3; ++k)
            samples.append({QImage(d.dir.filePath(QString::asprintf("train%03d_%d.png", i, k))), label});
        probes.append(QImage(d.dir.filePath(QString::asprintf("test%03d.png", i))));
    }
    int right = 0;
    for (auto _ : state) {
        CvFaceRecognizer recognizer(type, kRecognitionSide);
        recognizer.train(samples);
        right = 0;
        for (int i = 0; i < probes.size(); ++i)
            right += recognizer.predict(probes[i]).label == QString::number(i);
    }
    const double topOne = right / double(probes.size());
    state.counters["top1"] = topOne;
    if (type == FaceRecognizer::LBPH && topOne < kTopOneFloor)
        state.SkipWithError("LBPH top-1 below 0.90");
}

// The photographs of the time series: 0, 1, 2 composed of 1, 4 and 16 groups; 3 to 5 the portraits.
QImage timedPhoto(int which)
{
    const Data &d = data();
    if (which >= 3) {
        const char *const portraits[] = {"/usr/share/doc/facedetect/examples/grace_hopper_512x512.jpg",
                                         "/usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg",
                                         "/usr/lib/python3/dist-packages/skimage/data/astronaut.png"};
        return QImage(portraits[which - 3]).convertToFormat(QImage::Format_RGB32);
    }
    const int side = 1 << which; // groups across and down
    const QImage group(d.dir.filePath("group00.png"));
    QImage photo(group.width() * side, group.height() * side, QImage::Format_RGB32);
    QPainter painter(&photo);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x)
            painter.drawImage(x * group.width(), y * group.height(),
                              QImage(d.dir.filePath(QString::asprintf("group%02d.png", (y * side + x) % 20))));
    }
    return photo;
}

void DetectionTime(benchmark::State &state)
{
    const Data &d = data();
    if (!d.error.isEmpty())
        return state.SkipWithError("the data were not made");
    const QImage photo = timedPhoto(int(state.range(0)));
    // The peer: the same pixels as an OpenCV matrix, the classifier read from the cascade file.
    const cv::Mat bgra(photo.height(), photo.width(), CV_8UC4, const_cast<uchar *>(photo.constBits()),
                       size_t(photo.bytesPerLine()));
    cv::CascadeClassifier peer("/usr/share/opencv4/haarcascades/haarcascade_frontalface_alt.xml");
    CvFaceDetector detector(FaceDetector::FrontalFaceAlt);
    (void)detector.detect(photo, kScaleFactor); // loads the cascade outside the timing
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        const QList<QRect> faces = detector.detect(photo, kScaleFactor);
        ours += bench::Seconds(start);
        state.SetIterationTime(bench::Seconds(start));

        start = Clock::now();
        cv::Mat grey(bgra.rows, bgra.cols, CV_8UC1);
        for (int y = 0; y < bgra.rows; ++y) {
            const cv::Vec4b *in = bgra.ptr<cv::Vec4b>(y);
            uchar *row = grey.ptr<uchar>(y);
            for (int x = 0; x < bgra.cols; ++x)
                row[x] = uchar((11 * in[x][2] + 16 * in[x][1] + 5 * in[x][0]) >> 5);
        }
        std::vector<cv::Rect> found;
        peer.detectMultiScale(grey, found, kScaleFactor, kMinimumNeighbours, cv::CASCADE_SCALE_IMAGE);
        theirs += bench::Seconds(start);
        if (int(found.size()) != faces.size())
            return state.SkipWithError("OpenCV found other faces");
    }
    state.counters["vs_opencv"] = ours / theirs;
    state.counters["megapixels"] = photo.width() * double(photo.height()) / 1e6;
}

BENCHMARK(DetectionQuality)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RecognitionQuality)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DetectionTime)->DenseRange(0, 5)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
