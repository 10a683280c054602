/*
 * Checks how a store turns a graphic's name into a loaded picture or drawing, keeps it in a cache
 * and answers it for text fields. The tests write real files into a temporary folder, and the
 * store looks names up there while noting each one it is asked for. Whether a result came from the
 * cache is judged by comparing picture pointers, so the earlier pictures must stay held during the
 * comparison. Python supplies the drawing fixtures and an independent calculation of a file's
 * identity.
 */
#include "storetest.h"

#include "imaging/include/hvz/imaging.h"
#include "tests/foundation/python.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Finds graphic files by exact name in one folder and remembers the names it was asked for.
class FolderStore : public TestStoreBase {
public:
    explicit FolderStore(const QString &folder) : m_folder(folder) {}
    CString FindGraphicFile(const CString &fileName) override
    {
        // Noted before the file is looked for, so names that are not found are listed too and the
        // order of the attempts can be checked.
        asked.append(fileName.qstring());
        const QString path = QDir(m_folder).filePath(fileName.qstring());
        // An empty path means not found, upon which GetGraphic moves on to the next extension.
        return QFile::exists(path) ? CString(path) : CString();
    }
    QStringList asked;

private:
    QString m_folder;
};

class DocumentGraphics : public testing::Test {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // A picture file of the given width, 8 pixels high, last written at `written`.
    void writePicture(const QString &name, int width,
                      const QDateTime &written = QDateTime(QDate(2024, 5, 1), QTime(12, 0)))
    {
        QImage image(width, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        // The text after the last dot chooses the format: a.bmp is saved as BMP, and any other
        // extension as PNG.
        ASSERT_TRUE(image.save(path(name), name.section('.', -1).toUpper() == "BMP" ? "BMP" : "PNG"));
        // Comes after saving, which would otherwise leave the current time on the file.
        setWritten(name, written);
    }
    void setWritten(const QString &name, const QDateTime &written)
    {
        QFile file(path(name));
        // ReadWrite keeps the contents, where WriteOnly alone would empty the file; the time can
        // only be set while the file is open.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    static LONG widthOf(const CGraphicFile &file)
    {
        // Stays -1 when there is no picture, so the caller's comparison fails too instead of
        // following a null pointer.
        LONG width = -1;
        EXPECT_TRUE(file.value.GetPicture());
        if (file.value.GetPicture()) {
            EXPECT_EQ(file.value.GetPicture()->GetWidth(&width), S_OK);
        }
        return width;
    }

    QTemporaryDir m_dir;
};

TEST_F(DocumentGraphics, NameWithoutExtensionFindsPngAfterJpgAndJpeg)
{
    // The extension is in capitals because the attempts use capitals, and on a case-sensitive file
    // system logo.png would not be found.
    writePicture("logo.PNG", 12);
    FolderStore store(m_dir.path());
    const CGraphicFile file = store.GetGraphic(u"logo", false);
    EXPECT_EQ(store.asked, (QStringList{"logo", "logo.JPG", "logo.JPEG", "logo.PNG"}));
    EXPECT_EQ(file.value.GetKind(), CGraphicValue::Raster);
    // The name remains as it was asked for, without the extension; only the path shows which file
    // was found.
    EXPECT_EQ(file.name, CString(u"logo"));
    EXPECT_EQ(file.path.qstring(), path("logo.PNG"));
    EXPECT_EQ(widthOf(file), 12);
}

TEST_F(DocumentGraphics, CachedWhileUnchangedAndReloadedWhenRewritten)
{
    for (const QString name : {"a.png", "a.bmp"}) {
        SCOPED_TRACE(name.toStdString());
        writePicture(name, 10);
        FolderStore store(m_dir.path());
        const CGraphicFile first = store.GetGraphic(CString(name), false);
        EXPECT_EQ(first.value.GetKind(), CGraphicValue::Raster);
        EXPECT_EQ(widthOf(first), 10);
        // The same pointer means that the file was not loaded again. Since first holds its
        // picture, a newly loaded one could not have the same address.
        EXPECT_EQ(store.GetGraphic(CString(name), false).value.GetPicture(), first.value.GetPicture());
        EXPECT_NE(store.GetGraphic(CString(name), true).value.GetPicture(), first.value.GetPicture()); // full apart

        // Changes both the width and the time, which is ten seconds later than the default one.
        writePicture(name, 20, QDateTime(QDate(2024, 5, 1), QTime(12, 0, 10)));
        const CGraphicFile second = store.GetGraphic(CString(name), false);
        EXPECT_NE(second.value.GetPicture(), first.value.GetPicture());
        EXPECT_EQ(widthOf(second), 20);
    }
}

TEST_F(DocumentGraphics, BmpFileKeepsItsPixelsAndIsNotAnExtensionTried)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 10));
    // Marks one corner in the bottom row. If the rows were read upside down, this pixel would turn
    // up at (5, 0).
    image.setPixel(5, 3, qRgb(1, 2, 250));
    ASSERT_TRUE(image.save(path("badge.bmp"), "BMP"));
    FolderStore store(m_dir.path());
    const CGraphicFile file = store.GetGraphic(u"badge.bmp", false);
    ASSERT_EQ(file.value.GetKind(), CGraphicValue::Raster);
    // Written back as PNG and read by Qt: the same pixels, bottom-up BMP rows in their place.
    ASSERT_EQ(file.value.GetPicture()->SaveFile(CString(path("back.png")).GetString(), BITMAP_FILE_PNG, 24, 0), S_OK);
    const QImage back(path("back.png"));
    ASSERT_EQ(back.size(), QSize(6, 4));
    EXPECT_EQ(back.pixel(0, 0), qRgb(200, 40, 10));
    EXPECT_EQ(back.pixel(5, 3), qRgb(1, 2, 250));

    store.asked.clear();
    // The file badge.bmp exists, yet the bare name does not find it: the name itself and four
    // extensions are tried, and BMP is not among them.
    EXPECT_EQ(store.GetGraphic(u"badge", false).value.GetKind(), CGraphicValue::None);
    EXPECT_EQ(store.asked, (QStringList{"badge", "badge.JPG", "badge.JPEG", "badge.PNG", "badge.TIF"}));
}

TEST_F(DocumentGraphics, SeventeenthNameDropsTheLeastRecentlyUsed)
{
    for (int i = 0; i < 17; ++i)
        writePicture(QString("g%1.png").arg(i), 4 + i);
    FolderStore store(m_dir.path());
    std::vector<IBitmapPtr> loaded; // held, so that a reloaded picture cannot reuse an address
    // Loads g0 to g15, which fills the cache with its sixteen entries.
    for (int i = 0; i < 16; ++i)
        loaded.push_back(store.GetGraphic(CString(QString("g%1.png").arg(i)), false).value.GetPicture());
    EXPECT_EQ(store.GetGraphic(u"g0.png", false).value.GetPicture(), loaded[0].get()); // g0 used again
    store.GetGraphic(u"g16.png", false);                                               // g1 is now the oldest
    EXPECT_EQ(store.GetGraphic(u"g0.png", false).value.GetPicture(), loaded[0].get());
    EXPECT_EQ(store.GetGraphic(u"g2.png", false).value.GetPicture(), loaded[2].get());
    // Has to be the last check: loading g1 again pushes out another entry, and had it come before
    // the line above, that entry would have been g2.
    EXPECT_NE(store.GetGraphic(u"g1.png", false).value.GetPicture(), loaded[1].get());
}

TEST_F(DocumentGraphics, DrawingFileGivesAVectorAndTextFileTheEmptyGraphic)
{
    // The folder travels through standard input and becomes the fixture script's argument, so it
    // needs no quoting inside the Python text.
    const QByteArray out =
        RunPython("import runpy, sys\nsys.argv = ['graphic_fixtures.py', sys.stdin.read()]\n"
                  "runpy.run_path('" TEST_SOURCE_DIR "/../imaging/graphic_fixtures.py', run_name='__main__')",
                  m_dir.path().toUtf8());
    (void)out;
    QFile text(path("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture\n");
    text.close();
    FolderStore store(m_dir.path());

    const CGraphicFile drawing = store.GetGraphic(u"placeable.wmf", true);
    EXPECT_EQ(drawing.value.GetKind(), CGraphicValue::Vector);
    ASSERT_TRUE(drawing.value.GetVector());
    LONG width = 0;
    EXPECT_EQ(drawing.value.GetVector()->GetWidth(&width), S_OK);
    EXPECT_EQ(width, 288);

    // A file that exists but holds no graphic gives the same result as a missing one, with name
    // and path left empty as well.
    for (const char16_t *name : {u"notes.txt", u"missing.png"}) {
        SCOPED_TRACE(CString(name).qstring().toStdString());
        const CGraphicFile empty = store.GetGraphic(name, false);
        EXPECT_EQ(empty.value.GetKind(), CGraphicValue::None);
        EXPECT_EQ(empty.name, CString());
        EXPECT_EQ(empty.path, CString());
    }
}

// A folder store with one job detail field "Logo" whose value names a graphic file.
class InfoStore : public FolderStore {
public:
    explicit InfoStore(const QString &folder) : FolderStore(folder)
    {
        CDetailsField field;
        field.id = u"id-logo";
        field.name = u"Logo";
        m_levels.fileFields.Add(field);
    }
    DetailLevels &GetDetailFieldSet() override { return m_levels; }
    CDetailsValues GetJobDetails() override { return values; }
    CDetails details() { return CDetails{m_levels.fileFields, values}; }
    CDetailsValues values;

private:
    DetailLevels m_levels;
};

// The identity of the design item a field answered; empty when it answered no item.
QByteArray itemIdentity(const Variant &result)
{
    if (result.vt != VT_UNKNOWN || !result.punkVal)
        return QByteArray();
    ComPtr<IImage> item;
    EXPECT_EQ(result.punkVal->QueryInterface(IImage::iid(), reinterpret_cast<void **>(item.put())), S_OK);
    // Sixteen bytes, the length of the MD5 digest that serves as the identity; GetIdentity writes
    // straight into this buffer.
    QByteArray identity(16, '\0');
    EXPECT_EQ(item->GetIdentity(reinterpret_cast<BYTE *>(identity.data())), S_OK);
    return identity;
}

TEST_F(DocumentGraphics, GraphicFieldsAnswerTheDesignItemWithTheFilesIdentity)
{
    writePicture("seal.bmp", 9);
    const CGraphicValue::Key key = GraphicFileIdentity(CString(path("seal.bmp")));
    const QByteArray identity(reinterpret_cast<const char *>(key.data()), int(key.size()));
    InfoStore store(m_dir.path());

    Variant result;
    EXPECT_TRUE(store.GetInfo(nullptr, u"seal.bmp", 0, &result, 1));
    EXPECT_EQ(itemIdentity(result), identity);
    result.clear();
    EXPECT_FALSE(store.GetInfo(nullptr, u"seal.bmp", 0, &result, 0));    // a value request
    EXPECT_FALSE(store.GetInfo(nullptr, u"missing.bmp", 0, &result, 1)); // no such file

    // Answering and giving an item are separate: a detail that names a missing file still counts
    // as answered but leaves the result empty.
    const struct {
        const char *what;
        const char16_t *value;
        bool answered;
        bool item;
    } cases[] = {
        {"detail naming a graphic", u"seal.bmp", true, true},
        {"detail naming a missing file answers, leaving the result", u"missing.bmp", true, false},
        {"empty detail", u"", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The value is stored under the field's id, while the look-up below uses its name and
        // finds Logo although it is written as logo.
        store.values.Set(u"id-logo", Variant(CString(c.value)));
        Variant value;
        EXPECT_EQ(store.GetDetailValue(store.details(), u"logo", 0, &value, 1), c.answered);
        EXPECT_EQ(itemIdentity(value), c.item ? identity : QByteArray());
        if (!c.item) {
            // An empty identity would also come from some other kind of value, so this makes sure
            // that nothing was written to the result.
            EXPECT_EQ(value.vt, VT_EMPTY);
        }
    }
}

TEST_F(DocumentGraphics, IdentityIsTheDigestPythonComputesOfThePath)
{
    writePicture("id.png", 6);
    FolderStore store(m_dir.path());
    CGraphicFile file = store.GetGraphic(u"id.png", false);
    // Computes the MD5 of the prefix graphic/, a zero byte and the path in UTF-16 little-endian
    // without the C++ code. Changing the prefix, the encoding or the form of the path would change
    // the identity of each graphic and fail here.
    const QByteArray expected = RunPython("import hashlib, sys\n"
                                          "p = sys.stdin.read()\n"
                                          "print(hashlib.md5(b'graphic/\\0' + p.encode('utf-16-le')).hexdigest())",
                                          path("id.png").toUtf8());
    const CGraphicValue::Key &key = file.value.GetKey();
    // The trim removes the newline that print adds, and toHex gives lower-case digits just as
    // hexdigest does.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(key.data()), int(key.size())).toHex(), expected.trimmed());
}

} // namespace
