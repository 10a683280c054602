#pragma once
// What the images view tests share: a job file in a temporary folder, a small view that shows the
// job's images of one kind (or a list the test sets) and counts what the grid asks of it, pictures
// made from pixels, and a cell drawn into a memory bitmap as the grid would draw it.
#include "bench/jobgenerator.h"
#include "images/view/imagesview.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/graphics/dc.h"
#include "tests/filestore/gqvtest.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <optional>

namespace imagesviewtest {

class TestView : public CImagesView {
public:
    explicit TestView(CTheDocument *document, int kind = -1) : CImagesView(document, true), m_kind(kind) {}

    IdList GetImageIds() override
    {
        ++listings;
        return shown ? *shown : GetDocument()->GetImages(m_kind);
    }
    bool IncludesImage(const CString &id) override { return excluded.count(id) == 0; }
    CString GetDragSource() override { return dragSource; }
    void OwnerReleaseCellData(COwnerCellCtl *ctl, void *data) override
    {
        ++released;
        CImagesView::OwnerReleaseCellData(ctl, data);
    }

    std::optional<IdList> shown;
    std::set<CString> excluded;
    CString dragSource;
    int listings = 0;
    int released = 0;

private:
    int m_kind;
};

// Counts the selection changes the view raises on the document channel.
class SelectionEvents : public EventSink {
public:
    int OnEvent(EventSource *, Event &event) override
    {
        count += dynamic_cast<ImageSelectionChangeEvent *>(&event) != nullptr;
        return 0;
    }
    int count = 0;
};

// A picture object of the pixels.
inline IBitmapPtr Picture(const QImage &pixels)
{
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "BMP");
    IBitmapPtr picture;
    ComPtr<IBitmapStream> loader;
    EXPECT_EQ(
        CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(), reinterpret_cast<void **>(picture.put())),
        S_OK);
    EXPECT_EQ(picture.query(loader), S_OK);
    EXPECT_EQ(loader->LoadFromStream(MakeCom<CBytes_IStream>(&file).get(), 0), S_OK);
    return picture;
}

inline QImage Solid(int width, int height, QRgb colour)
{
    QImage pixels(width, height, QImage::Format_RGB888);
    pixels.fill(colour);
    return pixels;
}

class ImagesViewTest : public gqvtest::StoreTest {
protected:
    void SetUp() override
    {
        // The view keeps its cell layout in the profile: each test has a configuration of its own.
        m_oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        RegisterImagingClasses();
        ASSERT_TRUE(document->CreateJob(path("view.gqv"), 0, {}, false));
        document->Attach(&selections);
    }
    void TearDown() override
    {
        if (view)
            view->DestroyWindow();
        view.reset();
        if (m_oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
    }

    // A group image kept as the file `name` (flags: kept as a file, unreduced draft).
    CString groupImage(const char *name, const QImage &pixels = Solid(40, 30, qRgb(200, 60, 30)))
    {
        ImageSource source(Picture(pixels).get());
        source.imageFile = CString(name);
        return document->InsertImage(-1, -1, source, 1 | 2);
    }

    // A view of the images of `kind`, created at `size`, active and loaded.
    TestView &makeView(int kind = -1, QSize size = QSize(640, 480))
    {
        view = std::make_unique<TestView>(document.get(), kind);
        EXPECT_TRUE(view->Create(nullptr, CRect(0, 0, size.width(), size.height()), 0));
        view->resize(size);
        view->SetActive(true);
        view->OnJobOpened();
        return *view;
    }

    // The cell at `index` drawn into a w x h bitmap as the grid draws it in `pass`; the picture
    // answers whether the picture was drawn.
    QImage drawCell(int index, QSize size, int pass, bool *drawn = nullptr)
    {
        CDC dc;
        CBitmap bitmap;
        BITMAPINFOHEADER header;
        header.biWidth = size.width();
        header.biHeight = size.height();
        header.biPlanes = 1;
        header.biBitCount = 24;
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateDIBSection(header));
        dc.SelectObject(&bitmap);
        const CRect cell(0, 0, size.width(), size.height());
        const bool done = view->OwnerDrawCell(&view->GetList(), &dc, index, cell, cell, pass);
        if (drawn)
            *drawn = done;
        return bitmap.GetImage().convertToFormat(QImage::Format_RGB888).copy();
    }

    SelectionEvents selections;
    std::unique_ptr<TestView> view;

private:
    QTemporaryDir m_config;
    QByteArray m_oldConfig;
};

} // namespace imagesviewtest
