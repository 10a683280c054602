// The cutter's header page: its identity against Python's hashlib, its answers, its picture drawn
// into an sRGB bitmap (the batch text dark in the middle, white around it), a blank picture without
// the text item class, and the cutter owning one page at a time until the batch ends.
#include "print/cutter/zkrcutterheaderpage.h"

#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/comerror.h"
#include "platform/settings/profile.h"
#include "render/devices/renderbitmap.h"
#include "tests/foundation/python.h"
#include "tests/print/printtesting.h"

#include <QImage>
#include <QTemporaryDir>

namespace {

using hvzImage::THvzFrame;

// A page 5 wide and 3.5 high becomes 500 x 350 pixels, the numbers the drawing test relies on.
constexpr int kPixelsPerInch = 100;
// Darker than this is ink; the white the bitmap starts with is 255.
constexpr int kInk = 128;

class HeaderPageTest : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        // The pages build their pictures from the imaging classes, so these have to be registered
        // before a test makes a page.
        RegisterImagingClasses();
    }
    void TearDown() override
    {
        // Undoes HideInterface, which some tests call. TearDown also runs after a failed ASSERT,
        // so a hidden class cannot spill over into the next test.
        imaging::testing::ShowAllInterfaces();
        PrintTest::TearDown();
    }

    static LONG itemCount(const ComPtr<IImage> &picture)
    {
        ComPtr<IImageItems> items;
        EXPECT_EQ(picture.query(items), S_OK);
        // Starts at -1 so that a GetCount that leaves it alone cannot pass for the 0 items of a
        // blank picture.
        LONG count = -1;
        EXPECT_EQ(items->GetCount(&count), S_OK);
        return count;
    }
    // The picture drawn at kPixelsPerInch.
    static QImage draw(CPage &page)
    {
        const hvzImage::THvzSize size = page.GetPageSize();
        // Adding 0.5 before the cut to int rounds to the nearest pixel, so 499.9999 gives 500 and
        // not 499.
        const int width = int(size.w * kPixelsPerInch + 0.5);
        const int height = int(size.h * kPixelsPerInch + 0.5);
        const ComPtr<IImage> picture = page.GetComposition(2);
        const ComPtr<IBitmap> bitmap = RenderPageToDevice(nullptr, picture.get(), width, height);
        EXPECT_TRUE(bitmap);
        if (!bitmap)
            return {};
        // The folder goes away when draw returns. The image is read into memory before that, so
        // the result does not depend on the file.
        QTemporaryDir dir;
        const QString file = dir.filePath("header.png");
        EXPECT_EQ(bitmap->SaveFile(file.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);
        // One fixed format lets the tests compare pixels with qRgb values and whole images with
        // each other, whatever format the PNG loads as.
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }
    // The rectangle around the pixels with ink; empty when there are none.
    static QRect inked(const QImage &image)
    {
        // Grows by one pixel's rectangle at a time. QRect's edges are inclusive: ink from x = 200
        // to x = 299 gives left 200, right 299 and a width of 100.
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < kInk)
                    box |= QRect(x, y, 1, 1);
        return box;
    }
};

} // namespace

TEST_F(HeaderPageTest, ItsIdentityIsTheDigestOfThePrefixAndTheBatchNumber)
{
    // The hashed input is 18 bytes: 13 characters, a NUL and the batch number as a little-endian
    // 32-bit integer. 65530 would show a 16-bit signed conversion, and 0x12345678 differs in all
    // four bytes, so it shows a wrong byte order.
    const QByteArray reference = RunPython(QStringLiteral(R"(
import hashlib, struct, sys
for batch in (32767, 65530, 0x12345678):
    print(hashlib.md5(b"cutterheader/\0" + struct.pack("<i", batch)).hexdigest())
)"));
    const QList<QByteArray> expected = reference.trimmed().split('\n');
    ASSERT_EQ(expected.size(), 3);
    const int batches[] = {32767, 65530, 0x12345678};
    for (int i = 0; i < 3; ++i) {
        CZKRCutter::CHeaderPage page(batches[i], 5);
        const PageDigest digest = page.GetDigest();
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(digest.data()), int(digest.size())).toHex(), expected[i])
            << batches[i];
    }
}

TEST_F(HeaderPageTest, ItAnswersItsBatchFrameAndOnePictureForEveryMode)
{
    // 6.5 and 3.5 have exact binary forms, so the sizes can be compared with EXPECT_EQ. A width
    // such as 6.4f would come back as about 6.4000001.
    CZKRCutter::CHeaderPage page(32768, 6.5f);
    EXPECT_EQ(page.GetDescription(), CString("Cutter batch 32768"));
    const hvzImage::THvzSize size = page.GetPageSize();
    EXPECT_EQ(size.units, 3);
    EXPECT_EQ(size.w, 6.5);
    EXPECT_EQ(size.h, 3.5);
    EXPECT_EQ(size.rotation, 0);
    const ComPtr<IImage> picture = page.GetComposition(0);
    ASSERT_TRUE(picture);
    // Compares pointers: the modes must share one picture object, not get equal copies.
    EXPECT_EQ(page.GetComposition(1).get(), picture.get());
    EXPECT_EQ(page.GetComposition(2).get(), picture.get());
    CCutMarks vertical;
    vertical.Horizontal = false;
    EXPECT_EQ(page.GetCutMarks(), vertical);
    // Shows that the default marks differ from the vertical ones, without which the check above
    // would prove nothing.
    EXPECT_NE(page.GetCutMarks(), CCutMarks());
    EXPECT_EQ(page.GetPageTypes(), std::set<INT32>()) << "everything else keeps the page's defaults";

    // The design's size and its one text item: the batch text in "Courier New", framed in the middle.
    PageSize designSize;
    ASSERT_EQ(picture->GetSize(&designSize), S_OK);
    EXPECT_EQ(designSize.units, 3);
    EXPECT_EQ(designSize.width, 6.5);
    EXPECT_EQ(designSize.height, 3.5);
    ComPtr<IImageItems> items;
    ASSERT_EQ(picture.query(items), S_OK);
    ASSERT_EQ(itemCount(picture), 1);
    // The frame is given in fractions of the page: on this page a width of 0.2 is 1.3 of the 6.5,
    // centred at 0.5, 0.5.
    THvzFrame frame;
    ASSERT_EQ(items->GetItemFrame(Variant(int32_t(0)), &frame), S_OK);
    EXPECT_EQ(frame.units, 2);
    EXPECT_EQ(frame.cx, 0.5);
    EXPECT_EQ(frame.cy, 0.5);
    EXPECT_EQ(frame.w, 0.2);
    EXPECT_EQ(frame.h, 0.75);
    EXPECT_EQ(frame.rotation, 0);
    ComPtr<IImage> item;
    ASSERT_EQ(items->Item(Variant(u""), item.put()), S_OK) << "the item's key is empty";
    ComPtr<ITextItem> text;
    ASSERT_EQ(item.query(text), S_OK);
    BSTR content = nullptr;
    // The range 0 to -1 takes in the whole text, with the closing paragraph mark "\r". The string
    // belongs to the caller and is freed once it has been compared.
    ASSERT_EQ(text->GetText(0, -1, &content), S_OK);
    EXPECT_EQ(BstrToQString(content), QStringLiteral("Batch 32768\r"));
    SysFreeString(content);
    CharFormat96 format;
    // The mask goes in asking for every attribute and is tested again afterwards, before the face
    // name is relied on.
    format.mask = kCharFormatAll;
    ASSERT_EQ(text->GetCharFormat(0, -1, &format), S_OK);
    ASSERT_TRUE(format.mask & CharFormat96::MaskFace);
    EXPECT_EQ(QString::fromUtf16(format.face), QStringLiteral("Courier New"));
}

TEST_F(HeaderPageTest, DrawnItShowsTheBatchTextInTheMiddleOnWhite)
{
    CZKRCutter::CHeaderPage page(32768, 5);
    const QImage image = draw(page);
    ASSERT_EQ(image.size(), QSize(500, 350));
    const QRect box = inked(image);
    ASSERT_FALSE(box.isEmpty()) << "the batch text is drawn";
    // Centred on the page, well inside it: the text's frame is a fifth of the width wide.
    EXPECT_NEAR(box.center().x(), 250, 15);
    // The vertical tolerance is wider than the horizontal one, as the frame is three quarters of
    // the page high and leaves the text more room to sit off centre.
    EXPECT_NEAR(box.center().y(), 175, 60);
    EXPECT_GT(box.left(), 100);
    EXPECT_LT(box.right(), 400);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(499, 349), qRgb(255, 255, 255));

    // Another batch number draws other text in the same place.
    CZKRCutter::CHeaderPage other(40001, 5);
    const QImage otherImage = draw(other);
    EXPECT_NE(otherImage, image);
    EXPECT_NEAR(inked(otherImage).center().x(), 250, 15);
}

TEST_F(HeaderPageTest, WithoutTheTextItemClassThePictureStaysBlank)
{
    // Hidden before the page exists, so it takes effect whether the picture is built in the
    // constructor or on the first request.
    imaging::testing::HideInterface(CLSID_TextItem, IID_ITextItem);
    CZKRCutter::CHeaderPage page(32768, 5);
    ASSERT_TRUE(page.GetComposition(2));
    EXPECT_EQ(itemCount(page.GetComposition(2)), 0);
    EXPECT_TRUE(inked(draw(page)).isEmpty());
}

TEST_F(HeaderPageTest, TheCutterKeepsOnePageForItsBatchUntilTheBatchEnds)
{
    // Declared before the cutter, so the folder outlives the cutter whose settings point to it.
    QTemporaryDir dir;
    WriteProfileString(u"Print\\Cutter\\ZKR", u"Header Width", u"4.25");
    CZKRCutter cutter;
    CZKRCutter::Settings settings = cutter.GetSettings();
    settings.path = dir.path();
    settings.batchNext = 33000;
    cutter.SetSettings(settings);
    ASSERT_TRUE(cutter.BeginBatch(0, true));
    // Counted after BeginBatch, so that what the cutter itself set up does not enter the
    // comparison.
    const long before = imaging::testing::LiveObjects();

    CPage *first = cutter.CreateHeaderPage(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetDescription(), CString("Cutter batch 33000"));
    EXPECT_EQ(first->GetPageSize().w, 4.25) << "a width of 0 takes \"Header Width\"";
    const long withOne = imaging::testing::LiveObjects();
    EXPECT_GT(withOne, before);

    // The cutter owns the pages it hands out. This call frees the first one, so `first` must not
    // be used from here on, and `second` ends the same way with EndBatch.
    CPage *second = cutter.CreateHeaderPage(7);
    EXPECT_EQ(second->GetPageSize().w, 7);
    EXPECT_EQ(imaging::testing::LiveObjects(), withOne) << "the previous page and its picture are gone";

    EXPECT_TRUE(cutter.EndBatch(true));
    EXPECT_EQ(imaging::testing::LiveObjects(), before) << "the batch's end frees its header page";
}

TEST_F(HeaderPageTest, AFailureOfTheImageDocumentReachesTheCallerAndKeepsThePreviousPage)
{
    CZKRCutter cutter;
    ASSERT_TRUE(cutter.BeginBatch(0, true));
    CPage *previous = cutter.CreateHeaderPage(5);
    ASSERT_TRUE(previous);
    // Hidden after the first page is made, so just the second CreateHeaderPage fails. The old page
    // may be let go only once the new one is complete; otherwise `previous` would dangle below.
    imaging::testing::HideInterface(CLSID_ImageDocument, IID_IImageItems);
    try {
        cutter.CreateHeaderPage(5);
        ADD_FAILURE() << "no error raised";
    } catch (const _com_error &error) {
        EXPECT_EQ(error.Error(), E_NOINTERFACE);
    }
    EXPECT_EQ(previous->GetDescription(), CString("Cutter batch 32767")) << "the previous page is still there";
}
