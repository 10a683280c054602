/*
 * Checks CEditImage, which hands pictures to an external editing program, waits for the user and
 * then tells which files were changed. A shell script stands in for the editor: it records its
 * folder and arguments and touches its last argument. The fixture gives each test its own
 * settings, temporary and working folders, so the temporary files can simply be counted. As DoIt()
 * blocks while its window is up, the tests queue a timer beforehand that operates the window from
 * inside.
 */
#include "foundation/files/editimage.h"
#include "foundation/files/systemutils.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"
#include "platform/settings/profile.h"
#include "widgetapplication.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// An editing program that records its working folder and arguments, one a line, and saves the file
// of its last argument again.
const char StubEditor[] = "#!/bin/sh\n"
                          "{ pwd; for argument; do printf '%s\\n' \"$argument\"; done; } > \"$0.args.part\"\n"
                          "for last; do :; done\n"
                          "[ -n \"$last\" ] && touch \"$last\"\n"
                          "mv \"$0.args.part\" \"$0.args\"\n";

class EditImageTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!EnsureWidgetApplication())
            GTEST_SKIP() << "another kind of application object exists";
        ASSERT_TRUE(m_config.isValid() && m_temp.isValid() && m_work.isValid());
        // Both values are kept for TearDown, since the environment is shared by all tests of the
        // process.
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        m_oldTemp = qgetenv("TMPDIR");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        qputenv("TMPDIR", m_temp.path().toUtf8());
        SetRegistryKey(u"Brand");
        RegisterImagingClasses();

        QFile script(editor());
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(StubEditor);
        // Closing writes the script out before it is marked executable and started.
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        // The width of 4 is checked again after the picture has been through the editor and
        // Reload().
        QImage image(4, 3, QImage::Format_RGB888);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(photo(), "TIFF"));
    }
    void TearDown() override
    {
        // Cleared while the test's own settings folder is still in effect.
        CEditImage::SetEditorProgram(CString());
        restore("XDG_CONFIG_HOME", m_oldConfig);
        restore("TMPDIR", m_oldTemp);
    }
    static void restore(const char *name, const QByteArray &value)
    {
        // A null value means the variable did not exist before, so it is removed and not left
        // behind as an empty one.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }

    QString editor() const { return m_work.path() + "/editor.sh"; }
    QString photo() const { return m_work.path() + "/photo.tif"; }
    void configureEditor(const QString &path) { CEditImage::SetEditorProgram(CString(path)); }
    QStringList temporaryFiles() const { return QDir(m_temp.path()).entryList(QDir::Files); }

    ComPtr<IBitmap> loadPicture(const QString &path)
    {
        ComPtr<IBitmap> picture;
        ComCheck(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                  reinterpret_cast<void **>(picture.put())));
        EXPECT_EQ(picture->LoadFile(CString(path), 24), S_OK);
        return picture;
    }

    // The editor's record, once it has run; empty when it did not run within 10 s.
    QStringList editorRecord()
    {
        QFile record(editor() + ".args");
        QElapsedTimer time;
        time.start();
        // The script builds its record under another name and renames it last, so once the file
        // exists it is complete and the last argument has been touched. Waiting with qWait keeps
        // the event loop running, so windows stay alive meanwhile.
        while (!record.exists() && time.elapsed() < 10000)
            QTest::qWait(20);
        if (!record.open(QIODevice::ReadOnly))
            return {};
        // The record ends with a newline, which would otherwise give an empty last entry.
        return QString::fromUtf8(record.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    // Runs `act` on the wait window once the editor has run (the wait window must be up).
    void whenEditorHasRun(std::function<void(QDialog *)> act)
    {
        // Must be called before DoIt(): the timer can only fire once an event loop runs, which is
        // then the one inside the wait. Fetching the record first ensures that the editor is done
        // before the wait is ended.
        QTimer::singleShot(0, [this, act] {
            m_record = editorRecord();
            for (QWidget *window : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<QDialog *>(window);
                // The wait window is found by its object name among the visible dialogs.
                if (dialog && dialog->isVisible() && dialog->objectName() == "680") {
                    act(dialog);
                    return;
                }
            }
            ADD_FAILURE() << "no wait window";
        });
    }

    QTemporaryDir m_config, m_temp, m_work;
    QByteArray m_oldConfig, m_oldTemp;
    // Filled by whenEditorHasRun(), for checks after DoIt() has returned.
    QStringList m_record;
};

TEST_F(EditImageTest, CanEditWhenAnEditorIsConfigured)
{
    EXPECT_FALSE(CEditImage::CanEdit());
    configureEditor(editor());
    EXPECT_TRUE(CEditImage::CanEdit());
}

TEST_F(EditImageTest, EditsInKeyOrderAndReloadsOnlyTheChangedFile)
{
    configureEditor(editor());
    QWidget parent;
    bool parentEnabledDuringWait = true;
    QString temporaryTiff;
    {
        CEditImage edit;
        // The picture is written to a temporary file, whereas the file added next is passed to the
        // editor under its own path; hence one temporary file for two entries.
        edit.AddImage(u"img2", loadPicture(photo()).get());
        edit.AddFile(u"img1", CString(photo()));
        EXPECT_TRUE(edit.Contains(u"img1"));
        EXPECT_FALSE(edit.Contains(u"img3"));
        ASSERT_EQ(temporaryFiles().size(), 1);
        temporaryTiff = m_temp.path() + '/' + temporaryFiles().first();
        EXPECT_TRUE(temporaryTiff.endsWith(".tif"));
        EXPECT_TRUE(temporaryFiles().first().startsWith("~kq"));

        whenEditorHasRun([&](QDialog *dialog) {
            parentEnabledDuringWait = parent.isEnabled();
            EXPECT_EQ(dialog->findChild<QPushButton *>()->text(), "Continue");
            QTest::mouseClick(dialog->findChild<QPushButton *>(), Qt::LeftButton);
        });
        ASSERT_TRUE(edit.DoIt(&parent));

        // The first line is the folder the editor ran in, here the program's own. The arguments
        // follow in key order: img1 comes before img2 although it was added later.
        EXPECT_EQ(m_record, QStringList({GetModuleDirectory().qstring(), photo(), temporaryTiff}));
        EXPECT_FALSE(parentEnabledDuringWait);
        EXPECT_TRUE(parent.isEnabled());

        // The script touches only its last argument, the file of img2. So img2 can be reloaded,
        // while img1, unchanged, and img3, never added, give nothing.
        ComPtr<IBitmap> changed = edit.Reload(u"img2");
        ASSERT_TRUE(changed);
        LONG width = 0;
        changed->GetWidth(&width);
        EXPECT_EQ(width, 4);
        EXPECT_FALSE(edit.Reload(u"img1"));
        EXPECT_FALSE(edit.Reload(u"img3"));
    }
    // The inner block has ended, and with it the edit object that owned the temporary file.
    EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(photo())) << "files the edit does not own stay";
}

// Escape counts as a normal end of the wait, so DoIt() still succeeds. The parent gets back the
// state it had before, which here is disabled.
TEST_F(EditImageTest, EscapeEndsTheWaitAndADisabledParentStaysDisabled)
{
    configureEditor(editor());
    QWidget parent;
    parent.setEnabled(false);
    CEditImage edit;
    edit.AddFile(u"only", CString(photo()));
    whenEditorHasRun([](QDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    ASSERT_TRUE(edit.DoIt(&parent));
    EXPECT_FALSE(parent.isEnabled());
    EXPECT_TRUE(edit.Reload(u"only")) << "the editor saved it";
}

TEST_F(EditImageTest, ProgramThatCannotStartIsReported)
{
    const QString missing = m_work.path() + "/missing/editor";
    configureEditor(missing);
    QString shown;
    // Queued before DoIt() because the message box blocks until it is accepted; the timer fires
    // inside the box's own event loop.
    QTimer::singleShot(0, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    CEditImage edit;
    edit.AddFile(u"only", CString(photo()));
    EXPECT_FALSE(edit.DoIt(nullptr));
    EXPECT_EQ(shown, "Application: " + missing + "\nError: No such file or directory");
}

TEST_F(EditImageTest, LaunchRunsInTheProgramsFolderWhenNoneIsGiven)
{
    // The first argument contains a blank and must arrive as one. The script's touch of "a/b"
    // fails for want of a folder "a", but the script carries on and still leaves its record.
    ASSERT_TRUE(CEditImage::Launch(CString(editor()), {"one argument", "a/b"}, CString()));
    EXPECT_EQ(editorRecord(), QStringList({m_work.path(), "one argument", "a/b"}));
}

TEST_F(EditImageTest, ImagesOwnTheirTemporaryFiles)
{
    CEditImage edit;
    try {
        // A null picture is refused with an exception; the checks further down find just one
        // temporary file, so this call left none behind.
        edit.AddImage(u"x", nullptr);
        ADD_FAILURE() << "no error";
    } catch (const _com_error &error) {
        EXPECT_EQ(error.Error(), E_POINTER);
    }
    edit.AddImage(u"x", loadPicture(photo()).get());
    const QStringList first = temporaryFiles();
    ASSERT_EQ(first.size(), 1);
    edit.AddImage(u"x", loadPicture(photo()).get());
    ASSERT_EQ(temporaryFiles().size(), 1);
    EXPECT_NE(temporaryFiles(), first) << "the replaced entry's file is deleted";
    // Replacing a picture by a plain file under the same key also deletes the picture's temporary
    // file.
    edit.AddFile(u"x", CString(photo()));
    EXPECT_TRUE(temporaryFiles().isEmpty());
}

TEST_F(EditImageTest, AFailedSaveLeavesNoFileAndRaisesItsError)
{
    ComPtr<IBitmap> empty; // a picture without pixels cannot be saved
    ComCheck(
        CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(empty.put())));
    CEditImage edit;
    EXPECT_THROW(edit.AddImage(u"x", empty.get()), _com_error);
    // The failed call must not leave a half-made entry behind either.
    EXPECT_FALSE(edit.Contains(u"x"));
    EXPECT_TRUE(temporaryFiles().isEmpty()) << temporaryFiles().join(' ').toStdString();
}

} // namespace
