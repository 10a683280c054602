// The picture view: the Load command and what it records, and a repaint with nothing changed drawn
// from the kept result of the last paint.
#include "viewer/proofimageview.h"

#include "imaging/include/hvz/imaging.h"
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
        QImage red(40, 20, QImage::Format_RGB888);
        red.fill(QColor(255, 0, 0));
        ASSERT_TRUE(red.save(m_picture));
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
        m_prompter.onDialog = [&](QDialog &d) {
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
        EXPECT_TRUE(view.OnCmdMsg(ID_VIEWER_LOAD));
    }
    static QColor centre(CProofImageView &view)
    {
        const QImage shot = view.grab().toImage();
        return shot.pixelColor(shot.width() / 2, shot.height() / 2);
    }

    uitest::AppReady m_app;
    uitest::ScriptedPrompter m_prompter;
    QTemporaryDir m_files;
    QString m_picture, m_broken;
    QString m_title, m_folder;
    QStringList m_filters;
};

TEST_F(ProofImageView, LoadRecordsTheFolderAndFileEvenWhenThePictureFails)
{
    GetViewerSettings().filesPath = CString(m_files.filePath("pictures") + "/");
    CProofImageView view;
    ASSERT_TRUE(view.Create(nullptr, CRect(0, 0, 80, 40), 0));
    view.resize(80, 40);
    load(view, m_picture);
    EXPECT_EQ(m_title, QString("Load File"));
    EXPECT_EQ(m_folder, m_files.filePath("pictures"));
    EXPECT_TRUE(m_filters.contains("TGA Files (*.tga)")) << m_filters.join(";").toStdString();
    EXPECT_TRUE(view.HasPicture());
    EXPECT_EQ(GetViewerSettings().lastFile.qstring(), m_picture);
    EXPECT_EQ(GetViewerSettings().filesPath.qstring(), m_files.filePath("pictures") + "/");
    EXPECT_EQ(centre(view), QColor(255, 0, 0));

    load(view, m_broken);
    EXPECT_FALSE(view.HasPicture());
    EXPECT_EQ(GetViewerSettings().lastFile.qstring(), m_broken);
    EXPECT_EQ(centre(view), QColor(192, 192, 192));

    load(view, QString());
    EXPECT_EQ(GetViewerSettings().lastFile.qstring(), m_broken);
}

TEST_F(ProofImageView, TheLastFileLoadsWhenTheViewIsMade)
{
    GetViewerSettings().lastFile = CString(m_picture);
    CProofImageView view;
    ASSERT_TRUE(view.Create(nullptr, CRect(0, 0, 80, 40), 0));
    EXPECT_TRUE(view.HasPicture());
    GetViewerSettings().lastFile = CString(m_files.filePath("missing.png"));
    CProofImageView empty;
    ASSERT_TRUE(empty.Create(nullptr, CRect(0, 0, 80, 40), 0));
    EXPECT_FALSE(empty.HasPicture());
}

TEST_F(ProofImageView, ARepaintWithNothingChangedUsesTheKeptResult)
{
    const QString colour = m_files.filePath("colour");
    ASSERT_TRUE(QDir().mkpath(colour));
    WriteProfileString(u"Color Management", u"ColorDirectory", CString(colour));
    ASSERT_TRUE(QFile::copy("/usr/share/color/icc/sRGB.icc", colour + "/image.icc"));
    ViewerSettings &settings = GetViewerSettings();
    settings.lastFile = CString(m_picture);
    settings.icmEnabled = true;
    settings.icmImageProfile = CString("image.icc");
    CProofImageView view;
    ASSERT_TRUE(view.Create(nullptr, CRect(0, 0, 80, 40), 0));
    view.resize(80, 40);
    EXPECT_NE(centre(view), QColor(192, 192, 192));
    // Without its profile the picture can no longer be converted: a kept result still shows it,
    // a paint from scratch shows grey.
    ASSERT_TRUE(QFile::remove(colour + "/image.icc"));
    EXPECT_NE(centre(view), QColor(192, 192, 192));
    view.Refresh();
    EXPECT_EQ(centre(view), QColor(192, 192, 192));
}

} // namespace
