#pragma once
// Shared set-up of the images dialog tests: the dialogs' fixture with the image component and its
// editor control registered, entries with tables of known curves, a table's master curve, and a click
// on the editor control's grid as a user makes it.
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/luteditor.h"
#include "imaging/widgets/lutcurveview.h"
#include "model/images/lutlist.h"
#include "tests/document/dialogs/dialogstest.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <vector>

namespace imagestest {

using Points = std::vector<std::pair<int, int>>;

class ImagesDialogTest : public dialogtest::DialogTest {
protected:
    static void SetUpTestSuite()
    {
        RegisterImagingClasses();
        RegisterImagingWidgetClasses();
    }

    // An entry whose master curve passes through (128, `middle`).
    static LUTEntry tabled(const char16_t *id, const char16_t *name, BYTE middle)
    {
        LUTEntry entry;
        entry.Id = id;
        entry.Name = name;
        ComPtr<ILutPoints> points;
        EXPECT_EQ(entry.GetLut().query(points), S_OK);
        const LutPoint master[] = {{0, 0}, {128, middle}, {255, 255}};
        EXPECT_EQ(points->SetPoints(LUT_CURVE_MASTER, 3, master), S_OK);
        return entry;
    }

    static Points masterOf(ILut *lut)
    {
        Points out;
        ComPtr<ILutPoints> points;
        if (!lut || FAILED(ComPtr<ILut>(lut).query(points)))
            return out;
        LutPoint read[LUT_MAX_POINTS];
        LONG count = 0;
        EXPECT_EQ(points->GetPoints(LUT_CURVE_MASTER, &count, read), S_OK);
        for (LONG i = 0; i < count; ++i)
            out.push_back({read[i].x, read[i].y});
        return out;
    }

    // Clicks the editor control's grid at a point of the curve shown (adding it).
    static void clickCurve(QWidget &window, LutPoint at)
    {
        auto *grid = window.findChild<imaging::LutCurveView *>("grid");
        ASSERT_TRUE(grid);
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->pixelOf(at));
    }

    // Runs `act` on the next modal dialog that opens over the one running now.
    static void onNextModal(const std::function<void(QWidget &)> &act)
    {
        constexpr int kTries = 250; // of 20 ms each
        whenModalOver(QApplication::activeModalWidget(), act, kTries);
    }

private:
    static void whenModalOver(QWidget *running, const std::function<void(QWidget &)> &act, int tries)
    {
        QTimer::singleShot(20, [act, running, tries] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != running && modal->isVisible()) {
                // Typing reaches the dialog's focus widget only once its window is active.
                QApplication::setActiveWindow(modal);
                act(*modal);
                // A dialog the actions left open would wait for ever: close it and say so.
                if (QApplication::activeModalWidget() == modal && modal->isVisible()) {
                    ADD_FAILURE() << "the dialog stayed open after the test's actions";
                    if (auto *dialog = qobject_cast<QDialog *>(modal))
                        dialog->reject();
                }
            } else if (tries > 0)
                whenModalOver(running, act, tries - 1);
            else
                ADD_FAILURE() << "no modal dialog opened";
        });
    }
};

} // namespace imagestest
