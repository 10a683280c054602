// Pictures of the group windows over a job with groups and photographs, for a person to look at
// (ctest GroupsDialogsUnderXvfb writes them to build/screenshots/groups), checked for what they show.
#include "groups/form/groupcopiesdlg.h"
#include "groups/form/groupdetailsdlg.h"
#include "groups/images/groupimageselectdlg.h"
#include "groups/names/groupnamesdataview.h"
#include "groups/names/groupnamesframe.h"
#include "groups/names/groupnamesviews.h"
#include "controls/grid/gridctrl.h"
#include "groups/form/groupversiondlg.h"
#include "imaging/include/hvz/identifiers.h"

#include "tests/groups/grouplisttest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// SetUp fills a document with designs, photographs and two groups. Each test then opens one window
// on it, saves a picture through ExpectWindowShot and checks its texts or pixels. Dialogs go
// through shootModal, which also closes them, while the frame and the view of the Names mode are
// shown without a modal loop.
class ScreenshotsOfGroupWindows : public grouplisttest::GroupListTest {
protected:
    void SetUp() override
    {
        // Checked before anything else in SetUp, so without a display neither the document nor the
        // application is set up here. A skip in SetUp also keeps the test body from running.
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R GroupsDialogsUnderXvfb";
        GroupListTest::SetUp();
        // Qt needs its application object before the first widget is made, and the tests create
        // their windows right after SetUp.
        uitest::App();
        folderPath = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        // mkpath creates missing parent folders too and succeeds when the folder is already there.
        QDir().mkpath(folderPath);
        CGroupVersions versions = base("");
        versions.AddVersion({CString("A"), CString("Version A"), CString(), CString(), false});
        versions.AddVersion({CString("B"), CString(), CString(), CString(), true});
        for (const char *key : {"Class wide", "Class tall", "Staff"})
            MakeDesign(key, {4, 200, 150, 0}, [](IImageItems *items) {
                Add(items, u"photo", {2, 0.35, 0.4, 0.6, 0.6, 0}, grouppagetest::Make<IUnknown>(CLSID_HoleItem));
            });
        // One photograph is wide and the other, added to the group below, is tall, so the windows
        // have both shapes to show.
        photo = photograph(600, 400, "photo");
        first = group(room, "Class", versions, {photo, photograph(400, 600, "second")});
        // The details dialog test reads this pair back from the document.
        document->SetGroupPageDescription(first, {CString("Class"), CString("Staff")});
        group(folder("Room 2"), "Other", base(""));
    }

    // Runs the dialog modally, `shoot` called once it shows; the dialog is then cancelled.
    template <class Dialog> void shootModal(Dialog &dialog, const std::function<void(Dialog &)> &shoot)
    {
        // Queued before DoModal, because that call blocks. The timer fires once the dialog's own
        // event loop runs, and the references stay valid since this function cannot return before
        // the dialog ends.
        QTimer::singleShot(0, [&] {
            // Expected rather than asserted: an assertion would leave the lambda before EndDialog,
            // and DoModal would then wait on.
            EXPECT_TRUE(uitest::WaitExposed(&dialog));
            // Leaves time for painting after the window is exposed, so the picture does not catch
            // it half drawn.
            QTest::qWait(100);
            shoot(dialog);
            dialog.EndDialog(IDCANCEL);
        });
        // The result also shows that the dialog was closed by the lambda's cancel and not by some
        // other way out.
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    }

    // Pixels of the photographs' orange quadrant (red high, blue low) inside the area.
    static int orangePixels(const QImage &shot, const QRect &area)
    {
        // QRect's bottom and right are the last pixels inside it, hence the inclusive loops. The
        // area must be in the coordinates of the picture and lie within it.
        int count = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                // The limit on blue rules out white and grey, and the limit on green rules out
                // yellow. Each comparison adds 1 or 0.
                count += c.red() > 200 && c.blue() < 80 && c.green() < 180;
            }
        return count;
    }

    QString folderPath;
    CString photo, first;
};

TEST_F(ScreenshotsOfGroupWindows, SelectDialog)
{
    CGroupImageSelectDlg dialog(*document, first);
    shootModal<CGroupImageSelectDlg>(dialog, [&](CGroupImageSelectDlg &shown) {
        // The picture is of the dialog itself, so the geometry of a control in it serves as the
        // pixel area without mapping.
        const QImage shot = uitest::ExpectWindowShot(shown, folderPath + "/groupimageselect.png");
        uitest::ExpectShowsText(shown, "Select Group");
        uitest::ExpectShowsText(shown, "Image");
        // The photograph's orange quadrant shows in the image cells.
        EXPECT_GT(orangePixels(shot, shown.Images().geometry()), 100);
    });
}

// The white paper of the preview shows in the preview control.
void expectPreviewPaper(const QImage &shot, CGroupVersionDlg &dialog)
{
    // Read while the dialog is still open, from inside the lambda, so that it matches the layout
    // in the picture.
    const QRect preview = dialog.Preview().geometry();
    int white = 0;
    for (int y = preview.top(); y <= preview.bottom(); ++y)
        for (int x = preview.left(); x <= preview.right(); ++x)
            white += shot.pixel(x, y) == qRgb(255, 255, 255);
    // More than a quarter of the control must be pure white: for a preview of 200 x 200 pixels,
    // over 10000. The rest is left for the border and for what is drawn on the paper.
    EXPECT_GT(white, preview.width() * preview.height() / 4);
}

TEST_F(ScreenshotsOfGroupWindows, VersionDialogNewVersion)
{
    CGroupVersion version;
    // Only the layout is filled in. The preview has a page to draw, while OK is still disabled
    // when the dialog opens.
    version.PageLayout = CString("Class wide");
    CGroupVersionDlg dialog(*document, version, DescriptionPair(), CGroupVersionDlg::NewVersion);
    shootModal<CGroupVersionDlg>(dialog, [&](CGroupVersionDlg &shown) {
        const QImage shot = uitest::ExpectWindowShot(shown, folderPath + "/groupversion-new.png");
        uitest::ExpectShowsText(shown, "Group New Version");
        uitest::ExpectShowsText(shown, "Version code:");
        uitest::ExpectShowsText(shown, "Description (optional, used in VZF):");
        EXPECT_FALSE(shown.GetDlgItem(IDOK)->isEnabled());
        expectPreviewPaper(shot, shown);
    });
}

TEST_F(ScreenshotsOfGroupWindows, VersionDialogGroupDetails)
{
    CGroupVersion version;
    version.PageLayout = CString("Staff");
    version.NameFormat = CString("@First @Last");
    // The same dialog class in its other mode: title and labels change, and the code field is
    // hidden.
    CGroupVersionDlg dialog(*document, version, {CString("Class"), CString("Staff")}, CGroupVersionDlg::GroupDetails);
    shootModal<CGroupVersionDlg>(dialog, [&](CGroupVersionDlg &shown) {
        const QImage shot = uitest::ExpectWindowShot(shown, folderPath + "/groupversion-groups.png");
        uitest::ExpectShowsText(shown, "Group Set Details");
        uitest::ExpectShowsText(shown, "Subtype:");
        uitest::ExpectShowsText(shown, "@First @Last");
        // isHidden looks at the control's own state, so it is true because the control was hidden
        // and not because a parent is not showing.
        EXPECT_TRUE(shown.GetDlgItem(CGroupVersionDlg::IDC_CODE)->isHidden());
        expectPreviewPaper(shot, shown);
    });
}

TEST_F(ScreenshotsOfGroupWindows, CopiesDialog)
{
    CGroupCopies copies;
    // The explicit choice is selected, so the picture shows the dialog with a count of 3 in use
    // and 1 extra copy.
    copies.CopiesFrom = CGroupCopiesDlg::kExplicitChoice;
    copies.ExplicitCopies = 3;
    copies.ExtraCopies = 1;
    CGroupCopiesDlg dialog(copies);
    shootModal<CGroupCopiesDlg>(dialog, [&](CGroupCopiesDlg &shown) {
        uitest::ExpectWindowShot(shown, folderPath + "/groupcopies.png");
        for (const char *text : {"Group copies", "Print copies", "for all subjects in photo", "explicitly",
                                 "Plus extra", "Save as Default"})
            uitest::ExpectShowsText(shown, text);
    });
}

TEST_F(ScreenshotsOfGroupWindows, DetailsDialog)
{
    CGroupDetailsDlg dialog(document->GetGroupPageDescription(first));
    shootModal<CGroupDetailsDlg>(dialog, [&](CGroupDetailsDlg &shown) {
        uitest::ExpectWindowShot(shown, folderPath + "/groupdetails.png");
        for (const char *text : {"Group details", "Description:", "(leave blank to use folder name)", "Subtype:"})
            uitest::ExpectShowsText(shown, text);
    });
}

// The Names mode with a group: its photograph above, its rows and the first row's places below.
TEST_F(ScreenshotsOfGroupWindows, NamesMode)
{
    const CString ann = subject("Ann", "Cole", room);
    const CString ben = subject("Ben", "Cole", room);
    // The rows are stored before the group is selected below, so the frame finds them when it
    // loads the group. Ben stands in both rows, and the typed guest has no subject behind it.
    document->SetGroupPageRow(
        first, rows({{"Front row", {person(ann), typed("Guest"), person(ben, "Dr. ")}}, {"Back row", {person(ben)}}}));
    CGroupNamesFrame frame(document.get(), nullptr);
    // Large enough for the names pane to reach its template's size; otherwise it would show just
    // the request to enlarge it, which is checked below.
    frame.resize(1100, 760);
    frame.show();
    ASSERT_TRUE(uitest::WaitExposed(&frame));
    frame.ActivateMode();
    frame.SelectGroup(first);
    CGridCtrl &rowsGrid = frame.DataView().RowsGrid();
    rowsGrid.SetFocusCell(1, 0);
    // The test sends the selection message itself after moving the focus, so that the parent view
    // shows the places of that row as it would after a user's choice.
    rowsGrid.SendMessageToParent(1, 0, GVN_SELCHANGED);
    QTest::qWait(200);
    const QImage shot = uitest::ExpectWindowShot(frame, folderPath + "/names-mode.png");
    // The image view's position is mapped to the frame, since its own geometry is relative to its
    // parent and would point at the wrong part of the picture.
    const QRect image(frame.ImageView().mapTo(&frame, QPoint()), frame.ImageView().size());
    EXPECT_GT(orangePixels(shot, image), 100) << "the photograph";
    EXPECT_FALSE(frame.DataView().IsTooSmall());
    uitest::ExpectShowsText(frame, "Add name");
}

// The names pane below its template's size: only the request to enlarge it.
TEST_F(ScreenshotsOfGroupWindows, NamesViewTooSmall)
{
    CGroupNamesDataView view(document.get());
    // Half the template's size in both directions, worked out from the template so that the view
    // stays too small if the template changes.
    view.resize(view.GetTemplateSize() / 2);
    view.show();
    ASSERT_TRUE(uitest::WaitExposed(&view));
    QTest::qWait(100);
    EXPECT_TRUE(view.IsTooSmall());
    const QImage shot = uitest::ExpectWindowShot(view, folderPath + "/names-too-small.png");
    // A blank pane would have a single colour; the second one shows that something was painted on
    // the background.
    EXPECT_GE(uitest::DistinctColours(shot, 2), 2) << "the text is drawn";
}

} // namespace
