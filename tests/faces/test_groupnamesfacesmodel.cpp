/*
 * Exercises a table model of face rectangles, one row per face, through both its item-model
 * interface and its calls that name a face by rectangle. A fixture gives each test a model of
 * three faces, fed by a fake source whose picture widths reveal the key asked for and whose
 * counter reveals whether pictures were cached. A model tester in fatal mode listens all the
 * while, so a breach of Qt's model rules aborts the run even where no expectation looks. The
 * stored bytes and the drag payload are also read by Python, so they are not judged by Qt alone.
 */
#include "faces/groupnamesfacesmodel.h"
#include "tests/foundation/python.h"

#include <QAbstractItemModelTester>
#include <QDataStream>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Subjects "a" to "z" each with one picture pair, its margined picture one pixel wide per letter.
class Subjects : public GroupNamesFacesImagesSource, public GroupNamesFacesDescriptionSource {
public:
    // The key's first letter has to be lower case, since the picture width is counted from 'a'; an
    // upper-case 'A' would give -31 and so a null image.
    QList<FacePair> images(const QString &key) override
    {
        // Counted before the empty-key check, because the case that recognizes the empty key
        // expects a new request to the source even though that request yields no pictures.
        ++fetches;
        if (key.isEmpty())
            return {};
        // The first picture of the pair is always one pixel wide and the second is as wide as the
        // letter's place, so "k" gives 11 and "m" gives 13. A width of 1 for "k" would show that
        // the wrong half of the pair was returned.
        return {{QImage(1, 1, QImage::Format_RGB32), QImage(key[0].unicode() - 'a' + 1, 2, QImage::Format_RGB32)}};
    }
    QString description(const QString &key) override { return key.isEmpty() ? QString() : "Subject " + key; }
    // Tests compare this before and after an operation; it grows only when the model asks the
    // source instead of using its cached pictures.
    int fetches = 0;
};

// Positions and sizes are fractions of the photograph. The fixture adds the three in this order,
// so they are rows 0, 1 and 2, and a notice starting with "1:" concerns kFaceB.
const QRectF kFaceA(0.1, 0.2, 0.1, 0.15);
const QRectF kFaceB(0.5, 0.2, 0.12, 0.18);
const QRectF kFaceC(0.3, 0.6, 0.1, 0.15);

class FacesModel : public ::testing::Test {
protected:
    // The tester is made after the first reset, so it starts from a filled model and then follows
    // the signals of everything a test does.
    FacesModel()
    {
        model.reset({kFaceA, kFaceB, kFaceC});
        tester =
            std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    }

    // The change notices as "row:first..last" texts.
    static QStringList notices(const QSignalSpy &spy)
    {
        QStringList out;
        for (const QList<QVariant> &signal : spy) {
            // dataChanged carries the top left and bottom right cells as its first two arguments.
            // The text keeps the row of the first cell only, so tests that care how far down a
            // notice reaches look at the second argument themselves.
            const QModelIndex from = signal[0].toModelIndex();
            const QModelIndex to = signal[1].toModelIndex();
            out << QStringLiteral("%1:%2..%3").arg(from.row()).arg(from.column()).arg(to.column());
        }
        return out;
    }

    // Finds the row anew on each call, so tests need not follow rows that move; of two equal
    // rectangles it reads the later one.
    QVariant cell(const QRectF &face, int column, int role = Qt::DisplayRole) const
    {
        return model.data(model.index(model.indexOf(face), column), role);
    }

    // The order of these members matters. The model is built with pointers to the subjects, and
    // the tester watches the model, so destruction in reverse order takes the tester away first
    // and the subjects last.
    Subjects subjects;
    GroupNamesFacesModel model{&subjects, &subjects};
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// QDataStream writes big-endian and, by default, each double in eight bytes, so the result is the
// 32 bytes of a drag payload. It lets a test build a payload for a rectangle that the model does
// not hold.
QByteArray payload(double left, double top, double width, double height)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << left << top << width << height;
    return bytes;
}

QByteArray binaryJson(const char *text)
{
    // toBinaryData is marked deprecated in late Qt 5, so the warning is silenced around this call
    // alone.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    return QJsonDocument::fromJson(text).toBinaryData();
    QT_WARNING_POP
}

// A document whose root declares a size near 4 GiB.
QByteArray wrappingRootSize()
{
    // The tag and the version take four bytes each, so the root's size starts at offset 8. Four
    // 0xff bytes make it 4294967295, and adding the eight header bytes in 32 bits would wrap round
    // to 7, which a plain length check would let pass.
    QByteArray bytes = binaryJson(R"({"FaceItems": [{"Status": 2}], "RowNames": ["a"]})");
    bytes.replace(8, 4, QByteArray(4, '\xff'));
    return bytes;
}

} // namespace

// Each case puts row 1 into a starting state, runs one operation on it and checks the notices in
// order, the resulting state and whether the pictures had to be fetched again.
TEST_F(FacesModel, StatusRulesChangeTheFaceAndNotifyInOrder)
{
    using Model = GroupNamesFacesModel;
    struct Case {
        const char *what;
        int status; // before
        QString key;
        QSet<QString> wrong;
        std::function<void(Model &)> operation;
        int statusAfter;
        QString keyAfter;
        // The key in use leaves this set when it is accepted or ignored: with {"k", "j"},
        // recognizing "k" leaves {"j"}. Matching "m" likewise empties {"m"}, while confirming "k"
        // leaves {"j"} alone because "k" is not in it.
        QSet<QString> wrongAfter;
        // Columns 2 to 4 are the status, the pictures and the key, and column 5 is the set of
        // wrong keys. The order is part of the expectation: when a key leaves the set, "1:5..5"
        // comes before the status notice, but misrecognize announces the status first.
        QStringList notices;
        // True where the operation drops the cached pictures. Confirming and misrecognizing keep
        // the key and the cache, yet matching a merely recognized key again drops the cache
        // although the key stays "k".
        bool picturesFetchedAgain;
    };
    const QSet<QString> none;
    // Recognizing the key a face already has does nothing, even when that key is marked wrong, and
    // matching it does nothing only once it is confirmed. Misrecognizing twice sends both notices
    // again though the set stays {"k"}. Resetting one face clears all of its state under a single
    // notice for columns 2 to 5. The last case differs from kFaceB only in its height, 0.19
    // instead of 0.18, and so touches nothing.
    const Case cases[] = {
        {"recognize a new key",
         Unrecognized,
         "",
         none,
         [](Model &m) { m.recognize(kFaceB, "k"); },
         Recognized,
         "k",
         none,
         {"1:2..4"},
         true},
        {"recognize a wrong key again",
         Misrecognized,
         "j",
         {"k", "j"},
         [](Model &m) { m.recognize(kFaceB, "k"); },
         Recognized,
         "k",
         {"j"},
         {"1:5..5", "1:2..4"},
         true},
        {"recognize the empty key",
         Recognized,
         "k",
         none,
         [](Model &m) { m.recognize(kFaceB, ""); },
         Unrecognized,
         "",
         none,
         {"1:2..4"},
         true},
        {"recognize the same key",
         Misrecognized,
         "k",
         {"k"},
         [](Model &m) { m.recognize(kFaceB, "k"); },
         Misrecognized,
         "k",
         {"k"},
         {},
         false},
        {"match the same key confirmed",
         Confirmed,
         "k",
         none,
         [](Model &m) { m.match(kFaceB, "k"); },
         Confirmed,
         "k",
         none,
         {},
         false},
        {"match the same key recognized",
         Recognized,
         "k",
         none,
         [](Model &m) { m.match(kFaceB, "k"); },
         Confirmed,
         "k",
         none,
         {"1:2..4"},
         true},
        {"match another key confirmed",
         Confirmed,
         "k",
         {"m"},
         [](Model &m) { m.match(kFaceB, "m"); },
         Confirmed,
         "m",
         none,
         {"1:5..5", "1:2..4"},
         true},
        {"confirm",
         Recognized,
         "k",
         {"j"},
         [](Model &m) { m.confirm(kFaceB); },
         Confirmed,
         "k",
         {"j"},
         {"1:2..2"},
         false},
        {"confirm a key of its own set",
         Misrecognized,
         "k",
         {"k"},
         [](Model &m) { m.confirm(kFaceB); },
         Confirmed,
         "k",
         none,
         {"1:5..5", "1:2..2"},
         false},
        {"misrecognize",
         Recognized,
         "k",
         none,
         [](Model &m) { m.misrecognize(kFaceB); },
         Misrecognized,
         "k",
         {"k"},
         {"1:2..2", "1:5..5"},
         false},
        {"misrecognize twice",
         Misrecognized,
         "k",
         {"k"},
         [](Model &m) { m.misrecognize(kFaceB); },
         Misrecognized,
         "k",
         {"k"},
         {"1:2..2", "1:5..5"},
         false},
        {"ignore",
         Misrecognized,
         "k",
         {"k", "j"},
         [](Model &m) { m.ignore(kFaceB); },
         Ignored,
         "",
         {"j"},
         {"1:5..5", "1:2..4"},
         true},
        {"reset one face",
         Misrecognized,
         "k",
         {"k", "j"},
         [](Model &m) { m.reset(kFaceB); },
         Unrecognized,
         "",
         none,
         {"1:2..5"},
         true},
        {"no such face",
         Recognized,
         "k",
         none,
         [](Model &m) { m.recognize(QRectF(0.5, 0.2, 0.12, 0.19), "x"); },
         Recognized,
         "k",
         none,
         {},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The starting state is written cell by cell, so a case can begin from any combination
        // without a chain of operations leading there. The cases share one model, so all three
        // cells are set again each time.
        const QModelIndex row = model.index(1, 0);
        model.setData(row.siblingAtColumn(Model::StatusColumn), c.status);
        model.setData(row.siblingAtColumn(Model::RecognizedKeyColumn), c.key);
        model.setData(row.siblingAtColumn(Model::MisrecognizedColumn), QVariant::fromValue(c.wrong));
        cell(kFaceB, Model::RecognizedImagesColumn); // fills the picture cache
        // Read after the cache has been filled, so the fetch needed for the starting state is not
        // put down to the operation.
        const int fetches = subjects.fetches;

        // Attached only now, so that the notices caused by setting up the row are left out.
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        c.operation(model);
        EXPECT_EQ(notices(changes), c.notices);
        EXPECT_EQ(model.status(kFaceB), c.statusAfter);
        EXPECT_EQ(model.recognizedKey(kFaceB), c.keyAfter);
        EXPECT_EQ(model.misrecognizedKeys(kFaceB), c.wrongAfter);
        // This read has to come before the counts are compared, because reading the cell is what
        // makes the model fetch pictures it no longer holds.
        const QList<QImage> pictures = cell(kFaceB, Model::RecognizedImagesColumn).value<QList<QImage>>();
        EXPECT_EQ(subjects.fetches > fetches, c.picturesFetchedAgain);
        // For the empty key the list is empty, value(0) gives a null image and the width is 0. For
        // "k" it must be 11, which also shows that the pictures belong to the new key and not to
        // the old one.
        EXPECT_EQ(pictures.value(0).width(), c.keyAfter.isEmpty() ? 0 : c.keyAfter[0].unicode() - 'a' + 1);
    }
}

// The display role gives text for people and the edit role gives the stored value, so most columns
// are read in both.
TEST_F(FacesModel, ShowsEachColumnAndItsHeader)
{
    model.match(kFaceA, "k");
    model.misrecognize(kFaceA);
    // The second call adds nothing to the set, which is why column 5 still says "1 misrecognized".
    model.misrecognize(kFaceA);
    model.arrange({{kFaceA, {2, 5}}});
    model.add(QRectF());
    EXPECT_EQ(cell(kFaceA, 0).toString(), "(28,15,15,10)"); // centre y 27.5, x 15, height, width
    EXPECT_EQ(cell(kFaceA, 0, Qt::EditRole).toRectF(), kFaceA);
    EXPECT_EQ(cell(kFaceA, 2).toString(), "Misrecognized");
    EXPECT_EQ(cell(kFaceA, 2, Qt::EditRole).toInt(), Misrecognized);
    EXPECT_EQ(cell(kFaceA, 4).toString(), "Subject k");
    EXPECT_EQ(cell(kFaceA, 4, Qt::EditRole).toString(), "k");
    EXPECT_EQ(cell(kFaceA, 5).toString(), "1 misrecognized");
    EXPECT_EQ(cell(kFaceA, 5, Qt::EditRole).value<QSet<QString>>(), QSet<QString>{"k"});
    EXPECT_EQ(cell(kFaceA, 6).toInt(), 2);
    EXPECT_EQ(cell(kFaceA, 7).toInt(), 5);
    // The type is checked as well, since toInt would also accept the text "5".
    EXPECT_EQ(cell(kFaceA, 7).userType(), QMetaType::Int);
    // An untouched face: no status text, an empty misrecognised text, no place.
    EXPECT_FALSE(cell(kFaceB, 2).isValid());
    // Column 5 holds an empty string where the others hold an invalid value, and toString alone
    // could not tell the two apart.
    EXPECT_EQ(cell(kFaceB, 5).userType(), QMetaType::QString);
    EXPECT_EQ(cell(kFaceB, 5).toString(), "");
    EXPECT_FALSE(cell(kFaceB, 6).isValid());
    EXPECT_FALSE(cell(kFaceB, 3, Qt::EditRole).isValid());
    // The null rectangle shows nothing of itself.
    EXPECT_FALSE(cell(QRectF(), 0).isValid());
    EXPECT_FALSE(cell(QRectF(), 1).isValid());
    EXPECT_FALSE(model.index(0, 8).isValid());
    // Looking a type up by name works only once it is registered under exactly that spelling, so
    // both names must lead to the ids of the compiled types.
    EXPECT_EQ(QMetaType::type("QList<QImage>"), qMetaTypeId<QList<QImage>>());
    EXPECT_EQ(QMetaType::type("QSet<QString>"), qMetaTypeId<QSet<QString>>());

    // The last two columns have no title of their own and show the section number plus one, as Qt
    // does by default; section 6 thus reads "7".
    const char *const headers[] = {"Face Rectangle", "Face Image",    "Status", "Recognized Images",
                                   "Recognized Key", "Misrecognized", "7",      "8"};
    for (int column = 0; column < 8; ++column)
        EXPECT_EQ(model.headerData(column, Qt::Horizontal).toString(), headers[column]);
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), "1");

    // Only the three edit columns take values.
    EXPECT_FALSE(model.setData(model.index(0, 0), QRectF(0, 0, 1, 1)));
    // Column 2 does take values, but only in the edit role.
    EXPECT_FALSE(model.setData(model.index(0, 2), 1, Qt::DisplayRole));
    EXPECT_EQ(model.faces().value(0), kFaceA);
}

TEST_F(FacesModel, CutsFacePicturesWithTheMarginOnlyInsideThePicture)
{
    // Each pixel's colour holds its own x and y, so no two are alike and a cut that is off by a
    // single pixel fails the comparison. The unequal sides expose a mix-up of width and height.
    QImage photo(100, 200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x, y, 0));
    }
    model.setImage(photo);
    const QRectF middle(0.4, 0.4, 0.2, 0.1);
    const QRectF edge(0.0, 0.5, 0.2, 0.1);
    model.reset({middle, edge});
    EXPECT_EQ(cell(middle, 1).value<QImage>(), photo.copy(40, 80, 20, 20)); // no margins yet
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // Half of each share goes on either side. For the middle face 0.2 * 0.3 / 2 = 0.03 is 3 of 100
    // pixels across, and 0.1 * 0.6 / 2 = 0.03 is 6 of 200 down, so the 20 by 20 cut at (40, 80)
    // becomes 26 by 32 at (37, 74). The second, equal call must stay silent, so only one notice is
    // expected.
    model.setInflate(0.3, 0.6);
    model.setInflate(0.3, 0.6);
    EXPECT_EQ(notices(changes), QStringList{"0:1..1"});
    EXPECT_EQ(changes[0][1].toModelIndex().row(), 1);
    // 0.03 on either side of the middle face; the edge face would reach past the left border.
    EXPECT_EQ(cell(middle, 1).value<QImage>(), photo.copy(37, 74, 26, 32));
    // The margin is not trimmed at the border but dropped altogether: the cut stays 20 by 20,
    // without even the upper and lower margin that would have fitted.
    EXPECT_EQ(cell(edge, 1).value<QImage>(), photo.copy(0, 100, 20, 20));
    // A stored rectangle far beyond the photograph gives only the part inside it.
    const QRectF huge(0.5, 0.5, 1e7, 1e7);
    model.add(huge);
    EXPECT_EQ(cell(huge, 1).value<QImage>(), photo.copy(50, 100, 50, 100));
}

TEST_F(FacesModel, FindsFacesByExactRectangleTheLaterOfEqualOnes)
{
    // Equal rectangles may be added twice. Until the removal below, every call that names this
    // rectangle means row 3, and row 0 keeps its empty key.
    model.add(kFaceA);
    EXPECT_EQ(model.indexOf(kFaceA), 3);
    model.match(kFaceA, "k");
    EXPECT_EQ(model.data(model.index(0, 4), Qt::EditRole).toString(), "");
    EXPECT_EQ(model.data(model.index(3, 4), Qt::EditRole).toString(), "k");
    model.remove(kFaceA);
    EXPECT_EQ(model.indexOf(kFaceA), 0);
    EXPECT_EQ(model.indexOf(kFaceC), 2);
    model.remove(QRectF(0.3, 0.6, 0.1, 0.15000000001)); // not a face
    EXPECT_EQ(model.rowCount(), 3);
    // The height is off by 1e-13, which QRectF's own fuzzy comparison would take as equal; the
    // lookup must still answer -1.
    EXPECT_EQ(model.indexOf(QRectF(0.1, 0.2, 0.1, 0.1500000000001)), -1);
    // Asking about a face that is not there gives the default state instead of failing.
    EXPECT_EQ(model.status(QRectF(1, 1, 1, 1)), Unrecognized);
    EXPECT_EQ(model.rowPosition(QRectF(1, 1, 1, 1)), RowPosition());
}

TEST_F(FacesModel, ArrangesByTheMapAndCountsRowsInUse)
{
    QSignalSpy arranged(&model, &GroupNamesFacesModel::facesArranged);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // The third entry names no face of the model and is passed over. The count is the highest row
    // in use plus one, so row 3 gives 4; counting the stranger's row 7 would have given 8.
    model.arrange({{kFaceA, {0, 0}}, {kFaceC, {3, 1}}, {QRectF(0.9, 0.9, 0.1, 0.1), {7, 0}}});
    EXPECT_EQ(model.rowPosition(kFaceC), (RowPosition{3, 1}));
    EXPECT_EQ(model.arrangedRowCount(), 4);
    EXPECT_EQ(notices(changes), QStringList{"0:6..7"});
    EXPECT_EQ(changes[0][1].toModelIndex().row(), 2);
    // A face that the map leaves out loses its place, so an empty map clears them all.
    model.arrange({});
    EXPECT_EQ(arranged.size(), 2);
    EXPECT_EQ(model.arrangedRowCount(), 0);
    EXPECT_EQ(model.rowPosition(kFaceA), RowPosition());
    // The type is written out because reset also takes a single rectangle, and an empty pair of
    // braces would fit both. With no rows left, arranging still reports facesArranged but has no
    // cell to announce as changed.
    model.reset(QList<QRectF>());
    changes.clear();
    model.arrange({{kFaceA, {0, 0}}});
    EXPECT_EQ(arranged.size(), 3);
    EXPECT_TRUE(changes.isEmpty());

    // Naming row 2 leaves rows 0 and 1 with empty names; a negative row is ignored when written
    // and reads as empty.
    model.setRowName(2, "Back");
    model.setRowName(-1, "never");
    EXPECT_EQ(model.rowName(0), "");
    EXPECT_EQ(model.rowName(2), "Back");
    EXPECT_EQ(model.rowName(3), "");
    EXPECT_EQ(model.rowName(-1), "");
}

TEST_F(FacesModel, StoredBytesAreBinaryJsonThatRoundTripsEveryField)
{
    // The three faces differ on purpose: the first has a key, a wrong key and a place, the second
    // a key and a place, and the third nothing, so both set and unset fields are written.
    model.match(kFaceA, "anne");
    model.misrecognize(kFaceA);
    model.recognize(kFaceB, "bob");
    model.arrange({{kFaceA, {1, 2}}, {kFaceB, {0, 0}}});
    model.setRowName(1, "Front row");
    const QByteArray stored = model.faceData();
    // The bytes travel as hex because JSON cannot carry raw bytes. Python then reads the tag and
    // the little-endian version without any help from Qt.
    const QJsonDocument seen = RunPythonJson(QStringLiteral(R"(
import json, struct, sys
b = bytes.fromhex(json.load(sys.stdin)['hex'])
json.dump({'tag': b[:4].decode('latin-1'), 'version': struct.unpack('<I', b[4:8])[0]}, sys.stdout)
)"),
                                             QJsonDocument(QJsonObject{{"hex", QString::fromLatin1(stored.toHex())}}));
    EXPECT_EQ(seen["tag"].toString(), "qbjs");
    EXPECT_EQ(seen["version"].toInt(), 1);

    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QJsonObject root = QJsonDocument::fromBinaryData(stored).object();
    QT_WARNING_POP
    const QJsonArray faces = root["FaceItems"].toArray();
    ASSERT_EQ(faces.size(), 3);
    EXPECT_EQ(faces[2].toObject().keys(), (QStringList{"Face", "Status"})); // nothing unset is written
    // Names are stored by position, so the unnamed row 0 takes up an empty entry before row 1.
    EXPECT_EQ(root["RowNames"].toArray(), (QJsonArray{"", "Front row"}));

    Subjects others;
    GroupNamesFacesModel restored(&others, &others);
    QAbstractItemModelTester restoredTester(&restored, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Loading stored faces must not count as a reset of the faces, so this spy has to stay empty.
    QSignalSpy facesReset(&restored, &GroupNamesFacesModel::facesReset);
    restored.setFaceData(stored);
    EXPECT_TRUE(facesReset.isEmpty());
    EXPECT_EQ(restored.faces(), model.faces());
    for (const QRectF &face : model.faces()) {
        EXPECT_EQ(restored.status(face), model.status(face));
        EXPECT_EQ(restored.recognizedKey(face), model.recognizedKey(face));
        EXPECT_EQ(restored.misrecognizedKeys(face), model.misrecognizedKeys(face));
        EXPECT_EQ(restored.rowPosition(face), model.rowPosition(face));
    }
    EXPECT_EQ(restored.rowName(1), "Front row");
    // Writing the loaded model again must give the very same bytes, which would also expose a
    // field that is read but then lost.
    EXPECT_EQ(restored.faceData(), stored);
    EXPECT_EQ(restored.data(restored.index(0, 3)).value<QList<QImage>>().value(0).width(), 1); // fetched anew
}

// Bytes that cannot be read leave an empty model, and a readable document with odd members keeps
// whatever can be used, with defaults for the rest.
TEST_F(FacesModel, StoredBytesAreReadLeniently)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        int faces;
        QRectF face;
        int status;
        QString key;
        QSet<QString> wrong;
        RowPosition place;
        QStringList rowNames;
    };
    // A status of 1.5 is no whole number and falls back to 0, as does a row of 1.5. A position is
    // cut towards zero instead, so -2.7 becomes -2, and 1e300 is held at the largest int. List
    // entries that are not texts become empty strings, so ["a", 5] reads as {"a", ""}, while a
    // single text in place of the list gives an empty set.
    const Case cases[] = {
        {"not binary JSON", "qbjs\x01\0\0\0garbage", 0, {}, 0, "", {}, {}, {}},
        {"a root size that wraps", wrappingRootSize(), 0, {}, 0, "", {}, {}, {}},
        {"members of the wrong type", binaryJson(R"({"FaceItems": {}, "RowNames": "x"})"), 0, {}, 0, "", {}, {}, {}},
        {"a face that is no object",
         binaryJson(R"({"FaceItems": [7], "RowNames": ["a", 3]})"),
         1,
         {},
         0,
         "",
         {},
         {},
         {"a", ""}},
        {"missing numbers and a fractional status",
         binaryJson(R"({"FaceItems": [{"Face": {"left": 0.5}, "Status": 1.5, "Misrecognized": "k"}]})"),
         1,
         QRectF(0.5, 0, 0, 0),
         0,
         "",
         {},
         {},
         {}},
        {"a place with a fractional position",
         binaryJson(R"({"FaceItems": [{"Face": {"left": 0.1, "top": 0.2, "width": 0.3, "height": 0.4},
                        "Status": 2, "Recognized": "k", "Misrecognized": ["a", 5],
                        "RowPosition": {"row": 1.5, "position": -2.7}}]})"),
         1,
         QRectF(0.1, 0.2, 0.3, 0.4),
         2,
         "k",
         {"a", ""},
         {0, -2},
         {}},
        {"an empty place", binaryJson(R"({"FaceItems": [{"Face": 1, "RowPosition": {}}]})"), 1, {}, 0, "", {}, {}, {}},
        {"a huge position",
         binaryJson(R"({"FaceItems": [{"RowPosition": {"row": 2, "position": 1e300}}]})"),
         1,
         {},
         0,
         "",
         {},
         {2, 2147483647},
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set before each load and expected to be gone after it: the loop below reads rows 0 to 4,
        // and value(row) is empty beyond the names a case lists.
        model.setRowName(4, "old");
        model.setFaceData(c.bytes);
        ASSERT_EQ(model.rowCount(), c.faces);
        EXPECT_EQ(model.arrangedRowCount() > 0, c.place.arranged());
        if (c.faces == 1) {
            const QModelIndex first = model.index(0, 0);
            EXPECT_EQ(model.faces()[0], c.face);
            EXPECT_EQ(model.data(first.siblingAtColumn(2), Qt::EditRole).toInt(), c.status);
            EXPECT_EQ(model.data(first.siblingAtColumn(4), Qt::EditRole).toString(), c.key);
            EXPECT_EQ(model.data(first.siblingAtColumn(5), Qt::EditRole).value<QSet<QString>>(), c.wrong);
            EXPECT_EQ(model.rowPosition(model.faces()[0]), c.place);
        }
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(model.rowName(row), c.rowNames.value(row));
    }
}

// Only the picture and key cells of a face that has a key can be dragged. The drop confirms that
// key on the target and clears the source.
TEST_F(FacesModel, DragsOneFaceAsFourBigEndianDoublesAndMovesItsKeyOnDrop)
{
    model.recognize(kFaceA, "k");
    // This face has no key yet, so the empty key enters its set of wrong keys; the set {""} must
    // still be there after the drop.
    model.misrecognize(kFaceC);
    EXPECT_TRUE(model.flags(model.index(0, 4)) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(model.flags(model.index(0, 3)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(model.flags(model.index(0, 2)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(model.flags(model.index(1, 4)) & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(model.flags(model.index(1, 0)) & Qt::ItemIsDropEnabled);
    EXPECT_FALSE(model.flags(model.index(1, 0)) & Qt::ItemIsEditable);
    EXPECT_EQ(model.supportedDropActions(), Qt::MoveAction);
    EXPECT_EQ(model.mimeTypes(), QStringList{"application/group.names.faces.recognized"});

    // Cells of two different faces make no drag, while two cells of one face count as that one
    // face.
    EXPECT_EQ(model.mimeData({model.index(0, 3), model.index(1, 3)}), nullptr);
    std::unique_ptr<QMimeData> drag(model.mimeData({model.index(0, 3), model.index(0, 4)}));
    ASSERT_TRUE(drag);
    const QByteArray bytes = drag->data("application/group.names.faces.recognized");
    const QJsonDocument unpacked =
        RunPythonJson(QStringLiteral(R"(
import json, struct, sys
json.dump(list(struct.unpack('>4d', bytes.fromhex(json.load(sys.stdin)['hex']))), sys.stdout)
)"),
                      QJsonDocument(QJsonObject{{"hex", QString::fromLatin1(bytes.toHex())}}));
    EXPECT_EQ(unpacked.array(), (QJsonArray{kFaceA.left(), kFaceA.top(), kFaceA.width(), kFaceA.height()}));

    // Payloads that name no face change nothing.
    const QByteArray bad[] = {bytes.left(31), payload(0.1, 0.2, 0.1, 0.16), QByteArray()};
    for (const QByteArray &b : bad) {
        QMimeData data;
        data.setData("application/group.names.faces.recognized", b);
        EXPECT_FALSE(model.dropMimeData(&data, Qt::MoveAction, -1, -1, model.index(2, 0)));
    }
    QMimeData other;
    other.setData("text/plain", bytes);
    EXPECT_FALSE(model.dropMimeData(&other, Qt::MoveAction, -1, -1, model.index(2, 0)));
    EXPECT_FALSE(model.dropMimeData(drag.get(), Qt::MoveAction, -1, -1, QModelIndex()));
    // An ignored drop is reported as handled even without a target, and the key must stay where it
    // was.
    EXPECT_TRUE(model.dropMimeData(drag.get(), Qt::IgnoreAction, -1, -1, QModelIndex()));
    EXPECT_EQ(model.recognizedKey(kFaceA), "k");

    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // The index gives the target face, row 2; the separate row 5 and column 7 are ignored. The
    // source is cleared before the target is filled, which the order of the notices shows.
    ASSERT_TRUE(model.dropMimeData(drag.get(), Qt::MoveAction, 5, 7, model.index(2, 1)));
    EXPECT_EQ(notices(changes), (QStringList{"0:2..4", "2:2..4"}));
    EXPECT_EQ(model.recognizedKey(kFaceC), "k");
    EXPECT_EQ(model.status(kFaceC), Confirmed);
    EXPECT_EQ(model.misrecognizedKeys(kFaceC), QSet<QString>{""});
    EXPECT_EQ(model.recognizedKey(kFaceA), "");
    EXPECT_EQ(model.status(kFaceA), Unrecognized);
    EXPECT_EQ(cell(kFaceA, 3).value<QList<QImage>>().size(), 0);
}
