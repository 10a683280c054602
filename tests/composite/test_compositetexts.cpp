// The composite page's name texts: the block-text measure, the featured texts row by row with the
// row labels of each area, the unfeatured text, their identities against Python's hashlib, and the
// same-size pass over the subjects' name texts.
#include "compositetest.h"

#include "document/subjects/fieldtext.h"
#include "imaging/include/hvz/textitem.h"
#include "platform/com/bstr.h"
#include "platform/graphics/dc.h"
#include "render/devices/renderbitmap.h"
#include "imaging/include/hvz/bitmapfile.h"
#include "imaging/include/hvz/framemaths.h"
#include "templates/designsizes.h"
#include "tests/foundation/python.h"

#include <QJsonArray>
#include <QJsonObject>

namespace compositetest {
namespace {

using Property = std::pair<const char16_t *, CString>;
using subjectstest::Field;

// A stretch of characters, given by its first position and its length, and the font size it gets.
// In "Ann\rBo" the run {4, 2, 20} covers "Bo", as the return counts as a character.
struct TextRun {
    LONG start;
    LONG count;
    double size;
};

// A text item with the runs' sizes; automatic height fits it to its frame.
ComPtr<IImage> textItem(const char16_t *text, const std::vector<TextRun> &runs, bool automatic)
{
    const ComPtr<ITextItem> item = CreateTextItem(CString(text));
    for (const TextRun &run : runs) {
        CharFormat96 format;
        // The mask limits the call to the font size, so the other character properties stay as
        // they were. With no runs at all the item keeps the sizes it was created with.
        format.mask = CharFormat96::MaskSize;
        format.fontSize = run.size;
        EXPECT_EQ(item->SetCharFormat(run.start, run.count, &format), S_OK);
    }
    EXPECT_EQ(As<ITextItem2>(item)->SetFitToFrame(automatic), S_OK);
    return As<IImage>(item);
}

void addText(const ComPtr<IImageItems> &items, const char16_t *name, const THvzFrame &frame, const ComPtr<IImage> &item)
{
    // The same text is passed as the key and as the name, and the tests later look the item up by
    // that key.
    EXPECT_EQ(items->Add(Variant(name), name, &frame, nullptr, item.get()), S_OK);
}

ItemRecipe areaOf(const char *kind, const THvzFrame &frame, std::vector<Property> options = {})
{
    // The options are taken by value, so the kind is added to a private copy. The kind also begins
    // the names of the placed items: the second "featured" area becomes "featured/1".
    options.emplace_back(u"area-kind", CString(kind));
    return {frame, {}, options, false, &CLSID_CompositeArea};
}

// A quarter of the block design's height.
const THvzFrame kQuarter{2, 0.5, 0.5, 1, 0.25, 0};
// Unit 4 is millimetres, so a block is 20 wide and 30 high. The drawing test uses this width to
// find how far a cell scales its block.
const PageSize kBlockSize{4, 20, 30, 0};

CString plainText(const ComPtr<IImage> &item)
{
    const auto text = As<ITextItem>(item);
    EXPECT_TRUE(text);
    // An image that isn't a text item has already been recorded as a failure. Returning an empty
    // text lets the test go on instead of calling through a null pointer.
    if (!text)
        return CString();
    // The length is asked first because GetText takes a range; 0 to length covers the whole text,
    // including the return that ends the last paragraph.
    LONG length = 0;
    EXPECT_EQ(text->GetTextLength(&length), S_OK);
    Bstr characters;
    EXPECT_EQ(text->GetText(0, length, characters.put()), S_OK);
    return BstrToCString(characters.get());
}

// Gives the identity as lower-case hex, the form in which Python's hexdigest returns the expected
// values.
QByteArray identityHex(const ComPtr<IImage> &image)
{
    BYTE id[kImageIdentityBytes];
    EXPECT_EQ(image->GetIdentity(id), S_OK);
    return QByteArray(reinterpret_cast<const char *>(id), kImageIdentityBytes).toHex();
}

// Tests change `version` first and call shown() afterwards, because shown() writes the version as
// it is at that moment into a new composite. Changing it later doesn't affect a page already made.
class CompositeTexts : public CompositeTest {
protected:
    void SetUp() override
    {
        CompositeTest::SetUp();
        room = folder("Room");
        version.Designs.PageLayout = CString("page");
        version.Designs.BlockLayout = CString("block");
        // With 0, a subject without a picture goes to the unfeatured list, which is what gives the
        // unfeatured area something to name.
        version.Settings.UnmatchedWhat = 0;
    }
    // A page of one block area, two featured areas (the first with its own row naming) and an
    // unfeatured area.
    void makePage()
    {
        DesignRecipe page;
        // After the unit, a frame gives its centre, then its width and height. The block area
        // spans x 10 to 130 and y 10 to 90, clear of the text areas, which begin at x 150.
        page.items = {areaOf("block", {4, 70, 50, 120, 80, 0}),
                      areaOf("featured", {4, 170, 30, 40, 20, 0},
                             {{u"On", CString("1")}, {u"ReplaceRow", CString("Line")}, {u"Delimiter", CString(": ")}}),
                      areaOf("featured", {4, 170, 60, 40, 20, 0}), areaOf("unfeatured", {4, 170, 90, 40, 10, 0})};
        MakeDesign("page", page);
    }
    // A block design with a holder and, unless `withText` is false, a name text a quarter its height.
    void makeBlock(const char *key, bool withText)
    {
        MakeDesign(key, {kBlockTemplate, kBlockSize, {{{2, 0.5, 0.4, 1, 0.8, 0}, {}, {}}}, false, {}},
                   [&](const ComPtr<IImageItems> &items) {
                       // The frame takes 0.2 of the design's height, and the run gives all six
                       // characters of "@First" size 1. The block-text measure is therefore 0.2 *
                       // 1, the value a later test relies on.
                       if (withText)
                           addText(items, u"name", {2, 0.5, 0.9, 1, 0.2, 0}, textItem(u"@First", {{0, 6, 1}}, false));
                   });
    }
    // Makes subjects N0, N1 and so on, each with an image of its own numbered from 1, and returns
    // their ids in the order they were made.
    std::vector<CString> pictured(int count)
    {
        std::vector<CString> made;
        for (int i = 0; i < count; ++i) {
            const CString s = subject(("N" + std::to_string(i)).c_str(), "Pupil", room);
            matchedImage(i + 1, s);
            made.push_back(s);
        }
        return made;
    }
    std::unique_ptr<CCompositePage> shown()
    {
        // The key is kept in the fixture so that a test can build a second page of the same
        // composite. Each call makes a new composite, even if the version hasn't changed.
        key = composite("Class", room, version);
        return std::make_unique<CCompositePage>(document.get(), std::make_pair(key, CString()), CString());
    }

    CString room;
    CString key;
    CCompositeVersion version;
};

TEST_F(CompositeTexts, TheBlockTextMeasureIsTheLargestCharacterHeightOverTheDesignHeight)
{
    // For a fixed text the measure is the frame's share of the design height times the largest run
    // size: 0.25 * 12 = 3. With automatic height this is divided by the sum of lines times sizes,
    // so the two-line case gives 5 / (2 * 10 + 1 * 20) = 0.125.
    const struct {
        const char *key;
        const char16_t *text;
        std::vector<TextRun> runs;
        bool automatic;
        double expected;
    } cases[] = {
        {"none", nullptr, {}, false, 0},
        {"fixed", u"Name", {{0, 4, 12}}, false, 0.25 * 12},
        {"automatic", u"Name", {{0, 4, 12}}, true, 0.25 * 12 / (1 * 12)},
        // Two runs, the first of two lines: the largest height over the lines times their heights.
        {"lines fixed", u"Ann\rBo", {{0, 4, 10}, {4, 2, 20}}, false, 0.25 * 20},
        {"lines automatic", u"Ann\rBo", {{0, 4, 10}, {4, 2, 20}}, true, 0.25 * 20 / (2 * 10 + 1 * 20)},
        // A run of one character and a run led by a carriage return count for nothing.
        {"one character", u"XYz", {{0, 1, 50}, {1, 2, 10}}, false, 0.25 * 10},
        {"led by a return", u"Ab\rCd", {{0, 2, 8}, {2, 3, 30}}, false, 0.25 * 8},
    };
    for (const auto &c : cases)
        MakeDesign(c.key, {kBlockTemplate, kBlockSize, {}, false, {}}, [&](const ComPtr<IImageItems> &items) {
            // The "none" case adds no item at all and expects a measure of 0, not an error.
            if (c.text)
                addText(items, u"text", kQuarter, textItem(c.text, c.runs, c.automatic));
        });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        version.Designs.BlockLayout = CString(c.key);
        EXPECT_NEAR(shown()->MeasureBlockText(), c.expected, 1e-12);
    }
    version.Designs.BlockLayout = CString("missing");
    // Written out instead of using EXPECT_THROW because the result code inside the exception is
    // checked as well. Without an exception the next statement records the failure.
    try {
        shown()->MeasureBlockText();
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_FAIL);
    }
}

TEST_F(CompositeTexts, TheFeaturedListBreaksWhereTheCentreChanges)
{
    CompositionState state;
    // The map is sorted by its key, whose first number is what separates the rows: two cells share
    // 10 and two share 20. The second number orders the cells within a row.
    state.cells = {{{10, 5, 0}, CString("block/0")},
                   {{10, 15, 1}, CString("block/1")},
                   {{20, 5, 2}, CString("block/2")},
                   {{20, 15, 3}, CString("block/3")}};
    // A placed subject is stored with its counter and group, where group -1 means none. {1, -1}
    // therefore belongs to the cell "block/1".
    state.placedSubjects = {{CString("id1"), {0, -1}}, {CString("id2"), {1, -1}}, {CString("id3"), {2, -1}}};
    INT32 rows = 0;
    const std::vector<CString> list = CCompositePage::FeaturedSubjectList(state, rows);
    // The fourth cell holds nobody.
    EXPECT_EQ(list, (std::vector<CString>{CString("id1"), CString("id2"), CString(), CString("id3"), CString()}));
    // Two rows give five entries for four cells: id1, id2, an empty entry between the rows, id3,
    // and an empty one for the unoccupied cell. Nothing is added after the last row.
    EXPECT_EQ(rows, 2);
}

TEST_F(CompositeTexts, TheFeaturedListFindsSubjectsByTheCellNamesTheBuildWrites)
{
    // One row of cells: grouped and ungrouped names, and names of other forms that name nobody.
    const char *const names[] = {"block3/0", "block/1", "block-1/5", "block/05", "block12/2", "blocks/1",
                                 "block/1x", "block/", "block+3/0", "", "block/2147483647", "block/-1"};
    CompositionState state;
    // The first number stays the same, so all the cells form one row, and the index keeps them in
    // the order of the names above.
    for (size_t i = 0; i < std::size(names); ++i)
        state.cells[{10, double(i), double(i)}] = CString(names[i]);
    // Subject "c" has counter 5 and no group, yet neither "block-1/5" nor "block/05" finds it,
    // because the page would write that cell as "block/5". The largest counter and a counter of -1
    // are found, as their names have the written form.
    state.placedSubjects = {{CString("a"), {0, 3}},         {CString("b"), {1, -1}},
                            {CString("c"), {5, -1}},        {CString("d"), {2, 12}},
                            {CString("e"), {2147483647, -1}}, {CString("f"), {-1, -1}}};
    INT32 rows = 0;
    const std::vector<CString> list = CCompositePage::FeaturedSubjectList(state, rows);
    std::vector<std::string> found;
    for (const CString &subject : list)
        found.push_back(u8(subject));
    // Each cell gives exactly one entry, so an unreadable name leaves an empty place and doesn't
    // shift the subjects after it.
    EXPECT_EQ(found, (std::vector<std::string>{"a", "b", "", "", "d", "", "", "", "", "", "e", "f"}));
    EXPECT_EQ(rows, 1);
}

TEST_F(CompositeTexts, TheFeaturedListFindsEveryCellOfManyGroupsAndTheLastSubjectOfASharedCell)
{
    // Forty cells in one row over four groups and the ungrouped cells, each with its own subject;
    // then a cell two subjects name, where the one the placed map lists last is found.
    CompositionState state;
    std::vector<std::string> expected;
    for (INT32 i = 0; i < 40; ++i) {
        // The remainder spreads the cells over groups 0 to 3 and the ungrouped cells. For example,
        // 13 gives counter 2 in group 3, "block3/2", and 14 gives counter 2 without a group,
        // "block/2".
        const INT32 group = i % 5 == 4 ? -1 : i % 5;
        const CString name = CString(QString::number(100 + i));
        state.cells[{10, double(i), double(i)}] = CCompositePage::MakeBlockCellName(i / 5, group);
        state.placedSubjects[name] = {i / 5, group};
        expected.push_back(u8(name));
    }
    // The loop stops at counter 7 and group 3, so this name can't clash with one of its cells.
    state.cells[{10, 40.0, 40.0}] = CCompositePage::MakeBlockCellName(9, 7);
    state.placedSubjects[CString("x1")] = {9, 7};
    state.placedSubjects[CString("x2")] = {9, 7};
    // The shared cell yields one entry, not two: x2 replaces x1.
    expected.push_back("x2");
    INT32 rows = 0;
    std::vector<std::string> found;
    for (const CString &subject : CCompositePage::FeaturedSubjectList(state, rows))
        found.push_back(u8(subject));
    EXPECT_EQ(found, expected);
    EXPECT_EQ(rows, 1);
}

TEST_F(CompositeTexts, FeaturedAreasListTheRowsWithTheirOwnLabels)
{
    makePage();
    makeBlock("block", true);
    const std::vector<CString> subjects = pictured(7);
    const CString without = subject("Zed", "Without", room);
    const auto page = shown();
    // Building mode 0 fills the mode state read below, so it has to come before the cells and
    // placed subjects are used.
    const ComPtr<IImage> built = page->GetComposition(0);
    ASSERT_TRUE(built);
    const auto items = As<IImageItems>(built);
    const CompositionState &state = page->GetModeState(0);
    INT32 rows = 0;
    const std::vector<CString> list = CCompositePage::FeaturedSubjectList(state, rows);
    // With a single row the separators and the labels of later rows would go untested.
    ASSERT_GE(rows, 2);

    const auto itemNamed = [&](const char16_t *name) {
        ComPtr<IImage> item;
        EXPECT_EQ(items->Item(Variant(name), item.put()), S_OK);
        return item;
    };
    // Each row's label (when the area's row naming is on), then the names of that row, in order.
    const auto expectRows = [&](const ComPtr<IImage> &item, const RowNamesSettings &settings) {
        const QString text = plainText(item).qstring();
        const QStringList labels = RowNames(settings).MakeRowNames(rows);
        int at = 0;
        size_t cell = 0;
        for (int row = 0; row < rows; ++row) {
            if (!labels.isEmpty()) {
                const int found = text.indexOf(labels[row] + settings.Delimiter, at);
                // A failed ASSERT leaves only this lambda, not the test, so the checks after the
                // call still run.
                ASSERT_GE(found, at) << text.toStdString() << " lacks " << labels[row].toStdString();
                at = found;
            }
            // An empty entry ends the row, and the increment after this loop steps over it to the
            // first subject of the next row.
            for (; cell < list.size() && !list[cell].IsEmpty(); ++cell) {
                const QString name = QString::fromStdString(names.at(list[cell]));
                const int named = text.indexOf(name, at);
                ASSERT_GE(named, at) << text.toStdString() << " lacks " << name.toStdString();
                at = named;
            }
            ++cell;
        }
    };
    // The first area's own row naming gives "Line 1: ", "Line 2: "...; the second has none.
    const RowNamesSettings own = state.rowNaming.at(CString("featured/0"));
    EXPECT_TRUE(own.On);
    EXPECT_EQ(RowNames(own).MakeRowNames(rows).size(), rows);
    EXPECT_EQ(RowNames(own).MakeRowNames(rows).front().left(4), "Line");
    EXPECT_FALSE(state.rowNaming.at(CString("featured/1")).On);
    expectRows(itemNamed(u"featured/0"), own);
    expectRows(itemNamed(u"featured/1"), state.rowNaming.at(CString("featured/1")));
    EXPECT_NE(u8(plainText(itemNamed(u"featured/0"))), u8(plainText(itemNamed(u"featured/1"))));
    // The unfeatured text names the subject without a picture.
    EXPECT_NE(plainText(itemNamed(u"unfeatured/0")).qstring().indexOf("Zed"), -1);
    (void)without;

    // Identities: the page digest, each listed subject's details, the holder tail; the second
    // featured area's stream continues with its number.
    QJsonArray featured, unfeatured;
    const CDetailsFields &fields = *document->GetItemDetailFields();
    // Lists each subject's details as pairs of field name and value text, in the order of the
    // document's fields. Python joins them in this order, so another order would give other
    // identities.
    const auto detailsOf = [&](const std::vector<CString> &ids, QJsonArray &out) {
        for (const CString &id : ids) {
            QJsonArray pairs;
            const CDetailsValues values = document->GetItemDetails(id);
            for (int i = 0; i < fields.GetCount(); ++i) {
                Variant value(values.Get(fields.GetAt(i).id));
                // Values that aren't text are converted first, because the hash takes text. A null
                // string counts as empty, so the field still adds its name and separators.
                if (value.vt != VT_BSTR)
                    value.changeType(VT_BSTR);
                pairs.append(QJsonArray{fields.GetAt(i).name.qstring(),
                                        value.bstrVal ? CString(value.bstrVal).qstring() : QString()});
            }
            out.append(pairs);
        }
    };
    detailsOf(page->GetFeaturedSubjects(), featured);
    detailsOf(page->GetUnfeaturedSubjects(), unfeatured);
    // Each stream starts with the 16 raw bytes of the page digest, not its hex form. The page part
    // has three commas after the key because the version and the resize text are both empty, and
    // -1 stands for no chosen subject. The second featured area adds its number 1 at the end,
    // which keeps its identity apart from the first one's.
    const QJsonArray expected =
        RunPythonJson(
            R"(
import hashlib, json, struct, sys
request = json.load(sys.stdin)
w = lambda text: text.encode("utf-16-le")
page = hashlib.md5(b"compositepage/\0" + w(request["key"]) + b",,," + struct.pack("<i", -1) + b",").digest()
def details(subjects):
    return b"".join(w(name) + b"," + w(value) + b";" for pairs in subjects for name, value in pairs)
def tail(name):
    return name.encode() + b"/" + b"/" + b"," + b"/" + struct.pack("<i", 0) + struct.pack("<i", 0)
out = [hashlib.md5(page + details(request["featured"]) + tail("featured")).hexdigest(),
       hashlib.md5(page + details(request["featured"]) + tail("featured") + struct.pack("<i", 1)).hexdigest(),
       hashlib.md5(page + details(request["unfeatured"]) + tail("unfeatured")).hexdigest()]
json.dump(out, sys.stdout)
)",
            QJsonDocument(QJsonObject{{"key", key.qstring()}, {"featured", featured}, {"unfeatured", unfeatured}}))
            .array();
    // The order here has to match the list the script returns, since the two are compared by
    // position.
    const QJsonArray ours{QString::fromLatin1(identityHex(itemNamed(u"featured/0"))),
                          QString::fromLatin1(identityHex(itemNamed(u"featured/1"))),
                          QString::fromLatin1(identityHex(itemNamed(u"unfeatured/0")))};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ours[i].toString().toStdString(), expected[i].toString().toStdString()) << i;
    // Equal content, equal identities: the same page built again.
    const auto again = std::make_unique<CCompositePage>(document.get(), std::make_pair(key, CString()), CString());
    // This page shares the key but not the built state, so the equal identity has to come from the
    // content.
    ComPtr<IImage> first;
    ASSERT_EQ(As<IImageItems>(again->GetComposition(0))->Item(Variant(u"featured/0"), first.put()), S_OK);
    EXPECT_EQ(QString::fromLatin1(identityHex(first)), ours[0].toString());
}

TEST_F(CompositeTexts, EachBuildDigestsTheDetailsTheSubjectsHaveThen)
{
    makePage();
    makeBlock("block", true);
    const std::vector<CString> subjects = pictured(3);
    // Takes the state as a parameter because the later build is written into a state of its own
    // and not into the page's mode state.
    const auto featuredIdentity = [](const CompositionState &state) {
        ComPtr<IImage> item;
        EXPECT_EQ(state.composition->Item(Variant(u"featured/0"), item.put()), S_OK);
        return item ? identityHex(item) : QByteArray();
    };
    const auto page = shown();
    ASSERT_TRUE(page->GetComposition(0));
    const QByteArray before = featuredIdentity(page->GetModeState(0));
    const CDetailsFields &fields = *document->GetItemDetailFields();
    // The change below uses field 0, so there has to be one.
    ASSERT_GT(fields.GetCount(), 0);
    // The last subject stays last in the sort, so a new page lists the subjects in the same order.
    document->SetItemDetailValue(subjects.back(), fields.GetAt(0).id, Variant(CString("Zz")));
    // A later build of the same page digests the changed details, as a new page does.
    CompositionState later;
    // Builds into the caller's state with the same page object, so anything the page had kept from
    // its first build would show up as the old identity.
    ASSERT_TRUE(page->RequestComposition(later, true));
    const QByteArray after = featuredIdentity(later);
    EXPECT_NE(after, before);
    // Created after the change, so this page has never seen the old details and serves as the
    // reference.
    const auto fresh = std::make_unique<CCompositePage>(document.get(), std::make_pair(key, CString()), CString());
    ASSERT_TRUE(fresh->GetComposition(0));
    EXPECT_EQ(featuredIdentity(fresh->GetModeState(0)), after);
}

// A build asks each subject's fields once for its block copy and its name texts: the copies and the
// featured text show what a source outside a build reads, qualified fields apart from plain ones of
// the same name, and a later build reads the subjects as they are then.
TEST_F(CompositeTexts, TheTextsOfABuildShowWhatTheSubjectsAnswer)
{
    // The job has a field called "name" just as the subject's display text does. Mixing up the
    // qualified and the plain form would put "Job name" where "N0 Pupil" belongs.
    document->SetFileDetailFields(Fields({Field("name"), Field("Room")}));
    document->SetJobDetails(values(*document->GetFileDetailFields(), {{"name", Variant(CString("Job name"))},
                                                                      {"Room", Variant(CString("Job room"))}}));
    // Replaces the fixture's room before any subject or composite is made, so the subjects and the
    // page both belong to the folder that has the "Room" value.
    room = folder("Hall", CString(), {{"Room", Variant(CString("Hall room"))}});
    makePage();
    // The featured text asks "@name" after the block copies asked the qualified names first.
    const CString fields(u"@folder:Room|@file:Room|@file:name|@name|@First|@nothing|@?First");
    MakeDesign("block", {kBlockTemplate, kBlockSize, {{{2, 0.5, 0.4, 1, 0.8, 0}, {}, {}}}, false, {}},
               [&](const ComPtr<IImageItems> &items) {
                   addText(items, u"name", {2, 0.5, 0.9, 1, 0.2, 0}, textItem(fields.GetString(), {}, false));
               });
    const std::vector<CString> subjects = pictured(3);
    const auto page = shown();
    const auto expectTexts = [&](const CompositionState &state) {
        ComPtr<IImage> featured;
        ASSERT_EQ(state.composition->Item(Variant(u"featured/0"), featured.put()), S_OK);
        const QString listed = plainText(featured).qstring();
        for (const CString &subject : subjects) {
            SCOPED_TRACE(u8(subject));
            // This source reads the subject outside any build, which makes it the reference for
            // what the build put into the block copy and the featured text.
            CCompositePage::CPageItemInfoSource plain(page.get(), subject);
            ComPtr<IImage> text;
            ASSERT_EQ(As<IImageItems>(state.subjectHolders.at(subject).block)->Item(Variant(u"name"), text.put()),
                      S_OK);
            // The text item ends its last paragraph with a return.
            EXPECT_EQ(u8(plainText(text)), u8(ExpandFieldText(plain, fields)) + "\r");
            // The featured text is checked for the plain name alone; the qualified fields appear
            // in the block copies.
            const CString name = ExpandFieldText(plain, CString("@name"));
            EXPECT_NE(listed.indexOf(name.qstring()), -1) << listed.toStdString() << " lacks " << u8(name);
        }
    };
    ASSERT_TRUE(page->GetComposition(0));
    // The answers differ field by field, so none can stand for another.
    CCompositePage::CPageItemInfoSource first(page.get(), subjects.front());
    // The parts follow the fields one by one. "@nothing" matches no field and expands to an empty
    // text, which is why two bars stand side by side, and "@?First" gives the same as "@First"
    // here.
    EXPECT_EQ(u8(ExpandFieldText(first, fields)), "Hall room|Job room|Job name|N0 Pupil|N0||N0");
    expectTexts(page->GetModeState(0));

    const CDetailsFields &itemFields = *document->GetItemDetailFields();
    // The first build has already asked for this subject's fields, so the second build has to read
    // them again to show the new name.
    document->SetItemDetailValue(subjects[1], itemFields.LookupKey(CString("First")).id, Variant(CString("Renamed")));
    CompositionState later;
    ASSERT_TRUE(page->RequestComposition(later, true));
    expectTexts(later);
    CCompositePage::CPageItemInfoSource renamed(page.get(), subjects[1]);
    EXPECT_EQ(u8(ExpandFieldText(renamed, CString("@name"))), "Renamed Pupil");
}

TEST_F(CompositeTexts, WithoutABlockTextTheFeaturedTextFitsItsAreaAndNoUnfeaturedTextIsPlaced)
{
    makePage();
    // Both block designs are made up front, one with a name text and one without; the loop below
    // picks between them by key.
    for (const bool withText : {false, true})
        makeBlock(withText ? "block" : "plain", withText);
    pictured(3);
    subject("Zed", "Without", room);
    for (const bool withText : {false, true}) {
        SCOPED_TRACE(withText);
        version.Designs.BlockLayout = CString(withText ? "block" : "plain");
        const auto page = shown();
        const auto items = As<IImageItems>(page->GetComposition(0));
        ASSERT_TRUE(items);
        ComPtr<IImage> featured, unfeatured;
        ASSERT_EQ(items->Item(Variant(u"featured/0"), featured.put()), S_OK);
        ASSERT_EQ(items->Item(Variant(u"unfeatured/0"), unfeatured.put()), S_OK);
        BOOL automatic = FALSE;
        ASSERT_EQ(As<ITextItem2>(featured)->GetFitToFrame(&automatic), S_OK);
        // Without a block text there is no measure to size the names by, so the text is fitted to
        // its area instead.
        EXPECT_EQ(bool(automatic), !withText);
        // The item "unfeatured/0" exists in both cases, but the cast gives null when it isn't a
        // text item.
        EXPECT_EQ(As<ITextItem>(unfeatured) != nullptr, withText);
        if (withText) {
            // The first placement's cell height times the measure.
            SizeMeasure height;
            ASSERT_EQ(As<ITextItem2>(featured)->GetSizeReference(&height), S_OK);
            const double measure = page->MeasureBlockText();
            EXPECT_NEAR(measure, 0.2 * 1, 1e-12); // a fifth of the block's height, size 1
            THvzFrame cell;
            ASSERT_EQ(items->GetItemFrame(Variant(u"block/0"), &cell), S_OK);
            EXPECT_EQ(height.unit, cell.units);
            // The size is an absolute height in the cell's unit: a cell 25 high with a measure of
            // 0.2 would give 5.
            EXPECT_NEAR(height.value, cell.h * measure, 1e-9);
        }
    }
}

class CompositeSameSize : public CompositeTexts {
protected:
    // A block design whose name text shrinks to fit its frame, turned by `turn`, after the other items.
    void makeShrinkingBlock(const char *key, double turn, std::vector<ItemRecipe> others = {})
    {
        // The other items are added before the name text, so passing one moves the text to a later
        // position in the block.
        const DesignRecipe recipe{kBlockTemplate, kBlockSize, std::move(others), false, {}};
        MakeDesign(key, recipe, [&](const ComPtr<IImageItems> &items) {
            const ComPtr<IImage> text = textItem(u"@First", {{0, 6, 4}}, false);
            EXPECT_EQ(As<ITextFit>(text)->SetParameterA(1), S_OK);
            addText(items, u"name", {4, 10, 25, 18, 6, turn}, text);
        });
    }
    // The size reference of each subject's name text in the screen's composition.
    std::vector<SizeMeasure> nameSizes(CCompositePage &page)
    {
        // The sizes come in the order of the holder map, not in seating order. The mode 0
        // composition has to be built first, as the map is filled by that build.
        std::vector<SizeMeasure> sizes;
        for (const auto &[subject, record] : page.GetModeState(0).subjectHolders) {
            ComPtr<IImage> text;
            EXPECT_EQ(As<IImageItems>(record.block)->Item(Variant(u"name"), text.put()), S_OK);
            SizeMeasure size;
            EXPECT_EQ(As<ITextItem2>(text)->GetSizeReference(&size), S_OK);
            sizes.push_back(size);
        }
        return sizes;
    }
    // Image numbers start at 1 and rise with each name, so each subject is matched to a picture of
    // its own.
    void subjectsNamed(std::initializer_list<const char *> firsts)
    {
        int number = 1;
        for (const char *first : firsts)
            matchedImage(number++, subject(first, "Pupil", room));
    }
};

TEST_F(CompositeSameSize, EveryNameTextTakesTheSizeAtWhichTheLongestFits)
{
    makePage();
    makeShrinkingBlock("block", 0);
    subjectsNamed(
        {"AL", "BETH", "CHRISTOPHER", "DI", "EMMANUELLA", "FLO", "GUS", "HEATHER", "IVO", "JO", "KATHERINE", "LEE"});
    SizeMeasure designed;
    // The run without the common size goes first, because it records the size that the second run
    // is compared with.
    for (const bool same : {false, true}) {
        SCOPED_TRACE(same);
        // The bit 0x1000 in the layout flags turns the common size on.
        version.LayoutFlags = same ? WORD(0x1000) : WORD(0);
        const auto page = shown();
        ASSERT_TRUE(page->GetComposition(0));
        const std::vector<SizeMeasure> sizes = nameSizes(*page);
        ASSERT_EQ(sizes.size(), 12u);
        if (!same) {
            designed = sizes.front();
            continue;
        }
        // One relative size for all, below the size every text was designed with.
        for (const SizeMeasure &size : sizes) {
            EXPECT_EQ(size.unit, 2);
            // Compared exactly, not within a tolerance: the pass is expected to give one value to
            // all the texts, not to measure each one separately.
            EXPECT_EQ(size.value, sizes.front().value);
        }
        EXPECT_GT(sizes.front().value, 0);
        EXPECT_NE(sizes.front().value, designed.value);
    }
}

// The pass finds each subject's text where the first subject's copy holds it, unless a labeled item
// could show more parts in some copies: then it reads every copy's own parts. Both give one size.
TEST_F(CompositeSameSize, NameTextsBesideALabeledItemTakeTheSameSize)
{
    makePage();
    makeShrinkingBlock("block", 0);
    ItemRecipe labeled;
    // The labeled item covers y 3 to 7 mm of the block and the name text y 22 to 28, so the two
    // don't overlap.
    labeled.frame = {4, 10, 5, 18, 4, 0};
    labeled.labeled = true;
    makeShrinkingBlock("labeled", 0, {labeled});
    subjectsNamed({"AL", "CHRISTOPHER", "DI", "EMMANUELLA", "GUS"});
    version.LayoutFlags = WORD(0x1000);
    std::vector<double> common;
    for (const char *block : {"block", "labeled"}) {
        SCOPED_TRACE(block);
        version.Designs.BlockLayout = CString(block);
        const auto page = shown();
        ASSERT_TRUE(page->GetComposition(0));
        const std::vector<SizeMeasure> sizes = nameSizes(*page);
        ASSERT_EQ(sizes.size(), 5u);
        for (const SizeMeasure &size : sizes)
            EXPECT_EQ(size.value, sizes.front().value);
        common.push_back(sizes.front().value);
    }
    EXPECT_GT(common.front(), 0);
    // Exact equality between the two pages shows that both ways of finding the texts lead to the
    // same measurement.
    EXPECT_EQ(common.front(), common.back());
}

TEST_F(CompositeSameSize, TheDrawnNamesShareOneHeight)
{
    makePage();
    makeShrinkingBlock("block", 0);
    // The names are in capitals, so at one font size their ink is almost equally high and a
    // difference in height points to a difference in size.
    subjectsNamed(
        {"AL", "BETH", "CHRISTOPHER", "DI", "EMMANUELLA", "FLO", "GUS", "HEATHER", "IVO", "NED", "KATHERINE", "LEE"});
    constexpr double kPixels = 8; // a millimetre
    for (const bool same : {false, true}) {
        SCOPED_TRACE(same);
        version.LayoutFlags = same ? WORD(0x1000) : WORD(0);
        const auto page = shown();
        ASSERT_TRUE(page->GetComposition(0));
        const ComPtr<IImage> print = page->GetComposition(2);
        ASSERT_TRUE(print);
        // At 8 pixels to the millimetre the 200 by 100 mm area becomes a bitmap of 1600 by 800
        // pixels.
        const ComPtr<IBitmap> bitmap =
            RenderPageToDevice(document.get(), print.get(), int(200 * kPixels), int(100 * kPixels));
        const QString path = templates.filePath(same ? "same.png" : "own.png");
        ASSERT_EQ(bitmap->SaveFile(path.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);
        // The name frame of each cell: x 1 to 19 and y 22 to 28 of the 20 x 30 mm block.
        QJsonArray boxes;
        for (const CString &subject : page->GetFeaturedSubjects()) {
            const THvzFrame cell = page->GetSubjectCellFrame(subject);
            // The pixel boxes below are worked out in millimetres, so another unit would put them
            // in the wrong place.
            ASSERT_EQ(cell.units, 4);
            // The block is scaled into its cell by this factor. In a cell 10 mm wide it is 0.5, so
            // the name frame runs from 0.5 to 9.5 mm from the cell's left edge.
            const double k = cell.w / kBlockSize.width;
            const double left = cell.cx - cell.w / 2, top = cell.cy - cell.h / 2;
            boxes.append(QJsonArray{int((left + 1 * k) * kPixels), int((top + 22 * k) * kPixels),
                                    int((left + 19 * k) * kPixels), int((top + 28 * k) * kPixels)});
        }
        // Each box is cut from the grey image, and pixels darker than 128 count as ink. The height
        // is that of the smallest rectangle around the ink, or 0 when nothing was drawn, which the
        // check for a positive height then catches.
        const QJsonArray heights = RunPythonJson(R"(
import json, sys
from PIL import Image
request = json.load(sys.stdin)
im = Image.open(request["path"]).convert("L")
out = []
for box in request["boxes"]:
    ink = im.crop(tuple(box)).point(lambda v: 255 if v < 128 else 0).getbbox()
    out.append(ink[3] - ink[1] if ink else 0)
json.dump(out, sys.stdout)
)",
                                                 QJsonDocument(QJsonObject{{"path", path}, {"boxes", boxes}}))
                                       .array();
        ASSERT_EQ(heights.size(), 12);
        // The start values lie outside the range of possible heights, so the first name replaces
        // both.
        int least = 1 << 30, most = 0;
        for (const QJsonValue &h : heights) {
            EXPECT_GT(h.toInt(), 0);
            least = std::min(least, h.toInt());
            most = std::max(most, h.toInt());
        }
        // One pixel of difference is allowed because glyph edges fall differently on the pixel
        // grid. Without the common size the spread has to be larger, or the test would prove
        // nothing.
        if (same)
            EXPECT_LE(most - least, 1);
        else
            EXPECT_GT(most - least, 1);
    }
}

TEST_F(CompositeSameSize, OneSubjectKeepsTheSizeAtWhichItFits)
{
    makePage();
    makeShrinkingBlock("block", 0);
    subjectsNamed({"CHRISTOPHER"});
    version.LayoutFlags = WORD(0x1000);
    const auto page = shown();
    ASSERT_TRUE(page->GetComposition(0));
    // With a single subject the map has one record, so its first entry is the one to measure.
    const auto &[subject, record] = *page->GetModeState(0).subjectHolders.begin();
    ComPtr<IImage> text;
    ASSERT_EQ(As<IImageItems>(record.block)->Item(Variant(u"name"), text.put()), S_OK);
    // Measured alone on the frame's rectangle of 100000 pixels across.
    const THvzFrame frame{4, 10, 25, 18, 6, 0};
    // The rectangle keeps the frame's proportions of 18 to 6: 100000 across gives 33333 down, with
    // the fraction cut off.
    const RECT rect{0, 0, 100000, LONG(100000.0 * 6 / 18)};
    hvzImage::THvzFrameMapping mapping = hvzImage::kNeverSetFrameMapping;
    hvzImage::SetFrameMapping(mapping, frame, rect);
    const HDC dc = CreateCompatibleDC(nullptr);
    double fits = 0;
    // EXPECT rather than ASSERT, so that the device context is deleted even when measuring fails.
    EXPECT_EQ(As<ITextFit>(text)->MeasureFit(dc, &mapping, &frame, &rect, 0, &fits), S_OK);
    DeleteDC(dc);
    SizeMeasure size;
    ASSERT_EQ(As<ITextItem2>(text)->GetSizeReference(&size), S_OK);
    // The stored size is relative to the frame: the fitting height in pixels divided by the
    // rectangle's 33333.
    EXPECT_DOUBLE_EQ(size.value, fits / rect.bottom);
}

TEST_F(CompositeSameSize, ARotatedNameTextCannotBeMeasured)
{
    makePage();
    // A quarter as the turn is the only change from the blocks above, so the exception comes from
    // the rotation.
    makeShrinkingBlock("block", 0.25);
    subjectsNamed({"AL", "BETH"});
    version.LayoutFlags = WORD(0x1000);
    const auto page = shown();
    EXPECT_THROW(page->GetComposition(0), hvzImage::IllegalMappingParameter);
    // The exception leaves the mode marked as failed, so a later caller can tell this from a page
    // not yet built.
    EXPECT_EQ(page->GetModeState(0).buildState, CompositionState::Failed);
}

} // namespace
} // namespace compositetest
