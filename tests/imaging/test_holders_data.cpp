/*
 * Checks the data that holders, holes and areas keep: sizes, placement records, properties,
 * pictures, layers and labels. Tables of cases set values through one interface and read them back
 * through another, or straight from the holder's state, to show that both reach the same stored
 * value. Size and change tests follow the chain from a document through a hole to what it shows,
 * since sizes travel up that chain and so do change events. Chains that are too deep or that loop
 * must end in an error instead of running on.
 */
#include "holderstate.h"
#include "holdertest.h"

#include "imaging/src/holders/imageholder.h"
#include "platform/com/connectionpoints.h"

#include <QString>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using HolderData = HolderTest;

// The size an item reports when it has neither content nor a size set on it. Its first member is
// 2, while sizes taken from pictures carry 0 there, so the two kinds cannot be confused even at 1
// by 1.
const PageSize kItemSize{2, 1, 1, 0};

// Builds a holder with trim sides and a switch. The sides are stored whatever the switch says, so
// passing 0 for the switch gives a holder that knows its trim but does not apply it.
ComPtr<IImageHolder> trimmed(const ComPtr<IBitmap> &picture, double x, double y, LONG on)
{
    ComPtr<IImageHolder> holder = HolderTest::holderOf(picture);
    const ComPtr<IHolderTrim> trim = HolderTest::as<IHolderTrim>(holder);
    EXPECT_EQ(trim->SetTrimX(x), S_OK);
    EXPECT_EQ(trim->SetTrimY(y), S_OK);
    EXPECT_EQ(trim->SetTrimOn(on), S_OK);
    return holder;
}

TEST_F(HolderData, SizeTable)
{
    const ComPtr<IBitmap> landscape = created(3000, 2000, 8);
    const ComPtr<IBitmap> upright = created(2000, 3000, 8);
    const ComPtr<IBitmap> square = created(1000, 1000, 8);
    const ComPtr<IBitmap> odd = created(1001, 1000, 8);
    // Stands at the end of a chain of two holes in the table, with a first member other than 0 or
    // 2, so the whole size record has to come through and not just width and height.
    const ComPtr<IImageItems> a4 = DocumentTest::newDocument();
    const PageSize a4Size{4, 210, 297, 0};
    EXPECT_EQ(DocumentTest::imageOf(a4)->SetSize(&a4Size), S_OK);
    makeMetafiles();
    const ComPtr<IGraphic> graphic = newGraphic();
    EXPECT_EQ(graphic->LoadFile(wide(path("placeable.wmf")).c_str()), S_OK);
    const ComPtr<IGraphicHolder> graphicHolder = make<IGraphicHolder>(CLSID_GraphicHolder);
    EXPECT_EQ(graphicHolder->SetGraphic(graphic.get()), S_OK);
    const ComPtr<IGraphicHolder> emptyGraphicHolder = make<IGraphicHolder>(CLSID_GraphicHolder);
    EXPECT_EQ(emptyGraphicHolder->SetGraphic(newGraphic().get()), S_OK);

    // The item pointer keeps its object alive until the loop reads it, since most of the items are
    // made inside the table itself.
    struct Case {
        const char *what;
        ComPtr<IImage> item;
        PageSize size;
    };
    // The trim sides give a proportion that is turned to match the picture, and the largest such
    // area inside the picture is its size. On 3000 by 2000, 4:5 is turned to 5:4 and the height
    // limits it: 2000 * 5 / 4 = 2500. On the 1000 by 1000 square, 5:4 is turned upright: 1000 * 4
    // / 5 = 800 wide. On 1001 by 1000, 3:2 is limited by the width: 1001 * 2 / 3 = 667.33, which
    // becomes 667. A side of 0 gives no proportion, so the full picture counts.
    const Case cases[] = {
        {"holder, trim 4:5 on a landscape picture", as<IImage>(trimmed(landscape, 4, 5, 1)), {0, 2500, 2000, 0}},
        {"holder, trim 5:4 is the same proportion", as<IImage>(trimmed(landscape, 5, 4, 1)), {0, 2500, 2000, 0}},
        {"holder, trim 4:5 on an upright picture", as<IImage>(trimmed(upright, 4, 5, 1)), {0, 2000, 2500, 0}},
        {"holder, a square picture counts as upright", as<IImage>(trimmed(square, 5, 4, 1)), {0, 800, 1000, 0}},
        {"holder, rounded to whole pixels", as<IImage>(trimmed(odd, 3, 2, 1)), {0, 1001, 667, 0}},
        {"holder, trim set but off", as<IImage>(trimmed(landscape, 4, 5, 0)), {0, 3000, 2000, 0}},
        {"holder, trim on with a side 0", as<IImage>(trimmed(landscape, 4, 0, 1)), {0, 3000, 2000, 0}},
        {"holder without trim", as<IImage>(holderOf(landscape)), {0, 3000, 2000, 0}},
        {"empty holder", make<IImage>(CLSID_ImageHolder), kItemSize},
        {"hole showing a trimmed holder", as<IImage>(holeShowing(trimmed(landscape, 4, 5, 1))), {0, 2500, 2000, 0}},
        {"hole showing a hole showing a document", as<IImage>(holeShowing(holeShowing(a4))), a4Size},
        {"empty hole", make<IImage>(CLSID_HoleItem), kItemSize},
        {"empty labeled image", make<IImage>(CLSID_LabeledImageItem), kItemSize},
        {"empty page area", make<IImage>(CLSID_PageAreaItem), kItemSize},
        {"composite area", make<IImage>(CLSID_CompositeArea), kItemSize},
        {"graphic holder", as<IImage>(graphicHolder), {0, 288, 144, 0}},
        {"graphic holder with an empty graphic", as<IImage>(emptyGraphicHolder), kItemSize},
        {"empty graphic holder", make<IImage>(CLSID_GraphicHolder), kItemSize},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PageSize size = sizeOf(c.item);
        EXPECT_TRUE(sameSize(size, c.size)) << size << " instead of " << c.size;
    }
}

// A size set on an item that takes its size from its content shows only while the content is missing.
TEST_F(HolderData, ContentSizeOverridesTheSetSize)
{
    // Four values that differ from the default size, the last one a fraction, so the fallback must
    // return the whole record as set.
    const PageSize set{3, 2, 3, 0.25};
    const ComPtr<IHoleItem> hole = make<IHoleItem>(CLSID_HoleItem);
    EXPECT_EQ(as<IImage>(hole)->SetSize(&set), S_OK);
    EXPECT_TRUE(sameSize(sizeOf(hole), set));
    EXPECT_EQ(hole->SetPicture(as<IImage>(holderOf(created(40, 30))).get()), S_OK);
    EXPECT_TRUE(sameSize(sizeOf(hole), PageSize{0, 40, 30, 0}));
    EXPECT_EQ(hole->SetPicture(nullptr), S_OK);
    // Taking the content away brings the set size back, so SetPicture must hide the stored size
    // and not overwrite it.
    EXPECT_TRUE(sameSize(sizeOf(hole), set));
}

TEST_F(HolderData, HoleChainsEndAtTheDepthLimit)
{
    // kMaxHoleDepth holes in a row still give the size at the end of the chain.
    ComPtr<IHoleItem> top = holeShowing(holderOf(created(40, 30)));
    // The count starts at 1 because one hole already exists above. The loop adds kMaxHoleDepth - 1
    // more, which puts the chain exactly at the limit.
    for (int depth = 1; depth < kMaxHoleDepth; ++depth)
        top = holeShowing(top);
    EXPECT_TRUE(sameSize(sizeOf(top), PageSize{0, 40, 30, 0}));
    PageSize size;
    // One more hole passes the limit. The size query then reports an error instead of falling back
    // to the default size.
    EXPECT_EQ(as<IImage>(holeShowing(top))->GetSize(&size), E_UNEXPECTED);

    // A chain that loops back ends the same way, and so does its copy.
    const ComPtr<IHoleItem> a = make<IHoleItem>(CLSID_HoleItem);
    const ComPtr<IHoleItem> b = holeShowing(a);
    // The hole accepts a picture that leads back to itself. The loop is only found when something
    // walks the chain, which is why the depth limit is needed.
    EXPECT_EQ(a->SetPicture(as<IImage>(b).get()), S_OK);
    EXPECT_EQ(as<IImage>(a)->GetSize(&size), E_UNEXPECTED);
    ComPtr<IImage> copy;
    EXPECT_EQ(as<IImage>(a)->Clone(copy.put()), E_UNEXPECTED);
    // The failed clone leaves no half-made copy in the output.
    EXPECT_FALSE(copy);
    EXPECT_EQ(a->SetPicture(nullptr), S_OK); // lets the loop go
}

// A hole links what it shows into the design's tree, so a design cannot take a hole that shows it.
TEST_F(HolderData, ADesignCannotHoldAHoleShowingIt)
{
    const ComPtr<IImageItems> outer = DocumentTest::newDocument();
    const ComPtr<IImageItems> inner = DocumentTest::newDocument();
    // Puts the inner design below the outer one. That makes the outer design an ancestor of the
    // inner one, which the second case below depends on.
    EXPECT_EQ(outer->Add(Variant(), nullptr, DocumentTest::imageOf(inner).get()), S_OK);
    struct Case {
        const char *what;
        ComPtr<IImageItems> shown;
        ComPtr<IImageItems> taker;
        HRESULT result;
    };
    // Adding is refused when the taker would end up below itself. In the second case the inner
    // design would contain the outer one, which already contains the inner one. The last case is
    // allowed although the inner design then appears twice in the outer one: a second appearance
    // is not a loop.
    const Case cases[] = {
        {"the design itself", outer, outer, E_INVALIDARG},
        {"a design holding the taker", outer, inner, E_INVALIDARG},
        {"the inner design, into itself", inner, inner, E_INVALIDARG},
        {"the inner design, into the outer one", inner, outer, S_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Two holes are nested around the design, so the check has to look through more than the
        // first one.
        const ComPtr<IHoleItem> hole = holeShowing(holeShowing(c.shown));
        EXPECT_EQ(c.taker->Add(Variant(), nullptr, as<IImage>(hole).get()), c.result);
    }
}

// The properties the callers keep on holes come back as given, and the hole reads none of them.
TEST_F(HolderData, HolePropertiesComeBackUnread)
{
    // The value 2 is a valid fill mode and a new hole has 0. If the hole took its mode from the
    // property called "fill", the comparison of the records at the end would show it.
    Variant fill;
    fill.vt = VT_I2;
    fill.iVal = 2;
    Variant noBackground;
    noBackground.vt = VT_I2;
    noBackground.iVal = 1;
    const struct {
        const char *name;
        Variant value;
    } properties[] = {
        {"fill", fill},
        {"item", DocumentTest::textKey("portrait")},
        {"poses", DocumentTest::textKey("smile\tserious")},
        {"views", DocumentTest::textKey("front")},
        {"index", DocumentTest::textKey("1\t2")},
        {"no-background", noBackground},
        {"^label", DocumentTest::textKey("[item] · smile;serious")},
        {"image", Variant()},
    };
    for (const CLSID *clsid : {&CLSID_HoleItem, &CLSID_LabeledImageItem, &CLSID_PageAreaItem}) {
        SCOPED_TRACE(GuidToString(*clsid).toStdString());
        const ComPtr<IImageArea> hole = make<IImageArea>(*clsid);
        // Read before the properties are set, as the reference for the comparison after them.
        HolderPlacement before;
        EXPECT_EQ(hole->GetFill(&before), S_OK);
        for (const auto &p : properties)
            setProperty(hole, p.name, p.value);
        QStringList names;
        ComPtr<IEnumString> list;
        ASSERT_EQ(as<IImage>(hole)->EnumPropertyNames(list.put()), S_OK);
        // Next returns S_OK as long as it delivers the one name asked for. The caller owns the
        // returned string, so it is copied into the list first and then released with
        // CoTaskMemFree.
        for (LPOLESTR name = nullptr; list->Next(1, &name, nullptr) == S_OK;) {
            names << QString::fromUtf16(name);
            CoTaskMemFree(name);
        }
        // The names come back sorted, not in the order they were set, with "^" ahead of the
        // lowercase letters. "image" is listed although its value is empty: setting an empty value
        // stores a property and does not remove one.
        EXPECT_EQ(names, QStringList({"^label", "fill", "image", "index", "item", "no-background", "poses", "views"}));
        for (const auto &p : properties) {
            SCOPED_TRACE(p.name);
            EXPECT_TRUE(property(hole, p.name) == p.value);
        }
        HolderPlacement after;
        EXPECT_EQ(hole->GetFill(&after), S_OK);
        EXPECT_TRUE(sameBits(after, before));
        EXPECT_TRUE(sameSize(sizeOf(hole), kItemSize));
    }
}

TEST_F(HolderData, FillRecordsAreKeptExactly)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Apart from the fill mode, the values go in without range checks: a NaN, a negative zero, a
    // negative trim side and 1e300 must all survive. Ordinary comparison would not do here, since
    // NaN differs from itself and -0.0 equals 0.0, hence the comparison by bits. The last entry is
    // also the starting point for the fill mode checks below, so the order matters.
    const HolderPlacement records[] = {
        placement(3, -0.1234567890123456, 1e-300, 2.5, 10, 8, 0.25, 0.75),
        placement(1, 0.1, -0.1, 1, 0, 0, 0.5, 0.5),
        placement(0, nan, -0.0, 0, -4, 1e300, 2, -1),
        placement(2, 0, 0, 1, 4, 5, 0, 1),
    };
    for (const CLSID *clsid : {&CLSID_HoleItem, &CLSID_LabeledImageItem, &CLSID_PageAreaItem}) {
        SCOPED_TRACE(GuidToString(*clsid).toStdString());
        const ComPtr<IImageArea> area = make<IImageArea>(*clsid);
        const ComPtr<IHoleItem> hole = as<IHoleItem>(area);
        HolderPlacement fill;
        EXPECT_EQ(area->GetFill(&fill), S_OK);
        // A new record has zoom 1 and 0.5 for the last two members; the rest is 0.
        EXPECT_TRUE(sameBits(fill, placement(0, 0, 0, 1, 0, 0, 0.5, 0.5))) << "a new hole's record";
        for (const HolderPlacement &record : records) {
            EXPECT_EQ(area->SetFill(&record), S_OK);
            HolderPlacement placement;
            EXPECT_EQ(area->GetFill(&fill), S_OK);
            // The same record is read by three ways, GetFill, GetPlacement and GetFillMode, which
            // must agree after a single SetFill.
            EXPECT_EQ(hole->GetPlacement(&placement), S_OK);
            EXPECT_TRUE(sameBits(fill, record));
            EXPECT_TRUE(sameBits(placement, record));
            LONG mode = -1;
            EXPECT_EQ(as<IImage>(area)->GetFillMode(&mode), S_OK);
            EXPECT_EQ(mode, record.fillMode);
        }
        // The item's fill mode is the record's.
        EXPECT_EQ(as<IImage>(area)->SetFillMode(1), S_OK);
        EXPECT_EQ(area->GetFill(&fill), S_OK);
        // The loop above left the last record in place, so only its fill mode should differ now.
        HolderPlacement expected = records[3];
        expected.fillMode = 1;
        EXPECT_TRUE(sameBits(fill, expected));
        // A fill mode that does not exist changes nothing.
        for (int32_t mode : {-1, 4}) {
            // The modes run from 0 to 3, and -1 and 4 lie just outside. The other members are 9,
            // so a call that stored part of the record before refusing the mode would be noticed.
            const HolderPlacement bad = placement(mode, 9, 9, 9, 9, 9, 9, 9);
            EXPECT_EQ(area->SetFill(&bad), E_INVALIDARG);
            EXPECT_EQ(area->GetFill(&fill), S_OK);
            EXPECT_TRUE(sameBits(fill, expected));
        }
        EXPECT_EQ(area->SetFill(nullptr), E_POINTER);
    }
}

TEST_F(HolderData, ImageHolderPlacementIsKeptExactly)
{
    const ComPtr<IImageHolder> holder = make<IImageHolder>(CLSID_ImageHolder);
    // A plain pointer that holds no reference, so the holder has to outlive it. It reads the whole
    // placement at once, while the interfaces below set it piece by piece.
    const imaging::ImageHolder *state = holderState(holder);
    EXPECT_TRUE(sameBits(state->placement(), placement(0, 0, 0, 1, 0, 0, 0.5, 0.5))) << "a new holder's";

    const ComPtr<IHolderPlacement> place = as<IHolderPlacement>(holder);
    const ComPtr<IHolderTrim> trim = as<IHolderTrim>(holder);
    // Pairs one call with the complete record expected after it, so a setter that also touched
    // another member would fail its own step.
    struct Step {
        const char *what;
        std::function<HRESULT()> call;
        HolderPlacement after;
    };
    const double x = -0.1234567890123456;
    const double y = 1e-300;
    // The steps build on each other and cannot be reordered without new expected records. Sides 10
    // and 8 are set while the trim is off and show as 0 and 0. Switching it on reveals them,
    // switching it off hides them again, and the last step brings them back without setting them
    // anew. Both 1 and -1 count as on.
    const Step steps[] = {
        {"offset x", [&] { return place->SetOffsetX(x); }, placement(0, x, 0, 1, 0, 0, 0.5, 0.5)},
        {"offset y", [&] { return place->SetOffsetY(y); }, placement(0, x, y, 1, 0, 0, 0.5, 0.5)},
        {"zoom", [&] { return place->SetZoom(2.75); }, placement(0, x, y, 2.75, 0, 0, 0.5, 0.5)},
        {"trim x while off", [&] { return trim->SetTrimX(10); }, placement(0, x, y, 2.75, 0, 0, 0.5, 0.5)},
        {"trim y while off", [&] { return trim->SetTrimY(8); }, placement(0, x, y, 2.75, 0, 0, 0.5, 0.5)},
        {"trim on", [&] { return trim->SetTrimOn(1); }, placement(0, x, y, 2.75, 10, 8, 0.5, 0.5)},
        {"fill mode", [&] { return as<IImage>(holder)->SetFillMode(3); }, placement(3, x, y, 2.75, 10, 8, 0.5, 0.5)},
        {"trim off keeps the sides", [&] { return trim->SetTrimOn(0); }, placement(3, x, y, 2.75, 0, 0, 0.5, 0.5)},
        {"trim on again", [&] { return trim->SetTrimOn(-1); }, placement(3, x, y, 2.75, 10, 8, 0.5, 0.5)},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.call(), S_OK);
        EXPECT_TRUE(sameBits(state->placement(), s.after));
    }
}

// The holder keeps the very objects it is given, and null lets them go.
TEST_F(HolderData, HoldersHoldWhatTheyAreGiven)
{
    const ComPtr<IBitmap> picture = created(4, 3);
    const ComPtr<IBitmap> mask = created(4, 3, 8);
    const ComPtr<IBitmap> background = created(8, 6);
    const ComPtr<IImageHolder> holder = make<IImageHolder>(CLSID_ImageHolder);
    const imaging::ImageHolder *state = holderState(holder);
    // Starts with a bitmap in it, so the next lines show that an empty holder clears the output as
    // well as returning S_FALSE.
    ComPtr<IBitmap> got = created(1, 1);
    EXPECT_EQ(holder->GetImage(got.put()), S_FALSE);
    EXPECT_FALSE(got);
    EXPECT_EQ(holder->SetImage(picture.get()), S_OK);
    EXPECT_EQ(as<IHolderMask>(holder)->SetMask(mask.get()), S_OK);
    EXPECT_EQ(as<IHolderBackground>(holder)->SetBackground(background.get()), S_OK);
    EXPECT_EQ(holder->GetImage(got.put()), S_OK);
    EXPECT_EQ(got, picture);
    EXPECT_EQ(state->holderMask(), mask.get());
    EXPECT_EQ(state->background(), background.get());
    ComPtr<IBitmap> itemMask;
    // The mask set through IHolderMask must not turn up under IItemMask. The class keeps the two
    // apart, so code that sets one cannot expect to read it from the other.
    EXPECT_EQ(as<IItemMask>(holder)->GetMask(itemMask.put()), S_FALSE) << "the item mask is another mask";

    // SetPicture clears what SetImage stored, so both write the same slot.
    EXPECT_EQ(holder->SetPicture(nullptr), S_OK);
    EXPECT_EQ(as<IHolderMask>(holder)->SetMask(nullptr), S_OK);
    EXPECT_EQ(as<IHolderBackground>(holder)->SetBackground(nullptr), S_OK);
    EXPECT_EQ(holder->GetImage(got.put()), S_FALSE);
    EXPECT_EQ(state->holderMask(), nullptr);
    EXPECT_EQ(state->background(), nullptr);

    const ComPtr<IGraphic> graphic = newGraphic();
    const ComPtr<IGraphicHolder> graphicHolder = make<IGraphicHolder>(CLSID_GraphicHolder);
    ComPtr<IGraphic> gotGraphic;
    // An empty graphic holder answers S_FALSE, as an empty image holder does, so callers must
    // check for more than failure before using the pointer.
    EXPECT_EQ(graphicHolder->GetGraphic(gotGraphic.put()), S_FALSE);
    EXPECT_EQ(graphicHolder->SetGraphic(graphic.get()), S_OK);
    EXPECT_EQ(graphicHolder->GetGraphic(gotGraphic.put()), S_OK);
    EXPECT_EQ(gotGraphic, graphic);
}

// Filter, item mask and effects of every class that has them.
TEST_F(HolderData, ItemLayersAreHeld)
{
    for (const CLSID *clsid :
         {&CLSID_HoleItem, &CLSID_LabeledImageItem, &CLSID_PageAreaItem, &CLSID_ImageHolder, &CLSID_GraphicHolder}) {
        SCOPED_TRACE(GuidToString(*clsid).toStdString());
        const ComPtr<IUnknown> item = make<IUnknown>(*clsid);

        ComPtr<IItemFilter> filter;
        // Classes without a filter skip this block. Those that have one must answer IHolderFilter
        // too, as the block reads the same filter through both interfaces.
        if (item.query(filter) == S_OK) {
            const ComPtr<IUnknown> object = as<IUnknown>(DocumentTest::newDocument());
            ComPtr<IUnknown> got;
            EXPECT_EQ(filter->GetFilter(got.put()), S_FALSE);
            EXPECT_EQ(filter->SetFilter(object.get()), S_OK);
            EXPECT_EQ(filter->GetFilter(got.put()), S_OK);
            EXPECT_EQ(got, object);
            EXPECT_EQ(as<IHolderFilter>(item)->GetFilter(got.put()), S_OK);
            EXPECT_EQ(got, object);
            EXPECT_EQ(filter->SetFilter(nullptr), S_OK);
            // Clearing through one interface is seen through the other, and the output is emptied
            // although it held the object before.
            EXPECT_EQ(as<IHolderFilter>(item)->GetFilter(got.put()), S_FALSE);
            EXPECT_FALSE(got);
        }

        const ComPtr<IItemMask> mask = as<IItemMask>(item);
        const ComPtr<IBitmap> picture = created(2, 2, 8);
        ComPtr<IBitmap> gotMask;
        EXPECT_EQ(mask->SetMask(picture.get()), S_OK);
        EXPECT_EQ(mask->GetMask(gotMask.put()), S_OK);
        EXPECT_EQ(gotMask, picture);
        EXPECT_EQ(mask->SetMask(nullptr), S_OK);
        EXPECT_EQ(mask->GetMask(gotMask.put()), S_FALSE);

        const ComPtr<ILayerEffects> effects = as<ILayerEffects>(item);
        // The vector keeps the three effects for the pointer comparison below, which checks both
        // that the list holds the same objects and that it keeps the order of adding.
        const std::vector<ComPtr<IUnknown>> added{as<IUnknown>(DocumentTest::newDocument()),
                                                  as<IUnknown>(make<IImage>(CLSID_HoleItem)),
                                                  as<IUnknown>(DocumentTest::newDocument())};
        for (const auto &effect : added)
            EXPECT_EQ(effects->Add(effect.get()), S_OK);
        // The refused null must leave no entry behind; the count of 3 just below confirms it.
        EXPECT_EQ(effects->Add(nullptr), E_POINTER);
        LONG count = -1;
        EXPECT_EQ(effects->GetCount(&count), S_OK);
        EXPECT_EQ(count, 3);
        for (LONG i = 0; i < 3; ++i) {
            ComPtr<IUnknown> effect;
            EXPECT_EQ(effects->GetItem(i, effect.put()), S_OK);
            EXPECT_EQ(effect, added[size_t(i)]) << i;
        }
        // Valid positions are 0 to 2, so these are the nearest ones outside. The error is
        // E_INVALIDARG, not the S_FALSE that stands for an empty slot elsewhere.
        for (LONG outside : {-1, 3}) {
            ComPtr<IUnknown> effect;
            EXPECT_EQ(effects->GetItem(outside, effect.put()), E_INVALIDARG);
            EXPECT_FALSE(effect);
        }
        EXPECT_EQ(effects->Clear(), S_OK);
        EXPECT_EQ(effects->GetCount(&count), S_OK);
        EXPECT_EQ(count, 0);
    }
}

TEST_F(HolderData, LabelsAndPageAreaValues)
{
    const ComPtr<ILabeledImageItem> labeled = make<ILabeledImageItem>(CLSID_LabeledImageItem);
    // Begins with -5 so that a getter that returned S_OK without writing anything would be caught.
    Variant label(int32_t(-5));
    EXPECT_EQ(labeled->GetLabel(&label), S_OK);
    EXPECT_TRUE(label.isEmpty()) << "a new item's label";
    // An integer, a text and a floating-point number: the label keeps the variant it is given and
    // is not turned into text.
    for (const Variant &given : {Variant(int32_t(42)), DocumentTest::textKey("@name"), Variant(3.5)}) {
        EXPECT_EQ(labeled->SetLabel(&given), S_OK);
        EXPECT_EQ(labeled->GetLabel(&label), S_OK);
        EXPECT_TRUE(label == given);
    }
    // The shortcut for text must store the same value as SetLabel with a text variant, so GetLabel
    // cannot tell which one was used.
    EXPECT_EQ(labeled->SetLabelText(u"Smith family"), S_OK);
    EXPECT_EQ(labeled->GetLabel(&label), S_OK);
    EXPECT_TRUE(label == DocumentTest::textKey("Smith family"));

    const ComPtr<IPageAreaItem> area = make<IPageAreaItem>(CLSID_PageAreaItem);
    Variant kind(int32_t(-5));
    Variant name(int32_t(-5));
    EXPECT_EQ(area->GetKind(&kind), S_OK);
    EXPECT_EQ(area->GetName(&name), S_OK);
    EXPECT_TRUE(kind.isEmpty());
    EXPECT_TRUE(name.isEmpty());
    // Kind and name have no setters in use here. The getters read the ordinary properties "kind"
    // and "name", so renaming either property would leave its getter empty.
    setProperty(area, "kind", Variant(int32_t(3)));
    setProperty(area, "name", DocumentTest::textKey("cover"));
    EXPECT_EQ(area->GetKind(&kind), S_OK);
    EXPECT_EQ(area->GetName(&name), S_OK);
    EXPECT_TRUE(kind == Variant(int32_t(3)));
    EXPECT_TRUE(name == DocumentTest::textKey("cover"));
}

// Event receiver that counts OnChanged calls and ignores their argument. The other two events are
// accepted without counting, so a stray one does not disturb the totals.
class ChangeSink : public ComObject<IImageEvents> {
public:
    HRESULT OnChanged(LONG) override { return ++changes, S_OK; }
    HRESULT OnReserved2(LONG) override { return S_OK; }
    HRESULT OnReserved3(LONG) override { return S_OK; }
    int changes = 0;
};

// A document hears every change of the holes it holds and of what they show.
TEST_F(HolderData, ChangesReachTheDocument)
{
    const ComPtr<IImageItems> document = DocumentTest::newDocument();
    const ComPtr<IImageHolder> holder = holderOf(created(4, 3));
    const ComPtr<IHoleItem> hole = holeShowing(holder);
    // The hole has to be in the document for its changes to be passed on. The listener is attached
    // to the document alone, so whatever it counts has come up through the hole.
    EXPECT_EQ(document->Add(Variant(), nullptr, as<IImage>(hole).get()), S_OK);
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(as<IConnectionPointContainer>(document)->FindConnectionPoint(IID_IImageEvents, point.put()), S_OK);
    const ComPtr<ChangeSink> sink = MakeCom<ChangeSink>();
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(static_cast<IImageEvents *>(sink.get()), &cookie), S_OK);

    const HolderPlacement fill = placement(1, 0, 0, 1, 0, 0, 0.5, 0.5);
    const ComPtr<ILayerEffects> effects = as<ILayerEffects>(holder);
    struct Case {
        const char *what;
        std::function<HRESULT()> change;
    };
    // The order matters: the first three changes need the holder to be in the hole, and the last
    // one replaces it with another. That last step also sets up the check after the loop.
    const Case changes[] = {
        {"the holder's zoom", [&] { return as<IHolderPlacement>(holder)->SetZoom(2); }},
        {"the holder's picture", [&] { return holder->SetPicture(created(2, 2).get()); }},
        {"an effect of the holder", [&] { return effects->Add(as<IUnknown>(DocumentTest::newDocument()).get()); }},
        {"the hole's fill", [&] { return as<IImageArea>(hole)->SetFill(&fill); }},
        {"the hole's picture", [&] { return hole->SetPicture(make<IImage>(CLSID_ImageHolder).get()); }},
    };
    for (const Case &c : changes) {
        SCOPED_TRACE(c.what);
        const int before = sink->changes;
        EXPECT_EQ(c.change(), S_OK);
        // Exactly one event per change, so a change reported both by the holder and again by the
        // hole would fail. Counting from the value just before the call keeps the cases
        // independent of each other.
        EXPECT_EQ(sink->changes, before + 1);
    }
    // The holder no longer in the hole is no longer heard.
    const int before = sink->changes;
    // The same kind of change was heard in the first case. Silence now means that replacing the
    // picture also cut the old holder's link to the hole.
    EXPECT_EQ(as<IHolderPlacement>(holder)->SetZoom(3), S_OK);
    EXPECT_EQ(sink->changes, before);
    // Ends the connection, which lets the document's connection point drop its reference to the
    // listener.
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
}

} // namespace
