// Preparing and writing the export's pictures: the edge cases of the preparation written as PNG and
// read back by PIL, and what the writer is asked and answers, through a picture double.
#include "exporttest.h"
#include "piltest.h"
#include "tests/model/images/countedpicture.h"

#include "platform/com/comerror.h"

#include <QProgressBar>

#include <array>

namespace {

using namespace exporttest;

constexpr COLORREF kGreen = 0x00FF00; // COLORREF 0x00BBGGRR
constexpr COLORREF kWhite = 0xFFFFFF;

class ExportPrepare : public ExportTest {
protected:
    IBitmapPtr picture(const char *name, const QImage &pixels)
    {
        const QString file = work.filePath(name);
        EXPECT_TRUE(pixels.save(file));
        return LoadPicture(file);
    }
    // Left half `left`, right half `right`.
    static QImage halves(int w, int h, QRgb left, QRgb right)
    {
        QImage pixels = Solid(w, h, right);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w / 2; ++x)
                pixels.setPixel(x, y, left);
        return pixels;
    }
    QString save(const ComPtr<IBitmap> &prepared, const char *name)
    {
        const QString file = work.filePath(name);
        EXPECT_TRUE(prepared);
        if (prepared) {
            EXPECT_EQ(prepared->SaveFile(reinterpret_cast<LPCWSTR>(file.utf16()), BITMAP_FILE_PNG, 24, 0), S_OK);
        }
        return file;
    }
    static CImagesExportDlg::PrepareOptions options(int dpi = 96)
    {
        CImagesExportDlg::PrepareOptions o;
        o.dpi = dpi;
        o.final = true;
        return o;
    }
};

TEST_F(ExportPrepare, TheCroppedCopyWithItsResolutionLeavesTheInputAsItWas)
{
    const IBitmapPtr input = picture("in.png", halves(40, 20, qRgb(255, 0, 0), qRgb(0, 0, 255)));
    CImageCropScale crop;
    crop.x = 0.25; // the picture moves a quarter right: its left quarter is uncovered
    CImagesExportDlg::PrepareOptions o = options(150);
    o.fill = kGreen;
    const ComPtr<IBitmap> prepared =
        CImagesExportDlg::PrepareImage(document.get(), input.get(), nullptr, nullptr, crop, o);
    const PilRead read = ReadWithPil(save(prepared, "out.png"), {{5, 10}, {15, 10}, {25, 10}, {35, 10}});
    EXPECT_EQ(read.width, 40);
    EXPECT_EQ(read.height, 20);
    EXPECT_EQ(read.mode, "RGB");
    EXPECT_EQ(read.dpi, 150);
    ASSERT_EQ(read.pixels.size(), 4u);
    EXPECT_EQ(read.pixels[0], Bands({0, 255, 0}));
    EXPECT_EQ(read.pixels[1], Bands({255, 0, 0}));
    EXPECT_EQ(read.pixels[2], Bands({255, 0, 0}));
    EXPECT_EQ(read.pixels[3], Bands({0, 0, 255}));
    const PilRead before = ReadWithPil(save(input, "input.png"), {{5, 10}, {35, 10}});
    EXPECT_EQ(before.pixels[0], Bands({255, 0, 0}));
    EXPECT_EQ(before.pixels[1], Bands({0, 0, 255}));
    EXPECT_EQ(before.dpi, 96);
}

TEST_F(ExportPrepare, MasksTransparencyAndBackgroundsAsATable)
{
    const IBitmapPtr red = picture("red.png", Solid(20, 10, qRgb(255, 0, 0)));
    const IBitmapPtr blue = picture("blue.png", Solid(20, 10, qRgb(0, 0, 255)));
    // Left half fully transparent, right half partly (luma 100).
    const IBitmapPtr mask = picture("mask.png", halves(20, 10, qRgb(255, 255, 255), qRgb(100, 100, 100)));
    struct Case {
        const char *name;
        bool transparency;
        bool background;
        const char *mode;
        QJsonArray left;
        QJsonArray right;
    };
    const Case cases[] = {
        // The mask becomes the written alpha (255 - mask) over the picture on a white base.
        {"mask.png", false, false, "RGBA", Bands({255, 0, 0, 0}), Bands({255, 0, 0, 155})},
        // Masked-out areas flattened onto green; no mask left.
        {"green.png", true, false, "RGB", Bands({0, 255, 0}), Bands({155, 100, 0})},
        // A background takes the place of the transparency colour: the mask is set on the render.
        {"background.png", true, true, "RGBA", Bands({255, 0, 0, 0}), Bands({255, 0, 0, 155})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CImagesExportDlg::PrepareOptions o = options();
        o.transparencyUse = c.transparency;
        o.transparencyColour = kGreen;
        const ComPtr<IBitmap> prepared = CImagesExportDlg::PrepareImage(
            document.get(), red.get(), mask.get(), c.background ? blue.get() : nullptr, CImageCropScale(), o);
        const PilRead read = ReadWithPil(save(prepared, c.name), {{5, 5}, {15, 5}});
        EXPECT_EQ(read.mode, c.mode);
        EXPECT_EQ(read.width, 20);
        ASSERT_EQ(read.pixels.size(), 2u);
        EXPECT_EQ(read.pixels[0], c.left);
        EXPECT_EQ(read.pixels[1], c.right);
    }
}

TEST_F(ExportPrepare, ToSizeKeepsTheCentredRowsAndScalesOnlyWhenFinal)
{
    // Marker rows: black just outside the rows kept (166 and 834), red and blue the first and last kept.
    QImage pixels = Solid(1000, 1000, qRgb(255, 255, 255));
    const std::pair<int, QRgb> rows[] = {
        {166, qRgb(0, 0, 0)}, {167, qRgb(255, 0, 0)}, {833, qRgb(0, 0, 255)}, {834, qRgb(0, 0, 0)}};
    for (const auto &[row, colour] : rows)
        for (int x = 0; x < 1000; ++x)
            pixels.setPixel(x, row, colour);
    const IBitmapPtr input = picture("tall.png", pixels);
    CImagesExportDlg::PrepareOptions o = options(300);
    o.sameSize = false;
    o.sizeX = 300;
    o.sizeY = 200;
    o.final = false;
    const ComPtr<IBitmap> preview =
        CImagesExportDlg::PrepareImage(document.get(), input.get(), nullptr, nullptr, CImageCropScale(), o);
    const PilRead shown = ReadWithPil(save(preview, "preview.png"), {{500, 0}, {500, 666}});
    EXPECT_EQ(shown.width, 1000);
    EXPECT_EQ(shown.height, 667);
    EXPECT_EQ(shown.dpi, 300);
    ASSERT_EQ(shown.pixels.size(), 2u);
    EXPECT_EQ(shown.pixels[0], Bands({255, 0, 0}));
    EXPECT_EQ(shown.pixels[1], Bands({0, 0, 255}));

    o.final = true;
    const ComPtr<IBitmap> final =
        CImagesExportDlg::PrepareImage(document.get(), input.get(), nullptr, nullptr, CImageCropScale(), o);
    const PilRead written = ReadWithPil(save(final, "final.png"));
    EXPECT_EQ(written.width, 300);
    EXPECT_EQ(written.height, 200);
    EXPECT_EQ(written.dpi, 300);
}

TEST_F(ExportPrepare, NoPictureGivesNone)
{
    EXPECT_FALSE(
        CImagesExportDlg::PrepareImage(document.get(), nullptr, nullptr, nullptr, CImageCropScale(), options()));
}

// A picture whose writer answers S_FALSE, recording what it was asked.
class RefusingPicture : public CountedPicture {
public:
    HRESULT SetProgressEvents(LONG steps, intptr_t) override
    {
        progressSteps = steps;
        return S_OK;
    }
    HRESULT SaveFile(LPCWSTR, LONG type, LONG bits, LONG quality) override
    {
        calls.push_back({type, bits, quality});
        return S_FALSE;
    }
    std::vector<std::array<LONG, 3>> calls;
    LONG progressSteps = 0;
};

TEST_F(ExportPrepare, OnlySOkCountsAsWrittenAndOnlyJpegGetsFlagsTwo)
{
    CImagesExportDlg &dialog = open();
    const ComPtr<RefusingPicture> refusing(new RefusingPicture);
    const int types[] = {10, 75, 3, 4, 6, 1, 56};
    for (const int type : types)
        EXPECT_EQ(dialog.WriteImageFile(CString(work.filePath("x")), refusing.get(), type, 8), S_FALSE) << type;
    ASSERT_EQ(refusing->calls.size(), std::size(types));
    for (size_t i = 0; i < std::size(types); ++i)
        EXPECT_EQ(refusing->calls[i], (std::array<LONG, 3>{types[i], 8, types[i] == 10 ? 2 : 0}));
    EXPECT_EQ(refusing->progressSteps, 10);

    // A real picture is written, its progress ending the current-file bar at 100; no picture raises.
    const IBitmapPtr real = picture("real.png", Solid(300, 200, qRgb(9, 9, 9)));
    auto *bar = qobject_cast<QProgressBar *>(dialog.GetDlgItem(CImagesExportDlg::IDC_FILE_PROGRESS));
    ASSERT_TRUE(bar);
    EXPECT_EQ(dialog.WriteImageFile(CString(work.filePath("real.jpg")), real.get(), 10, 24), S_OK);
    EXPECT_EQ(bar->value(), 100);
    EXPECT_THROW(dialog.WriteImageFile(CString(work.filePath("none.jpg")), nullptr, 10, 24), _com_error);
}

} // namespace
