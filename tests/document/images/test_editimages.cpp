/*
 * Sends images to an outside editing program and checks which of them the document takes back as
 * changed. A shell script in the test's folder plays the editor: it touches b.png and then writes
 * down its arguments. EditImages waits in a window while the editor runs, so a timer set
 * beforehand watches for the argument list and closes that window. The image events and the
 * store's retouch list then show what was replaced.
 */
#include "documentimagestest.h"

#include "foundation/files/editimage.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTimer>

namespace docimages {
namespace {

// An editing program that lists its arguments in "<self>.args" and saves again each file named
// b.png; it writes the list last, so the list marks that it has run.
const char kStubEditor[] = "#!/bin/sh\n"
                           "for f; do case \"$f\" in */b.png) touch \"$f\";; esac; done\n"
                           "printf '%s\\n' \"$@\" > \"$0.args.part\"\n"
                           "mv \"$0.args.part\" \"$0.args\"\n";

class EditImages : public DocumentImages {
protected:
    EditImages()
    {
        document->Attach(&imageEvents);
        QFile script(editor());
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(kStubEditor);
        script.close();
        // Without the execute permission the system would not start the script as a program.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        CEditImage::SetEditorProgram(CString(editor()));
    }
    // The editor program is a static setting, so it is cleared here; it would otherwise point
    // later tests to a script in this test's folder.
    ~EditImages() override { CEditImage::SetEditorProgram(CString()); }

    QString editor() const { return dir.filePath("editor.sh"); }
    // A group image kept as a PNG file of that name in the job's folder.
    CString addKept(const char *name)
    {
        QImage image(6, 4, QImage::Format_RGB888);
        image.fill(Qt::green);
        EXPECT_TRUE(image.save(dir.filePath(name), "PNG"));
        // The source carries both a picture and the path of a file, and it is the file that the
        // editor is given.
        ImageSource source(gqvtest::MakePicture(6, 4).get());
        source.imageFile = path(name);
        const CString id = document->InsertImage(kGroup, -1, source, 1);
        // The file name serves as the label, which gives event texts such as "Replaced:b.png:2".
        imageEvents.labels[id] = name;
        return id;
    }
    // Ends the wait window once the editor has listed its arguments, which it answers.
    void whenEditorHasRun()
    {
        QTimer::singleShot(0, [this] {
            // Waits while still handling events, up to QTest's default timeout. The script moves
            // the finished list into place under this name, so a list that exists is complete. A
            // timeout is recorded as a failure but does not return, so the window below is still
            // closed and the test cannot hang there.
            EXPECT_TRUE(QTest::qWaitFor([this] { return QFile::exists(editor() + ".args"); }));
            QFile list(editor() + ".args");
            if (list.open(QIODevice::ReadOnly))
                editorArguments = QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts);
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->objectName() == "680")
                    static_cast<QDialog *>(window)->reject();
        });
    }
    std::vector<std::string> replaced() const
    {
        std::vector<std::string> names;
        // rfind with position 0 tests whether the name begins with the prefix.
        for (const std::string &name : imageEvents.names)
            if (name.rfind("Replaced:", 0) == 0)
                names.push_back(name);
        return names;
    }

    gqvtest::ImageEventNames imageEvents;
    QStringList editorArguments;
};

TEST_F(EditImages, OnlyThePictureTheEditorChangedIsReplacedAndRetouched)
{
    const CString a = addKept("a.png");
    const CString b = addKept("b.png");
    const CString inside = document->InsertImage(kGroup, -1, ImageSource(gqvtest::MakePicture(6, 4).get()));
    imageEvents.labels[inside] = "inside";
    // Drops the events of the three inserts.
    imageEvents.names.clear();

    whenEditorHasRun();
    document->EditImages({a, b, inside});

    ASSERT_EQ(editorArguments.size(), 3);
    EXPECT_TRUE(editorArguments.contains(dir.filePath("a.png")));
    EXPECT_TRUE(editorArguments.contains(dir.filePath("b.png")));
    EXPECT_EQ(editorArguments.filter(".tif").size(), 1) << "a picture without a file goes as a picture";
    // a.png went to the editor as well but was not saved again, so it must not count as changed.
    EXPECT_EQ(replaced(), (std::vector<std::string>{"Replaced:b.png:2"}));
    EXPECT_EQ(numbersStore().retouched, std::vector<CString>{b});
}

TEST_F(EditImages, AMissingFileStopsEverythingWithMessage912)
{
    const CString a = addKept("a.png");
    const CString b = addKept("b.png");
    // Removed after the insert, so the document still refers to a file that is no longer on disk.
    ASSERT_TRUE(QFile::remove(dir.filePath("b.png")));
    imageEvents.names.clear();

    // No timer is set here, because the message comes in place of the wait window.
    document->EditImages({a, b});

    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, CString(u"Cannot find bitmap image file ") + document->GetImageFile(b));
    EXPECT_TRUE(prompter.boxes[0].text.qstring().endsWith("b.png"));
    // The mask picks the icon out of the flags and leaves the button choice aside.
    EXPECT_EQ(prompter.boxes[0].flags & MB_ICONMASK, MB_ICONWARNING);
    // a.png is present and comes first in the list, yet it is not sent either: one missing file
    // stops the whole request.
    EXPECT_FALSE(QFile::exists(editor() + ".args")) << "the editor did not run";
    EXPECT_TRUE(replaced().empty());
    EXPECT_TRUE(numbersStore().retouched.empty());
}

TEST_F(EditImages, CanEditOnlyWithAnEditor)
{
    EXPECT_TRUE(CTheDocument::CanEditImages());
    CEditImage::SetEditorProgram(CString());
    EXPECT_FALSE(CTheDocument::CanEditImages());
}

} // namespace
} // namespace docimages
