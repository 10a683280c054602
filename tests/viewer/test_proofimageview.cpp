// The picture view: the Load command and what it records, a repaint with nothing changed drawn from
// the kept result of the last paint, and a picture that fails to draw.
#include "viewer/proofimageview.h"

#include "foundation/graphics/bitmapobject.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "platform/settings/profile.h"
#include "tests/platform/settingsfixture.h"
#include "tests/platform/ui/uitest.h"
#include "viewer/viewerresources.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// SetUp writes one good and one undecodable picture into a temporary folder. The tests then reach
// the view through the Load command, through LoadPicture or through the stored last file, and
// judge the result by the pixels of a grab.
class ProofImageView : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        RegisterImagingClasses();
        GetViewerSettings() = ViewerSettings();
        ASSERT_TRUE(m_files.isValid());
        ASSERT_TRUE(QDir().mkpath(m_files.filePath("pictures")));
        m_picture = m_files.filePath("pictures/red.png");
        // A single colour stays the same under scaling and PNG is lossless, so the centre of the
        // view can be compared with pure red exactly.
        QImage red(40, 20, QImage::Format_RGB888);
        red.fill(QColor(255, 0, 0));
        ASSERT_TRUE(red.save(m_picture));
        // The extension is that of a picture but the content is plain text, so choosing the file
        // works and only decoding it fails.
        m_broken = m_files.filePath("pictures/broken.jpg");
        QFile broken(m_broken);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("no picture");
    }
    void TearDown() override
    {
        GetViewerSettings() = ViewerSettings();
        SettingsTest::TearDown();
    }
    // Runs Load, choosing `path` in the dialog (an empty path cancels it).
    void load(CProofImageView &view, const QString &path)
    {
        // The prompter hands the dialog to this function instead of waiting for a user. Title,
        // folder and filters are copied into the members before the dialog is answered, so a test
        // can check them after Load returns.
        m_prompter.onDialog = [&](QDialog &d) {
            // The cast relies on Load opening a QFileDialog and no other kind of dialog.
            auto &box = static_cast<QFileDialog &>(d);
            m_title = box.windowTitle();
            m_folder = box.directory().path();
            m_filters = box.nameFilters();
            if (path.isEmpty()) {
                d.reject();
            } else {
                box.selectFile(path);
                d.accept();
            }
            return d.result();
        };
        // The command counts as handled even when the dialog is cancelled or the picture fails to
        // load.
        EXPECT_TRUE(view.OnCmdMsg(ID_VIEWER_LOAD));
    }
    static QColor centre(CProofImageView &view)
    {
        // Grabbing renders the widget, so each call makes the view paint once. The tests use this
        // to trigger paints as well as to read the colour.
        const QImage shot = view.grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    }

    uitest::AppReady m_app;
    uitest::ScriptedPrompter m_prompter;
    QTemporaryDir m_files;
    QString m_picture, m_broken;
    // Filled by the latest load() with what the dialog showed.
    QString m_title, m_folder;
    QStringList m_filters;
};

TEST_F(ProofImageView, LoadRecordsTheFolderAndFileEvenWhenThePictureFails)
{
    // The setting keeps its trailing slash, while the directory read from the dialog comes without
    // one; hence the two different expectations below.
    GetViewerSettings().filesPath = CString(m_files.filePath("pictures") + "/");
    CProofImageView view;
    ASSERT_TRUE(view.Create(nullptr, CRect(0, 0, 80, 40), 0));
    // The client is exactly twice the 40 by 20 picture, so the picture keeps its proportions and
    // still fills it.
    view.resize(80, 40);
    load(view, m_picture);
    EXPECT_EQ(m_title, QString("Load File"));
    EXPECT_EQ(m_folder, m_files.filePath("pictures"));
    EXPECT_TRUE(m_filters.contains("TGA Files (*.tga)")) << m_filters.join(";").toStdString();
    EXPECT_TRUE(view.HasPicture());
    EXPECT_EQ(GetViewerSettings().lastFile.qstring(), m_picture);
    EXPECT_EQ(GetViewerSettings().filesPath.qstring(), m_files.filePath("pictures") + "/");
    EXPECT_EQ(centre(view), QColor(255, 0, 0));

    // Loading the broken file after a good one shows that the earlier picture is dropped and not
    // left on screen, while the file name is recorded all the same.
    load(view, m_broken);
    EXPECT_FALSE(view.HasPicture());
    EXPECT_EQ(GetViewerSettings().lastFile.qstring(), m_broken);
    // This grey is the view's background, which is all that remains when there is no picture.
    EXPECT_EQ(centre(view), QColor(192, 192, 192));

    // A cancelled dialog must leave the record alone, so the last file is still the broken one.
    load(view, QString());
    EXPECT_EQ(GetViewerSettings().lastFile.qstring(), m_broken);
}

// The rectangle of the grab that is not background grey.
QRect drawnArea(const QImage &shot)
{
    // Starts as a null rectangle, which a union ignores, so the first pixel found sets the area. A
    // grab that is grey throughout gives the null rectangle back.
    QRect area;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            if (shot.pixelColor(x, y) != QColor(192, 192, 192))
                area |= QRect(x, y, 1, 1);
    return area;
}

// Checks the display modes on painted pixels. The clip case differs from the computed rectangle,
// because whatever hangs over the client is cut off and only the 200 by 200 client can be seen.
TEST_F(ProofImageView, DisplayRectanglesOnGrabs)
{
    const QString wide = m_files.filePath("wide.png");
    QImage picture(400, 300, QImage::Format_RGB888);
    // Solid blue can't be mistaken for the background grey, so every picture pixel counts towards
    // the drawn area.
    picture.fill(QColor(0, 0, 255));
    ASSERT_TRUE(picture.save(wide));
    const QString square = m_files.filePath("square.png");
    // A 100 by 100 picture in a client 101 wide leaves one spare column, which must be the grey
    // one at x = 0.
    ASSERT_TRUE(picture.copy(0, 0, 100, 100).save(square));
    struct Case {
        const char *what;
        QString file;
        QSize client;
        int mode;
        QRect drawn;
    } cases[] = {
        {"fit", wide, QSize(200, 200), kDisplayFit, QRect(0, 25, 200, 150)},
        {"clip", wide, QSize(200, 200), kDisplayClip, QRect(0, 0, 200, 200)},
        {"stretch", wide, QSize(200, 200), kDisplayStretch, QRect(0, 0, 200, 200)},
        {"odd pixel on the left", square, QSize(101, 100), kDisplayFit, QRect(1, 0, 100, 100)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Mode and file are set before the view exists, because Create loads the last file by
        // itself. A new view for each case keeps nothing from the one before.
        GetViewerSettings().displayMode = c.mode;
        GetViewerSettings().lastFile = CString(c.file);
        CProofImageView view;
        ASSERT_TRUE(view.Create(nullptr, CRect(0, 0, c.client.width(), c.client.height()), 0));
        view.resize(c.client);
        EXPECT_EQ(drawnArea(view.grab().toImage()), c.drawn);
    }
}

TEST_F(ProofImageView, TheLastFileLoadsWhenTheViewIsMade)
{
    GetViewerSettings().lastFile = CString(m_picture);
    CProofImageView view;
    ASSERT_TRUE(view.Create(nullptr, CRect(0, 0, 80, 40), 0));
    EXPECT_TRUE(view.HasPicture());
    // A last file that no longer exists must not make Create fail; the view simply starts without
    // a picture.
    GetViewerSettings().lastFile = CString(m_files.filePath("missing.png"));
    CProofImageView empty;
    ASSERT_TRUE(empty.Create(nullptr, CRect(0, 0, 80, 40), 0));
    EXPECT_FALSE(empty.HasPicture());
}

// The profile serves as the probe: it is there for the first paint and deleted before the second,
// so the colour at the centre tells whether the paint converted again or reused its result.
TEST_F(ProofImageView, ARepaintWithNothingChangedUsesTheKeptResult)
{
    const QString colour = m_files.filePath("colour");
    ASSERT_TRUE(QDir().mkpath(colour));
    WriteProfileString(u"Color Management", u"ColorDirectory", CString(colour));
    // The test works on a copy because it deletes the profile later. The bare name in the settings
    // is looked up in the colour directory written above.
    ASSERT_TRUE(QFile::copy("/usr/share/color/icc/sRGB.icc", colour + "/image.icc"));
    ViewerSettings &settings = GetViewerSettings();
    settings.lastFile = CString(m_picture);
    settings.icmEnabled = true;
    settings.icmImageProfile = CString("image.icc");
    CProofImageView view;
    ASSERT_TRUE(view.Create(nullptr, CRect(0, 0, 80, 40), 0));
    view.resize(80, 40);
    // This first paint also fills the kept result. The check is only for something other than
    // grey, since the exact colour depends on the conversion.
    EXPECT_NE(centre(view), QColor(192, 192, 192));
    // Without its profile the picture can no longer be converted: a kept result still shows it,
    // a paint from scratch shows grey.
    ASSERT_TRUE(QFile::remove(colour + "/image.icc"));
    EXPECT_NE(centre(view), QColor(192, 192, 192));
    // Refresh gives up the kept result, so the next paint needs the deleted profile and leaves
    // only the background.
    view.Refresh();
    EXPECT_EQ(centre(view), QColor(192, 192, 192));
}

// A picture of the component whose every draw fails, and how often it was asked to draw.
struct FailingDraw : ComObject<IBitmap> {
    static inline ComPtr<IBitmap> real; // the picture behind it, made before the class is replaced
    // Counts calls of Draw only; DrawTo is forwarded and not counted. It is static, so it adds up
    // over all instances and the test resets it first.
    static inline int draws = 0;
    // Matches the creation function that RegisterComClass expects. The local pointer keeps the new
    // object alive during QueryInterface, which gives the caller a reference of its own.
    static HRESULT make(REFIID riid, void **ppv)
    {
        ComPtr<IBitmap> made(new FailingDraw);
        return made->QueryInterface(riid, ppv);
    }
    // This and the other forwarding methods let loading and measuring succeed, so the view holds a
    // valid picture and the failure appears only when it paints.
    HRESULT Initialize(LONG options) override { return real->Initialize(options); }
    HRESULT PrepareLoad(LONG form, LONG level) override { return real->PrepareLoad(form, level); }
    HRESULT GetWidth(LONG *width) override { return real->GetWidth(width); }
    HRESULT GetHeight(LONG *height) override { return real->GetHeight(height); }
    HRESULT LoadFile(LPCWSTR path, LONG flags) override { return real->LoadFile(path, flags); }
    HRESULT LoadFileImage(LPCWSTR path, CSize size, LONG flags) override
    {
        return real->LoadFileImage(path, size, flags);
    }
    HRESULT SaveFile(LPCWSTR path, LONG type, LONG bits, LONG quality) override
    {
        return real->SaveFile(path, type, bits, quality);
    }
    HRESULT Save(IStream *stream, BOOL clearDirty) override { return real->Save(stream, clearDirty); }
    HRESULT Load(IStream *stream, LONG reserved) override { return real->Load(stream, reserved); }
    HRESULT Create(LONG width, LONG height, LONG bits, LONG reserved) override
    {
        return real->Create(width, height, bits, reserved);
    }
    HRESULT CopyFrom(IBitmap *source) override { return real->CopyFrom(source); }
    HRESULT CopyRect(IBitmap *source, const CRect *rect) override { return real->CopyRect(source, rect); }
    HRESULT HasExtraPlane(VARIANT_BOOL *kept) override { return real->HasExtraPlane(kept); }
    HRESULT Invert() override { return real->Invert(); }
    HRESULT MakeGrey() override { return real->MakeGrey(); }
    HRESULT Resize(LONG width, LONG height, LONG bits) override { return real->Resize(width, height, bits); }
    HRESULT Resample(LONG width, LONG height, LONG bits) override { return real->Resample(width, height, bits); }
    HRESULT ReduceToPixels(LONG pixels, LONG bits) override { return real->ReduceToPixels(pixels, bits); }
    HRESULT HasMask(VARIANT_BOOL *has) override { return real->HasMask(has); }
    HRESULT ClearMask() override { return real->ClearMask(); }
    HRESULT SetMaskHue(float hue, float tolerance, float softness, float low, float high) override
    {
        return real->SetMaskHue(hue, tolerance, softness, low, high);
    }
    HRESULT SetMaskColor(LONG colour) override { return real->SetMaskColor(colour); }
    HRESULT SetMask(IBitmap *mask) override { return real->SetMask(mask); }
    HRESULT PrepareMask() override { return real->PrepareMask(); }
    HRESULT Process(IBitmapProcess *processor, LONG mode) override { return real->Process(processor, mode); }
    HRESULT Rotate(double t) override { return real->Rotate(t); }
    HRESULT SaveToStream(IStream *stream, LONG type, LONG bits, LONG quality) override
    {
        return real->SaveToStream(stream, type, bits, quality);
    }
    HRESULT Draw(HDC hdc, const CRect *destination, const CRect *source, DWORD rop) override
    {
        // Counted before failing, so the test can tell a paint that tried to draw from one that
        // did not.
        ++draws;
        return E_FAIL;
    }
    HRESULT DrawTo(HDC hdc, const CRect *destination, const CRect *source, DWORD rop) override
    {
        return real->DrawTo(hdc, destination, source, rop);
    }
    HRESULT GetDC(HDC *hdc) override { return real->GetDC(hdc); }
    HRESULT ReleaseDC(HDC hdc) override { return real->ReleaseDC(hdc); }
    HRESULT SetHBitmap(HGLOBAL block) override { return real->SetHBitmap(block); }
    HRESULT GetDIB(HGLOBAL *block) override { return real->GetDIB(block); }
    HRESULT SetProgressEvents(LONG steps, intptr_t context) override { return real->SetProgressEvents(steps, context); }
};

// Warnings the paint writes to the log.
QStringList g_warnings;
// Qt takes a plain function pointer as its message handler, which can't capture anything, so the
// texts go into a global list. Messages of other types are dropped while it is installed.
void noteWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

TEST_F(ProofImageView, AFailingDrawShowsGreyAndIsLoggedOncePerPicture)
{
    FailingDraw::real = CreateBitmapObject();
    FailingDraw::draws = 0;
    RegisterComClass(CLSID_Bitmap, &FailingDraw::make);
    g_warnings.clear();
    // The earlier handler is kept so that it can be put back at the end of the test.
    const QtMessageHandler previous = qInstallMessageHandler(noteWarning);
    CProofImageView view;
    ASSERT_TRUE(view.Create(nullptr, CRect(0, 0, 80, 40), 0));
    view.resize(80, 40);
    view.LoadPicture(CString(m_picture));
    EXPECT_TRUE(view.HasPicture());
    EXPECT_EQ(centre(view), QColor(192, 192, 192));
    // Refresh forces a second attempt at the same picture: two draws are counted, but only one
    // warning is logged.
    view.Refresh();
    EXPECT_EQ(centre(view), QColor(192, 192, 192));
    EXPECT_EQ(FailingDraw::draws, 2);
    EXPECT_EQ(g_warnings.filter("Drawing the picture failed").size(), 1) << g_warnings.join("\n").toStdString();
    view.LoadPicture(CString(m_picture)); // another picture: its failure is logged again
    // Only the paint matters here; the colour it returns is ignored.
    centre(view);
    EXPECT_EQ(g_warnings.filter("Drawing the picture failed").size(), 2);
    // A failure while painting must not open a message box.
    EXPECT_EQ(m_prompter.boxes.size(), 0u);
    qInstallMessageHandler(previous);
    // Registers the normal bitmap class again, so later tests don't get pictures that fail to
    // draw.
    RegisterImagingClasses();
    // The pointer is static and would otherwise hold the picture until the program ends.
    FailingDraw::real = nullptr;
}

} // namespace
