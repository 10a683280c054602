// The golden files of version 1 of the component's own stored forms (pictures, graphics, designs)
// were written by the code they guard. Here readers written from the layouts alone (hvzp_reader.py,
// hvzg_reader.py, hvzd.py, with PIL for the pixels) decode each one and its fields are checked
// against what the file was made to hold.
#include "picturetest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString fixturePath(const char *name)
{
    return QString(TEST_SOURCE_DIR) + "/fixtures/" + name;
}

class GoldenFiles : public PictureTest {
protected:
    // The JSON answer of a reader of tests/imaging run on a golden file.
    // (Const, so that its values can be indexed in place.)
    static const QJsonObject read(const char *reader, const char *file)
    {
        static constexpr char kRun[] = "import runpy, sys\nsys.argv = sys.argv[1:]\n"
                                       "runpy.run_path(sys.argv[0], run_name='__main__')";
        return QJsonDocument::fromJson(python(kRun, {QString(TEST_SOURCE_DIR) + "/" + reader, fixturePath(file)}))
            .object();
    }
    // The values of one payload of a persisted picture ("PIXL" or "MASK"), as PIL decodes them:
    // [r, g, b] per pixel, or the grey value, row by row.
    static QJsonArray pixels(const char *file, const char *tag)
    {
        static constexpr char kPixels[] = R"(
import io, json, sys
sys.path.insert(0, sys.argv[1])
import hvzp_reader
from PIL import Image
data = open(sys.argv[2], 'rb').read()
version, chunks, end = hvzp_reader.read_record(data, 0)
payload = dict(chunks)[sys.argv[3]]
image = Image.open(io.BytesIO(payload[1:] if sys.argv[3] == 'PIXL' else payload))
print(json.dumps([list(p) if isinstance(p, tuple) else p for p in image.getdata()]))
)";
        return QJsonDocument::fromJson(python(kPixels, {TEST_SOURCE_DIR, fixturePath(file), tag})).array();
    }
};

QJsonArray strings(const QStringList &list)
{
    return QJsonArray::fromStringList(list);
}

TEST_F(GoldenFiles, PersistedPicturesHoldTheirFields)
{
    const struct {
        const char *file;
        QStringList tags;
        int width, height;
        QStringList flags;
        double dpiX, dpiY;
        int kind;
        qint64 key;
        const char *pixels; // the PIL mode of the pixels ("PIXL", else "SRC ")
    } cases[] = {
        {"picture-v1-colour.hvzp", {"HEAD", "PIXL"}, 3, 2, {}, 300, 300, 0, 0xFFFFFFFF, "RGB"},
        {"picture-v1-grey.hvzp", {"HEAD", "PIXL"}, 3, 2, {"grey"}, 200, 150, 0, 0xFFFFFFFF, "L"},
        {"picture-v1-lossless-alpha.hvzp",
         {"HEAD", "PIXL", "MASK", "ICCP"},
         6,
         4,
         {"mask", "filemask"},
         200,
         200,
         3,
         0xFFFFFFFF,
         "RGB"},
        {"picture-v1-lossless-source.hvzp",
         {"HEAD", "PIXL", "MASK", "TMSK", "SRC "},
         6,
         4,
         {"mask", "source", "filemask"},
         96,
         96,
         2,
         0,
         "RGB"},
        {"picture-v1-compact-jpeg.hvzp", {"HEAD", "PIXL"}, 6, 4, {}, 96, 96, 0, 0xFFFFFFFF, "RGB"},
        {"picture-v1-compact-source.hvzp", {"HEAD", "SRC "}, 16, 8, {"source"}, 96, 96, 0, 0xFFFFFFFF, "RGB"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QJsonObject file = read("hvzp_reader.py", c.file);
        EXPECT_EQ(file["rest"].toString(), "") << "bytes after the record";
        ASSERT_EQ(file["records"].toArray().size(), 1);
        const QJsonObject record = file["records"][0].toObject();
        EXPECT_EQ(record["version"].toInt(), 1);
        EXPECT_EQ(record["tags"].toArray(), strings(c.tags));
        const QJsonObject head = record["head"].toObject();
        EXPECT_EQ(head["width"].toInt(), c.width);
        EXPECT_EQ(head["height"].toInt(), c.height);
        EXPECT_EQ(head["flags"].toArray(), strings(c.flags));
        EXPECT_EQ(head["dpi"].toArray(), (QJsonArray{c.dpiX, c.dpiY}));
        EXPECT_EQ(head["kind"].toInt(), c.kind);
        EXPECT_EQ(qint64(head["key"].toDouble()), c.key);
        // Every payload decodes to the size of the head.
        for (const char *payload : {"pixl", "mask", "tmsk", "src"}) {
            if (!record.contains(payload))
                continue;
            SCOPED_TRACE(payload);
            EXPECT_EQ(record[payload]["size"].toArray(), (QJsonArray{c.width, c.height}));
        }
        const QJsonObject shown = record[record.contains("pixl") ? "pixl" : "src"].toObject();
        EXPECT_EQ(shown["mode"].toString(), c.pixels);
    }
}

TEST_F(GoldenFiles, PersistedPicturesHoldTheirPixels)
{
    // The colour picture: six known pixels; the grey one: their luma (ITU-R 601), rounded.
    const QJsonArray colour = pixels("picture-v1-colour.hvzp", "PIXL");
    EXPECT_EQ(colour, (QJsonArray{QJsonArray{255, 0, 0}, QJsonArray{0, 255, 0}, QJsonArray{0, 0, 255},
                                  QJsonArray{10, 20, 30}, QJsonArray{128, 128, 128}, QJsonArray{255, 255, 255}}));
    QJsonArray luma;
    for (const QJsonValue &p : colour)
        luma.append(qRound(0.299 * p[0].toInt() + 0.587 * p[1].toInt() + 0.114 * p[2].toInt()));
    EXPECT_EQ(pixels("picture-v1-grey.hvzp", "PIXL"), luma);

    // The alpha picture: ramps of red along x, green along y, blue along both; its mask is 255 less
    // the alpha PIL was given (50 a column, 10 a row, in a byte that wraps).
    const QJsonArray rgb = pixels("picture-v1-lossless-alpha.hvzp", "PIXL");
    const QJsonArray mask = pixels("picture-v1-lossless-alpha.hvzp", "MASK");
    ASSERT_EQ(rgb.size(), 24);
    ASSERT_EQ(mask.size(), 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            SCOPED_TRACE(::testing::Message() << "pixel " << x << "," << y);
            EXPECT_EQ(rgb[y * 6 + x].toArray(), (QJsonArray{40 * x, 60 * y, 20 * x + 30 * y}));
            EXPECT_EQ(mask[y * 6 + x].toInt(), 255 - (50 * x + 10 * y) % 256);
        }

    // The kept file bytes of the source forms: a 16 x 8 JPEG at quality 90 (type code 10, 24-bit load)
    // and a PNG (code 75) whose pixels are those of the record.
    const QJsonObject compact =
        read("hvzp_reader.py", "picture-v1-compact-source.hvzp")["records"][0]["src"].toObject();
    EXPECT_EQ(compact["format"].toString(), "JPEG");
    EXPECT_EQ(compact["quality"].toInt(), 90);
    EXPECT_EQ(compact["code"].toInt(), 10);
    EXPECT_EQ(compact["flags"].toInt(), 24);
    const QJsonObject lossless = read("hvzp_reader.py", "picture-v1-lossless-source.hvzp")["records"][0].toObject();
    EXPECT_EQ(lossless["src"]["format"].toString(), "PNG");
    EXPECT_EQ(lossless["src"]["code"].toInt(), 75);
    EXPECT_EQ(lossless["src"]["pixels_md5"], lossless["pixl"]["pixels_md5"]);
    EXPECT_EQ(read("hvzp_reader.py", "picture-v1-compact-jpeg.hvzp")["records"][0]["pixl"]["quality"].toInt(), 90);
}

TEST_F(GoldenFiles, GraphicsHoldTheirMetafiles)
{
    // The metafiles of graphic_fixtures.py: a placeable WMF whose box is 3000 x 1500 units at 1000 an
    // inch, and an EMF framed (1000, 500)-(6080, 3040) in 0.01 mm; both 96-dpi sizes as they load.
    const QJsonObject placeable = read("hvzg_reader.py", "graphic-v1-placeable.hvzg");
    EXPECT_EQ(placeable["version"].toInt(), 1);
    EXPECT_EQ(placeable["format"].toString(), "WMF");
    EXPECT_EQ(placeable["rest"].toString(), "");
    const QJsonObject wmf = placeable["metafile"].toObject();
    EXPECT_EQ(wmf["placeable"]["box"].toArray(), (QJsonArray{100, 50, 3100, 1550}));
    EXPECT_EQ(wmf["placeable"]["inch"].toInt(), 1000);
    EXPECT_TRUE(wmf["placeable"]["checksum_ok"].toBool());
    EXPECT_TRUE(wmf["whole"].toBool()) << "the header's size covers the metafile exactly";
    EXPECT_EQ(wmf["pixels"].toArray(), (QJsonArray{288, 144}));

    const QJsonObject frame = read("hvzg_reader.py", "graphic-v1-frame.hvzg");
    EXPECT_EQ(frame["version"].toInt(), 1);
    EXPECT_EQ(frame["format"].toString(), "EMF");
    EXPECT_EQ(frame["rest"].toString(), "");
    const QJsonObject emf = frame["metafile"].toObject();
    EXPECT_TRUE(emf["signature_ok"].toBool());
    EXPECT_TRUE(emf["whole"].toBool());
    EXPECT_EQ(emf["frame"].toArray(), (QJsonArray{1000, 500, 6080, 3040}));
    EXPECT_EQ(emf["pixels"].toArray(), (QJsonArray{192, 96}));
}

TEST_F(GoldenFiles, DesignsHoldEveryClassAndShareWhatTheyShare)
{
    // Both hold the design of every class (designtest.h): a document of eight entries whose second
    // entry and named object are the first hole again; the one with pictures also holds the shared
    // picture (5 x 3) and the graphic of graphic-v1-frame.hvzg, each once.
    const struct {
        const char *file;
        int count;
        QList<int> codes;
        QJsonArray back;
    } cases[] = {
        {"design-v1-items.hvzd", 11, {1, 2, 6, 3, 4, 5, 7, 8, 2, 1, 6}, {QJsonArray{0, 1}, QJsonArray{0, 1}}},
        {"design-v1-pictures.hvzd",
         13,
         {1, 2, 6, 16, 3, 4, 5, 7, 17, 8, 2, 1, 6},
         {QJsonArray{0, 1}, QJsonArray{12, 3}, QJsonArray{0, 1}}},
    };
    const QString graphicMd5 = read("hvzg_reader.py", "graphic-v1-frame.hvzg")["md5"].toString();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QJsonObject design = read("hvzd.py", c.file);
        EXPECT_EQ(design["version"].toInt(), 1);
        EXPECT_EQ(design["count"].toInt(), c.count);
        const QJsonArray objects = design["objects"].toArray();
        QList<int> codes;
        for (const QJsonValue &o : objects)
            codes << o["code"].toInt();
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(design["back"].toArray(), c.back);

        const QJsonObject top = objects[0].toObject();
        EXPECT_EQ(top["identity"].toString(), "0102030405060708090a0b0c0d0e0f10");
        EXPECT_EQ(top["size"].toArray(), (QJsonArray{3, 10.0, 8.0, 0.25}));
        EXPECT_EQ(top["properties"].toArray(), strings({"count", "name", "ratio"}));
        EXPECT_EQ(top["entries"].toArray(),
                  strings({"portrait", "again", "labeled", "area", "composite", "graphic", "text", "block"}));
        EXPECT_EQ(top["named"].toArray(), strings({"shared"}));
        for (const QJsonValue &o : objects) {
            if (o["code"].toInt() == 16) {
                const QJsonObject picture = o["picture"]["records"][0].toObject();
                EXPECT_EQ(picture["head"]["width"].toInt(), 5);
                EXPECT_EQ(picture["head"]["height"].toInt(), 3);
                EXPECT_EQ(picture["pixl"]["size"].toArray(), (QJsonArray{5, 3}));
                EXPECT_EQ(o["picture"]["rest"].toString(), "");
            }
            if (o["code"].toInt() == 17) {
                EXPECT_EQ(o["graphic"]["md5"].toString(), graphicMd5);
            }
        }
    }
}

} // namespace
