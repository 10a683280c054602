// Screenshots of details mode for a person to look at, under Xvfb: the mode with a job (folders,
// families in sets, the other-details grid of a folder), and the data view too small to show its
// controls.
#include "controls/widgets/mytreectrl.h"
#include "tests/details/detailsmodetest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QDir>
#include <QTest>
#include <QTreeWidgetItem>

namespace {

using namespace detailsmodetest;

// Builds one job with folders, tagged details and families, shows it in the real main window and
// saves a picture of each tested state to a folder named by the environment. The window, document
// and frame come from the base fixture; SetUp fills the document before it activates the mode and
// selects a folder, so that both views have something to show. Each test then sizes or exposes the
// window, takes the shot and checks what can be checked by machine. Without the X server variable
// everything is skipped.
class ScreenshotsDetailsMode : public DetailsModeTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R DetailsDialogsUnderXvfb";
        folder = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
        QDir().mkpath(folder);
        // The real (empty) pages: the screenshots show the view as the program has it.
        m_recording = CDetailsDataView::RegisterPageMaker(nullptr);
        makeFrame();
        CDetailsFields fields;
        // The id is the name itself, so the value stored under "Teacher" below belongs to the
        // first field.
        for (const char *name : {"Teacher", "Room number", "Session"}) {
            CDetailsField field;
            field.id = CString(name);
            field.name = CString(name);
            fields.Add(field);
        }
        document->SetFolderDetailFields(fields);
        const CString school = document->AddFolder(CString(), CString("Hill School"), CDetailsValues());
        // Each pass overwrites room, so it ends as the last folder added, Class 2C, which gets the
        // tags and is selected at the end.
        for (const char *name : {"Class 3B", "Class 1A", "Class 2C"})
            room = document->AddFolder(school, CString(name), CDetailsValues().With(CString("Teacher"),
                                                                                    Variant(CString("Ms Reed"))));
        document->AddFolder(CString(), CString("Staff"), CDetailsValues());
        // The second tag contains the separator, so the tag text has to quote it.
        document->SetFolderTags(room, TagSet{CString("outdoor"), CString("a;b")});
        const CString set = document->AddFamilySet(CString("Siblings 2026"));
        for (const char *name : {"Cole", "Adams", "Baker"})
            document->AddFamily(set, CString(), CString(name), CDetailsValues());
        document->AddFamily(CString(), CString(), CString("Evans"), CDetailsValues());
        main->resize(1100, 720);
        frame->ActivateMode();
        frame->FoldersView().Tree().expandAll();
        frame->FoldersView().Tree().SelectItem(frame->FoldersView().FolderItem(room));
    }
    void TearDown() override
    {
        if (m_recording)
            CDetailsDataView::RegisterPageMaker(m_recording);
    }

    QString folder;
    CString room;

private:
    // Taken in SetUp when the real pages are put in, and registered again in TearDown so that
    // later tests find the page maker they expect.
    CDetailsDataView::PageMaker m_recording;
};

TEST_F(ScreenshotsDetailsMode, TheModeWithAJob)
{
    ASSERT_TRUE(uitest::WaitExposed(main.get()));
    QCoreApplication::processEvents();
    const QImage shot = uitest::ExpectWindowShot(*main, folder + "/details-mode.png");
    uitest::ExpectListsText(*main, "Class 2C");
    uitest::ExpectListsText(*main, "Siblings 2026");
    uitest::ExpectAreaShows(shot, frame->OtherView().geometry());
}

TEST_F(ScreenshotsDetailsMode, TheDataViewTooSmall)
{
    CDetailsDataView &view = frame->DataView();
    main->resize(500, 300);
    ASSERT_TRUE(uitest::WaitExposed(main.get()));
    // Lets the event loop deliver the resize and the repaint before the size is judged and the
    // shot is taken.
    QTest::qWait(50);
    ASSERT_TRUE(view.IsBelowMinimumSize());
    uitest::ExpectWindowShot(*main, folder + "/details-too-small.png");
}

} // namespace
