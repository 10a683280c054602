// The images view's commands over a real job: their update rules on a writable and a read-only job,
// with and without a selection; blanks, copies, deleting, selecting all; backgrounds and masks from a
// file and from a detail field; the blank-image commands while the store locks group images; the
// cell-size picker and the size lock; and the keys on the grid.
#include "tests/images/view/imagesviewtest.h"

#include "controls/grid/cellsizectl.h"
#include "controls/options/options.h"
#include "app/selectfielddlg.h"
#include "foundation/events/events.h"
#include "platform/ui/window/cmdrouter.h"
#include "platform/ui/dialogs/dialogunits.h"
#include "platform/ui/window/keys.h"
#include "platform/ui/window/messages.h"
#include "platform/ui/window/winapp.h"

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

namespace {

using namespace imagesviewtest;

// Records the colour-correction steps and selection changes raised on the document channel.
class CorrectionEvents : public EventSink {
public:
    // The cast gives null for every other kind of event, so those pass by unrecorded.
    int OnEvent(EventSource *, Event &event) override
    {
        if (auto *step = dynamic_cast<ImageDoColorCorrectEvent *>(&event))
            steps.emplace_back(step->correction, step->amount);
        return 0;
    }
    // Each pair is a correction number and an amount, in order of arrival. The tests clear the
    // list before a key so that they compare what that key alone raised.
    std::vector<std::pair<int, int>> steps;
};

// Answers RemoveImages as told and counts the calls.
class RemovingView : public TestView {
public:
    using TestView::TestView;
    // The ids are noted before the answer is given, so a test can check which images were offered,
    // and in what order, even when the answer is false.
    bool RemoveImages(const IdList &ids) override
    {
        removed.push_back(ids);
        return removes;
    }
    std::vector<IdList> removed;
    // False leaves the view to ask the user and delete the images itself. True tells it the images
    // are dealt with, so it neither asks nor touches the document.
    bool removes = false;
};

// A job file store that locks the image kinds a test names.
class LockingStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;
    // The set is read on every call, so a test can change the locks between two updates without
    // building the store or the view again.
    bool IsImageTypeLocked(int kind) override { return locked.count(kind) > 0; }
    std::set<int> locked;
};

// The helpers update, run and key act on the fixture's current view, so a view has to be made
// before any of them is called.
class ImagesViewCommands : public ImagesViewTest {
protected:
    void SetUp() override
    {
        ImagesViewTest::SetUp();
        // Several tests write straight into the shared option record. A copy is taken before each
        // test and put back before the base class tears down, otherwise a switch set by one test
        // would still be set in the next.
        m_savedOptions = GetOptions().record;
    }
    void TearDown() override
    {
        GetOptions().record = m_savedOptions;
        ImagesViewTest::TearDown();
    }

    // Appends to ids in the order the images are added, so ids[0] is IMG0.JPG, ids[1] is IMG1.JPG
    // and so on. The tests rely on that when they name images by index.
    void images(int count)
    {
        for (int i = 0; i < count; ++i)
            ids.append(groupImage(QByteArray("IMG") + QByteArray::number(i) + ".JPG"));
    }
    // The images go into the job before the view is made, so the view opens on a job that already
    // holds them.
    TestView &viewOf(int count)
    {
        images(count);
        TestView &v = makeView();
        v.show();
        return v;
    }
    // A fresh CmdUI is used for each call, so the enabled state and check mark returned come from
    // this update alone.
    ui::CmdUI update(UINT id)
    {
        ui::CmdUI cmd(id);
        ui::UpdateCommand(*view, cmd);
        return cmd;
    }
    bool run(UINT id) { return ui::ExecuteCommand(*view, id); }
    // The key is sent to the grid inside the view, not to the view itself, since the grid is the
    // window that has the focus in use.
    void key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(&view->GetList(), Qt::Key(qtKey), modifiers);
    }
    // A text detail field of the images.
    CString colourField()
    {
        // The id and the name differ on purpose: values are stored under the returned id COL,
        // while the field dialog works with the name Colour.
        CDetailsField field;
        field.id = CString("COL");
        field.name = CString("Colour");
        document->SetImageDetailFields(CDetailsFields().With(field));
        return field.id;
    }

    IdList ids;

private:
    COptions::Record m_savedOptions;
};

// Each command is updated in four states, writable and read-only, each with and without a
// selection, and compared with the rule given for it in the table.
TEST_F(ImagesViewCommands, UpdateRulesFollowTheJobTheSelectionAndTheImages)
{
    // No image is off or tagged in this test. That is why the two Not rules come down to having a
    // selection, also in a read-only job, and why the commands that undo those states, 33009 and
    // 33023, are listed as Never.
    enum Need { Always, Selection, WritableSelection, OpenWritable, NotOffSelected, NotTaggedSelected, Never };
    const std::pair<UINT, Need> rules[] = {
        {35253, WritableSelection},
        {35252, WritableSelection},
        {35254, WritableSelection},
        {35305, WritableSelection},
        {35306, WritableSelection},
        {35251, WritableSelection},
        {35425, WritableSelection},
        {35318, WritableSelection},
        {35319, WritableSelection},
        {35313, WritableSelection},
        {35314, WritableSelection},
        {35317, WritableSelection},
        {35315, WritableSelection},
        {35320, WritableSelection},
        {35321, WritableSelection},
        {35310, WritableSelection},
        {33006, WritableSelection},
        {33026, WritableSelection},
        {33007, OpenWritable},
        {33008, NotOffSelected},
        {33009, Never},
        {33022, NotTaggedSelected},
        {33023, Never},
        {32811, Selection},
        {57642, Always},
        {32951, Always},
        {33004, Always},
        {33005, Always},
        {33011, Always},
        {33012, Always},
        {33013, Always},
        {33014, Always},
        {33015, Always},
    };
    images(3);
    const CString file = path("view.gqv");
    // The second pass opens the job again from its file, so the images must be saved first.
    ASSERT_TRUE(document->SaveJob());
    for (const bool readOnly : {false, true}) {
        if (readOnly) {
            // The view works on the document, so it is destroyed before the job under it is
            // closed. The loop then makes a new view for the reopened job, and the ids gathered
            // earlier are used again there.
            view->DestroyWindow();
            view.reset();
            ASSERT_TRUE(document->CloseJob());
            ASSERT_TRUE(document->OpenJob(file, 2));
            ASSERT_TRUE(document->IsReadOnly());
        }
        TestView &v = makeView();
        v.show();
        // The focus matters to routing: the delete test shows 33010 being passed on when the grid
        // does not have it.
        v.GetList().setFocus();
        for (const bool selected : {true, false}) {
            // The selection leaves out the middle image. Cell -1 stands for no cell, so the other
            // pass runs with nothing selected.
            if (selected)
                v.SelectImages({ids[0], ids[2]});
            else
                v.GetList().SelectCell(-1, false);
            for (const auto &[id, need] : rules) {
                bool expected = true;
                switch (need) {
                case Always:
                    break;
                case Selection:
                case NotOffSelected:
                case NotTaggedSelected:
                    expected = selected;
                    break;
                case WritableSelection:
                    expected = selected && !readOnly;
                    break;
                case OpenWritable:
                    expected = !readOnly;
                    break;
                case Never:
                    expected = false;
                    break;
                }
                // The loop goes on after a failure, so the message names the command and the state
                // it was in.
                EXPECT_EQ(update(id).enabled, expected)
                    << id << (readOnly ? " read-only" : " writable") << (selected ? " selection" : " none");
            }
        }
    }
}

TEST_F(ImagesViewCommands, OffAndTagCommandsAreEnabledWhileSomeSelectedImageWouldChange)
{
    TestView &v = viewOf(3);
    // The third image stays unselected, to show that the command keeps to the selection.
    v.SelectImages({ids[0], ids[1]});
    EXPECT_TRUE(run(33008));
    EXPECT_TRUE(document->IsImageOff(ids[0]));
    EXPECT_TRUE(document->IsImageOff(ids[1]));
    EXPECT_FALSE(document->IsImageOff(ids[2]));
    // Both selected images are now off, so turning off would change nothing and turning on would
    // change both.
    EXPECT_FALSE(update(33008).enabled);
    EXPECT_TRUE(update(33009).enabled);
    // With one selected image off and the other on, each command still has an image to change, so
    // both are enabled.
    document->SetImageOff(ids[1], false);
    EXPECT_TRUE(update(33008).enabled);
    EXPECT_TRUE(update(33009).enabled);
    EXPECT_TRUE(run(33022));
    EXPECT_TRUE(document->IsImageTagged(ids[0]));
    EXPECT_FALSE(update(33022).enabled);
    EXPECT_TRUE(run(33023));
    EXPECT_FALSE(document->IsImageTagged(ids[1]));
}

// After each of the five tool commands all five are updated, so the test shows both that the
// chosen one is checked and that the previous one has lost its check mark.
TEST_F(ImagesViewCommands, ToolsAndTogglesShowTheirCheckMarks)
{
    TestView &v = viewOf(2);
    const std::pair<UINT, int> tools[] = {{33004, 0}, {33005, 1}, {33016, 2}, {33025, 3}, {33031, 4}};
    for (const auto &[id, tool] : tools) {
        EXPECT_TRUE(run(id));
        EXPECT_EQ(v.GetTool(), tool);
        for (const auto &[other, otherTool] : tools)
            EXPECT_EQ(update(other).check, int(otherTool == tool)) << id << " " << other;
    }
    run(33016);
    for (UINT id : {33012u, 33013u, 33014u, 33015u})
        EXPECT_FALSE(update(id).enabled) << id << ": greyed with the clone tool";
    // Going back to tool 0 enables the layout commands again. Without it 33012 and 33013 would
    // still be grey when they are run below.
    run(33004);

    // The old value is read first and its opposite expected, so the test does not depend on how
    // the option starts out.
    const bool names = GetOptions().record.ViewImageTags;
    run(33011);
    EXPECT_EQ(GetOptions().record.ViewImageTags, !names);
    EXPECT_EQ(update(33011).check, int(!names));
    const bool tagged = GetOptions().record.ViewImageTagged;
    run(33024);
    EXPECT_EQ(GetOptions().record.ViewImageTagged, !tagged);

    // 33012 shows one image to a page by switching Arrange off, and 33013 switches back to the
    // grid.
    run(33012);
    EXPECT_FALSE(v.GetCellLayout().Arrange);
    EXPECT_EQ(update(33012).check, 1);
    EXPECT_EQ(v.GetList().GetPageSize(), 1);
    run(33013);
    EXPECT_TRUE(v.GetCellLayout().Arrange);
    EXPECT_EQ(update(33013).check, 1);
}

TEST_F(ImagesViewCommands, BlanksLandBeforeEachSelectedImage)
{
    TestView &v = viewOf(6);
    // The images are selected in reverse order to show that the blanks follow the order of the
    // job, not that of the selection.
    v.SelectImages({ids[5], ids[2]});
    EXPECT_TRUE(run(33006));
    const IdList all = document->GetImages(-1);
    ASSERT_EQ(all.size(), 8);
    // The old images 2 and 5 each get a blank in front. The first blank takes position 2 and moves
    // image 2 to 3; the second comes after five images and one blank, at 6, and moves image 5 to
    // 7.
    for (int i = 0; i < all.size(); ++i)
        EXPECT_EQ(document->IsImageMissing(all[i]), i == 2 || i == 6) << i;
    EXPECT_EQ(all[3], ids[2]);
    EXPECT_EQ(all[7], ids[5]);
    // 33007 adds a single blank after the last image, taking the count from 8 to 9.
    EXPECT_TRUE(run(33007));
    const IdList more = document->GetImages(-1);
    ASSERT_EQ(more.size(), 9);
    EXPECT_TRUE(document->IsImageMissing(more.back())) << "a blank at the end";
}

TEST_F(ImagesViewCommands, BlankCommandsAreGreyWhileTheStoreLocksGroupImages)
{
    // Registering returns the entry it replaces, which is kept so that it can be put back.
    const CTheDocument::StoreKind fileStore = CTheDocument::RegisterStoreKind(
        2, {[](CTheDocument *owner) { return std::make_unique<LockingStore>(owner); }, {}});
    // The locking store is registered only while this document is constructed. The earlier entry
    // is restored at once, so documents made by later tests get the usual store.
    document = std::make_unique<CTheDocument>(2);
    CTheDocument::RegisterStoreKind(2, fileStore);
    ASSERT_TRUE(document->CreateJob(path("locked.gqv"), 0, {}, false));
    // The cast holds because this document was built while kind 2 produced a LockingStore. The
    // document owns the store, so the reference is good only as long as the document lives.
    auto &locking = static_cast<LockingStore &>(*document->GetImplementation());
    TestView &v = viewOf(2);
    v.SelectImages({ids[0]});
    // Only a lock on kind -1 greys the commands; -2 alone does not. The empty set at the end
    // checks that they are enabled again once the lock is gone.
    for (const std::set<int> &locked : {std::set<int>{}, {-2}, {-1}, {-2, -1}, {}}) {
        locking.locked = locked;
        const bool enabled = locked.count(-1) == 0;
        EXPECT_EQ(update(33006).enabled, enabled) << "insert blanks, locked kinds " << locked.size();
        EXPECT_EQ(update(33007).enabled, enabled) << "add a blank, locked kinds " << locked.size();
    }
}

TEST_F(ImagesViewCommands, DuplicateSelectsTheCopies)
{
    TestView &v = viewOf(3);
    v.SelectImages({ids[0], ids[2]});
    EXPECT_TRUE(run(35310));
    const IdList selected = v.GetSelectedIds();
    ASSERT_EQ(selected.size(), 2);
    // The selection has moved to the two new images, so none of the original ids may be in it.
    // Three images and two copies make five.
    for (const CString &id : selected)
        EXPECT_FALSE(ids.contains(id));
    EXPECT_EQ(document->GetImages(-1).size(), 5);
}

TEST_F(ImagesViewCommands, DeleteAsksFirstAndNoChangesNothing)
{
    images(3);
    // The view is put together by hand because makeView would supply a plain TestView, whose
    // RemoveImages cannot be steered.
    view = std::make_unique<RemovingView>(document.get());
    auto &v = static_cast<RemovingView &>(*view);
    ASSERT_TRUE(v.Create(nullptr, CRect(0, 0, 640, 480), 0));
    v.SetActive(true);
    v.OnJobOpened();
    v.show();
    // Focus may arrive only after some events have run, so the test waits up to two seconds for it
    // before using the delete commands.
    QApplication::setActiveWindow(&v);
    v.GetList().setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return v.GetList().hasFocus(); }, 2000));
    v.SelectImages({ids[2], ids[0]});

    prompter.answers = {IDNO};
    // The selection made just above raises events of its own, so the counter is reset to count
    // only what the command does.
    selections.count = 0;
    // The command counts as handled even when the user says no. The view calls RemoveImages first
    // and asks only when that returns false.
    EXPECT_TRUE(run(32811));
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString("Are you sure you want to delete these images?"));
    EXPECT_EQ(prompter.boxes[0].flags & MB_TYPEMASK, MB_YESNO);
    EXPECT_EQ(document->GetImages(-1).size(), 3);
    EXPECT_EQ(selections.count, 0);
    ASSERT_EQ(v.removed.size(), 1u);
    // The images were selected as 2 then 0 but are handed over as 0 then 2.
    EXPECT_EQ(v.removed[0], (IdList{ids[0], ids[2]})) << "display order";

    // With RemoveImages answering true, the number of boxes stays at 1 and all three images
    // remain, since the test view only records the call.
    v.removes = true;
    EXPECT_TRUE(run(33010));
    EXPECT_EQ(prompter.boxes.size(), 1u) << "the view removed them its own way";
    EXPECT_EQ(document->GetImages(-1).size(), 3);

    v.removes = false;
    prompter.answers = {IDYES};
    // The Delete key takes the same path as the command: a second question, and after Yes only the
    // middle image is left.
    key(Qt::Key_Delete);
    EXPECT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(document->GetImages(-1), IdList{ids[1]});
    EXPECT_GE(selections.count, 1);

    // Losing the focus is also waited for, since the next checks depend on the grid really being
    // without it.
    v.GetList().clearFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.GetList().hasFocus(); }, 2000));
    v.SelectImages({ids[1]});
    ui::CmdUI remove(33010);
    ui::UpdateCommand(v, remove, false);
    EXPECT_TRUE(remove.m_continueRouting) << "without the focus the update is passed on";
    EXPECT_FALSE(run(33010)) << "and so is the command";
    EXPECT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(document->GetImages(-1), IdList{ids[1]});
}

TEST_F(ImagesViewCommands, SelectAllRaisesOneEvent)
{
    TestView &v = viewOf(5);
    // Five images become selected but the count must be 1: listeners are told once for the whole
    // change, not once per image.
    selections.count = 0;
    EXPECT_TRUE(run(57642));
    EXPECT_EQ(v.GetSelectedIds().size(), 5);
    EXPECT_EQ(selections.count, 1);
}

TEST_F(ImagesViewCommands, ABackgroundFromAFileRemembersItsFolderAndAFailedLoadIsSilent)
{
    TestView &v = viewOf(3);
    QTemporaryDir folder;
    const QString file = folder.filePath("back.png");
    ASSERT_TRUE(Solid(8, 8, qRgb(0, 200, 0)).save(file));
    std::vector<CString> loaded;
    bool fails = false;
    // The loader is shared by all views and this one refers to local variables, so the previous
    // loader has to be put back before the test ends.
    const auto previous = CImagesView::SetPictureLoader([&](const CString &path) {
        loaded.push_back(path);
        return fails ? IBitmapPtr() : Picture(Solid(8, 8, qRgb(0, 200, 0)));
    });
    QString startedIn;
    QString filters;
    // Runs in place of the user when the file dialog opens. The folder is read before the file is
    // chosen, so it shows where the view started the dialog.
    prompter.onDialog = [&](QDialog &d) {
        auto &box = static_cast<QFileDialog &>(d);
        startedIn = box.directory().absolutePath();
        filters = box.nameFilters().join(";;");
        box.selectFile(file);
        d.accept();
        return d.result();
    };
    v.SelectImages({ids[0], ids[2]});
    EXPECT_TRUE(run(35317));
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].qstring(), file);
    EXPECT_EQ(filters, "Bitmap Files (*.bmp *.png *.jpg *.tif);;All Files (*)");
    // Both selected images share one key, so the picture loaded once serves both. Image 1 lies
    // between them but is not selected and gets none.
    const CString key = document->GetImageBackground(ids[0]);
    EXPECT_FALSE(key.IsEmpty());
    EXPECT_EQ(document->GetImageBackground(ids[2]), key);
    EXPECT_TRUE(document->IsImageBackgroundOn(ids[2]));
    EXPECT_TRUE(document->GetImageBackground(ids[1]).IsEmpty());

    // The first run chose a file in the temporary folder, so this second dialog should start
    // there.
    EXPECT_TRUE(run(35317));
    EXPECT_EQ(startedIn, folder.path()) << "the folder of the last choice";
    EXPECT_TRUE(run(35315));
    EXPECT_NE(startedIn, folder.path()) << "masks remember a folder of their own";
    EXPECT_TRUE(document->IsImageMaskOn(ids[0]));

    // From here the loader returns a null bitmap. The command still counts as handled, but no box
    // appears and the mask stays off.
    fails = true;
    v.SelectImages({ids[1]});
    EXPECT_TRUE(run(35315));
    EXPECT_TRUE(prompter.boxes.empty()) << "a picture that cannot be loaded is skipped without a message";
    EXPECT_FALSE(document->IsImageMaskOn(ids[1]));
    CImagesView::SetPictureLoader(previous);
}

TEST_F(ImagesViewCommands, BackgroundsFromAFieldLoadEachDistinctValueOnce)
{
    TestView &v = viewOf(11);
    const CString field = colourField();
    QTemporaryDir folder;
    const char *values[] = {"red", "green", "blue"};
    for (const char *value : values)
        ASSERT_TRUE(Solid(4, 4, qRgb(9, 9, 9)).save(folder.filePath(QString(value) + ".png")));
    // The values repeat every three images: 0, 3, 6 and 9 are red, 1, 4 and 7 green, 2, 5 and 8
    // blue. Image 10 is left without a value.
    for (int i = 0; i < 10; ++i)
        document->SetImageDetailValue(ids[i], field,
                                      Variant(CString(folder.filePath(QString(values[i % 3]) + ".png"))));
    std::vector<CString> loaded;
    const auto previous = CImagesView::SetPictureLoader([&](const CString &path) {
        loaded.push_back(path);
        // The red part grows with each load, 40, 80 and 120 for the first three, so the pictures
        // differ from one another.
        return Picture(Solid(4, 4, qRgb(int(loaded.size()) * 40, 9, 9)));
    });
    CString preselected;
    int dialogs = 0;
    // This has to be called before the command is run. The command blocks in a modal dialog, and
    // the timer fires inside that dialog's event loop. The flag is captured by value because the
    // timer fires after this function has returned.
    const auto answer = [&](bool ok) {
        QTimer::singleShot(0, [&, ok] {
            auto *dialog = dynamic_cast<CSelectFieldDlg *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            ++dialogs;
            // The name the dialog opened with is saved before it is overwritten. The new one is in
            // capitals although the field is called Colour, so the match must ignore case.
            preselected = dialog->m_strFieldName;
            dialog->m_strFieldName = CString("COLOUR");
            ok ? static_cast<QDialog *>(dialog)->accept() : static_cast<QDialog *>(dialog)->reject();
        });
    };
    v.SelectImages(ids);
    answer(true);
    EXPECT_TRUE(run(35320));
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(loaded.size(), 3u) << "one load for each distinct value";
    std::set<CString> keys;
    for (int i = 0; i < 10; ++i) {
        keys.insert(document->GetImageBackground(ids[i]));
        EXPECT_TRUE(document->IsImageBackgroundOn(ids[i]));
    }
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_TRUE(document->GetImageBackground(ids[10]).IsEmpty()) << "an empty value is skipped";
    // Images 0 and 3 both hold the red path, so they must end up with the same picture.
    EXPECT_EQ(document->GetImageBackground(ids[0]), document->GetImageBackground(ids[3]));

    answer(true);
    run(35320);
    EXPECT_EQ(preselected, CString("COLOUR")) << "the field chosen last time";
    answer(true);
    run(35321);
    EXPECT_TRUE(preselected.IsEmpty()) << "masks remember their own field";
    EXPECT_TRUE(document->IsImageMaskOn(ids[1]));
    // A cancelled dialog must not lead to any load, so the count is taken just before it.
    const size_t before = loaded.size();
    answer(false);
    run(35321);
    EXPECT_EQ(loaded.size(), before) << "cancelled";
    CImagesView::SetPictureLoader(previous);
}

TEST_F(ImagesViewCommands, TheCellSizePickerSetsTheGridAndTheLockKeepsTheCellSize)
{
    TestView &v = viewOf(4);
    std::pair<int, int> choice{3, 2};
    QPoint at;
    std::pair<int, int> opened;
    // Stands in for the pop-up: it notes where it was opened and with which counts, then sets the
    // test's choice and accepts. It refers to local variables, so the previous picker is restored
    // at the end.
    const auto previous = CImagesView::SetCellSizePicker([&](CCellSizeCtl &control, CPoint point, QWidget *) {
        at = QPoint(point.x, point.y);
        opened = {control.GetColumns(), control.GetRows()};
        control.SetCounts(choice.first, choice.second);
        return true;
    });
    v.GetCellLayout().NoAcross = 2;
    v.GetCellLayout().NoDown = 2;
    EXPECT_TRUE(run(33014));
    EXPECT_EQ(opened, (std::pair<int, int>{2, 2}));
    const int x = ui::DialogUnits::Standard().BaseX();
    // The offset is 10 horizontal dialog units in whole pixels; a BaseX of 8 would give 8 * 10 / 4
    // = 20. The picker opens that far in from the left edge and, using the same figure, that far
    // up from the bottom.
    EXPECT_EQ(at, v.mapToGlobal(QPoint(x * 10 / 4, v.height() - x * 10 / 4)));
    EXPECT_EQ(v.GetCellLayout().NoAcross, 3);
    EXPECT_EQ(v.GetCellLayout().NoDown, 2);
    EXPECT_TRUE(v.GetCellLayout().Arrange);
    EXPECT_EQ(v.GetList().GetColumns(), 3);
    EXPECT_EQ(v.GetList().GetRows(), 2);
    // Choosing 1 by 1 goes to the single-image layout instead of storing the counts, so the 3
    // across survive for the next return to the grid.
    choice = {1, 1};
    EXPECT_TRUE(run(33014));
    EXPECT_FALSE(v.GetCellLayout().Arrange);
    EXPECT_EQ(v.GetList().GetPageSize(), 1);
    EXPECT_EQ(v.GetCellLayout().NoAcross, 3) << "a single cell keeps the counts";

    // The grid is brought back first, so that the lock takes the size of a cell in 3 columns and 2
    // rows. The division drops the remainder: a width of 640 would give 213.
    run(33013);
    EXPECT_TRUE(run(33015));
    EXPECT_TRUE(v.GetCellLayout().IsLocked);
    EXPECT_EQ(v.GetCellLayout().LockedX, v.width() / 3);
    EXPECT_EQ(v.GetCellLayout().LockedY, v.height() / 2);
    EXPECT_EQ(update(33015).check, 1);
    EXPECT_FALSE(update(33014).enabled) << "no picker while the size is locked";
    // The same command releases the lock again.
    run(33015);
    EXPECT_FALSE(v.GetCellLayout().IsLocked);
    CImagesView::SetCellSizePicker(previous);
}

TEST_F(ImagesViewCommands, CtrlArrowsMoveAndZoomTheCropAndWithShiftTurnTheImages)
{
    TestView &v = viewOf(2);
    v.SetTool(CImagesView::ToolCrop);
    v.SelectImages({ids[0], ids[1]});
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        double x, y, scale;
        int rotation;
    };
    // The columns give the state expected after one key press from a neutral crop: x, y, scale and
    // rotation. Arrows move by 0.01, the page keys scale by 0.01 and Shift with left or right
    // turns by 5.
    const Case cases[] = {
        {Qt::Key_Right, Qt::ControlModifier, 0.01, 0, 1, 0},
        {Qt::Key_Left, Qt::ControlModifier, -0.01, 0, 1, 0},
        {Qt::Key_Up, Qt::ControlModifier, 0, -0.01, 1, 0},
        {Qt::Key_Down, Qt::ControlModifier, 0, 0.01, 1, 0},
        {Qt::Key_PageUp, Qt::ControlModifier, 0, 0, 0.99, 0},
        {Qt::Key_PageDown, Qt::ControlModifier, 0, 0, 1.01, 0},
        {Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier, 0, 0, 1, -5},
        {Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier, 0, 0, 1, 5},
    };
    for (const Case &c : cases) {
        // Every case starts from the default crop and no rotation. SetImageRotation turns by an
        // amount rather than to a value, so the negated current rotation is passed: after the case
        // that ends at -5 it adds 5, and the last case then ends at 5.
        for (const CString &id : ids) {
            document->SetImageCropScale(id, CImageCropScale());
            document->SetImageRotation(id, -document->GetImageRotation(id));
        }
        key(c.key, c.modifiers);
        // Both images are selected, so each must have moved by the full step.
        for (const CString &id : ids) {
            const CImageCropScale crop = document->GetImageCropScale(id);
            EXPECT_NEAR(crop.x, c.x, 1e-9) << c.key;
            EXPECT_NEAR(crop.y, c.y, 1e-9) << c.key;
            EXPECT_NEAR(crop.scale, c.scale, 1e-9) << c.key;
            EXPECT_EQ(document->GetImageRotation(id), c.rotation) << c.key;
        }
    }
    // A crop already at the limit stays, though it is written again.
    CImageCropScale edge;
    // One more step would make 1.51; the crop must stay at exactly 1.5.
    edge.x = 1.5;
    document->SetImageCropScale(ids[0], edge);
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(document->GetImageCropScale(ids[0]).x, 1.5);
}

TEST_F(ImagesViewCommands, CtrlArrowsMoveTheMarksWithTheHeightTool)
{
    TestView &v = viewOf(1);
    v.SetTool(CImagesView::ToolHeight);
    v.SelectImage(ids[0]);
    // Up and down move the head mark, left and right the feet mark, by 0.005 a press. One Up takes
    // the head from 0.8 to 0.805, and two Lefts take the feet from 0.2 to 0.21.
    CImageMarks marks;
    marks.head = 0.8;
    marks.feet = 0.2;
    document->SetImageMarks(ids[0], marks);
    key(Qt::Key_Up, Qt::ControlModifier);
    key(Qt::Key_Left, Qt::ControlModifier);
    key(Qt::Key_Left, Qt::ControlModifier);
    CImageMarks after = document->GetImageMarks(ids[0]);
    EXPECT_NEAR(*after.head, 0.805, 1e-12);
    EXPECT_NEAR(*after.feet, 0.21, 1e-12);
    // The opposite keys undo one step each: the head returns to 0.8 and the feet, raised twice,
    // come down to 0.205.
    key(Qt::Key_Down, Qt::ControlModifier);
    key(Qt::Key_Right, Qt::ControlModifier);
    after = document->GetImageMarks(ids[0]);
    EXPECT_NEAR(*after.head, 0.8, 1e-12);
    EXPECT_NEAR(*after.feet, 0.205, 1e-12);
    EXPECT_EQ(document->GetImageCropScale(ids[0]).x, 0) << "the height tool's arrows leave the crop";
}

TEST_F(ImagesViewCommands, CorrectionKeysRaiseStepsOrActWhenTheDeviceOptionIsOn)
{
    TestView &v = viewOf(3);
    v.SelectImage(ids[1]);
    CorrectionEvents events;
    // The sink is a local object, so it must be detached before the test returns or the document
    // would keep a pointer to it.
    document->Attach(&events);
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        std::vector<std::pair<int, int>> steps;
    };
    const Case cases[] = {
        {Qt::Key_R, Qt::NoModifier, {{1, 1}}},          {Qt::Key_I, Qt::NoModifier, {{1, -1}}},
        {Qt::Key_G, Qt::NoModifier, {{2, 1}}},          {Qt::Key_J, Qt::NoModifier, {{2, -1}}},
        {Qt::Key_B, Qt::NoModifier, {{3, 1}}},          {Qt::Key_K, Qt::NoModifier, {{3, -1}}},
        {Qt::Key_Period, Qt::NoModifier, {{4, 1}}},     {Qt::Key_Comma, Qt::NoModifier, {{4, -1}}},
        {Qt::Key_Greater, Qt::ShiftModifier, {{5, 1}}}, {Qt::Key_Less, Qt::ShiftModifier, {{5, -1}}},
        {Qt::Key_R, Qt::ControlModifier, {}},
    };
    GetOptions().record.ImagesCorrectUseDevice = true;
    for (const Case &c : cases) {
        events.steps.clear();
        key(c.key, c.modifiers);
        EXPECT_EQ(events.steps, c.steps) << c.key;
    }
    // With Shift the letters work on the crop: R takes the scale from 1 to 1.01, and G and K
    // together move it by 0.01 in both x and y.
    key(Qt::Key_R, Qt::ShiftModifier);
    EXPECT_NEAR(document->GetImageCropScale(ids[1]).scale, 1.01, 1e-9);
    key(Qt::Key_G, Qt::ShiftModifier);
    key(Qt::Key_K, Qt::ShiftModifier);
    EXPECT_NEAR(document->GetImageCropScale(ids[1]).x, 0.01, 1e-9);
    EXPECT_NEAR(document->GetImageCropScale(ids[1]).y, 0.01, 1e-9);

    // The image is already on, so this press shows that the key sets a state and does not toggle
    // it. Semicolon then turns the image off and the same key turns it back on.
    key(Qt::Key_QuoteLeft);
    EXPECT_FALSE(document->IsImageOff(ids[1]));
    key(Qt::Key_Semicolon);
    EXPECT_TRUE(document->IsImageOff(ids[1]));
    key(Qt::Key_QuoteLeft);
    EXPECT_FALSE(document->IsImageOff(ids[1]));
    // The Shift forms of the same two keys tag and untag the image.
    key(Qt::Key_AsciiTilde, Qt::ShiftModifier);
    EXPECT_TRUE(document->IsImageTagged(ids[1]));
    key(Qt::Key_Colon, Qt::ShiftModifier);
    EXPECT_FALSE(document->IsImageTagged(ids[1]));

    // Backslash selects the next image and slash the previous one. From image 1 the selection goes
    // to 2 and stays there; three slashes then go to 1, to 0 and stay at 0.
    key(Qt::Key_Backslash);
    EXPECT_EQ(v.GetSelectedIds(), IdList{ids[2]});
    key(Qt::Key_Backslash);
    EXPECT_EQ(v.GetSelectedIds(), IdList{ids[2]}) << "nothing after the last";
    key(Qt::Key_Slash);
    key(Qt::Key_Slash);
    key(Qt::Key_Slash);
    EXPECT_EQ(v.GetSelectedIds(), IdList{ids[0]}) << "nothing before the first";

    // The bracket key swaps tools 0 and 1 and leaves the other three as they are.
    for (const auto &[start, after] : {std::pair<int, int>{0, 1}, {1, 0}, {3, 3}, {4, 4}, {2, 2}}) {
        v.SetTool(start);
        key(Qt::Key_BracketRight);
        EXPECT_EQ(v.GetTool(), after) << start;
    }

    events.steps.clear();
    // The same key that raised a step above must raise none once the option is off.
    GetOptions().record.ImagesCorrectUseDevice = false;
    key(Qt::Key_R);
    EXPECT_TRUE(events.steps.empty());
    document->Detach(&events);
}

TEST_F(ImagesViewCommands, CorrectionKeysHandedOverByOtherWindowsAreTaken)
{
    TestView &v = viewOf(2);
    v.SelectImage(ids[0]);
    CorrectionEvents events;
    document->Attach(&events);
    GetOptions().record.ImagesCorrectUseDevice = true;
    struct Case {
        UINT message;
        UINT key;
        bool handled;
        std::vector<std::pair<int, int>> steps;
    };
    // E is taken although it raises no step, Q is left for others, and a key going up is ignored
    // even when its key down would be taken.
    const Case cases[] = {{WM_KEYDOWN, 'B', true, {{3, 1}}},
                          {WM_KEYDOWN, VK_OEM_COMMA, true, {{4, -1}}},
                          {WM_KEYDOWN, 'E', true, {}},
                          {WM_KEYDOWN, 'Q', false, {}},
                          {WM_KEYUP, 'B', false, {}}};
    for (const Case &c : cases) {
        events.steps.clear();
        ui::Msg message;
        message.message = c.message;
        message.wParam = c.key;
        message.lParam = 1;
        // The event holds a pointer to the message, so the message must outlive the broadcast. The
        // handled flag is how the view tells the sender that it took the key.
        MessageEvent event(&message);
        document->Broadcast(event);
        EXPECT_EQ(event.handled, c.handled) << c.key;
        EXPECT_EQ(events.steps, c.steps) << c.key;
    }
    document->Detach(&events);
}

TEST_F(ImagesViewCommands, KeypadActionsRaiseTheirCorrectionSteps)
{
    TestView &v = viewOf(1);
    v.SelectImage(ids[0]);
    CorrectionEvents events;
    document->Attach(&events);
    GetOptions().record.ImagesCorrectUseKbd = true;
    struct Case {
        int key;
        int action;
        std::vector<std::pair<int, int>> steps;
    };
    // Odd actions raise a correction by 1 and the even ones after them lower it: 1 and 2 belong to
    // correction 1, 7 = 2 * 4 - 1 raises correction 4, and 11 and 12 belong to correction 6.
    // Action 0 does nothing.
    const Case cases[] = {
        {Qt::Key_9, 12, {{6, -1}}},   {Qt::Key_4, 1, {{1, 1}}},         {Qt::Key_0, 7, {{4, 1}}},
        {Qt::Key_Plus, 2, {{1, -1}}}, {Qt::Key_Asterisk, 11, {{6, 1}}}, {Qt::Key_7, 0, {}},
    };
    // Gives the place in ImagesCorrect that holds each key's action: digits use their own value,
    // plus uses 13 and asterisk 11.
    const std::map<int, int> keypadSlot = {{Qt::Key_0, 0}, {Qt::Key_4, 4},     {Qt::Key_7, 7},
                                           {Qt::Key_9, 9}, {Qt::Key_Plus, 13}, {Qt::Key_Asterisk, 11}};
    for (const Case &c : cases) {
        GetOptions().record.ImagesCorrect[keypadSlot.at(c.key)] = c.action;
        events.steps.clear();
        // The modifier marks the key as coming from the keypad.
        key(c.key, Qt::KeypadModifier);
        EXPECT_EQ(events.steps, c.steps) << c.key;
    }
    // Slot 9 still holds action 12 from the first case, so it is the option alone that silences
    // the key.
    GetOptions().record.ImagesCorrectUseKbd = false;
    events.steps.clear();
    key(Qt::Key_9, Qt::KeypadModifier);
    EXPECT_TRUE(events.steps.empty());
    document->Detach(&events);
}

TEST_F(ImagesViewCommands, TheApplyKeyPostsToTheMainFrame)
{
    class Frame : public ui::Wnd {
    public:
        Frame()
        {
            // The handler captures the id by value, because the loop variable is gone by the time
            // a command arrives.
            for (UINT id : {35276u, 35272u})
                OnCommand(id, [this, id] { commands.push_back(id); });
        }
        std::vector<UINT> commands;
    };
    TestView &v = viewOf(1);
    v.SelectImage(ids[0]);
    Frame frame;
    ASSERT_TRUE(frame.Create(nullptr, CRect(0, 0, 10, 10), 0));
    // The application finds its main window through this pointer, so the frame must exist before
    // the keys are pressed.
    ui::AfxGetApp()->SetMainWnd(&frame);
    GetOptions().record.ImagesCorrectUseDevice = true;
    key(Qt::Key_A);
    key(Qt::Key_A, Qt::ShiftModifier);
    EXPECT_TRUE(frame.commands.empty()) << "posted, not sent";
    // Posted commands wait in the queue until events are processed, and must then arrive in the
    // order of the keys: A gives 35276, Shift+A gives 35272.
    QApplication::processEvents();
    EXPECT_EQ(frame.commands, (std::vector<UINT>{35276, 35272}));
    // The frame is a local object, so the application lets go of it before it is destroyed.
    ui::AfxGetApp()->SetMainWnd(nullptr);
    frame.DestroyWindow();
}

} // namespace
