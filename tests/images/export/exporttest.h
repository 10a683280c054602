#pragma once
// What the export tests share: a job file in a temporary folder, images made from pixels (kept as
// picture files of their own, or stored inside the job), the export settings restored after each
// test, and the export dialog made modeless over the document.
#include "images/export/imagesexportdlg.h"

#include "document/document.h"
#include "imaging/include/hvz/imaging.h"
#include "tests/document/dialogs/dialogstest.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

namespace exporttest {

inline QImage Solid(int width, int height, QRgb colour)
{
    QImage pixels(width, height, QImage::Format_RGB888);
    pixels.fill(colour);
    return pixels;
}

// A picture of the component loaded from `file`.
inline IBitmapPtr LoadPicture(const QString &file)
{
    IBitmapPtr picture;
    EXPECT_EQ(
        CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(picture.put())),
        S_OK);
    EXPECT_EQ(picture->LoadFile(reinterpret_cast<LPCWSTR>(file.utf16()), 24), S_OK) << file.toStdString();
    return picture;
}

class ExportTest : public dialogtest::DialogTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    void SetUp() override
    {
        dialogtest::DialogTest::SetUp();
        saved = ImagesExportSettings::Get();
        ImagesExportSettings::Get() = ImagesExportSettings();
        QDir().mkpath(sources());
    }
    void TearDown() override
    {
        if (dlg) {
            dlg->DestroyWindow();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ImagesExportSettings::Get() = saved;
    }

    QString sources() const { return work.filePath("sources"); }
    QString out() const { return work.filePath("out"); }
    // A group image kept as the picture file `name` of `pixels`.
    CString fileImage(const QString &name, const QImage &pixels)
    {
        const QString file = QDir(sources()).filePath(name);
        EXPECT_TRUE(pixels.save(file));
        ImageSource source(LoadPicture(file).get());
        source.imageFile = CString(file);
        return document->InsertImage(-1, -1, source, 1 | 2);
    }
    // A group image whose picture is stored inside the job.
    CString storedImage(const QImage &pixels)
    {
        const QString file = QDir(work.path()).filePath("stored.png");
        EXPECT_TRUE(pixels.save(file));
        ImageSource source(LoadPicture(file).get());
        return document->InsertImage(-1, -1, source, 2);
    }
    // The dialog, made and initialised (the document command's form unless ids are given).
    CImagesExportDlg &open(const IdList &ids = IdList(), bool givenList = false)
    {
        dlg = new CImagesExportDlg(document.get(), ids, givenList, nullptr);
        EXPECT_TRUE(dlg->Create(nullptr));
        return *dlg;
    }
    // Runs Start with the path in the edit.
    void start(const QString &path)
    {
        dlg->SetDlgItemText(CImagesExportDlg::IDC_PATH, CString(path));
        dlg->OnStart();
    }
    std::string lastLine() const { return dlg->GetDlgItemText(CImagesExportDlg::IDC_LAST_LINE).toUtf8(); }
    QStringList written() const { return QDir(out()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir work;
    CImagesExportDlg *dlg = nullptr;
    ImagesExportSettings saved;
};

} // namespace exporttest
