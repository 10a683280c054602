// The images view's mouse over a real job: crop drags and Shift zooming with the crop tool, head and
// feet marks with the height tool, the wheel, double clicks, and the press that may start dragging
// several selected images. Mouse events go to the grid as the window system delivers them.
#include "tests/images/view/imagesviewtest.h"

#include "foundation/events/events.h"
#include "foundation/graphics/fitsize.h"
#include "platform/ui/dialogs/dialogunits.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <cmath>

namespace {

using namespace imagesviewtest;

// Records the click events the view raises on the document channel.
class ClickEvents : public EventSink {
public:
    // Sorts each event by its run-time type and keeps the image's id in order of arrival. Events
    // of other types fail both casts and leave no trace, and the result is 0 in either case.
    int OnEvent(EventSource *, Event &event) override
    {
        if (auto *click = dynamic_cast<ImageClickEvent *>(&event))
            clicks.push_back(click->id);
        if (auto *click = dynamic_cast<ImageDblClickEvent *>(&event))
            doubleClicks.push_back(click->id);
        return 0;
    }
    std::vector<CString> clicks;
    std::vector<CString> doubleClicks;
};

// The geometry helpers ask the view for its cell rectangles at the time of the call, so a test
// calls viewOf first and takes its rectangles once the layout it wants is in place.
class ImagesViewMouse : public ImagesViewTest {
protected:
    // Pictures 40 x 30; a view of them, active, shown and laid out 2 x 2.
    TestView &viewOf(int images)
    {
        // ids keeps the order of creation, and the tests rely on cell n showing ids[n].
        for (int i = 0; i < images; ++i)
            ids.append(groupImage(QByteArray("IMG") + QByteArray::number(i) + ".JPG"));
        TestView &v = makeView();
        v.show();
        v.GetCellLayout().Arrange = true;
        v.GetCellLayout().NoAcross = 2;
        v.GetCellLayout().NoDown = 2;
        // Comes after the three layout fields, so that the grid is rebuilt from all of them
        // together.
        v.UpdateCellGrid();
        return v;
    }
    QWidget *grid() { return view->GetList().viewport(); }
    QRect cell(int position) { return view->GetList().GetCellRect(position).toQRect(); }
    // The picture area of the cell: the margins and the number box's band from the base units.
    QRect area(int position)
    {
        // The products are formed before the integer division by 8, which keeps the fraction of
        // the base unit: a BaseY of 13 gives a margin of 130 / 8 = 16. With a BaseY of 16 the
        // margin is 20 and the lower band 24, so the area is 40 narrower and 44 lower than the
        // cell.
        const int y = ui::DialogUnits::Standard().BaseY();
        const int margin = y * 10 / 8;
        const QRect c = cell(position);
        return QRect(c.left() + margin, c.top() + margin, c.width() - 2 * margin, c.height() - margin - y * 12 / 8);
    }
    // The 40 x 30 picture fitted inside the picture area.
    QRect displayed(int position) { return FitSizeInside(area(position), 40, 30); }

    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Qt's move events name no button as their cause; the buttons held during the move travel
        // in the separate buttons argument.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, grid()->mapToGlobal(at), button, buttons, modifiers);
        QApplication::sendEvent(grid(), &event);
    }
    void press(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
    }
    void move(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseMove, at, Qt::LeftButton, modifiers);
    }
    // The buttons argument describes the state after the event, hence NoButton, while mouse()
    // still names the left button as the one released.
    void release(QPoint at) { mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }
    // Sends just the double click and its release. The press and release that come first in a real
    // double click are left out, so a test sees the effect of the double click alone.
    void doubleClick(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton, modifiers);
        release(at);
    }
    void wheel(int delta)
    {
        // The pointer is over the first cell, whatever the scroll position. The delta goes in as
        // the angle, where Qt counts 120 for an ordinary notch, and the pixel delta stays empty.
        const QPoint at = cell(0).center();
        QWheelEvent event(at, grid()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid(), &event);
    }

    CImageCropScale crop(const CString &id) { return document->GetImageCropScale(id); }
    // Writes a whole new record, so fields not named here, such as the locked aspect, go back to
    // their defaults.
    void setCrop(const CString &id, double x, double y, double scale)
    {
        CImageCropScale c;
        c.x = x;
        c.y = y;
        c.scale = scale;
        document->SetImageCropScale(id, c);
    }

    IdList ids;
};

TEST_F(ImagesViewMouse, ACropDragMovesByDisplayWidthsWithinTheLimits)
{
    struct Case {
        double startX;
        double widths; // of the displayed picture, to the right
        double startY;
        double heights; // downward
        bool moves;     // false: beyond the limits, the old pair stays
    };
    // The limit is 1.5 in either direction and belongs to the range: 0.5 + 1.0 and -1.2 - 0.3 are
    // taken, 0.6 + 1 and -1.2 - 0.35 are refused. In the sixth case x alone would be fine at 0.25,
    // but y would reach 1.75, and the pair is refused as a whole.
    const Case cases[] = {
        {0, 1, 0, 0, true},          {0.4, 1, 0, 0, true},       {0.6, 1, 0, 0, false},
        {0, -0.5, 0, 0, true},       {0, 0, 0, 1, true},         {0, 0.25, 1.0, 0.75, false},
        {-1.2, -0.3, 0, 0, true},    {-1.2, -0.35, 0, 0, false}, {0.3, 0.005, 0.2, 0.009, true},
        {1.5, 0, -1.5, 0.001, true}, {0.5, 1.0, 0, 0, true},
    };
    TestView &v = viewOf(1);
    v.SetTool(CImagesView::ToolCrop);
    const QRect d = displayed(0);
    // Pixels to hundredths of the display size, toward zero; then to hundredths of the sum.
    const auto moved = [](double start, int pixels, int size) {
        // For example, 33 pixels of 200 are 16.5 hundredths, cut to 16, so a start of 0.4 becomes
        // 0.56; 33 pixels to the left give -0.16. The outer rounding clears the binary residue of
        // the sum.
        return std::round((start + std::trunc(double(pixels) / size * 100) / 100) * 100) / 100;
    };
    for (const Case &c : cases) {
        setCrop(ids[0], c.startX, c.startY, 1);
        const QPoint from = d.center();
        const QPoint by(int(std::lround(c.widths * d.width())), int(std::lround(c.heights * d.height())));
        press(from);
        move(from + by);
        // The release is sent at the starting point, not where the drag ended. The expected values
        // hold only if the move sets the crop and the release leaves it alone.
        release(from);
        // Computed from the whole pixels really sent, not from c.widths, because rounding to
        // pixels can change the hundredths.
        const double x = c.moves ? moved(c.startX, by.x(), d.width()) : c.startX;
        const double y = c.moves ? moved(c.startY, by.y(), d.height()) : c.startY;
        EXPECT_NEAR(crop(ids[0]).x, x, 1e-9) << c.startX << " + " << c.widths;
        EXPECT_NEAR(crop(ids[0]).y, y, 1e-9) << c.startY << " + " << c.heights;
        EXPECT_EQ(crop(ids[0]).scale, 1);
    }
    // One display width exactly adds 1.00.
    setCrop(ids[0], 0.25, 0, 1);
    press(d.center());
    move(d.center() + QPoint(d.width(), 0));
    release(d.center());
    EXPECT_NEAR(crop(ids[0]).x, 1.25, 1e-12);
    EXPECT_FALSE(v.GetOriginal(ids[0])) << "the release of a crop drag empties the starting values";
}

TEST_F(ImagesViewMouse, ARightButtonDragLeavesTheCrop)
{
    TestView &v = viewOf(1);
    v.SetTool(CImagesView::ToolCrop);
    v.SelectImage(ids[0]);
    const QPoint from = displayed(0).center();
    // A complete left click goes first, so the right drag also meets whatever that click left
    // behind. A starting point still in force would show as a shift by 40 pixels.
    press(from);
    release(from);
    // Built by hand, because mouse() names the left button for presses and releases. The move
    // below can use mouse(), which names no button for moves.
    QMouseEvent down(QEvent::MouseButtonPress, from, grid()->mapToGlobal(from), Qt::RightButton, Qt::RightButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid(), &down);
    mouse(QEvent::MouseMove, from + QPoint(40, 0), Qt::RightButton);
    QMouseEvent up(QEvent::MouseButtonRelease, from, grid()->mapToGlobal(from), Qt::RightButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(grid(), &up);
    EXPECT_EQ(crop(ids[0]).x, 0);
}

TEST_F(ImagesViewMouse, TheWheelZoomsByTwoHundredthsANotchWithinTheScaleLimits)
{
    struct Case {
        double start;
        std::vector<int> deltas;
        double scale;
    };
    // A notch of 120 is worth 0.02 and a positive delta reduces, so 60 units make one hundredth. A
    // step that would leave the range 0.15 to 5 is dropped, not shortened: 0.16 stays instead of
    // going to 0.15. A delta of 30 alone changes nothing, yet two of them give 0.99, so the
    // remainder has to carry over between events.
    const Case cases[] = {
        {1.0, {120}, 0.98},    {1.0, {-120}, 1.02},           {1.0, {240}, 0.96},           {0.16, {120}, 0.16},
        {0.17, {120}, 0.15},   {4.99, {-120}, 4.99},          {4.98, {-120}, 5.0},          {1.0, {30}, 1.0},
        {1.0, {30, 30}, 0.99}, {1.0, {30, 30, 30, 30}, 0.98}, {1.0, {-40, -40, -40}, 1.02},
    };
    TestView &v = viewOf(1);
    v.SetTool(CImagesView::ToolCrop);
    v.SelectImage(ids[0]);
    for (const Case &c : cases) {
        setCrop(ids[0], 0, 0, c.start);
        for (int delta : c.deltas)
            wheel(delta);
        EXPECT_NEAR(crop(ids[0]).scale, c.scale, 1e-9) << c.start << " after " << c.deltas.size() << " deltas";
        // The opposite of the case's sum leaves nothing over for the next case.
        int total = 0;
        for (int delta : c.deltas)
            total += delta;
        // The scale this changes does not matter, since the next case sets its own.
        wheel(-total);
    }
}

TEST_F(ImagesViewMouse, TheWheelScrollsWithNoToolAndDoesNothingWithTheHeightTool)
{
    // Six images in a 2 x 2 layout fill three rows, which leaves one row to scroll to. The second
    // row starts at index 2.
    TestView &v = viewOf(6);
    v.SelectImage(ids[0]);
    wheel(-120);
    EXPECT_EQ(v.GetList().GetTopIndex(), 2) << "one row down";
    v.SetTool(CImagesView::ToolHeight);
    // This turn goes the opposite way, so a view that still scrolled would return to index 0.
    wheel(120);
    EXPECT_EQ(v.GetList().GetTopIndex(), 2);
    EXPECT_EQ(crop(ids[0]).scale, 1);
}

TEST_F(ImagesViewMouse, ShiftDragZoomsDownToEnlargeUpToReduceAndSidewaysNotAtAll)
{
    struct Case {
        QPoint offset;
        int sign;
    };
    const Case cases[] = {{{0, 100}, 1}, {{0, -100}, -1}, {{120, 0}, 0}, {{-120, 0}, 0}, {{40, 80}, 1}};
    TestView &v = viewOf(1);
    v.SetTool(CImagesView::ToolCrop);
    const QRect r = cell(0);
    for (const Case &c : cases) {
        setCrop(ids[0], 0.1, 0.2, 1);
        const QPoint from = r.center();
        press(from);
        // The press came without Shift, so it is the modifier of the move that turns the drag into
        // a zoom.
        move(from + c.offset, Qt::ShiftModifier);
        release(from + c.offset);
        const double dx = c.offset.x();
        const double dy = c.offset.y();
        // The length of the drag relative to the cell's diagonal, with heights counted at half in
        // both. In a cell of 300 x 200, a drag of 100 straight down gives 50 / 316.2 = 0.158.
        const double reach =
            std::sqrt(dy * dy / 4 + dx * dx) / std::sqrt(r.height() * r.height() / 4.0 + r.width() * r.width() / 4.0);
        // The sine keeps the vertical share and its sign. The 0.158 above gives 0.079, cut to
        // 0.07, so the scale becomes 1.07. For a drag to the left the sine of pi is a tiny
        // non-zero number, and the truncation removes it.
        const double step = std::trunc(reach * std::sin(std::atan2(dy, dx)) * 0.5 * 100) / 100;
        EXPECT_NEAR(crop(ids[0]).scale, 1 + step, 1e-9) << c.offset.x() << "," << c.offset.y();
        // Yields 1, 0 or -1. It checks the direction apart from the formula above, which would
        // also agree with a step cut to zero.
        EXPECT_EQ((crop(ids[0]).scale > 1) - (crop(ids[0]).scale < 1), c.sign);
        EXPECT_NEAR(crop(ids[0]).x, 0.1, 1e-9) << "zooming leaves the crop";
    }
}

TEST_F(ImagesViewMouse, ReleasingShiftResumesTheCropMoveWhereTheZoomLeftTheMouse)
{
    TestView &v = viewOf(1);
    v.SetTool(CImagesView::ToolCrop);
    const QRect d = displayed(0);
    const QPoint from = d.center();
    press(from);
    // Shift is given twice, as a key event to the list and as the modifier of the mouse move, as
    // it would arrive from a real keyboard and mouse.
    QTest::keyPress(&v.GetList(), Qt::Key_Shift, Qt::ShiftModifier);
    move(from + QPoint(0, 60), Qt::ShiftModifier);
    const double zoomed = crop(ids[0]).scale;
    EXPECT_GT(zoomed, 1);
    QTest::keyRelease(&v.GetList(), Qt::Key_Shift, Qt::NoModifier);
    // The height is still 60 below the start, where the zoom ended. Counted from there the move is
    // purely sideways; counted from the press it would shift y as well.
    move(from + QPoint(d.width() / 2, 60));
    release(from);
    EXPECT_NEAR(crop(ids[0]).x, std::trunc(double(d.width() / 2) / d.width() * 100) / 100, 1e-9);
    EXPECT_NEAR(crop(ids[0]).y, 0, 1e-9) << "the zoom's vertical travel moved nothing";
    EXPECT_EQ(crop(ids[0]).scale, zoomed);
}

TEST_F(ImagesViewMouse, ADoubleClickSetsHeadAboveTheMiddleAndFeetFromTheMiddleDown)
{
    TestView &v = viewOf(1);
    v.SetTool(CImagesView::ToolHeight);
    const QRect d = displayed(0);
    const QRect a = area(0);
    const int middle = d.top() + d.height() / 2;
    struct Case {
        int y;
        bool head;
    };
    v.SelectImage(ids[0]);
    for (const Case &c : {Case{middle, false}, Case{middle - 1, true}, Case{d.top() + 2, true},
                          Case{d.top() + d.height() - 3, false}}) {
        // Clears both marks, so that the check for the unset one tells something about this double
        // click.
        document->SetImageMarks(ids[0], CImageMarks());
        doubleClick(QPoint(d.center().x(), c.y));
        const CImageMarks marks = document->GetImageMarks(ids[0]);
        // The height is measured from the lower edge of the picture area, in units of the
        // displayed picture's height, and cut to steps of 1/200. With an edge at 220, a click at
        // 101 and a height of 150, 119 / 150 is 158.67 steps, so the mark is 0.79. The sum top +
        // height is used because QRect::bottom() lies one row higher.
        const double expected = std::trunc(double(a.top() + a.height() - c.y) / d.height() * 200) / 200;
        ASSERT_EQ(bool(marks.head), c.head) << c.y;
        ASSERT_EQ(bool(marks.feet), !c.head) << c.y;
        EXPECT_NEAR(c.head ? *marks.head : *marks.feet, expected, 1e-12) << c.y;
    }
    document->SetImageMarks(ids[0], CImageMarks());
    doubleClick(QPoint(d.left() - 2, middle));
    EXPECT_FALSE(document->GetImageMarks(ids[0]).feet) << "outside the picture nothing is set";
}

TEST_F(ImagesViewMouse, HeadAndFeetDragFromSetAndUnsetMarks)
{
    TestView &v = viewOf(1);
    v.SetTool(CImagesView::ToolHeight);
    const QRect d = displayed(0);
    const QRect a = area(0);
    const QRect c = cell(0);
    // The press height picks the mark: a quarter down the cell takes hold of the head, three
    // quarters down of the feet.
    const int upper = c.top() + c.height() / 4;
    const int lower = c.top() + c.height() * 3 / 4;
    struct Case {
        std::optional<double> start;
        int pressY;
        int dy;
        bool head;
    };
    const Case cases[] = {{0.8, upper, 20, true},
                          {std::nullopt, upper, 20, true},
                          {0.2, lower, -30, false},
                          {std::nullopt, lower, -10, false},
                          {0.1, lower, 40, false}};
    for (const Case &k : cases) {
        CImageMarks marks;
        (k.head ? marks.head : marks.feet) = k.start;
        document->SetImageMarks(ids[0], marks);
        const QPoint from(d.center().x(), k.pressY);
        press(from);
        move(from + QPoint(0, k.dy));
        release(from + QPoint(0, k.dy));
        const int y = k.pressY + k.dy;
        // A set mark moves by the distance dragged, and an unset one jumps to the mouse. With a
        // height of 150, dragging 0.8 down by 20 takes off 26 steps of 1/200, which leaves 0.67;
        // where the press was makes no difference to it.
        double expected = k.start ? *k.start - std::trunc(double(k.dy) / d.height() * 200) / 200
                                  : std::trunc(double(a.top() + a.height() - y) / d.height() * 200) / 200;
        const CImageMarks after = document->GetImageMarks(ids[0]);
        const std::optional<double> &mark = k.head ? after.head : after.feet;
        // A result of zero or less is refused and the old mark stays. The last case gets here when
        // the 40 pixels are worth at least 0.1 of the displayed height.
        if (expected <= 0) {
            EXPECT_EQ(mark, k.start) << "out of range: unchanged";
            continue;
        }
        ASSERT_TRUE(mark) << k.pressY << " " << k.dy;
        EXPECT_NEAR(*mark, expected, 1e-12) << k.pressY << " " << k.dy;
        EXPECT_FALSE(k.head ? after.feet : after.head) << "the other mark stays unset";
    }
}

TEST_F(ImagesViewMouse, APressOnOneOfSeveralSelectedCellsWaitsForTheReleaseOrDragsThemAll)
{
    TestView &v = viewOf(3);
    ClickEvents events;
    document->Attach(&events);
    QByteArray offered;
    int drags = 0;
    // Stands in for the real drag, which would wait for the mouse. It owns the data it is handed,
    // so it copies the bytes out before deleting it. The runner is static and would outlive the
    // test with references to these locals, hence the restore at the end.
    const auto previous = CImagesView::SetDragRunner([&](QWidget *, QMimeData *data, Qt::DropActions) {
        ++drags;
        offered = data->data(CImagesView::kImageIdsFormat);
        delete data;
        return Qt::IgnoreAction;
    });
    // The selection order differs from the cell order, so the comparison of the bytes below can
    // tell the two apart.
    v.SelectImages({ids[2], ids[0], ids[1]});
    const QByteArray all = v.DragBytes();

    press(cell(1).center());
    EXPECT_EQ(v.GetSelectedIds().size(), 3) << "the click waits for the release";
    release(cell(1).center());
    EXPECT_EQ(v.GetSelectedIds(), IdList{ids[1]});
    EXPECT_EQ(drags, 0);

    // The release above left one image selected, so the three are selected again for the drag.
    v.SelectImages({ids[2], ids[0], ids[1]});
    press(cell(1).center());
    move(cell(1).center() + QPoint(3, 3));
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(offered, all) << "all selected images, in selection order";
    EXPECT_FALSE(v.GetList().HasCapture()) << "the drag took the mouse";
    release(cell(1).center());
    EXPECT_EQ(v.GetSelectedIds().size(), 3) << "a drag leaves the selection";

    press(cell(2).center());
    move(cell(0).center());
    EXPECT_EQ(drags, 1) << "a first move outside the pressed cell starts nothing";
    release(cell(0).center());

    // Clears the way for the last step: -1 names no cell, and the press that follows meets an
    // unselected one.
    v.GetList().SelectCell(-1, false);
    press(cell(2).center());
    EXPECT_EQ(v.GetSelectedIds(), IdList{ids[2]}) << "an unselected cell is selected at once";
    release(cell(2).center());
    document->Detach(&events);
    // One click for each of the four presses, including the one that became a drag and the one
    // that left its cell.
    EXPECT_EQ(events.clicks, (std::vector<CString>{ids[1], ids[1], ids[2], ids[2]}));
    CImagesView::SetDragRunner(previous);
}

TEST_F(ImagesViewMouse, ADoubleClickRaisesItsEventAndWithCtrlLeavesTheCellAloneSelected)
{
    TestView &v = viewOf(3);
    ClickEvents events;
    document->Attach(&events);
    v.SelectImages({ids[0], ids[2]});
    doubleClick(cell(2).center());
    EXPECT_EQ(v.GetSelectedIds(), (IdList{ids[0], ids[2]}));
    // Without Ctrl the two selected images stayed selected; with it the double-clicked one remains
    // alone. The event is raised both times.
    doubleClick(cell(2).center(), Qt::ControlModifier);
    EXPECT_EQ(v.GetSelectedIds(), IdList{ids[2]});
    document->Detach(&events);
    EXPECT_EQ(events.doubleClicks, (std::vector<CString>{ids[2], ids[2]}));
}

TEST_F(ImagesViewMouse, EditsSkipImagesReportedMissing)
{
    TestView &v = viewOf(1);
    // An image with an empty source counts as missing. The view gets its cell through RefreshList,
    // without which it could not be selected.
    const CString blank = document->InsertImage(-1, -1, ImageSource());
    v.RefreshList();
    ASSERT_TRUE(document->IsImageMissing(blank));
    v.SelectImages({ids[0], blank});
    // The arguments are hundredths for the crop and the scale, so 3, -2 and 5 become 0.03, -0.02
    // and 0.05. A mark moves in steps of 1/200 with negative meaning up, so -4 gives 0.02.
    v.MoveCrop(3, -2);
    v.ZoomCrop(5);
    v.NudgeMark(true, -4);
    EXPECT_NEAR(crop(ids[0]).x, 0.03, 1e-9);
    EXPECT_NEAR(crop(ids[0]).y, -0.02, 1e-9);
    EXPECT_NEAR(crop(ids[0]).scale, 1.05, 1e-9);
    EXPECT_NEAR(*document->GetImageMarks(ids[0]).head, 0.02, 1e-12) << "an unset mark starts from 0";
    EXPECT_EQ(crop(blank).x, 0);
    EXPECT_EQ(crop(blank).scale, 1);
    EXPECT_FALSE(document->GetImageMarks(blank).head);
}

TEST_F(ImagesViewMouse, TheCloneToolShowsOneCell)
{
    TestView &v = viewOf(3);
    v.SetTool(CImagesView::ToolClone);
    EXPECT_EQ(v.GetList().GetColumns(), 1);
    EXPECT_EQ(v.GetList().GetRows(), 1);
    // Leaving the tool has to bring back the two columns set by viewOf, so the single cell must
    // not overwrite the chosen layout.
    v.SetTool(CImagesView::ToolNone);
    EXPECT_EQ(v.GetList().GetColumns(), 2);
}

} // namespace
