// A template filled for a subject of a real job file and drawn: the holder's picture against a
// reference PIL cuts and scales from the source (ImageMagick's RMSE), both barcodes read back by
// zbarimg, the fill's colour, the labeled picture and the sepia holder probed by PIL.
#include "document/document.h"
#include "document/subjects/fieldtext.h"
#include "imaging/include/hvz/barcodes.h"
#include "imaging/include/hvz/fillgrid.h"
#include "imaging/include/hvz/graphic.h"
#include "imaging/include/hvz/holders.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/itemlayers.h"
#include "render/composition/compositionfill.h"
#include "render/composition/imageholderitem.h"
#include "render/infosources/iteminfosource.h"
#include "render/pages/page.h"
#include "render/devices/renderbitmap.h"
#include "tests/document/subjects/subjectstest.h"
#include "tests/foundation/python.h"
#include "tests/render/devicetesting.h"
#include "tests/render/richtexttest.h"

#include <QProcess>

#include <cmath>

namespace {

using hvzImage::THvzFrame;
using rendertest::RenderTest;
using rendertest::RichTextTest;

// A subject's page: its fields from the subject's info source, the subject's picture for holders
// whose "image" property says "subject", and a logo for the label «Logo».
class SubjectPage : public CPage {
public:
    SubjectPage(CTheDocument *document, const CString &subject, const CString &imageKey, ComPtr<IImage> logo)
        : CPage(document), m_imageKey(imageKey), m_logo(std::move(logo))
    {
        // The overrides below answer only pictures. The test's @key, @name and Colour are plain
        // fields of the subject, so they rely on this source, which gets the same subject and
        // picture key as the page.
        AddInfoSource(std::make_shared<CItemInfoSource>(document, subject, imageKey));
    }
    hvzImage::THvzSize GetPageSize() override { return {4, 100, 150, 0}; }
    // Null is enough because the test builds its own design and passes the page to
    // RenderComposition only as a source of values.
    ComPtr<IImage> GetComposition(INT32) override { return nullptr; }
    bool GetItemValue(const ItemProperties *properties, const CString *object, const CString &field, UINT32 flags,
                      VARIANT *value, int kind) override
    {
        // Taken only when a picture is wanted (kind 1), no field is named and the item's "image"
        // property reads "subject", as showingSubject sets it. The count test comes before at(),
        // which would throw for an absent property. detach() gives the reference up to the
        // caller's VARIANT, so the temporary Variant does not release it at the end of the
        // statement.
        if (kind == 1 && field.IsEmpty() && properties && properties->count(CString("image")) &&
            properties->at(CString("image")).toText() == CString("subject")) {
            *value = Variant(static_cast<IUnknown *>(RenderImage({m_imageKey, CString()}, CString(), 0, true).get()))
                         .detach();
            return true;
        }
        // The label text of the labeled item is the field asked for here. The name has to match
        // the SetLabelText call in the test, or the request falls through to CPage.
        if (kind == 1 && field == CString("Logo")) {
            *value = Variant(static_cast<IUnknown *>(m_logo.get())).detach();
            return true;
        }
        return CPage::GetItemValue(properties, object, field, flags, value, kind);
    }

private:
    CString m_imageKey;
    ComPtr<IImage> m_logo;
};

class CompositionRender : public subjectstest::SubjectsTest {
protected:
    void SetUp() override
    {
        SubjectsTest::SetUp();
        RegisterImagingClasses();
    }
    // Sets the property that SubjectPage::GetItemValue looks for and returns the same hole, so the
    // call can be nested inside add().
    static ComPtr<IImage> showingSubject(const ComPtr<IImage> &hole)
    {
        const Variant subject(u"subject");
        EXPECT_EQ(hole->SetProperty(u"image", &subject), S_OK);
        return hole;
    }
    // Runs a program and answers its standard output, or its standard error (where ImageMagick's
    // compare writes the metric).
    static QString run(const QString &program, const QStringList &arguments, bool errors = false)
    {
        // waitForFinished also answers false when the program could not be started, so a missing
        // tool fails here within the 60 seconds. The exit code is not consulted: compare exits
        // with 1 for pictures that merely differ, so callers judge the text. Trimming drops the
        // final newline, which would otherwise add an empty entry when the output is split into
        // lines.
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
        return QString::fromUtf8(errors ? process.readAllStandardError() : process.readAllStandardOutput()).trimmed();
    }
};

TEST_F(CompositionRender, ATemplateFilledForASubjectDrawsItsFields)
{
    // The subject's picture: smooth waves, 640 x 400, kept as a PNG for the reference.
    QImage source(640, 400, QImage::Format_RGB888);
    // Each channel stays within a byte: the waves run from 0.5 to 254.5 before truncation, and the
    // ramp ends at (639 + 399) * 255 / 1040 = 254. Red varies only with x and green only with y,
    // so a shift of the drawn picture along either axis shows up in the comparison.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y,
                            qRgb(int(127.5 + 127 * std::sin(x / 23.0)), int(127.5 + 127 * std::cos(y / 31.0)),
                                 (x + y) * 255 / (source.width() + source.height())));
    const QString sourcePath = dir.filePath("source.png");
    const CString imageKey =
        document->InsertImage(-2, -1, ImageSource(devicetest::LoadPicture(source, sourcePath).get()));
    // The fill item finds its colour through this field; 0 128 0 is the pixel value probed at the
    // end.
    const CString ada = subject("Ada", "Lovelace", CString(), {{"Colour", Variant(u"/C:0 128 0")}});
    QImage red(60, 40, QImage::Format_RGB888);
    red.fill(qRgb(220, 0, 0));
    const ComPtr<IImage> logo =
        CreateImageHolderItem(devicetest::LoadPicture(red, dir.filePath("logo.png")).get(), nullptr, nullptr, {});
    SubjectPage page(document.get(), ada, imageKey, logo);
    // Both barcodes are checked against this text, so an empty key has to stop the test before
    // anything is compared with it.
    const CString key = ExpandFieldText(page, CString("@key"));
    ASSERT_FALSE(key.IsEmpty());

    // A frame reads units, centre x, centre y, width, height, angle. The holder at (25, 30) sized
    // 40 x 50 therefore starts at 25 - 20 = 5 and 30 - 25 = 5, which is pixel (40, 40) at 8 pixels
    // a unit. The crops and probes further down are worked out this way, so moving an item means
    // changing its pixel numbers too.
    const auto design = RenderTest::newDesign({4, 100, 150, 0});
    RenderTest::add(design, u"holder", {4, 25, 30, 40, 50, 0},
                    showingSubject(RenderTest::make<IImage>(CLSID_HoleItem)));
    const auto sepia = showingSubject(RenderTest::make<IImage>(CLSID_HoleItem));
    ASSERT_EQ(RenderTest::as<IItemFilter>(sepia)->SetFilter(RenderTest::make<IUnknown>(CLSID_SepiaFilter).get()), S_OK);
    RenderTest::add(design, u"sepia", {4, 75, 30, 40, 50, 0}, sepia);
    const auto label = RenderTest::make<ILabeledImageItem>(CLSID_LabeledImageItem);
    ASSERT_EQ(label->SetLabelText(u"Logo"), S_OK);
    RenderTest::add(design, u"logo", {4, 17, 70, 24, 20, 0}, label);
    RenderTest::add(design, u"name", {4, 62, 70, 64, 8, 0}, RichTextTest::templateItem(u"@name"));
    // The property holds the name of a field, not a colour; the colour is known only once the
    // design is filled for a subject.
    const auto fill = RenderTest::make<IImage>(CLSID_FillItem);
    const Variant colourField(u"Colour");
    ASSERT_EQ(fill->SetProperty(u"color1field", &colourField), S_OK);
    RenderTest::add(design, u"fill", {4, 50, 87, 90, 8, 0}, fill);
    const auto code128 = RenderTest::make<IBarcodeItem>(CLSID_BarcodeItem);
    ASSERT_EQ(code128->SetType(BARCODE_TYPE_CODE128), S_OK);
    ASSERT_EQ(code128->SetData(u"@key"), S_OK);
    RenderTest::add(design, u"code128", {4, 40, 105, 70, 20, 0}, code128);
    const auto qr = RenderTest::make<IBarcode2DItem>(CLSID_Barcode2DItem);
    ASSERT_EQ(qr->SetData(u"@key"), S_OK);
    RenderTest::add(design, u"qr", {4, 75, 135, 26, 26, 0}, qr);
    // The script writes its fixtures into the test's folder, so it has to run before dib.emf is
    // loaded from there.
    run("/usr/bin/python3", {QString(TEST_SOURCE_DIR) + "/../imaging/graphic_fixtures.py", dir.path()});
    const auto graphic = RenderTest::make<IGraphic>(CLSID_Graphic);
    // The pointer refers to a temporary QString, which lives only until the end of this statement.
    ASSERT_EQ(graphic->LoadFile(reinterpret_cast<LPCWSTR>(dir.filePath("dib.emf").utf16())), S_OK);
    const auto graphicHolder = RenderTest::make<IGraphicHolder>(CLSID_GraphicHolder);
    ASSERT_EQ(graphicHolder->SetGraphic(graphic.get()), S_OK);
    RenderTest::add(design, u"graphic", {4, 25, 135, 30, 20, 0}, graphicHolder);

    // Filling comes before drawing and works on the design's own items: the text item fetched by
    // name right after it already reads "Ada Lovelace" in place of @name.
    RenderComposition(RenderTest::as<IImage>(design).get(), &page, false, 0);
    EXPECT_EQ(RichTextTest::textOf(RenderTest::as<IRichText>([&] {
                  ComPtr<IImage> item;
                  design->Item(Variant(u"name"), item.put());
                  return item;
              }())),
              "Ada Lovelace");

    // 8 pixels a millimetre.
    const ComPtr<IBitmap> bitmap = RenderPageToDevice(document.get(), RenderTest::as<IImage>(design).get(), 800, 1200);
    ASSERT_TRUE(bitmap);
    const QString rendered = dir.filePath("rendered.png");
    ASSERT_EQ(bitmap->SaveFile(rendered.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);
    // QFile::copy does not overwrite, so a picture left by an earlier run has to go first.
    QFile::remove(QString(TEST_BINARY_DIR) + "/filledtemplate.png");
    QFile::copy(rendered, QString(TEST_BINARY_DIR) + "/filledtemplate.png");

    // zbarimg finds both symbols, each holding the subject's key.
    const QStringList symbols = run("zbarimg", {"-q", rendered}).split('\n');
    // zbarimg prints one line per symbol, as type, colon and data. The count rules out extra
    // readings, and contains() leaves the order of the two lines open.
    EXPECT_EQ(symbols.size(), 2) << symbols.join('\n').toStdString();
    EXPECT_TRUE(symbols.contains("CODE-128:" + key.qstring())) << symbols.join('\n').toStdString();
    EXPECT_TRUE(symbols.contains("QR-Code:" + key.qstring())) << symbols.join('\n').toStdString();

    // The holder (fill mode: the 640 x 400 source covers the 320 x 400 pixel frame at scale 1, its
    // middle shown): PIL cuts the reference by that frame maths.
    RunPython(QString("from PIL import Image\n"
                      "src = Image.open('%1').convert('RGB')\n"
                      "fw, fh = 40 * 8, 50 * 8\n"
                      "s = max(fw / src.width, fh / src.height)\n"
                      "w, h = fw / s, fh / s\n"
                      "x, y = (src.width - w) / 2, (src.height - h) / 2\n"
                      "src.crop((round(x), round(y), round(x + w), round(y + h))).resize((fw, fh)).save('%2')\n"
                      "Image.open('%3').convert('RGB').crop((40, 40, 40 + fw, 40 + fh)).save('%4')\n")
                  .arg(sourcePath, dir.filePath("reference.png"), rendered, dir.filePath("region.png")));
    const QString rmse = run(
        "compare",
        {"-metric", "RMSE", dir.filePath("region.png"), dir.filePath("reference.png"), dir.filePath("difference.png")},
        true);
    bool read = false;
    const double normalised = rmse.section('(', 1).section(')', 0, 0).toDouble(&read);
    EXPECT_TRUE(read) << rmse.toStdString();
    EXPECT_LT(normalised, 0.03) << rmse.toStdString();

    // The fill's colour, the logo's red, a sepia picture (red over green over blue) and the graphic.
    const QString probes =
        QString::fromUtf8(RunPython(QString("from PIL import Image, ImageStat\n"
                                            "im = Image.open('%1').convert('RGB')\n"
                                            "print(*im.getpixel((400, 696)))\n"
                                            "print(*im.getpixel((160, 560)))\n"
                                            "r, g, b = ImageStat.Stat(im.crop((460, 60, 740, 420))).mean\n"
                                            "print(r > g > b)\n"
                                            "print(len(im.crop((90, 1010, 310, 1150)).getcolors(1 << 20)) > 1)\n")
                                        .arg(rendered)));
    // The fill is probed at its centre, (50, 87) * 8 = (400, 696). The sepia crop lies 20 pixels
    // inside its frame and the graphic's crop 10 pixels inside, which keeps edges out. The
    // graphic's crop has 220 * 140 = 30800 pixels, below the 1 << 20 limit past which getcolors
    // would answer None; more than one colour there means something was drawn.
    EXPECT_EQ(probes.trimmed().toStdString(), "0 128 0\n220 0 0\nTrue\nTrue");
}

} // namespace
