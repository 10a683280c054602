/*
 * Tests how a compound layout places component templates one after another along a strip of paper,
 * and which cut marks it puts between them. The fixture writes real template files and layout XML
 * into a temporary folder. Opening a layout reads only the XML; the first GetImage or GetCutMarks
 * loads the components, chooses a turn for each and works out the marks. The plain tests check
 * sizes, cuts, failed loads, headers and layouts kept in a database row. The parameterised test
 * compares the place of each item on the composed page with frames worked out by a separate Python
 * script.
 */
#include "templates/designcompoundlayout.h"

#include "foundation/errors/myexception.h"
#include "imaging/include/hvz/framemaths.h"
#include "imaging/include/hvz/holes.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comerror.h"
#include "templates/designfile.h"
#include "templates/designkinds.h"
#include "templates/imagingobject.h"
#include "tests/platform/storagetesthelpers.h"
#include "tests/platform/ui/uitest.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <tuple>
#include <vector>

using hvzImage::THvzFrame;
using hvzImage::THvzRegion;

namespace {

// An item of a component's image: its class, frame and clip; `nested` gives a hole a document with
// an item of its own to show.
struct ItemSpec {
    // Points at the CLSID constant itself: the page test tells holes and labeled images apart by
    // comparing this address, so the address of a copy would match neither.
    const CLSID *clsid;
    THvzFrame frame;
    THvzRegion clip;
    bool nested = false;
};

// A clip of kind 1 keeps its single frame in `frame`; `count` and `frames` are used for kind 2.
THvzRegion oneFrame(const THvzFrame &f)
{
    THvzRegion r;
    r.kind = 1;
    r.frame = f;
    return r;
}

THvzRegion twoFrames(const THvzFrame &a, const THvzFrame &b)
{
    THvzRegion r;
    r.kind = 2;
    r.count = 2;
    r.frames[0] = a;
    r.frames[1] = b;
    return r;
}

// One layout entry: the component's file text and its cut-after value ("" leaves it out).
struct Entry {
    const char *file;
    // Kept as text because a missing attribute is a case of its own: the cut tests expect a cut
    // after a component without it, as with "1", and none with "0".
    const char *cutAfter;
};

class CompoundLayoutTest : public ::testing::Test {
protected:
    // Has to run before any test builds a template, since makeItem and makeTemplate create their
    // objects through the registered imaging classes. CompoundPageTest inherits it.
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    static ComPtr<IImage> makeItem(REFCLSID clsid)
    {
        ComPtr<IImage> item;
        EXPECT_EQ(CreateImagingObject(clsid, item), S_OK);
        return item;
    }

    // A template file of the kind built in code: its image of `size` holding the items, and cut
    // marks when given.
    QString makeTemplate(const QString &name, const PageSize &size, const std::vector<ItemSpec> &items = {},
                         const CCutMarks *cuts = nullptr, int type = 0)
    {
        // Type 0 is the kind a layout accepts as a component. The failure test passes 4 to get a
        // template that is refused.
        const std::unique_ptr<CDesignTemplate> design = NewDesignTemplate(type);
        const ComPtr<IImageItems> image = design->GetImage(false);
        ComPtr<IImage> asImage;
        EXPECT_EQ(image.query(asImage), S_OK);
        EXPECT_EQ(asImage->SetSize(&size), S_OK);
        for (size_t i = 0; i < items.size(); ++i) {
            const ComPtr<IImage> item = makeItem(*items[i].clsid);
            if (items[i].nested) {
                ComPtr<IImageItems> document;
                EXPECT_EQ(CreateImagingObject(CLSID_ImageDocument, document), S_OK);
                // Units 2 are fractions of the page, so this frame, centred at 0.5, 0.5 with size
                // 1 x 1, covers the whole inner document.
                const THvzFrame whole{2, 0.5, 0.5, 1, 1, 0};
                EXPECT_EQ(document->Add(Variant(int32_t(0)), nullptr, &whole, nullptr, makeItem(CLSID_HoleItem).get()),
                          S_OK);
                ComPtr<IHoleItem> hole;
                EXPECT_EQ(item.query(hole), S_OK);
                ComPtr<IImage> shown;
                EXPECT_EQ(document.query(shown), S_OK);
                EXPECT_EQ(hole->SetPicture(shown.get()), S_OK);
            }
            // Frame and clip are given in the component's own page terms. The composed page has to
            // convert them, which is what the page test measures.
            EXPECT_EQ(image->Add(Variant(int32_t(i)), nullptr, &items[i].frame, &items[i].clip, item.get()), S_OK);
        }
        if (cuts)
            design->SetCutMarks(*cuts);
        const QString path = dir.filePath(name);
        // The contents are saved and then committed before the path is returned, so a layout can
        // open the file straight away. Tests call this again with the same name to replace a
        // component.
        const ComPtr<IStorage> storage = CreateDesignFile(CDesignLocation(CString(path)));
        design->SaveContents(storage.get());
        CommitDesignStorage(storage.get());
        return path;
    }

    // Builds the XML by plain joining. `texts` holds complete attributes such as Key="PAIR", and
    // nothing is escaped, so callers must pass text that is already valid inside an attribute.
    static QByteArray layoutXml(const QByteArray &paper, const QByteArray &orientation,
                                const std::vector<Entry> &entries, const QByteArray &texts = QByteArray())
    {
        QByteArray xml = "<QuorvaneDesign Type=\"CompoundLayout\">\n <CompoundLayout PaperSize=\"" + paper +
                         "\" Orientation=\"" + orientation + "\" " + texts + ">\n";
        for (const Entry &e : entries) {
            xml += "  <Layout File=\"" + QByteArray(e.file) + "\"";
            // An empty string leaves the attribute out rather than writing it empty, so the
            // layout's default is what gets tested.
            if (*e.cutAfter)
                xml += " CutAfter=\"" + QByteArray(e.cutAfter) + "\"";
            xml += "/>\n";
        }
        return xml + " </CompoundLayout>\n</QuorvaneDesign>\n";
    }

    // The file is closed when `f` goes out of scope, so its bytes are written out before the
    // caller opens the path. It also writes the files that are deliberately not layouts or
    // templates.
    QString writeLayout(const QString &name, const QByteArray &xml)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml);
        return path;
    }

    // The `true` asks for an exception instead of a null result when the file is no layout.
    // Missing or wrong component files do not show here; they fail at the first GetImage or
    // GetCutMarks.
    std::unique_ptr<CDesignCompoundLayout> open(const QString &path)
    {
        std::unique_ptr<CDesignCompoundLayout> layout = OpenCompoundLayout(CDesignLocation(CString(path)), true);
        EXPECT_TRUE(layout);
        return layout;
    }

    static PageSize sizeOf(const ComPtr<IImageItems> &page)
    {
        ComPtr<IImage> image;
        EXPECT_EQ(page.query(image), S_OK);
        PageSize size;
        EXPECT_EQ(image->GetSize(&size), S_OK);
        return size;
    }

    uitest::AppReady app;
    // Each test has its own folder, removed with the fixture, so names such as a.tgt and l.cmp can
    // be used again in other tests.
    QTemporaryDir dir;
};

// `rotated` means that the component's width lies across the paper; otherwise its height does. A
// 254 x 203.2 component on 300 mm paper is rotated, giving 254 across and 203.2 along. On 150 mm
// paper neither way fits: unrotated shows 150 x 254 = 38100, rotated 150 x 203.2 = 30480, so it
// stays unrotated.
TEST_F(CompoundLayoutTest, TurnedWhenThatFitsThePaperBetter)
{
    // The flag is relative to the paper, not to the finished page. On a TopDown page the across
    // direction is the page's width, so the 203.2 x 254 component counts as rotated although it
    // stands upright there.
    const struct {
        const char *what;
        const char *paper;
        const char *orientation;
        PageSize component;
        bool rotated;
        int units;
        double across, length;
    } cases[] = {
        // Both ways fit whole: equal areas, the wider side goes across.
        {"300 mm, tie", "300 mm", "LeftRight", {4, 254, 203.2, 0}, true, 4, 254, 203.2},
        {"300 mm, tie, taller", "300 mm", "LeftRight", {4, 203.2, 254, 0}, false, 4, 254, 203.2},
        // Neither fits: the larger area shown.
        {"150 mm", "150 mm", "LeftRight", {4, 254, 203.2, 0}, false, 4, 203.2, 254},
        // Only the turned one fits.
        {"220 mm, only turned fits", "220 mm", "TopDown", {4, 203.2, 254, 0}, true, 4, 203.2, 254},
        // Only the upright one fits.
        {"220 mm, only upright fits", "220 mm", "LeftRight", {4, 254, 203.2, 0}, false, 4, 203.2, 254},
        // Both fit within a millimetre: the turned one when upright shows more.
        {"253.5 mm, both within a millimetre", "253.5 mm", "LeftRight", {4, 254, 203.2, 0}, true, 4, 254, 203.2},
        // Inch paper: the layout works in inches, the component converted.
        {"inch paper", "9 inch", "LeftRight", {4, 254, 203.2, 0}, false, 3, 8, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each round replaces both files, so the layout is opened afresh; one that is already
        // loaded would not show the new component size.
        makeTemplate(QStringLiteral("c.tgt"), c.component);
        const auto layout =
            open(writeLayout(QStringLiteral("l.cmp"), layoutXml(c.paper, c.orientation, {{"c.tgt", ""}})));
        // GetImage comes first because it does the loading. IsLoaded, the component list, the
        // units and the two lengths are checked only after it.
        const ComPtr<IImageItems> page = layout->GetImage(false);
        ASSERT_TRUE(layout->IsLoaded());
        ASSERT_EQ(layout->GetComponents().size(), 1u);
        const CDesignCompoundLayout::Component &component = layout->GetComponents()[0];
        EXPECT_EQ(component.rotated, c.rotated);
        EXPECT_EQ(layout->GetUnits(), c.units);
        EXPECT_EQ(component.size.units, c.units);
        EXPECT_NEAR(layout->GetAcross(), c.across, 1e-9);
        EXPECT_NEAR(layout->GetLength(), c.length, 1e-9);
        // LeftRight runs the components along the page's width, so width is the length and height
        // the across size. TopDown exchanges the two, and the cut marks' Horizontal follows the
        // same choice.
        const bool leftRight = QByteArray(c.orientation) == "LeftRight";
        const PageSize size = sizeOf(page);
        EXPECT_EQ(size.units, c.units);
        EXPECT_NEAR(size.width, leftRight ? c.length : c.across, 1e-9);
        EXPECT_NEAR(size.height, leftRight ? c.across : c.length, 1e-9);
        EXPECT_EQ(layout->GetCutMarks().Horizontal, leftRight);
        EXPECT_EQ(layout->GetCutMarks().Units, c.units);
    }
}

// A cut falls at the running sum of lengths after each component that asks for it, but never after
// the last. PieceFlag is set when the next component has the same file text and is itself cut
// after or is the last one. Three a.tgt give cuts at 50 and 100, both flagged, and no cut at 150.
TEST_F(CompoundLayoutTest, CutsBetweenComponents)
{
    // On 300 mm paper a (100 x 50) and b (80 x 60) are both turned: 50 and 60 along the page.
    makeTemplate(QStringLiteral("a.tgt"), {4, 100, 50, 0});
    makeTemplate(QStringLiteral("b.tgt"), {4, 80, 60, 0});
    struct Cut {
        double offset;
        bool second;
    };
    // With "1", "0", "1" the only cut is at 50: the second component asks for none and the third
    // is last. Its flag is off because the piece that follows runs on over two components, 50 to
    // 150.
    const struct {
        const char *what;
        std::vector<Entry> entries;
        std::vector<Cut> cuts; // all hard
    } cases[] = {
        {"three of one file, cut after each",
         {{"a.tgt", "1"}, {"a.tgt", "1"}, {"a.tgt", "1"}},
         {{50, true}, {100, true}}},
        {"two files", {{"a.tgt", ""}, {"b.tgt", ""}}, {{50, false}}},
        {"next one not cut and not last", {{"a.tgt", "1"}, {"a.tgt", "0"}, {"a.tgt", "1"}}, {{50, false}}},
        {"next one not cut but last", {{"a.tgt", "1"}, {"a.tgt", "0"}}, {{50, true}}},
        {"no cut asked for", {{"a.tgt", "0"}, {"b.tgt", "1"}}, {}},
        {"file texts compared exactly", {{"a.tgt", "1"}, {"./a.tgt", "1"}}, {{50, false}}},
        {"one component", {{"b.tgt", "1"}}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const auto layout = open(writeLayout(QStringLiteral("l.cmp"), layoutXml("300 mm", "LeftRight", c.entries)));
        const CCutMarks &marks = layout->GetCutMarks();
        ASSERT_EQ(marks.Marks.size(), c.cuts.size());
        for (size_t i = 0; i < c.cuts.size(); ++i) {
            EXPECT_NEAR(marks.Marks[i].Offset, c.cuts[i].offset, 1e-9);
            EXPECT_TRUE(marks.Marks[i].Hard);
            EXPECT_EQ(marks.Marks[i].PieceFlag, c.cuts[i].second);
        }
    }
}

// A component's own marks are converted to the layout's units and moved by the component's start:
// 1 inch in the second h becomes 50.8 + 25.4 = 76.2. The layout's own cut after a component comes
// in addition to them.
TEST_F(CompoundLayoutTest, AComponentsOwnCutsDecideItsTurnAndJoinThePage)
{
    // Vertical cuts in inches (one soft, one hard) on a 4 x 2 inch layout: turned, 2 in = 50.8 mm along.
    CCutMarks hardCuts;
    // With Horizontal false the offsets run along the height, so the 2 inch mark lies at the far
    // edge of the 4 x 2 inch component.
    hardCuts.Horizontal = false;
    hardCuts.Units = 3;
    // The soft mark has its PieceFlag set on purpose: the page must show it cleared at 25.4 and
    // 76.2, as a component's own flag is not carried over.
    hardCuts.Marks = {{1.0, false, true}, {2.0, true, false}};
    makeTemplate(QStringLiteral("h.tgt"), {3, 4, 2, 0}, {}, &hardCuts);
    // Horizontal soft cuts in millimetres on a 30 x 100 mm layout: upright although turning fits.
    CCutMarks softCuts;
    softCuts.Horizontal = true;
    softCuts.Units = 4;
    softCuts.Marks = {{10, false, false}};
    makeTemplate(QStringLiteral("s.tgt"), {4, 30, 100, 0}, {}, &softCuts);

    const auto layout = open(writeLayout(
        QStringLiteral("l.cmp"),
        layoutXml("300 mm", "LeftRight", {{"h.tgt", "1"}, {"h.tgt", "1"}, {"s.tgt", "1"}, {"s.tgt", "1"}})));
    const CCutMarks &marks = layout->GetCutMarks();
    // 50.8 and 101.6 appear twice, once for the hard mark at h's own edge and once for the
    // layout's cut after h. The first s starts at 101.6, so its soft mark is at 111.6 and its end
    // at 131.6; the last s adds 141.6. Only the cut at 131.6 is flagged, as s has the same file
    // after it and no hard mark of its own.
    const struct {
        double offset;
        bool hard, second;
    } expected[] = {
        {25.4, false, false},  {50.8, true, false},  {50.8, true, false},  // first h; own hard cut: second false
        {76.2, false, false},  {101.6, true, false}, {101.6, true, false}, // second h, then the cut before s
        {111.6, false, false}, {131.6, true, true},                        // first s: soft cuts only
        {141.6, false, false},                                             // last s: no cut after
    };
    ASSERT_EQ(marks.Marks.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(marks.Marks[i].Offset, expected[i].offset, 1e-9);
        EXPECT_EQ(marks.Marks[i].Hard, expected[i].hard);
        EXPECT_EQ(marks.Marks[i].PieceFlag, expected[i].second);
    }
    ASSERT_EQ(layout->GetComponents().size(), 4u);
    EXPECT_TRUE(layout->GetComponents()[0].rotated);
    EXPECT_FALSE(layout->GetComponents()[2].rotated);
    EXPECT_NEAR(layout->GetLength(), 50.8 * 2 + 30 * 2, 1e-9);
    // The page is as wide across as its widest component: h takes 4 inches, 101.6 mm, and s only
    // 100.
    EXPECT_NEAR(layout->GetAcross(), 101.6, 1e-9);
}

TEST_F(CompoundLayoutTest, AComponentOfAnotherKindFailsEachRequestUntilMended)
{
    makeTemplate(QStringLiteral("a.tgt"), {4, 100, 50, 0});
    makeTemplate(QStringLiteral("g.tgt"), {4, 100, 50, 0}, {}, nullptr, 4); // a group template
    const auto layout =
        open(writeLayout(QStringLiteral("l.cmp"), layoutXml("300 mm", "LeftRight", {{"a.tgt", ""}, {"g.tgt", ""}})));
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            // Both entry points load on demand, so each must report the failure itself. The casts
            // give the two branches one common type, void.
            attempt == 0 ? (void)layout->GetImage(false) : (void)layout->GetCutMarks();
            ADD_FAILURE() << "no exception";
        } catch (const CMyException &e) {
            EXPECT_EQ(e.GetResult(), E_FILE_INVALID);
            EXPECT_NE(std::string(e.what()).find("designcompoundlayout"), std::string::npos) << e.what();
        }
        // The first component, a.tgt, is good, yet nothing of it may remain: a failed load leaves
        // the layout empty, so that the next request starts over from the first component.
        EXPECT_FALSE(layout->IsLoaded());
        EXPECT_TRUE(layout->GetComponents().empty());
    }
    // The next request tries again.
    makeTemplate(QStringLiteral("g.tgt"), {4, 80, 60, 0});
    // The same layout object now succeeds with the replaced g.tgt, which shows that the earlier
    // failure was not remembered. Two components without the attribute give one cut.
    EXPECT_EQ(layout->GetCutMarks().Marks.size(), 1u);
    EXPECT_TRUE(layout->IsLoaded());
    EXPECT_EQ(layout->GetComponents().size(), 2u);

    // A component file that is not a template at all, and one that is missing.
    writeLayout(QStringLiteral("text.tgt"), "not a template");
    const auto text = open(writeLayout(QStringLiteral("t.cmp"), layoutXml("300 mm", "LeftRight", {{"text.tgt", ""}})));
    EXPECT_THROW(text->GetCutMarks(), CMyException);
    const auto missing =
        open(writeLayout(QStringLiteral("m.cmp"), layoutXml("300 mm", "LeftRight", {{"none.tgt", ""}})));
    try {
        missing->GetCutMarks();
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        // A missing component keeps the storage error, where a component of the wrong kind gives
        // E_FILE_INVALID.
        EXPECT_EQ(e.GetResult(), STG_E_FILENOTFOUND);
    }
}

// With no components there is nothing to measure, so the units come from the paper and the
// direction from the orientation, while both sizes are zero.
TEST_F(CompoundLayoutTest, AnEmptyLayoutIsAnEmptyPage)
{
    const auto layout = open(writeLayout(QStringLiteral("l.cmp"), layoutXml("12 inch", "TopDown", {})));
    const ComPtr<IImageItems> page = layout->GetImage(true);
    const PageSize size = sizeOf(page);
    EXPECT_EQ(size.units, 3);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    // Starts at -1 so that the zero checked below must have been written by GetCount.
    LONG count = -1;
    EXPECT_EQ(page->GetCount(&count), S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(layout->GetCutMarks().IsEmpty());
    EXPECT_FALSE(layout->GetCutMarks().Horizontal);
    EXPECT_TRUE(layout->GetComponentFiles().empty());
}

TEST_F(CompoundLayoutTest, AsADesignAndInTheFolderScan)
{
    makeTemplate(QStringLiteral("a.tgt"), {4, 100, 50, 0});
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    makeTemplate(QStringLiteral("sub/b.tgt"), {4, 80, 60, 0});
    const QString path = writeLayout(
        QStringLiteral("pair.cmp"),
        layoutXml(
            "300 mm", "LeftRight", {{"a.tgt", ""}, {"sub\\b.tgt", ""}},
            "Description=\"Pair\" Key=\"PAIR\" PriceCode=\"P\" SizeCode=\"S\" LimitCode=\"L\" DefaultItem=\"D\""));

    // The texts come from the attributes of the CompoundLayout element; LimitCode fills the field
    // called itemTags. A layout has no stored identifier, flags or save counter, so these stay
    // zero.
    const CDesignHeader header = ReadCompoundLayoutHeader(CString(path), true);
    EXPECT_EQ(header.type, 0);
    EXPECT_EQ(header.flags, 0u);
    EXPECT_EQ(header.identifier, GUID());
    EXPECT_EQ(header.saveCounter, 0u);
    const QStringList texts{header.description.qstring(), header.key.qstring(),      header.priceCode.qstring(),
                            header.sizeCode.qstring(),    header.itemTags.qstring(), header.defaultItem.qstring()};
    EXPECT_EQ(texts, (QStringList{"Pair", "PAIR", "P", "S", "L", "D"}));
    EXPECT_EQ(ReadDesignFileHeader(CString(path)).type, 0);
    EXPECT_EQ(ReadDesignFileHeader(CString(path)).key.qstring(), QStringLiteral("PAIR"));

    const QString text = writeLayout(QStringLiteral("notes.cmp"), "<notes/>");
    // Any file that is not a layout gives type -1 when failure is not to be raised, so a reader of
    // many files can pass over it.
    EXPECT_EQ(ReadCompoundLayoutHeader(CString(text), false).type, -1);
    EXPECT_EQ(ReadDesignFileHeader(CString(text)).type, -1);
    EXPECT_THROW(ReadCompoundLayoutHeader(CString(text), true), CMyException);
    EXPECT_EQ(OpenCompoundLayout(CDesignLocation(CString(text)), false), nullptr);
    try {
        OpenCompoundLayout(CDesignLocation(CString(text)), true);
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_FILE_INVALID);
    }

    const std::unique_ptr<CDesign> design = OpenDesign(CDesignLocation(CString(path)));
    auto *layout = dynamic_cast<CDesignCompoundLayout *>(design.get());
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(design->GetType(), 0);
    EXPECT_EQ(design->KindProperty3(), 1);
    EXPECT_TRUE(design->HasCutMarks());
    EXPECT_FALSE(design->AllowsPreviewVersion());
    EXPECT_TRUE(design->HasVersion(0));
    EXPECT_FALSE(design->HasVersion(1));
    try {
        design->GetHorizontalImage(false);
        ADD_FAILURE() << "no exception";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), E_FAIL);
    }
    // The component files need no loading: the layout's folder and the files, backslashes as slashes.
    EXPECT_FALSE(layout->IsLoaded());
    // The names come from the XML alone, joined to the layout's folder, so they can be listed even
    // when a component could not be loaded.
    const std::vector<CString> files = design->GetComponentFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].qstring(), dir.filePath(QStringLiteral("a.tgt")));
    EXPECT_EQ(files[1].qstring(), dir.filePath(QStringLiteral("sub/b.tgt")));
    EXPECT_TRUE(QFile::exists(files[1].qstring()));
    // GetVersionImage gives the composed page.
    EXPECT_NEAR(sizeOf(design->GetVersionImage(0, false)).width, 110, 1e-9);
}

TEST_F(CompoundLayoutTest, ALayoutInADatabaseRowResolvesItsComponentsThroughTheStore)
{
    // Answers the same XML whatever table, key or column is asked for. The location holds a plain
    // pointer to it, so it is declared before the design and outlives it.
    struct Rows : DesignBlobSource {
        bool ReadBlob(const CString &, const CString &, const QByteArray &, QByteArray &bytes) override
        {
            bytes = xml;
            return true;
        }
        QByteArray xml;
    } rows;
    // A layout in a row has no folder to join names to, so the resolver turns each file text into
    // a location. It has to be set before OpenDesign. The folder ends in a slash because the name
    // is simply appended.
    struct Resolver : DesignLocationResolver {
        CDesignLocation Resolve(const CString &file) const override
        {
            return CDesignLocation(CString(folder + file.qstring()));
        }
        QString folder;
    };
    makeTemplate(QStringLiteral("a.tgt"), {4, 100, 50, 0});
    rows.xml = layoutXml("300 mm", "LeftRight", {{"a.tgt", "1"}, {"a.tgt", "1"}});
    CDesignLocation location = CDesignLocation::Database(&rows, u"Layouts", u"1", u"Data");
    auto resolver = std::make_shared<Resolver>();
    resolver->folder = dir.path() + u'/';
    location.resolver = resolver;

    const std::unique_ptr<CDesign> design = OpenDesign(location);
    const std::vector<CString> files = design->GetComponentFiles();
    ASSERT_EQ(files.size(), 2u);
    // Without a folder the file text is returned as written; the resolver is used when the
    // component is loaded, as the cut mark below needs a.tgt's size.
    EXPECT_EQ(files[0].qstring(), QStringLiteral("a.tgt"));
    ASSERT_EQ(design->GetCutMarks().Marks.size(), 1u);
    EXPECT_TRUE(design->GetCutMarks().Marks[0].PieceFlag);
}

// The page rotation is kept in the component's size and does not hinder loading or cut marks. Only
// composing the page has to map the item's frame, and that is where the exception comes from.
TEST_F(CompoundLayoutTest, AComponentOnATurnedPageCannotBePlaced)
{
    makeTemplate(QStringLiteral("t.tgt"), {4, 100, 50, 0.25}, {{&CLSID_HoleItem, {2, 0.5, 0.5, 0.5, 0.5, 0}, {}}});
    const auto layout = open(writeLayout(QStringLiteral("l.cmp"), layoutXml("300 mm", "LeftRight", {{"t.tgt", ""}})));
    ASSERT_EQ(layout->GetCutMarks().Marks.size(), 0u);
    ASSERT_EQ(layout->GetComponents()[0].size.rotation, 0.25);
    EXPECT_THROW(layout->GetImage(false), hvzImage::IllegalMappingParameter);
}

class CompoundPageTest : public CompoundLayoutTest, public ::testing::WithParamInterface<const char *> {};

TEST_P(CompoundPageTest, ItemsArePlacedWithTheirComponentAndHolesStayUpright)
{
    const bool leftRight = QByteArray(GetParam()) == "LeftRight";
    // On 300 mm paper a (254 x 203.2) is turned, b (203.2 x 254) is not.
    const std::vector<ItemSpec> aItems = {
        {&CLSID_HoleItem, {2, 0.3, 0.4, 0.4, 0.3, 0}, {}},  // 101.6 x 60.96: kept upright
        {&CLSID_HoleItem, {2, 0.7, 0.7, 0.2, 0.25, 0}, {}}, // 50.8 x 50.8: turns with the page
        {&CLSID_LabeledImageItem, {4, 100, 80, 60, 40, 0}, oneFrame({2, 0.5, 0.5, 0.9, 0.9, 0})},
        {&CLSID_TextItem, {2, 0.5, 0.1, 0.8, 0.1, 0.05}, twoFrames({4, 10, 10, 5, 5, 0}, {2, 0.2, 0.2, 0.1, 0.3, 0})},
        {&CLSID_HoleItem, {2, 0.8, 0.3, 0.2, 0.1, 0}, {}, true}, // its document's item stays inside it
    };
    const std::vector<ItemSpec> bItems = {
        {&CLSID_HoleItem, {4, 50, 60, 80, 30, 0}, {}},
        {&CLSID_LabeledImageItem, {2, 0.5, 0.5, 0.5, 0.4, 0.1}, {}},
    };
    makeTemplate(QStringLiteral("a.tgt"), {4, 254, 203.2, 0}, aItems);
    makeTemplate(QStringLiteral("b.tgt"), {4, 203.2, 254, 0}, bItems);
    const auto layout =
        open(writeLayout(QStringLiteral("l.cmp"), layoutXml("300 mm", GetParam(), {{"b.tgt", ""}, {"a.tgt", ""}})));
    const ComPtr<IImageItems> page = layout->GetImage(true);

    // The reference: every item frame and clip frame, component by component.
    struct Placed {
        const ItemSpec *spec;
        bool turned;
    };
    // Kept in page order: b's two items first, then a's five, as the layout lists the files.
    std::vector<Placed> placed;
    QJsonArray components;
    auto frameJson = [](const THvzFrame &f) { return QJsonArray{f.units, f.cx, f.cy, f.w, f.h, f.rotation}; };
    for (const auto &[items, w, h, rotated] :
         {std::make_tuple(&bItems, 203.2, 254.0, false), std::make_tuple(&aItems, 254.0, 203.2, true)}) {
        QJsonArray frames;
        for (const ItemSpec &item : *items) {
            // `rotated` is relative to the paper, so whether the items turn on the page depends on
            // the orientation: LeftRight turns the rotated component a, TopDown turns b instead.
            placed.push_back({&item, rotated == leftRight});
            frames.append(frameJson(item.frame));
            // Each item adds its own frame and then its clip frames, one for kind 1 and `count`
            // for kind 2. The checks below read the flat list in the same order, so both loops
            // must change together: here ten frames for seven items.
            const int clips = item.clip.kind == 1 ? 1 : item.clip.kind == 2 ? item.clip.count : 0;
            for (int i = 0; i < clips; ++i)
                frames.append(frameJson(item.clip.kind == 1 ? item.clip.frame : item.clip.frames[i]));
        }
        components.append(QJsonObject{{"w", w}, {"h", h}, {"rotated", rotated}, {"frames", frames}});
    }
    const QJsonObject input{{"orientation", leftRight ? 0 : 1}, {"units", 4}, {"components", components}};
    // The reference comes from a separate script, so a mistake in the C++ frame arithmetic is not
    // repeated in the expected values. If the script fails, the object is empty and the page size
    // check fails first.
    const QJsonObject reference =
        QJsonDocument::fromJson(
            storagetest::Run(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral(TEST_SOURCE_DIR "/compoundlayout_reference.py"),
                              QStringLiteral(TEST_SOURCE_DIR "/../imaging"),
                              QString::fromUtf8(QJsonDocument(input).toJson(QJsonDocument::Compact))}))
            .object();
    const QJsonArray expected = reference["frames"].toArray();

    const PageSize size = sizeOf(page);
    EXPECT_NEAR(size.width, reference["page"].toArray()[0].toDouble(), 1e-9);
    EXPECT_NEAR(size.height, reference["page"].toArray()[1].toDouble(), 1e-9);
    LONG count = 0;
    ASSERT_EQ(page->GetCount(&count), S_OK);
    ASSERT_EQ(count, LONG(placed.size()));
    ComPtr<IImageItemKeys> keys;
    ASSERT_EQ(page.query(keys), S_OK);

    auto expectFrame = [](const THvzFrame &got, const QJsonArray &want) {
        EXPECT_EQ(got.units, want[0].toInt());
        EXPECT_NEAR(got.cx, want[1].toDouble(), 1e-5);
        EXPECT_NEAR(got.cy, want[2].toDouble(), 1e-5);
        EXPECT_NEAR(got.w, want[3].toDouble(), 1e-9);
        EXPECT_NEAR(got.h, want[4].toDouble(), 1e-9);
        EXPECT_NEAR(got.rotation, want[5].toDouble(), 1e-12);
    };
    // Index into the flat list of frames, not of items: it moves on by one for the item and by one
    // more for each clip frame, so it runs ahead of `i` after the first clip.
    int next = 0;
    for (LONG i = 0; i < count; ++i) {
        SCOPED_TRACE("item " + std::to_string(i));
        const ItemSpec &spec = *placed[i].spec;
        const Variant position{int32_t(i)};
        Variant key;
        ASSERT_EQ(keys->GetKey(position, &key), S_OK);
        EXPECT_EQ(key.vt, VT_I2);
        // Keys count across the whole page, not within a component: a's first item has key 2,
        // since b's two items come before it. They are 16-bit although positions are passed as
        // 32-bit values.
        EXPECT_EQ(key.iVal, i);

        THvzFrame frame;
        ASSERT_EQ(page->GetItemFrame(position, &frame), S_OK);
        const QJsonArray want = expected[next++].toArray();
        const bool hole = spec.clsid == &CLSID_HoleItem;
        // Only holes with unequal sides are kept upright. For a square hole, such as a's 50.8 x
        // 50.8, there is nothing to exchange, so it must match the turned frame with its rotation,
        // like the other items.
        if (hole && placed[i].turned && want[3].toDouble() != want[4].toDouble()) {
            // Upright: the same place on the page, its own rotation, width and height exchanged.
            EXPECT_NEAR(frame.cx, want[1].toDouble(), 1e-5);
            EXPECT_NEAR(frame.cy, want[2].toDouble(), 1e-5);
            EXPECT_NEAR(frame.w, want[4].toDouble(), 1e-9);
            EXPECT_NEAR(frame.h, want[3].toDouble(), 1e-9);
            EXPECT_EQ(frame.rotation, spec.frame.rotation);
        } else {
            expectFrame(frame, want);
        }

        // A clip turns with its component even where the hole rule keeps an item upright; its kind
        // and number of frames must not change.
        THvzRegion clip;
        ASSERT_EQ(page->GetItemClip(position, &clip), S_OK);
        EXPECT_EQ(clip.kind, spec.clip.kind);
        if (clip.kind == 1)
            expectFrame(clip.frame, expected[next++].toArray());
        if (clip.kind == 2) {
            ASSERT_EQ(clip.count, spec.clip.count);
            for (int f = 0; f < clip.count; ++f)
                expectFrame(clip.frames[f], expected[next++].toArray());
        }

        // The very items of the component's image, the nested hole keeping its own document.
        ComPtr<IImage> item;
        ASSERT_EQ(page->Item(position, item.put()), S_OK);
        ComPtr<ILabeledImageItem> labeled;
        EXPECT_EQ(SUCCEEDED(item.query(labeled)), spec.clsid == &CLSID_LabeledImageItem);
        // The nested document's own item must stay inside the hole: the page counts seven items in
        // all, and the inner document still has its one.
        if (spec.nested) {
            ComPtr<IHoleItem> holeItem;
            ComPtr<IImage> shown;
            ComPtr<IImageItems> inner;
            ASSERT_EQ(item.query(holeItem), S_OK);
            ASSERT_EQ(holeItem->GetPicture(shown.put()), S_OK);
            ASSERT_EQ(shown.query(inner), S_OK);
            LONG innerCount = 0;
            EXPECT_EQ(inner->GetCount(&innerCount), S_OK);
            EXPECT_EQ(innerCount, 1);
        }
    }
}

// Both values are needed because each orientation turns a different component, so the items of a
// and of b are each checked turned and unturned.
INSTANTIATE_TEST_SUITE_P(Orientations, CompoundPageTest, ::testing::Values("LeftRight", "TopDown"));

} // namespace
