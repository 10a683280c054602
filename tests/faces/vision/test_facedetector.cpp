/*
 * Compares the face detector with OpenCV itself, called from Python on the same pixels with the
 * same cascade and parameters. All runs are collected first and sent to a single Python process,
 * and the rectangles are compared as sorted texts. The remaining tests cover the choice of the
 * largest face, the loading of cascades through the cache shared by the whole process, and the
 * error for an unknown cascade type.
 */
#include "faces/vision/facedetector.h"
#include "faces/vision/haarcascadecache.h"
#include "tests/faces/facephotos.h"
#include "tests/foundation/python.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts the reads of the shared cascade cache while it lives.
class CountedReads {
public:
    CountedReads()
    {
        // setResourceReader hands back the reader it replaces, and the new one counts and then
        // passes the request on to it. The lambda holds this object's address, so the destructor
        // has to put the old reader back before the object goes.
        m_previous = HaarCascadeCache::instance().setResourceReader([this](const QString &type, const QString &name) {
            ++count;
            return m_previous(type, name);
        });
    }
    ~CountedReads() { HaarCascadeCache::instance().setResourceReader(m_previous); }
    int count = 0;

private:
    HaarCascadeCache::ResourceReader m_previous;
};

// The rectangles as "x,y,w,h" texts in ascending order: OpenCV's threads find them in varying order.
QStringList rectangles(const QList<QRect> &faces)
{
    QStringList out;
    for (const QRect &r : faces)
        out.append(QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
    // The order is that of text, not of numbers, which does no harm because both sides are sorted
    // alike.
    out.sort();
    return out;
}

QStringList rectangles(const QJsonArray &faces)
{
    QList<QRect> out;
    for (const QJsonValue &f : faces) {
        const QJsonArray r = f.toArray();
        out.append(QRect(r[0].toInt(), r[1].toInt(), r[2].toInt(), r[3].toInt()));
    }
    return rectangles(out);
}

// OpenCV's own detection of each case's picture: the grey made by the same rule with numpy and the
// stock cascade file, with the same parameters.
const char *const kPythonDetect = R"(
import json, sys, cv2, numpy as np
out = []
for c in json.load(sys.stdin):
    bgr = cv2.imread(c['path'], cv2.IMREAD_COLOR).astype(np.int32)
    grey = ((11 * bgr[:, :, 2] + 16 * bgr[:, :, 1] + 5 * bgr[:, :, 0]) >> 5).astype(np.uint8)
    cascade = cv2.CascadeClassifier(c['cascade'])
    scale, flags = (c['scale'], cv2.CASCADE_SCALE_IMAGE) if c['scale'] > 1.0 else (1.1, 0)
    faces = cascade.detectMultiScale(grey, scaleFactor=scale, minNeighbors=3, flags=flags, minSize=(0, 0), maxSize=(0, 0))
    out.append([[int(v) for v in f] for f in faces])
json.dump(out, sys.stdout)
)";

} // namespace

TEST(FaceDetector, FindsWhatOpenCvFindsOnTheSamePicturesAndParameters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Picture {
        const char *what;
        QImage image;
        // Guards against agreement by failure: if both sides found nothing in a portrait, the
        // lists would match but this would not.
        bool hasFaces;
    };
    const Picture pictures[] = {
        {"grace hopper 512", QImage(facephotos::graceHopper512()), true},
        {"grace hopper", QImage(facephotos::graceHopper()), true},
        {"astronaut", QImage(facephotos::astronaut()), true},
        {"landscape", QImage(facephotos::landscape()), false},
        {"group of three", facephotos::composeGroup(3, 1, 220, 30), true},
        {"group of two rows", facephotos::composeGroup(4, 2, 150, 20), true},
    };
    struct Run {
        int picture;
        FaceDetector::Type type;
        double scale;
    };
    QList<Run> runs;
    for (int i = 0; i < int(std::size(pictures)); ++i) {
        for (double scale : {1.0, 1.2})
            runs.append({i, FaceDetector::FrontalFaceAlt, scale});
    }
    runs.append({1, FaceDetector::FrontalFaceAlt2, 1.1});
    runs.append({2, FaceDetector::FrontalFaceAltTree, 0.5});
    runs.append({4, FaceDetector::FrontalFaceDefault, 1.3});

    QJsonArray cases;
    QList<QList<QRect>> ours;
    for (const Run &run : runs) {
        const Picture &picture = pictures[run.picture];
        ASSERT_FALSE(picture.image.isNull()) << picture.what;
        // Python reads the very pixels we detect on.
        const QString path = dir.filePath(QStringLiteral("%1.png").arg(run.picture));
        ASSERT_TRUE(picture.image.save(path));
        // The file name is built from the detector's own resource name, so both sides use the
        // cascade of the same type.
        cases.append(QJsonObject{{"path", path},
                                 {"cascade", facephotos::cascadeFolder() + "/haarcascade_" +
                                                 HaarCascadeCache::resourceName(run.type) + ".xml"},
                                 {"scale", run.scale}});
        ours.append(CvFaceDetector(run.type).detect(picture.image, run.scale));
    }
    const QJsonDocument reference = RunPythonJson(QString::fromLatin1(kPythonDetect), QJsonDocument(cases));
    // Has to stop the test on a mismatch, since the loop below pairs the runs and the answers by
    // position.
    ASSERT_EQ(reference.array().size(), runs.size());
    for (int i = 0; i < runs.size(); ++i) {
        const Picture &picture = pictures[runs[i].picture];
        SCOPED_TRACE(std::string(picture.what) + " type " + std::to_string(runs[i].type) + " scale " +
                     std::to_string(runs[i].scale));
        EXPECT_EQ(rectangles(ours[i]).join(' ').toStdString(),
                  rectangles(reference.array()[i].toArray()).join(' ').toStdString());
        EXPECT_EQ(ours[i].isEmpty(), !picture.hasFaces);
    }
}

// The middle portrait is the largest, 400 pixels wide against 200 and 220, and spans x from 240 to
// 640, so the largest face has to lie inside that span.
TEST(FaceDetector, TheLargestIsTheBiggestOfSeveral)
{
    // Three portraits of different sizes in a row: OpenCV reports each.
    QImage group(900, 420, QImage::Format_RGB32);
    group.fill(QColor(128, 128, 128));
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the detector reads it.
        QPainter painter(&group);
        painter.drawImage(QRect(10, 10, 200, 200), QImage(facephotos::graceHopper512()));
        painter.drawImage(QRect(240, 10, 400, 400), QImage(facephotos::graceHopper512()));
        painter.drawImage(QRect(660, 10, 220, 220), QImage(facephotos::graceHopper512()));
    }
    CvFaceDetector detector(FaceDetector::FrontalFaceAlt);
    const QList<QRect> faces = detector.detect(group, 1.1);
    ASSERT_GE(faces.size(), 3);
    QRect largest = faces.first();
    for (const QRect &face : faces) {
        // The strict comparison keeps the first of several faces of equal area.
        if (face.width() * face.height() > largest.width() * largest.height())
            largest = face;
    }
    EXPECT_EQ(detector.detectLargest(group, 1.1), largest);
    EXPECT_GT(largest.x(), 240);
    EXPECT_LT(largest.right(), 640);
    // With one portrait the largest face is simply the first one found, and with no face at all
    // the answer is a null rectangle.
    EXPECT_EQ(detector.detectLargest(QImage(facephotos::graceHopper512()), 1.1),
              detector.detect(QImage(facephotos::graceHopper512()), 1.1).value(0));
    EXPECT_TRUE(detector.detectLargest(QImage(facephotos::landscape()), 1.1).isNull());
}

TEST(FaceDetector, LoadsACascadeOnceAndNotForAnEmptyPicture)
{
    CountedReads reads;
    CvFaceDetector detector(FaceDetector::FrontalFaceAlt2);
    EXPECT_TRUE(detector.detect(QImage(), 1.2).isEmpty());
    // An image with no width is null whatever its height, so it is turned away before a cascade is
    // read.
    EXPECT_TRUE(detector.detect(QImage(0, 7, QImage::Format_RGB32), 1.0).isEmpty());
    EXPECT_TRUE(detector.detectLargest(QImage(), 1.2).isNull());
    EXPECT_EQ(reads.count, 0);

    const QImage portrait(facephotos::graceHopper512());
    const QList<QRect> first = detector.detect(portrait, 1.2);
    const int afterFirst = reads.count;
    EXPECT_LE(afterFirst, 1); // none when an earlier test of this process loaded it
    // A second detector of the same type must find the cascade in the shared cache, so the count
    // may not rise.
    EXPECT_EQ(CvFaceDetector(FaceDetector::FrontalFaceAlt2).detect(portrait, 1.2), first);
    EXPECT_EQ(reads.count, afterFirst);
}

TEST(FaceDetector, AnUnknownTypeHasNoCascade)
{
    // Making the detector succeeds even with a type that has no cascade; the error comes only when
    // a picture is to be searched.
    CvFaceDetector detector(static_cast<FaceDetector::Type>(4));
    try {
        detector.detect(QImage(facephotos::graceHopper512()), 1.1);
        FAIL() << "no failure";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Missing haar cascade resource");
    }
}
