// The chroma-key bar and its pages with the real images view over a job of green-screen pictures:
// the selection rules, applying and resetting, the events it answers, the spill mode, and the
// fine-tune, auto-compute and spill-colour pages.
#include "tests/images/chromakey/keyertest.h"

#include "controls/widgets/flatbutton.h"
#include "images/chromakey/keyercolours.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

namespace {

using namespace keyertest;

// Drives the chroma-key bar of a real images view with commands, clicks and slider moves, then
// checks what reaches the document, the tool state, the options and the recorded events. A typical
// test builds the view with keyerView, writes keys to images, selects some of them and acts on
// bar() or one of its pages. Comparing the keys of the whole job before and after a command shows
// that it wrote nothing. The tool state and two settings are global, so the base fixture resets
// them around each test. The last test passes profile texts straight through a keyer.
class KeyerBar : public KeyerTest {
protected:
    // The key of each image.
    std::vector<ChromaKeyParameters> keys()
    {
        std::vector<ChromaKeyParameters> all;
        for (const CString &id : document->GetImages(-1))
            all.push_back(document->GetImageChromaKey(id));
        return all;
    }
    static bool same(const std::vector<ChromaKeyParameters> &a, const std::vector<ChromaKeyParameters> &b)
    {
        // A differing count is a mismatch, and the early return also keeps the loop below from
        // reading past the end of b.
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (!SameChromaKey(a[i], b[i]))
                return false;
        return true;
    }
    // The checked commands of menu 780.
    std::vector<UINT> spillChecks()
    {
        // The list follows the order of the menu's actions, so callers compare order as well as
        // content; with nothing checked it is empty.
        std::vector<UINT> checked;
        for (QAction *action : bar().GetSpillMenu()->actions())
            if (action->isChecked())
                checked.push_back(action->data().toUInt());
        return checked;
    }
};

TEST_F(KeyerBar, SeveralSelectedWriteNothingAndNextOnlyMovesTheSelection)
{
    keyerView(3);
    const std::string profile = autoProfile();
    // Only the first of the two selected images gets a key, so a copy to any other image would
    // show up as a difference in keys().
    document->SetImageChromaKey(ids[0], profileKey(profile));
    document->CloseUndoStep();
    view->SelectImages({ids[0], ids[1]});
    ASSERT_EQ(bar().GetSelection(), 2);
    const auto before = keys();
    // The settings for new images live outside the document, so keys() would not notice a write
    // there and they are compared separately.
    const ChromaKeyParameters newBefore = GetNewImageSettings().ChromaKey;
    for (UINT id : {CImageKeyerDlg::ID_APPLY_ALL, CImageKeyerDlg::ID_APPLY_REST, CImageKeyerDlg::ID_APPLY_NEW}) {
        command(id);
        EXPECT_TRUE(same(keys(), before)) << id;
        EXPECT_TRUE(SameChromaKey(GetNewImageSettings().ChromaKey, newBefore)) << id;
    }
    command(CImageKeyerDlg::ID_APPLY_NEXT);
    EXPECT_TRUE(same(keys(), before));
    // From the pair ids[0] and ids[1] the selection becomes ids[1] alone, so the bar's count falls
    // from 2 to 1.
    EXPECT_EQ(view->GetSelectedIds(), IdList{ids[1]});
    EXPECT_EQ(bar().GetSelection(), 1);
}

TEST_F(KeyerBar, OneSelectedAppliesItsKeyAsOneUndoStepSkippingMissingImages)
{
    keyerView(3);
    // An empty ImageSource gives an image that the document reports as missing; RefreshList
    // follows because the image was added to the document after the view was built.
    const CString blank = document->InsertImage(-1, -1, ImageSource());
    view->RefreshList();
    ASSERT_TRUE(document->IsImageMissing(blank));
    const ChromaKeyParameters key = profileKey(autoProfile());
    document->SetImageChromaKey(ids[1], key);
    // Ends the setup step here, so that the Undo in the loop takes back only the apply and leaves
    // the key of ids[1] in place.
    document->CloseUndoStep();
    view->SelectImage(ids[1]);
    ASSERT_EQ(bar().GetSelection(), 1);

    struct Case {
        UINT command;
        // Whether each image holds the key after the command; ids[1] is true in each row because
        // the key comes from it.
        std::vector<bool> keyed; // ids[0..2], blank
        IdList selectedAfter;
    };
    // REST writes to the images after the selected one, ALL also to the one before it. With a
    // single real image after ids[1], NEXT writes the same keys as REST here and differs only in
    // moving the selection to ids[2]. The blank image gets no key in any row.
    const Case cases[] = {
        {CImageKeyerDlg::ID_APPLY_REST, {false, true, true, false}, {ids[1]}},
        {CImageKeyerDlg::ID_APPLY_ALL, {true, true, true, false}, {ids[1]}},
        {CImageKeyerDlg::ID_APPLY_NEXT, {false, true, true, false}, {ids[2]}},
    };
    for (const Case &c : cases) {
        // Each case starts from ids[1] again, whatever the command and the undo before it did to
        // the selection.
        view->SelectImage(ids[1]);
        command(c.command);
        const IdList all{ids[0], ids[1], ids[2], blank};
        for (int i = 0; i < all.size(); ++i)
            EXPECT_EQ(SameChromaKey(document->GetImageChromaKey(all[i]), key), bool(c.keyed[size_t(i)]))
                << c.command << " image " << i;
        EXPECT_EQ(view->GetSelectedIds(), c.selectedAfter) << c.command;
        // One step undoes the whole apply.
        ASSERT_TRUE(document->CanUndo());
        // If the apply were split into one step per image, the ALL case would leave one of ids[0]
        // and ids[2] still keyed after this single undo.
        document->Undo();
        EXPECT_TRUE(SameChromaKey(document->GetImageChromaKey(ids[0]), ChromaKeyParameters())) << c.command;
        EXPECT_TRUE(SameChromaKey(document->GetImageChromaKey(ids[2]), ChromaKeyParameters())) << c.command;
        EXPECT_TRUE(SameChromaKey(document->GetImageChromaKey(ids[1]), key)) << c.command;
    }

    // The NEXT case moved the selection to ids[2], so the image that holds the key is selected
    // again before it is copied to the new-image settings.
    view->SelectImage(ids[1]);
    command(CImageKeyerDlg::ID_APPLY_NEW);
    EXPECT_TRUE(SameChromaKey(GetNewImageSettings().ChromaKey, key));

    // One missing image selected is no selection.
    view->SelectImage(blank);
    EXPECT_EQ(bar().GetSelection(), 0);
}

TEST_F(KeyerBar, ResetAsksFirstWithSeveralAndSkipsMissingImages)
{
    keyerView(2);
    const CString blank = document->InsertImage(-1, -1, ImageSource());
    view->RefreshList();
    const ChromaKeyParameters key = profileKey(autoProfile());
    for (const CString &id : {ids[0], ids[1]})
        document->SetImageChromaKey(id, key);
    document->CloseUndoStep();

    // Nothing selected: nothing asked, nothing written.
    view->SelectImages({});
    command(CImageKeyerDlg::IDC_RESET);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_TRUE(SameChromaKey(document->GetImageChromaKey(ids[0]), key));

    view->SelectImages({ids[0], ids[1], blank});
    // Three images are selected, but the missing one is not counted; the remaining 2 are still
    // several, so the reset below has to ask.
    ASSERT_EQ(bar().GetSelection(), 2);
    prompter.answers = {IDNO};
    command(CImageKeyerDlg::IDC_RESET);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString("Are you sure you want to reset the chroma key for the selected images?"));
    EXPECT_EQ(prompter.boxes[0].flags, UINT(MB_YESNO | MB_ICONQUESTION));
    // Answering No must leave the keys as they were, so the first image still holds its key.
    EXPECT_TRUE(SameChromaKey(document->GetImageChromaKey(ids[0]), key));

    // Drops the changes recorded during the setup, so the list compared below holds just what the
    // confirmed reset wrote.
    events.keyChanges.clear();
    prompter.answers = {IDYES};
    command(CImageKeyerDlg::IDC_RESET);
    EXPECT_TRUE(SameChromaKey(document->GetImageChromaKey(ids[0]), ChromaKeyParameters()));
    EXPECT_TRUE(SameChromaKey(document->GetImageChromaKey(ids[1]), ChromaKeyParameters()));
    // One change event for each reset image, in job order, and none for the blank image.
    EXPECT_EQ(events.keyChanges, (std::vector<CString>{ids[0], ids[1]}));

    // One image: no question.
    document->SetImageChromaKey(ids[0], key);
    view->SelectImage(ids[0]);
    command(CImageKeyerDlg::IDC_RESET);
    // The count stays at the 2 questions asked for the pair, so this reset went through without a
    // third.
    EXPECT_EQ(prompter.boxes.size(), 2u);
    EXPECT_TRUE(SameChromaKey(document->GetImageChromaKey(ids[0]), ChromaKeyParameters()));
}

TEST_F(KeyerBar, TheFineTunePageTakesAProfileOnlyWhenItIsAnActiveProfileKey)
{
    keyerView(1);
    const std::string profile = autoProfile();
    struct Case {
        LONG method;
        bool on;
        bool shown;
    };
    // Each row stores the same profile text in the key, so an empty base profile means that the
    // page turned the key down, not that there was nothing to load.
    const Case cases[] = {{1, true, true}, {1, false, false}, {0, true, false}, {0, false, false}};
    for (const Case &c : cases) {
        ChromaKeyParameters key = profileKey(profile, c.on);
        key.Method = c.method;
        document->SetImageChromaKey(ids[0], key);
        // Clearing the selection first makes the next call a real change, so the page loads the
        // key by way of the selection and not just through the change event of the write above.
        view->SelectImages({});
        view->SelectImage(ids[0]);
        ASSERT_EQ(bar().GetSelection(), 1);
        EXPECT_EQ(bar().GetFineTune().GetBaseProfile(), c.shown ? profile : std::string())
            << c.method << " " << c.on;
        // Loading a key leaves the page without a sample, whether or not it took the profile.
        EXPECT_EQ(bar().GetFineTune().GetSample(), CImageKeyerDlg::FineTune::kNoSample);
    }
}

TEST_F(KeyerBar, SamplesGoToTheFineTuneAndSpillPagesByTool)
{
    keyerView(1);
    document->SetImageChromaKey(ids[0], profileKey(autoProfile()));
    view->SelectImage(ids[0]);
    // One element by two, both counted from 0. The data is written between SafeArrayAccessData and
    // SafeArrayUnaccessData, which lock and unlock the array.
    SAFEARRAYBOUND bounds[2] = {{1, 0}, {2, 0}};
    Variant array;
    array.vt = VT_ARRAY | VT_I4;
    array.parray = SafeArrayCreate(VT_I4, 2, bounds);
    void *data = nullptr;
    SafeArrayAccessData(array.parray, &data);
    static_cast<uint32_t *>(data)[0] = RGB(40, 170, 60);
    static_cast<uint32_t *>(data)[1] = RGB(60, 170, 40);
    SafeArrayUnaccessData(array.parray);
    struct Case {
        const char *name;
        Variant sample;
        COLORREF colour; // -1: none
    };
    // The array row averages its two colours channel by channel: red (40 + 60) / 2 = 50, green
    // 170, blue (60 + 40) / 2 = 50. A text and a double stand for no colour.
    const Case cases[] = {
        {"integer", Variant(int32_t(RGB(10, 20, 30))), RGB(10, 20, 30)},
        {"array", array, RGB(50, 170, 50)},
        {"text", Variant(CString("no colour")), COLORREF(-1)},
        {"double", Variant(0.5), COLORREF(-1)},
    };
    for (const Case &c : cases) {
        // The current tool decides which page takes the sample, so it is set before the event is
        // raised; the same sample is sent again below with the spill tool.
        view->SetKeyerOperation(keyer::OpFineTune);
        document->RaiseEvent(KeyerSendSample(&c.sample));
        // A sample that is no colour reads back as -1, so the colour of the case before does not
        // linger on the page.
        EXPECT_EQ(bar().GetFineTune().GetSample(), LONG(c.colour)) << c.name;

        view->SetKeyerOperation(keyer::OpPickSpill);
        // Cleared after the tool switch, so that the count below covers only what the sample
        // itself raises.
        events.spillColours.clear();
        document->RaiseEvent(KeyerSendSample(&c.sample));
        // The spill page has no empty state here: without a usable colour it shows white.
        const COLORREF shown = c.colour == COLORREF(-1) ? RGB(255, 255, 255) : c.colour;
        const keyer::Hsv hsv = keyer::RgbToHsv(shown);
        CImageKeyerDlg::SpillSuppressColor &page = bar().GetSpillPage();
        EXPECT_EQ(page.GetHue(), hsv.Hue) << c.name;
        EXPECT_FLOAT_EQ(page.GetSaturation(), float(hsv.Saturation)) << c.name;
        EXPECT_FLOAT_EQ(page.GetIntensity(), float(hsv.Value)) << c.name;
        ASSERT_EQ(events.spillColours.size(), 1u) << c.name;
        // The second member is the apply flag: 0 for a sample that is only shown, 1 when the
        // page's Apply button raises the event.
        EXPECT_EQ(events.spillColours[0].second, 0);
        view->SetKeyerOperation(keyer::OpNone);
    }
}

TEST_F(KeyerBar, SpillModesOfTheSelectionCheckMenu780)
{
    keyerView(3);
    const std::string profile = autoProfile();
    document->SetImageChromaKey(ids[0], profileKey(withSpill(profile, CHROMA_SPILL_SOLID)));
    document->SetImageChromaKey(ids[1], profileKey(withSpill(profile, CHROMA_SPILL_SOLID)));
    document->SetImageChromaKey(ids[2], profileKey(withSpill(profile, CHROMA_SPILL_DEFOCUS)));
    struct Case {
        IdList selection;
        int mode;
        std::vector<UINT> checked;
    };
    // Images that agree give their common mode and one checked command. Solid mixed with defocus
    // gives -1 and no check, the same as an empty selection.
    const Case cases[] = {
        {{ids[0]}, CHROMA_SPILL_SOLID, {CImageKeyerDlg::ID_SPILL_SOLID}},
        {{ids[2]}, CHROMA_SPILL_DEFOCUS, {CImageKeyerDlg::ID_SPILL_DEFOCUS}},
        {{ids[0], ids[1]}, CHROMA_SPILL_SOLID, {CImageKeyerDlg::ID_SPILL_SOLID}},
        {{ids[0], ids[1], ids[2]}, -1, {}},
        {{}, -1, {}},
    };
    for (const Case &c : cases) {
        view->SelectImages({});
        view->SelectImages(c.selection);
        EXPECT_EQ(bar().GetSpillMode(), c.mode) << c.selection.size();
        EXPECT_EQ(spillChecks(), c.checked) << c.selection.size();
    }
}

TEST_F(KeyerBar, ChangeEventsReloadOnlyTheSelectedImageAndNotWhileTheBarWrites)
{
    keyerView(2);
    const std::string first = autoProfile();
    // The shifted background gives a second profile; were it equal to the first, the checks below
    // could not tell a reload from no reload.
    const std::string second = autoProfile(0.3);
    ASSERT_NE(first, second);
    document->SetImageChromaKey(ids[0], profileKey(first));
    view->SelectImage(ids[0]);
    view->SetKeyerOperation(keyer::OpFineTune);
    CImageKeyerDlg::FineTune &page = bar().GetFineTune();
    // The sliders need a sample to work on, so it is set before the move. The move makes the page
    // modified, and that flag is the witness below, since a reload would clear it.
    page.SetSample(LONG(RGB(60, 150, 70)));
    page.GetSlider(CImageKeyerDlg::FineTune::IDC_MIDDLE).setValue(5000);
    ASSERT_TRUE(page.IsModified());

    // Another image's change leaves the page alone.
    document->SetImageChromaKey(ids[1], profileKey(second));
    EXPECT_EQ(page.GetBaseProfile(), first);
    EXPECT_TRUE(page.IsModified());
    // The bar's own writes are ignored too.
    command(CImageKeyerDlg::ID_APPLY_ALL);
    EXPECT_TRUE(page.IsModified());
    // The bar copied the key stored in ids[0], not the pending slider change: ids[1] goes from the
    // second profile back to the first.
    EXPECT_TRUE(SameChromaKey(document->GetImageChromaKey(ids[1]), profileKey(first)));
    // The selected image's change from elsewhere reloads it.
    document->SetImageChromaKey(ids[0], profileKey(second));
    // A change from outside wins over the pending edit: the page takes the new base profile and
    // the slider change is dropped.
    EXPECT_EQ(page.GetBaseProfile(), second);
    EXPECT_FALSE(page.IsModified());
}

TEST_F(KeyerBar, ButtonsAndPagesFollowTheViewModeAndTool)
{
    keyerView(1);
    struct Case {
        int operation;
        bool autoCompute, fineTune, spill;
    };
    // Each of the first three tools shows one page and hides the other two. OpCleanBackground has
    // no page, and then the separator is hidden as well.
    const Case cases[] = {{keyer::OpAutoCompute, true, false, false},
                          {keyer::OpFineTune, false, true, false},
                          {keyer::OpPickSpill, false, false, true},
                          {keyer::OpCleanBackground, false, false, false}};
    for (const Case &c : cases) {
        view->SetKeyerOperation(c.operation);
        // isVisibleTo tells whether the page would show if the bar were shown, so the result does
        // not depend on the bar being on screen.
        EXPECT_EQ(bar().GetAutoCompute().isVisibleTo(&bar()), c.autoCompute) << c.operation;
        EXPECT_EQ(bar().GetFineTune().isVisibleTo(&bar()), c.fineTune) << c.operation;
        EXPECT_EQ(bar().GetSpillPage().isVisibleTo(&bar()), c.spill) << c.operation;
        EXPECT_EQ(bar().GetDlgItem(CImageKeyerDlg::IDC_SEPARATOR)->isVisibleTo(&bar()),
                  c.autoCompute || c.fineTune || c.spill);
        // The operations are walked as consecutive numbers; where ToolButton gives 0 the operation
        // has no button in the bar and is passed over.
        for (int op = keyer::OpAutoCompute; op <= keyer::OpGarbageArea; ++op) {
            if (const UINT button = CImageKeyerDlg::ToolButton(op)) {
                EXPECT_EQ(bar().GetButton(button)->isChecked(), op == c.operation) << op;
            }
        }
    }
    // A tool button is the view's command; the view mode buttons likewise.
    bar().GetButton(35328)->click();
    EXPECT_EQ(keyer::GetToolState().Operation, keyer::OpCleanBackground);
    bar().GetButton(CImageKeyerDlg::ID_VIEW_MATTE)->click();
    EXPECT_EQ(keyer::GetToolState().ViewMode, keyer::ViewMatte);
    EXPECT_TRUE(bar().GetButton(CImageKeyerDlg::ID_VIEW_MATTE)->isChecked());
    // The view modes exclude one another, so checking matte must leave unkeyed unchecked.
    EXPECT_FALSE(bar().GetButton(CImageKeyerDlg::ID_VIEW_UNKEYED)->isChecked());
    // Clicking the current tool again leaves it checked.
    bar().GetButton(35328)->click();
    EXPECT_TRUE(bar().GetButton(35328)->isChecked());
}

// ---- Pages ----

// Each page of the bar holds its controls whole, and each button its text: the auto-compute page's
// "Apply" once reached past the page's edge and showed as "App".
TEST_F(KeyerBar, PagesHoldTheirControlsAndButtonsTheirText)
{
    keyerView(1);
    for (QWidget *page :
         std::initializer_list<QWidget *>{&bar().GetAutoCompute(), &bar().GetFineTune(), &bar().GetSpillPage()}) {
        // Direct children only: a widget's geometry is relative to its parent, so the inner parts
        // of a compound control would be measured against the wrong rectangle.
        for (QWidget *control : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            SCOPED_TRACE(page->metaObject()->className() + (" " + control->objectName().toStdString()));
            EXPECT_TRUE(page->rect().contains(control->geometry()))
                << control->geometry().right() << " past " << page->rect().right();
            if (auto *button = qobject_cast<QPushButton *>(control)) {
                // The text needs its own width plus a frame on both sides: with a frame of 2, a
                // text 40 pixels wide needs a button of at least 44.
                const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
                EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 2 * frame, button->width())
                    << button->text().toStdString();
            }
        }
    }
}

TEST_F(KeyerBar, AutoComputeRaisesForegroundBeforeBackgroundInHundredths)
{
    keyerView(1);
    view->SetKeyerOperation(keyer::OpAutoCompute);
    CImageKeyerDlg::AutoCompute &page = bar().GetAutoCompute();
    // Cleared after the tool is chosen, so that only the edits below are counted.
    events.autoCompute.clear();
    page.GetEdit(CImageKeyerDlg::AutoCompute::IDC_BACKGROUND).SetValue(20, true);
    page.GetEdit(CImageKeyerDlg::AutoCompute::IDC_FOREGROUND).SetValue(-30, true);
    // Each edit raises one event that carries both values, so the second event is the one to hold
    // both: -30 becomes -0.3 and 20 becomes 0.2.
    ASSERT_EQ(events.autoCompute.size(), 2u);
    EXPECT_FLOAT_EQ(events.autoCompute[1].foreground, -0.3f);
    EXPECT_FLOAT_EQ(events.autoCompute[1].background, 0.2f);
    EXPECT_EQ(events.autoCompute[1].apply, 0);
    static_cast<QAbstractButton *>(page.GetDlgItem(CImageKeyerDlg::AutoCompute::IDC_APPLY))->click();
    ASSERT_EQ(events.autoCompute.size(), 3u);
    // Apply raises the same kind of event once more, now with the flag at 1 where the edits sent
    // 0.
    EXPECT_EQ(events.autoCompute[2].apply, 1);
    // Choosing the tool again clears both.
    view->SetKeyerOperation(keyer::OpNone);
    view->SetKeyerOperation(keyer::OpAutoCompute);
    EXPECT_EQ(page.GetBackground(), 0);
    EXPECT_EQ(page.GetForeground(), 0);
}

TEST_F(KeyerBar, FineTuneSlidersReturnToZeroAndResetRestoresTheImageProfile)
{
    keyerView(1);
    const std::string profile = autoProfile();
    document->SetImageChromaKey(ids[0], profileKey(profile));
    view->SelectImage(ids[0]);
    view->SetKeyerOperation(keyer::OpFineTune);
    CImageKeyerDlg::FineTune &page = bar().GetFineTune();
    QWidget *apply = page.GetDlgItem(CImageKeyerDlg::FineTune::IDC_APPLY);
    QWidget *reset = page.GetDlgItem(CImageKeyerDlg::FineTune::IDC_RESET);
    QSlider &outer = page.GetSlider(CImageKeyerDlg::FineTune::IDC_OUTER);

    // No sample: nothing to tune, the swatch shows the button face.
    EXPECT_FALSE(outer.isEnabled());
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_FALSE(reset->isEnabled());
    EXPECT_FALSE(page.GetSwatch().Valid);
    const QImage face = page.GetSwatchCtl().grab().toImage();
    EXPECT_EQ(face.pixel(face.width() / 2, face.height() / 2),
              ColorRefToQColor(GetSysColor(COLOR_BTNFACE)).rgb());

    page.SetSample(LONG(RGB(70, 160, 80)));
    EXPECT_TRUE(outer.isEnabled());
    // A sample frees the slider, but Apply and Reset wait until the working profile differs from
    // the image's own.
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_TRUE(page.GetSwatch().Valid);

    // Dragging previews a moved profile; letting go keeps it and puts the slider back.
    events.tmpKeyer.clear();
    // While the slider is held down, setSliderPosition emits sliderMoved as a user's drag does, so
    // the page sees a drag and, at setSliderDown(false), a release.
    outer.setSliderDown(true);
    outer.setSliderPosition(8000);
    ASSERT_FALSE(events.tmpKeyer.empty());
    // Kept as the reference for position 8000; the later drags, the working profile and the
    // applied key are all compared with it.
    const std::string tracked = events.tmpKeyer.back().first;
    EXPECT_NE(tracked, profile);
    EXPECT_EQ(events.tmpKeyer.back().second, 0);
    // Each step tunes the working profile afresh: back at the same place, the same profile.
    outer.setSliderPosition(3000);
    EXPECT_NE(events.tmpKeyer.back().first, tracked);
    // If each step built on the one before, 8000 reached by way of 3000 would give another profile
    // than 8000 reached directly.
    outer.setSliderPosition(8000);
    EXPECT_EQ(events.tmpKeyer.back().first, tracked);
    outer.setSliderDown(false);
    EXPECT_EQ(outer.value(), 0);
    EXPECT_TRUE(page.IsModified());
    // The move now sits in the working profile, which is why it equals the last preview although
    // the slider reads 0 again.
    EXPECT_EQ(page.GetWorkingProfile(), tracked);
    EXPECT_TRUE(apply->isEnabled());
    EXPECT_TRUE(reset->isEnabled());

    // Reset (or Escape) goes back to the image's own profile.
    static_cast<QAbstractButton *>(reset)->click();
    EXPECT_EQ(page.GetWorkingProfile(), profile);
    EXPECT_FALSE(page.IsModified());
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_FALSE(reset->isEnabled());

    // Apply writes the working profile to the selected image.
    outer.setSliderDown(true);
    outer.setSliderPosition(8000);
    outer.setSliderDown(false);
    // The same drag after Reset gives the same profile as the first time, so nothing of the
    // earlier drag was left behind.
    EXPECT_EQ(page.GetWorkingProfile(), tracked);
    events.tmpKeyer.clear();
    static_cast<QAbstractButton *>(apply)->click();
    ASSERT_FALSE(events.tmpKeyer.empty());
    // Only the first event is compared: it must be the apply itself, flag 1 with the working
    // profile, whatever the write to the image raises after it.
    EXPECT_EQ(events.tmpKeyer[0], std::make_pair(tracked, BYTE(1)));
    EXPECT_EQ(document->GetImageChromaKey(ids[0]).Profile, tracked);
    // The image's new profile is then the one the page starts from.
    EXPECT_EQ(page.GetBaseProfile(), tracked);
}

TEST_F(KeyerBar, SwatchCellsShowTheKeyedColourOverDarkAndLight)
{
    keyerView(1);
    document->SetImageChromaKey(ids[0], profileKey(autoProfile()));
    view->SelectImage(ids[0]);
    view->SetKeyerOperation(keyer::OpFineTune);
    CImageKeyerDlg::FineTune &page = bar().GetFineTune();
    // A colour at the edge of the key is partly transparent.
    for (const COLORREF sample : {RGB(90, 150, 80), RGB(200, 60, 30), RGB(40, 170, 60)}) {
        page.SetSample(LONG(sample));
        const CImageKeyerDlg::FineTune::Swatch swatch = page.GetSwatch();
        ASSERT_TRUE(swatch.Valid);
        const QImage drawn = page.GetSwatchCtl().grab().toImage();
        const int w = drawn.width(), h = drawn.height();
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 5; ++column) {
                // The centre of a cell inside a border of one pixel: with w = 52, column 0 gives 1
                // * 50 / 10 + 1 = 6 and column 4 gives 9 * 50 / 10 + 1 = 46.
                const int x = (2 * column + 1) * (w - 2) / 10 + 1;
                const int y = (2 * row + 1) * (h - 2) / 10 + 1;
                // The cells form a checkerboard that starts dark in the top left corner: grey 64
                // where column plus row is even, white where it is odd.
                const int back = (column + row) % 2 == 0 ? 64 : 255;
                // Blends one channel over the cell: 200 at alpha 0.5 gives 132 over 64 and 227
                // over 255, cut from 227.5. The pixels are compared exactly, so the drawing has to
                // truncate as well.
                const auto mix = [&](int c) { return int(c * swatch.Alpha + back * (1 - swatch.Alpha)); };
                const QRgb expected =
                    qRgb(mix(GetRValue(swatch.Colour)), mix(GetGValue(swatch.Colour)), mix(GetBValue(swatch.Colour)));
                EXPECT_EQ(drawn.pixel(x, y), expected) << column << "," << row;
            }
    }
}

TEST_F(KeyerBar, SpillStripsDrawPlainGreyForAGreyColourAndApplyKeepsTheColour)
{
    keyerView(1);
    view->SetKeyerOperation(keyer::OpPickSpill);
    CImageKeyerDlg::SpillSuppressColor &page = bar().GetSpillPage();
    // Three equal channels have no hue, so hue and saturation both read 0 and the strip has no
    // tint to show.
    page.SetColour(RGB(128, 128, 128));
    EXPECT_EQ(page.GetHue(), 0);
    EXPECT_FLOAT_EQ(page.GetSaturation(), 0);
    const QImage strip = page.GetSaturationCtl().grab().toImage();
    const int y = strip.height() / 2;
    // Leaves out both ends of the strip: half the low word of the base units plus 2 pixels, so a
    // unit of 8 gives an inset of 6.
    const int inset = int(ui::GetDialogBaseUnits() & 0xFFFF) / 2 + 2;
    std::set<QRgb> colours;
    for (int x = inset; x < strip.width() - inset; ++x)
        colours.insert(strip.pixel(x, y));
    // The thumb's edges are the only other colours on the row.
    colours.erase(ColorRefToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)).rgb());
    colours.erase(ColorRefToQColor(GetSysColor(COLOR_BTNSHADOW)).rgb());
    // One colour left means that the rest of the row is a single grey; a tinted or graded strip
    // would leave more entries in the set.
    EXPECT_EQ(colours, (std::set<QRgb>{qRgb(128, 128, 128)}));

    page.SetColour(RGB(200, 60, 30));
    events.spillColours.clear();
    static_cast<QAbstractButton *>(page.GetDlgItem(CImageKeyerDlg::SpillSuppressColor::IDC_APPLY))->click();
    ASSERT_EQ(events.spillColours.size(), 1u);
    EXPECT_EQ(events.spillColours[0].second, 1);
    // Apply also stores the colour in the options, which outlive the test; the fixture saves this
    // option in SetUp and puts it back in TearDown.
    EXPECT_EQ(GetOptions().KeyerSpillSuppressColor, events.spillColours[0].first);
    // The way to hue, saturation and value and back may shift a channel, so the event is compared
    // with the round trip and not with the colour that was set.
    const keyer::Hsv hsv = keyer::RgbToHsv(RGB(200, 60, 30));
    // The page keeps saturation and intensity as floats.
    EXPECT_EQ(events.spillColours[0].first, keyer::HsvToRgb(hsv.Hue, float(hsv.Saturation), float(hsv.Value)));
}

} // namespace

TEST_F(KeyerBar, ProfileTextsPassToAndFromTheKeyerAsLatin1)
{
    const ComPtr<IChromaKeyerTuning> keyer = keyer::CreateKeyer();
    const std::string ours = autoProfile();
    struct Case {
        const char *name;
        std::string put;
        std::string taken;
    };
    // The explicit length of 14 keeps the NUL inside the string: 6 letters, the NUL and the 7
    // characters of ";tol=12". Without it the text would already end at the NUL before reaching
    // PutProfile.
    const Case cases[] = {
        {"ours, canonical", ours, ours},
        {"another keyer's, Latin-1", "Pro\xE9Key;tol=12", "Pro\xE9Key;tol=12"},
        {"up to a NUL", std::string("ProKey\0;tol=12", 14), "ProKey"},
        {"empty", std::string(), std::string()},
    };
    // One keyer serves all the rows, so each text must replace the one before; the empty row shows
    // that "ProKey" does not stay behind.
    for (const Case &c : cases) {
        keyer::PutProfile(keyer.get(), c.put);
        EXPECT_EQ(keyer::TakeProfile(keyer.get()), c.taken) << c.name;
    }
    // Units Latin-1 lacks come back as '?', and a leading byte-order mark is dropped.
    const Bstr wide(u"\uFEFFKey\u20AC;tol=12");
    // Goes to SetProfile directly, because the byte string PutProfile takes could not carry these
    // wide units. S_FALSE is still a success code, and the text is kept, as the next check shows.
    ASSERT_EQ(keyer->SetProfile(wide.get()), S_FALSE);
    EXPECT_EQ(keyer::TakeProfile(keyer.get()), "Key?;tol=12");
}
