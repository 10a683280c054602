/*
 * Drives the file, folder and colour dialogs through their real Qt widgets with nobody at the
 * keyboard. ScriptedPrompter takes the place of the modal loop: its onDialog callback, set before
 * the dialog is run, receives the widget, acts as the user and returns the result code. The
 * filter, start folder and flag tests run no dialog and read the converted string or the
 * configured widget. The registered default folder is shared by all file dialogs, so the test that
 * sets it also clears it.
 */
#include "platform/ui/dialogs/filedialog.h"

#include "platform/ui/dialogs/dialog.h"
#include "tests/platform/ui/uitest.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using namespace uitest;

TEST(FileDialog, FilterConversion)
{
    // The input is a list of description and pattern pairs divided by bars. Patterns lose their
    // semicolons, replace any list in the description's own brackets, and the pairs are joined
    // with ";;". "*.*" has to become "*", because in Qt it would match only names that contain a
    // dot.
    const struct {
        const char *what;
        const char *mfc;
        QString qt;
    } cases[] = {
        {"patterns replace the description's own", "Desc (*.a;*.b)|*.a;*.b|All Files (*.*)|*.*||",
         "Desc (*.a *.b);;All Files (*)"},
        {"description without patterns", "Pictures|*.jpg;*.png||", "Pictures (*.jpg *.png)"},
        {"no closing bars", "Jobs (*.gqv)|*.gqv", "Jobs (*.gqv)"},
        {"star dot star alone", "Everything|*.*||", "Everything (*)"},
        {"spaces around patterns", "Text | *.txt ; *.log ||", "Text (*.txt *.log)"},
        {"empty", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ui::FileDialog::ConvertFilter(c.mfc), c.qt);
    }
}

TEST(FileDialog, StartsInTheGivenFolderElseTheRegisteredOneElseHome)
{
    App();
    QTemporaryDir job, given;
    const QString missing = job.filePath(QStringLiteral("gone"));
    // Null and empty strings differ here: QString() means that the step is skipped, while an empty
    // literal is not null, so SetInitialFolder is really called with an empty path.
    const struct {
        const char *what;
        QString registered; // null: nothing registered
        QString initial;    // null: SetInitialFolder not called
        QString expected;
    } cases[] = {
        {"nothing named: home", QString(), QString(), QDir::homePath()},
        {"an empty folder: home", QString(), QStringLiteral(""), QDir::homePath()},
        {"the job's folder", job.path(), QString(), job.path()},
        {"a missing initial folder: the job's", job.path(), missing, job.path()},
        {"an initial folder wins", job.path(), given.path(), given.path()},
        {"a missing job folder: home", missing, QString(), QDir::homePath()},
        {"a folder written with backslashes", QString(), QString(given.path()).replace('/', '\\'), given.path()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case sets or clears the provider, so none inherits the folder of the case before
        // it.
        if (c.registered.isNull())
            ui::RegisterDefaultDialogFolder({});
        else
            ui::RegisterDefaultDialogFolder([folder = c.registered] { return CString(folder); });
        ui::FileDialog dialog(true);
        if (!c.initial.isNull())
            dialog.SetInitialFolder(CString(c.initial));
        // Canonical paths are compared because a temporary directory may be reached through a
        // symbolic link.
        EXPECT_EQ(QDir(dialog.Widget().directory()).canonicalPath(), QDir(c.expected).canonicalPath());
    }
    ui::RegisterDefaultDialogFolder({});
}

TEST(FileDialog, FlagsChooseModeAndConfirmation)
{
    App();
    const struct {
        const char *what;
        bool open;
        UINT flags;
        QFileDialog::AcceptMode accept;
        QFileDialog::FileMode mode;
        bool confirm;
    } cases[] = {
        {"open existing", true, OFN_FILEMUSTEXIST, QFileDialog::AcceptOpen, QFileDialog::ExistingFile, false},
        {"open several", true, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, QFileDialog::AcceptOpen,
         QFileDialog::ExistingFiles, false},
        {"open any name", true, OFN_HIDEREADONLY, QFileDialog::AcceptOpen, QFileDialog::AnyFile, false},
        {"save asks before replacing", false, OFN_OVERWRITEPROMPT, QFileDialog::AcceptSave, QFileDialog::AnyFile, true},
        {"save replaces silently", false, OFN_HIDEREADONLY, QFileDialog::AcceptSave, QFileDialog::AnyFile, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ui::FileDialog dialog(c.open, "jpg", CString(), c.flags, "Pictures (*.jpg)|*.jpg||");
        QFileDialog &w = dialog.Widget();
        EXPECT_EQ(w.acceptMode(), c.accept);
        EXPECT_EQ(w.fileMode(), c.mode);
        // The option is the negative of the flag: OFN_OVERWRITEPROMPT must leave
        // DontConfirmOverwrite unset. It is checked for save dialogs only.
        if (!c.open) {
            EXPECT_EQ(w.testOption(QFileDialog::DontConfirmOverwrite), !c.confirm);
        }
        // Other tests find the file model and the name field as child widgets, which exist only in
        // Qt's own dialog.
        EXPECT_TRUE(w.testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(w.defaultSuffix(), "jpg");
        EXPECT_EQ(w.nameFilters(), QStringList{"Pictures (*.jpg)"});
    }
}

// A panel with one check box, exchanged with `setup`.
class SetupPanel : public ui::Dialog {
public:
    SetupPanel() : ui::Dialog(&tpl()) {}
    int setup = 1;

    // The base class takes the template's address before SetupPanel's own members are initialised,
    // so the template is a function-local static, made on first use and kept until exit.
    static const ui::DialogTemplate &tpl()
    {
        static const ui::DialogTemplate t{
            185,
            CString(),
            200,
            20,
            CString("MS Shell Dlg 2"),
            8,
            true,
            false,
            {{1, ui::ControlKind::CheckBox, CString("&Setup"), 7, 4, 80, 10, WS_TABSTOP}}};
        return t;
    }

protected:
    // The same line serves both directions: it sets the box from setup when the dialog opens and
    // writes the box back to setup when it ends.
    void DoDataExchange(ui::DataExchange &dx) override { ui::DDX_Check(dx, 1, setup); }
};

TEST(FileDialog, PanelIsFilledOnOpenAndReadBackAfterCancel)
{
    App();
    ScriptedPrompter prompter;
    SetupPanel panel;
    ui::FileDialog dialog(true, CString(), CString(), OFN_FILEMUSTEXIST, "All Files (*.*)|*.*||");
    dialog.SetPanel(&panel);
    bool filled = false;
    // Controls carry their ID as object name, hence "1". The box must already be checked from
    // setup = 1; the click clears it, and the 0 expected later proves that the panel is read back
    // even though the dialog is rejected.
    prompter.onDialog = [&](QDialog &d) {
        auto *box = d.findChild<QCheckBox *>("1");
        filled = box && box->isChecked();
        if (box)
            box->click();
        return int(QDialog::Rejected);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(filled);
    EXPECT_EQ(panel.setup, 0);
    EXPECT_TRUE(dialog.GetPathName().IsEmpty());
}

TEST(FileDialog, RealWidgetMatchesUpperCaseNamesAndAccepts)
{
    App();
    QTemporaryDir root;
    // One name differs from the filter only in case and the other has a different extension, so
    // the listing must hold the first alone.
    for (const char *name : {"A.JPG", "b.png"}) {
        QFile file(root.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ui::FileDialog dialog(true, CString(), CString(), OFN_FILEMUSTEXIST, "JPEG (*.jpg)|*.jpg||");
    dialog.SetInitialFolder(root.path());
    ScriptedPrompter prompter;
    QStringList listed;
    prompter.onDialog = [&](QDialog &d) {
        auto &box = static_cast<QFileDialog &>(d);
        box.show();
        if (auto *model = box.findChild<QFileSystemModel *>()) {
            const QModelIndex folder = model->index(root.path());
            // QFileSystemModel reads folders in a background thread and has no rows at first, so
            // the test waits up to five seconds for them.
            EXPECT_TRUE(QTest::qWaitFor([&] { return model->rowCount(folder) > 0; }, 5000));
            for (int r = 0; r < model->rowCount(folder); ++r)
                listed << model->index(r, 0, folder).data().toString();
        }
        // The user types the name.
        if (auto *name = box.findChild<QLineEdit *>("fileNameEdit"))
            name->setText("A.JPG");
        EXPECT_EQ(box.selectedFiles(), QStringList{root.filePath("A.JPG")});
        // accept() runs the dialog's own checks on the typed name, and the callback returns the
        // result they lead to instead of a fixed code.
        d.accept();
        box.hide();
        return d.result();
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(listed, QStringList{"A.JPG"});
    EXPECT_EQ(dialog.GetPathName(), root.filePath("A.JPG"));
    EXPECT_EQ(dialog.GetFileName(), "A.JPG");
    // The extension comes without its dot and keeps the case of the file name.
    EXPECT_EQ(dialog.GetFileExt(), "JPG");
    EXPECT_EQ(dialog.GetFileTitle(), "A");
}

TEST(FileDialog, PathMustExistKeepsTheDialogOpen)
{
    App();
    ScriptedPrompter prompter;
    QTemporaryDir root;
    ui::FileDialog dialog(false, CString(), CString(), OFN_PATHMUSTEXIST, "All Files (*.*)|*.*||");
    dialog.SetInitialFolder(root.path());
    bool stayed = false;
    prompter.onDialog = [&](QDialog &d) {
        auto &box = static_cast<QFileDialog &>(d);
        // The folder "missing" is never created, so accept() must refuse: the result stays other
        // than Accepted and one message naming that folder is recorded by the prompter.
        box.selectFile(root.filePath("missing/x.jpg"));
        d.accept();
        stayed = box.result() != QDialog::Accepted;
        return box.result();
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(prompter.boxes[0].text.qstring().contains(root.filePath("missing")));
}

TEST(FolderAndColourDialogs, AnswerThroughThePrompter)
{
    App();
    ScriptedPrompter prompter;
    QTemporaryDir root;
    // A marker value, to show that a rejected dialog leaves the caller's string alone.
    CString chosen = "unchanged";
    prompter.onDialog = [&](QDialog &d) {
        auto &box = static_cast<QFileDialog &>(d);
        EXPECT_EQ(box.fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(box.testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(box.windowTitle(), "Pick");
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(ui::BrowseForFolder(nullptr, root.path(), "Pick", chosen));
    EXPECT_EQ(chosen, "unchanged");

    // The colour goes both ways: it preselects the dialog, and the accepted choice replaces it.
    COLORREF colour = RGB(10, 20, 30);
    prompter.onDialog = [&](QDialog &d) {
        auto &box = static_cast<QColorDialog &>(d);
        EXPECT_EQ(box.currentColor(), QColor(10, 20, 30));
        box.setCurrentColor(QColor(200, 100, 50));
        d.accept();
        return int(QDialog::Accepted);
    };
    EXPECT_TRUE(ui::ChooseColour(nullptr, colour));
    EXPECT_EQ(colour, RGB(200, 100, 50));
}

} // namespace
