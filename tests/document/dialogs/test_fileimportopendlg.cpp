// The import's open-file dialog: filter, mode, title and folder, the "&Setup" panel, and one run
// of the real widget dialog in which a person presses "&Setup" and then opens a file.
#include "document/dialogs/fileimportopendlg.h"

#include "dialogstest.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QTimer>

namespace {

using namespace dialogtest;

// Checks the import's open-file dialog through the Qt widget behind it, first its set-up values,
// then the added panel, then a complete run. This subclass replaces OnSetup with a counter, so a
// press of the button can be seen without anything else opening. The first two tests work on the
// widget without running it; the last starts the modal loop and acts from inside it.
class CountingImportDlg : public CFileImportOpenDlg {
public:
    using CFileImportOpenDlg::CFileImportOpenDlg;
    void OnSetup() override { ++setups; }
    int setups = 0;
};

using FileImportOpen = DialogTest;

TEST_F(FileImportOpen, FilterModeTitleAndFolder)
{
    EXPECT_EQ(CFileImportOpenDlg::Filter(), CString("Text Files (*.txt;*.csv)|*.txt;*.csv|All Files (*.*)|*.*||"));
    QDir(dir.path()).mkdir("texts");
    CountingImportDlg dlg(CString("Import subjects"), CString(dir.filePath("texts")));
    QFileDialog &w = dlg.Widget();
    // The filter text above as Qt takes it: the semicolon between patterns becomes a space, and
    // *.* becomes *.
    EXPECT_EQ(w.nameFilters(), (QStringList{"Text Files (*.txt *.csv)", "All Files (*)"}));
    EXPECT_EQ(w.acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(w.fileMode(), QFileDialog::ExistingFile);
    EXPECT_TRUE(w.defaultSuffix().isEmpty());
    EXPECT_TRUE(w.selectedFiles().isEmpty() || QFileInfo(w.selectedFiles().first()).isDir()) << "no file name";
    EXPECT_EQ(w.windowTitle(), "Import subjects");
    EXPECT_EQ(w.directory().absolutePath(), dir.filePath("texts"));
}

TEST_F(FileImportOpen, SetupPanel)
{
    CountingImportDlg dlg(CString("Import"), CString(dir.path()));
    // The panel is reached through its button, whose object name is its number as text. It is
    // passed on as the window because control rectangles are relative to it, not to the file
    // dialog.
    QWidget *panel = dlg.Widget().findChild<QPushButton *>("1507")->parentWidget();
    ExpectControls(*panel, FileImportSetupPanel::Template(),
                   {{FileImportSetupPanel::IDC_SETUP, is<QPushButton>(), "&Setup"},
                    {1508, is<QLabel>(), "Press Setup to edit text import parameters"}});
    click(ui::GetDlgItem(panel, FileImportSetupPanel::IDC_SETUP));
    EXPECT_EQ(dlg.setups, 1);
}

TEST_F(FileImportOpen, RealDialogPressSetupThenOpenAFile)
{
    QFile text(dir.filePath("subjects.csv"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.close();
    CountingImportDlg dlg(CString("Import"), CString(dir.path()));
    // The dialog runs its own modal loop, as for a person.
    prompter.onDialog = [](QDialog &d) { return d.exec(); };
    // Stays -1 if the timer's steps never ran, which a 0 could not tell from a press that went
    // uncounted.
    int setupsWhileOpen = -1;
    // Queued before DoModal, which blocks until the dialog closes; the steps run once its loop
    // handles events.
    QTimer::singleShot(0, [&] {
        QFileDialog *box = &dlg.Widget();
        EXPECT_EQ(QApplication::activeModalWidget(), box);
        QTest::mouseClick(box->findChild<QPushButton *>("1507"), Qt::LeftButton);
        setupsWhileOpen = dlg.setups;
        EXPECT_TRUE(box->isVisible()) << "Setup leaves the dialog open";
        QTest::keyClicks(box->findChild<QLineEdit *>("fileNameEdit"), "subjects.csv");
        QTest::mouseClick(box->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Open), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(setupsWhileOpen, 1);
    EXPECT_EQ(dlg.GetPathName(), CString(dir.filePath("subjects.csv")));
}

} // namespace
