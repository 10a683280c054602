// The correction bar docked in a frame beside the real images view over a generated job: one image
// shown and set, several set relative to their starting values, resets, the apply commands, the
// keypad, the view sets and the bar's own writes.
#include "controls/widgets/menulist.h"
#include "controls/options/options.h"
#include "controls/widgets/sliderbutton.h"
#include "images/imagecorrectdlg.h"
#include "images/imagesstrings.h"
#include "model/images/newimagesettings.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/dialogs/spinbutton.h"
#include "tests/controls/gridinput.h"
#include "tests/images/view/imagesviewtest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QMainWindow>

#include <gtest/gtest.h>

namespace {

using imagesviewtest::ImagesViewTest;

// Every test starts with four generated images listed in the view, nothing selected, and the bar
// docked and told that a file is open. Tests type into the bar and read the document, or change
// the document and read the bar. The image ids in `images` are in the order the view shows them.
class CorrectBarTest : public ImagesViewTest {
protected:
    void SetUp() override
    {
        ImagesViewTest::SetUp();
        // The settings for new images are shared by the process. They are reset here and again in
        // TearDown, because applying values to new images would otherwise affect pictures added by
        // later tests.
        GetNewImageSettings() = NewImageSettings();
        jobgen::JobSize size;
        size.folders = 0;
        size.subjects = 0;
        size.images = 4;
        size.thumbnailBytes = 4096;
        images = jobgen::MakeJob(store(), size).images;
        makeView().shown = IdList(images.begin(), images.end());
        view->RefreshList();
        frame = std::make_unique<QMainWindow>();
        bar = new CImageCorrectDlg(document.get());
        ASSERT_TRUE(bar->CreateDocked(frame.get(), CImageCorrectDlg::IDD, ImagesString(kImageCorrectionsTitle),
                                      Qt::LeftDockWidgetArea));
        // Raised last, when the bar exists to receive it; the bar's view menu depends on a file
        // being open.
        document->RaiseEvent(FileOpenEvent());
    }
    void TearDown() override
    {
        // The bar is null when a derived SetUp skipped the test. Otherwise it goes first: it sits
        // in the frame and holds a plain pointer to the document, so it must not outlast either.
        if (bar)
            bar->DestroyWindow();
        frame.reset();
        GetNewImageSettings() = NewImageSettings();
        ImagesViewTest::TearDown();
    }

    // Setting the text is enough for the bar to apply the value; no Enter or change of focus is
    // needed. `text` is typed without the "%" and "+" that the bar adds when it shows a value.
    void type(UINT id, const char *text) { bar->GetEdit(id).setText(QString::fromUtf8(text)); }
    QString shown(UINT id) { return bar->GetEdit(id).text(); }
    // Sends the id with no control, as a menu choice would, so the commands can be tested without
    // opening a menu.
    void command(UINT id) { bar->SendMessage(WM_COMMAND, id, 0); }
    void click(UINT id) { static_cast<QAbstractButton *>(bar->GetDlgItem(id))->click(); }

    // Builds the steps from a default ColourCorrection, so the image's other channels go back to
    // their defaults too.
    void setIntensity(const CString &id, LONG value)
    {
        ColourCorrection steps;
        steps.Intensity = value;
        document->SetImageColourCorrection(id, steps);
    }
    LONG intensity(const CString &id) { return document->GetImageColourCorrection(id).Intensity; }
    // Writes the image's own crop, not that of a view set, and puts the offsets back to their
    // defaults.
    void setScale(const CString &id, double scale)
    {
        CImageCropScale crop;
        crop.scale = scale;
        document->SetImageViewCrop(id, CString(), crop);
    }
    double scale(const CString &id, const CString &viewSet = CString())
    {
        return document->GetImageViewCrop(id, viewSet).scale;
    }
    // Selecting is also what makes the bar record the starting values, so tests set those values
    // up before calling this.
    void selectFirstTwo() { view->SelectImages({images[0], images[1]}); }

    std::vector<CString> images;
    std::unique_ptr<QMainWindow> frame;
    // Not owned through a smart pointer: DestroyWindow ends its life.
    CImageCorrectDlg *bar = nullptr;
};

TEST_F(CorrectBarTest, ShowsNothingOneImageOrSeveral)
{
    // The mode is 0 for no usable selection, 1 for one image and 2 for several.
    EXPECT_EQ(bar->GetSelectionMode(), 0);
    EXPECT_FALSE(bar->GetEdit(CImageCorrectDlg::IDC_INTENSITY).IsWindowEnabled());
    EXPECT_FALSE(bar->GetDlgItem(CImageCorrectDlg::IDC_COLOUR_RESET)->isEnabled());
    // The view menu depends on an open file and not on a selection, so it is available while the
    // edits are not.
    EXPECT_TRUE(bar->GetDlgItem(CImageCorrectDlg::IDC_VIEW_MENU)->isEnabled());

    setIntensity(images[0], -12);
    // The document's rotation is minus five times the number in the bar, so -50 is shown as +10.
    document->SetImageRotation(images[0], -50);
    CImageCropScale crop;
    crop.scale = 0.29;
    crop.x = 0.1;
    // The vertical offset has the opposite sign in the bar: -0.25 is shown as +25%, while the
    // horizontal 0.1 stays +10%.
    crop.y = -0.25;
    document->SetImageViewCrop(images[0], CString(), crop);
    view->SelectImage(images[0]);
    EXPECT_EQ(bar->GetSelectionMode(), 1);
    EXPECT_EQ(bar->GetCurrentImage(), images[0]);
    EXPECT_EQ(shown(CImageCorrectDlg::IDC_INTENSITY), "-12");
    EXPECT_EQ(shown(CImageCorrectDlg::IDC_ROTATION), "+10");
    // 0.29 x 100 is 28.999... in binary: the bar shows 29, not a truncated 28.
    EXPECT_EQ(shown(CImageCorrectDlg::IDC_SIZE), "29%");
    EXPECT_EQ(shown(CImageCorrectDlg::IDC_X_OFFSET), "+10%");
    EXPECT_EQ(shown(CImageCorrectDlg::IDC_Y_OFFSET), "+25%");
    EXPECT_TRUE(bar->GetDlgItem(CImageCorrectDlg::IDC_COLOUR_RESET)->isEnabled());

    selectFirstTwo();
    EXPECT_EQ(bar->GetSelectionMode(), 2);
    // With several images the edits hold a common change and not a value of any image, so they
    // start neutral: 0 for steps, 100% for size. The real values are kept per image in the
    // originals, checked below.
    EXPECT_EQ(shown(CImageCorrectDlg::IDC_INTENSITY), "0");
    EXPECT_EQ(shown(CImageCorrectDlg::IDC_SIZE), "100%");
    ASSERT_TRUE(bar->GetOriginal(images[1]));
    EXPECT_EQ(bar->GetOriginal(images[0])->correction.Intensity, -12);
    EXPECT_EQ(bar->GetOriginal(images[0])->rotation, -50);

    document->RaiseEvent(FileCloseEvent());
    EXPECT_EQ(bar->GetSelectionMode(), 0);
    // Closing the file also turns off the view menu and list, which an empty selection alone
    // leaves usable.
    EXPECT_FALSE(bar->IsViewMenuEnabled());
    EXPECT_FALSE(bar->GetViewList().IsWindowEnabled());
}

TEST_F(CorrectBarTest, EditsHaveTheirRangesAndSpinsFollowTheOption)
{
    const struct {
        UINT edit, spin;
        int minimum, maximum;
        const char *shown; // with nothing selected
    } rows[] = {
        {CImageCorrectDlg::IDC_SIZE, 1604, 15, 500, "100%"},
        {CImageCorrectDlg::IDC_X_OFFSET, 1606, -150, 150, "0%"},
        {CImageCorrectDlg::IDC_Y_OFFSET, 1608, -150, 150, "0%"},
        {CImageCorrectDlg::IDC_ROTATION, 1631, -179, 179, "0"},
        {CImageCorrectDlg::IDC_INTENSITY, 1610, -40, 40, "0"},
        {CImageCorrectDlg::IDC_CONTRAST, 1612, -20, 20, "0"},
        {CImageCorrectDlg::IDC_SATURATION, 1627, -20, 40, "0"},
        {CImageCorrectDlg::IDC_RED, 1614, -40, 40, "0"},
        {CImageCorrectDlg::IDC_GREEN, 1616, -40, 40, "0"},
        {CImageCorrectDlg::IDC_BLUE, 1618, -40, 40, "0"},
    };
    const bool saved = GetOptions().record.ImagesCorrectSpins;
    // The option takes effect while a bar is being created, so a second bar is made with it on and
    // compared with the fixture's. The saved value can go back before the rows are checked.
    GetOptions().record.ImagesCorrectSpins = true;
    QMainWindow spinFrame;
    auto *spinBar = new CImageCorrectDlg(document.get());
    ASSERT_TRUE(
        spinBar->CreateDocked(&spinFrame, CImageCorrectDlg::IDD, CString("Image Corrections"), Qt::LeftDockWidgetArea));
    GetOptions().record.ImagesCorrectSpins = saved;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.edit);
        wcSliderButton &edit = bar->GetEdit(row.edit);
        EXPECT_EQ(edit.GetMinimum(), row.minimum);
        EXPECT_EQ(edit.GetMaximum(), row.maximum);
        EXPECT_EQ(edit.text(), row.shown);
        // Both bars have the spin controls, and the option only hides or shows them. isHidden is
        // used because neither frame is ever shown here, so isVisible would be false for both.
        EXPECT_TRUE(bar->GetDlgItem(row.spin)->isHidden());
        auto *spin = dynamic_cast<ui::SpinButton *>(spinBar->GetDlgItem(row.spin));
        ASSERT_TRUE(spin);
        EXPECT_FALSE(spin->isHidden());
        // The buddy is the edit that a spin changes, so a wrong pair would move another value.
        EXPECT_EQ(spin->GetBuddy(), &spinBar->GetEdit(row.edit));
    }
    // Destroyed before spinFrame goes out of scope, while the frame it is docked in still exists.
    spinBar->DestroyWindow();
}

TEST_F(CorrectBarTest, SeveralImagesChangeRelativeToTheirStart)
{
    struct Case {
        UINT edit;
        double first, second; // starting values
        const char *typed;
        double wantFirst, wantSecond;
    };
    // Steps are added and sizes multiplied. Typing 5 turns 10 and -5 into 15 and 0; typing 50
    // halves 1.0 and 2.0 to 0.5 and 1.0. Each image is clamped by itself: 10 + 40 stops at 40
    // while -5 + 40 gives 35, and 2.0 x 4 stops at 5.
    const Case cases[] = {
        {CImageCorrectDlg::IDC_INTENSITY, 10, -5, "5", 15, 0},
        {CImageCorrectDlg::IDC_INTENSITY, 10, -5, "40", 40, 35}, // clamped at 40
        {CImageCorrectDlg::IDC_SIZE, 1.0, 2.0, "50", 0.5, 1.0},
        {CImageCorrectDlg::IDC_SIZE, 1.0, 2.0, "400", 4.0, 5.0}, // clamped at 5
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const bool colour = c.edit == CImageCorrectDlg::IDC_INTENSITY;
        if (colour) {
            setIntensity(images[0], LONG(c.first));
            setIntensity(images[1], LONG(c.second));
        } else {
            setScale(images[0], c.first);
            setScale(images[1], c.second);
        }
        // Selected after the values are written, so the bar takes them as the starts of this case.
        selectFirstTwo();
        type(c.edit, c.typed);
        if (colour) {
            EXPECT_EQ(intensity(images[0]), LONG(c.wantFirst));
            EXPECT_EQ(intensity(images[1]), LONG(c.wantSecond));
        } else {
            EXPECT_DOUBLE_EQ(scale(images[0]), c.wantFirst);
            EXPECT_DOUBLE_EQ(scale(images[1]), c.wantSecond);
        }
        EXPECT_EQ(intensity(images[2]), 0) << "an image outside the selection changed";
        // Clearing the selection makes the next case begin with fresh starting values instead of
        // those recorded here.
        view->SelectImages({});
    }
}

TEST_F(CorrectBarTest, AnImageWithoutPictureIsLeftOut)
{
    const CString missing = document->InsertImage(-2, -1, ImageSource(), 0);
    ASSERT_TRUE(document->IsImageMissing(missing));
    view->shown->append(missing);
    view->RefreshList();
    view->SelectImage(missing);
    // An image without a picture cannot be corrected, so selecting it alone counts as no
    // selection.
    EXPECT_EQ(bar->GetSelectionMode(), 0);

    view->SelectImages({images[0], missing});
    // The mode goes by the number of selected images, so one usable image next to a missing one is
    // still handled as several. The edit is then relative: 0 + 6 gives 6, and the missing image is
    // passed over.
    EXPECT_EQ(bar->GetSelectionMode(), 2);
    type(CImageCorrectDlg::IDC_INTENSITY, "6");
    EXPECT_EQ(intensity(images[0]), 6);
    EXPECT_EQ(intensity(missing), 0);
}

TEST_F(CorrectBarTest, RotationIsTheTargetWhateverTheDocumentAdds)
{
    view->SelectImage(images[0]);
    type(CImageCorrectDlg::IDC_ROTATION, "10");
    // The document adds the amount it is given to the stored rotation, so the bar has to pass the
    // difference. Typing 10 aims at -50 and typing -3 then aims at 15, which takes a step of 65.
    EXPECT_EQ(document->GetImageRotation(images[0]), -50);
    type(CImageCorrectDlg::IDC_ROTATION, "-3");
    EXPECT_EQ(document->GetImageRotation(images[0]), 15);

    // Several: each image turns by the same amount from its own start; a result reaching 900 is
    // refused by the document and that image keeps its rotation.
    document->SetImageRotation(images[1], 880 - document->GetImageRotation(images[1]));
    selectFirstTwo();
    type(CImageCorrectDlg::IDC_ROTATION, "-2");
    // Typing -2 means a turn of +10 in document units: 15 becomes 25 and 880 becomes 890.
    EXPECT_EQ(document->GetImageRotation(images[0]), 25);
    EXPECT_EQ(document->GetImageRotation(images[1]), 890);
    type(CImageCorrectDlg::IDC_ROTATION, "-5");
    // Counted from the starts again, not from the last result: 15 + 25 gives 40. The second image
    // would reach 880 + 25 = 905, so it keeps the 890 of the step before.
    EXPECT_EQ(document->GetImageRotation(images[0]), 40);
    EXPECT_EQ(document->GetImageRotation(images[1]), 890);
}

TEST_F(CorrectBarTest, InvalidValuesAreNeverApplied)
{
    ColourCorrection steps;
    // A value other than 0, so a wrong write of a default contrast would be noticed as well.
    steps.Contrast = 3;
    document->SetImageColourCorrection(images[0], steps);
    view->SelectImage(images[0]);
    // Each entry is one step outside its range: 20 is the highest contrast, -20 the lowest
    // saturation, 15 the smallest size and 150 the largest offset. A typed value out of range is
    // ignored, whereas a relative result out of range is clamped.
    const struct {
        UINT edit;
        const char *typed;
    } cases[] = {
        {CImageCorrectDlg::IDC_CONTRAST, "21"},
        {CImageCorrectDlg::IDC_SATURATION, "-21"},
        {CImageCorrectDlg::IDC_SIZE, "14"},
        {CImageCorrectDlg::IDC_X_OFFSET, "151"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        type(c.edit, c.typed);
        EXPECT_EQ(document->GetImageColourCorrection(images[0]).Contrast, 3);
        EXPECT_EQ(document->GetImageColourCorrection(images[0]).Saturation, 0);
        EXPECT_DOUBLE_EQ(scale(images[0]), 1.0);
        EXPECT_DOUBLE_EQ(document->GetImageViewCrop(images[0], CString()).x, 0.0);
    }
}

TEST_F(CorrectBarTest, ApplyToAllInModeTwoWritesTheShownValues)
{
    setIntensity(images[0], 10);
    setIntensity(images[1], -5);
    setIntensity(images[3], 8);
    selectFirstTwo();
    // The shown intensity is 0 because several images are selected, and that 0 is written as it
    // stands. It replaces 10, -5 and also the 8 of images[3], which is not selected.
    command(CImageCorrectDlg::ID_COLOUR_ALL);
    for (const CString &id : images)
        EXPECT_EQ(intensity(id), 0);

    // Next: the image after the first selected one gets the shown offset as it is, not added.
    CImageCropScale crop;
    crop.x = 0.1;
    document->SetImageViewCrop(images[1], CString(), crop);
    selectFirstTwo();
    type(CImageCorrectDlg::IDC_X_OFFSET, "20");
    // The start of 0.1 plus the typed 0.2. In binary that sum is not exactly 0.3, so the
    // comparison must allow for rounding.
    EXPECT_DOUBLE_EQ(document->GetImageViewCrop(images[1], CString()).x, 0.3);
    command(CImageCorrectDlg::ID_CROP_NEXT);
    // "Next" counts from the first selected image, so it is images[1] although that one is
    // selected too. It gets the plain 0.2, and images[2] is untouched.
    EXPECT_DOUBLE_EQ(document->GetImageViewCrop(images[1], CString()).x, 0.2);
    EXPECT_DOUBLE_EQ(document->GetImageViewCrop(images[2], CString()).x, 0.0);
}

TEST_F(CorrectBarTest, ResetAsksWithSeveralAndNoChangesNothing)
{
    setIntensity(images[0], 10);
    setIntensity(images[1], -5);
    selectFirstTwo();
    type(CImageCorrectDlg::IDC_INTENSITY, "5");
    prompter.answers = {IDNO};
    click(CImageCorrectDlg::IDC_COLOUR_RESET);
    // Stops the test here if no question was asked, since the next line reads the first box.
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, ImagesString(kResetColourQuestion));
    // Answering No keeps the values already changed by typing 5 (10 + 5 and -5 + 5), not the
    // starting ones.
    EXPECT_EQ(intensity(images[0]), 15);
    EXPECT_EQ(intensity(images[1]), 0);

    prompter.answers = {IDYES};
    click(CImageCorrectDlg::IDC_COLOUR_RESET);
    EXPECT_EQ(intensity(images[0]), 0);
    // The recorded start is reset together with the image. Otherwise typing 4 would give 10 + 4 =
    // 14 instead of 4.
    EXPECT_EQ(bar->GetOriginal(images[0])->correction.Intensity, 0);
    type(CImageCorrectDlg::IDC_INTENSITY, "4"); // now relative to the reset values
    EXPECT_EQ(intensity(images[0]), 4);
    EXPECT_EQ(intensity(images[1]), 4);

    // One image: no question.
    view->SelectImage(images[0]);
    click(CImageCorrectDlg::IDC_COLOUR_RESET);
    // The count still stands at the two questions asked above, so the reset of a single image went
    // through without one.
    EXPECT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(intensity(images[0]), 0);
}

TEST_F(CorrectBarTest, KeypadChannels)
{
    view->SelectImage(images[0]);
    const struct {
        int channel;
        LONG ColourCorrection::*field;
    } channels[] = {
        {1, &ColourCorrection::Red},       {2, &ColourCorrection::Green},    {3, &ColourCorrection::Blue},
        {4, &ColourCorrection::Intensity}, {5, &ColourCorrection::Contrast}, {6, &ColourCorrection::Saturation},
    };
    // Each channel starts at 0 and gets three events: +3 gives 3, 0 leaves it at 3, and +100 stops
    // at the channel's upper limit, which is 20 for contrast and 40 for the other five.
    for (const auto &c : channels) {
        SCOPED_TRACE(c.channel);
        document->RaiseEvent(ImageDoColorCorrectEvent(c.channel, 3));
        EXPECT_EQ(document->GetImageColourCorrection(images[0]).*c.field, 3);
        document->RaiseEvent(ImageDoColorCorrectEvent(c.channel, 0)); // only focuses
        EXPECT_EQ(document->GetImageColourCorrection(images[0]).*c.field, 3);
        document->RaiseEvent(ImageDoColorCorrectEvent(c.channel, 100)); // clamped
        EXPECT_EQ(document->GetImageColourCorrection(images[0]).*c.field, c.channel == 5 ? 20 : 40);
    }
    // Several images: relative.
    setIntensity(images[1], -10);
    selectFirstTwo();
    document->RaiseEvent(ImageDoColorCorrectEvent(4, -2));
    // images[0] was left at the limit of 40 by the loop, so -2 gives 38, and images[1] goes from
    // -10 to -12.
    EXPECT_EQ(intensity(images[0]), 38);
    EXPECT_EQ(intensity(images[1]), -12);
}

TEST_F(CorrectBarTest, TheBarIgnoresItsOwnWritesButShowsOthers)
{
    view->SelectImage(images[0]);
    // Emptying the edit writes 0; showing the image again would put "0" into the edit being typed in.
    type(CImageCorrectDlg::IDC_INTENSITY, "7");
    type(CImageCorrectDlg::IDC_INTENSITY, "");
    EXPECT_EQ(intensity(images[0]), 0);
    EXPECT_EQ(shown(CImageCorrectDlg::IDC_INTENSITY), "");

    setIntensity(images[0], 9); // from elsewhere
    // A change the bar did not make itself is shown at once, here over the edit that was left
    // empty.
    EXPECT_EQ(shown(CImageCorrectDlg::IDC_INTENSITY), "+9");
    document->SetImageRotation(images[0], -100);
    EXPECT_EQ(shown(CImageCorrectDlg::IDC_ROTATION), "+20");
}

TEST_F(CorrectBarTest, ApplyToNewGivesTheValuesToTheNextAddedImage)
{
    view->SelectImage(images[0]);
    type(CImageCorrectDlg::IDC_INTENSITY, "7");
    type(CImageCorrectDlg::IDC_SIZE, "80");
    // Both commands store what the bar shows at this moment, so the edits are filled in first.
    // Colour and crop are stored by separate commands.
    command(CImageCorrectDlg::ID_COLOUR_NEW);
    command(CImageCorrectDlg::ID_CROP_NEW);
    const CString added =
        document->AddImageFromPicture(-1, imagesviewtest::Picture(imagesviewtest::Solid(8, 6, qRgb(1, 2, 3))).get(),
                                      CString("NEW.JPG"), 1 | 2, ImageAdjustments());
    ASSERT_FALSE(added.IsEmpty());
    // The picture is added with default adjustments, so the 7 and the 0.8 can only come from the
    // stored settings for new images.
    EXPECT_EQ(intensity(added), 7);
    EXPECT_DOUBLE_EQ(document->GetImageCropScale(added).scale, 0.8);
}

TEST_F(CorrectBarTest, ViewSetsAreAddedRenamedRemovedAndChosen)
{
    view->SelectImage(images[0]);
    // The name prompt opens inside the command, so its answer has to be set beforehand.
    prompter.inputAnswer = CString("beta");
    command(CImageCorrectDlg::ID_VIEW_ADD);
    prompter.inputAnswer = CString("Alpha");
    command(CImageCorrectDlg::ID_VIEW_ADD);
    // A copy of the map from name to id. It is used to the end of the test, because an id stays
    // the same when its set is renamed.
    const ImageViewSets sets = document->GetImageViewSets();
    ASSERT_EQ(sets.size(), 2u);
    // The set added last becomes the chosen one.
    EXPECT_EQ(bar->GetViewSetId(), sets.at(CString("Alpha")));
    EXPECT_TRUE(bar->GetViewList().IsWindowEnabled());

    // The crop edits work on the chosen set; "[default]" on the image's own crop/scale.
    type(CImageCorrectDlg::IDC_SIZE, "50");
    EXPECT_DOUBLE_EQ(scale(images[0], sets.at(CString("Alpha"))), 0.5);
    EXPECT_DOUBLE_EQ(scale(images[0]), 1.0);
    bar->GetViewList().SelectValue(Variant(CString()));
    NMHDR record{};
    record.code = MLN_SELCHANGE;
    // The selection is changed from code, so the test sends the list's change notification itself;
    // this is how the bar learns of the choice.
    bar->GetViewList().NotifyParent(record);
    EXPECT_TRUE(bar->GetViewSetId().IsEmpty());
    EXPECT_EQ(shown(CImageCorrectDlg::IDC_SIZE), "100%");
    type(CImageCorrectDlg::IDC_SIZE, "80");
    EXPECT_DOUBLE_EQ(scale(images[0]), 0.8);
    // The edit with "[default]" chosen went to the image's own crop, and the named set keeps its
    // 0.5.
    EXPECT_DOUBLE_EQ(scale(images[0], sets.at(CString("Alpha"))), 0.5);

    // Rename and remove work on the chosen set only, with the main window disabled meanwhile.
    command(CImageCorrectDlg::ID_VIEW_RENAME);
    // With "[default]" chosen there is no set to rename, so the command leaves both sets in place.
    EXPECT_EQ(document->GetImageViewSets().size(), 2u);
    bar->GetViewList().SelectValue(Variant(sets.at(CString("beta"))));
    bar->GetViewList().NotifyParent(record);
    prompter.inputAnswer = CString("Gamma");
    command(CImageCorrectDlg::ID_VIEW_RENAME);
    EXPECT_EQ(document->GetImageViewSets().count(CString("Gamma")), 1u);
    // The id looked up under the old name still matches: renaming changes the name and keeps both
    // the id and the choice.
    EXPECT_EQ(bar->GetViewSetId(), sets.at(CString("beta")));
    prompter.answers = {IDNO};
    command(CImageCorrectDlg::ID_VIEW_REMOVE);
    EXPECT_EQ(document->GetImageViewSets().size(), 2u);
    prompter.answers = {IDYES};
    command(CImageCorrectDlg::ID_VIEW_REMOVE);
    // Each remove command asks once, and the question uses the new name. After No the set stays;
    // after Yes it goes and the choice falls back to "[default]".
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[1].text, CString("Do you want to remove 'Gamma'?"));
    EXPECT_EQ(prompter.boxes[1].caption, CString("ImageView"));
    EXPECT_EQ(document->GetImageViewSets().size(), 1u);
    EXPECT_TRUE(bar->GetViewSetId().IsEmpty());
    EXPECT_EQ(bar->GetViewList().GetItemText(Variant(CString())), ImagesString(kDefaultViewSet));

    ImageViewRequestEvent request;
    document->RaiseEvent(std::move(request));
    // std::move is only a cast, so `request` can still be read after the call for the view set now
    // in use.
    EXPECT_TRUE(request.viewSetId.IsEmpty());
}

TEST_F(CorrectBarTest, KeysAreOfferedFirstThenMoveTheFocus)
{
    // A widget reports hasFocus only in the active window, so the frame has to be shown and
    // activated before focus can be checked.
    frame->show();
    QApplication::setActiveWindow(frame.get());
    // Stands in for another part of the program that may claim a key. It counts the MessageEvents
    // raised on the document and marks each as handled or not, according to `take`.
    class Taker : public EventSink {
    public:
        int OnEvent(EventSource *, Event &event) override
        {
            if (auto *message = dynamic_cast<MessageEvent *>(&event)) {
                ++offered;
                message->handled = take;
            }
            return 0;
        }
        int offered = 0;
        bool take = true;
    } taker;
    document->Attach(&taker);
    view->SelectImage(images[0]);
    ui::Msg key;
    key.hwnd = &bar->GetEdit(CImageCorrectDlg::IDC_SIZE);
    key.message = WM_KEYDOWN;
    key.wParam = 'C';
    // The key counts as used because the sink took it, so the focus stays where it was. With
    // `take` off, the same key moves the focus to the contrast edit.
    EXPECT_TRUE(bar->PreTranslateMessage(key));
    EXPECT_EQ(taker.offered, 1);
    EXPECT_FALSE(bar->GetEdit(CImageCorrectDlg::IDC_CONTRAST).hasFocus());
    taker.take = false;
    EXPECT_TRUE(bar->PreTranslateMessage(key));
    EXPECT_TRUE(bar->GetEdit(CImageCorrectDlg::IDC_CONTRAST).hasFocus());
    key.wParam = '5';
    // A digit has to reach the edit as input, so the bar does not use it up.
    EXPECT_FALSE(bar->PreTranslateMessage(key));
    // With Ctrl the letter is the program's key (Ctrl+S saves): the bar passes it on.
    key.wParam = 'S';
    gridtest::holdKeys(Qt::ControlModifier);
    EXPECT_FALSE(bar->PreTranslateMessage(key));
    // Released straight away so that the held Ctrl does not affect the steps and tests that
    // follow.
    gridtest::holdKeys({});
    EXPECT_TRUE(bar->GetEdit(CImageCorrectDlg::IDC_CONTRAST).hasFocus());
    command(32800);
    EXPECT_TRUE(bar->GetEdit(CImageCorrectDlg::IDC_SIZE).hasFocus());
    // The sink is a local object, so it must be detached before the test ends and it is destroyed.
    document->Detach(&taker);
}

} // namespace

namespace {

// The bar docked at the left of a frame whose centre is the images view, as the images mode shows it.
class CorrectionScreenshots : public CorrectBarTest {
protected:
    // Skips before anything is built, so `frame` and `bar` stay null, and both TearDown functions
    // check for that.
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R ImagesCorrectionUnderXvfb";
        CorrectBarTest::SetUp();
        frame->setCentralWidget(view.get());
        frame->resize(900, 600);
        frame->setWindowTitle("Images");
        frame->show();
        // A window that is not yet exposed may not have been painted, so the shots wait for it.
        ASSERT_TRUE(uitest::WaitExposed(frame.get()));
    }
    void TearDown() override
    {
        // setCentralWidget gave the frame ownership of the view, which the fixture owns too.
        // Taking it back before the frame is destroyed keeps the view from being deleted twice.
        if (frame)
            frame->takeCentralWidget();
        CorrectBarTest::TearDown();
    }

    // The folder comes from the environment. mkpath creates missing parent folders and also
    // succeeds when the folder already exists.
    void shoot(const char *name)
    {
        const QString folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        QDir().mkpath(folder);
        uitest::ExpectWindowShot(*frame, folder + "/" + name);
    }
};

TEST_F(CorrectionScreenshots, OneImageAndSeveral)
{
    setIntensity(images[0], 12);
    // Appears in the bar as +8, by the factor of minus five.
    document->SetImageRotation(images[0], -40);
    setScale(images[0], 0.85);
    view->SelectImage(images[0]);
    EXPECT_EQ(shown(CImageCorrectDlg::IDC_INTENSITY), "+12");
    shoot("correction-bar-one-image.png");

    selectFirstTwo();
    // The same image is still selected, yet its +12 is no longer shown, because the edits now hold
    // the common change for both images.
    EXPECT_EQ(shown(CImageCorrectDlg::IDC_INTENSITY), "0");
    shoot("correction-bar-several-images.png");
}

} // namespace
