// Writing PCX, TGA, BMP and PICT files and reading PCX files: PIL and ImageMagick read every file we
// write with its size, depth, resolution and pixels; the seven export types repeat byte for byte; PCX
// files of PIL and ImageMagick load with the pixels their makers read; damaged PCX files are refused;
// and the picture-file reader's format and bits rewrite a file at its own depth.
#include "picturefiletest.h"

#include "imaging/include/hvz/bitmapfile.h"
#include "imaging/include/hvz/bitmapresolution.h"

#include <QtEndian>

#include <functional>

namespace {

class PictureFileExports : public PictureFileTest {
protected:
    void SetUp() override
    {
        python("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')",
               {script(), "make", path("")});
    }
    static QString script() { return QString(TEST_SOURCE_DIR) + "/export_files.py"; }

    // What PIL and ImageMagick say of a written file against its source (export_files.py check).
    QByteArray check(const QString &written, const QString &reference, const char *format, LONG bits,
                     const char *dpi = "300")
    {
        return python("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')",
                      {script(), "check", written, reference, format, QString::number(bits), dpi});
    }

    static ComPtr<IBitmapFile> probed(const QString &file)
    {
        ComPtr<IBitmapFile> reader;
        EXPECT_EQ(CoCreateInstance(CLSID_BitmapFile, nullptr, CLSCTX_ALL, IBitmapFile::iid(),
                                   reinterpret_cast<void **>(reader.put())),
                  S_OK);
        EXPECT_EQ(reader->Open(wide(file).c_str()), S_OK) << file.toStdString();
        return reader;
    }
};

struct WrittenType {
    LONG type;
    const char *format;
    const char *extension;
};

const WrittenType kWrittenTypes[] = {
    {BITMAP_FILE_PCX, "pcx", "pcx"},
    {BITMAP_FILE_TGA, "tga", "tga"},
    {BITMAP_FILE_BMP, "bmp", "bmp"},
    {BITMAP_FILE_PICT, "pict", "pct"},
};

TEST_F(PictureFileExports, PilAndImageMagickReadEveryFileWeWrite)
{
    for (const WrittenType &t : kWrittenTypes)
        for (const char *source : {"source.png", "source-rgba.png"})
            for (LONG bits : {24, 8}) {
                SCOPED_TRACE(std::string(t.format) + " " + source + " bits " + std::to_string(bits));
                ComPtr<IBitmap> bitmap = loaded(source);
                const QString file = path(QStringLiteral("written.") + t.extension);
                ASSERT_EQ(bitmap->SaveFile(wide(file).c_str(), t.type, bits, 0), S_OK);
                EXPECT_EQ(check(file, path(source), t.format, bits), "ok");
            }
}

// PICT lines of fewer than 8 bytes are not packed, those of more than 250 give their packed length in two
// bytes; PCX lines of an odd width end in a padding byte.
TEST_F(PictureFileExports, LinesOfEveryLengthClassAreRead)
{
    for (int width : {1, 2, 3, 62, 63, 66, 67, 84})
        for (const WrittenType &t : {kWrittenTypes[0], kWrittenTypes[3]}) {
            SCOPED_TRACE(std::string(t.format) + " width " + std::to_string(width));
            python("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')",
                   {script(), "ramp", path(""), QString::number(width)});
            const QString file = path(QStringLiteral("ramp.") + t.extension);
            ASSERT_EQ(loaded("ramp.png")->SaveFile(wide(file).c_str(), t.type, 24, 0), S_OK);
            EXPECT_EQ(check(file, path("ramp.png"), t.format, 24), "ok");
        }
}

TEST_F(PictureFileExports, GreyPicturesAsTheyAreGiveEightBitFiles)
{
    ComPtr<IBitmap> bitmap = newBitmap();
    ASSERT_EQ(bitmap->LoadFile(wide(path("source.png")).c_str(), 8), S_OK);
    for (const WrittenType &t : kWrittenTypes) {
        SCOPED_TRACE(t.format);
        const QString file = path(QStringLiteral("grey.") + t.extension);
        ASSERT_EQ(bitmap->SaveFile(wide(file).c_str(), t.type, 0, 0), S_OK);
        EXPECT_EQ(check(file, path("source.png"), t.format, 8), "ok");
    }
}

TEST_F(PictureFileExports, TheSevenExportTypesRepeatByteForByte)
{
    const LONG types[] = {BITMAP_FILE_JPEG, BITMAP_FILE_PNG, BITMAP_FILE_TIFF, BITMAP_FILE_TGA,
                          BITMAP_FILE_BMP,  BITMAP_FILE_PCX, BITMAP_FILE_PICT};
    for (LONG type : types)
        for (LONG bits : {24, 8}) {
            SCOPED_TRACE("type " + std::to_string(type) + " bits " + std::to_string(bits));
            QByteArray runs[2];
            for (QByteArray &bytes : runs) {
                ComPtr<IBitmap> bitmap = loaded("source-rgba.png");
                const QString file = path("repeat");
                ASSERT_EQ(bitmap->SaveFile(wide(file).c_str(), type, bits, 0), S_OK);
                bytes = fileBytes(file);
                EXPECT_EQ(savedToStream(bitmap.get(), type, bits, 0), bytes);
            }
            EXPECT_FALSE(runs[0].isEmpty());
            EXPECT_EQ(runs[0], runs[1]);
        }
}

TEST_F(PictureFileExports, PcxFilesOfPilAndImageMagickLoadWithTheirPixels)
{
    struct Case {
        const char *name;
        bool grey;
    } cases[] = {
        {"pil-1.pcx", true},    {"pil-l.pcx", true},     {"pil-p.pcx", false},
        {"pil-rgb.pcx", false}, {"im-rgb.pcx", false},   {"im-p.pcx", false},
        {"im-mono.pcx", false}, {"planes-4.pcx", false}, {"packed-4.pcx", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IBitmap> bitmap = newBitmap();
        ASSERT_EQ(bitmap->LoadFile(wide(path(c.name)).c_str(), 0), S_OK);
        EXPECT_EQ(rgbBytes(bitmap.get()), fileBytes(path(QString(c.name) + ".rgb")));
        EXPECT_EQ(stateOf(bitmap.get()).picture().grey, c.grey);
        LONG format = 0, bits = 0;
        ComPtr<IBitmapFile> reader = probed(path(c.name));
        EXPECT_EQ(reader->GetFormat(&format), S_OK);
        EXPECT_EQ(format, BITMAP_FILE_PCX);
        EXPECT_EQ(reader->GetFormatOption(&bits), S_OK);
        EXPECT_EQ(bits, c.grey ? 8 : 24);
    }
}

TEST_F(PictureFileExports, PcxResolutionIsReadFromTheHeader)
{
    ComPtr<IBitmap> bitmap = loaded("source.png");
    ComPtr<IBitmapResolution> resolution;
    ASSERT_EQ(bitmap.query(resolution), S_OK);
    ASSERT_EQ(resolution->SetResolution(150, 203), S_OK);
    const QString file = path("dpi.pcx");
    ASSERT_EQ(bitmap->SaveFile(wide(file).c_str(), BITMAP_FILE_PCX, 24, 0), S_OK);
    ComPtr<IBitmap> back = newBitmap();
    ASSERT_EQ(back->LoadFile(wide(file).c_str(), 0), S_OK);
    EXPECT_EQ(stateOf(back.get()).picture().dpiX1000, 150'000u);
    EXPECT_EQ(stateOf(back.get()).picture().dpiY1000, 203'000u);
    EXPECT_EQ(rgbBytes(back.get()), rgbBytes(bitmap.get()));
}

// Damage to a PCX file we wrote, by byte offset: the file is refused by LoadFile (S_FALSE, the picture
// as it was) and, when the header shows it, by the picture-file reader.
TEST_F(PictureFileExports, DamagedPcxFilesAreRefused)
{
    ComPtr<IBitmap> source = loaded("source.png");
    const QByteArray good = savedToStream(source.get(), BITMAP_FILE_PCX, 24, 0);
    const auto put16 = [](QByteArray &bytes, int at, int value) {
        qToLittleEndian<quint16>(quint16(value), bytes.data() + at);
    };
    struct Case {
        const char *what;
        std::function<void(QByteArray &)> damage;
        bool headerShows;
    } cases[] = {
        {"cut in the last line", [](QByteArray &b) { b.chop(3); }, false},
        {"cut after the header", [](QByteArray &b) { b.truncate(130); }, false},
        {"two planes", [](QByteArray &b) { b[65] = 2; }, true},
        {"12 bits", [](QByteArray &b) { b[3] = 12; }, true},
        {"no run-length encoding", [](QByteArray &b) { b[2] = 0; }, true},
        {"version 1", [](QByteArray &b) { b[1] = 1; }, true},
        {"lines too short for the window", [&](QByteArray &b) { put16(b, 66, 100); }, true},
        {"a window that ends before it starts", [&](QByteArray &b) { put16(b, 4, 500); }, true},
        {"a window above the limits",
         [&](QByteArray &b) {
             put16(b, 8, 0xFFFE);
             put16(b, 10, 0xFFFE);
             put16(b, 66, 0xFFFF);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = good;
        c.damage(bytes);
        const QString file = written("damaged.pcx", bytes);
        ComPtr<IBitmap> bitmap = loaded("source.png");
        EXPECT_EQ(bitmap->LoadFile(wide(file).c_str(), 0), S_FALSE);
        EXPECT_EQ(rgbBytes(bitmap.get()), rgbBytes(source.get()));
        if (c.headerShows) {
            ComPtr<IBitmapFile> reader;
            ASSERT_EQ(CoCreateInstance(CLSID_BitmapFile, nullptr, CLSCTX_ALL, IBitmapFile::iid(),
                                       reinterpret_cast<void **>(reader.put())),
                      S_OK);
            EXPECT_EQ(reader->Open(wide(file).c_str()), S_FALSE);
        }
    }
}

// A 4 x 2 RGB file of one plane-line of 12 bytes per line: runs that fill each line exactly load, a run
// one byte longer than its line is refused rather than spilling into the next.
TEST_F(PictureFileExports, PcxRunsNeverPassTheEndOfTheirLine)
{
    QByteArray header(128, '\0');
    const char fields[] = {10, 5, 1, 8, 0, 0, 0, 0, 3, 0, 1, 0};
    header.replace(0, sizeof fields, fields, sizeof fields);
    header[65] = 3;
    header[66] = 4;
    const auto line = [](int run, char value) { return QByteArray(1, char(0xC0 | run)) + value; };
    ComPtr<IBitmap> bitmap = newBitmap();
    ASSERT_EQ(bitmap->LoadFile(wide(written("exact.pcx", header + line(12, 0x11) + line(12, 0x22))).c_str(), 0), S_OK);
    EXPECT_EQ(rgbAt(bitmap.get(), 3, 0), 0x111111u);
    EXPECT_EQ(rgbAt(bitmap.get(), 0, 1), 0x222222u);
    EXPECT_EQ(bitmap->LoadFile(wide(written("over.pcx", header + line(13, 0x11) + line(11, 0x22))).c_str(), 0),
              S_FALSE);
    EXPECT_EQ(rgbAt(bitmap.get(), 0, 1), 0x222222u); // as it was
}

// A file turned where it lies (a printed page): the format and bits the reader gives, passed back to SaveFile,
// write the file at its own depth again.
TEST_F(PictureFileExports, FormatAndBitsOfTheReaderRewriteAFileAtItsDepth)
{
    for (const WrittenType &t : kWrittenTypes) {
        if (t.type == BITMAP_FILE_PICT)
            continue; // not read
        for (LONG bits : {24, 8}) {
            SCOPED_TRACE(std::string(t.format) + " bits " + std::to_string(bits));
            const QString file = path(QStringLiteral("first.") + t.extension);
            ASSERT_EQ(loaded("source.png")->SaveFile(wide(file).c_str(), t.type, bits, 0), S_OK);
            LONG format = 0, option = 0;
            ComPtr<IBitmapFile> reader = probed(file);
            ASSERT_EQ(reader->GetFormat(&format), S_OK);
            ASSERT_EQ(reader->GetFormatOption(&option), S_OK);
            EXPECT_EQ(format, t.type);
            EXPECT_EQ(option, bits);
            ComPtr<IBitmap> again = newBitmap();
            ASSERT_EQ(again->LoadFile(wide(file).c_str(), 0), S_OK);
            ASSERT_EQ(again->SaveFile(wide(path("again")).c_str(), format, option, 0), S_OK);
            EXPECT_EQ(fileBytes(path("again")), fileBytes(file));
        }
    }
}

TEST_F(PictureFileExports, PicturesLargerThanTheFileCanHoldAreRefused)
{
    struct Case {
        LONG type, width, height;
    } cases[] = {
        {BITMAP_FILE_PICT, 4096, 1},
        {BITMAP_FILE_PICT, 1, 32768},
        {BITMAP_FILE_TGA, 65536, 1},
        {BITMAP_FILE_PCX, 65535, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        ComPtr<IBitmap> bitmap = created(c.width, c.height, 8);
        EXPECT_EQ(bitmap->SaveFile(wide(path("large")).c_str(), c.type, 0, 0), E_INVALIDARG);
        EXPECT_FALSE(QFile::exists(path("large")));
    }
    // The largest a PICT file holds is written.
    EXPECT_EQ(created(4095, 2, 8)->SaveFile(wide(path("widest.pct")).c_str(), BITMAP_FILE_PICT, 0, 0), S_OK);
}

} // namespace
