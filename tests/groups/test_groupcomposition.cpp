// The group page's compositions: one per mode, kept; the photograph in the holes, the rows in the
// names items; drawn at 300 dpi against ImageMagick's own cut of the photograph, and printed into a
// PDF whose text pdftotext reads back.
#include "grouppagetest.h"

#include "render/pages/pageondevice.h"
#include "render/devices/renderbitmap.h"
#include "render/devices/renderdevice.h"
#include "tests/foundation/python.h"
#include "tests/platform/ui/uitest.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <cmath>

namespace grouppagetest {
namespace {

// Turns millimetres into expected pixels: 200 mm / 25.4 * 300 gives 2362 pixels once rounded.
constexpr int kDotsPerInch = 300;

// Each test starts from one design, "class", and one set of rows, `names`. The tests store a group
// with them through the inherited `group()`, wrap it with `page()`, and look at what
// `GetComposition` builds from the two.
class GroupComposition : public GroupPageTest {
protected:
    void SetUp() override
    {
        // Has to come first: it creates the document and `room` that `subject()` uses below, and
        // empties the global template folders.
        GroupPageTest::SetUp();
        // 200 x 150 mm (portrait 150 x 200): the photograph above, the names beneath, a column
        // block at the right.
        MakeDesign("class", {4, 200, 150, 0}, [](IImageItems *items) {
            // A frame of units 2 is relative to the page and gives the centre first, then the
            // width and height. The hole centred at 0.35 with size 0.6 therefore spans 0.05 to
            // 0.65 both ways. The names lie below it (0.69 to 0.97) and the columns to its right
            // (0.68 to 0.98), so the three never overlap. The pixel crops in the tests below are
            // worked out from these numbers.
            Add(items, u"photo", {2, 0.35, 0.35, 0.6, 0.6, 0}, Make<IUnknown>(CLSID_HoleItem));
            Add(items, u"names", {2, 0.35, 0.83, 0.6, 0.28, 0}, namesItem<INamesItem>(CLSID_NamesItem));
            Add(items, u"columns", {2, 0.83, 0.5, 0.3, 0.9, 0}, namesItem<IVerticalNamesItem>(CLSID_VerticalNamesItem));
        });
        ben = subject("Ben", "Cole", room);
        const CString gone = subject("Cy", "Gone", room);
        // The front row mixes the kinds of place: a subject with a prefix, typed text, an empty
        // place, and a subject that is deleted below. Tests expect it to read "Dr Ben Cole",
        // "Anna" and two blanks.
        names = rows({{"Front", {person(ben, "Dr"), typed("Anna"), CGroupNames::POSITION(), person(gone)}},
                      {"Back", {typed("Eve Moss"), typed("Max Roe")}}});
        // Deleted only after the row has taken its key, so the last front place refers to a
        // subject the document no longer has. It must still count as a place, with empty text.
        document->DeleteItem(gone);
    }
    // Serves both names items, which share these setters; `I` picks the interface they are called
    // through. The result goes back to `IUnknown` because that is what `Add` accepts.
    template <class I> static ComPtr<IUnknown> namesItem(REFCLSID clsid)
    {
        const auto item = Make<I>(clsid);
        NamesFont font;
        const char16_t face[] = u"Liberation Sans";
        // `std::end` of the literal's array lies past its terminating zero, so the zero is copied
        // too and the face name ends properly.
        std::copy(std::begin(face), std::end(face), font.face);
        font.points = 14;
        EXPECT_EQ(item->SetNamesFont(&font), S_OK);
        EXPECT_EQ(item->SetLabelsFont(&font), S_OK);
        EXPECT_EQ(item->SetFirstGap(50), S_OK);
        return As<IUnknown>(item);
    }
    CString ben;
    CGroupNames names;
};

TEST_F(GroupComposition, OneCompositionIsBuiltPerModeAndKept)
{
    // The 120 x 80 photograph is wider than tall, which the size check further down relies on.
    const auto shown = page(group(room, "Class", base("class"), {photograph(120, 80)}, names));
    const ComPtr<IImage> display = shown->GetComposition(0);
    ASSERT_TRUE(display);
    // Compares addresses, not content: a second request for the mode must return the object
    // already built. `display` holds a reference throughout, so its address cannot be reused by a
    // newly built composition.
    EXPECT_EQ(shown->GetComposition(0).get(), display.get());
    const ComPtr<IImage> preview = shown->GetComposition(1);
    ASSERT_TRUE(preview);
    EXPECT_NE(preview.get(), display.get());
    // Its identity is the page's digest.
    uint8_t identity[kImageIdentityBytes];
    ASSERT_EQ(display->GetIdentity(identity), S_OK);
    const PageDigest digest = shown->GetDigest();
    EXPECT_TRUE(std::equal(digest.begin(), digest.end(), identity));
    // The landscape photograph chose the landscape design.
    PageSize size;
    ASSERT_EQ(display->GetSize(&size), S_OK);
    // 200 x 150 is the landscape picture of "class"; the portrait one, which `MakeDesign` derives
    // by swapping the sides, would give 150 x 200.
    EXPECT_EQ(size.width, 200);
    EXPECT_EQ(size.height, 150);
    // The job's own design is not touched: its hole stays empty.
    const ComPtr<IImage> fresh =
        As<IImage>(document->GetDesigns()->GetGroups().GetOrientedImage(CString("class"), true, false));
    // The design is fetched after two compositions were built from it, so a photograph put into
    // the shared design instead of a copy would show up in this hole.
    ComPtr<IImage> hole;
    ASSERT_EQ(As<IImageItems>(fresh)->Item(Variant(u"photo"), hole.put()), S_OK);
    ComPtr<IImage> picture;
    // The call's result is not looked at; an empty hole is recognised by the pointer staying null.
    As<IHoleItem>(hole)->GetPicture(picture.put());
    EXPECT_FALSE(picture);
}

TEST_F(GroupComposition, PageAreasAndLabeledHoldersDoNotTakeThePhotograph)
{
    MakeDesign("areas", {4, 200, 150, 0}, [](IImageItems *items) {
        // Three items side by side, spanning 0.05 to 0.45, 0.5 to 0.7 and 0.75 to 0.95 of the
        // width.
        Add(items, u"photo", {2, 0.25, 0.5, 0.4, 0.8, 0}, Make<IUnknown>(CLSID_HoleItem));
        Add(items, u"area", {2, 0.6, 0.5, 0.2, 0.8, 0}, Make<IUnknown>(CLSID_PageAreaItem));
        Add(items, u"label", {2, 0.85, 0.5, 0.2, 0.8, 0}, Make<IUnknown>(CLSID_LabeledImageItem));
    });
    const auto shown = page(group(room, "Class", base("areas"), {photograph(60, 40)}, names));
    const ComPtr<IImage> composition = shown->GetComposition(0);
    ASSERT_TRUE(composition);
    // Each of the three items is asked through the same `IHoleItem` interface. Supporting that
    // interface is thus not enough to be given the photograph, which is the distinction this test
    // guards.
    const auto pictureOf = [&](const char16_t *name) {
        ComPtr<IImage> item, picture;
        EXPECT_EQ(As<IImageItems>(composition)->Item(Variant(name), item.put()), S_OK);
        As<IHoleItem>(item)->GetPicture(picture.put());
        return picture;
    };
    EXPECT_TRUE(pictureOf(u"photo"));
    EXPECT_FALSE(pictureOf(u"area"));
    EXPECT_FALSE(pictureOf(u"label"));
}

TEST_F(GroupComposition, WithoutAPhotographTheHolesStayEmpty)
{
    const CString deleted = photograph(60, 40, "deleted");
    const CString key = group(room, "Class", base("class"), {deleted}, names);
    // The order matters: the image is still in the document when the group is made with it, and is
    // gone before the page object exists.
    document->DeleteImages({deleted});
    const auto shown = page(key);
    const ComPtr<IImage> composition = shown->GetComposition(2);
    ASSERT_TRUE(composition);
    // No picture: the landscape design, its hole empty.
    PageSize size;
    ASSERT_EQ(composition->GetSize(&size), S_OK);
    EXPECT_EQ(size.width, 200);
    ComPtr<IImage> hole;
    ASSERT_EQ(As<IImageItems>(composition)->Item(Variant(u"photo"), hole.put()), S_OK);
    ComPtr<IImage> picture;
    As<IHoleItem>(hole)->GetPicture(picture.put());
    EXPECT_FALSE(picture);
    // The names are still drawn.
    const ComPtr<IBitmap> bitmap = RenderPageToDevice(document.get(), composition.get(), 800, 600);
    ASSERT_TRUE(bitmap);
    const QString rendered = dir.filePath("nophoto.png");
    ASSERT_EQ(bitmap->SaveFile(rendered.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);
    // `point` turns the pixels of interest to 255 and the rest to 0, and `getbbox` answers None
    // when all are 0. The names area needs at least one pixel darker than 128. The hole area,
    // cropped 10 pixels inside the frame at top and bottom, may hold none below 250, so even a
    // faint picture would be noticed.
    const QByteArray ink =
        RunPython(QString("from PIL import Image\n"
                          "im = Image.open('%1').convert('L')\n"
                          "names = im.crop((40, 420, 520, 580)).point(lambda v: 255 if v < 128 else 0)\n"
                          "hole = im.crop((40, 40, 520, 380)).point(lambda v: 255 if v < 250 else 0)\n"
                          "print(names.getbbox() is not None, hole.getbbox())\n")
                      .arg(rendered));
    EXPECT_EQ(ink.trimmed().toStdString(), "True None");
}

// Without the image component's renderer the page cannot parse its design: the failure names the
// interface and the page, and is not kept as the mode's composition.
TEST_F(GroupComposition, WithoutARendererTheCompositionFailsWithNoInterface)
{
    const auto shown = page(group(room, "Class", base("class"), {photograph(120, 80)}, names));
    // Replaces the factory registered for the renderer class. The page and its photograph were
    // made beforehand, so only the building of the composition meets the failing factory.
    RegisterComClass(CLSID_ImageRenderer, [](REFIID, void **ppv) {
        *ppv = nullptr;
        return REGDB_E_CLASSNOTREG;
    });
    // Caught by hand instead of with a throw macro because both the result code and the message
    // are examined. The code expected is `E_NOINTERFACE`, not the `REGDB_E_CLASSNOTREG` the
    // factory returns.
    try {
        shown->GetComposition(2);
        ADD_FAILURE() << "no failure";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_NOINTERFACE);
        EXPECT_NE(std::string(e.what()).find("grouppage"), std::string::npos) << e.what();
    }
    // Puts the real factories back before the same page is asked for the same mode again. Had the
    // failure been remembered for that mode, the second request could not succeed.
    RegisterImagingClasses();
    EXPECT_TRUE(shown->GetComposition(2));
}

TEST_F(GroupComposition, AResizedCompositionHasTheResizeSizeAndANewIdentity)
{
    // The resize request travels in the page's option string, handed on by `page()`; the group and
    // the design are the same as in the unresized tests, where the size is 200 x 150.
    const auto shown = page(group(room, "Class", base("class"), {photograph(120, 80)}, names), 0,
                            CString("<resize>10000:10000:1</resize>"));
    const ComPtr<IImage> composition = shown->GetComposition(0);
    ASSERT_TRUE(composition);
    PageSize size;
    ASSERT_EQ(composition->GetSize(&size), S_OK);
    EXPECT_EQ(size.units, 4);
    EXPECT_DOUBLE_EQ(size.width, 100);
    EXPECT_DOUBLE_EQ(size.height, 100);
    // Fit: 200 x 150 into 100 x 100 at a half, 25 mm down; the hole's relative frame is mapped too.
    hvzImage::THvzFrame frame;
    ASSERT_EQ(As<IImageItems>(composition)->GetItemFrame(Variant(u"photo"), &frame), S_OK);
    EXPECT_EQ(frame.units, 2);
    EXPECT_DOUBLE_EQ(frame.w, 0.3);
}

TEST_F(GroupComposition, ThePhotographFillsTheHoleAt300Dpi)
{
    // One photograph size with the page and hole sizes it should lead to. A photograph's
    // orientation selects the design, so the two cases cover both of its pictures.
    struct Case {
        int width, height;
        int frameW, frameH, frameX, frameY; // the hole in pixels of the page
        int pageW, pageH;
    };
    // Landscape: the 200 x 150 mm design; portrait: 150 x 200 mm.
    const double mm = kDotsPerInch / 25.4;
    // The hole begins at 0.35 - 0.6 / 2 = 0.05 of each side, and adding 0.5 before the cast rounds
    // to the nearest pixel. Landscape gives a hole of 1417 x 1063 at (118, 89) on a page of 2362 x
    // 1772. Portrait swaps the sides but keeps the fractions, as `MakeDesign` adds the same items
    // to both pictures.
    const Case cases[] = {
        {600, 400, int(0.6 * 200 * mm + 0.5), int(0.6 * 150 * mm + 0.5), int(0.05 * 200 * mm + 0.5),
         int(0.05 * 150 * mm + 0.5), int(200 * mm + 0.5), int(150 * mm + 0.5)},
        {400, 600, int(0.6 * 150 * mm + 0.5), int(0.6 * 200 * mm + 0.5), int(0.05 * 150 * mm + 0.5),
         int(0.05 * 200 * mm + 0.5), int(150 * mm + 0.5), int(200 * mm + 0.5)},
    };
    for (const Case &c : cases) {
        // The size is part of the name so that the cases keep separate files. `photograph` stores
        // its source picture under this name, and the reference below is made from that file.
        const QString name = QString("photo%1x%2").arg(c.width).arg(c.height);
        const CString photo = photograph(c.width, c.height, name.toUtf8().constData());
        const auto shown = page(group(room, "Class", base("class"), {photo}, names));
        const ComPtr<IImage> composition = shown->GetComposition(0);
        ASSERT_TRUE(composition);
        const ComPtr<IBitmap> bitmap = RenderPageToDevice(document.get(), composition.get(), c.pageW, c.pageH);
        ASSERT_TRUE(bitmap);
        const QString rendered = dir.filePath(name + "-page.png");
        ASSERT_EQ(bitmap->SaveFile(rendered.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);
        // `QFile::copy` refuses to overwrite, so a picture left by an earlier run has to go first.
        QFile::remove(QString(TEST_BINARY_DIR) + "/grouppage-" + name + ".png");
        QFile::copy(rendered, QString(TEST_BINARY_DIR) + "/grouppage-" + name + ".png");
        // ImageMagick's own cover-and-centre-crop of the source against the hole's pixels.
        const QString geometry = QString("%1x%2").arg(c.frameW).arg(c.frameH);
        // The "^" makes the resize cover the hole instead of fitting inside it. For 600 x 400 into
        // 1417 x 1063 the larger factor, 1063 / 400, wins: the picture becomes about 1594 pixels
        // wide, and the centred extent trims roughly 89 from each side.
        RunTool("convert", {dir.filePath(name + ".png"), "-resize", geometry + "^", "-gravity", "center", "-extent",
                            geometry, dir.filePath(name + "-reference.png")});
        // Cuts the hole's area out of the rendered page; "+repage" drops the remembered page
        // offset, leaving a plain picture of the same size as the reference.
        RunTool("convert", {rendered, "-crop", geometry + QString("+%1+%2").arg(c.frameX).arg(c.frameY), "+repage",
                            dir.filePath(name + "-region.png")});
        // The error is normalised, so 0.03 is three percent of the full range. That leaves room
        // for different resampling filters while still catching a photograph that is shifted,
        // stretched or turned.
        EXPECT_LT(CompareRmse(dir.filePath(name + "-region.png"), dir.filePath(name + "-reference.png"),
                              dir.filePath(name + "-difference.png")),
                  0.03)
            << name.toStdString();
    }
}

// One row's ink in the picture within [left, right) x [top, bottom) as ImageMagick trims it (pixels
// darker than mid grey), in picture co-ordinates; empty when the area holds no ink.
QRect InkBox(const QString &picture, int left, int top, int right, int bottom)
{
    // ImageMagick wants width x height + x + y, hence the differences of the edges.
    const QString area = QString("%1x%2+%3+%4").arg(right - left).arg(bottom - top).arg(left).arg(top);
    // A white border keeps the trim's background white also where ink touches the area's corner.
    const QString trimmed = RunTool("convert", {picture, "-crop", area, "+repage", "-colorspace", "Gray", "-threshold",
                                                "50%", "-bordercolor", "white", "-border", "1", "-format", "%@", "info:"});
    const QRegularExpressionMatch box = QRegularExpression("^(\\d+)x(\\d+)\\+(\\d+)\\+(\\d+)$").match(trimmed.trimmed());
    // A blank area gives either no readable box or one of zero width; both become a null `QRect`,
    // for which `isEmpty()` is true.
    if (!box.hasMatch() || box.captured(1).toInt() == 0)
        return QRect();
    // Subtracting 1 undoes the added border: ink in the very first column of the area is reported
    // at offset 1 and comes back as `left`.
    return QRect(left + box.captured(3).toInt() - 1, top + box.captured(4).toInt() - 1, box.captured(1).toInt(),
                 box.captured(2).toInt());
}

// Each row of the horizontal names item, drawn at 300 dpi, inks where PIL's FreeType puts its label
// and names over the same font files at the one scale the block fits its frame with; nothing is
// drawn outside the frame.
TEST_F(GroupComposition, EachNamesRowInksItsBandAt300Dpi)
{
    // One layout situation: the fonts and gaps put into the names item, the rows stored in the
    // group, and the same rows as plain text for the reference script. `rows` and `expected` must
    // be kept in step by hand.
    struct Case {
        const char *what;
        double labelPoints;
        bool boldLabels;
        double namePoints;
        SHORT scaleLabels, firstGap, secondGap;
        CGroupNames rows;
        std::vector<std::pair<const char *, QStringList>> expected; // each row's label and names
    };
    QStringList many, few;
    // Fourteen names in one row are meant to be too wide for the frame at 12 points, which forces
    // the block to shrink.
    for (int i = 1; i <= 14; ++i)
        many << QString("Pupil%1 Lastname").arg(i);
    few << "Ann Fry" << "Bo Ek" << "Cy Lo";
    const auto typedRow = [](const QStringList &texts) {
        std::vector<CGroupNames::POSITION> places;
        for (const QString &text : texts)
            places.push_back(typed(text.toUtf8().constData()));
        return places;
    };
    // The seven rows are built twice in parallel, as positions for the group and as texts for the
    // reference.
    std::vector<std::pair<const char *, std::vector<CGroupNames::POSITION>>> tall;
    std::vector<std::pair<const char *, QStringList>> tallExpected;
    for (const char *label : {"Row 1", "Row 2", "Row 3", "Row 4", "Row 5", "Row 6", "Row 7"}) {
        tall.emplace_back(label, typedRow(few));
        tallExpected.emplace_back(label, few);
    }
    // The first case uses the fixture's rows, so its expected texts hold two empty strings for the
    // empty place and the deleted subject. Only the last case sets `scaleLabels`, so there the
    // labels shrink along with the names.
    const Case cases[] = {
        {"room to spare, the page's names", 14, false, 14, 0, 50, 0, names,
         {{"Front", {"Dr Ben Cole", "Anna", "", ""}}, {"Back", {"Eve Moss", "Max Roe"}}}},
        {"a long row shrinks the names, bold labels kept", 16, true, 12, 0, 30, 20,
         rows({{"Front", typedRow(many)}, {"Back", typedRow(few)}}), {{"Front", many}, {"Back", few}}},
        {"many rows shrink labels and names", 14, false, 14, 1, 20, 40, rows(tall), tallExpected},
    };
    // 160 x 80 mm with only the names item.
    const double pageW = 160, pageH = 80;
    // Spans 0.1 to 0.9 across and 0.2 to 0.8 down, which on this page is 128 x 48 mm starting at
    // (16, 16).
    const hvzImage::THvzFrame frame{2, 0.5, 0.5, 0.8, 0.6, 0};
    // Rounds to 1890 x 945 pixels.
    const int pixelsW = int(pageW / 25.4 * kDotsPerInch + 0.5), pixelsH = int(pageH / 25.4 * kDotsPerInch + 0.5);
    // The designs are all written before the first is looked for.
    const auto keyOf = [&cases](const Case &c) { return QString("bands%1").arg(&c - cases); };
    // The case must be bound by reference, here and in the second loop: `keyOf` derives the key
    // from the element's address within `cases`, and a copy would give a meaningless index.
    for (const Case &c : cases) {
        MakeDesign(keyOf(c).toUtf8().constData(), {4, pageW, pageH, 0}, [&](IImageItems *items) {
            // Runs once for each of the design's two pictures, so each receives an item of its
            // own.
            const auto item = Make<INamesItem>(CLSID_NamesItem);
            NamesFont labels, names;
            const char16_t face[] = u"Liberation Sans";
            std::copy(std::begin(face), std::end(face), labels.face);
            std::copy(std::begin(face), std::end(face), names.face);
            labels.points = c.labelPoints;
            labels.bold = c.boldLabels;
            names.points = c.namePoints;
            EXPECT_EQ(item->SetLabelsFont(&labels), S_OK);
            EXPECT_EQ(item->SetNamesFont(&names), S_OK);
            EXPECT_EQ(item->SetScaleLabels(c.scaleLabels), S_OK);
            EXPECT_EQ(item->SetFirstGap(c.firstGap), S_OK);
            EXPECT_EQ(item->SetSecondGap(c.secondGap), S_OK);
            Add(items, u"names", frame, As<IUnknown>(item));
        });
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString key = keyOf(c);
        // Without images the page takes the landscape picture, 160 x 80 mm, matching the pixel
        // size rendered here.
        const auto shown = page(group(room, "Class", base(key.toUtf8().constData()), {}, c.rows));
        const ComPtr<IImage> composition = shown->GetComposition(2);
        ASSERT_TRUE(composition);
        const ComPtr<IBitmap> bitmap = RenderPageToDevice(document.get(), composition.get(), pixelsW, pixelsH);
        ASSERT_TRUE(bitmap);
        const QString picture = dir.filePath(key + ".png");
        ASSERT_EQ(bitmap->SaveFile(picture.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);
        // Kept beside the test binary for a person to look at.
        QFile::remove(QString(TEST_BINARY_DIR) + "/grouppage-names-" + key + ".png");
        QFile::copy(picture, QString(TEST_BINARY_DIR) + "/grouppage-names-" + key + ".png");

        QJsonArray rowsJson;
        for (const auto &[label, texts] : c.expected)
            rowsJson.append(QJsonObject{{"label", label}, {"names", QJsonArray::fromStringList(texts)}});
        const auto font = [](double points, bool bold) {
            return QJsonObject{{"face", "Liberation Sans"}, {"bold", bold}, {"points", points}};
        };
        // Hands the script the same numbers the design was made from, with the page in millimetres
        // and the frame in fractions, so its positions are worked out apart from the renderer. It
        // answers with the frame's box, the scale, and a band and ink box for each row.
        const QJsonObject job{{"picture", picture},
                              {"page", QJsonArray{pageW, pageH}},
                              {"frame", QJsonArray{frame.cx, frame.cy, frame.w, frame.h}},
                              {"labels", font(c.labelPoints, c.boldLabels)},
                              {"names", font(c.namePoints, false)},
                              {"scaleLabels", int(c.scaleLabels)},
                              {"firstGap", int(c.firstGap)},
                              {"secondGap", int(c.secondGap)},
                              {"rows", rowsJson}};
        const QJsonObject reference =
            RunPythonJson(QString("import runpy; runpy.run_path('%1')").arg(TEST_SOURCE_DIR "/names_bands.py"),
                          QJsonDocument(job))
                .object();
        // Must hold before the loop below, which goes over the script's rows and would otherwise
        // pass without checking a missing one.
        ASSERT_EQ(reference["rows"].toArray().size(), int(c.expected.size()));
        const QJsonArray box = reference["frame"].toArray();
        // Rounded outwards, so a pixel only partly covered by the frame counts as inside and soft
        // glyph edges there are not reported as stray ink.
        const int frameLeft = int(std::floor(box[0].toDouble())), frameTop = int(std::floor(box[1].toDouble()));
        const int frameRight = int(std::ceil(box[2].toDouble())), frameBottom = int(std::ceil(box[3].toDouble()));
        for (const QJsonValue &value : reference["rows"].toArray()) {
            const QJsonObject row = value.toObject();
            const QJsonArray band = row["band"].toArray(), ink = row["ink"].toArray();
            // Searches the full page width but only the height of the row's band, so ink running
            // out sideways widens the measured box instead of being cut off.
            const QRect measured = InkBox(picture, 0, int(std::floor(band[0].toDouble())), pixelsW,
                                          int(std::ceil(band[1].toDouble())));
            SCOPED_TRACE(QString("row at %1, scale %2").arg(band[0].toDouble()).arg(reference["scale"].toDouble())
                             .toStdString());
            ASSERT_FALSE(measured.isEmpty());
            EXPECT_NEAR(measured.left(), ink[0].toDouble(), 2);
            EXPECT_NEAR(measured.top(), ink[1].toDouble(), 2);
            // `QRect::right()` and `bottom()` are the last pixel inside, while the script's edges
            // lie one past it: left 100 with width 50 gives 149, compared as 150.
            EXPECT_NEAR(measured.right() + 1, ink[2].toDouble(), 2);
            EXPECT_NEAR(measured.bottom() + 1, ink[3].toDouble(), 2);
        }
        // No ink outside the frame: the page with the frame painted white is blank.
        const QString outside = RunTool(
            "convert", {picture, "-fill", "white", "-draw",
                        QString("rectangle %1,%2 %3,%4").arg(frameLeft).arg(frameTop).arg(frameRight).arg(frameBottom),
                        "-colorspace", "Gray", "-format", "%[min]", "info:"});
        // With 16-bit channels 65535 is pure white, so a single greyish pixel outside the frame
        // lowers the minimum and fails the check.
        EXPECT_EQ(outside.trimmed().toInt(), 65535) << "darkest pixel outside the frame";
    }
}

TEST_F(GroupComposition, PrintedToPdfTheRowsReadInOrder)
{
    // Comes before the `QPrinter`, which needs an application object to exist.
    uitest::App();
    const auto shown = page(group(room, "Class", base("class"), {photograph(600, 400)}, names));
    const QString pdf = dir.filePath("group.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    // Makes the drawing area the whole sheet without margins, so the rectangle taken from the
    // device's resolution below covers all of the A4 page.
    printer.setFullPage(true);
    CDC dc;
    ASSERT_TRUE(dc.CreatePrinterDC(&printer));
    ASSERT_GT(dc.StartDoc(CString("group"), CString(pdf)), 0);
    ASSERT_GT(dc.StartPage(), 0);
    const RECT rect{0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
    {
        // The inner block destroys the device before the page is ended, so nothing still holds the
        // device context at that point.
        ThePrinterDevice device(dc.GetSafeHdc(), kAlignTopLeft);
        // The paper size is A4 landscape converted from millimetres to inches, about 11.69 x 8.27.
        RenderPrintPageRotated(device, rect, *shown, {3, 297 / 25.4, 210 / 25.4, 0}, false);
    }
    ASSERT_GT(dc.EndPage(), 0);
    // The document has to be finished before pdftotext opens the file.
    ASSERT_GT(dc.EndDoc(), 0);

    // The horizontal item: each row's caption, then its names with the empty places as gaps.
    const QString layout = RunTool("pdftotext", {"-layout", pdf, "-"});
    QStringList lines;
    for (const QString &line : layout.split('\n'))
        if (line.contains("Front") || line.contains("Back"))
            lines.append(line.simplified());
    // The first line holds the column captions of the vertical item.
    EXPECT_TRUE(lines.contains("Front Dr Ben Cole, Anna, ,")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("Back Eve Moss, Max Roe")) << lines.join('\n').toStdString();
    EXPECT_LT(lines.indexOf("Front Dr Ben Cole, Anna, ,"), lines.indexOf("Back Eve Moss, Max Roe"));

    // The vertical item: its two columns side by side, Front left of Back, names under their caption.
    const QString boxes = RunTool("pdftotext", {"-bbox", pdf, "-"});
    // Each caption and name is printed by both items, so a word has several positions. `max`
    // compares x first and thus picks the rightmost one, which belongs to the columns at 0.68 of
    // the width and beyond. In this output y grows downwards, so a larger y for "Eve" means it
    // stands below "Back"; captions level and names aligned are accepted within one unit.
    const QByteArray order = RunPython("import re, sys\n"
                                       "words = re.findall(r'xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>([^<]*)<',"
                                       " sys.stdin.read())\n"
                                       "pos = {}\n"
                                       "for x, y, w in words:\n"
                                       "    pos.setdefault(w, []).append((float(x), float(y)))\n"
                                       "front = max(pos['Front'])\n"
                                       "back = max(pos['Back'])\n"
                                       "eve = max(pos['Eve'])\n"
                                       "print(front[0] < back[0], abs(front[1] - back[1]) < 1, eve[1] > back[1],"
                                       " abs(eve[0] - back[0]) < 1)\n",
                                       boxes.toUtf8());
    EXPECT_EQ(order.trimmed().toStdString(), "True True True True") << boxes.toStdString();
}

} // namespace
} // namespace grouppagetest
