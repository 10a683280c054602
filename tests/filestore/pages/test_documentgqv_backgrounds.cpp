// Backgrounds and masks in the job file: stored once per distinct picture, each a paired picture
// stream beside the lists, read back through the caches; unused masks purged at saving.
#include "tests/filestore/pages/pagestest.h"

#include "filestore/pages/picturestreams.h"
#include "filestore/streamwhole.h"
#include "foundation/files/bytestreams.h"
#include "foundation/errors/myexception.h"

#include <QBuffer>
#include <QImage>

#include <functional>
#include <vector>

namespace gqvtest {
namespace {

using BackgroundsTest = PagesTest;

// A name the file does not have gives an empty object, so a missing storage shows up as failed
// comparisons in the caller and not as a crash.
QJsonObject storageOf(const QJsonObject &pages, const char *name)
{
    return pages.value(name).toObject();
}

// Keeps the order in which the decoder gives the names. Callers compare whole vectors, so they
// must expect that order, such as "-B7" before "@Links", since '-' sorts before '@'.
std::vector<std::string> elementsOf(const QJsonObject &storage)
{
    std::vector<std::string> out;
    for (const QJsonValue &v : storage.value("elements").toArray())
        out.push_back(Text(v));
    return out;
}

// A paired stream's pictures are whole HVZP records whose lengths fill the stream, PIL reads them,
// and the full one has the size given.
void expectPairedPictures(const QJsonObject &stream, const char *fullSize)
{
    EXPECT_EQ(stream.value("word").toInt(), 0x0100);
    EXPECT_TRUE(stream.value("adds_up").toBool());
    const QJsonObject draft = stream.value("draft").toObject();
    // This check catches a missing draft: without a record the sizes below read as 0, and 0 x 0 x
    // 3 would pass the limit.
    EXPECT_TRUE(draft.value("whole").toBool());
    const QJsonObject draftHead = draft.value("records").toArray().at(0).toObject().value("head").toObject();
    // Three bytes a pixel within the fixture's draft budget of 3,000 bytes allow at most 1,000
    // pixels. A picture of 60 x 40 needs 7,200 bytes and so must have been shrunk, while one of 30
    // x 20 needs 1,800 and fits.
    EXPECT_LE(draftHead.value("width").toInt() * draftHead.value("height").toInt() * 3, 3000);
    // A null size asks for a stream that holds the draft alone; there is then no full record to
    // look into.
    if (!fullSize) {
        EXPECT_TRUE(stream.value("full").isNull());
        return;
    }
    const QJsonObject full = stream.value("full").toObject();
    EXPECT_TRUE(full.value("whole").toBool());
    const QJsonObject head = full.value("records").toArray().at(0).toObject().value("head").toObject();
    EXPECT_EQ(std::to_string(head.value("width").toInt()) + "x" + std::to_string(head.value("height").toInt()),
              fullSize);
}

// Saving a job without pictures or pages still makes all five storages. The three picture storages
// hold a links stream beside the list; the two page storages hold the list alone.
TEST_F(BackgroundsTest, SavingMakesTheFiveStoragesWithTheirLists)
{
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject pages = decodePages();
    using Names = std::vector<std::string>;
    for (const char *name : {"@Backgrounds", "@Graphics", "@Masks"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(elementsOf(storageOf(pages, name)), (Names{"@Links", "@List"}));
        EXPECT_EQ(storageOf(pages, name).value("@List").toObject().value("rest").toInt(), 0);
    }
    EXPECT_EQ(elementsOf(storageOf(pages, "#Group")), Names{"@List"});
    EXPECT_EQ(storageOf(pages, "#Group").value("@List").toObject().value("store_word").toInt(), 0x0110);
    EXPECT_EQ(elementsOf(storageOf(pages, "#Composite")), Names{"@List"});
}

// The bytes of a stream of a storage of the open job's file, as the store holds them.
QByteArray streamBytes(CTheDocumentGQV &store, const char *storage, const char *stream)
{
    // Opened with false, for reading what is there; the helpers and tests that write or make
    // streams pass true.
    const ComPtr<IStorage> topic = store.OpenStorage(store.Root(), CString(storage), false);
    const ComPtr<IStream> s = store.OpenStream(topic.get(), CString(stream), false);
    STATSTG stat{};
    // STATFLAG_NONAME leaves the name out of the answer, so there is no string to free; only the
    // size is needed, to read the stream in one go.
    s->Stat(&stat, STATFLAG_NONAME);
    QByteArray bytes(int(stat.cbSize.QuadPart), '\0');
    ULONG read = 0;
    s->Read(bytes.data(), ULONG(bytes.size()), &read);
    return bytes;
}

// Puts bytes behind what the stream holds; a rewrite of the stream cuts them off.
void appendTo(CTheDocumentGQV &store, const char *storage, const char *stream, const QByteArray &bytes)
{
    const ComPtr<IStorage> topic = store.OpenStorage(store.Root(), CString(storage), true);
    const ComPtr<IStream> s = store.OpenStream(topic.get(), CString(stream), true);
    LARGE_INTEGER end{};
    // A stream just opened stands at its beginning, so without this the marker would overwrite the
    // head of the list instead of following it.
    s->Seek(end, STREAM_SEEK_END, nullptr);
    // A failed ASSERT leaves only this helper and needs it to return void; the calling test runs
    // on.
    ASSERT_EQ(s->Write(bytes.constData(), ULONG(bytes.size()), nullptr), S_OK);
}

// A save costs the lists of backgrounds, graphics and masks nothing unless they changed: bytes put
// behind their streams stay through saves of other changes and go when the list is written again,
// by a change of the list or of an image's link to it.
TEST_F(BackgroundsTest, ASaveWritesTheListsOfBackgroundsGraphicsAndMasksOnlyWhenTheyChanged)
{
    const CString image = store().InsertImage(kIndividualImages, -1, ImageSource(MakePicture(8, 8).get()));
    // This first save puts the lists into the file, so that the markers land behind complete
    // streams and any later rewrite comes from a change made below.
    ASSERT_TRUE(store().SaveJob());
    const QByteArray marker("unwritten");
    const char *const streams[] = {"@List", "@Links"};
    const auto mark = [&](const char *storage) {
        for (const char *stream : streams)
            appendTo(store(), storage, stream, marker);
    };
    // Whether each stream still ends with the marker.
    const auto marked = [&](const char *storage) {
        std::vector<bool> out;
        for (const char *stream : streams)
            out.push_back(streamBytes(store(), storage, stream).endsWith(marker));
        return out;
    };
    // One value for "@List" and one for "@Links". The two streams of a topic are written together:
    // adding a graphic changes no link, yet its links stream must lose the marker too.
    const std::vector<bool> kept{true, true}, written{false, false};
    // The cases share one job and run in this order. The last one needs the background and mask
    // links that the first and third have given the image.
    const struct {
        const char *storage;
        std::function<void()> change;
    } topics[] = {
        {"@Backgrounds",
         [&] {
             // A new picture and a link to it in one step, so both the list and the links of the
             // backgrounds change.
             store().SetImageBackground(image,
                                        store().AddBackground(MakePicture(30, 20).get(), CString("b"), CString()));
         }},
        {"@Graphics", [&] { store().AddGraphic(CGraphicValue(MakePicture(12, 12).get(), CGraphicValue::Key{})); }},
        {"@Masks", [&] { store().SetImageMask(image, store().AddMask(MakePicture(20, 20).get(), CString("m"))); }},
        // Taking the image out drops its background and mask links.
        {"@Backgrounds", [&] { store().DeleteImage(image); }},
    };
    for (const auto &t : topics) {
        SCOPED_TRACE(t.storage);
        // Marked anew in each round, since the rewrite at the end of an earlier round of the same
        // topic has cut the marker off.
        mark(t.storage);
        // The notes belong to none of the three topics, so the save that follows must leave both
        // markers where they are.
        store().SetJobNotes(CString("another change"));
        ASSERT_TRUE(store().SaveJob());
        EXPECT_EQ(marked(t.storage), kept);
        t.change();
        ASSERT_TRUE(store().SaveJob());
        EXPECT_EQ(marked(t.storage), written);
    }
    // What the last saves wrote reads back: no links of the removed image.
    saveAndReopen();
    // The background stays although no image links to it any more, and so does the graphic; of the
    // three topics only the masks are purged for want of use.
    EXPECT_EQ(store().GetBackgroundIds().size(), 1);
    EXPECT_EQ(store().GetGraphics().size(), 1);
    EXPECT_TRUE(store().GetMasks().empty()); // purged with the last image that used it
    EXPECT_TRUE(store().Pictures().backgroundLinks.IsEmpty());
    EXPECT_TRUE(store().Pictures().maskLinks.IsEmpty());
}

TEST_F(BackgroundsTest, SamePictureIsStoredOnceUnderItsDigest)
{
    const IBitmapPtr picture = MakePicture(60, 40);
    const CString key = store().AddBackground(picture.get(), CString("first"));
    // Equal pictures give equal digests, so the second add finds the record already there and
    // returns its key. The code "second" is dropped and "first" stays.
    EXPECT_EQ(store().AddBackground(MakePicture(60, 40).get(), CString("second")), key);
    EXPECT_EQ(Text(store().GetBackgroundCode(key)), "first");
    const CString given = store().AddBackground(MakePicture(30, 20).get(), CString("given"), CString("B7"));
    EXPECT_EQ(Text(given), "B7");
    // An id that is already taken wins over the picture offered with it: the 10 x 10 picture is
    // not stored, and "B7" is still 30 x 20 in the saved file below.
    EXPECT_EQ(store().AddBackground(MakePicture(10, 10).get(), CString("other"), CString("B7")), given);
    // The job holds no image of this id. The link is saved and read back all the same, as the last
    // check shows.
    store().BackgroundLinks().Set(CString("image1"), key);
    ASSERT_TRUE(store().SaveJob());

    const QJsonObject backgrounds = storageOf(decodePages(), "@Backgrounds");
    // Each picture has a stream named "-" and its id. "B7" was added second but comes first here
    // and in the list, so the order is not that of adding.
    EXPECT_EQ(elementsOf(backgrounds), (std::vector<std::string>{"-B7", "-" + Text(key), "@Links", "@List"}));
    const QJsonObject stream = backgrounds.value("-" + key.qstring()).toObject();
    expectPairedPictures(stream, "60x40");
    // The key is the digest of the picture's stored bytes, as Python's hashlib makes it.
    EXPECT_EQ(Text(stream.value("full").toObject().value("key")), Text(key));
    expectPairedPictures(backgrounds.value("-B7").toObject(), "30x20");
    const QJsonArray entries = backgrounds.value("@List").toObject().value("entries").toArray();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(backgrounds.value("@List").toObject().value("store_word").toInt(), 0x0100);
    // Entry 1 is the picture under its digest, entry 0 being "B7".
    EXPECT_EQ(Text(entries.at(1).toObject().value("code")), "first");
    EXPECT_EQ(backgrounds.value("@Links").toObject().value("pairs").toArray().at(0).toArray().at(1).toString(),
              key.qstring());

    saveAndReopen();
    EXPECT_EQ(store().GetBackgroundIds(), (IdList{CString("B7"), key}));
    EXPECT_EQ(Text(store().GetBackgroundCode(key)), "first");
    EXPECT_EQ(SizeOf(store().GetBackgroundFullImage(key).get()), "60x40");
    EXPECT_NE(SizeOf(store().GetBackgroundImage(key, 0).get()), "null");
    EXPECT_EQ(store().Pictures().backgroundLinks.Get(CString("image1")), key);
}

TEST_F(BackgroundsTest, MissingOrUnknownPicturesAnswerAsTheirKindSays)
{
    const CString key = store().AddBackground(MakePicture(20, 20).get(), CString("b"));
    const CString lost = store().AddBackground(MakePicture(21, 20).get(), CString("lost"));
    {
        const ComPtr<IStorage> storage = store().OpenStorage(store().Root(), CString("@Backgrounds"), false);
        // Taking the stream out behind the store's back leaves a record without a picture. That is
        // a different case from "unknown", which has neither.
        ASSERT_EQ(storage->DestroyElement(CString("-") + lost), S_OK);
    }
    // Each of these kinds answers null both for an id without a record and for a record without
    // its stream.
    for (int kind : {0, 1, 2, 4}) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(store().GetBackgroundImage(CString("unknown"), kind));
        EXPECT_FALSE(store().GetBackgroundImage(lost, kind));
    }
    EXPECT_TRUE(store().GetBackgroundImage(key, 0));
    EXPECT_TRUE(store().GetBackgroundImage(key, 2));
    // For a picture that exists, kind 1 throws where the other kinds tried answer. The second
    // attempt makes sure that the first failure did not leave a cached answer behind.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW(store().GetBackgroundImage(key, 1), CMyException);
    // The full picture tells the two cases apart: null for an id the job does not know, an
    // exception for a record whose stream is gone.
    EXPECT_FALSE(store().GetBackgroundFullImage(CString("unknown")));
    // Caught by hand because the result code matters as well as the type of the exception.
    try {
        store().GetBackgroundFullImage(lost);
        ADD_FAILURE() << "no failure";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_CANNOT_FIND_IMAGE_FILE);
    }
    // A key that matches no background comes back unchanged, not empty.
    EXPECT_EQ(Text(store().FindBackgroundByKey(CString("nowhere"))), "nowhere");
}

TEST_F(BackgroundsTest, DeletingMarksTheJobOnlyWhenSomethingGoes)
{
    const CString key = store().AddBackground(MakePicture(20, 20).get(), CString("b"));
    // Saving clears the modified flag, so the checks below see the effect of the deletions alone.
    ASSERT_TRUE(store().SaveJob());
    store().DeleteBackground(CString("unknown"));
    EXPECT_FALSE(store().IsModified());
    store().DeleteBackground(key);
    EXPECT_TRUE(store().IsModified());
    // The picture stops being answered at once, before any save.
    EXPECT_FALSE(store().GetBackgroundImage(key, 0));
    ASSERT_TRUE(store().SaveJob());
    // After the save the picture's own stream is gone as well, not just its entry in the list.
    EXPECT_EQ(elementsOf(storageOf(decodePages(), "@Backgrounds")), (std::vector<std::string>{"@Links", "@List"}));
}

TEST_F(BackgroundsTest, PictureFileBytesThatDoNotLoadAddNothing)
{
    QImage image(16, 12, QImage::Format_RGB888);
    image.fill(Qt::darkCyan);
    QByteArray png;
    // The buffer writes straight into png, which holds the whole file once the image is saved.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // With an empty id the store makes the key from a digest, as AddBackground does.
    const CString key = store().AddBackgroundWithSource(CString(), CString("file"), CString("/x/y.png"), png);
    // A digest of 16 bytes is 128 bits; at 6 bits a character that takes 22 characters once the
    // padding is left off.
    EXPECT_EQ(key.GetLength(), 22);
    EXPECT_EQ(SizeOf(store().GetBackgroundFullImage(key).get()), "16x12");
    // Bytes that are no picture are reported by an empty id, not an exception, and add no record:
    // the count below stays at 1.
    EXPECT_TRUE(
        store().AddBackgroundWithSource(CString(), CString("junk"), CString(), QByteArray("not a picture")).IsEmpty());
    EXPECT_EQ(store().GetBackgroundIds().size(), 1);
}

TEST(PictureStreams, FullReadWithoutFullPictureGivesTheDraft)
{
    // A plain TEST has no fixture to register the classes, so it is done here before the first
    // picture is made.
    RegisterImagingClasses();
    const IBitmapPtr draft = MakePicture(8, 6);
    for (const bool withFull : {false, true}) {
        SCOPED_TRACE(withFull);
        const auto stream = MakeCom<CBytes_IStream>();
        // The temporary full picture lives until the end of this statement, so its pointer is good
        // for the whole call.
        gqv::WritePairedPictures(stream.get(), draft.get(), withFull ? MakePicture(16, 12).get() : nullptr);
        LARGE_INTEGER start{};
        // Writing leaves the position behind the pictures; the read has to start from the
        // beginning.
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        // The second argument asks for the full picture. With one the answer is 16x12; with none
        // the 8x6 draft is given instead of null or a failure.
        EXPECT_EQ(SizeOf(gqv::ReadPairedPicture(stream.get(), true, "test").get()), withFull ? "16x12" : "8x6");
    }
}

// ---- Masks ----

using MasksTest = PagesTest;

TEST_F(MasksTest, ImagesWithTheSamePictureShareOneMask)
{
    const CString key = store().AddMask(MakePicture(40, 30).get(), CString("m1"));
    EXPECT_EQ(store().AddMask(MakePicture(40, 30).get(), CString("m2")), key);
    EXPECT_EQ(store().GetMasks(), IdList{key});
    EXPECT_EQ(Text(store().GetMaskCode(key)), "m1");
    // The images have to be in the job, because the save below would purge a mask that none of
    // them links to.
    const CString image1 = store().InsertImage(kIndividualImages, -1, ImageSource(MakePicture(8, 8).get()));
    const CString image2 = store().InsertImage(kIndividualImages, -1, ImageSource(MakePicture(8, 9).get()));
    store().MaskLinks().Set(image1, key);
    store().MaskLinks().Set(image2, key);
    ASSERT_TRUE(store().SaveJob());

    const QJsonObject masks = storageOf(decodePages(), "@Masks");
    EXPECT_EQ(elementsOf(masks), (std::vector<std::string>{"-" + Text(key), "@Links", "@List"}));
    const QJsonObject stream = masks.value("-" + key.qstring()).toObject();
    expectPairedPictures(stream, "40x30");
    // Two links lead to the one stream listed above: sharing a mask adds a pair, not a picture.
    EXPECT_EQ(masks.value("@Links").toObject().value("pairs").toArray().size(), 2);
    // The key is the digest of the graphic stream of the picture: its head, then this paired stream.
    const QByteArray head = QByteArray::fromHex("0001"
                                                "01000000"
                                                "ffffffff");
    // Read from the open job's file, so the digest is checked against the bytes really stored and
    // not against pictures made again by the test.
    const QByteArray paired = [&] {
        const ComPtr<IStorage> storage = store().OpenStorage(store().Root(), CString("@Masks"), false);
        const ComPtr<IStream> s = store().OpenStream(storage.get(), CString("-") + key, false);
        STATSTG stat;
        s->Stat(&stat, STATFLAG_NONAME);
        QByteArray bytes(int(stat.cbSize.QuadPart), '\0');
        ULONG read = 0;
        s->Read(bytes.data(), ULONG(bytes.size()), &read);
        return bytes;
    }();
    const QByteArray digest = QCryptographicHash::hash(head + paired, QCryptographicHash::Md5);
    // Base64 of 16 bytes has 24 characters, the last two being "="; without them 22 remain. The
    // key is part of a stream name, and compound files do not allow '/' there, so '-' takes its
    // place.
    EXPECT_EQ(Text(key), digest.toBase64(QByteArray::OmitTrailingEquals).replace('/', '-').toStdString());
}

TEST_F(MasksTest, PicturesThatDifferInOnePixelKeepApart)
{
    std::set<CString> keys;
    for (int i = 0; i < 40; ++i) {
        QImage image(32, 24, QImage::Format_RGB888);
        image.fill(Qt::white);
        // The 40 colours are all different: green takes 2 values and blue 20. For i = 0 the pixel
        // is white like the rest, for i = 1 it is (255, 254, 255), for i = 39 it is (255, 254,
        // 236).
        image.setPixel(5, 5, qRgb(255, 255 - (i & 1), 255 - i / 2));
        // PNG loses nothing, so a difference of one step in one pixel survives the way through the
        // file.
        image.save(dir.filePath("mask.png"));
        const IBitmapPtr picture = CreateImagingObject<IBitmap>(CLSID_Bitmap);
        ASSERT_EQ(picture->LoadFile(CString(dir.filePath("mask.png")).GetString(), 24), S_OK);
        ASSERT_EQ(picture->Rotate(0.5), S_OK); // pixels of its own, without the file's bytes
        keys.insert(store().AddMask(picture.get(), CString("m")));
    }
    EXPECT_EQ(keys.size(), 40u);
    EXPECT_EQ(store().GetMasks().size(), 40);
}

TEST_F(MasksTest, SavingPurgesMasksNoImageUses)
{
    const CString used = store().AddMask(MakePicture(20, 20).get(), CString("used"));
    const CString orphan = store().AddMask(MakePicture(21, 20).get(), CString("orphan"));
    const CString linkedOnly = store().AddMask(MakePicture(22, 20).get(), CString("linked"));
    const CString image = store().InsertImage(kIndividualImages, -1, ImageSource(MakePicture(8, 8).get()));
    const CString gone = store().InsertImage(kIndividualImages, -1, ImageSource(MakePicture(8, 9).get()));
    const CString kept = store().InsertImage(kIndividualImages, -1, ImageSource(MakePicture(9, 9).get()));
    store().MaskLinks().Set(image, used);
    store().MaskLinks().Set(gone, orphan);
    store().MaskLinks().Set(kept, linkedOnly);
    // Deleting the image takes its link away, which leaves "orphan" with a record and a stream but
    // no user.
    store().DeleteImage(gone);
    // A linked stream without its record stays; an unlinked one without a record goes.
    store().DeleteMask(linkedOnly);
    {
        const ComPtr<IStorage> storage = store().OpenStorage(store().Root(), CString("@Masks"), false);
        // Opening with true makes a stream that is not there. This one bears the name that the
        // image "kept" still links to; "-stray" below has no link at all.
        ASSERT_TRUE(store().OpenStream(storage.get(), CString("-") + linkedOnly, true));
        ASSERT_TRUE(store().OpenStream(storage.get(), CString("-stray"), true));
    }
    saveAndReopen();
    EXPECT_EQ(store().GetMasks(), IdList{used});
    std::vector<std::string> expected{"-" + Text(linkedOnly), "-" + Text(used), "@Links", "@List"};
    // Keys are digests, so their order cannot be written down beforehand; the names are sorted to
    // match the order of the file.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(elementsOf(storageOf(decodePages(), "@Masks")), expected);
    EXPECT_FALSE(store().GetMaskImage(orphan, 0, false));
}

TEST_F(MasksTest, WhatNoImageUsesInAnOpenedFileGoesAtItsFirstSave)
{
    const CString used = store().AddMask(MakePicture(20, 20).get(), CString("used"));
    const CString image = store().InsertImage(kIndividualImages, -1, ImageSource(MakePicture(8, 8).get()));
    store().MaskLinks().Set(image, used);
    saveAndReopen();
    // Opened anew at each use, since the job is closed and opened again in every round and a
    // storage held across that would belong to the closed file.
    const auto masksStorage = [this] { return store().OpenStorage(store().Root(), CString("@Masks"), false); };
    // Adds the stream of the used mask and sorts: "@Links" and "@List" become the "-" name,
    // "@Links", "@List". It has to stand before the cases, which call it while they are built.
    const auto elements = [&](std::vector<std::string> names) {
        names.push_back("-" + Text(used));
        std::sort(names.begin(), names.end());
        return names;
    };
    // Left in the file behind the store's back, each is kept by a save of other changes, found
    // when the file is read again and taken out by the first save.
    const struct {
        const char *what;
        std::function<void()> leave;
        std::vector<std::string> left;
        int pairsLeft;
    } cases[] = {
        {"a stream no image links to",
         [&] { ASSERT_TRUE(store().OpenStream(masksStorage().get(), CString("-stray"), true)); },
         elements({"-stray", "@Links", "@List"}), 1},
        {"a link of an image the job does not hold",
         [&] {
             // The stream gets two pairs while the links the store holds in memory stay at one, so
             // the store knows nothing of the added pair until it reads the file again.
             CObjectLinksOneMany links;
             links.Set(image, used);
             links.Set(CString("gone"), used);
             gqv::RewriteStream(store().OpenStream(masksStorage().get(), CString("@Links"), true).get(),
                                [&](Archive &ar) {
                                    ar.WriteSchema(0x0100);
                                    WriteObjectLinksOneMany(ar, links);
                                });
         },
         elements({"@Links", "@List"}), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.leave();
        // Gives the save something to write without touching the masks. A change to their links
        // would rewrite "@Links" from memory and lose the pair just left there.
        store().SetJobNotes(CString(c.what));
        ASSERT_TRUE(store().SaveJob());
        EXPECT_EQ(elementsOf(storageOf(decodePages(), "@Masks")), c.left);
        EXPECT_EQ(storageOf(decodePages(), "@Masks").value("@Links").toObject().value("pairs").toArray().size(),
                  c.pairsLeft);

        saveAndReopen();
        // Nothing has been changed since opening, so the clearing out rests on what the store
        // found while reading the file.
        ASSERT_TRUE(store().SaveJob());
        const QJsonObject masks = storageOf(decodePages(), "@Masks");
        EXPECT_EQ(elementsOf(masks), elements({"@Links", "@List"}));
        EXPECT_EQ(masks.value("@Links").toObject().value("pairs").toArray().size(), 1);
    }
}

TEST_F(MasksTest, RotatedPicturesAndCachedAbsence)
{
    const CString key = store().AddMask(MakePicture(40, 20).get(), CString("m"));
    struct Case {
        int rotation;
        bool full;
        const char *size;
    };
    // Rotations 1 and 3 swap the sides, 40x20 to 20x40. Values outside 0 to 3 are not brought into
    // range: -1 keeps 40x20, where counting round to 3 would have swapped them.
    for (const Case &c : {Case{0, true, "40x20"}, Case{1, true, "20x40"}, Case{2, true, "40x20"},
                          Case{3, true, "20x40"}, Case{4, true, "40x20"}, Case{-1, true, "40x20"}}) {
        SCOPED_TRACE(c.rotation);
        EXPECT_EQ(SizeOf(store().GetMaskImage(key, c.rotation, c.full).get()), c.size);
    }
    // The cache keeps the picture under the rotation as asked for, 4, and does not fold it into 0.
    EXPECT_TRUE(store().Pictures().maskFulls.Contains(key, 4));
    EXPECT_FALSE(store().GetMaskImage(CString("unknown"), 0, false));

    // A missing stream: rotation 0 caches the absence; turned forms are asked again each time.
    const CString lost = store().AddMask(MakePicture(30, 20).get(), CString("lost"));
    // Renaming takes the stream out of reach and can be undone, so the same bytes can be missing
    // first and present later.
    const auto rename = [&](const CString &from, const CString &to) {
        const ComPtr<IStorage> storage = store().OpenStorage(store().Root(), CString("@Masks"), false);
        ASSERT_EQ(storage->RenameElement(from, to), S_OK);
    };
    rename(CString("-") + lost, CString("-aside"));
    EXPECT_FALSE(store().GetMaskImage(lost, 0, false));
    EXPECT_FALSE(store().GetMaskImage(lost, 1, false));
    rename(CString("-aside"), CString("-") + lost);
    // The stream is back, yet rotation 0 still answers null from the cache; only the turned form
    // below goes to the file again.
    EXPECT_FALSE(store().GetMaskImage(lost, 0, false));
    EXPECT_NE(SizeOf(store().GetMaskImage(lost, 1, false).get()), "null");
}

TEST_F(MasksTest, AFailedAddLeavesNoRecord)
{
    // A null picture fails with _com_error, and the job can still be saved and closed afterwards.
    EXPECT_THROW(store().AddMask(nullptr, CString("none")), _com_error);
    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    ASSERT_TRUE(store().OpenJob(jobPath(), 2)); // read-only: nothing can be written
    ASSERT_TRUE(store().IsReadOnly());
    EXPECT_ANY_THROW(store().AddMask(MakePicture(10, 10).get(), CString("m")));
    EXPECT_TRUE(store().GetMasks().isEmpty());
    // The failed add must not mark the job as changed either, as nothing of it was kept.
    EXPECT_FALSE(store().IsModified());
}

TEST_F(MasksTest, AnImagesMaskTurnsWithTheImage)
{
    const CString key = store().AddMask(MakePicture(40, 20).get(), CString("m"));
    ImageAdjustments turned;
    // One quarter turn: the 40x20 mask has to come back as 20x40, although the mask itself was
    // stored unturned.
    turned.Orientation = 1;
    const CString image = store().InsertImage(kIndividualImages, -1, ImageSource(MakePicture(8, 8).get()), 1, turned);
    store().MaskLinks().Set(image, key);
    // A link alone is not enough. The store asks IsImageMaskOn, which the test answers, and gives
    // no picture until the image is in maskOn.
    EXPECT_FALSE(store().GetImageMaskPicture(image, 1));
    pages().maskOn.insert(image);
    EXPECT_EQ(SizeOf(store().GetImageMaskPicture(image, 1).get()), "20x40");
}

} // namespace
} // namespace gqvtest
