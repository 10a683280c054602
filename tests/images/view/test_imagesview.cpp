// The images view over a real job file: the cells kept in step with the job (the refresh diff, an
// inactive view, additions while a button is held, bulk changes), selection, the requests, the
// command-line and barcode rules, and the bytes of a drag as the archive decoder reads them.
#include "tests/images/view/imagesviewtest.h"

#include "controls/appchannel.h"
#include "controls/widgets/alphatoolbar.h"
#include "controls/options/options.h"
#include "foundation/events/events.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/window/messages.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

#include <random>

namespace {

using namespace imagesviewtest;

// Runs the images view against a job in a temporary folder, with changes reaching it as they do in
// the program: as events on the document or the application channel, as direct calls, or as mouse
// input. The tests then compare the cells, the selection and the counters of TestView with what
// the job holds. An active view follows the job at once, while an inactive one, a bulk change or a
// held mouse button puts work off until a later call or event. Most tests start with makeView,
// which activates the view and loads the job, because a view that is only created stays empty.
class ImagesView : public ImagesViewTest {
protected:
    // The cell id of every shown image, by image id.
    std::map<CString, int> cellIds()
    {
        std::map<CString, int> ids;
        for (int i = 0; i < view->GetList().GetCellCount(); ++i)
            ids[view->GetCellText(i)] = view->GetList().GetCell(i).id;
        return ids;
    }
    void select(const IdList &ids)
    {
        view->SelectImages(ids);
        // The size check catches ids that have no cell and would be dropped from the selection. A
        // fatal failure in a helper leaves only the helper, so the calling test still goes on.
        ASSERT_EQ(view->GetSelectedIds().size(), ids.size());
    }
};

TEST_F(ImagesView, ANewViewIsEmptyUntilAJobOpensAndShowsItsToolbarAndFocusMarker)
{
    groupImage("A.JPG");
    // Built by hand because makeView would activate and load the view at once, and the empty,
    // disabled grid before that is what is being checked.
    view = std::make_unique<TestView>(document.get());
    ASSERT_TRUE(view->Create(nullptr, CRect(0, 0, 400, 300), 0));
    EXPECT_EQ(view->GetList().GetCellCount(), 0);
    EXPECT_FALSE(view->GetList().IsWindowEnabled());
    std::vector<UINT> buttons;
    for (QAction *action : view->GetToolBar()->actions())
        buttons.push_back(action->isSeparator() ? 0 : action->data().toUInt());
    EXPECT_EQ(buttons, (std::vector<UINT>{33012, 33013, 0, 33014, 33015}));
    EXPECT_EQ(view->GetToolBar()->GetColourDepth(), 32);
    view->SetActive(true);
    // The view is active before the job is announced, so the event alone must fill and enable the
    // grid, without the direct OnJobOpened call that makeView uses.
    document->RaiseEvent(FileOpenEvent());
    EXPECT_EQ(view->GetList().GetCellCount(), 1);
    EXPECT_TRUE(view->GetList().IsWindowEnabled());

    view->show();
    QApplication::setActiveWindow(view.get());
    view->GetList().setFocus();
    // Focus changes arrive through the event loop, so the test lets it run until the marker
    // follows, for two seconds at most.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->GetFocusMarker()->isVisible(); }, 2000));
    view->GetList().clearFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view->GetFocusMarker()->isVisible(); }, 2000));

    document->RaiseEvent(FileCloseEvent());
    EXPECT_EQ(view->GetList().GetCellCount(), 0);
    EXPECT_FALSE(view->GetList().IsWindowEnabled());
}

TEST_F(ImagesView, RefreshAddsAndRemovesOnlyTheCellsThatChanged)
{
    const jobgen::Job job = jobgen::MakeJob(store(), {0, 0, 8, 300});
    TestView &v = makeView(-2);
    ASSERT_EQ(v.GetCellIds(), IdList(job.images.begin(), job.images.end())) << "ascending by number";
    const std::map<CString, int> before = cellIds();

    // From here on the view's list comes from v.shown, not from the job. The job itself does not
    // change, so the differences seen below come from RefreshList alone.
    IdList shown(job.images.begin(), job.images.end());
    shown.removeAll(job.images[1]);
    shown.removeAll(job.images[5]);
    v.shown = shown;
    // The counter is set to zero so that only releases made by the refresh are counted.
    v.released = 0;
    v.RefreshList();
    EXPECT_EQ(v.released, 2) << "only the two cells that went were released";
    EXPECT_EQ(v.GetCellIds(), shown);
    for (const auto &[id, cell] : cellIds())
        EXPECT_EQ(cell, before.at(id)) << "a kept cell is the same cell, not a new one";

    // The id goes to the end of the list, yet its cell must appear at index 1. The cells shown are
    // images 0, 2, 3, 4, 6 and 7, and the view puts image 1 back by its number, not by its place
    // in the list.
    shown.append(job.images[1]);
    v.shown = shown;
    v.RefreshList();
    EXPECT_EQ(v.released, 2);
    EXPECT_EQ(v.GetCellIds().indexOf(job.images[1]), 1) << "a new cell is sorted into place";
    // Cell ids grow as cells are added, so one above that of the last original cell shows that the
    // old cell was not brought back.
    EXPECT_GT(cellIds().at(job.images[1]), before.at(job.images[7])) << "added as a new cell";
}

TEST_F(ImagesView, AnInactiveViewRefreshesOnceWhenActivated)
{
    groupImage("A.JPG");
    TestView &v = makeView();
    ASSERT_EQ(v.GetList().GetCellCount(), 1);
    v.SetActive(false);
    const CString b = groupImage("B.JPG");
    EXPECT_EQ(v.GetList().GetCellCount(), 2) << "single additions still reach an inactive view";
    // The list now leaves out the first image, so a refresh would be visible both in the cells and
    // in the count of listings.
    v.shown = IdList{b};
    const int listings = v.listings;
    v.RefreshList();
    v.RefreshList();
    EXPECT_EQ(v.listings, listings) << "nothing happens while inactive";
    EXPECT_EQ(v.GetList().GetCellCount(), 2);
    v.SetActive(true);
    // Two refreshes were asked for while inactive, but the list is fetched a single time.
    // Activating the view again finds nothing pending and fetches nothing.
    EXPECT_EQ(v.listings, listings + 1) << "the pending refresh runs once";
    EXPECT_EQ(v.GetCellIds(), IdList{b});
    v.SetActive(true);
    EXPECT_EQ(v.listings, listings + 1);
}

TEST_F(ImagesView, ActivationWithNothingPendingChangesNothing)
{
    const CString a = groupImage("A.JPG");
    const CString b = groupImage("B.JPG");
    TestView &v = makeView();
    v.SelectImage(b);
    v.SetActive(false);
    // Counted after the selection of b, so that a selection raised again by the activation would
    // show as a difference.
    const int events = selections.count;
    v.SetActive(true);
    EXPECT_EQ(selections.count, events);
    EXPECT_EQ(v.GetSelectedIds(), IdList{b});

    v.SetActive(false);
    // Selections made while inactive are held back, and the later one wins: {a, b} followed by a
    // leaves only a to apply. Until then the view still reports b.
    v.SelectImages({a, b});
    v.SelectImage(a);
    EXPECT_EQ(v.GetSelectedIds(), IdList{b}) << "remembered while inactive";
    v.SetActive(true);
    EXPECT_EQ(v.GetSelectedIds(), IdList{a}) << "the later single id replaced the pending list";
}

TEST_F(ImagesView, SelectingSeveralRaisesOneEventAndStoresStartingValues)
{
    const CString a = groupImage("A.JPG");
    const CString b = groupImage("B.JPG");
    const CString c = groupImage("C.JPG");
    TestView &v = makeView();
    CImageCropScale crop;
    crop.x = 0.25;
    crop.scale = 1.5;
    // The crop is stored before the selection, because the view takes the starting values of an
    // image at the moment it is selected.
    document->SetImageCropScale(c, crop);
    const int events = selections.count;
    // The unknown id is skipped without spoiling the rest. Two images become selected with one
    // event, in the order given, c before a, not in display order.
    v.SelectImages({c, CString("no such image"), a});
    EXPECT_EQ(selections.count, events + 1);
    EXPECT_EQ(v.GetSelectedIds(), (IdList{c, a}));
    ASSERT_TRUE(v.GetOriginal(c));
    EXPECT_EQ(v.GetOriginal(c)->cropX, 0.25);
    EXPECT_EQ(v.GetOriginal(c)->scale, 1.5);
    // This image was never selected, so no starting values are kept for it.
    EXPECT_FALSE(v.GetOriginal(b));
}

TEST_F(ImagesView, AdditionsDuringAHeldButtonComeInOrderAtRelease)
{
    groupImage("A.JPG");
    TestView &v = makeView();
    v.show();
    QWidget *grid = v.GetList().viewport();
    // A real press on the viewport puts the grid into the state in which additions wait. The same
    // point is used for the release, so the mouse does not move in between.
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(5, 5));
    const CString b = groupImage("B.JPG");
    const CString c = groupImage("C.JPG");
    document->RaiseEvent(ImageAddedEvent(b, -1, true));
    document->RaiseEvent(ImageAddedEvent(c, -1, true));
    EXPECT_FALSE(v.HasImageCell(b));
    EXPECT_FALSE(v.HasImageCell(c));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(v.HasImageCell(b));
    EXPECT_TRUE(v.HasImageCell(c));
    // The waiting additions are worked through in the order they came, which makes c the last one
    // and therefore the selected one.
    EXPECT_EQ(v.GetSelectedIds(), IdList{c}) << "only the last one is selected";
}

TEST_F(ImagesView, ImagesAddedWhileShownTakeTheOrderOfAFreshOpen)
{
    const CString first = groupImage("FIRST.JPG");
    TestView &v = makeView();
    v.show();
    select({first});
    // Each image goes in at a random place, which renumbers the images behind it: the adds come
    // in no order of their numbers.
    std::mt19937 random(186);
    for (int i = 0; i < 60; ++i) {
        ImageSource source;
        source.imageFile = CString(QStringLiteral("IMG_%1.JPG").arg(i));
        // The remainder gives a place from 0 to the image count inclusive, so an image can also go
        // to the end: with one image in the job the place is 0 or 1. The fixed seed repeats the
        // same places on each run.
        const int place = int(random() % unsigned(document->GetImageCount(-1) + 1));
        const CString id = document->InsertImage(-1, place, source, 1);
        // Checked after each insertion, so a failure points at the addition that was missed and
        // not only at the final order.
        ASSERT_TRUE(v.HasImageCell(id));
    }
    const IdList shown = v.GetCellIds();
    ASSERT_EQ(shown.size(), 61);
    for (int k = 0; k < shown.size(); ++k)
        EXPECT_EQ(document->GetImageNumber(shown[k]), k + 1) << "place " << k;
    EXPECT_EQ(v.GetSelectedIds(), IdList{first}) << "the mark stayed with its image";

    // A second view on the same document loads all the images at once and serves as the reference
    // for the one that grew by single additions.
    TestView fresh(document.get());
    ASSERT_TRUE(fresh.Create(nullptr, CRect(0, 0, 640, 480), 0));
    fresh.SetActive(true);
    fresh.OnJobOpened();
    EXPECT_EQ(fresh.GetCellIds(), shown);
    // TearDown knows only the fixture's own view, so this one has to be closed here.
    fresh.DestroyWindow();
}

TEST_F(ImagesView, ABulkChangeIsMadeUpByOneRefreshAtItsEnd)
{
    const CString a = groupImage("A.JPG");
    const CString b = groupImage("B.JPG");
    TestView &v = makeView();
    document->RaiseEvent(ImageMultipleBeginEvent());
    EXPECT_TRUE(v.IsBulkChange());
    // During the bulk change the job has already lost a and gained c, while the cells still show a
    // and b. Drawing must therefore cope with a cell whose image can no longer be found.
    document->DeleteImages({a});
    const CString c = groupImage("C.JPG");
    EXPECT_EQ(v.GetCellIds(), (IdList{a, b})) << "single changes wait for the end";
    const QImage gone = drawCell(0, QSize(120, 100), CELLPASS_FULL);
    EXPECT_EQ(gone.pixel(60, 50), qRgb(0xE0, 0xE0, 0xE0)) << "a cell whose image is gone is drawn void";
    document->RaiseEvent(ImageMultipleEndEvent());
    EXPECT_FALSE(v.IsBulkChange());
    // The end event brings both differences in together: the cell of a goes and c is added behind
    // b.
    EXPECT_EQ(v.GetCellIds(), (IdList{b, c}));
}

TEST_F(ImagesView, RequestsAnswerInSelectionOrderOrDisplayOrder)
{
    const CString a = groupImage("A.JPG");
    const CString b = groupImage("B.JPG");
    const CString c = groupImage("C.JPG");
    const CString d = groupImage("D.JPG");
    TestView &v = makeView();

    // A request with nothing selected is still answered, with 0, so the sender can tell an empty
    // selection from no view at all. Three selected images give the answer 2.
    ImageSelectionRequestEvent none;
    document->Broadcast(none);
    EXPECT_TRUE(none.answered);
    EXPECT_EQ(none.answer, 0);

    select({d, a, c});
    ImageSelectionRequestEvent three;
    document->Broadcast(three);
    EXPECT_EQ(three.answer, 2);
    EXPECT_EQ(three.ids, (EventKeys{d, a, c})) << "the order the user selected them in";

    struct Case {
        const char *what;
        IdList selected;
        int kind;
        EventKeys ids;
    };
    // "First selected" goes by display order, not by the order of selecting: with c chosen before
    // b, kind 1 starts at b and gives b, c and d. Kind 3 gives the next image only, and nothing
    // after the last cell.
    const Case cases[] = {
        {"all in display order", {c, a}, 0, {a, b, c, d}},
        {"from the first selected on", {c, b}, 1, {b, c, d}},
        {"the selected in display order", {d, a, c}, 2, {a, c, d}},
        {"the one after the first selected", {c}, 3, {d}},
        {"kind 3 on the last cell", {d}, 3, {}},
        {"nothing selected", {}, 1, {}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        // Cell -1 clears the selection, so a row does not inherit that of the row before, and the
        // last row really has nothing selected.
        v.GetList().SelectCell(-1, false);
        v.SelectImages(row.selected);
        ImageSetRequestEvent request(row.kind);
        document->Broadcast(request);
        EXPECT_EQ(request.answered, 1);
        EXPECT_EQ(request.ids, row.ids);
    }
}

TEST_F(ImagesView, SwitchesAndBarcodesSelectByNumberOrFileName)
{
    std::vector<CString> ids;
    // The first file is named fin7.jpg on purpose: the switch "fin7" must select image 7, which is
    // Dan.JPG at ids[6], and not the image whose file name looks the same.
    for (const char *name : {"fin7.jpg", "Smith.JPG", "IMG_3.JPG", "Anna.JPG", "Ben.JPG", "Cleo.JPG", "Dan.JPG"})
        ids.push_back(groupImage(name));
    ImageSource source(Picture(Solid(40, 30, qRgb(0, 0, 200))).get());
    source.imageFile = CString("Last.JPG");
    // Stored at number 123, leaving a gap after the first seven, so "/123" can match by number
    // once the name search fails, and "N99" has no image to find.
    const CString number123 = document->StoreImageAt(-1, 123, source, 1 | 2, ImageAdjustments());
    ASSERT_EQ(document->GetImageNumber(number123), 123);
    TestView &v = makeView();

    struct Case {
        const char *what;
        bool barcode;
        const char *text;
        IdList selected; // empty: the selection stays on image 2
        int beeps;
    };
    // Only barcodes beep when they match nothing. The switch "FINabc" asks for an image 0 that
    // does not exist and stays silent, while "N99" beeps once.
    const Case cases[] = {
        {"fin7 selects image 7", false, "fin7", {ids[6]}, 0},
        {"FIN7 too", false, "FIN7", {ids[6]}, 0},
        {"FIN and letters asks for image 0", false, "FINabc", {}, 0},
        {"only two letters", false, "FI", {}, 0},
        {"a third letter other than N or T", false, "FIX7", {}, 0},
        {"FIT finds by file name", false, "FITSmith", {ids[1]}, 0},
        {"a name typed in other case finds it too", false, "fitsmith", {ids[1]}, 0},
        {"/ and a name", true, "/Smith", {ids[1]}, 0},
        {"/123 matches no name: image 123", true, "/123", {number123}, 0},
        {"N and a number", true, "n3", {ids[2]}, 0},
        {"T and a name", true, "TAnna", {ids[3]}, 0},
        {"F and a name in other case", true, "fANNA", {ids[3]}, 0},
        {"an unknown letter", true, "X5", {}, 1},
        {"an empty code", true, "", {}, 1},
        {"a number of no image", true, "N99", {}, 1},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        v.SelectImage(ids[1]);
        // Each row starts with ids[0] selected, which is what must remain when the text matches
        // nothing.
        v.SelectImage(ids[0]);
        prompter.beeps = 0;
        if (row.barcode)
            AppChannel().Broadcast(BCImageEvent(CString(row.text)));
        else
            AppChannel().Broadcast(CmdLineParamEvent(CString(row.text)));
        EXPECT_EQ(v.GetSelectedIds(), row.selected.isEmpty() ? IdList{ids[0]} : row.selected);
        EXPECT_EQ(prompter.beeps, 0) << "the beep never comes at once";
        // A row that expects a beep waits for it to arrive. A row that expects none waits a fixed
        // 250 ms, so that a late beep still has time to come and be counted.
        if (row.beeps)
            EXPECT_TRUE(QTest::qWaitFor([&] { return prompter.beeps == row.beeps; }, 2000));
        else
            QTest::qWait(250);
        EXPECT_EQ(prompter.beeps, row.beeps);
    }
}

TEST_F(ImagesView, AViewSetChosenElsewhereIsKeptUntilTheJobCloses)
{
    const CString a = groupImage("A.JPG");
    TestView &v = makeView();
    const CString set = document->AddImageViewSet(CString("Yearbook"));
    CImageCropScale crop;
    crop.x = 0.1;
    document->SetImageViewCrop(a, set, crop);
    document->RaiseEvent(ImageViewSelectEvent(set));
    EXPECT_EQ(v.GetImageViewName(), set);
    // Selected only after the set was chosen, because the starting values are taken at selection
    // and would otherwise not come from this set.
    v.SelectImage(a);
    ASSERT_TRUE(v.GetOriginal(a));
    EXPECT_DOUBLE_EQ(v.GetOriginal(a)->cropX, 0.1) << "the starting values come from the chosen set";
    document->RaiseEvent(FileCloseEvent());
    EXPECT_TRUE(v.GetImageViewName().IsEmpty());
}

TEST_F(ImagesView, DirectionKeysOfOtherWindowsMoveInTheGridWhenTheOptionIsOn)
{
    const CString a = groupImage("A.JPG");
    const CString b = groupImage("B.JPG");
    const CString c = groupImage("C.JPG");
    TestView &v = makeView();
    // The options are shared by the whole program, so the old value is put back at the end. The
    // checks in the loop are not fatal, and so the last line is reached even if one fails.
    const bool saved = GetOptions().record.ImagesCorrectDirectionKeys;
    struct Case {
        const char *what;
        bool option;
        UINT message;
        WPARAM key;
        bool handled;
        IdList selected;
    };
    const Case cases[] = {
        {"right arrow", true, WM_KEYDOWN, VK_RIGHT, true, {b}},
        {"end", true, WM_KEYDOWN, VK_END, true, {c}},
        {"a letter is no direction key", true, WM_KEYDOWN, 'A', false, {a}},
        {"a key going up", true, WM_KEYUP, VK_RIGHT, false, {a}},
        {"the option off", false, WM_KEYDOWN, VK_RIGHT, false, {a}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        GetOptions().record.ImagesCorrectDirectionKeys = row.option;
        // Each row starts at a, which makes the result readable: right moves one cell to b and end
        // goes to the last one, c, while an ignored key leaves a selected.
        v.SelectImage(a);
        ui::Msg message;
        message.message = row.message;
        message.wParam = row.key;
        message.lParam = 1;
        // The event carries a pointer to the message, which must outlive the broadcast. It comes
        // back with handled set when the grid has taken the key, so that the sender can stop
        // passing it on.
        MessageEvent event(&message);
        document->Broadcast(event);
        EXPECT_EQ(event.handled, row.handled);
        EXPECT_EQ(v.GetSelectedIds(), row.selected);
    }
    GetOptions().record.ImagesCorrectDirectionKeys = saved;
}

TEST_F(ImagesView, CharactersGoToThePrintQueuesUpperCased)
{
    struct Keys : EventSink {
        int OnEvent(EventSource *, Event &event) override
        {
            if (auto *key = dynamic_cast<QueueKeyEvent *>(&event))
                seen.push_back({key->character, key->shift, key->count});
            return 0;
        }
        std::vector<std::array<int, 3>> seen;
    } keys;
    document->Attach(&keys);
    groupImage("A.JPG");
    TestView &v = makeView();
    // The lower-case q arrives as Q, but with shift 0: the character is changed, and the shift
    // state is not made up to match it.
    v.OwnerCellChar(&v.GetList(), 'q', 1, 0);
    // Detached before the first fatal assertion, since leaving the test early would keep a pointer
    // to the local sink in the document.
    document->Detach(&keys);
    ASSERT_EQ(keys.seen.size(), 1u);
    EXPECT_EQ(keys.seen[0], (std::array<int, 3>{'Q', 0, 1}));
}

TEST_F(ImagesView, DraggedIdsAreReadByTheArchiveDecoderAndDropsRemoveWhatLeft)
{
    const CString a = groupImage("A.JPG");
    const CString b = groupImage("B.JPG");
    const CString c = groupImage("C.JPG");
    TestView &v = makeView();
    v.dragSource = CString("group-7");
    // Chosen against the display order, so the ids read back below can show which of the two
    // orders is written.
    select({c, a});
    const QString file = dir.filePath("drag.bin");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(v.DragBytes());
    // Closing writes out what is still buffered, which the python process has to find in the file.
    out.close();
    QProcess python;
    // The type names after the file are the layout to decode: the source id, a count, then one id
    // per image. With two images selected that makes four values.
    python.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(TEST_SOURCE_DIR "/../foundation/archive_decoder.py"), file, "id", "dword", "id", "id"});
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray values = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(values.size(), 4);
    EXPECT_EQ(values[0].toVariant().toString(), "group-7");
    EXPECT_EQ(values[1].toInt(), 2);
    EXPECT_EQ(values[2].toVariant().toString(), c.qstring()) << "selection order";
    EXPECT_EQ(values[3].toVariant().toString(), a.qstring());

    QByteArray offered;
    Qt::DropAction answer = Qt::IgnoreAction;
    // The runner takes the place of the real drag, which would wait for the mouse. It keeps the
    // bytes offered and returns the current answer; as it receives the mime data, it also has to
    // delete it.
    const auto previous = CImagesView::SetDragRunner([&](QWidget *, QMimeData *data, Qt::DropActions actions) {
        EXPECT_EQ(actions, Qt::CopyAction | Qt::MoveAction);
        offered = data->data(CImagesView::kImageIdsFormat);
        delete data;
        return answer;
    });
    // From now on the view says it does not include c, as if the image had been moved out of its
    // group. The cell stays until a drop makes the view look again.
    v.excluded = {c};
    EXPECT_TRUE(v.StartDragDrop());
    EXPECT_EQ(offered, v.DragBytes());
    EXPECT_EQ(v.GetCellIds(), (IdList{a, b, c})) << "dropped nowhere: the cells stay";
    answer = Qt::MoveAction;
    // After a move the dragged images are checked against IncludesImage. Both c and a were
    // dragged, but only c is excluded, so the cell of a remains.
    EXPECT_TRUE(v.StartDragDrop());
    EXPECT_EQ(v.GetCellIds(), (IdList{a, b})) << "the image the view no longer includes goes";
    v.GetList().SelectCell(-1, false);
    EXPECT_FALSE(v.StartDragDrop()) << "nothing selected";
    // The runner is static and holds references to locals of this test, so the previous one must
    // be restored before they go.
    CImagesView::SetDragRunner(previous);
}

TEST_F(ImagesView, TheCloneToolShowsOneCellAndALockedSizeSetsTheCounts)
{
    TestView &v = makeView(-1, QSize(800, 600));
    v.GetCellLayout().NoAcross = 4;
    v.GetCellLayout().NoDown = 3;
    v.UpdateCellGrid();
    EXPECT_EQ(v.GetList().GetColumns(), 4);
    EXPECT_EQ(v.GetList().GetRows(), 3);
    // The clone tool takes precedence over the 4 by 3 layout and applies at once, without a call
    // to UpdateCellGrid.
    v.SetTool(CImagesView::ToolClone);
    EXPECT_EQ(v.GetList().GetColumns(), 1);
    EXPECT_EQ(v.GetList().GetRows(), 1);
    // The tool is put away first, because its single cell would hide the effect of the locked
    // size.
    v.SetTool(CImagesView::ToolNone);
    v.GetCellLayout().IsLocked = true;
    v.GetCellLayout().LockedX = 200;
    v.GetCellLayout().LockedY = 100;
    v.UpdateCellGrid();
    // The counts follow from the space really left inside the grid, so it is measured here. Only
    // whole cells count: a width of 790 with cells of 200 gives 3 columns. The 4 by 3 set above no
    // longer applies.
    const QSize client = v.GetList().viewport()->size();
    EXPECT_EQ(v.GetList().GetColumns(), client.width() / 200);
    EXPECT_EQ(v.GetList().GetRows(), client.height() / 100);
}

} // namespace
