// The graphic dialog and its open dialog: files chosen through the file dialog (a PNG with a
// transparent colour made by PIL, the metafiles of the imaging fixtures), the names the reference
// options keep, colour picks and masks replacing each other, OK and Cancel, the result table, the
// panel's options stored after Cancel, and an edit by a stub editor script.
#include "foundation/files/editimage.h"
#include "images/filegraphicopendlg.h"
#include "images/graphicdlg.h"
#include "images/graphicssettings.h"
#include "images/imagemaskdlg.h"
#include "imaging/include/hvz/bitmapmask.h"
#include "tests/foundation/python.h"
#include "tests/images/imagesdlgtest.h"
#include "tests/images/view/imagesviewtest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileDialog>

#include <gtest/gtest.h>

namespace {

// Red and blue are equal, so the number is the same in COLORREF order (blue in the high byte) and
// in 0xRRGGBB order. A comparison with it cannot show whether the two channels were swapped.
constexpr LONG kMagenta = 0xFF00FF; // RGB(255, 0, 255)

// Each test gets its own picture files and may change the graphics settings, which are shared by
// the whole process. SetUp copies those settings and TearDown writes them back, so one test's
// options do not reach the next.
class GraphicDlgTest : public imagestest::ImagesDialogTest {
protected:
    void SetUp() override
    {
        ImagesDialogTest::SetUp();
        m_saved = GetGraphicsSettings();
        // Set once m_saved holds real settings and before the scripts run, so the settings are put
        // back whatever happens later in the set-up.
        m_started = true;
        // A 40 x 30 PNG of dark blue with a magenta square, magenta marked transparent (tRNS).
        RunPython(QString("from PIL import Image\n"
                          "im = Image.new('RGB', (40, 30), (0, 0, 128))\n"
                          "im.paste((255, 0, 255), (0, 0, 20, 15))\n"
                          "im.save('%1', transparency=(255, 0, 255))\n")
                      .arg(path("logo.png").qstring()));
        // The fixture script takes the folder as its argument. The folder goes in through standard
        // input and becomes sys.argv[1], which avoids quoting it inside Python source.
        RunPython("import runpy, sys\nsys.argv = ['graphic_fixtures.py', sys.stdin.read()]\n"
                  "runpy.run_path('" TEST_SOURCE_DIR "/../imaging/graphic_fixtures.py', run_name='__main__')",
                  dir.path().toUtf8());
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped the test. m_saved would then still be
        // default-built, and writing it back would wipe the current settings.
        if (!m_started)
            return;
        GetGraphicsSettings() = m_saved;
        // The editor program is set through a static call, so it would outlive the edit test that
        // points it at a script in its own folder.
        CEditImage::SetEditorProgram(CString());
    }

    // Creates the dialog without running it modally, so a test can press buttons and read its
    // state in turn. The caller ends with DestroyWindow. EXPECT is used because ASSERT cannot
    // return from a function that has a result.
    std::unique_ptr<CGraphicDlg> open(const CGraphicFile &graphic = CGraphicFile())
    {
        auto dialog = std::make_unique<CGraphicDlg>(graphic);
        EXPECT_TRUE(dialog->Create());
        return dialog;
    }
    // The cast is unchecked, so `id` must belong to a button. QAbstractButton::click does nothing
    // on a disabled button, so a press alone does not prove that the button was available.
    static void press(ui::Dialog &dialog, UINT id) { static_cast<QAbstractButton *>(dialog.GetDlgItem(id))->click(); }
    static bool enabled(ui::Dialog &dialog, UINT id) { return dialog.GetDlgItem(id)->isEnabled(); }
    // Chooses `file` through the graphic dialog's "Select file".
    void choose(CGraphicDlg &dialog, const char *file)
    {
        // The answer has to be ready first, because the file dialog opens and closes within the
        // click that follows.
        pickInDialog(path(file));
        press(dialog, CGraphicDlg::IDC_SELECT_FILE);
    }
    // Clicks the preview at the centre of the picture's top-left quarter.
    void pickTopLeft(CGraphicDlg &dialog)
    {
        // The click position comes from the rectangle the dialog itself reports, so it holds at
        // any preview size. For the 40 x 30 logo the quarter point falls near pixel (10, 7),
        // inside the 20 x 15 magenta square.
        const CRect rect = dialog.GetPictureRect(dialog.GetPreview().GetClientRect());
        dialog.OwnerLButtonDown(&dialog.GetPreview(), 0,
                                CPoint(rect.left + rect.Width() / 4, rect.top + rect.Height() / 4));
    }
    // Returns null both when the picture offers no IBitmapMask and when it has no mask set, so
    // tests can treat the result as a plain yes or no.
    static ComPtr<IBitmap> maskOf(IBitmap *picture)
    {
        ComPtr<IBitmapMask> masked;
        ComPtr<IBitmap> mask;
        if (SUCCEEDED(ComPtr<IBitmap>(picture).query(masked)))
            masked->GetMask(mask.put());
        return mask;
    }

private:
    GraphicsSettings m_saved;
    bool m_started = false; // a skipped test never set up
};

TEST_F(GraphicDlgTest, APngWithATransparentColourFillsTheColour)
{
    auto dialog = open();
    // Nothing has been chosen yet, so there is no change to accept, nothing to empty and no
    // picture to mask.
    EXPECT_FALSE(enabled(*dialog, IDOK));
    EXPECT_FALSE(enabled(*dialog, CGraphicDlg::IDC_EMPTY));
    EXPECT_FALSE(enabled(*dialog, CGraphicDlg::IDC_MASK_FILE));
    choose(*dialog, "logo.png");
    EXPECT_EQ(dialog->GetKind(), CGraphicDlg::KindRaster);
    // The colour comes from the file's tRNS entry; no click on the preview has been made.
    EXPECT_EQ(dialog->GetTransparencyColour(), kMagenta);
    EXPECT_TRUE(enabled(*dialog, CGraphicDlg::IDC_NO_MASK));
    EXPECT_TRUE(enabled(*dialog, IDOK));
    press(*dialog, CGraphicDlg::IDC_NO_MASK);
    // -1 stands for no transparent colour. With no mask either, there is nothing left to remove
    // and the button goes grey.
    EXPECT_EQ(dialog->GetTransparencyColour(), -1);
    EXPECT_FALSE(enabled(*dialog, CGraphicDlg::IDC_NO_MASK));
    dialog->DestroyWindow();
}

TEST_F(GraphicDlgTest, NamesFollowTheReferenceOptions)
{
    // `named` says whether a name is kept at all, `fullPath` whether it includes the folder. Only
    // the PNG with Reference on is named; the metafiles stay unnamed even with both options on.
    const struct {
        const char *file;
        bool reference, keepPath;
        bool named, fullPath;
    } cases[] = {
        {"logo.png", true, true, true, true},    {"logo.png", true, false, true, false},
        {"logo.png", false, true, false, false}, {"plain.wmf", true, true, false, false},
        {"frame.emf", true, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.reference ? " reference" : "") + (c.keepPath ? " keep" : ""));
        GetGraphicsSettings().Reference = c.reference;
        GetGraphicsSettings().KeepPath = c.keepPath;
        auto dialog = open();
        choose(*dialog, c.file);
        EXPECT_NE(dialog->GetKind(), CGraphicDlg::KindEmpty);
        const CString expected = !c.named ? CString() : c.fullPath ? path(c.file) : CString(c.file);
        EXPECT_EQ(dialog->GetGraphicName(), expected);
        // The path does not follow KeepPath: in the second row the name is just "logo.png", while
        // GetPath still gives the full path.
        EXPECT_EQ(dialog->GetPath(), c.named ? path(c.file) : CString());
        EXPECT_EQ(dialog->GetDlgItemText(CGraphicDlg::IDC_NAME), expected);
        // The folder is remembered in every row, including those where the graphic gets no name.
        EXPECT_EQ(GetGraphicsSettings().Path.qstring(), dir.path());
        dialog->DestroyWindow();
    }
}

TEST_F(GraphicDlgTest, APickRemovesTheMaskAndAMaskRemovesThePick)
{
    const IBitmapPtr picture = imagesviewtest::Picture(imagesviewtest::Solid(40, 30, qRgb(0, 128, 0)));
    const IBitmapPtr mask = imagesviewtest::Picture(imagesviewtest::Solid(40, 30, qRgb(90, 90, 90)));
    ASSERT_EQ(mask->MakeGrey(), S_OK);
    // The -1 means no colour, so the caller's value starts with a mask alone.
    const CGraphicFile caller(CGraphicValue(picture.get(), {}, -1, mask.get()), CString(), CString());
    auto dialog = open(caller);
    EXPECT_TRUE(enabled(*dialog, CGraphicDlg::IDC_NO_MASK));
    // A mask that came in with the value is not a change, so OK waits for the first edit.
    EXPECT_FALSE(enabled(*dialog, IDOK));

    pickTopLeft(*dialog);
    EXPECT_EQ(dialog->GetTransparencyColour(), LONG(RGB(0, 128, 0)));
    EXPECT_FALSE(dialog->GetMask());
    EXPECT_TRUE(enabled(*dialog, IDOK));
    EXPECT_FALSE(maskOf(picture.get())) << "the caller's picture stays as it was";

    // The handler must be registered before the press, since the mask dialog is modal and runs
    // inside it. The cast to a reference throws if some other window turns up.
    onNextModal([](QWidget &window) {
        auto &maskDialog = dynamic_cast<CImageMaskDlg &>(window);
        press(maskDialog, CImageMaskDlg::IDC_MAKE);
        press(maskDialog, IDOK);
    });
    press(*dialog, CGraphicDlg::IDC_MASK_FILE);
    // The new mask has replaced the picked colour, the reverse of the step above, so a result
    // never carries both.
    EXPECT_EQ(dialog->GetTransparencyColour(), -1);
    ASSERT_TRUE(dialog->GetMask());
    CGraphicValue result;
    dialog->GetGraphicValue(result);
    EXPECT_EQ(result.GetKind(), CGraphicValue::Raster);
    EXPECT_EQ(result.GetMask(), dialog->GetMask());
    EXPECT_EQ(result.GetTransparencyColour(), -1);
    dialog->DestroyWindow();
}

TEST_F(GraphicDlgTest, ColourAndMaskComeBackAsColourOnly)
{
    const IBitmapPtr picture = imagesviewtest::Picture(imagesviewtest::Solid(8, 6, qRgb(1, 2, 3)));
    const IBitmapPtr mask = imagesviewtest::Picture(imagesviewtest::Solid(8, 6, qRgb(9, 9, 9)));
    // The colour does not occur in the picture, whose pixels are all (1, 2, 3), so it can only
    // come back by being passed through. When both are given, the colour wins and the mask is
    // dropped.
    auto dialog = open(CGraphicFile(CGraphicValue(picture.get(), {}, 0x123456, mask.get()), CString(), CString()));
    CGraphicValue result;
    dialog->GetGraphicValue(result);
    EXPECT_EQ(result.GetTransparencyColour(), 0x123456);
    EXPECT_FALSE(result.GetMask());
    EXPECT_NE(result.GetPicture(), picture.get()) << "a copy";

    press(*dialog, CGraphicDlg::IDC_EMPTY);
    // Emptying counts as a change, so OK is available here, unlike in a new dialog that is just as
    // empty.
    EXPECT_TRUE(dialog->IsEmpty());
    EXPECT_TRUE(enabled(*dialog, IDOK));
    // `result` still holds the raster from the first call, so this also shows that old contents
    // are replaced.
    dialog->GetGraphicValue(result);
    EXPECT_EQ(result.GetKind(), CGraphicValue::None);
    dialog->DestroyWindow();
}

TEST_F(GraphicDlgTest, CancelLeavesTheCallersValue)
{
    const IBitmapPtr picture = imagesviewtest::Picture(imagesviewtest::Solid(8, 6, qRgb(200, 10, 10)));
    const CGraphicFile caller(CGraphicValue(picture.get(), {}), CString("logo.png"), path("logo.png"));
    CGraphicDlg dialog(caller);
    // The callback runs while the dialog is modal. It makes two changes before cancelling, so an
    // edit that reached the caller's value would show below.
    const int result = run<CGraphicDlg>(dialog, [this](CGraphicDlg &d) {
        pickTopLeft(d);
        press(d, CGraphicDlg::IDC_EMPTY);
        press(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(maskOf(picture.get()));
    EXPECT_EQ(caller.value.GetKind(), CGraphicValue::Raster);
    EXPECT_EQ(caller.value.GetPicture(), picture.get());
}

TEST_F(GraphicDlgTest, OkTakesThePreviewTransparencyOffThePicture)
{
    const IBitmapPtr picture = imagesviewtest::Picture(imagesviewtest::Solid(8, 6, qRgb(200, 10, 10)));
    // The CGraphicFile is a temporary that is gone after this statement, so the dialog must keep
    // its own copy of the value.
    CGraphicDlg dialog(CGraphicFile(CGraphicValue(picture.get(), {}), CString(), CString()));
    const int result = run<CGraphicDlg>(dialog, [this](CGraphicDlg &d) {
        pickTopLeft(d);
        // While the dialog is open, the picked colour is shown through a mask on the dialog's
        // picture. OK removes that mask, and the result carries the colour alone.
        EXPECT_TRUE(maskOf(d.GetPicture()));
        press(d, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_FALSE(maskOf(dialog.GetPicture()));
    CGraphicValue value;
    dialog.GetGraphicValue(value);
    EXPECT_EQ(value.GetTransparencyColour(), LONG(RGB(200, 10, 10)));
}

TEST_F(GraphicDlgTest, TheOpenDialogStoresItsOptionsAfterCancel)
{
    GetGraphicsSettings().Reference = true;
    GetGraphicsSettings().KeepPath = true;
    CFileGraphicOpenDlg dialog(CString("Open Graphic"), CString(dir.path()));
    prompter.onDialog = [](QDialog &box) {
        auto *reference = box.findChild<QCheckBox *>(QString::number(CFileGraphicOpenDlg::IDC_REFERENCE));
        EXPECT_TRUE(reference && reference->isChecked());
        auto *discard = box.findChild<QAbstractButton *>(QString::number(CFileGraphicOpenDlg::IDC_DISCARD_PATH));
        EXPECT_TRUE(discard && discard->isEnabled());
        // This click must come before the one on the reference box: clearing that box disables
        // this button, and a disabled button ignores clicks. The button has the opposite sense to
        // KeepPath, so pressing it turns KeepPath off.
        discard->click();
        reference->click();
        EXPECT_FALSE(discard->isEnabled());
        box.reject();
        return box.result();
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(GetGraphicsSettings().Reference);
    EXPECT_FALSE(GetGraphicsSettings().KeepPath);
}

TEST_F(GraphicDlgTest, EditReplacesThePictureWithTheEditorsOne)
{
    // The stub editor writes a 5 x 4 TIFF over the file it is given, then a mark that it is done.
    const QString editor = dir.filePath("editor.sh");
    QFile script(editor);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The loop leaves the last argument in `last`, taken as the file to edit. The format is named
    // explicitly, so PIL does not go by the file's extension. The mark is made last, when the
    // picture is complete.
    script.write(QString("#!/bin/sh\nfor f; do last=\"$f\"; done\nsleep 1\n"
                         "/usr/bin/python3 -c \"from PIL import Image; Image.new('RGB', (5, 4), (9, 9, 9))"
                         ".save('$last', 'TIFF')\"\ntouch '%1'\n")
                     .arg(dir.filePath("done"))
                     .toUtf8());
    // Linux refuses to execute a file that is still open for writing, so the script is closed
    // before it is used.
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    CEditImage::SetEditorProgram(CString(editor));

    const IBitmapPtr picture = imagesviewtest::Picture(imagesviewtest::Solid(8, 6, qRgb(200, 10, 10)));
    auto dialog = open(CGraphicFile(CGraphicValue(picture.get(), {}), CString(), CString()));
    EXPECT_TRUE(enabled(*dialog, CGraphicDlg::IDC_EDIT));
    // The press below blocks while the editor runs, so this is queued first and fires from the
    // event loop inside that press.
    QTimer::singleShot(0, [this] {
        QElapsedTimer time;
        time.start();
        // The limit of ten seconds keeps a failed script from hanging the test, and qWait lets
        // events go on being handled meanwhile.
        while (!QFile::exists(dir.filePath("done")) && time.elapsed() < 10000)
            QTest::qWait(20);
        for (QWidget *window : QApplication::topLevelWidgets())
            if (auto *wait = qobject_cast<QDialog *>(window); wait && wait->isVisible() && wait->objectName() == "680")
                QTest::keyClick(wait, Qt::Key_Escape);
    });
    press(*dialog, CGraphicDlg::IDC_EDIT);
    // Starts at 0, so a failed read cannot pass for the editor's width of 5; the old picture was 8
    // wide.
    LONG width = 0;
    ASSERT_TRUE(dialog->GetPicture());
    dialog->GetPicture()->GetWidth(&width);
    EXPECT_EQ(width, 5);
    EXPECT_TRUE(dialog->IsChanged());
    dialog->DestroyWindow();
}

} // namespace

namespace {

class GraphicDialogScreenshots : public GraphicDlgTest {
protected:
    void SetUp() override
    {
        // Checked before the base set-up: GTEST_SKIP returns at once, m_started stays false and
        // TearDown leaves the settings alone.
        if (qEnvironmentVariableIsEmpty("TESSALIN_XVFB"))
            GTEST_SKIP() << "needs an X server: ctest -R ImagesCorrectionUnderXvfb";
        GraphicDlgTest::SetUp();
    }
};

TEST_F(GraphicDialogScreenshots, ATransparentLogoOverTheHatch)
{
    GetGraphicsSettings().Reference = true;
    // Without the path the name field shows just "logo.png", one of the texts given to the
    // screenshot check.
    GetGraphicsSettings().KeepPath = false;
    auto dialog = open();
    choose(*dialog, "logo.png");
    ASSERT_EQ(dialog->GetTransparencyColour(), kMagenta);
    // The file's transparency shows once it is set in the dialog: pick the magenta square.
    pickTopLeft(*dialog);
    dialog->show();
    dialogtest::Screenshot(*dialog, "graphic-dialog-622.png", {"Graphic value", "logo.png"});
    dialog->DestroyWindow();
}

TEST_F(GraphicDialogScreenshots, TheOpenDialogWithItsPanel)
{
    CFileGraphicOpenDlg dialog(CString("Open Graphic"), CString(dir.path()));
    // The callback shows the box itself and then rejects it, so DoModal returns IDCANCEL.
    prompter.onDialog = [](QDialog &box) {
        box.resize(760, 520);
        box.show();
        dialogtest::Screenshot(box, "graphic-open-623.png", {"Open Graphic", "Remember the actual path of the file"});
        box.reject();
        return box.result();
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

} // namespace
