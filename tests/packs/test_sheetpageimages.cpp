// The sheet page of images: distribution and budgets against sheet_reference.py, the pictures of
// the three modes (drawn and compared with ImageMagick and PIL), preparation, descriptions, fields
// and the pack sheet page.
#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/textitem.h"
#include "packs/layout/outputmark.h"
#include "packs/layout/packspagesheet.h"
#include "packs/sheets/sheetpageimages.h"
#include "render/devices/rendercontext.h"
#include "render/devices/renderbitmap.h"
#include "render/devices/renderdevice.h"
#include "tests/render/devicetesting.h"
#include "tests/packs/packpagetest.h"
#include "tests/packs/sheettest.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>
#include <tuple>

using namespace packstest;

namespace {

// Tests the sheet page that spreads images over blocks and composes a picture in one of three
// modes. A test sets up a store with numbered images, writes an item template, builds a page,
// selects a sheet and asks for the composition; in mode 0 the cells are filled afterwards, step by
// step or at once. Distribution is compared with a Python script, drawn pages with ImageMagick and
// PIL, and the rest with fixed values. The store's maps and sets are shared by the pages of a
// test, so later changes to them can reach a page that already exists.
constexpr int kDotsPerInch = 100;

// The page store with image numbers, folders, queue page objects and sheet designs.
class SheetStore : public PageStore {
public:
    using PageStore::PageStore;
    // An image not in the map gets 0 and no exception; the folder lookup below answers an unknown
    // image with an empty id in the same way.
    int GetImageNumber(const CString &imageId) override
    {
        const auto found = numbers.find(imageId);
        return found == numbers.end() ? 0 : found->second;
    }
    CString GetImageFolder(const CString &imageId) override
    {
        const auto found = folders.find(imageId);
        return found == folders.end() ? CString() : found->second;
    }
    CDetailsValues GetImageDetails(const CString &) override { return {}; }
    // Derived from the id, so a test can tell from the text which folder was asked for.
    CString GetFolderName(const CString &folderId) override { return CString(u"Folder ") + folderId; }
    // Indexing adds an empty entry for an unknown folder, which stands for a folder without a
    // picture.
    CString GetFolderImage(const CString &folderId) override { return folderImages[folderId]; }
    PageObjects GetQueuePageObjects(const CString &) override { return {6, queueImages}; }
    // The pictures and colour types of the images named fail.
    IBitmapPtr GetImagePicture(const CString &imageId, int size) override
    {
        // Looked up at the time of the call, so a test can make an image fail and later let it
        // succeed on the same page.
        if (failingPictures.count(imageId))
            throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
        return PageStore::GetImagePicture(imageId, size);
    }
    int GetImageType(const CString &imageId) override
    {
        if (failingTypes.count(imageId))
            throw CMyException(E_FAIL, "E_FAIL", __FILE__, __LINE__);
        return PageStore::GetImageType(imageId);
    }
    CSheetDesigns GetQueuePageSheetDesigns(const CString &) override { return queueDesigns; }

    // Tests fill these directly. An image missing from the numbers and one numbered 0 look the
    // same to the page.
    std::map<CString, int> numbers;
    std::map<CString, CString> folders;
    std::map<CString, CString> folderImages;
    IdList queueImages;
    CSheetDesigns queueDesigns;
    // Separate from an absent picture: an id in here makes the call throw, while one missing from
    // the pictures does not.
    std::set<CString> failingPictures;
    std::set<CString> failingTypes;
};

// Upright cells; with the fixture's default item of 1 x 1 inch and no gaps or margins, a 3 x 1
// form is a page of 3 x 1 inches.
CSheetDesign form(SHORT across, SHORT down)
{
    CSheetDesign design;
    design.FormUnits = kInches;
    design.FormNoAcross = across;
    design.FormNoDown = down;
    design.FormLandscape = 0;
    return design;
}

// Gives a test a document whose store is a SheetStore, and helpers that write the template and the
// pictures.
class SheetImagesTest : public PacksTest {
protected:
    void SetUp() override
    {
        PacksTest::SetUp();
        document = std::make_unique<CTheDocument>(2);
        // The static cast holds because kinds, a member built before SetUp runs, makes the
        // document create a SheetStore.
        store = static_cast<SheetStore *>(document->GetImplementation().data());
        store->designs = designs.get();
    }
    void TearDown() override
    {
        // The document goes before the base fixture is taken down. It takes the store with it, so
        // the raw store pointer must not be used from here on.
        document.reset();
        PacksTest::TearDown();
    }

    // An item design of the size with one hole over all of it, and the designs of a form naming it.
    CSheetDesigns Designs(const CSheetDesign &design, const PageSize &item = {kInches, 1, 1, 0})
    {
        // The file name is fixed, so a second call in one test replaces the item design; tests
        // that call it again keep the same size.
        WriteSheetTemplate(path("item.tgt"), kPlateType, item, {{{kRelativeUnits, 0.5, 0.5, 1, 1, 0}, {}}}, {});
        store->packs = &Packs();
        CSheetDesigns designs;
        designs.Item = "item";
        designs.Design = design;
        return designs;
    }

    // Images "img1" ... with the numbers given, each a solid picture of 40 x 30 pixels.
    std::shared_ptr<const IdList> Images(const std::vector<int> &numbers, const std::vector<QString> &colours = {})
    {
        // The ids follow the position and not the number, so {6, 5} makes "img1" number 6 and
        // "img2" number 5. A second call in one test gives the same ids new numbers and pictures.
        IdList ids;
        for (size_t i = 0; i < numbers.size(); ++i) {
            const CString id = CString(QString("img%1").arg(i + 1));
            ids.push_back(id);
            store->numbers[id] = numbers[i];
            // Images beyond the list of colours are gray, which suits the tests that do not draw.
            const QString colour = i < colours.size() ? colours[i] : QString("gray");
            const QString file = path(QString("picture%1.png").arg(i));
            EXPECT_EQ(QProcess::execute("convert", {"-size", "40x30", "xc:" + colour, "PNG24:" + file}), 0);
            const auto bitmap = Make<IBitmap>(CLSID_Bitmap);
            EXPECT_EQ(bitmap->LoadFile(file.toStdU16String().c_str(), 24), S_OK);
            store->pictures[id] = bitmap;
        }
        return std::make_shared<const IdList>(ids);
    }

    // The item at the block's key of a picture, and its frame.
    static ComPtr<IImage> BlockItem(const ComPtr<IImage> &picture, size_t block, THvzFrame *frame = nullptr)
    {
        const auto items = As<IImageItems>(picture);
        // Looked up by block name, so the caller need not know where the item stands among the
        // picture's items.
        const Variant key(CSheetPage::GetBlockName(block));
        ComPtr<IImage> item;
        EXPECT_EQ(items->Item(key, item.put()), S_OK);
        if (frame) {
            EXPECT_EQ(items->GetItemFrame(key, frame), S_OK);
        }
        return item;
    }

    // Declared before document, so it outlives it even when a test ends early.
    ScopedStoreKinds kinds{factoryOf<SheetStore>()};
    std::unique_ptr<CTheDocument> document;
    SheetStore *store = nullptr;
};

// Whether the item is a hole rather than a cell's item design.
bool IsHole(const ComPtr<IImage> &item)
{
    ComPtr<IHoleItem> hole;
    // A null item counts as no hole; the loop that walks nested holes relies on this to stop.
    return item && SUCCEEDED(item.query(hole)) && hole;
}

// Returns the error output on request because ImageMagick's compare prints its figure there. The
// exit code is not checked, as compare also returns a nonzero one for pictures that merely differ.
QByteArray run(const QString &program, const QStringList &arguments, bool errors = false)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    return errors ? process.readAllStandardError() : process.readAllStandardOutput();
}

// The pages are built first and kept, then one Python run works out the answers for the whole
// list.
TEST_F(SheetImagesTest, DistributionAndBudgetsAgreeWithTheReference)
{
    struct Case {
        const char *name;
        SHORT across, down;
        std::vector<int> numbers;
        SHORT count;
        LONG place;
    };
    const std::vector<Case> cases = {
        {"7 on 3 with 2 copies", 3, 1, {1, 2, 3, 4, 5, 6, 7}, 2, 0},
        {"7 on 3, copies as pages", 3, 1, {1, 2, 3, 4, 5, 6, 7}, 2, 1},
        {"repeated and unordered numbers", 3, 1, {5, 2, 5, 9, 2, 1}, 1, 0},
        {"one block", 1, 1, {3, 1, 2}, 1, 0},
        {"12 blocks", 4, 3, {1, 2, 3}, 3, 0},
        {"1,000 blocks", 40, 25, {1, 2}, 1, 0},
        {"no copies", 2, 1, {1, 2}, 0, 0},
    };
    QJsonArray inputs;
    std::vector<std::unique_ptr<CSheetPageImages>> pages;
    for (const Case &c : cases) {
        CSheetDesign design = form(c.across, c.down);
        design.DuplicateCount = c.count;
        design.DuplicatePlace = c.place;
        const auto images = Images(c.numbers);
        // Built, and asked for its block count, before the next turn of the loop, where Images
        // gives the same ids other numbers.
        pages.push_back(std::make_unique<CSheetPageImages>(document.get(), CString(), images, Designs(design)));
        QJsonArray numbers;
        for (const int n : c.numbers)
            numbers.append(n);
        inputs.append(QJsonObject{{"numbers", numbers},
                                  {"blocks", int(pages.back()->GetBlockCount())},
                                  {"DuplicateCount", c.count},
                                  {"DuplicatePlace", int(c.place)}});
    }
    const QString reference = QString(TEST_SOURCE_DIR) + "/sheet_reference.py";
    const QString input = QString::fromUtf8(QJsonDocument(inputs).toJson(QJsonDocument::Compact));
    const QJsonArray expected =
        QJsonDocument::fromJson(run("/usr/bin/python3", {reference, "--distribute", input})).array();
    // The loop below indexes expected by case, so a failed script must end the test here.
    ASSERT_EQ(expected.size(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        CSheetPageImages &page = *pages[i];
        const QJsonObject want = expected[int(i)].toObject();
        QJsonArray parts;
        for (const IdList &part : page.GetParts()) {
            QJsonArray positions;
            for (const CString &id : part)
                positions.append(id.qstring().mid(3).toInt() - 1);
            parts.append(positions);
        }
        EXPECT_EQ(parts, want["parts"].toArray()) << cases[i].name;
        EXPECT_EQ(page.GetDraftBudget(), want["draft"].toInt()) << cases[i].name;
        EXPECT_EQ(page.GetFinalBudget(), want["final"].toInt()) << cases[i].name;
        EXPECT_EQ(page.GetRepeatCount(), want["copies"].toInt()) << cases[i].name;
        EXPECT_EQ(page.GetVariantCount(), parts.size()) << cases[i].name;
        // Nothing is selected by building a page; a caller has to use SelectVariant first.
        EXPECT_EQ(page.GetVariantIndex(), -1) << cases[i].name;
    }
    // The edge cases as the Parts give them.
    EXPECT_EQ(pages[0]->GetParts().size(), 5u);
    EXPECT_EQ(pages[0]->GetParts()[0], (IdList{"img1", "img1", "img2"}));
    EXPECT_EQ(pages[0]->GetParts()[4], (IdList{"img7", "img7"}));
    // Here the copies multiply the sheets instead: 7 images on 3 blocks make 3 sheets, to be
    // repeated twice.
    EXPECT_EQ(pages[1]->GetParts().size(), 3u);
    EXPECT_EQ(pages[1]->GetRepeatCount(), 2);
}

TEST_F(SheetImagesTest, ASheetWithoutTemplatesFailsInEveryMode)
{
    CSheetDesigns designs = Designs(form(2, 1));
    // Changed after the template was written, so the item design exists and the layout alone is
    // missing.
    designs.Design.Flags = CSheetDesign::UsesLayout;
    designs.Design.Layout = "nowhere";
    CSheetPageImages page(document.get(), CString(), Images({1, 2}), designs);
    EXPECT_EQ(page.GetBlockCount(), 0u);
    EXPECT_EQ(page.GetPageSize().w, 0);
    EXPECT_EQ(page.GetPageSize().h, 0);
    EXPECT_FALSE(page.RefreshSheets());
    // Without blocks there is nothing to share the pixels among, and the budget is -1, which the
    // cell pictures take as no limit.
    EXPECT_EQ(page.GetDraftBudget(), -1);
    // Modes 0 to 2 fail alike with E_FAIL. Mode 3 lies outside the range and is refused with a
    // different code at a different place.
    for (INT32 mode = 0; mode < 3; ++mode) {
        try {
            page.GetComposition(mode);
            ADD_FAILURE() << "mode " << mode;
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_FAIL);
            EXPECT_NE(std::string(e.what()).find("sheetpageimages(631)"), std::string::npos) << e.what();
        }
    }
    // A failed composition must leave nothing behind that a later fill would try to work on.
    EXPECT_FALSE(page.IsPrepared());
    EXPECT_FALSE(page.HasPendingFill());
    try {
        page.GetComposition(3);
        ADD_FAILURE();
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_UNEXPECTED);
        EXPECT_NE(std::string(e.what()).find("sheetpageimages(287)"), std::string::npos) << e.what();
    }
    try {
        page.Distribute(true);
        ADD_FAILURE();
    } catch (const CMyException &e) {
        EXPECT_NE(std::string(e.what()).find("sheetpageimages(566)"), std::string::npos) << e.what();
    }
}

// Six solid images on a 3 x 2 form drawn in mode 1 at 100 dpi against ImageMagick's rectangles at the
// blocks, with PIL's pixels at the block centres.
TEST_F(SheetImagesTest, FinalPicturesFillTheirBlocks)
{
    // Three cells, two gaps of 0.2 and margins of 0.3 make 4.0 inches; two cells, one gap and the
    // margins make 2.8. At 100 dots per inch the picture is 400 x 280 pixels.
    CSheetDesign design = form(3, 2);
    design.FormGapVertical = 0.2;
    design.FormGapHorizontal = 0.2;
    design.FormMarginLeft = 0.3;
    design.FormMarginTop = 0.3;
    const std::vector<QString> colours = {"red", "lime", "blue", "yellow", "magenta", "cyan"};
    // The numbers run against the ids, which shows that sheets are ordered by number: img6 has
    // number 1 and comes first. Solid colours make the test one of extent and order, since
    // cropping or scaling would not show.
    CSheetPageImages page(document.get(), "Sheet A", Images({6, 5, 4, 3, 2, 1}, colours), Designs(design));
    page.SelectVariant(0);
    const ComPtr<IImage> picture = page.GetComposition(1);
    ASSERT_TRUE(picture);
    // The page size is in single precision, so rounding is needed where plain truncation could
    // lose a pixel.
    const int width = qRound(page.GetPageSize().w * kDotsPerInch), height = qRound(page.GetPageSize().h * kDotsPerInch);
    const ComPtr<IBitmap> bitmap = RenderPageToDevice(nullptr, picture.get(), width, height);
    ASSERT_TRUE(bitmap);
    const QString drawn = path("drawn.png"), expected = path("expected.png");
    ASSERT_EQ(bitmap->SaveFile(drawn.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);

    // Block i shows the image of the i-th number: img6 (number 1, cyan) first.
    QStringList draw{"-size", QString("%1x%2").arg(width).arg(height), "xc:white"};
    QStringList probe{
        "-c",
        "import sys\nfrom PIL import Image\nimage = Image.open(sys.argv[1]).convert('RGB')\n"
        "for p in sys.argv[2:]:\n    x, y = map(int, p.split(','))\n    print('%d %d %d' % image.getpixel((x, y)))",
        drawn};
    for (size_t i = 0; i < page.GetBlockCount(); ++i) {
        const THvzFrame &b = page.GetBlocks()[i];
        // Block 0 runs from 0.3 to 1.3 inches, thus pixels 30 to 129. ImageMagick's rectangle
        // includes both corners, hence the 1 taken off the right and the bottom. The colour index
        // runs backwards with the numbers.
        draw << "-fill" << colours[5 - i] << "-draw"
             << QString("rectangle %1,%2 %3,%4")
                    .arg(qRound((b.cx - b.w / 2) * kDotsPerInch))
                    .arg(qRound((b.cy - b.h / 2) * kDotsPerInch))
                    .arg(qRound((b.cx + b.w / 2) * kDotsPerInch) - 1)
                    .arg(qRound((b.cy + b.h / 2) * kDotsPerInch) - 1);
        probe << QString("%1,%2").arg(int(b.cx * kDotsPerInch)).arg(int(b.cy * kDotsPerInch));
    }
    ASSERT_EQ(QProcess::execute("convert", draw << "PNG24:" + expected), 0);
    const QByteArray rmse = run("compare", {"-metric", "RMSE", drawn, expected, "null:"}, true);
    // compare prints the absolute figure and then the one scaled to 0 to 1 in parentheses; the
    // test reads the second.
    const int open = rmse.indexOf('('), close = rmse.indexOf(')');
    ASSERT_GT(close, open) << rmse.toStdString();
    EXPECT_LT(rmse.mid(open + 1, close - open - 1).toDouble(), 0.01) << rmse.toStdString();
    const std::map<QString, std::string> rgb = {{"red", "255 0 0"},       {"lime", "0 255 0"},
                                                {"blue", "0 0 255"},      {"yellow", "255 255 0"},
                                                {"magenta", "255 0 255"}, {"cyan", "0 255 255"}};
    const QList<QByteArray> pixels = run("/usr/bin/python3", probe).trimmed().split('\n');
    ASSERT_EQ(pixels.size(), 6);
    // Exact colours at the centres, which a small overall difference could hide if two blocks had
    // merely similar shades.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pixels[i].toStdString(), rgb.at(colours[5 - i])) << "block " << i;

    // Description and object number come from the image numbers, the tag from the ids of the first
    // and last image on the sheet.
    EXPECT_EQ(page.GetDescription(), "1 - 6");
    EXPECT_EQ(page.GetObjectNumber(), "1 - 6");
    EXPECT_EQ(page.GetObjectTag(), "img6 - img1");
}

TEST_F(SheetImagesTest, APortraitItemOnALandscapeBlockIsTurned)
{
    // The 5 x 7 item gets a block 7 wide and 5 high. Its frame keeps the size 5 x 7 and a rotation
    // of 0.25, a quarter turn, makes it fit.
    CSheetDesign design = form(1, 1);
    design.FormLandscape = 1;
    CSheetPageImages page(document.get(), CString(), Images({1}), Designs(design, {kInches, 5, 7, 0}));
    page.SelectVariant(0);
    THvzFrame frame;
    BlockItem(page.GetComposition(1), 0, &frame);
    EXPECT_EQ(frame.w, 5);
    EXPECT_EQ(frame.h, 7);
    EXPECT_EQ(frame.rotation, 0.25);
    EXPECT_EQ(page.GetBlocks()[0].w, 7);
}

TEST_F(SheetImagesTest, SelectionInvalidationAndPreparation)
{
    // Five images on three blocks make two sheets: images 1 to 3, then 4 and 5.
    CSheetPageImages page(document.get(), CString(), Images({1, 2, 3, 4, 5}), Designs(form(3, 1)));
    // No part: empty texts, nothing to prepare.
    EXPECT_EQ(page.GetDescription(), "");
    EXPECT_EQ(page.GetObjectTag(), "");
    // The step argument may be null, and with no sheet selected there is no step to take.
    EXPECT_FALSE(page.FillStep(nullptr));
    EXPECT_FALSE(page.HasPendingFill());

    page.SelectVariant(1);
    EXPECT_EQ(page.GetDescription(), "4 - 5");
    // Mode 0 leaves the cells to be filled later, so the page is prepared and work is still
    // pending.
    ComPtr<IImage> picture = page.GetComposition(0);
    // Two cells, and the third block keeps its empty hole.
    EXPECT_FALSE(IsHole(BlockItem(picture, 0)));
    EXPECT_TRUE(IsHole(BlockItem(picture, 2)));
    EXPECT_TRUE(page.IsPrepared());
    EXPECT_TRUE(page.HasPendingFill());
    std::vector<INT32> progress;
    INT32 step = -1;
    // Two cells report three steps, 0 to 2, before the call returns false and the work is done.
    while (page.FillStep(&step))
        progress.push_back(step);
    EXPECT_EQ(progress, (std::vector<INT32>{0, 1, 2}));
    EXPECT_FALSE(page.HasPendingFill());

    // An index naming no part selects none.
    page.SelectVariant(7);
    EXPECT_EQ(page.GetVariantIndex(), -1);

    page.SelectVariant(0);
    page.GetComposition(1);
    // Drops the selection too. The composition after it still succeeds, but shows the blocks with
    // empty holes until a sheet is selected again.
    page.InvalidateSheets();
    picture = page.GetComposition(1);
    EXPECT_EQ(page.GetVariantIndex(), -1);
    for (size_t block = 0; block < 3; ++block)
        EXPECT_TRUE(IsHole(BlockItem(picture, block))) << block;
}

TEST_F(SheetImagesTest, FieldsOfTheSheetAndTheCommonFolder)
{
    const auto images = Images({1, 2, 3});
    // The first sheet holds img1 and img2, both in f1, and the second holds img3 in f2, so either
    // sheet has one common folder.
    store->folders = {{"img1", "f1"}, {"img2", "f1"}, {"img3", "f2"}};
    CSheetPageImages page(document.get(), "Class 4", images, Designs(form(2, 1)));
    Variant value;
    // The name in capitals is accepted, and the field answers before a sheet is selected because
    // it belongs to the page as a whole.
    EXPECT_TRUE(page.GetValue(nullptr, "SHEET", 0, &value, 0));
    EXPECT_EQ(CString(value.bstrVal), "Class 4");
    page.SelectVariant(0);
    // The value holds a string from the last call; it is cleared before being passed as an output
    // again.
    value.clear();
    EXPECT_TRUE(page.GetValue(nullptr, "folder", 0, &value, 0));
    EXPECT_EQ(CString(value.bstrVal), "Folder f1");
    // The second sheet's images lie in one folder too; its images differ from the first's.
    page.SelectVariant(1);
    value.clear();
    EXPECT_TRUE(page.GetValue(nullptr, "folder", 0, &value, 0));
    EXPECT_EQ(CString(value.bstrVal), "Folder f2");
    // Still three with the second sheet selected: the set covers the images of the page, not those
    // of the sheet shown.
    EXPECT_EQ(page.GetInfoSourceImages().size(), 3u);

    // The folder's picture: a holder whose identity is MD5 over "image/" with its zero byte, the id in
    // UTF-16LE, 0 and the load flag as 4-byte integers.
    value.clear();
    // With 1 as the last argument the field asks for the folder's picture and not its name. No
    // picture is known for f2 yet, so the answer is false.
    EXPECT_FALSE(page.GetValue(nullptr, "folder", 0, &value, 1));
    store->folderImages["f2"] = "img3";
    ASSERT_TRUE(page.GetValue(nullptr, "folder", 0, &value, 1));
    ASSERT_EQ(value.vt, VT_UNKNOWN);
    ComPtr<IImage> holder;
    ASSERT_EQ(ComPtr<IUnknown>(value.punkVal).query(holder), S_OK);
    // 7 takes in the zero byte after the 6 characters. The id adds 8 bytes and the two zero
    // integers 8 more, 23 in total.
    QByteArray bytes("image/", 7);
    for (const char16_t unit : std::u16string(u"img3"))
        bytes.append(char(unit & 0xff)).append(char(unit >> 8));
    bytes.append(QByteArray(8, 0));
    BYTE identity[kImageIdentityBytes];
    ASSERT_EQ(holder->GetIdentity(identity), S_OK);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(identity), kImageIdentityBytes),
              QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
}

TEST_F(SheetImagesTest, TheUsedImagesAreTheListedAndTheNotedOnes)
{
    // "img1" repeats the number of "img2" and is left off the sheets, not off the used images; "7" and
    // "07" rank equal, and the listed one stays against one noted later.
    store->numbers = {{"img1", 1}, {"img2", 1}, {"7", 2}};
    CSheetPageImages page(document.get(), CString(), std::make_shared<const IdList>(IdList{"img2", "7", "img1"}),
                          Designs(form(2, 1)));
    // img2 comes before img1 in the list, so it is the one kept for number 1.
    EXPECT_EQ(page.GetOrderedImages(), (IdList{"img2", "7"}));
    page.AddUsedImage("07");
    page.AddUsedImage("img9");
    const ImageKeySet used = page.GetInfoSourceImages();
    // Compared as a sequence, which also fixes the order of the set. "07" was added after "7" and
    // did not replace it.
    EXPECT_EQ(std::vector<CString>(used.begin(), used.end()), (std::vector<CString>{"7", "img1", "img2", "img9"}));
    EXPECT_EQ(page.GetUsedImages(), used);
}

TEST_F(SheetImagesTest, PackSheetPageDescriptionAndPageFields)
{
    // The page for a queue entry is given just a document and a key, so images and designs must
    // come from the store.
    store->queueImages = *Images({1, 2, 3});
    store->queueDesigns = Designs(form(2, 1));
    const struct {
        // 37 is 1 * 32 + 5, so "15" in base 32. A number of 0 gives no digits and the description
        // starts with "Sheet:".
        LONG number;
        const char *description;
    } cases[] = {{37, "Sheet15: 2/4"}, {0, "Sheet: 2/4"}};
    for (const auto &c : cases) {
        CQueueEntry entry;
        entry.key = "sheet-entry";
        entry.number = c.number;
        // The index counts from 0 and the texts from 1: index 1 of 4 reads "2/4".
        entry.sheetIndex = 1;
        entry.sheetCount = 4;
        store->entries["sheet-entry"] = entry;
        CPacksPageSheet page(document.get(), "sheet-entry");
        EXPECT_EQ(page.GetDescription(), c.description);
        // Unlike a plain page of images, this one has its sheet selected as soon as it is built.
        EXPECT_EQ(page.GetVariantIndex(), 0);
        // Two names for the same field, in mixed case; the page number below has two names as
        // well.
        for (const char *name : {"pagetotal", "PageCount"}) {
            Variant value;
            ASSERT_TRUE(page.GetValue(nullptr, name, 0, &value, 0)) << name;
            EXPECT_EQ(CString(value.bstrVal), "4");
        }
        for (const char *name : {"pagenumber", "pageno"}) {
            Variant value;
            ASSERT_TRUE(page.GetValue(nullptr, name, 0, &value, 0)) << name;
            EXPECT_EQ(CString(value.bstrVal), "2");
        }
    }
}

// The cells' item designs carry the output mark over their holes in mode 2 alone.
TEST_F(SheetImagesTest, TheOutputMarkIsWrittenInFinalOutputOnly)
{
    CSheetPageImages page(document.get(), CString(), Images({1, 2}), Designs(form(2, 1)));
    page.SelectVariant(0);
    // One page goes through the modes in turn, so a mark from one mode must not show up in
    // another.
    for (INT32 mode = 0; mode < 3; ++mode) {
        const ComPtr<IImage> cell = BlockItem(page.GetComposition(mode), 0);
        ASSERT_TRUE(cell) << mode;
        const auto items = As<IImageItems>(cell);
        LONG count = 0;
        ASSERT_EQ(items->GetCount(&count), S_OK);
        std::vector<CString> texts;
        THvzFrame hole{}, band{};
        for (LONG i = 0; i < count; ++i) {
            ComPtr<IImage> item;
            ASSERT_EQ(items->Item(Variant(int32_t(i)), item.put()), S_OK);
            ComPtr<ITextItem> text;
            // Sorts the cell's items by interface: the text is the mark, and what is left is taken
            // as the hole it is measured against.
            if (SUCCEEDED(item.query(text)) && text) {
                BSTR content = nullptr;
                ASSERT_EQ(text->GetText(0, -1, &content), S_OK);
                texts.push_back(CString(content).Left(5));
                // GetText hands over a string the caller has to free; the first five characters
                // have been copied by then.
                SysFreeString(content);
                ASSERT_EQ(items->GetItemFrame(Variant(int32_t(i)), &band), S_OK);
            } else {
                ASSERT_EQ(items->GetItemFrame(Variant(int32_t(i)), &hole), S_OK);
            }
        }
        if (mode != 2) {
            EXPECT_TRUE(texts.empty()) << mode;
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], CString(kOutputMarkProperty));
        // For a hole centred at 0.5 with sides of 1, the band is centred at 0.833 down, 0.8 wide
        // and 0.25 high, so it lies inside the lower part of the hole.
        EXPECT_EQ(band.units, hole.units);
        EXPECT_DOUBLE_EQ(band.cx, hole.cx);
        EXPECT_DOUBLE_EQ(band.cy, hole.cy + hole.h / 3);
        EXPECT_DOUBLE_EQ(band.w, hole.w * 4 / 5);
        EXPECT_DOUBLE_EQ(band.h, hole.h / 4);
    }
}

// Drawing block 2 of the screen picture alone leaves every pixel outside it as it was (white).
TEST_F(SheetImagesTest, ABlockIsDrawnAlone)
{
    // Three blocks of one inch at 100 pixels each; block i covers x from 100 * i to 100 * i + 99.
    constexpr int kWidth = 300, kHeight = 100;
    CSheetPageImages page(document.get(), CString(), Images({1, 2, 3}, {"red", "lime", "blue"}), Designs(form(3, 1)));
    page.SelectVariant(0);
    page.GetComposition(0);
    // The mode 0 cells are still empty after the composition and would draw without their
    // pictures; this fills them before drawing.
    page.FinishPreparation();
    const THvzFrame frame{kInches, 1.5, 0.5, 3, 1, 0};
    RenderContext context = MakeRenderContext(RECT{0, 0, kWidth, kHeight});
    // Maps the page of 3 x 1 inches onto the whole target, which makes inches times 100 the pixel
    // position.
    hvzImage::SetFrameMapping(context.mapping, frame, RECT{0, 0, kWidth, kHeight});
    const DrawingRecord record{context, RECT{0, 0, kWidth, kHeight}, 0};
    // Blocks count from 1 here, and 0 means the whole page, so 2 is the middle block. Qt::green is
    // the same colour as ImageMagick's lime.
    const struct {
        INT32 block;
        std::vector<QColor> colours; // at the three block centres
    } cases[] = {{2, {Qt::white, Qt::green, Qt::white}},
                 {0, {Qt::red, Qt::green, Qt::blue}},
                 // A block the page lacks draws the whole page.
                 {4, {Qt::red, Qt::green, Qt::blue}}};
    for (const auto &c : cases) {
        // A fresh white target for each case, or the colours of an earlier drawing would be taken
        // for this one's.
        devicetest::MemoryTarget target(kWidth, kHeight);
        target.dc.PatBlt(0, 0, kWidth, kHeight, WHITENESS);
        sRgbDevice device(target.hdc());
        page.DrawBackground(device, 0, &record, &frame, nullptr, 0, c.block);
        const QImage pixels = target.pixels();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(QColor(pixels.pixel(50 + 100 * i, 50)), c.colours[size_t(i)]) << c.block << " " << i;
        if (c.block != 2)
            continue;
        // Looks at the two outer thirds pixel by pixel, as the samples at the centres would miss a
        // spill along the edges.
        int outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if ((x < 100 || x >= 200) && QColor(pixels.pixel(x, y)) != QColor(Qt::white))
                    ++outside;
        EXPECT_EQ(outside, 0);
    }
}

// Finishing the preparation at once leaves the page as taking its steps one by one does: the same
// cells filled with pictures of the same identities, the same pending answer, the same drawing;
// after a failed cell, both go on from it.
TEST_F(SheetImagesTest, FinishingThePreparationMatchesTheSteps)
{
    constexpr int kWidth = 400, kHeight = 100;
    const THvzFrame frame{kInches, 2, 0.5, 4, 1, 0};
    // Whether the cell in each block has its picture, the screen picture drawn, and the identities
    // of the pictures in block order.
    const auto state = [&](CSheetPageImages &page) {
        const ComPtr<IImage> picture = page.GetComposition(0);
        std::vector<bool> filled;
        std::vector<QByteArray> identities;
        for (size_t block = 0; block < page.GetBlockCount(); ++block) {
            const ComPtr<IImage> cell = BlockItem(picture, block);
            bool shown = false;
            if (!IsHole(cell)) {
                const auto items = As<IImageItems>(cell);
                LONG count = 0;
                EXPECT_EQ(items->GetCount(&count), S_OK);
                // The design's hole holds the cell's hole, which holds the picture once made.
                for (LONG i = 0; i < count; ++i) {
                    ComPtr<IImage> item;
                    EXPECT_EQ(items->Item(Variant(int32_t(i)), item.put()), S_OK);
                    // Goes down through the nested holes until it reaches a picture or null. Null
                    // means that the cell was not filled.
                    while (IsHole(item)) {
                        ComPtr<IImage> held;
                        EXPECT_TRUE(SUCCEEDED(As<IHoleItem>(item)->GetPicture(held.put())));
                        item = held;
                    }
                    if (item) {
                        BYTE identity[kImageIdentityBytes];
                        EXPECT_EQ(item->GetIdentity(identity), S_OK);
                        identities.emplace_back(reinterpret_cast<const char *>(identity), kImageIdentityBytes);
                    }
                    shown = shown || item;
                }
            }
            filled.push_back(shown);
        }
        RenderContext context = MakeRenderContext(RECT{0, 0, kWidth, kHeight});
        hvzImage::SetFrameMapping(context.mapping, frame, RECT{0, 0, kWidth, kHeight});
        const DrawingRecord record{context, RECT{0, 0, kWidth, kHeight}, 0};
        devicetest::MemoryTarget target(kWidth, kHeight);
        target.dc.PatBlt(0, 0, kWidth, kHeight, WHITENESS);
        sRgbDevice device(target.hdc());
        page.DrawBackground(device, 0, &record, &frame, nullptr, 0, 0);
        // The order matters to the checks below, which pick the parts by index.
        return std::make_tuple(filled, page.HasPendingFill(), target.pixels(), identities);
    };
    // With 2 copies the first sheet is img1, img1, img2, img2. A missing picture leaves its own
    // cell empty and the work goes on, whereas a failing one stops it: with img3 failing, blocks 3
    // and 4 stay empty until the next round.
    const struct {
        const char *name;
        SHORT copies;
        const char *missing;         // an image without a picture
        const char *failingPicture;  // an image whose picture fails
        const char *failingType;     // an image whose holder fails
        int stepsFirst;              // steps the finished page takes before it finishes
        std::vector<bool> filled[2]; // by round: the failures are gone in the second
    } cases[] = {
        {"plain", 1, "", "", "", 0, {{true, true, true, true}, {true, true, true, true}}},
        {"copies", 2, "", "", "", 0, {{true, true, true, true}, {true, true, true, true}}},
        // The first copy's cell filled by a step, the finish starting at the second copy.
        {"copies after a step", 2, "", "", "", 2, {{true, true, true, true}, {true, true, true, true}}},
        {"a picture missing", 1, "img2", "", "", 0, {{true, false, true, true}, {true, false, true, true}}},
        {"a picture failing", 1, "", "img3", "", 0, {{true, true, false, false}, {true, true, true, true}}},
        {"a holder failing", 2, "", "", "img1", 0, {{false, false, false, false}, {true, true, true, true}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CSheetDesign design = form(4, 1);
        design.DuplicateCount = c.copies;
        // Five images on four blocks, so the first sheet is full and is the one compared.
        const auto images = Images({1, 2, 3, 4, 5}, {"red", "lime", "blue", "yellow", "cyan"});
        const CSheetDesigns designs = Designs(design);
        // Must follow Images, which stores a picture for each of the five ids again.
        store->pictures.erase(CString(c.missing));
        store->failingPictures = {CString(c.failingPicture)};
        store->failingTypes = {CString(c.failingType)};
        // Both pages read the same store and so meet the same failures; the way they are filled is
        // the one difference.
        CSheetPageImages stepped(document.get(), CString(), images, designs);
        CSheetPageImages finished(document.get(), CString(), images, designs);
        for (CSheetPageImages *page : {&stepped, &finished}) {
            page->SelectVariant(0);
            page->GetComposition(0);
        }
        // The first round runs into the failures and the second, with them removed, carries on
        // with the same pages without composing them anew.
        for (int round = 0; round < 2; ++round) {
            // Ends at the first step that returns false, whether the work is done or a cell has
            // failed.
            while (stepped.FillStep(nullptr)) {
            }
            // In the first round alone, to start the finish from the middle of the work.
            for (int step = 0; round == 0 && step < c.stepsFirst; ++step)
                ASSERT_TRUE(finished.FillStep(nullptr));
            finished.FinishPreparation();
            const auto expected = state(stepped);
            const auto got = state(finished);
            EXPECT_EQ(std::get<0>(got), c.filled[round]) << round;
            EXPECT_EQ(std::get<0>(got), std::get<0>(expected)) << round;
            EXPECT_EQ(std::get<1>(got), std::get<1>(expected)) << round;
            // Compares the images inside EXPECT_TRUE, so a difference is reported without printing
            // the pictures.
            EXPECT_TRUE(std::get<2>(got) == std::get<2>(expected)) << round;
            EXPECT_EQ(std::get<3>(got), std::get<3>(expected)) << round;
            // Lifts the failures for the second round. An image erased from the pictures stays
            // erased, so its cell is expected to be empty in both.
            store->failingPictures.clear();
            store->failingTypes.clear();
        }
    }
}

} // namespace
