// A picture of the face image widget over a composed group photograph, its faces found by the
// detector, named in several states and arranged into rows, for a person to look at (ctest
// FacesWidgetUnderXvfb writes it to build/screenshots/faces).
#include "faces/arrange/facearrangement.h"
#include "faces/groupnamesfacesmodel.h"
#include "faces/image/groupnamesfacesimagewidget.h"
#include "faces/vision/facedetector.h"
#include "tests/faces/facephotos.h"
#include "tests/foundation/widgetapplication.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QDir>
#include <QGraphicsView>
#include <gtest/gtest.h>

// Detects faces, gives the first four one state each, then looks for each state's colour in a shot
// of the real window.
TEST(Screenshots, FaceImageWidget)
{
    // The variable marks a run under the virtual X server; elsewhere the test is skipped and does
    // not fail.
    if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
        GTEST_SKIP() << "needs an X server: ctest -R FacesWidgetUnderXvfb";
    ASSERT_TRUE(EnsureWidgetApplication());
    const QImage photo = facephotos::composeGroup(4, 2, 200, 24);
    // The detector answers in pixels while the model wants fractions of the photograph, hence the
    // divisions.
    QList<QRectF> faces;
    for (const QRect &r : CvFaceDetector(FaceDetector::FrontalFaceAlt).detect(photo, 1.1))
        faces.append(QRectF(double(r.x()) / photo.width(), double(r.y()) / photo.height(),
                            double(r.width()) / photo.width(), double(r.height()) / photo.height()));
    // The steps below index faces up to number 4 and need enough of them for two rows.
    ASSERT_GE(faces.size(), 6);

    // No picture or description source is given, since only the states matter here.
    GroupNamesFacesModel model(nullptr, nullptr);
    GroupNamesFacesImageWidget widget(&model);
    widget.resize(900, 420);
    widget.setWindowTitle("Faces");
    model.setImage(photo);
    model.reset(faces);
    model.recognize(faces[0], "a");
    model.match(faces[1], "b");
    model.recognize(faces[2], "c");
    model.misrecognize(faces[2]);
    model.ignore(faces[3]);
    model.arrange(FaceArrangement(faces));
    ASSERT_EQ(model.arrangedRowCount(), 2);
    // A face whose colour is not checked is selected, so the highlight cannot disturb the four
    // that are.
    widget.selectFaces({faces[4]});
    widget.show();
    ASSERT_TRUE(uitest::WaitExposed(&widget));

    const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(folder);
    const QImage shot = uitest::ExpectWindowShot(widget, folder + "/faceimagewidget.png");
    // Each coloured face where the view shows it.
    struct Shown {
        int face;
        QColor colour;
    };
    for (const Shown &s : {Shown{0, Qt::yellow}, Shown{1, Qt::green}, Shown{2, Qt::red}, Shown{3, Qt::lightGray}}) {
        const QRectF f = faces[s.face];
        // Scene units are pixels of the photograph. The area is widened by 3 pixels so that colour
        // just outside the rectangle's edge counts too.
        const QRect area = widget.view()
                               ->mapFromScene(QRectF(f.x() * photo.width(), f.y() * photo.height(),
                                                     f.width() * photo.width(), f.height() * photo.height()))
                               .boundingRect()
                               .adjusted(-3, -3, 3, 3);
        EXPECT_TRUE(uitest::HasColour(shot, area, s.colour)) << s.face;
    }
}
