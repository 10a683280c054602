/*
 * Holds the face recogniser against OpenCV's own recognisers in Python, for its three types.
 * Pictures pass through normalize, which makes small equalised grey squares, and the same bytes
 * and label numbers train both sides, so labels and confidences can be compared directly. Other
 * tests follow the label texts, which the recogniser maps to running numbers: they carry on over
 * several trainings but are not there after loading a saved model. The last one covers errors at
 * construction and in training.
 */
#include "faces/vision/facerecognizer.h"
#include "tests/faces/facephotos.h"
#include "tests/foundation/python.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>

namespace {

// Side in pixels of the normalised square; Python is given the same number to shape the bytes it
// receives.
constexpr int kSide = 48;

QString hex(const cv::Mat &m)
{
    // Reads total() bytes in one stretch, which is right only for a matrix with one byte per pixel
    // and no gaps between its rows.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(m.data), int(m.total())).toHex());
}

// Face pictures of three people, each a little moved, lighter or turned from the one before.
struct Faces {
    QList<FaceRecognizer::Sample> training;
    // One unseen picture for each class in order, then a different photograph of the first person.
    QList<QImage> probes;
};

QImage variant(const QImage &face, int step)
{
    // Turning by 2 degrees per step enlarges the image to its new bounding box. The crop then
    // moves 3 pixels right and 2 down per step, so step 3 is turned by 6 degrees and starts at (9,
    // 6). The size is the same for every step of one picture.
    QImage out = face.transformed(QTransform().rotate(2.0 * step), Qt::SmoothTransformation);
    out = out.copy(step * 3, step * 2, face.width() - 6, face.height() - 6);
    return out;
}

Faces threePeople()
{
    const QImage people[] = {QImage(facephotos::graceHopper512()).copy(120, 60, 280, 300),
                             QImage(facephotos::astronaut()).copy(150, 20, 200, 220),
                             QImage(facephotos::landscape()).copy(200, 100, 200, 200)};
    const char *const names[] = {"Hopper", "Collins", "Ice"};
    Faces faces;
    for (int person = 0; person < 3; ++person) {
        // Steps 0 to 2 train and step 3 is kept back as the probe. The samples lie class by class,
        // three each, and later tests rely on that when they take ranges such as mid(3, 6).
        for (int step = 0; step < 3; ++step)
            faces.training.append({variant(people[person], step), QString::fromLatin1(names[person])});
        faces.probes.append(variant(people[person], 3));
    }
    faces.probes.append(QImage(facephotos::graceHopper()).copy(100, 80, 300, 320));
    return faces;
}

// cv2.face's recogniser of `type` trained on the same normalised bytes and labels.
const char *const kPythonRecognize = R"(
import json, sys, cv2, numpy as np
c = json.load(sys.stdin)
def mat(h):
    return np.frombuffer(bytes.fromhex(h), dtype=np.uint8).reshape(c['side'], c['side'])
make = [lambda: cv2.face.LBPHFaceRecognizer_create(1, 8, 8, 8, sys.float_info.max),
        lambda: cv2.face.EigenFaceRecognizer_create(0, sys.float_info.max),
        lambda: cv2.face.FisherFaceRecognizer_create(0, sys.float_info.max)][c['type']]
r = make()
r.train([mat(h) for h in c['images']], np.array(c['labels'], dtype=np.int32))
stored = make()
stored.read(c['saved'])
out = {'fresh': [list(r.predict(mat(h))) for h in c['probes']],
       'stored': [list(stored.predict(mat(h))) for h in c['probes']]}
json.dump(out, sys.stdout)
)";

// Gives the text of the constructor's exception, or "no failure" if the type was accepted, so a
// caller needs just one comparison.
std::string invalidTypeText(int type)
{
    try {
        CvFaceRecognizer(static_cast<FaceRecognizer::Type>(type), kSide);
    } catch (const std::invalid_argument &e) {
        return e.what();
    }
    return "no failure";
}

} // namespace

TEST(FaceRecognizer, NormalisesByTheGreyRuleAndEqualisesTheHistogram)
{
    CvFaceRecognizer recognizer(FaceRecognizer::LBPH, kSide);
    // Deliberately not square, so the test also shows that the picture is stretched to the square
    // without keeping its proportions.
    const QImage face = QImage(facephotos::astronaut()).copy(150, 20, 200, 230);
    const QImage square =
        face.scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB888);
    // Copied row by row because QImage pads its scan lines to a multiple of four bytes. At 48 * 3
    // = 144 bytes there is no padding, but other sides would have some.
    QByteArray rgb;
    for (int y = 0; y < kSide; ++y)
        rgb.append(reinterpret_cast<const char *>(square.constScanLine(y)), kSide * 3);
    // The weights 11, 16 and 5 add up to 32, so the shift by 5 divides by their sum and white
    // stays 255 * 32 / 32 = 255. Scaling comes first, then grey, then equalisation; another order
    // would give other bytes.
    const QByteArray expected = RunPython(QStringLiteral(R"(
import sys, cv2, numpy as np
s = %1
rgb = np.frombuffer(sys.stdin.buffer.read(), dtype=np.uint8).reshape(s, s, 3).astype(np.int32)
grey = ((11 * rgb[:, :, 0] + 16 * rgb[:, :, 1] + 5 * rgb[:, :, 2]) >> 5).astype(np.uint8)
sys.stdout.write(cv2.equalizeHist(grey).tobytes().hex())
)")
                                              .arg(kSide),
                                          rgb);
    const cv::Mat ours = recognizer.normalize(face);
    EXPECT_EQ(ours.type(), CV_8UC1);
    EXPECT_EQ(ours.rows, kSide);
    EXPECT_EQ(ours.cols, kSide);
    EXPECT_EQ(hex(ours).toLatin1(), expected);
    EXPECT_TRUE(recognizer.normalize(QImage()).empty());
}

TEST(FaceRecognizer, PredictsAsOpenCvDoesAndItsStoredModelReadsInPython)
{
    const Faces faces = threePeople();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (FaceRecognizer::Type type : {FaceRecognizer::LBPH, FaceRecognizer::Eigenfaces, FaceRecognizer::Fisherfaces}) {
        SCOPED_TRACE(type);
        CvFaceRecognizer recognizer(type, kSide);
        recognizer.train(faces.training);
        const QString saved = dir.filePath(QStringLiteral("model-%1.yml").arg(type));
        recognizer.save(saved);

        // Labels are numbered in order of first appearance.
        QJsonArray images, labels, probes;
        // The position of a text in this list is its number, so it serves both to number the
        // labels for Python and to turn a predicted number back into a text.
        QStringList order;
        for (const FaceRecognizer::Sample &sample : faces.training) {
            if (!order.contains(sample.label))
                order.append(sample.label);
            // Normalised by the recogniser under test, so any difference in the results comes from
            // training or prediction and not from preparing the picture.
            images.append(hex(recognizer.normalize(sample.image)));
            labels.append(order.indexOf(sample.label));
        }
        for (const QImage &probe : faces.probes)
            probes.append(hex(recognizer.normalize(probe)));
        const QJsonDocument reference =
            RunPythonJson(QString::fromLatin1(kPythonRecognize), QJsonDocument(QJsonObject{{"side", kSide},
                                                                                           {"type", int(type)},
                                                                                           {"images", images},
                                                                                           {"labels", labels},
                                                                                           {"probes", probes},
                                                                                           {"saved", saved}}));
        const QJsonArray fresh = reference["fresh"].toArray();
        const QJsonArray stored = reference["stored"].toArray();
        ASSERT_EQ(fresh.size(), faces.probes.size());
        for (int i = 0; i < faces.probes.size(); ++i) {
            SCOPED_TRACE(i);
            const FaceRecognizer::Prediction ours = recognizer.predict(faces.probes[i]);
            EXPECT_EQ(ours.label, order.value(fresh[i][0].toInt()));
            EXPECT_DOUBLE_EQ(ours.confidence, fresh[i][1].toDouble());
            // Python reads the model we saved and must predict exactly as its freshly trained one,
            // label number and confidence alike.
            EXPECT_EQ(stored[i], fresh[i]);
        }
        // The probes of the first two people are told apart by every type.
        EXPECT_EQ(recognizer.predict(faces.probes[0]).label, QStringLiteral("Hopper"));
        EXPECT_EQ(recognizer.predict(faces.probes[1]).label, QStringLiteral("Collins"));
    }
}

// An empty label with confidence 0 is the answer when there is no model or no picture.
TEST(FaceRecognizer, UntrainedNullOrLoadedWithoutTrainingNamesNoOne)
{
    const Faces faces = threePeople();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (FaceRecognizer::Type type : {FaceRecognizer::LBPH, FaceRecognizer::Eigenfaces, FaceRecognizer::Fisherfaces}) {
        SCOPED_TRACE(type);
        CvFaceRecognizer untrained(type, kSide);
        const FaceRecognizer::Prediction none = untrained.predict(faces.probes[0]);
        EXPECT_EQ(none.label, QString());
        EXPECT_EQ(none.confidence, 0.0);

        CvFaceRecognizer trained(type, kSide);
        trained.train(faces.training);
        const FaceRecognizer::Prediction null = trained.predict(QImage());
        EXPECT_EQ(null.label, QString());
        EXPECT_EQ(null.confidence, 0.0);
        // Training with no samples must not throw away what was learned before.
        trained.train({}); // changes nothing
        EXPECT_EQ(trained.predict(faces.probes[0]).label, QStringLiteral("Hopper"));

        const QString path = dir.filePath(QStringLiteral("m%1.yml").arg(type));
        trained.save(path);
        CvFaceRecognizer loaded(type, kSide);
        loaded.load(path);
        // The saved model brings back the numbers but not their texts, so the label is empty while
        // the confidence equals that of the recogniser that was trained.
        const FaceRecognizer::Prediction unnamed = loaded.predict(faces.probes[0]);
        EXPECT_EQ(unnamed.label, QString());
        EXPECT_EQ(unnamed.confidence, trained.predict(faces.probes[0]).confidence);
    }
}

TEST(FaceRecognizer, LabelsCountOnAcrossTrainingsAndSharedTextsAreOneClass)
{
    const Faces faces = threePeople();
    CvFaceRecognizer recognizer(FaceRecognizer::LBPH, kSide);
    recognizer.train(faces.training.mid(0, 6)); // Hopper 0, Collins 1
    // Samples 3 to 8 are the second and third class. Both get new texts, so they must receive the
    // new numbers 2 and 3 even though the second class was already trained as 1.
    QList<FaceRecognizer::Sample> second = faces.training.mid(3, 6);
    for (FaceRecognizer::Sample &sample : second)
        sample.label = sample.label == QLatin1String("Ice") ? QStringLiteral("Glacier") : QStringLiteral("Astronaut");
    recognizer.train(second); // Astronaut 2, Glacier 3
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("model.yml"));
    recognizer.save(path);
    const QJsonDocument labels = RunPythonJson(QStringLiteral(R"(
import json, sys, cv2
r = cv2.face.LBPHFaceRecognizer_create()
r.read(json.load(sys.stdin)['path'])
json.dump(sorted(set(int(v) for v in r.getLabels().flatten())), sys.stdout)
)"),
                                               QJsonDocument(QJsonObject{{"path", path}}));
    // Only the labels of the second training are in the model, so training again replaces the
    // model while the numbering carries on.
    EXPECT_EQ(labels.array(), (QJsonArray{2, 3}));
    EXPECT_EQ(recognizer.predict(faces.probes[1]).label, QStringLiteral("Astronaut"));
    EXPECT_EQ(recognizer.predict(faces.probes[2]).label, QStringLiteral("Glacier"));
    // The first class is no longer in the model, so its picture can no longer be given that name.
    EXPECT_NE(recognizer.predict(faces.probes[0]).label, QStringLiteral("Hopper"));

    // Two pictures under one text: a single class, each picture named by it.
    CvFaceRecognizer single(FaceRecognizer::LBPH, kSide);
    // The two pictures come from different people, so only the shared text can make them one
    // class.
    single.train({{faces.training[0].image, QStringLiteral("A")}, {faces.training[4].image, QStringLiteral("A")}});
    EXPECT_EQ(single.predict(faces.training[0].image).label, QStringLiteral("A"));
    EXPECT_EQ(single.predict(faces.training[4].image).label, QStringLiteral("A"));
}

TEST(FaceRecognizer, RefusesUnknownTypesAndPassesOpenCvsErrors)
{
    // The types are numbered 0 to 2, and these are the nearest values outside on either side.
    for (int type : {3, -1})
        EXPECT_EQ(invalidTypeText(type), "Illegal CvFaceRecognizer::CvFaceRecognizer() type requested");
    const Faces faces = threePeople();
    CvFaceRecognizer fisher(FaceRecognizer::Fisherfaces, kSide);
    try {
        // The first three samples are all one person, and Fisherfaces needs at least two classes
        // to separate.
        fisher.train(faces.training.mid(0, 3));
        FAIL() << "one class trained";
    } catch (const cv::Exception &e) {
        // Only part of the text is compared, because OpenCV surrounds its message with details
        // such as the source position.
        EXPECT_NE(std::string(e.what()).find("At least two classes are needed to perform a LDA"), std::string::npos);
    }
}
