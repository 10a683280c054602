/*
 * Exercises the document's helpers for pictures, heights and sort keys. Pictures are copied to fit
 * a byte budget, written to a stream by way of a temporary file and loaded back; results are
 * compared as PNG bytes with the same operation done directly on the imaging component, and
 * written files are also read by Python. Height tests cover the parsing of text and the reading of
 * a single letter from two marks supplied by the store. Sort key tests check both the exact text
 * and the order it produces.
 */
#include "document/documentruntime.h"

#include "controls/options/options.h"
#include "foundation/files/bytestreams.h"
#include "imaging/include/hvz/bitmapstream.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"
#include "storetest.h"
#include "tests/model/images/countedpicture.h"
#include "tests/foundation/python.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace {

// ---- Pictures ----

// Runs each test with a private temporary folder and the resize option as it was.
class RuntimePictures : public ::testing::Test {
protected:
    // The imaging classes must be registered before newPicture asks COM for one; once for the
    // suite is enough.
    static void SetUpTestSuite() { RegisterImagingClasses(); }
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_oldTemp = qgetenv("TMPDIR");
        // Sends temporary files to a folder of the test's own, so that anything left behind shows
        // up in temporaryFiles().
        qputenv("TMPDIR", m_temp.path().toUtf8());
        m_oldResize = GetOptions().ResizeDraftOnly;
    }
    void TearDown() override
    {
        // The environment and the options belong to the whole process, so both are put back for
        // the tests that follow.
        qputenv("TMPDIR", m_oldTemp);
        GetOptions().ResizeDraftOnly = m_oldResize;
    }

    // Hidden and system entries are included so that no leftover escapes the check.
    QStringList temporaryFiles() const
    {
        return QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    static IBitmapPtr newPicture()
    {
        IBitmapPtr picture;
        EXPECT_EQ(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                   reinterpret_cast<void **>(picture.put())),
                  S_OK);
        return picture;
    }

    // A width x height picture of colour ramps, a checker and noise: Resize and Resample differ on
    // it, and its files do not compress much.
    static IBitmapPtr pattern(int width, int height)
    {
        // The noise comes from a generator with a fixed seed whose product wraps at 32 bits, so a
        // given size yields the same picture on each run. seed >> 26 leaves 0 to 63, and with the
        // checker's 192 the blue value peaks at exactly 255.
        QImage image(width, height, QImage::Format_RGB888);
        uint32_t seed = 1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                seed = seed * 1664525 + 1013904223;
                image.setPixel(x, y,
                               qRgb(x * 255 / width, y * 255 / height, ((x / 3 + y / 3) % 2) * 192 + (seed >> 26)));
            }
        // The image passes to the component as an in-memory BMP, which loses nothing.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        IBitmapPtr picture = newPicture();
        ComPtr<IBitmapStream> loader;
        EXPECT_EQ(picture.query(loader), S_OK);
        EXPECT_EQ(loader->LoadFromStream(MakeCom<CBytes_IStream>(&bytes).get(), 0), S_OK);
        return picture;
    }

    static std::pair<LONG, LONG> sizeOf(IBitmap *picture)
    {
        // Starting from -1 makes a getter that leaves its argument untouched visible in the
        // comparison.
        LONG width = -1, height = -1;
        EXPECT_EQ(picture->GetWidth(&width), S_OK);
        EXPECT_EQ(picture->GetHeight(&height), S_OK);
        return {width, height};
    }

    // The picture as PNG bytes (quickly compressed): equal pictures give equal bytes.
    static QByteArray pngOf(IBitmap *picture)
    {
        QByteArray bytes;
        EXPECT_EQ(picture->SaveToStream(MakeCom<CBytes_IStream>(&bytes).get(), BITMAP_FILE_PNG, 0, 1), S_OK);
        return bytes;
    }

    // A copy of the picture scaled by the component directly.
    static IBitmapPtr scaledCopy(IBitmap *source, LONG width, LONG height, LONG bits, bool resize)
    {
        // Both scalings change the picture they are called on, so they are applied to a copy and
        // the source stays usable for comparison.
        IBitmapPtr copy = newPicture();
        EXPECT_EQ(copy->CopyFrom(source), S_OK);
        EXPECT_EQ(resize ? copy->Resize(width, height, bits) : copy->Resample(width, height, bits), S_OK);
        return copy;
    }

    QTemporaryDir m_temp;
    QByteArray m_oldTemp;
    bool m_oldResize = false;
};

// The budget is in bytes, 3 per pixel for colour and 1 for grey, and both sides shrink by the
// square root of budget over size. 1000 x 1000 in colour takes 3000000 bytes: a budget of 750000
// gives a factor of 1/2 and 500 x 500, and 1000000 gives 0.577 and 577 x 577. For 101 x 100 at a
// quarter the sides would be 50.5 and 50, and the longer one is rounded up. A size equal to the
// budget fits, and a budget of 0 sets no limit.
TEST_F(RuntimePictures, CopiesToABudget)
{
    struct Case {
        const char *what;
        int width, height;
        UINT32 budget;
        bool grey, force;
        LONG newWidth, newHeight; // 0: the source itself comes back
    } cases[] = {
        {"a quarter of the colour bytes halves both sides", 1000, 1000, 750000, false, false, 500, 500},
        {"a third of the colour bytes", 1000, 1000, 1000000, false, false, 577, 577},
        {"the tie rule keeps a wide picture wide", 101, 100, 7575, false, false, 51, 50},
        {"the tie rule keeps a tall picture tall", 100, 101, 7575, false, false, 50, 51},
        {"a grey quarter", 100, 80, 2000, true, false, 50, 40},
        {"a picture within its budget is the source", 1000, 1000, 3000000, false, false, 0, 0},
        {"no budget is the source", 300, 200, 0, false, false, 0, 0},
        {"a grey picture within its budget", 100, 80, 8000, true, false, 0, 0},
        {"a forced copy within the budget is unscaled", 300, 200, 180000, false, true, 300, 200},
        {"a forced copy without budget", 300, 200, 0, false, true, 300, 200},
        {"a forced copy that shrinks", 1000, 1000, 750000, false, true, 500, 500},
    };
    // The two scalings differ on the pattern, so the comparisons below tell which one ran.
    const IBitmapPtr sample = pattern(1000, 1000);
    ASSERT_NE(pngOf(scaledCopy(sample.get(), 577, 577, 24, true).get()),
              pngOf(scaledCopy(sample.get(), 577, 577, 24, false).get()));
    // Keeping one source per size saves rebuilding it, and it also means that a change made by an
    // earlier case would show in a later one.
    std::map<std::pair<int, int>, std::pair<IBitmapPtr, QByteArray>> sources; // by size, with their bytes
    for (bool resize : {false, true}) {
        GetOptions().ResizeDraftOnly = resize;
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (resize ? ", Resize" : ", Resample"));
            // The subscript operator creates an empty entry the first time a size is used, which
            // the null check then fills.
            auto &[source, before] = sources[{c.width, c.height}];
            if (!source) {
                source = pattern(c.width, c.height);
                before = pngOf(source.get());
            }
            const IBitmapPtr copy = c.grey ? MakeGreyBitmapCopy(source, c.budget, c.force)
                                           : MakeColourBitmapCopy(source, c.budget, c.force);
            ASSERT_TRUE(copy);
            EXPECT_EQ(pngOf(source.get()), before); // the source is never changed
            if (c.newWidth == 0) {
                // The pointers must be equal: without force, a picture that fits is handed back
                // and not copied.
                EXPECT_EQ(copy.get(), source.get());
                continue;
            }
            EXPECT_NE(copy.get(), source.get());
            EXPECT_EQ(sizeOf(copy.get()), std::make_pair(c.newWidth, c.newHeight));
            // An unscaled forced copy is compared with the source itself. Passing it through a
            // scaling step first could change its pixels.
            const bool scaled = c.newWidth != c.width;
            const IBitmapPtr expected =
                scaled ? scaledCopy(source.get(), c.newWidth, c.newHeight, c.grey ? 8 : 24, resize) : source;
            EXPECT_EQ(pngOf(copy.get()), pngOf(expected.get()));
        }
    }
}

TEST_F(RuntimePictures, FailuresGiveNoPictureAndReleaseTheSource)
{
    // 40000 x 40000 colour pixels take 4.8 GB, more than any 32-bit budget: the picture must be
    // reduced, not taken for one that fits (its bytes counted in 32 bits would be 505 MB). This
    // one cannot be copied, so the answer is no picture.
    {
        // The only reference is moved into the call, so alive drops to 0 only if the function
        // releases the picture on its failure path too.
        IBitmapPtr huge = MakeCom<CountedPicture>(40000, 40000);
        EXPECT_FALSE(MakeColourBitmapCopy(std::move(huge), 4000000000u, false));
    }
    EXPECT_EQ(CountedPicture::alive, 0);

    EXPECT_FALSE(MakeColourBitmapCopy(nullptr, 1000, true));
    // The size is no obstacle here, and there is no budget; the forced copy is what fails.
    EXPECT_FALSE(MakeColourBitmapCopy(MakeCom<CountedPicture>(10, 10), 0, true)); // not the component's
    // An empty picture has nothing to reduce: itself, or no copy when one is forced.
    const IBitmapPtr empty = newPicture();
    EXPECT_EQ(MakeColourBitmapCopy(empty, 1000, false).get(), empty.get());
    EXPECT_FALSE(MakeColourBitmapCopy(empty, 1000, true));
    EXPECT_EQ(CountedPicture::alive, 0);
}

// Takes at most `limit` bytes per write; with limit 0 every write fails.
class ShortStream : public CBytes_IStream {
public:
    // A short write returns the base class's result and reports fewer bytes in pcbWritten. A
    // caller that looks only at the result code would miss the loss, so this stream shows whether
    // the count is compared.
    explicit ShortStream(ULONG limit) : m_limit(limit) {}
    HRESULT Write(const void *pv, ULONG cb, ULONG *pcbWritten) override
    {
        if (m_limit == 0)
            return STG_E_MEDIUMFULL;
        return CBytes_IStream::Write(pv, std::min(cb, m_limit), pcbWritten);
    }

private:
    ULONG m_limit;
};

// A quality of 0 selects PNG and 80 selects JPEG, unless the picture has a mask colour. JPEG
// cannot hold transparency, so a masked picture is written as PNG and read back as RGBA.
TEST_F(RuntimePictures, WritesThroughATemporaryFileAndLoadsBack)
{
    struct Case {
        const char *what;
        int quality;
        bool masked;
        const char *format, *mode;
    } cases[] = {
        {"quality 0 is PNG", 0, false, "PNG", "RGB"},
        {"a quality is JPEG", 80, false, "JPEG", "RGB"},
        {"a mask keeps PNG", 80, true, "PNG", "RGBA"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const IBitmapPtr picture = pattern(1000, 400); // files of more than one 64 KB chunk
        ASSERT_EQ(c.masked ? picture->SetMaskColor(0x000000) : S_OK, S_OK);
        QByteArray bytes;
        ASSERT_TRUE(WriteBitmapThroughTempFile(picture.get(), MakeCom<CBytes_IStream>(&bytes).get(), c.quality));
        // Confirms that the file is larger than one chunk, so the copy from file to stream had to
        // loop.
        EXPECT_GT(bytes.size(), 65536);
        // The temporary file must be gone by the time the call returns, not just at the end of the
        // program.
        EXPECT_EQ(temporaryFiles(), QStringList());

        // Reading the bytes with a separate library keeps an error shared by the component's
        // writer and reader from going unseen.
        const QByteArray pil = RunPython(QStringLiteral("import io, sys\n"
                                                        "from PIL import Image\n"
                                                        "im = Image.open(io.BytesIO(sys.stdin.buffer.read()))\n"
                                                        "im.load()\n"
                                                        "print(im.format, im.mode, im.size[0], im.size[1])\n"),
                                         bytes);
        EXPECT_EQ(pil.trimmed(), QByteArray(c.format) + " " + c.mode + " 1000 400");

        const IBitmapPtr loaded = LoadBitmapFromBlob(MakeCom<CBytes_IStream>(&bytes).get());
        ASSERT_TRUE(loaded);
        EXPECT_EQ(sizeOf(loaded.get()), std::make_pair(LONG(1000), LONG(400)));
        // JPEG changes pixel values, so for that format only the size is compared.
        if (QByteArray(c.format) == "PNG") {
            EXPECT_EQ(pngOf(loaded.get()), pngOf(picture.get())); // lossless
        }
    }
}

// The failures come at different stages: before there is anything to save, while saving to the
// file, and while copying the file to the stream. After each of them the temporary file must have
// been removed. The last stream takes at most 1000 bytes per write, and a partial write counts as
// failure.
TEST_F(RuntimePictures, AFailedWriteAnswersFalseAndLeavesNoFile)
{
    const IBitmapPtr picture = pattern(1000, 200);
    QByteArray bytes;
    struct Case {
        const char *what;
        std::function<bool()> write;
    } cases[] = {
        {"no picture", [&] { return WriteBitmapThroughTempFile(nullptr, MakeCom<CBytes_IStream>(&bytes).get(), 0); }},
        {"an empty picture does not save",
         [&] { return WriteBitmapThroughTempFile(newPicture().get(), MakeCom<CBytes_IStream>(&bytes).get(), 0); }},
        {"a quality JPEG has no level for",
         [&] { return WriteBitmapThroughTempFile(picture.get(), MakeCom<CBytes_IStream>(&bytes).get(), 100); }},
        {"a stream that fails",
         [&] { return WriteBitmapThroughTempFile(picture.get(), MakeCom<ShortStream>(0).get(), 0); }},
        {"a stream that takes part",
         [&] { return WriteBitmapThroughTempFile(picture.get(), MakeCom<ShortStream>(1000).get(), 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.write());
        EXPECT_EQ(temporaryFiles(), QStringList());
    }

    // A temporary "folder" that is a file names no folder: the system's temporary folder serves.
    QFile notAFolder(m_temp.filePath(QStringLiteral("file")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    // Set only after the loop, because the cases above list the folder that TMPDIR named until
    // now. TearDown restores the variable.
    qputenv("TMPDIR", QFile::encodeName(notAFolder.fileName()));
    EXPECT_TRUE(WriteBitmapThroughTempFile(picture.get(), MakeCom<CBytes_IStream>(&bytes).get(), 0));
}

TEST_F(RuntimePictures, BlobsWithoutAPictureLoadNothing)
{
    QByteArray empty;
    EXPECT_FALSE(LoadBitmapFromBlob(MakeCom<CBytes_IStream>(&empty).get()));
    QByteArray garbage("not a picture file at all");
    EXPECT_FALSE(LoadBitmapFromBlob(MakeCom<CBytes_IStream>(&garbage).get()));

    // Only the bytes from the stream's position count.
    QByteArray png;
    // The stream holds a valid picture, so the failure to load below can come only from its
    // position at the end.
    ASSERT_TRUE(WriteBitmapThroughTempFile(pattern(20, 10).get(), MakeCom<CBytes_IStream>(&png).get(), 0));
    const ComPtr<CBytes_IStream> atEnd = MakeCom<CBytes_IStream>(&png);
    LARGE_INTEGER end{};
    end.QuadPart = png.size();
    ASSERT_EQ(atEnd->Seek(end, STREAM_SEEK_SET, nullptr), S_OK);
    EXPECT_FALSE(LoadBitmapFromBlob(atEnd.get()));
    EXPECT_FALSE(LoadBitmapFromBlob(nullptr));
}

// ---- Heights ----

TEST(ParseHeightText, FeetAndInchesOrTheLeadingNumber)
{
    // Feet and inches become whole centimetres, cut off and not rounded: 5'6" is 66 inches, 167.64
    // cm, so 167, and 6'0" is 182.88, so 182. A hyphen works like the foot mark, inches may be
    // left out, and text in front is skipped. Without either mark the leading number is taken as
    // it stands, so "5 ft" gives 5. Text without a number gives 0, and numbers too large are held
    // at 2147483647, with or without the mark.
    struct Case {
        const char *text;
        int height;
    } cases[] = {
        {"5'6\"", 167},
        {"5-6", 167},
        {"5'", 152},
        {"5' 6\"", 167},
        {"5''6", 167},
        {"about 5'6\" tall", 167},
        {"170", 170},
        {" 170 cm", 170},
        {"5 ft", 5},
        {"tall", 0},
        {"", 0},
        {"6'0\"", 182},
        {"99999999999", 2147483647},
        {"99999999999'", 2147483647},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHeightText(c.text), c.height);
    }
}

class HeightStore : public TestStoreBase {
public:
    using TestStoreBase::TestStoreBase;
    HeightIndicators GetHeightIndicators() override { return marks; }
    // Static, because the document creates the store through the factory; the test can set the
    // marks without having the store object.
    static inline HeightIndicators marks;
};

// One letter is placed on the straight line through the two marks. With A at 100 and K at 150, ten
// letters span 50, so F, five letters on, gives 125, and P lies beyond the second mark at 175.
// With D at 150, B gives 116.67, cut to 116. The character 0 stands 17 places before A, giving
// -183.33, cut toward zero to -183. Equal letters would divide by zero, so they give 0, as do
// equal heights or a mark that reads as 0. If a mark is missing or has no height, the text is
// parsed as a plain height.
TEST(GetHeightFromText, OneLetterIsReadOffTheTwoMarks)
{
    ScopedStoreKinds kinds(factoryOf<HeightStore>());
    CTheDocument document(2);
    struct Case {
        const char *what;
        HeightIndicators marks;
        const char16_t *text;
        int height;
    } cases[] = {
        {"between the marks", {u'A', "100", u'K', "150"}, u"F", 125},
        {"at the first mark", {u'A', "100", u'K', "150"}, u"A", 100},
        {"beyond the second mark", {u'A', "100", u'K', "150"}, u"P", 175},
        {"a longer text is parsed", {u'A', "100", u'K', "150"}, u"5'6\"", 167},
        {"empty", {u'A', "100", u'K', "150"}, u"", 0},
        {"truncated toward zero", {u'A', "100", u'D', "150"}, u"B", 116},
        {"below the first mark, toward zero", {u'A', "100", u'D', "150"}, u"0", -183},
        {"marks in feet", {u'A', "5'", u'K', "6'"}, u"F", 167},
        {"equal letters", {u'A', "100", u'A', "150"}, u"F", 0},
        {"equal heights", {u'A', "150", u'K', "150"}, u"F", 0},
        {"a mark that reads as 0", {u'A', "tall", u'K', "150"}, u"F", 0},
        {"marks unset", {}, u"7", 7},
        {"a mark without height", {u'A', "100", u'K', ""}, u"7", 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set just before the call: one document serves all the cases, so the marks must be read
        // anew on each call.
        HeightStore::marks = c.marks;
        EXPECT_EQ(document.GetHeightFromText(c.text), c.height);
    }
}

// ---- Sort keys ----

TEST(MakeLeadingNumberSortKey, NumberPartThenTheTexts)
{
    // The key starts with the leading number, right-aligned to ten characters, followed by the
    // three texts separated by slashes. "12b" gets eight spaces before 12. Ten characters are just
    // enough for 2147483647; one more is out of range and gives 0. Text without a leading number
    // starts with "?", and an empty text with "_".
    struct Case {
        const char *a, *key;
    } cases[] = {
        {"12b", "        12/12b/x/7"},
        {"", "_//x/7"},
        {"Class 3", "?/Class 3/x/7"},
        {"99999999999 pupils", "         0/99999999999 pupils/x/7"},
        {"007", "         7/007/x/7"},
        {"2147483647", "2147483647/2147483647/x/7"},
        {"2147483648", "         0/2147483648/x/7"},
        {"\u0663 pupils", "?/\u0663 pupils/x/7"}, // only ASCII digits make a number
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a);
        EXPECT_EQ(MakeLeadingNumberSortKey(c.a, "x", "7"), c.key);
    }

    // Plain text comparison has to give numeric order. The padding puts 2 before 10, because a
    // space sorts before "1" at the same position. Digits and spaces sort before "?", and "?"
    // before "_", so texts without a number follow the numbers and empty ones come last.
    std::vector<CString> keys;
    for (const char *text : {"", "abc", "10", "2", "1b"})
        keys.push_back(MakeLeadingNumberSortKey(text, "", ""));
    std::sort(keys.begin(), keys.end(), [](const CString &a, const CString &b) { return a.Compare(b) < 0; });
    std::vector<CString> expected;
    for (const char *text : {"1b", "2", "10", "abc", ""})
        expected.push_back(MakeLeadingNumberSortKey(text, "", ""));
    EXPECT_EQ(keys, expected);
}

} // namespace
