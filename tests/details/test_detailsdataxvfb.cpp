// The data pages' clipboard against the X clipboard, under Xvfb with xclip reading and writing it
// (a two-line cell copied with CR LF, a pasted table kept whole in one cell, a paste into the
// new-entry row, an unchanged paste storing nothing, a cut that stays after a reload, a key copied
// whole), and the screenshots of an open cell editor on the subjects page and of the bad-input
// message over it.
#include "tests/details/detailseditingtest.h"
#include "tests/platform/ui/screenshotcheck.h"

#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>

namespace {

using namespace detailseditingtest;

class XvfbPages : public EditingTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R DetailsDialogsUnderXvfb";
        EditingTest::SetUp();
        ann = subject("Ann");
        document->SetItemDetailValue(ann, CString("S1"), Variant(CString("one\rtwo")));
        subjects().ShowAll();
        view->SelectTab(0);
        ASSERT_TRUE(uitest::WaitExposed(window.get()));
        ASSERT_TRUE(document->SaveJob());
        activate();
    }
    // Saving shows a busy window that takes the activation away.
    void activate()
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Runs xclip on the clipboard, the event loop going on so that this program can serve it.
    static QByteArray xclip(const QStringList &args, const QByteArray &input = {})
    {
        QProcess process;
        process.start("xclip", QStringList{"-selection", "clipboard"} + args);
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 20000));
        return process.readAllStandardOutput();
    }
    // xclip keeps serving what it was given; this program reads it as the page pastes.
    static void offer(const QByteArray &text)
    {
        xclip({"-i"}, text);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::clipboard()->text() == QString::fromUtf8(text); }, 20000));
    }
    void focus(int row, int column)
    {
        subjects().Grid().setFocus();
        subjects().Grid().SetFocusCell(row, column);
    }

    CString ann;
};

class XvfbClipboard : public XvfbPages {};

TEST_F(XvfbClipboard, CopyCutAndPasteThroughTheXClipboard)
{
    const int note = col(subjects(), "S1");
    focus(1, note);
    subjects().Grid().OnEditCopy();
    EXPECT_EQ(xclip({"-o", "-target", "text/plain"}), QByteArray("one\r\ntwo"));

    // A cut empties the job's value too: a reload shows it gone. (This program must own the
    // clipboard before xclip does: X refuses an owner whose time is older than xclip's.)
    subjects().Grid().OnEditCut();
    EXPECT_EQ(xclip({"-o"}), QByteArray("one\r\ntwo"));
    EXPECT_TRUE(document->IsModified());
    ASSERT_TRUE(document->SaveJob());
    subjects().ReloadRows();
    EXPECT_EQ(text(subjects(), subjects().FindRow(ann), note), CString());
    EXPECT_FALSE(document->GetItemDetails(ann).Contains(CString("S1")));
    reopen();
    EXPECT_FALSE(document->GetItemDetails(ann).Contains(CString("S1")));
    subjects().ShowAll();
    activate();

    // Three lines of two columns go whole into the one cell.
    const CString count = text(subjects(), 1, col(subjects(), "S2"));
    offer("a\tb\r\nc\td\ne\tf");
    focus(1, note);
    subjects().Grid().OnEditPaste();
    EXPECT_EQ(Variant(document->GetItemDetails(ann).Get(CString("S1"))), Variant(CString("a\tb\rc\td\re\tf")));
    EXPECT_EQ(text(subjects(), 1, col(subjects(), "S2")), count) << "nothing spills into other cells";

    // The same text again stores nothing.
    ASSERT_TRUE(document->SaveJob());
    subjects().Grid().OnEditPaste();
    EXPECT_FALSE(document->IsModified());

    // Into the new-entry row: a subject is made and a new-entry row follows.
    offer("fresh");
    focus(newRow(subjects()), note);
    subjects().Grid().OnEditPaste();
    ASSERT_EQ(document->GetItems().size(), 2);
    const CString made = subjects().GetRowObject(2);
    EXPECT_EQ(Variant(document->GetItemDetails(made).Get(CString("S1"))), Variant(CString("fresh")));
    EXPECT_EQ(subjects().Grid().GetRowCount(false), 3);
    EXPECT_TRUE(subjects().Grid().IsNewRowShown());
    EXPECT_TRUE(subjects().GetRowObject(3).IsEmpty());
}

// The key goes out whole, beyond any 8-bit code page, as the X clipboard's UTF-8 text.
TEST_F(XvfbClipboard, CopyKeyThroughTheXClipboard)
{
    const CString key(u"K\u00C9Y-\u0416\u20AC\u4E2D");
    document->AssignItemKey(ann, key);
    subjects().Grid().SetAllRowsSelected(false);
    subjects().Grid().SetRowSelected(subjects().FindRow(ann), true);
    constexpr UINT ID_COPY_KEY = 34922;
    ASSERT_TRUE(subjects().OnCmdMsg(ID_COPY_KEY));
    EXPECT_EQ(xclip({"-o"}), key.qstring().toUtf8());
}

// Shows the message as a real box, takes the screen's picture of the page with the box over it,
// then closes it.
class ShootingPrompter : public uitest::ScriptedPrompter {
public:
    int MessageBox(QWidget *parent, const CString &text, const CString &caption, UINT flags) override
    {
        ScriptedPrompter::MessageBox(parent, text, caption, flags);
        QMessageBox box(QMessageBox::Warning, caption.qstring(), text.qstring(), QMessageBox::Ok, parent);
        box.adjustSize();
        box.move(area.center() - QPoint(box.width() / 2, box.height() / 2));
        box.show();
        EXPECT_TRUE(uitest::WaitExposed(&box));
        QCoreApplication::processEvents();
        const QRect shown = area.united(box.frameGeometry());
        picture = box.screen()->grabWindow(0).toImage().copy(shown);
        uitest::ExpectAreaShows(box.screen()->grabWindow(0).toImage(), box.frameGeometry());
        box.close();
        return IDOK;
    }
    QRect area;
    QImage picture;
};

class ScreenshotsDataEditing : public XvfbPages {};

TEST_F(ScreenshotsDataEditing, AnOpenEditorAndTheBadInputMessage)
{
    const QString shots = qEnvironmentVariable("TESSALIN_SCREENSHOTS");
    QDir().mkpath(shots);
    window->resize(1000, 300);
    view->setGeometry(0, 0, 1000, 300);
    const int count = col(subjects(), "S2");
    CGridCtrl &grid = subjects().Grid();
    grid.setFocus();
    grid.SetFocusCell(1, count);
    grid.OnEditCell(1, count, VK_LBUTTON);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "42");
    QCoreApplication::processEvents();
    uitest::ExpectGrabbed(*window, shots + "/details-subjects-editor.png");
    QTest::keyClick(editor, Qt::Key_Escape);
    QCoreApplication::processEvents();

    // A date the field cannot take, typed: the message shows over the page.
    activate();
    ShootingPrompter shooter;
    shooter.area = QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
    const int shot = col(subjects(), "S4");
    grid.setFocus();
    grid.SetFocusCell(1, shot);
    grid.OnEditCell(1, shot, VK_LBUTTON);
    editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "2024-02-30");
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(shooter.boxes.size(), 1u);
    uitest::ExpectShows(shooter.picture, shooter.picture.size());
    uitest::ExpectSaved(shooter.picture, shots + "/details-subjects-bad-input.png");
    EXPECT_FALSE(document->GetItemDetails(ann).Contains(CString("S4")));
}

} // namespace
