/*
 * Plays mouse input into the face image widget and compares its scene, its signals and the model.
 * The fixture joins a description source, a model and the widget, then loads a photograph and five
 * faces given as fractions of its size. Model changes show up as changed scene items. In the other
 * direction, presses and moves gather a path of faces in the widget, and a completed path becomes
 * links between right-hand neighbours, from which the model's row positions follow. The tests
 * therefore read dragPath for what is pending, and rightNeighbours and the positions for what is
 * committed.
 */
#include "faces/groupnamesfacesmodel.h"
#include "faces/image/graphicsfaceitems.h"
#include "faces/image/groupnamesfacesimagewidget.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "tests/foundation/widgetapplication.h"

#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Makes tool tips predictable: key "k" gives "Subject k", and an empty key gives an empty text.
class Descriptions : public GroupNamesFacesDescriptionSource {
public:
    QString description(const QString &key) override { return key.isEmpty() ? QString() : "Subject " + key; }
};

// Faces of a 400 by 300 photograph: a top row A B C, and D E below.
const QRectF kA(0.10, 0.20, 0.1, 0.1), kB(0.40, 0.22, 0.1, 0.1), kC(0.70, 0.20, 0.1, 0.1);
const QRectF kD(0.20, 0.60, 0.1, 0.1), kE(0.55, 0.70, 0.1, 0.1);

class FaceImageWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!EnsureWidgetApplication())
            GTEST_SKIP() << "no widget application";
        model = std::make_unique<GroupNamesFacesModel>(nullptr, &descriptions);
        widget = std::make_unique<GroupNamesFacesImageWidget>(model.get());
        widget->resize(400, 300);
        widget->show();
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(QColor(90, 110, 130));
        // The photograph has to come before the faces, since setting an image clears the faces
        // already shown.
        model->setImage(photo);
        model->reset({kA, kB, kC, kD, kE});
    }

    QWidget *viewport() const { return widget->view()->viewport(); }

    // Turns a spot within a face into a viewport point; dx and dy are fractions of the face. For
    // kC with dx 0.1, the scene point is (0.71 * 400, 0.25 * 300) = (284, 75). Going through the
    // view keeps the spot right at whatever scale the photograph is fitted.
    QPoint at(const QRectF &face, double dx = 0.5, double dy = 0.5) const
    {
        return widget->view()->mapFromScene(
            QPointF((face.x() + face.width() * dx) * 400, (face.y() + face.height() * dy) * 300));
    }

    void mouse(QEvent::Type type, const QPoint &point, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        // A move is caused by no button; the ones held down travel in `buttons` instead. For a
        // release the caller passes NoButton there, as the button is already up.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, point, viewport()->mapToGlobal(point), button, buttons, Qt::NoModifier);
        // Graphics views take their mouse events through the viewport. sendEvent delivers at once,
        // so results can be checked on return.
        QApplication::sendEvent(viewport(), &event);
    }

    void click(const QPoint &point)
    {
        mouse(QEvent::MouseButtonPress, point);
        mouse(QEvent::MouseButtonRelease, point, Qt::NoButton);
    }

    QList<GraphicsFaceItemGroup *> faceItems() const
    {
        QList<GraphicsFaceItemGroup *> out;
        // The scene also lists nested items and row lines; the cast keeps just the face groups.
        for (QGraphicsItem *item : widget->view()->scene()->items()) {
            if (auto *face = dynamic_cast<GraphicsFaceItemGroup *>(item))
                out.append(face);
        }
        return out;
    }

    // Finds the item afresh on each call, so tests hold no item pointer across a model change.
    // Null when the face is not shown.
    GraphicsFaceItemGroup *itemOf(const QRectF &face) const
    {
        for (GraphicsFaceItemGroup *item : faceItems()) {
            if (item->face() == face)
                return item;
        }
        return nullptr;
    }

    // The widths of the row lines on the scene, sorted: 5 committed, 20 provisional.
    std::vector<int> lineWidths() const
    {
        std::vector<int> out;
        for (QGraphicsItem *item : widget->view()->scene()->items()) {
            if (auto *line = dynamic_cast<GraphicsRowLineItemGroup *>(item))
                out.push_back(line->lineItem()->pen().width());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    // One "row.position " per face in the order given, or "- " when it is in no row, each with a
    // trailing space: "0.0 0.1 - " means two linked faces and a loose one.
    std::string places(const QList<QRectF> &faces) const
    {
        std::string out;
        for (const QRectF &face : faces) {
            const RowPosition p = model->rowPosition(face);
            out += p.arranged() ? std::to_string(p.row) + "." + std::to_string(p.position) + " " : "- ";
        }
        return out;
    }

    // Declared first so that it outlives the model, which is given its address, and the widget
    // built on that model.
    Descriptions descriptions;
    std::unique_ptr<GroupNamesFacesModel> model;
    std::unique_ptr<GroupNamesFacesImageWidget> widget;
};

} // namespace

TEST_F(FaceImageWidget, DrawsEachFaceInItsStatusPenAndFollowsTheModel)
{
    ASSERT_EQ(faceItems().size(), 5);
    // The rectangle is mapped to the scene because it belongs to a group. Face B's 0.40, 0.22,
    // 0.1, 0.1 times 400 by 300 gives 160, 66, 40, 30.
    const QRectF shown = itemOf(kB)->rectItem()->mapRectToScene(itemOf(kB)->rectItem()->rect());
    EXPECT_EQ(shown, QRectF(160, 66, 40, 30));
    struct Step {
        const char *what;
        std::function<void()> change;
        QColor colour;
        QString tip;
    };
    // The steps build on each other: the key set by recognize survives confirm and misrecognize,
    // and its description is gone from the tip after ignore.
    const Step steps[] = {
        {"new", [] {}, Qt::white, ""},
        {"recognized", [&] { model->recognize(kB, "k"); }, Qt::yellow, "Subject k"},
        {"confirmed", [&] { model->confirm(kB); }, Qt::green, "Subject k"},
        {"misrecognized", [&] { model->misrecognize(kB); }, Qt::red, "Subject k"},
        {"ignored", [&] { model->ignore(kB); }, Qt::lightGray, ""},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const QPen pen = itemOf(kB)->rectItem()->pen();
        EXPECT_EQ(pen.color(), step.colour);
        EXPECT_EQ(pen.width(), 5);
        EXPECT_EQ(pen.capStyle(), Qt::SquareCap);
        EXPECT_EQ(pen.joinStyle(), Qt::BevelJoin);
        EXPECT_EQ(itemOf(kB)->toolTip(), step.tip);
        EXPECT_EQ(itemOf(kA)->rectItem()->pen().color(), QColor(Qt::white)); // only the changed face
    }
    model->remove(kA);
    EXPECT_EQ(faceItems().size(), 4);
    EXPECT_EQ(itemOf(kA), nullptr);
    model->add(kA);
    EXPECT_NE(itemOf(kA), nullptr);
    model->setImage(QImage(400, 300, QImage::Format_RGB32));
    EXPECT_TRUE(faceItems().isEmpty());
    EXPECT_TRUE(widget->rightNeighbours().isEmpty());
}

TEST_F(FaceImageWidget, SelectsInStepWithoutEchoingTheWizard)
{
    QSignalSpy selected(widget.get(), &GroupNamesFacesImageWidget::facesSelected);
    // The third rectangle matches no face in the model and must simply have no effect.
    widget->selectFaces({kB, kE, QRectF(0.9, 0.9, 0.05, 0.05)});
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_TRUE(itemOf(kB)->isSelected());
    EXPECT_TRUE(itemOf(kE)->isSelected());
    EXPECT_FALSE(itemOf(kA)->isSelected());
    EXPECT_EQ(itemOf(kB)->rectItem()->brush().color(), QColor(0, 0, 255, 64));
    EXPECT_EQ(itemOf(kA)->rectItem()->brush().style(), Qt::NoBrush);

    QSignalSpy clicked(widget.get(), &GroupNamesFacesImageWidget::faceClicked);
    click(at(kA));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked[0][0].toRectF(), kA);
    ASSERT_FALSE(selected.isEmpty());
    // One click may announce several selection changes, so only the last one has to hold A alone.
    EXPECT_EQ(selected.last()[0].value<QList<QRectF>>(), QList<QRectF>{kA});
    EXPECT_EQ(itemOf(kB)->rectItem()->brush().style(), Qt::NoBrush);
}

TEST_F(FaceImageWidget, ADragFromRightToLeftLinksLeftToRightWithProvisionalLinesOnTheWay)
{
    mouse(QEvent::MouseButtonPress, at(kC));
    // Still inside C, so this move must not enter C a second time.
    mouse(QEvent::MouseMove, at(kC, 0.1));
    mouse(QEvent::MouseMove, at(kB));
    mouse(QEvent::MouseMove, at(kA));
    EXPECT_EQ(widget->dragPath(), (QList<QRectF>{kA, kB, kC}));
    EXPECT_TRUE(lineWidths().empty());
    // Provisional lines do not appear during the moves themselves. The wait runs the event loop,
    // after which three faces are joined by two lines.
    QTest::qWait(150);
    EXPECT_EQ(lineWidths(), (std::vector<int>{20, 20}));
    mouse(QEvent::MouseButtonRelease, at(kA), Qt::NoButton);
    EXPECT_EQ(places({kA, kB, kC, kD, kE}), "0.0 0.1 0.2 - - ");
    EXPECT_EQ(lineWidths(), (std::vector<int>{5, 5}));
    EXPECT_EQ(widget->rightNeighbours().value(kA), kB);
    EXPECT_TRUE(widget->dragPath().isEmpty());
}

TEST_F(FaceImageWidget, DraggingBackOverThePhotographTrimsThePath)
{
    mouse(QEvent::MouseButtonPress, at(kA));
    mouse(QEvent::MouseMove, at(kB));
    mouse(QEvent::MouseMove, at(kC));
    EXPECT_EQ(widget->dragPath().size(), 3);
    // Back to the gap between A and B: B and C lie beyond the span from the press.
    mouse(QEvent::MouseMove, widget->view()->mapFromScene(QPointF(0.3 * 400, 0.45 * 300)));
    // The pointer is at x = 120, past A (40 to 80) and short of B (160 to 200).
    EXPECT_EQ(widget->dragPath(), QList<QRectF>{kA});
    mouse(QEvent::MouseButtonRelease, at(kA), Qt::NoButton);
    EXPECT_EQ(places({kA, kB, kC}), "- - - ");
    EXPECT_EQ(widget->dragPath(), QList<QRectF>{kA}); // one entry waits for the next press
    EXPECT_TRUE(lineWidths().empty());
}

TEST_F(FaceImageWidget, ClicksLinkOneAfterTheOtherAndRelinkAFace)
{
    click(at(kA));
    click(at(kB));
    click(at(kC)); // a new path of one: waits
    click(at(kE));
    // E stands left of C yet follows it: clicked pairs keep the order of the clicks, while a drag
    // is sorted from left to right. Rows are numbered from the top by mean centre, 0.26 for A and
    // B against 0.5 for C and E.
    EXPECT_EQ(places({kA, kB, kC, kD, kE}), "0.0 0.1 1.0 - 1.1 ");

    // D, then B: B leaves A's row for D's, the upper one now (mean centres 0.46 and 0.5).
    click(at(kD));
    click(at(kB));
    EXPECT_EQ(widget->rightNeighbours().value(kD), kB);
    EXPECT_EQ(places({kA, kB, kC, kD, kE}), "- 0.1 1.0 0.0 1.1 ");

    // A face, then the photograph beside it: the face's link is cut.
    click(at(kC));
    click(widget->view()->mapFromScene(QPointF(390, 290)));
    // E loses its place together with C, because a face without a link forms no row.
    EXPECT_EQ(places({kA, kB, kC, kD, kE}), "- 0.1 - 0.0 - ");
}

TEST_F(FaceImageWidget, LinksMadeAgainstTheRowOrderEndAtAFaceMetAgain)
{
    click(at(kA));
    click(at(kB));
    // A completed pair empties the path, so B needs a second click to start the pair B, C.
    click(at(kB));
    click(at(kC));
    EXPECT_EQ(places({kA, kB, kC}), "0.0 0.1 0.2 ");
    // C, then B: C links back to B, which leaves A's row for C's; A now links to C.
    click(at(kC));
    click(at(kB));
    EXPECT_EQ(places({kA, kB, kC}), "0.0 0.2 0.1 ");
}

TEST_F(FaceImageWidget, DoubleClickAddsAFaceOfTheLargestFaceSize)
{
    model->add(QRectF(0.8, 0.8, 0.12, 0.15));
    model->add(QRectF(0.8, 0.5, 0.15, 0.12)); // the same area, later
    const QPoint point = widget->view()->mapFromScene(QPointF(200, 150));
    // Viewport points are whole pixels, so the expected centre is worked out from the pixel really
    // clicked, not from (200, 150).
    const QPointF scenePoint = widget->view()->mapToScene(point);
    QTest::mouseDClick(viewport(), Qt::LeftButton, Qt::NoModifier, point);
    const QList<QRectF> faces = model->faces();
    ASSERT_EQ(faces.size(), 8);
    // Both added faces cover 0.018, against 0.01 for the fixture's five; on the tie the one added
    // first gives the size.
    EXPECT_DOUBLE_EQ(faces.last().width(), 0.12);
    EXPECT_DOUBLE_EQ(faces.last().height(), 0.15);
    EXPECT_DOUBLE_EQ(faces.last().center().x(), scenePoint.x() / 400);
    EXPECT_DOUBLE_EQ(faces.last().center().y(), scenePoint.y() / 300);
    EXPECT_NE(itemOf(faces.last()), nullptr);
}

TEST_F(FaceImageWidget, FitsThePhotographToItsSize)
{
    const long base = ui::GetDialogBaseUnits();
    // The hint is 200 by 200 dialog units. The low word of the base units is the width of four
    // horizontal units, the high word the height of eight vertical ones: a base of 8 by 16 would
    // give 400 by 400 pixels.
    EXPECT_EQ(widget->sizeHint(), QSize(ui::MulDiv(200, base & 0xffff, 4), ui::MulDiv(200, (base >> 16) & 0xffff, 8)));
    // One size is limited by its height and the other by its width: 300 by 700 needs a scale near
    // 0.75, leaving about 933 scene units visible from top to bottom.
    for (const QSize size : {QSize(800, 300), QSize(300, 700)}) {
        widget->resize(size);
        // Lets pending layout and resize events take effect before the geometry is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(widget->view()->geometry(), QRect(QPoint(0, 0), size));
        const QRectF seen = widget->view()->mapToScene(widget->view()->viewport()->rect()).boundingRect();
        EXPECT_TRUE(seen.contains(QRectF(0, 0, 400, 300)));
        // Fitted, not merely inside: one side of the photograph fills the view.
        EXPECT_TRUE(seen.width() < 400 * 1.05 || seen.height() < 300 * 1.05);
    }
}
