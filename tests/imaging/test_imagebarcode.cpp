// Barcodes read from photographs (IImageBarcode): symbols made by the zint CLI and composited by
// ImageMagick (barcode_fixtures.py; zbarimg reads the same files), turned, scaled, with low contrast
// and two to a picture; the reduced pass and the full-size pass; what reading leaves unchanged; and
// readers on several threads at once.
#include "picturetest.h"

#include "imaging/include/hvz/imagebarcode.h"
#include "imaging/src/barcodes/barcodereader.h"

#include <thread>
#include <vector>

namespace {

class ImageBarcode : public PictureTest {
public:
    // Writes the photographs of barcode_fixtures.py named.
    void makePhotographs(const QStringList &names)
    {
        QProcess maker;
        maker.start("/usr/bin/python3",
                    QStringList{QString(TEST_SOURCE_DIR) + "/barcode_fixtures.py", path("")} + names);
        ASSERT_TRUE(maker.waitForFinished(300000));
        ASSERT_EQ(maker.exitCode(), 0) << maker.readAllStandardError().constData();
    }

    // A photograph made by makePhotographs, loaded: its pixels stay those of its JPEG file.
    ComPtr<IBitmap> photograph(const char *name) const { return loaded(QString::fromLatin1(name) + ".jpg"); }

    // What GetBarcode reads, checking that it answers S_OK.
    static QString barcodeOf(IBitmap *bitmap)
    {
        ComPtr<IImageBarcode> reader;
        EXPECT_EQ(ComPtr<IBitmap>(bitmap).query(reader), S_OK);
        Bstr text;
        EXPECT_EQ(reader->GetBarcode(text.put()), S_OK);
        EXPECT_FALSE(text.isNull());
        return BstrToQString(text.get());
    }

    // Whether the pass on the grey copy within 2 MP finds a symbol by itself.
    static bool reducedPassFinds(IBitmap *bitmap)
    {
        const imaging::PictureState &state = stateOf(bitmap);
        return imaging::firstBarcode(imaging::greyCopy(state, imaging::kReducedBarcodePixels)).has_value();
    }
};

TEST_F(ImageBarcode, ReadsTheDataGivenFromPhotographs)
{
    struct Case {
        const char *file;
        const char *text;
        const char *otherText = nullptr; // a second symbol's, which may be read in its place
    };
    // EAN and UPC carry the check digit their symbology adds to the data given.
    const Case cases[] = {
        {"code128", "TS-4711"},
        {"qr-turned-90", "/%FClass 4A"},
        {"code39-turned-7", "F0042"},
        {"ean13-scaled", "5901234123457"},
        {"upca-turned-270", "036000291452"},
        {"itf", "12345678"},
        {"codabar-scaled", "A40156B"},
        {"datamatrix-low-contrast", "/%K00417"},
        {"code128-low-contrast", "Class 4A"},
        {"two-qr-and-code128", "FIRST-A", "SECOND-A"},
        // The same linear symbol twice once made the reader abort the program.
        {"two-code128-alike", "SAME-1"},
        {"none", ""},
    };
    QStringList names;
    for (const Case &c : cases)
        names << c.file;
    makePhotographs(names);
    for (const Case &c : cases) {
        ComPtr<IBitmap> bitmap = photograph(c.file);
        const QString text = barcodeOf(bitmap.get());
        if (c.otherText && text == QString::fromUtf8(c.otherText))
            continue;
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.file;
    }
}

TEST_F(ImageBarcode, ReducedPassFindsLargeSymbolsAndFullPassSmallOnes)
{
    struct Case {
        const char *file;
        bool reducedFinds;
        const char *text;
    };
    // 12 MP photographs: the reduction to 2 MP leaves a 2-pixel module less than one pixel.
    const Case cases[] = {
        {"passes-large-code128", true, "GROUP-7B"},
        {"passes-small-code128", false, "GROUP-7C"},
        {"passes-small-qr", false, "F0099"},
    };
    QStringList names;
    for (const Case &c : cases)
        names << c.file;
    makePhotographs(names);
    for (const Case &c : cases) {
        ComPtr<IBitmap> bitmap = photograph(c.file);
        EXPECT_EQ(reducedPassFinds(bitmap.get()), c.reducedFinds) << c.file;
        EXPECT_EQ(barcodeOf(bitmap.get()), QString::fromUtf8(c.text)) << c.file;
    }
}

TEST_F(ImageBarcode, ReducedPassOfJpegPhotographDecodesNoFullPixels)
{
    makePhotographs({"passes-large-code128"});
    ComPtr<IBitmap> bitmap = photograph("passes-large-code128");
    const imaging::Identity before = identityOf(bitmap.get());
    EXPECT_EQ(barcodeOf(bitmap.get()), "GROUP-7B");
    EXPECT_TRUE(stateOf(bitmap.get()).content().pixels.isNull()) << "the full pixels were decoded";
    EXPECT_EQ(identityOf(bitmap.get()), before);
}

TEST_F(ImageBarcode, ReadingLeavesPictureAndIdentityAsTheyWere)
{
    makePhotographs({"passes-large-code128", "passes-small-code128"});
    // Turned half round: the pixels are the picture's own, no longer its JPEG file's.
    for (const char *file : {"passes-large-code128", "passes-small-code128"}) {
        ComPtr<IBitmap> bitmap = photograph(file);
        ASSERT_EQ(bitmap->Rotate(0.5), S_OK);
        const QImage pixels = stateOf(bitmap.get()).picture().pixels.copy();
        const imaging::Identity before = identityOf(bitmap.get());
        EXPECT_FALSE(barcodeOf(bitmap.get()).isEmpty()) << file;
        EXPECT_EQ(identityOf(bitmap.get()), before) << file;
        EXPECT_TRUE(stateOf(bitmap.get()).picture().pixels == pixels) << file;
    }
}

TEST_F(ImageBarcode, EmptyPictureShowsNoBarcode)
{
    ComPtr<IBitmap> bitmap = newBitmap();
    EXPECT_EQ(barcodeOf(bitmap.get()), "");

    ComPtr<IImageBarcode> reader;
    ASSERT_EQ(bitmap.query(reader), S_OK);
    EXPECT_EQ(reader->GetBarcode(nullptr), E_POINTER);
}

TEST_F(ImageBarcode, ReadersOnSeveralThreadsShareNothing)
{
    // Copies of one JPEG picture share its undecoded file; each thread reads its own copy, one of
    // them the full-size pass.
    makePhotographs({"passes-large-code128", "passes-small-qr"});
    ComPtr<IBitmap> large = photograph("passes-large-code128");
    ComPtr<IBitmap> small = photograph("passes-small-qr");
    constexpr int kThreads = 4;
    std::vector<ComPtr<IBitmap>> copies;
    for (int i = 0; i < kThreads; ++i) {
        copies.push_back(newBitmap());
        ASSERT_EQ(copies.back()->CopyFrom(i == 0 ? small.get() : large.get()), S_OK);
    }
    std::vector<QString> texts(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { texts[size_t(i)] = barcodeOf(copies[size_t(i)].get()); });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(texts[0], "F0099");
    for (int i = 1; i < kThreads; ++i)
        EXPECT_EQ(texts[size_t(i)], "GROUP-7B");
}

} // namespace
