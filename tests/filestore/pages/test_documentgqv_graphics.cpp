// Graphics in the job file: graphic streams keyed by their content, graphics from files read again
// from where their file is found, and the graphics in use at saving.
#include "tests/filestore/pages/pagestest.h"

#include "controls/options/options.h"

#include <QDir>
#include <QImage>

namespace gqvtest {
namespace {

using GraphicsTest = PagesTest;

// The identity of a graphic read from the job file, made here with Qt's MD5.
std::string identityOf(const CString &key, bool full)
{
    // The length 8 takes in the zero that ends the literal after its seven letters, so that zero
    // is hashed too. With 7 the digest would differ from the store's.
    QByteArray bytes("graphic", 8);
    // The key goes in as its 16-bit characters, two bytes for each, without a terminator.
    bytes.append(reinterpret_cast<const char *>(key.GetString()), key.GetLength() * 2);
    // The form goes in as a 32-bit little-endian flag, 1 for the full picture and 0 for the draft,
    // so the two forms of one key have different identities.
    bytes.append(full ? QByteArray::fromHex("01000000") : QByteArray::fromHex("00000000"));
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
}

// A missing entry gives an empty object, on which later lookups answer 0, false or an empty
// string. An expectation of such a value therefore needs another check that the stream is really
// there.
QJsonObject graphicsOf(const QJsonObject &pages)
{
    return pages.value("@Graphics").toObject();
}

// Adds one graphic with a transparency colour and one with a mask, both without a file to read
// them from again, checks their streams with the reader, then reopens the job to see that both
// forms come back from the stream alone.
TEST_F(GraphicsTest, GraphicsWithoutFilesAreKeptWholeUnderTheirStreamDigest)
{
    const CString plain = store().AddGraphic(CGraphicValue(MakePicture(60, 40).get(), CGraphicValue::Key{}, 0x00FF00));
    const CString masked = store().AddGraphic(
        CGraphicValue(MakePicture(24, 16).get(), CGraphicValue::Key{}, -1, MakePicture(24, 16).get()), CString());
    // The same picture and colour added again yields the first key, and the name given this time
    // is not taken over. If it were, the graphic would count as one with a file and its stream
    // would no longer need the full picture.
    EXPECT_EQ(store().AddGraphic(CGraphicValue(MakePicture(60, 40).get(), CGraphicValue::Key{}, 0x00FF00),
                                 CString("late.png")),
              plain);
    EXPECT_TRUE(store().GetGraphicFileName(plain).IsEmpty());
    ASSERT_TRUE(store().SaveJob());

    const QJsonObject graphics = graphicsOf(decodePages());
    struct Case {
        CString key;
        int word;
        qint64 colour;
        // Also decides which stream word is expected: 0x0100 without a mask, 0x0200 with one.
        bool mask;
    };
    // The masked graphic is added with colour -1, which the reader reports as the unsigned 32-bit
    // value 0xFFFFFFFF, or 4294967295. The expected colour is held in 64 bits because an int could
    // not hold that.
    for (const Case &c : {Case{plain, 0x0100, 0x00FF00, false}, Case{masked, 0x0200, 0xFFFFFFFF, true}}) {
        SCOPED_TRACE(Text(c.key));
        // The stream of a graphic is named by a hyphen followed by its key.
        const QJsonObject stream = graphics.value("-" + c.key.qstring()).toObject();
        EXPECT_EQ(stream.value("word").toInt(), c.word);
        EXPECT_EQ(stream.value("kind").toInt(), 1);
        EXPECT_EQ(qint64(stream.value("colour").toDouble()), c.colour);
        EXPECT_EQ(stream.contains("mask"), c.mask);
        if (c.mask) {
            EXPECT_TRUE(stream.value("mask").toObject().value("whole").toBool());
        }
        EXPECT_TRUE(stream.value("adds_up").toBool());
        const QJsonObject pictures = stream.value("pictures").toObject();
        EXPECT_TRUE(pictures.value("draft").toObject().value("whole").toBool());
        EXPECT_TRUE(pictures.value("full").toObject().value("whole").toBool());
        // Without a file name the stream holds both forms and its digest is the key.
        EXPECT_EQ(Text(stream.value("key")), Text(c.key));
    }
    // Three calls of AddGraphic leave two entries, since the repeated picture shares the entry of
    // the first.
    EXPECT_EQ(graphics.value("@List").toObject().value("entries").toArray().size(), 2);

    saveAndReopen();
    // The draft is asked for first and the full picture second, and each must answer with its own
    // identity although the key is the same.
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        CGraphicFile file = store().GetGraphic(plain, full);
        EXPECT_EQ(file.value.GetKind(), CGraphicValue::Raster);
        // The identity after a reopen is made from the key and the form, not from the pixels, so
        // it can be worked out here without the picture.
        EXPECT_EQ(HexOf(file.value.GetKey()), identityOf(plain, full));
        EXPECT_EQ(file.value.GetTransparencyColour(), 0x00FF00);
        // Compares two truth values: the full picture must measure 60x40, and the draft must not.
        // A draft kept at full size would fail the first pass of the loop.
        EXPECT_EQ(SizeOf(file.value.GetPicture()) == "60x40", full);
    }
    EXPECT_TRUE(store().GetGraphic(masked, true).value.GetMask());
}

// With a file name the stream leaves the full picture out and the store reads it from the file
// when asked. The test first reads it that way, then takes the file away to see what is left.
TEST_F(GraphicsTest, AGraphicFromAFileKeepsOnlyItsDraft)
{
    // This folder beside the job file is one of the places searched for graphics without being
    // named in the settings.
    QDir(dir.path()).mkpath("pages#graphics");
    const QString file = dir.filePath("pages#graphics/logo.png");
    QImage image(50, 40, QImage::Format_RGB888);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(file));
    const CString key =
        store().AddGraphic(CGraphicValue(MakePicture(50, 40).get(), CGraphicValue::Key{}), CString("logo.png"));
    ASSERT_TRUE(store().SaveJob());
    const QJsonObject stream = graphicsOf(decodePages()).value("-" + key.qstring()).toObject();
    // Length 0 means that no full picture is stored, while the draft still is.
    EXPECT_EQ(stream.value("pictures").toObject().value("full_length").toInt(), 0);
    EXPECT_TRUE(stream.value("adds_up").toBool());

    CGraphicFile full = store().GetGraphic(key, true);
    // The path tells that the picture came from the file on disk, as the one handed to AddGraphic
    // has the same size and could not be told apart by that.
    EXPECT_EQ(full.path.qstring(), file);
    EXPECT_EQ(Text(full.name), "logo.png");
    EXPECT_EQ(SizeOf(full.value.GetPicture()), "50x40");
    EXPECT_EQ(store().GetGraphicFilePath(key).qstring(), file);

    // The file goes before the reopen, so that the full picture can come neither from disk nor
    // from what the earlier request left in memory.
    QFile::remove(file);
    saveAndReopen();
    EXPECT_EQ(store().GetGraphic(key, true).value.GetKind(), CGraphicValue::None);
    // A failed read must leave no entry among the full pictures; the request answers with kind
    // None, and the draft below still comes from the stream.
    EXPECT_FALSE(store().Pictures().graphicFulls.Contains(key));
    EXPECT_EQ(store().GetGraphic(key, false).value.GetKind(), CGraphicValue::Raster);
}

// GraphicFilePaths is shared by the whole program, so the first list is copied before a test
// changes it and put back by the destructor, which runs even when an ASSERT ends the test early.
// Without that, later tests would search the folders of this one.
class GraphicFilesTest : public GraphicsTest {
protected:
    GraphicFilesTest() : m_saved(GraphicFilePaths[0]) {}
    ~GraphicFilesTest() override { GraphicFilePaths[0] = m_saved; }

    // Makes the file (and its folders) below the job's folder; answers its path.
    CString place(const QString &relative)
    {
        const QString file = dir.filePath(relative);
        QDir().mkpath(QFileInfo(file).path());
        // An empty file is enough, because these tests ask for the path found and do not load a
        // picture.
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return CString(file);
    }

private:
    FolderList m_saved;
};

TEST_F(GraphicFilesTest, FoldersAreSearchedInOrder)
{
    // The absolute folder is taken as it stands, "@\" and "./" both start from the job's folder,
    // and "@+" is replaced by the job's name, so "art@+" becomes "artpages" for the job "pages".
    // The last two entries, a drive without a root and a bare server, add no place to the order
    // below.
    GraphicFilePaths[0] = {CString(dir.filePath("absolute")),
                           CString("@\\marked"),
                           CString("./dotted"),
                           CString("art@+"),
                           CString("C:relative"),
                           CString("//server")};
    // Where the name is looked for, first to last.
    const std::vector<QString> order = {"absolute/logo.png",    "marked/logo.png", "dotted/logo.png",
                                        "artpages/logo.png",    "logo.png",        "pages#graphics/logo.png",
                                        "pages#images/logo.png"};
    // Every candidate exists before the first search. Each round then removes the one just found,
    // so the next search must fall through to the following place; a wrong order shows up in the
    // round where it happens.
    for (const QString &relative : order)
        place(relative);
    for (const QString &relative : order) {
        SCOPED_TRACE(relative.toStdString());
        // No folder "x" exists, so the file is found by the last part of the name alone.
        EXPECT_EQ(store().FindGraphicFile(CString("x/logo.png")).qstring(), dir.filePath(relative));
        QFile::remove(dir.filePath(relative));
    }
    EXPECT_TRUE(store().FindGraphicFile(CString("logo.png")).IsEmpty());
    // The whole name is tried after its file part; an absolute name that exists is itself.
    const CString nested = place("sub/inner.png");
    // The file part "inner.png" lies in none of the folders, which leaves "sub/inner.png" below
    // the job's folder as the match.
    EXPECT_EQ(store().FindGraphicFile(CString("sub/inner.png")), nested);
    EXPECT_EQ(store().FindGraphicFile(nested), nested);
    // An empty name must give an empty path and not one of the folders searched.
    EXPECT_TRUE(store().FindGraphicFile(CString()).IsEmpty());
}

// An untitled job has no folder of its own, so "@\marked" and "rel" have nothing to start from and
// are passed over.
TEST_F(GraphicFilesTest, AnUntitledJobLooksOnlyInAbsoluteFolders)
{
    GraphicFilePaths[0] = {CString("@\\marked"), CString("rel"), CString(dir.filePath("absolute"))};
    ASSERT_TRUE(store().CloseJob());
    ASSERT_TRUE(store().CreateJob(std::nullopt, 0, JobParameters(), false));
    ASSERT_TRUE(store().IsUntitled());
    // Both files do exist below the test's folder, so the empty answer shows that the folders were
    // skipped and not merely that nothing was there.
    for (const char *relative : {"marked/logo.png", "rel/logo.png"})
        place(relative);
    EXPECT_TRUE(store().FindGraphicFile(CString("logo.png")).IsEmpty());
    const CString found = place("absolute/logo.png");
    EXPECT_EQ(store().FindGraphicFile(CString("logo.png")), found);
}

// Refers to one graphic from a subject's value, to one from the job's value and to none from the
// third, saves, then clears the job's value and saves again.
TEST_F(GraphicsTest, GraphicsInUseAtAnyLevelSurviveSaving)
{
    CDetailsField field;
    field.name = CString("Logo");
    field.type = DetailGraphic;
    // The same graphic field is set for the job and for the subjects through pointers to the two
    // setters. It carries no id, so the store gives each level its own, read back below because
    // the values are set by id.
    for (auto set : {&CTheDocumentImpl::SetFileDetailFields, &CTheDocumentImpl::SetItemDetailFields})
        (store().*set)(CDetailsFields().With(field));
    const CString jobFieldId = store().GetDetailFieldSet().fileFields.GetAt(0).id;
    const CString subjectFieldId = store().GetDetailFieldSet().itemFields.GetAt(0).id;
    // The widths 10, 11 and 12 make three different contents; equal pictures would share one key
    // and spoil the count of 3.
    const CString bySubject = store().AddGraphic(CGraphicValue(MakePicture(10, 10).get(), CGraphicValue::Key{}));
    const CString byJob = store().AddGraphic(CGraphicValue(MakePicture(11, 10).get(), CGraphicValue::Key{}));
    const CString never = store().AddGraphic(CGraphicValue(MakePicture(12, 10).get(), CGraphicValue::Key{}));
    const CString subject = store().AddItem(CString(), CString("S"), CDetailsValues());
    store().SetItemDetailValue(subject, subjectFieldId, Variant(bySubject));
    store().SetJobDetailValue(jobFieldId, Variant(byJob));
    saveAndReopen();
    EXPECT_EQ(store().GetGraphics().size(), 3);

    // An empty Variant takes away the sole reference to byJob, which the save just made had still
    // seen in use.
    store().SetJobDetailValue(jobFieldId, Variant());
    saveAndReopen();
    // Graphics that were never in use stay; one that stopped being used goes with its stream.
    const IdList left = store().GetGraphics();
    // Compared as sets, so the test does not depend on the order in which GetGraphics lists the
    // keys.
    EXPECT_EQ(std::set<CString>(left.begin(), left.end()), (std::set<CString>{bySubject, never}));
    const QJsonObject graphics = graphicsOf(decodePages());
    EXPECT_FALSE(graphics.contains("-" + byJob.qstring()));
    EXPECT_TRUE(graphics.contains("-" + bySubject.qstring()));
}

TEST_F(GraphicsTest, SendingToALabKeepsOnlyFileNames)
{
    const CString key = store().AddGraphic(CGraphicValue(MakePicture(10, 10).get(), CGraphicValue::Key{}),
                                           CString("/studio/art/logo.png"));
    // The key stays good although it was made with the full path; "/studio/art/logo.png" is cut
    // down to its last part.
    store().ReduceFilePathsToNames();
    EXPECT_EQ(Text(store().GetGraphicFileName(key)), "logo.png");
}

} // namespace
} // namespace gqvtest
