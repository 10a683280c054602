// The images of the job file store in the file: the two image storages, "@List" and the per-image
// storages with their picture streams as independent readers see them (olefile, the HVZP reader,
// PIL), picture sizes within their budgets, pictures read on demand, hand-made files, element
// names of unusual keys, where image files are found, and what a close or a kill leaves.
#include "tests/filestore/imagestest.h"

#include "bench/jobgenerator.h"
#include "filestore/filestore.h"
#include "filestore/images/imagefiles.h"
#include "foundation/graphics/bitmapobject.h"
#include "foundation/text/pathtexts.h"
#include "imaging/include/hvz/testing.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>
#include <map>
#include <set>

namespace {

using namespace gqvtest;

// Runs the job file tool on the file on disk and parses its answer, so a caller that wants to see
// its latest changes has to save first. Output that is not valid JSON becomes an empty object, and
// later lookups then yield zeros and empty objects that fail the caller's expectations instead of
// crashing.
const QJsonObject imagesOf(const CString &file)
{
    return QJsonDocument::fromJson(RunJobFileTool({QStringLiteral("images"), file.qstring()})).object();
}

// The size of the picture of one stream in the listing, as PIL decodes its pixels (or the file
// bytes it keeps); the record's head must say the same.
std::pair<int, int> pictureSize(const QJsonObject &stream)
{
    // An absent picture or record ends as an empty object here, so the size comes out as {0, 0}
    // and does not match a real expectation.
    const QJsonObject record = stream["picture"]["records"][0].toObject();
    // The decoded pixels are preferred; "src" is consulted when the record has no "pixl" entry.
    const QJsonArray size = (record.contains("pixl") ? record["pixl"] : record["src"])["size"].toArray();
    const std::pair<int, int> decoded{size[0].toInt(), size[1].toInt()};
    EXPECT_EQ(decoded, (std::pair<int, int>{record["head"]["width"].toInt(), record["head"]["height"].toInt()}));
    return decoded;
}

std::pair<int, int> sizeOf(IBitmap *picture)
{
    // Both start at zero, so a getter that fails without writing its result shows up as a zero
    // size rather than as a random number.
    LONG width = 0, height = 0;
    picture->GetWidth(&width);
    picture->GetHeight(&height);
    return {int(width), int(height)};
}

// An empty subclass of the shared fixture, which gives these tests a suite name of their own.
class Images : public ImagesTest {};

// Each row makes a job in its own file, inserts one picture and compares the stored sizes twice:
// as the tool decodes them from the saved file, and as the store loads them back. The expected
// sizes follow from three bytes a pixel and a scale common to both sides. For 30000 bytes and 300
// x 200 the scale is sqrt(10000 / 60000), about 0.408, which gives 122.5 x 81.6, cut down to 122 x
// 81 (29646 bytes).
TEST_F(Images, PicturesAreStoredWithinTheirBudgetsAsIndependentReadersSee)
{
    struct Case {
        const char *what;
        // A budget in bytes for the draft's pixels, whereas finalKB counts in units of 1024 bytes.
        LONG draftSize;
        // Zero skips the properties step, and the final picture then keeps the source size. With
        // 60 the budget is 61440 bytes, or 20480 pixels, and 300 x 200 shrinks to 175 x 116 (60900
        // bytes).
        UINT32 finalKB;
        // Decides the storage that is checked: -1 goes to "@Images-Group", -2 to
        // "@Images-Individual".
        int kind;
        std::pair<int, int> source;
        // In these rows, 1 leaves out the final stream and 2 keeps the draft at the source size,
        // even though 300 x 200 takes 180000 bytes against a budget of 30000.
        UINT32 flags;
        std::pair<int, int> draft;
        std::pair<int, int> final; // {0, 0}: no final stream
    };
    // In the last row, 7575 bytes allow 2525 pixels, a quarter of 101 x 100, so the sides halve to
    // 50.5 x 50. Cutting that down would give a square, so the expected width is 51, although 51 x
    // 50 takes 7650 bytes, slightly over the budget. The group image needs 16200 bytes, fits, and
    // is not enlarged.
    const Case cases[] = {
        {"final at the source size", 30000, 0, -2, {300, 200}, 0, {122, 81}, {300, 200}},
        {"final within its budget", 30720, 60, -2, {300, 200}, 0, {123, 82}, {175, 116}},
        {"kept as a file: draft only", 30000, 0, -2, {300, 200}, 1, {122, 81}, {0, 0}},
        {"unreduced draft", 30000, 0, -2, {300, 200}, 2, {300, 200}, {300, 200}},
        {"a group image", 30000, 0, -1, {90, 60}, 0, {90, 60}, {90, 60}},
        {"never square from a non-square source", 7575, 0, -2, {101, 100}, 0, {51, 50}, {101, 100}},
    };
    int round = 0;
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        const CString file = path(("budget" + std::to_string(++round) + ".gqv").c_str());
        JobParameters params;
        params[CString("DraftSize")] = Variant(int32_t(row.draftSize));
        ASSERT_TRUE(store().CloseJob());
        // Flag 2: a new job without the final size the previous row gave.
        ASSERT_TRUE(store().CreateJob(file, 2, params, false));
        if (row.finalKB) {
            host.propertiesOk = true;
            // The draft size passes through this step in whole units of 1024 bytes, which is why
            // the row uses 30720 (exactly 30). A value of 30000 would be cut to 29, that is 29696
            // bytes, and change the expected draft.
            host.editedSizes = {row.finalKB, UINT32(row.draftSize / 1024)};
            store().ShowJobProperties(nullptr);
        }
        const CString id = store().InsertImage(
            row.kind, -1, ImageSource(MakePicture(row.source.first, row.source.second).get()), row.flags, {});
        ASSERT_TRUE(store().SaveJob());

        const QJsonObject images = imagesOf(file);
        const char *storage = row.kind == -1 ? "@Images-Group" : "@Images-Individual";
        const QJsonObject list = images[storage]["list"].toObject();
        EXPECT_EQ(list["store_word"].toInt(), 0x0100);
        EXPECT_EQ(list["schema"].toInt(), 0x0100);
        EXPECT_EQ(list["count"].toInt(), 1);
        // The storage of an image is named by its id with a "-" in front, which holds for ids that
        // are valid element names as they stand.
        const QJsonObject streams = images[storage]["images"][(CString("-") + id).qstring()].toObject();
        ASSERT_FALSE(streams.isEmpty());
        const QJsonObject draft = streams["@Bitmap-Draft"].toObject();
        EXPECT_TRUE(draft["signature_ok"].toBool());
        EXPECT_EQ(draft["version"].toInt(), 0x0100);
        EXPECT_EQ(pictureSize(draft), row.draft);
        // A zero expected width means that the stream must be absent altogether, not merely empty.
        if (row.final.first == 0) {
            EXPECT_FALSE(streams.contains("@Bitmap-Final"));
        } else {
            EXPECT_EQ(pictureSize(streams["@Bitmap-Final"].toObject()), row.final);
            EXPECT_EQ(sizeOf(store().LoadImagePicture(id, true).get()), row.final);
        }
        EXPECT_EQ(sizeOf(store().LoadImagePicture(id, false).get()), row.draft);
    }
}

// Checks that file names, flags and image kinds survive a close and reopen, and that damage to one
// image's picture surfaces when that picture is loaded, not before.
TEST_F(Images, AJobReopensWithItsListsAndReadsPicturesOnDemand)
{
    const CString a = add("A"), b = add("B", -2, false), g = add("G", -1);
    // GetImage hands out a reference into the store's list, so assigning to it changes the record
    // that SaveJob writes.
    store().GetImagesList(-2).GetImage(a).file = CString("IMG_0001.JPG");
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());

    // Damaged picture streams do not stop the job from opening: pictures are read when asked for.
    RunJobFileTool({QStringLiteral("patch"), path("images.gqv").qstring(),
                    QStringLiteral("@Images-Individual/-%1/@Bitmap-Draft").arg(a.qstring()), QStringLiteral("0"),
                    QStringLiteral("58")});
    // Succeeds although the first byte of A's draft has been overwritten, because opening reads
    // the lists and not the picture streams.
    ASSERT_TRUE(store().OpenJob(path("images.gqv"), 0));
    EXPECT_EQ(store().GetImagesList(-2).GetCount(0), 2);
    EXPECT_EQ(store().GetImagesList(-2).GetImage(a).file, CString("IMG_0001.JPG"));
    // B was added with false as the last argument, and the flag this sets has to come back from
    // the file.
    EXPECT_EQ(store().GetImagesList(-2).GetImage(b).flags & 1, 1u);
    EXPECT_EQ(store().GetImageType(g), -1);
    EXPECT_FALSE(store().IsModified());
    // The group image's own stream was not patched, so it still loads at its 12 x 8 pixels.
    EXPECT_EQ(sizeOf(store().LoadImagePicture(g, false).get()), (std::pair<int, int>{12, 8}));
    try {
        store().LoadImagePicture(a, false);
        // Reached when the load returns normally, which would mean that the overwritten signature
        // byte went unnoticed.
        ADD_FAILURE() << "a bad signature was read";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_FAIL);
    }
}

// Patches the header of a saved final picture in place, reopens the job and looks at how loading
// ends. Offset 5 holds the byte after the signature, and the two bytes behind it are the version,
// low byte first: "00ff01" is a zero byte and then 0x01FF.
TEST_F(Images, ThePictureStreamHeaderIsCheckedOnReading)
{
    struct Case {
        const char *what;
        const char *bytes; // written at offset 5
        HRESULT expected;  // S_OK: the picture loads
    };
    const Case cases[] = {
        {"signature followed by a non-zero byte", "01", E_FAIL},
        {"version 0x01FF: only the high byte counts", "00ff01", S_OK},
        {"version 0x0200", "000002", E_FAIL},
        {"version 0x0100", "000001", S_OK},
    };
    const CString a = add("A");
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        RunJobFileTool({QStringLiteral("patch"), path("images.gqv").qstring(),
                        QStringLiteral("@Images-Individual/-%1/@Bitmap-Final").arg(a.qstring()), QStringLiteral("5"),
                        QString::fromLatin1(row.bytes)});
        ASSERT_TRUE(store().OpenJob(path("images.gqv"), 2));
        // Stays S_OK unless the load throws, so a normal return and an exception can be compared
        // with the same expected value.
        HRESULT found = S_OK;
        try {
            store().LoadImagePicture(a, true);
        } catch (const CMyException &e) {
            found = e.GetResult();
        }
        EXPECT_EQ(found, row.expected);
        // The job is closed before the file is patched again, so that the next open starts from
        // the changed bytes on disk.
        ASSERT_TRUE(store().CloseJob());
        // Puts back the zero byte and version 0x0100. The patches differ in length, and a one-byte
        // patch would otherwise leave the version bytes of an earlier row in place.
        RunJobFileTool({QStringLiteral("patch"), path("images.gqv").qstring(),
                        QStringLiteral("@Images-Individual/-%1/@Bitmap-Final").arg(a.qstring()), QStringLiteral("5"),
                        QStringLiteral("000001")});
    }
}

// A list with schema 0x0200 is skipped without failing the open, and a missing group storage
// counts as an empty list. The file does hold a storage for "x", yet the image stays unknown,
// because the list and not the storages decides which images exist.
TEST_F(Images, AHandMadeFileWithAnUnknownListAndNoGroupStorageOpensEmpty)
{
    const CString file = path("handmade.gqv");
    Build(file.qstring(), QJsonObject{{"@Header", HeaderStream()},
                                      {"@Images-Individual/@List", QJsonArray{V("schema", 0x0200), V("raw", "0001")}},
                                      {"@Images-Individual/-x/@Bitmap-Draft", QJsonArray{V("raw", "3c68767a3e00")}}});
    ASSERT_TRUE(store().OpenJob(file, 0));
    EXPECT_EQ(store().GetImagesList(-2).GetCount(0), 0);
    EXPECT_EQ(store().GetImagesList(-1).GetCount(0), 0);
    EXPECT_FALSE(store().ImageExists(CString("x")));
    // Zero is the answer for an id that is in neither list; asking for the type does not throw,
    // while loading the picture does.
    EXPECT_EQ(store().GetImageType(CString("x")), 0);
    EXPECT_THROW(store().LoadImagePicture(CString("x"), false), CMyException);
}

TEST_F(Images, ReplacingThePictureOfAnImageKeptAsAFileDropsItsFinalPicture)
{
    const CString a = add("A");
    // Flag 0x8000 marks an image whose final picture is kept outside the job file. It is set by
    // hand here on an image that was added with both pictures, so there is a final stream to drop.
    store().GetImagesList(-2).GetImage(a).flags |= 0x8000;
    // Forgets the events raised so far, so that the comparison below sees those of the replacement
    // alone.
    imageEvents.names.clear();
    store().ReplaceImagePicture(a, MakePicture(30, 20).get());
    EXPECT_EQ(imageEvents.names, std::vector<std::string>{"Replaced:A:1"});
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject streams =
        imagesOf(path("images.gqv"))["@Images-Individual"]["images"][(CString("-") + a).qstring()].toObject();
    // Compares the complete set of stream names, so a leftover "@Bitmap-Final" fails the test.
    EXPECT_EQ(streams.keys(), QStringList{"@Bitmap-Draft"});
    EXPECT_EQ(pictureSize(streams["@Bitmap-Draft"].toObject()), (std::pair<int, int>{30, 20}));

    // Without a picture nothing is stored and the event is still raised.
    store().ReplaceImagePicture(a, nullptr);
    EXPECT_EQ(imageEvents.names.back(), "Replaced:A:1");
    EXPECT_EQ(sizeOf(store().LoadImagePicture(a, false).get()), (std::pair<int, int>{30, 20}));
}

// A kind that is neither -1 nor -2 gets its picture stream in the group storage at insertion, but
// no entry in the saved group list. Since the list decides what exists on opening, the image is
// gone after a reopen even though its storage was written.
TEST_F(Images, AnImageOfAnotherKindIsStoredWithGroupImagesButNotSaved)
{
    const CString odd = store().InsertImage(5, -1, ImageSource(MakePicture(8, 8).get()));
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject group = imagesOf(path("images.gqv"))["@Images-Group"].toObject();
    EXPECT_TRUE(group["images"].toObject().contains((CString("-") + odd).qstring()));
    EXPECT_EQ(group["list"]["count"].toInt(), 0);
    ASSERT_TRUE(store().CloseJob());
    ASSERT_TRUE(store().OpenJob(path("images.gqv"), 0));
    EXPECT_FALSE(store().ImageExists(odd));
}

// The copy must own a final picture of its own in the file: flag 0x8000 stays clear and the final
// loads at the full 12 x 8.
TEST_F(Images, ADuplicateOfAStoredImageStaysStoredInTheFile)
{
    const CString a = add("A");
    const CString copy = store().DuplicateImage(a, false);
    const CImageRecord &record = store().GetImagesList(-2).GetImage(copy);
    EXPECT_EQ(record.flags & 0x8000, 0u);
    EXPECT_EQ(sizeOf(store().LoadImagePicture(copy, true).get()), (std::pair<int, int>{12, 8}));
}

TEST_F(Images, RemovedImagesLeaveNoStorage)
{
    const CString a = add("A"), b = add("B");
    store().DeleteImage(a);
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject images = imagesOf(path("images.gqv"))["@Images-Individual"]["images"].toObject();
    // The exact key list shows both that A's storage is gone and that B's was left alone.
    EXPECT_EQ(images.keys(), QStringList{(CString("-") + b).qstring()});
}

// Compound file element names hold at most 31 characters and may not contain slash, backslash,
// colon or exclamation mark. With the leading "-" a key of 30 units just fits, and one of 31 would
// need 32, so it gets a digested name.
TEST_F(Images, KeysThatMakeNoValidElementNameAreDigested)
{
    const CString thirty(QString(30, 'k'));
    struct Case {
        const char *what;
        CString key;
        bool plain;
    };
    const Case cases[] = {
        {"short", CString("abc"), true},
        {"30 units", thirty, true},
        {"31 units", thirty + CString("k"), false},
        {"slash", CString("a/b"), false},
        {"backslash", CString("a\\b"), false},
        {"colon", CString("a:b"), false},
        {"exclamation mark", CString("a!b"), false},
    };
    // Collects the names to show that different keys do not share one; two images with the same
    // element name would overwrite each other's pictures.
    std::set<CString> names;
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        const CString name = MakeKeyElementName(row.key);
        // The name has to come out the same on every call, since it is computed again to find the
        // storage when reading.
        EXPECT_EQ(name, MakeKeyElementName(row.key));
        if (row.plain) {
            EXPECT_EQ(name, CString("-") + row.key);
        } else {
            // A digested name has a fixed length: the "-" and 22 more characters, well within the
            // limit of 31.
            EXPECT_EQ(name.GetLength(), 23);
            EXPECT_EQ(name.Left(1), CString("-"));
        }
        names.insert(name);
    }
    EXPECT_EQ(names.size(), std::size(cases));

    // An image whose id is such a key is written and read under the digested name.
    ImageSource source(MakePicture(10, 10).get());
    // The slash and the colon each rule this id out as a plain element name.
    source.id = CString("order/1234:5");
    const CString id = store().InsertImage(-2, -1, source);
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject images = imagesOf(path("images.gqv"))["@Images-Individual"]["images"].toObject();
    EXPECT_TRUE(images.contains(MakeKeyElementName(id).qstring()));
    EXPECT_EQ(sizeOf(store().LoadImagePicture(id, false).get()), (std::pair<int, int>{10, 10}));
}

// The import readers warm the add on their threads. A warmed add finds the draft's reduction and
// both stored forms in the derived-result cache and makes no pixels of its own (it decodes nothing of
// the JPEG file); a cold add makes them and stores the same bytes.
TEST_F(Images, AWarmedAddMakesNoPixelsAndStoresWhatAColdAddStores)
{
    constexpr int kWidth = 640, kHeight = 480;
    QImage photo(kWidth, kHeight, QImage::Format_RGB888);
    // A fixed seed gives the same photo on every run. Red and green are gradients and blue is
    // noise from the top eight bits of the generator: the first step yields 1032213998, whose top
    // byte is 61.
    uint32_t seed = 11;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525 + 1013904223;
            photo.setPixel(x, y, qRgb(x * 255 / kWidth, y * 255 / kHeight, int(seed >> 24)));
        }
    const QString file = dir.filePath("photo.jpg");
    ASSERT_TRUE(photo.save(file, "JPEG", 90));
    // A turn, a mirror and sharpening: the final picture is computed, not the file's bytes.
    ImageAdjustments adjustments;
    // The quarter turn swaps the sides, so the 640 x 480 photo is expected back as 480 x 640 at
    // the end of each row.
    adjustments.Orientation = 1;
    adjustments.FlipHorizontal = 1;
    adjustments.Sharpen = {true, 3, 100};

    const struct {
        const char *what;
        bool warm;
        // For the cold row this is the whole photo, 640 * 480 = 307200 pixels; for the warmed row
        // it is zero.
        int64_t decoded; // the most pixels one JPEG decode of the add made
        int64_t hits;    // the draft's reduction, the draft's and the final's stored forms
    } cases[] = {
        {"warmed", true, 0, 3},
        {"cold", false, int64_t(kWidth) * kHeight, 0},
    };
    std::map<std::string, std::pair<QString, QString>> streams; // final, draft digests
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        imaging::testing::SetDerivedCacheEnabled(c.warm); // either way emptied
        const CString job = path((std::string(c.what) + ".gqv").c_str());
        ASSERT_TRUE(store().CloseJob());
        JobParameters params; // a draft reduced from the picture
        // The photo needs 921600 bytes at three bytes a pixel, so a budget of 30000 forces a
        // reduction, which is one of the three results the warmer prepares.
        params[CString("DraftSize")] = Variant(LONG(30000));
        ASSERT_TRUE(store().CreateJob(job, 0, params, false));
        // Loads the photo into a new object for each row, so the cold add cannot profit from
        // pixels that the warmed row's object already holds.
        IBitmapPtr source = CreateBitmapObject();
        ASSERT_EQ(source->LoadFile(reinterpret_cast<LPCWSTR>(file.utf16()), 24), S_OK);
        if (c.warm)
            MakeStoredImageWarmer(*document, -1, adjustments, true)(source.get());
        // Called for its side effect: it discards the decodes made by loading and warming, so the
        // reading after InsertImage covers the add alone.
        imaging::testing::TakeLargestJpegDecode();
        // The hit count runs on and is not reset here, so the add's own hits are the difference of
        // two readings.
        const int64_t hits = imaging::testing::DerivedCacheHits();
        ImageSource added(source.get());
        // The same id in both jobs gives the same stream paths, so one pair of lookups serves both
        // rows.
        added.id = CString("W1");
        store().InsertImage(-1, -1, added, 0, adjustments);
        EXPECT_EQ(imaging::testing::TakeLargestJpegDecode(), c.decoded);
        EXPECT_EQ(imaging::testing::DerivedCacheHits() - hits, c.hits);
        ASSERT_TRUE(store().SaveJob());
        const QJsonObject digests =
            QJsonDocument::fromJson(RunJobFileTool({QStringLiteral("digests"), job.qstring()})).object();
        streams[c.what] = {digests["@Images-Group/-W1/@Bitmap-Final"].toString(),
                           digests["@Images-Group/-W1/@Bitmap-Draft"].toString()};
        // Two missing streams would have equal, empty digests and satisfy the final comparison, so
        // the presence of the final one is checked first.
        EXPECT_FALSE(streams[c.what].first.isEmpty());
        EXPECT_EQ(sizeOf(store().LoadImagePicture(CString("W1"), true).get()), (std::pair<int, int>{kHeight, kWidth}));
    }
    // The switch outlives this test, so the cache is turned on again for whatever runs next in the
    // process.
    imaging::testing::SetDerivedCacheEnabled(true);
    EXPECT_EQ(streams["warmed"], streams["cold"]);
}

// The pictures written since the last save live in the file's free sectors until a commit (the
// platform's transacted file keeps no scratch file), so the bytes of those sectors may change; every
// storage and stream, as olefile reads them, stays as committed.
TEST_F(Images, CloseWithoutSaveLeavesTheJobAsCommitted)
{
    add("A");
    ASSERT_TRUE(store().SaveJob());
    const QString committed = dir.filePath("committed.gqv");
    // Keeps a copy of the committed state, because the job file itself stays open in the store and
    // is written to below.
    ASSERT_TRUE(QFile::copy(path("images.gqv").qstring(), committed));
    const QByteArray before = RunJobFileTool({QStringLiteral("digests"), committed});
    add("B");
    // Together with the added B and the deletion below, this covers the three kinds of unsaved
    // picture change: a new stream, a rewritten one and a removed one.
    store().ReplaceImagePicture(store().GetImagesList(-2).GetAt(0, 0).id, MakePicture(50, 40).get());
    store().DeleteImage(store().GetImagesList(-2).GetAt(0, 0).id);
    ASSERT_TRUE(store().CloseJob());
    EXPECT_EQ(RunJobFileTool({QStringLiteral("digests"), path("images.gqv").qstring()}), before);
    // The digests cover the contents of streams; the size shows in addition that closing leaves no
    // growth behind.
    EXPECT_EQ(QFileInfo(path("images.gqv").qstring()).size(), QFileInfo(committed).size());
}

// A child process opens the saved job, adds an image without saving and reports it. Killing it at
// that point leaves the file as a crash would, and the job must then open with its one committed
// image.
TEST_F(Images, PicturesAddedAfterTheLastSaveAreGoneAfterAKill)
{
    add("A");
    ASSERT_TRUE(store().SaveJob());
    // Releases the job file so that the child can open it.
    ASSERT_TRUE(store().CloseJob());
    QProcess child;
    child.start(QStringLiteral(FILESTORE_CHILD), {QStringLiteral("addimage"), path("images.gqv").qstring()});
    ASSERT_TRUE(child.waitForStarted());
    while (!child.canReadLine())
        ASSERT_TRUE(child.waitForReadyRead(60000));
    // The child reports after the add, so the kill is certain to come when there is uncommitted
    // data to lose.
    EXPECT_EQ(child.readLine().trimmed(), QByteArray("added"));
    child.kill();
    child.waitForFinished();

    ASSERT_TRUE(store().OpenJob(path("images.gqv"), 0));
    EXPECT_EQ(store().GetImagesList(-2).GetCount(0), 1);
    EXPECT_EQ(imagesOf(path("images.gqv"))["@Images-Individual"]["images"].toObject().size(), 1);
}

// Backslash and slash both count as separators, whatever the platform, and the images of both
// kinds are covered.
TEST_F(Images, ReducingFilePathsKeepsTheFileNames)
{
    const CString a = add("A"), b = add("B", -1);
    store().GetImagesList(-2).GetImage(a).file = CString("C:\\shoot\\IMG_0001.JPG");
    store().GetImagesList(-1).GetImage(b).file = CString("/srv/shoot/group.png");
    store().ReduceFilePathsToNames();
    EXPECT_EQ(store().GetImagesList(-2).GetImage(a).file, CString("IMG_0001.JPG"));
    EXPECT_EQ(store().GetImagesList(-1).GetImage(b).file, CString("group.png"));
}

// Where a stream lies in a job file and what it holds, as olefile reads it: "start-sector size md5".
QByteArray StreamPlace(const CString &file, const char *stream)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, hashlib, olefile\n"
                                 "ole = olefile.OleFileIO(sys.argv[1])\n"
                                 "entry = ole.direntries[ole._find(sys.argv[2])]\n"
                                 "data = ole.openstream(sys.argv[2]).read()\n"
                                 "print(entry.isectStart, entry.size, hashlib.md5(data).hexdigest())"),
                  file.qstring(), QString::fromLatin1(stream)});
    python.waitForFinished(60000);
    // A failed script is reported with its error output. EXPECT is used because ASSERT needs a
    // function that returns void.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput().trimmed();
}

// The bytes this process has read so far through read(2) and its kin, as the kernel counts them.
qint64 BytesReadSoFar()
{
    // Linux keeps these counters for the process as a whole, so reads from elsewhere in the
    // process count too; callers compare the difference of two readings with a generous margin.
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

TEST_F(Images, ASaveWithoutImageChangesLeavesTheImageListUnwritten)
{
    // Blocks of a stream written again with the same bytes are left as they are, so neither the
    // file nor the list's place shows a needless rewrite; the bytes read show it: a rewrite reads
    // the whole list to compare it, and a list of this length outweighs the rest of such a save.
    constexpr int kImages = 300;
    for (int i = 0; i < kImages; ++i)
        add("I", kIndividualImages, false);
    ASSERT_TRUE(store().SaveJob());
    const char *const list = "@Images-Individual/@List";
    const QByteArray first = StreamPlace(path("images.gqv"), list);
    const qint64 listBytes = first.split(' ').value(1).toLongLong();
    // Streams shorter than 4096 bytes lie in a compound file's mini stream, where the start sector
    // counts differently. A longer list has ordinary sectors of its own and is large enough to
    // stand out in the count of bytes read.
    ASSERT_GT(listBytes, 4096) << first.constData();
    const auto bytesReadBySave = [this] {
        const qint64 before = BytesReadSoFar();
        EXPECT_TRUE(store().SaveJob());
        return BytesReadSoFar() - before;
    };

    // Each change is applied and then saved. The second one does give the save something to write,
    // but nothing that belongs to the image list.
    const struct {
        const char *what;
        std::function<void()> change;
    } cases[] = {
        {"nothing changed", [] {}},
        {"a folder added", [this] { store().AddFolder(CString(), CString("Added"), CDetailsValues()); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const qint64 read = bytesReadBySave();
        EXPECT_GE(read, 0) << "no count of the bytes read";
        // Half the list leaves room for the other reads of a save, while a rewrite would have to
        // read at least the whole list.
        EXPECT_LT(read, listBytes / 2);
        // Start sector, size and digest are compared together as one string.
        EXPECT_EQ(StreamPlace(path("images.gqv"), list), first);
    }
    // The checks see a rewrite: an added image reads the list, and writes it anew elsewhere.
    add("late", kIndividualImages, false);
    // Proves that the measure works: when the list really is rewritten, the count rises to at
    // least its full length.
    EXPECT_GE(bytesReadBySave(), listBytes);
    const QByteArray rewritten = StreamPlace(path("images.gqv"), list);
    EXPECT_NE(rewritten.split(' ').value(0), first.split(' ').value(0));
    EXPECT_EQ(imagesOf(path("images.gqv"))["@Images-Individual"]["list"]["count"].toInt(), kImages + 1);
}

// Saves a generated job with 12 items and 20 images and checks the file through the tool, then the
// reopened store.
TEST_F(Images, AGeneratedJobSavesAndReopensWhole)
{
    const jobgen::Job job = jobgen::MakeJob(store(), {3, 12, 20, 3000});
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());

    const QJsonObject individual = imagesOf(path("images.gqv"))["@Images-Individual"].toObject();
    EXPECT_EQ(individual["list"]["count"].toInt(), 20);
    const QJsonObject images = individual["images"].toObject();
    ASSERT_EQ(images.size(), 20);
    for (const CString &id : job.images) {
        const QJsonObject streams = images[(CString("-") + id).qstring()].toObject();
        // The generated images are kept as files, so they have a draft and no final stream; the
        // last check below finds the matching flag 0x8000.
        EXPECT_EQ(streams.keys(), QStringList{"@Bitmap-Draft"});
        EXPECT_EQ(pictureSize(streams["@Bitmap-Draft"].toObject()), (std::pair<int, int>{36, 27}));
    }
    ASSERT_TRUE(store().OpenJob(path("images.gqv"), 0));
    EXPECT_EQ(store().GetImagesList(-2).GetCount(0), 20);
    EXPECT_EQ(store().GetItems().size(), 12);
    // The last of the twenty images carries number 20, so both the order and the file names came
    // back intact.
    EXPECT_EQ(store().GetImagesList(-2).GetAt(19, 0).file, CString("IMG_00020.JPG"));
    EXPECT_EQ(store().GetImagesList(-2).GetAt(19, 0).flags & 0x8000, 0x8000u);
}

// ---- Where image files are found ----

class ImageFiles : public ::testing::Test {
protected:
    // Lays out a small tree of empty files around the job. The lookups go by name and existence,
    // so the contents do not matter.
    void SetUp() override
    {
        for (const char *file : {"Smith.gqv", "a.png", "Smith#images/b.png", "shoot/Smith/c.jpg", "rel/d.png", "e.JPG",
                                 "f.jpeg", "elsewhere/g.png", "h.png", "h.PNG.jpg"}) {
            const QString full = dir.filePath(QString::fromLatin1(file));
            // Opening a file for writing does not create missing folders, so the parents of nested
            // entries come first.
            QDir().mkpath(QFileInfo(full).path());
            QFile(full).open(QIODevice::WriteOnly);
        }
    }
    CString at(const char *relative) const { return CString(dir.filePath(QString::fromLatin1(relative))); }
    QTemporaryDir dir;
};

TEST_F(ImageFiles, NamesResolveInTheSearchOrder)
{
    const CString job = at("Smith.gqv");
    // The list mixes an empty entry, one ending in "@+", which is replaced by the job's name
    // without its extension ("Smith"), one relative to the job's folder, and one that does not
    // exist. Empty and missing folders must be passed over without stopping the search.
    const std::vector<CString> folders = {CString(), at("shoot") + CString("\\@+"), CString("rel"), at("nowhere")};
    struct Case {
        const char *what;
        CString name;
        CString expected;
    };
    const Case cases[] = {
        {"empty", CString(), CString()},
        {"an absolute path that exists", at("elsewhere/g.png"), at("elsewhere/g.png")},
        {"the file part of a path that does not exist", CString("D:\\old\\a.png"), at("a.png")},
        {"a search folder with the job's name for @+", CString("c.jpg"), at("shoot") + CString("\\Smith/c.jpg")},
        {"a relative search folder", CString("d.png"), at("rel/d.png")},
        {"the job's folder", CString("a.png"), at("a.png")},
        {"the job's #images folder", CString("b.png"), at("Smith#images/b.png")},
        {"none", CString("zzz.png"), CString()},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        const CString found = FindImageFile(row.name, job, folders);
        // Found paths can mix separators, as in "\Smith/c.jpg", so both sides are made native and
        // canonical before they are compared.
        EXPECT_EQ(QFileInfo(NativePath(found)).canonicalFilePath(),
                  QFileInfo(NativePath(row.expected)).canonicalFilePath());
        // The canonical path of a missing file is empty, so a wrong path to nowhere would equal
        // "not found" above. Comparing emptiness on the original strings tells the two apart.
        EXPECT_EQ(found.IsEmpty(), row.expected.IsEmpty());
    }
}

// When the named file is missing, other picture extensions take the place of its own, or are added
// when it has none: "f.png" leads to "f.jpeg" and "a" to "a.png". A file that exists as named
// wins.
TEST_F(ImageFiles, OtherExtensionsAreTriedInOrder)
{
    const CString job = at("Smith.gqv");
    struct Case {
        const char *what;
        const char *name;
        const char *expected;
    };
    const Case cases[] = {
        {"as named", "a.png", "a.png"},
        {"PNG missing, JPG present", "e.png", "e.JPG"},
        {"lower-case alternative", "f.png", "f.jpeg"},
        {"the name's own extension is not tried again", "h.tif", "h.png"},
        {"no extension", "a", "a.png"},
        {"none", "q.png", ""},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.what);
        const CString found = ResolveImageFile(CString(row.name), job, {});
        // Here the returned string itself is compared, so the letter case of the extension found
        // on disk counts; an empty expectation means that no path is returned.
        EXPECT_EQ(found, *row.expected ? at(row.expected) : CString());
    }
}

} // namespace
