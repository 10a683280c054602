// The images view's chroma-key tool over a job of green-screen pictures: view modes by the right
// button, copy and paste by click, continuous samples repeated on the window layer's clock, preview
// zoom limits, marquees, undo and redo through the document, and keyed cells in the four view modes.
#include "tests/images/chromakey/keyertest.h"

#include "foundation/graphics/fitsize.h"
#include "images/chromakey/keyermenus.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/window/menus.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

namespace {

using namespace keyertest;

// Drives the view as a user would: points are given as fractions of a picture and turned into
// viewport positions, and mouse events go to the viewport that holds the cells. Changes are then
// read back from the document, the view or the counters in events.
class KeyerTool : public KeyerTest {
protected:
    QWidget *grid() { return view->GetList().viewport(); }
    CRect cellRect(int position) { return view->GetList().GetCellRect(position); }
    // Uses one number both as the cell's position and as the index into ids, so it holds only
    // while the cells show the pictures in the order of ids, starting with the first.
    QRect preview(int position) { return view->PreviewRect(ids[position], cellRect(position)); }
    QPoint inPreview(int position, double fx, double fy)
    {
        const QRect p = preview(position);
        // Fractions are cut to whole pixels: in a picture 333 wide, 0.2 gives 66 and not 66.6.
        // Tests that need exact results must work from the returned point.
        return QPoint(p.left() + int(p.width() * fx), p.top() + int(p.height() * fy));
    }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // sendEvent runs the handlers before it returns, so a test can check the outcome on its
        // next line.
        QMouseEvent event(type, at, grid()->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(grid(), &event);
    }
    void press(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
    }
    void move(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
    }
    void release(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The released button is named as the cause but is no longer among the held buttons, as Qt
        // reports it.
        mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
    }
    void click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(at, modifiers);
        release(at, modifiers);
    }
    void rightClick(QPoint at, Qt::KeyboardModifiers modifiers)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton, modifiers);
        mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton, modifiers);
    }
    // Alt as the window system reports it (the view asks the key state, not the event).
    void holdAlt(bool down)
    {
        // Each press needs its release, or Alt stays down for the clicks that follow.
        if (down)
            QTest::keyPress(view->windowHandle(), Qt::Key_Alt, Qt::AltModifier);
        else
            QTest::keyRelease(view->windowHandle(), Qt::Key_Alt, Qt::NoModifier);
    }
    bool run(UINT id) { return ui::ExecuteCommand(*view, id); }
};

TEST_F(KeyerTool, RightClicksChooseTheViewModeAndASecondClickGoesBack)
{
    keyerView(1);
    const QPoint at = inPreview(0, 0.5, 0.5);
    struct Step {
        Qt::KeyboardModifiers modifiers;
        int mode;
    };
    // Each row starts from the mode the row above left. Shift asks for 3, Ctrl for 1, both
    // together for 2 and no modifier for 0, while asking for the mode already shown returns to the
    // one before it. The fifth and sixth rows thus go from 2 to 3 and back to 2, and the last two
    // from 2 to 0 and back.
    const Step steps[] = {
        {Qt::ShiftModifier, 3},   {Qt::ShiftModifier, 0},  {Qt::ControlModifier, 1},
        {Qt::ControlModifier | Qt::ShiftModifier, 2},      {Qt::ShiftModifier, 3},
        {Qt::ShiftModifier, 2},   {Qt::NoModifier, 0},     {Qt::NoModifier, 2},
    };
    // Counts from whatever setting up the view has already caused. The increment inside the loop
    // then demands exactly one change for each click.
    int changes = events.viewChanges;
    for (const Step &s : steps) {
        rightClick(at, s.modifiers);
        EXPECT_EQ(keyer::GetToolState().ViewMode, s.mode) << int(s.modifiers);
        EXPECT_EQ(events.viewChanges, ++changes);
    }
    // The last click went from 0 to 2, so 0 is what a repeated request for 2 would return to.
    EXPECT_EQ(view->GetPreviousViewMode(2), 0);
}

TEST_F(KeyerTool, ClicksCopyAndPasteKeysWithTheirAreasByModifier)
{
    keyerView(2);
    ChromaKeyParameters from = profileKey(autoProfile());
    from.Opaque = {{1, 100, 100, 300, 300}};
    from.Garbage = {{0, 0, 0, 50, 50}};
    // The two keys differ in profile and in both area lists, so each part of a pasted key shows
    // which of them it came from.
    ChromaKeyParameters own = profileKey(autoProfile(0.3));
    own.Opaque = {{0, 500, 500, 600, 600}};
    own.Garbage = {{1, 900, 900, 1000, 1000}};
    document->SetImageChromaKey(ids[0], from);
    document->CloseUndoStep();
    // Starting with nothing selected lets the checks show that neither a copy nor a paste click
    // selects the picture it hits.
    view->SelectImages({});
    click(inPreview(0, 0.5, 0.5), Qt::ControlModifier);
    EXPECT_TRUE(SameChromaKey(view->GetKeyerClipboard(), from));
    EXPECT_TRUE(view->GetSelectedIds().isEmpty()) << "a copy click selects nothing";

    struct Case {
        Qt::KeyboardModifiers modifiers;
        bool alt;
        bool opaqueFromClipboard;
        bool garbageFromClipboard;
    };
    // Shift pastes the profile in every row. Ctrl adds the opaque areas and Alt the garbage areas,
    // and a list that is not pasted keeps what the target picture had.
    const Case cases[] = {
        {Qt::ShiftModifier, false, false, false},
        {Qt::ShiftModifier | Qt::ControlModifier, false, true, false},
        {Qt::ShiftModifier, true, false, true},
        {Qt::ShiftModifier | Qt::ControlModifier, true, true, true},
    };
    for (const Case &c : cases) {
        document->SetImageChromaKey(ids[1], own);
        // Closes the reset as a step of its own. Otherwise Undo at the end of the round could take
        // the reset back along with the paste, and the key would not return to own.
        document->CloseUndoStep();
        holdAlt(c.alt);
        click(inPreview(1, 0.5, 0.5), c.modifiers);
        // Alt is let go before the checks so that the next row starts with it up.
        holdAlt(false);
        const ChromaKeyParameters pasted = document->GetImageChromaKey(ids[1]);
        EXPECT_EQ(pasted.Profile, from.Profile);
        EXPECT_EQ(pasted.Opaque, c.opaqueFromClipboard ? from.Opaque : own.Opaque) << int(c.modifiers) << c.alt;
        EXPECT_EQ(pasted.Garbage, c.garbageFromClipboard ? from.Garbage : own.Garbage) << int(c.modifiers) << c.alt;
        EXPECT_TRUE(view->GetSelectedIds().isEmpty());
        // Each paste is its own step.
        document->Undo();
        EXPECT_TRUE(SameChromaKey(document->GetImageChromaKey(ids[1]), own));
    }
}

TEST_F(KeyerTool, ContinuousSpillPlusRepeatsEvery200MillisecondsWhileHeld)
{
    uitest::ManualClock clock;
    keyerView(1);
    document->SetImageChromaKey(ids[0], profileKey(autoProfile()));
    document->CloseUndoStep();
    view->SelectImage(ids[0]);
    // Continuous mode alone does not make a press repeat; the operation counts too, as the last
    // part of this test shows.
    view->SetKeyerSampleMode(keyer::SampleContinuous);
    view->SetKeyerOperation(keyer::OpSpillPlus);
    const std::string before = document->GetImageChromaKey(ids[0]).Profile;
    const QPoint at = inPreview(0, 0.1, 0.1);
    // The press itself takes the first sample. Repeats follow at 200, 400 and so on: none by 199,
    // the second at 200, and five more at 400, 600, 800, 1000 and 1200, which makes seven.
    press(at);
    EXPECT_EQ(events.samples, 1);
    clock.Advance(199);
    EXPECT_EQ(events.samples, 1);
    clock.Advance(1);
    EXPECT_EQ(events.samples, 2);
    clock.Advance(1000);
    EXPECT_EQ(events.samples, 7);
    release(at);
    // A whole second after the release adds nothing, so letting go has stopped the repeats.
    clock.Advance(1000);
    EXPECT_EQ(events.samples, 7);
    EXPECT_NE(document->GetImageChromaKey(ids[0]).Profile, before);
    // The whole press is one step.
    document->Undo();
    EXPECT_EQ(document->GetImageChromaKey(ids[0]).Profile, before);

    // Other operations send once per press.
    view->SetKeyerOperation(keyer::OpCleanBackground);
    press(at);
    clock.Advance(1000);
    release(at);
    EXPECT_EQ(events.samples, 8);
}

TEST_F(KeyerTool, ZoomPastTheLimitOnOneOfSeveralChangesNone)
{
    keyerView(2);
    view->SelectImage(ids[0]);
    // From 1.0 in steps of 0.04 the limit of 10 is about 225 steps away, so 300 are sure to meet
    // it and the rest have no effect. The bounds below accept a last value less than one step
    // under 10, because repeated adding of 0.04 is not exact.
    for (int i = 0; i < 300; ++i)
        view->ZoomPreview(1);
    const double top = view->GetPreviewZoom(ids[0]).zoom;
    EXPECT_LE(top, 10);
    EXPECT_GT(top, 10 - 0.04);
    view->SelectImages({ids[0], ids[1]});
    // One more step would take the first picture past 10, so the second must stay at 1.0 as well.
    // A step down is within range for both, and both then move.
    view->ZoomPreview(1);
    EXPECT_EQ(view->GetPreviewZoom(ids[0]).zoom, top);
    EXPECT_EQ(view->GetPreviewZoom(ids[1]).zoom, 1.0);
    view->ZoomPreview(-1);
    EXPECT_NEAR(view->GetPreviewZoom(ids[0]).zoom, top - 0.04, 1e-9);
    EXPECT_NEAR(view->GetPreviewZoom(ids[1]).zoom, 0.96, 1e-9);
    // The wheel: a notch towards the user is two steps in.
    view->SelectImage(ids[1]);
    // Only the second picture is selected now. It stands at 0.96, and two steps of 0.04 bring it
    // to 1.04.
    QWheelEvent wheel(QPointF(inPreview(1, 0.5, 0.5)), QPointF(grid()->mapToGlobal(inPreview(1, 0.5, 0.5))), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid(), &wheel);
    EXPECT_NEAR(view->GetPreviewZoom(ids[1]).zoom, 1.04, 1e-9);
    // Pan and reset.
    EXPECT_TRUE(run(35359));
    EXPECT_NEAR(view->GetPreviewZoom(ids[1]).panX, 0.01, 1e-12);
    // The reset must clear the pan as well as the zoom.
    EXPECT_TRUE(run(35357));
    EXPECT_EQ(view->GetPreviewZoom(ids[1]).zoom, 1.0);
    EXPECT_EQ(view->GetPreviewZoom(ids[1]).panX, 0.0);
}

TEST_F(KeyerTool, AGarbageMarqueeAddsOneAreaInThousandthsOfThePicture)
{
    keyerView(2);
    view->SelectImage(ids[0]);
    view->SetKeyerOperation(keyer::OpGarbageArea);
    struct Case {
        Qt::KeyboardModifiers atPress;
        bool ctrlDuringDrag;
        LONG shape;
    };
    // (Ctrl at the press copies the key instead: the copy comes first.)
    const Case cases[] = {{Qt::NoModifier, false, 1}, {Qt::NoModifier, true, 0}};
    // The areas add up over the rows: the list holds one after the first drag and two after the
    // second, with the newest at the back.
    size_t expected = 0;
    for (const Case &c : cases) {
        const QPoint from = inPreview(0, 0.2, 0.25);
        const QPoint to = inPreview(0, 0.6, 0.75);
        press(from, c.atPress);
        // A first move starts the marquee, so that Ctrl can be pressed while it is already being
        // drawn.
        move(inPreview(0, 0.4, 0.4));
        EXPECT_TRUE(view->IsMarqueeActive());
        // One event each way: with ControlModifier QTest would press Ctrl once more as a modifier.
        if (c.ctrlDuringDrag) {
            QTest::keyPress(&view->GetList(), Qt::Key_Control);
            EXPECT_FALSE(view->IsMarqueeEllipse());
        }
        move(to);
        release(to);
        // Ctrl is held until the mouse button is up, so that it is still down when the area is
        // made.
        if (c.ctrlDuringDrag)
            QTest::keyRelease(&view->GetList(), Qt::Key_Control);
        const std::vector<ChromaKeyArea> garbage = document->GetImageChromaKey(ids[0]).Garbage;
        ASSERT_EQ(garbage.size(), ++expected);
        const QRect p = preview(0);
        // Works back from the whole pixels actually sent, not from the fractions. With a width of
        // 333, 0.2 lands on pixel 66, and 66 * 1000 / 333 rounds to 198, not 200.
        const auto th = [](int v, int origin, int length) { return LONG(std::lround((v - origin) * 1000.0 / length)); };
        const ChromaKeyArea area{c.shape, th(from.x(), p.left(), p.width()), th(from.y(), p.top(), p.height()),
                                 th(to.x(), p.left(), p.width()), th(to.y(), p.top(), p.height())};
        EXPECT_EQ(garbage.back(), area) << int(c.atPress) << c.ctrlDuringDrag;
        // The second picture is on the page but not selected, so it gets no area.
        EXPECT_TRUE(document->GetImageChromaKey(ids[1]).Garbage.empty());
    }
    // Escape ends a marquee without an area.
    press(inPreview(0, 0.2, 0.2));
    move(inPreview(0, 0.5, 0.5));
    QTest::keyClick(&view->GetList(), Qt::Key_Escape);
    EXPECT_FALSE(view->IsMarqueeActive());
    // The button is still down after Escape, and its release must not add the area after all.
    release(inPreview(0, 0.5, 0.5));
    EXPECT_EQ(document->GetImageChromaKey(ids[0]).Garbage.size(), expected);
}

TEST_F(KeyerTool, ClickSamplesEditTheSelectedKeysAndUndoRedoRestoreThem)
{
    keyerView(2);
    const ChromaKeyParameters start = profileKey(autoProfile());
    // Both pictures start with the same key, so a single keyer applied to both must leave them
    // equal.
    document->SetImageChromaKey(ids[0], start);
    document->SetImageChromaKey(ids[1], start);
    document->CloseUndoStep();
    view->SelectImages({ids[0], ids[1]});
    view->SetKeyerOperation(keyer::OpSpillPlus);
    click(inPreview(0, 0.5, 0.5));
    const ChromaKeyParameters after0 = document->GetImageChromaKey(ids[0]);
    EXPECT_NE(after0.Profile, start.Profile);
    EXPECT_EQ(document->GetImageChromaKey(ids[1]).Profile, after0.Profile) << "one keyer for every selected image";
    // One click counts as one sample, however many pictures it edits.
    EXPECT_EQ(events.samples, 1);

    // One undo must restore both pictures, since the click changed them in a single step.
    EXPECT_TRUE(run(57643));
    EXPECT_TRUE(SameChromaKey(document->GetImageChromaKey(ids[0]), start));
    EXPECT_TRUE(SameChromaKey(document->GetImageChromaKey(ids[1]), start));
    EXPECT_TRUE(run(57644));
    EXPECT_TRUE(SameChromaKey(document->GetImageChromaKey(ids[0]), after0));

    // Outside tool 3 they are disabled, and only beep when they come anyway.
    view->SetTool(CImagesView::ToolNone);
    ui::CmdUI undo(57643);
    ui::UpdateCommand(*view, undo);
    EXPECT_FALSE(undo.enabled);
    const int beeps = prompter.beeps;
    // Calling OnCmdMsg directly gets past the disabled state. Each of the two commands must then
    // beep once and leave the key as redo left it.
    static_cast<ui::CmdTarget &>(*view).OnCmdMsg(57643);
    static_cast<ui::CmdTarget &>(*view).OnCmdMsg(57634);
    EXPECT_EQ(prompter.beeps, beeps + 2);
    EXPECT_TRUE(SameChromaKey(document->GetImageChromaKey(ids[0]), after0));
}

TEST_F(KeyerTool, KeyedCellsInTheFourViewModes)
{
    keyerView(1);
    const IBitmapPtr sky = Picture(Solid(30, 20, qRgb(30, 60, 220)));
    const CString background = document->AddBackground(sky.get(), CString("SKY"));
    document->SetImageBackground(ids[0], background);
    document->SetImageBackgroundOn(ids[0], true);
    document->SetImageChromaKey(ids[0], profileKey(autoProfile()));
    const QSize size(240, 200);
    // The cell is drawn into an image of its own, so its rectangle starts at (0, 0) and the points
    // found from it can be used directly as pixel positions in that image.
    const CRect local(0, 0, size.width(), size.height());
    const QRect p = view->PreviewRect(ids[0], local);
    // A corner of the screen and the middle of the subject.
    const QPoint screen(p.left() + p.width() / 10, p.top() + p.height() / 10);
    const QPoint subject = p.center();
    // Each channel may be off by up to 12, so that blending in the drawn cell does not fail the
    // test: 90 against 102 passes, 90 against 103 does not.
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 12 && std::abs(qGreen(a) - qGreen(b)) <= 12 &&
               std::abs(qBlue(a) - qBlue(b)) <= 12;
    };
    struct Case {
        int mode;
        std::vector<QRgb> screenColours; // any of these
        QRgb subjectColour;
    };
    // Unkeyed, the screen keeps its green. The matte is black for the screen and white for the
    // subject. The keyed picture shows one of two colours behind it, depending on where the point
    // falls, so either is accepted. The last mode shows the sky picture set above.
    const Case cases[] = {
        {0, {kScreen}, kSubject},
        {1, {qRgb(0, 0, 0)}, qRgb(255, 255, 255)},
        {2, {qRgb(255, 255, 255), qRgb(0xA0, 0xA0, 0xA0)}, kSubject},
        {3, {qRgb(30, 60, 220)}, kSubject},
    };
    for (const Case &c : cases) {
        // The mode must be set before the cell is drawn, as the drawing follows it.
        view->SetKeyerViewMode(c.mode);
        bool drawn = false;
        const QImage cell = drawCell(0, size, 0, &drawn);
        EXPECT_TRUE(drawn);
        const QRgb at = cell.pixel(screen);
        EXPECT_TRUE(std::any_of(c.screenColours.begin(), c.screenColours.end(),
                                [&](QRgb expected) { return near(at, expected); }))
            << "mode " << c.mode << " screen " << std::hex << at;
        EXPECT_TRUE(near(cell.pixel(subject), c.subjectColour))
            << "mode " << c.mode << " subject " << std::hex << cell.pixel(subject);
    }
}

} // namespace

namespace {

// Needs no view or document: the prompts can be looked up by command number once the resources are
// registered. In the first three rows the plus tool's number is one above its minus tool's.
TEST(KeyerPrompts, PlusAndMinusToolsSayWhatTheyDo)
{
    keyer::RegisterKeyerResources();
    const std::pair<UINT, const char *> prompts[] = {
        {35338, "Select spill plus tool"},  {35337, "Select spill minus tool"},
        {35340, "Select matte plus tool"},  {35339, "Select matte minus tool"},
        {35342, "Select detail plus tool"}, {35341, "Select detail minus tool"},
        {35334, "Fine tune a particular color"}, {35345, "Use refined-edge keying algorithm"},
    };
    for (const auto &[id, text] : prompts)
        EXPECT_EQ(ui::CommandPrompt(id), CString(text)) << id;
}

} // namespace
