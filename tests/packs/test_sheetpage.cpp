// The sheet page's geometry against sheet_reference.py, its pictures and its cell pictures.
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/fillgrid.h"
#include "imaging/include/hvz/testing.h"
#include "packs/sheets/sheetpage.h"
#include "tests/packs/packpagetest.h"
#include "tests/packs/sheettest.h"

#include <gmock/gmock.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>

using namespace packstest;

namespace {

// Tests the page that lays item designs out on a sheet. Most cases write template files, call
// UseTemplates and then build a page from designs naming those files; the geometry cases turn page
// and input into JSON and compare them with what a Python script computes from the same input.
// Further tests pin worked numbers, the reuse of pictures, the reduction and identity of cell
// pictures, and the shifts of two-sided items. This function stands in for a class factory that
// fails, for the test of a copy that cannot be made.
HRESULT unregisteredClass(REFIID, void **ppv)
{
    *ppv = nullptr;
    return REGDB_E_CLASSNOTREG;
}

// A sheet page that distributes nothing.
class TestSheetPage : public CSheetPage {
public:
    using CSheetPage::CSheetPage;
    bool RefreshSheets() override { return true; }
    ComPtr<IImage> GetComposition(INT32) override { return nullptr; }
    // Answers from a plain field, so one page object can be asked for its front and then its back.
    bool IsBackSide() override { return backSide; }
    bool backSide = false;
};

// Filled by position in brace lists, so a member added or moved here changes the meaning of the
// lists below.
struct SheetCase {
    const char *name;
    CSheetDesign design;
    std::optional<PageSize> item; // none: the job lacks the item design
    std::vector<ElementRecipe> elements;
    std::optional<PageSize> layout; // with UsesLayout: none, the job lacks the layout
    // Written to the layout template, so they count just when layout is set.
    std::vector<GridRecipe> grids;
};

// The order is units, centre, size, rotation; the reference script receives elements and grids in
// it and its answers are compared position by position.
QJsonArray frameJson(const THvzFrame &f)
{
    return {f.units, f.cx, f.cy, f.w, f.h, f.rotation};
}

// Sets inches and landscape cells, so a 5 x 7 item gets a cell 7 wide and 5 high. Callers change
// the fields where a case differs. FormGapVertical is the gap between columns and
// FormGapHorizontal the one between rows, as the worked sizes below show.
CSheetDesign formDesign(SHORT across, SHORT down, double gapV, double gapH, double left, double top, LONG flow)
{
    CSheetDesign design;
    design.FormUnits = kInches;
    design.FormNoAcross = across;
    design.FormNoDown = down;
    design.FormLandscape = 1;
    design.FormGapVertical = gapV;
    design.FormGapHorizontal = gapH;
    design.FormMarginLeft = left;
    design.FormMarginTop = top;
    design.Flow = flow;
    return design;
}

// Prepare must run for the whole test before UseTemplates, and pages are built after both; the
// tests below keep to that order.
class SheetPageTest : public PackPageBaseTest {
protected:
    // The case's templates under names of its index, and its sheet designs naming them.
    CSheetDesigns Prepare(const SheetCase &c, int index)
    {
        // The index keeps the templates of several cases apart in the one test directory.
        const QString item = QString("item%1").arg(index);
        const QString layout = QString("layout%1").arg(index);
        // Without an item no file is written, yet the designs still name one below; that is how a
        // case makes the item design missing.
        if (c.item)
            WriteSheetTemplate(path(item + ".tgt"), kPlateType, *c.item, c.elements, {});
        if (c.layout)
            WriteSheetTemplate(path(layout + ".tgt"), kSheetLayoutType, *c.layout, {}, c.grids);
        CSheetDesigns designs;
        designs.Item = CString(item);
        designs.Design = c.design;
        // Follows the flag and not c.layout, so a case with the flag and no layout names a
        // template that does not exist.
        if (c.design.Flags & CSheetDesign::UsesLayout)
            designs.Design.Layout = CString(layout);
        return designs;
    }

    // What the page makes of the case, in the reference's form.
    static QJsonObject Dump(TestSheetPage &page)
    {
        // The sheet size is compared within a tolerance, while the page frame holds
        // single-precision values that ExpectClose compares exactly.
        const PageSize size = page.GetSheetSize();
        const hvzImage::THvzSize frame = page.GetPageSize();
        EXPECT_EQ(frame.units, kInches);
        QJsonArray blocks;
        for (const THvzFrame &block : page.GetBlocks()) {
            // The rotation is left out of the JSON, so a turned block has to be caught here.
            EXPECT_EQ(block.rotation, 0);
            blocks.append(QJsonArray{block.units, block.cx, block.cy, block.w, block.h});
        }
        QJsonArray faces;
        // Front first, then back: the order of the faces in the array is part of the comparison.
        for (const bool back : {false, true}) {
            page.backSide = back;
            const ComPtr<IImage> picture = page.GetItemPicture(false, false);
            // A missing item design gives no picture for either side, and the faces array stays
            // empty.
            if (!picture)
                continue;
            PageSize itemSize;
            EXPECT_EQ(picture->GetSize(&itemSize), S_OK);
            QJsonArray elements;
            const auto items = As<IImageItems>(picture);
            LONG count = 0;
            EXPECT_EQ(items->GetCount(&count), S_OK);
            for (LONG i = 0; i < count; ++i) {
                THvzFrame element;
                // A numeric key picks an element by position; the image tests use text keys to
                // pick by block name.
                EXPECT_EQ(items->GetItemFrame(Variant(int32_t(i)), &element), S_OK);
                elements.append(frameJson(element));
            }
            faces.append(QJsonObject{{"size", QJsonArray{itemSize.width, itemSize.height}}, {"elements", elements}});
        }
        // Puts the front back before the caller uses the page again.
        page.backSide = false;
        return {{"size", QJsonArray{size.units, size.width, size.height}},
                {"frame", QJsonArray{frame.w, frame.h}},
                {"blocks", blocks},
                {"copies", page.GetRepeatCount()},
                {"faces", faces}};
    }

    // Clips are not passed on, so the reference judges element frames alone; the clips have a test
    // of their own further down.
    static QJsonObject Input(const SheetCase &c)
    {
        const CSheetDesign &d = c.design;
        QJsonObject design{{"Flags", int(d.Flags)},
                           {"FormNoAcross", d.FormNoAcross},
                           {"FormNoDown", d.FormNoDown},
                           {"FormLandscape", d.FormLandscape},
                           {"FormUnits", int(d.FormUnits)},
                           {"FormExplicitSize", d.FormExplicitSize},
                           {"FormWidth", d.FormWidth},
                           {"FormHeight", d.FormHeight},
                           {"FormGapVertical", d.FormGapVertical},
                           {"FormGapHorizontal", d.FormGapHorizontal},
                           {"FormMarginLeft", d.FormMarginLeft},
                           {"FormMarginTop", d.FormMarginTop},
                           {"Flow", int(d.Flow)},
                           {"DuplicateCount", d.DuplicateCount},
                           {"DuplicatePlace", int(d.DuplicatePlace)}};
        QJsonArray elements;
        for (const ElementRecipe &e : c.elements)
            elements.append(frameJson(e.frame));
        QJsonObject input{{"design", design}, {"elements", elements}};
        // A default QJsonValue is null, which tells the script that the item design is missing;
        // the layout below uses the same sign.
        input["item"] = c.item ? QJsonValue(QJsonArray{c.item->units, c.item->width, c.item->height}) : QJsonValue();
        if (c.layout) {
            QJsonArray grids;
            for (const GridRecipe &g : c.grids)
                grids.append(QJsonObject{{"frame", frameJson(g.frame)}, {"across", g.across}, {"down", g.down}});
            input["layout"] =
                QJsonObject{{"size", QJsonArray{c.layout->units, c.layout->width, c.layout->height}}, {"grids", grids}};
        } else {
            input["layout"] = QJsonValue();
        }
        return input;
    }

    // Sends the whole list as one argument to one Python run and returns the answers in the same
    // order. Output that is no JSON array comes back as an empty array, so callers check the size
    // before indexing.
    static QJsonArray Reference(const QJsonArray &cases)
    {
        QProcess process;
        process.start("/usr/bin/python3",
                      QStringList{QString(TEST_SOURCE_DIR) + "/sheet_reference.py",
                                  QString::fromUtf8(QJsonDocument(cases).toJson(QJsonDocument::Compact))});
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        return QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    }
};

// Numbers within 1e-9; the page frame's single-precision values exactly.
void ExpectClose(const QJsonValue &actual, const QJsonValue &expected, const std::string &where, bool exact = false)
{
    // The walk follows the expected value: a key that only the page reports is passed over, and a
    // key the page lacks reads as 0 where a number is expected.
    if (expected.isArray()) {
        const QJsonArray a = actual.toArray(), e = expected.toArray();
        // Must stop here on a mismatch, since the loop below indexes both arrays by the expected
        // size.
        ASSERT_EQ(a.size(), e.size()) << where;
        for (int i = 0; i < e.size(); ++i)
            ExpectClose(a[i], e[i], where + "[" + std::to_string(i) + "]", exact);
    } else if (expected.isObject()) {
        const QJsonObject e = expected.toObject();
        // Once the walk enters "frame", exact stays set for the values below it. Float to double
        // loses nothing, so equality is a fair demand there.
        for (auto it = e.begin(); it != e.end(); ++it)
            ExpectClose(actual.toObject()[it.key()], it.value(), where + "." + it.key().toStdString(),
                        exact || it.key() == "frame");
    } else if (exact) {
        EXPECT_EQ(actual.toDouble(), expected.toDouble()) << where;
    } else {
        EXPECT_NEAR(actual.toDouble(), expected.toDouble(), 1e-9) << where;
    }
}

// Varies one base form a step at a time, so a failing case name points at the option that broke.
// The names reach the failure messages through ExpectClose.
std::vector<SheetCase> GeometryCases()
{
    std::vector<SheetCase> cases;
    const PageSize portrait5x7{kInches, 5, 7, 0};
    // Two columns of 7 with a 0.25 gap and margins of 0.5 make 15.25; three rows of 5 with gaps of
    // 0.5 and margins of 1 make 18.
    const CSheetDesign form = formDesign(2, 3, 0.25, 0.5, 0.5, 1, 0);
    cases.push_back({"form 2 x 3", form, portrait5x7, {}, {}, {}});
    CSheetDesign down = form;
    down.Flow = 1;
    cases.push_back({"form down first", down, portrait5x7, {}, {}, {}});
    CSheetDesign explicitSize = form;
    explicitSize.FormExplicitSize = 1;
    explicitSize.FormWidth = 8;
    explicitSize.FormHeight = 10;
    cases.push_back({"explicit 8 x 10", explicitSize, portrait5x7, {}, {}, {}});
    // 254 x 203.2 mm is 10 x 8 inches. Dump demands a page frame in inches, so this case covers
    // the conversion from the form's units.
    CSheetDesign metric = formDesign(1, 1, 0, 0, 0, 0, 0);
    metric.FormUnits = kMillimetres;
    metric.FormExplicitSize = 1;
    metric.FormWidth = 254;
    metric.FormHeight = 203.2;
    cases.push_back({"254 x 203.2 mm", metric, portrait5x7, {}, {}, {}});
    CSheetDesign portraitCells = form;
    portraitCells.FormLandscape = 0;
    // The item is 5 x 7 inches written in millimetres, so item and form differ in units and the
    // cells stay upright.
    cases.push_back({"portrait cells", portraitCells, PageSize{kMillimetres, 127, 177.8, 0}, {}, {}, {}});
    // Elements in inches, relative and with a one-frame clip in inches and in relative units.
    const std::vector<ElementRecipe> elements{{{kInches, 1.5, 2, 1, 1, 0}, {}},
                                              {{kRelativeUnits, 0.75, 0.25, 0.5, 0.5, 0}, {}},
                                              {{kInches, 4.5, 3, 1, 1, 0}, THvzFrame{kInches, 4.5, 3, 1, 1, 0}},
                                              {{kInches, 2, 1, 1, 1, 0}, THvzFrame{kRelativeUnits, 0.5, 0.5, 1, 1, 0}}};
    // A 6 x 4 item has halves of 3 x 4 side by side; the second two-sided form below splits the
    // height instead, into halves of 6 x 2.
    CSheetDesign duplex1 = form;
    duplex1.Flags = CSheetDesign::Duplex1;
    cases.push_back({"duplex 1", duplex1, PageSize{kInches, 6, 4, 0}, elements, {}, {}});
    CSheetDesign duplex2 = form;
    duplex2.Flags = CSheetDesign::Duplex2;
    cases.push_back({"duplex 2", duplex2, PageSize{kInches, 6, 4, 0}, elements, {}, {}});
    // With DuplicatePlace 1 the copies show up in the page's repeat count and not in its blocks.
    CSheetDesign copies = form;
    copies.DuplicatePlace = 1;
    copies.DuplicateCount = 3;
    cases.push_back({"copies as pages", copies, portrait5x7, {}, {}, {}});
    CSheetDesign layout = formDesign(1, 1, 0, 0, 0, 0, 0);
    layout.Flags = CSheetDesign::UsesLayout;
    // A millimetre layout: an upright relative grid and a turned one in millimetres.
    const std::vector<GridRecipe> grids{{{kRelativeUnits, 0.25, 0.5, 0.5, 0.8, 0}, 2, 3},
                                        {{kMillimetres, 190.5, 100, 80, 50, 0.25}, 2, 2}};
    // The relative grid covers 127 x 162.56 mm around (63.5, 101.6) and has 6 cells; the one
    // turned by a quarter has 4.
    cases.push_back({"millimetre layout", layout, portrait5x7, {}, PageSize{kMillimetres, 254, 203.2, 0}, grids});
    // FormUnits is changed too, so the case also shows whether the form's units disturb a sheet
    // that takes its geometry from a layout.
    CSheetDesign layoutDown = layout;
    layoutDown.Flow = 1;
    layoutDown.FormUnits = kMillimetres;
    cases.push_back({"layout down first", layoutDown, portrait5x7, {}, PageSize{kMillimetres, 254, 203.2, 0}, grids});
    // The three cases from here lack a template: the layout, the item of a form, and the item of a
    // sheet with a layout.
    cases.push_back({"layout missing", layout, portrait5x7, {}, {}, {}});
    cases.push_back({"item missing", form, {}, {}, {}, {}});
    cases.push_back({"layout without item", layout, {}, {}, PageSize{kInches, 10, 8, 0}, grids});
    return cases;
}

// Two passes, because the templates of the whole list must exist before UseTemplates, and so that
// one Python run serves them together.
TEST_F(SheetPageTest, GeometryAgreesWithTheReference)
{
    const std::vector<SheetCase> cases = GeometryCases();
    std::vector<CSheetDesigns> designs;
    QJsonArray inputs;
    for (size_t i = 0; i < cases.size(); ++i) {
        designs.push_back(Prepare(cases[i], int(i)));
        inputs.append(Input(cases[i]));
    }
    UseTemplates();
    const QJsonArray expected = Reference(inputs);
    // Must end the test on a short answer; the loop below indexes expected by case.
    ASSERT_EQ(expected.size(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        TestSheetPage page(document.get(), designs[i]);
        ExpectClose(Dump(page), expected[int(i)], cases[i].name);
    }
}

// Hand-worked numbers for the base form, independent of the Python script.
TEST_F(SheetPageTest, FormOfTwoByThreeLandscapeCells)
{
    CSheetDesigns designs =
        Prepare({"", formDesign(2, 3, 0.25, 0.5, 0.5, 1, 0), PageSize{kInches, 5, 7, 0}, {}, {}, {}}, 0);
    UseTemplates();
    TestSheetPage across(document.get(), designs);
    const hvzImage::THvzSize frame = across.GetPageSize();
    EXPECT_EQ(frame.w, 15.25f);
    EXPECT_EQ(frame.h, 18.0f);
    ASSERT_EQ(across.GetBlockCount(), 6u);
    // Block 1 is the second cell of the top row: 0.5 + 7 + 0.25 + 3.5 = 11.25 across and 1 + 2.5 =
    // 3.5 down.
    EXPECT_EQ(across.GetBlocks()[1].cx, 11.25);
    EXPECT_EQ(across.GetBlocks()[1].cy, 3.5);
    EXPECT_EQ(across.GetBlocks()[1].w, 7);
    EXPECT_EQ(across.GetBlocks()[1].h, 5);
    EXPECT_EQ(CSheetPage::GetBlockName(1), "block1");
    // A new page is built for the changed flow. Block 1 now lies below block 0: across 0.5 + 3.5 =
    // 4, down 1 + 5 + 0.5 + 2.5 = 9.
    designs.Design.Flow = 1;
    TestSheetPage down(document.get(), designs);
    EXPECT_EQ(down.GetBlocks()[1].cx, 4);
    EXPECT_EQ(down.GetBlocks()[1].cy, 9);
}

TEST_F(SheetPageTest, LayoutPicturesAndCutMarks)
{
    // Two sets of designs prepared under the indexes 0 and 1, so that neither overwrites the
    // other's templates.
    CSheetDesigns form =
        Prepare({"", formDesign(2, 3, 0.25, 0.5, 0.5, 1, 0), PageSize{kInches, 5, 7, 0}, {}, {}, {}}, 0);
    CSheetDesign layoutDesign = formDesign(1, 1, 0, 0, 0, 0, 0);
    layoutDesign.Flags = CSheetDesign::UsesLayout;
    CSheetDesigns layout = Prepare({"",
                                    layoutDesign,
                                    PageSize{kInches, 5, 7, 0},
                                    {},
                                    PageSize{kInches, 10, 8, 0},
                                    {{{kRelativeUnits, 0.5, 0.5, 1, 1, 0}, 2, 2}}},
                                   1);
    UseTemplates();
    {
        // A form: one blank page of the sheet size fills both slots.
        TestSheetPage page(document.get(), form);
        const ComPtr<IImage> picture = page.GetLayoutPicture(false);
        ASSERT_TRUE(picture);
        // Compares addresses: both slots hold the same object, not two equal pages.
        EXPECT_EQ(page.GetLayoutPicture(true).get(), picture.get());
        PageSize size;
        EXPECT_EQ(picture->GetSize(&size), S_OK);
        EXPECT_EQ(size.units, kInches);
        EXPECT_EQ(size.width, 15.25);
        EXPECT_EQ(size.height, 18);
        EXPECT_TRUE(page.GetCutMarks().IsEmpty());
    }
    {
        TestSheetPage page(document.get(), layout);
        const ComPtr<IImage> picture = page.GetLayoutPicture(false);
        ASSERT_TRUE(picture);
        // Asking twice gives the same object, so the layout picture is kept by the page. The 2 x 2
        // grid over the whole layout yields the four blocks.
        EXPECT_EQ(page.GetLayoutPicture(false).get(), picture.get());
        EXPECT_EQ(page.GetBlockCount(), 4u);
    }
    {
        // The item is still there; a layout that cannot be found is enough to leave the page with
        // no blocks, size 0 and no pictures.
        CSheetDesigns missing = layout;
        missing.Design.Layout = "nowhere";
        TestSheetPage page(document.get(), missing);
        EXPECT_FALSE(page.GetLayoutPicture(false));
        EXPECT_FALSE(page.GetLayoutPicture(true));
        EXPECT_EQ(page.GetBlockCount(), 0u);
        EXPECT_EQ(page.GetPageSize().w, 0);
        EXPECT_EQ(page.GetPageSize().h, 0);
        EXPECT_TRUE(page.GetCutMarks().IsEmpty());
    }
}

TEST_F(SheetPageTest, ItemPictureFollowsTheCellAndIsKept)
{
    CSheetDesigns designs = Prepare({"", formDesign(1, 1, 0, 0, 0, 0, 0), PageSize{kInches, 5, 7, 0}, {}, {}, {}}, 0);
    UseTemplates();
    TestSheetPage page(document.get(), designs);
    const ComPtr<IImage> upright = page.GetItemPicture(false, false);
    ASSERT_TRUE(upright);
    // The same address shows that the picture is kept for a repeated request with the same
    // arguments.
    EXPECT_EQ(page.GetItemPicture(false, false).get(), upright.get());
    designs.Item = "nowhere";
    // Without the item design a form has no cell size to work from, so the blocks go as well as
    // the picture.
    TestSheetPage missing(document.get(), designs);
    EXPECT_FALSE(missing.GetItemPicture(false, false));
    EXPECT_EQ(missing.GetBlockCount(), 0u);
}

// The cell picture's identity: MD5 over "image/draft/" with its zero byte, the id in UTF-16LE, the
// draft flag and the budget as 4-byte integers.
TEST_F(SheetPageTest, CellPictureIsReducedAndHasItsIdentity)
{
    CSheetDesigns designs = Prepare({"", formDesign(1, 1, 0, 0, 0, 0, 0), PageSize{kInches, 5, 7, 0}, {}, {}, {}}, 0);
    UseTemplates();
    const auto bitmap = Make<IBitmap>(CLSID_Bitmap);
    const QString file = path("red.png");
    // PNG24 forces plain 8-bit RGB, matching the depth of 24 asked for on loading.
    ASSERT_EQ(QProcess::execute("convert", {"-size", "200x100", "xc:red", "PNG24:" + file}), 0);
    ASSERT_EQ(bitmap->LoadFile(file.toStdU16String().c_str(), 24), S_OK);
    store->pictures["img-1"] = bitmap;
    TestSheetPage page(document.get(), designs);

    // The source has 200 * 100 = 20000 pixels. A budget of 5000 is a quarter of that, so both
    // sides halve to 100 x 50. A budget of -1 sets no limit, and 100000 is more than the picture
    // needs, so it keeps its size.
    const struct {
        bool draft;
        LONG budget;
        LONG width;
        LONG height;
    } cases[] = {{true, 5000, 100, 50}, {false, -1, 200, 100}, {false, 100000, 200, 100}};
    for (const auto &c : cases) {
        const ComPtr<IImage> cell = page.MakeCellPicture("img-1", c.draft, c.budget);
        ASSERT_TRUE(cell);
        ComPtr<IBitmap> shown;
        // The cell is a holder; the bitmap inside it is what has been reduced.
        ASSERT_EQ(As<IImageHolder>(cell)->GetImage(shown.put()), S_OK);
        LONG width = 0, height = 0;
        ASSERT_EQ(shown->GetWidth(&width), S_OK);
        ASSERT_EQ(shown->GetHeight(&height), S_OK);
        EXPECT_EQ(width, c.width) << c.budget;
        EXPECT_EQ(height, c.height) << c.budget;

        // The text has 12 characters, and 13 takes in the zero byte. With 10 bytes of id and 8 of
        // numbers the hash runs over 31 bytes.
        QByteArray bytes("image/draft/", 13);
        for (const char16_t unit : std::u16string(u"img-1"))
            bytes.append(char(unit & 0xff)).append(char(unit >> 8));
        const int32_t numbers[] = {c.draft ? 1 : 0, int32_t(c.budget)};
        // Low byte first through an unsigned value, so a budget of -1 becomes four bytes of 0xff.
        for (const int32_t number : numbers)
            for (int i = 0; i < 4; ++i)
                bytes.append(char((uint32_t(number) >> (8 * i)) & 0xff));
        BYTE identity[kImageIdentityBytes];
        ASSERT_EQ(cell->GetIdentity(identity), S_OK);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(identity), kImageIdentityBytes),
                  QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
        Variant type;
        ASSERT_EQ(cell->GetProperty(u"_Ostrel_IcmTransform", &type), S_OK);
        EXPECT_EQ(type.vt, VT_I4);
    }
    // An id without a stored picture gives a null result and no exception.
    EXPECT_FALSE(page.MakeCellPicture("img-none", true, 5000));
}

// A reduced cell picture whose copy cannot be made, whether the picture class is missing or its object
// lacks IBitmap, fails as the page's missing interface.
TEST_F(SheetPageTest, CellCopyThatCannotBeMadeIsTheMissingInterface)
{
    CSheetDesigns designs = Prepare({"", formDesign(1, 1, 0, 0, 0, 0, 0), PageSize{kInches, 5, 7, 0}, {}, {}, {}}, 0);
    UseTemplates();
    store->pictures["img-1"] = Make<IBitmap>(CLSID_Bitmap);
    TestSheetPage page(document.get(), designs);
    // The lambdas capture nothing, so they convert to plain function pointers and the two ways of
    // breaking the class fit one table.
    struct Case {
        const char *what;
        void (*breakClass)();
    } cases[] = {
        {"class not registered", [] { RegisterComClass(CLSID_Bitmap, &unregisteredClass); }},
        {"object without IBitmap", [] { imaging::testing::HideInterface(CLSID_Bitmap, IBitmap::iid()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.breakClass();
        try {
            page.MakeCellPicture("img-1", true, 5000);
            // Reached when the call returns normally; without it a case that throws nothing would
            // pass.
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_NOINTERFACE);
            EXPECT_THAT(e.what(), testing::HasSubstr("sheetpage(456)"));
        }
        // Undoes both kinds of damage whichever case ran, so the next case and later tests find
        // the bitmap class whole.
        imaging::testing::ShowAllInterfaces();
        RegisterImagingClasses();
    }
}

// A clip of one frame moves with its element unless it is in relative units.
TEST_F(SheetPageTest, DuplexMovesOneFrameClipsOutsideRelativeUnits)
{
    // The same idea in three units: a clip in inches, one in relative units and one in
    // millimetres, where 50.8 x 25.4 mm is the element's own 2 x 1 inches.
    const std::vector<ElementRecipe> elements{
        {{kInches, 4.5, 3, 1, 1, 0}, THvzFrame{kInches, 4.5, 3, 1, 1, 0}},
        {{kInches, 2, 1, 1, 1, 0}, THvzFrame{kRelativeUnits, 0.5, 0.5, 1, 1, 0}},
        {{kInches, 2, 1, 1, 1, 0}, THvzFrame{kMillimetres, 50.8, 25.4, 10, 10, 0}}};
    // The item is 6 x 4, so the shifts are half its width, 3, or half its height, 2. One side of a
    // two-sided item moves and the other stays where it is.
    const struct {
        LONG flags;
        bool back;
        double dx, dy; // inches
    } cases[] = {{CSheetDesign::Duplex1, false, -3, 0},
                 {CSheetDesign::Duplex1, true, 0, 0},
                 {CSheetDesign::Duplex2, false, 0, 0},
                 {CSheetDesign::Duplex2, true, 0, -2}};
    std::vector<CSheetDesigns> prepared;
    for (const auto &c : cases) {
        CSheetDesign design = formDesign(1, 1, 0, 0, 0, 0, 0);
        design.Flags = c.flags;
        // The size before the insertion serves as the template index, giving 0 to 3.
        prepared.push_back(Prepare({"", design, PageSize{kInches, 6, 4, 0}, elements, {}, {}}, int(prepared.size())));
    }
    UseTemplates();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto &c = cases[i];
        const CSheetDesigns &designs = prepared[i];
        TestSheetPage page(document.get(), designs);
        page.backSide = c.back;
        const auto items = As<IImageItems>(page.GetItemPicture(false, false));
        THvzRegion clip;
        ASSERT_EQ(items->GetItemClip(Variant(int32_t(0)), &clip), S_OK);
        EXPECT_DOUBLE_EQ(clip.frame.cx, 4.5 + c.dx);
        EXPECT_DOUBLE_EQ(clip.frame.cy, 3 + c.dy);
        ASSERT_EQ(items->GetItemClip(Variant(int32_t(1)), &clip), S_OK);
        // Still the centre as written, for both flags and both sides.
        EXPECT_EQ(clip.frame.cx, 0.5);
        EXPECT_EQ(clip.frame.cy, 0.5);
        ASSERT_EQ(items->GetItemClip(Variant(int32_t(2)), &clip), S_OK);
        // The shift in inches is converted to the clip's units: for -3 inches, 50.8 - 76.2 = -25.4
        // mm.
        EXPECT_DOUBLE_EQ(clip.frame.cx, 50.8 + c.dx * 25.4);
        EXPECT_DOUBLE_EQ(clip.frame.cy, 25.4 + c.dy * 25.4);
    }
}

} // namespace
