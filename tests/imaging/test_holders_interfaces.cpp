/*
 * Checks which COM interfaces each item class answers to a query, and how the answer follows
 * properties stored on the object. Two tables drive the basic test: one names the interfaces to
 * ask for, the other gives for each class the set a new object answers, so denials are proved as
 * well as answers. Further tests change a property between queries on one living object, compare
 * the one-call lookup with single queries, read a stored GUID through two interfaces and bind an
 * event sink to a hole. Hiding an interface is state outside the objects, so it is set before a
 * case and taken back after it.
 */
#include "holdertest.h"

#include "imaging/include/hvz/testing.h"
#include "platform/com/connectionpoints.h"

#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace {

using HolderInterfaces = HolderTest;

// The name is more than a label: it is the key looked up in Kind::answered, so both must be
// spelled alike. The IID is held by reference and has to outlive the entry.
struct Named {
    const char *name;
    const IID &iid;
};

// Every interface any of the classes below might answer.
const Named kInterfaces[] = {
    {"IImage", IID_IImage},
    {"IImageIdentity", IID_IImageIdentity},
    {"IImageItems", IID_IImageItems},
    {"IHoleItem", IID_IHoleItem},
    {"IPictureHolder", IID_IPictureHolder},
    {"IImageArea", IID_IImageArea},
    {"IConnectionPointContainer", IConnectionPointContainer::iid()},
    {"IItemFilter", IID_IItemFilter},
    {"IHolderFilter", IID_IHolderFilter},
    {"IItemMask", IID_IItemMask},
    {"ILayerEffects", IID_ILayerEffects},
    {"ILabeledImageItem", IID_ILabeledImageItem},
    {"IPageAreaItem", IID_IPageAreaItem},
    {"IImageHolder", IID_IImageHolder},
    {"IHolderPlacement", IID_IHolderPlacement},
    {"IHolderTrim", IID_IHolderTrim},
    {"IHolderMask", IID_IHolderMask},
    {"IHolderBackground", IID_IHolderBackground},
    {"IGraphicHolder", IID_IGraphicHolder},
    {"ISourcedItem", IID_ISourcedItem},
    {"ISourcedItem2", IID_ISourcedItem2},
    {"IDesignOnlyItem", IID_IDesignOnlyItem},
    {"ICompositeBlockArea", IID_ICompositeBlockArea},
    {"ICompositeMainBlockArea", IID_ICompositeMainBlockArea},
    {"ICompositeFeaturedArea", IID_ICompositeFeaturedArea},
    {"ICompositeUnfeaturedArea", IID_ICompositeUnfeaturedArea},
};

// A name in answered that kInterfaces lacks is never compared, so a new interface has to go into
// both tables.
struct Kind {
    const char *what;
    const CLSID &clsid;
    std::set<QString> answered; // by a new object; every other interface of the list is denied
    bool hole;                  // by the callers' hole test
};

// This set and the next stand above kKinds because that table copies from them during start-up,
// and objects of one source file are initialized in the order of their definition.
const std::set<QString> kEveryItem{"IImage", "IImageIdentity", "ISourcedItem", "ISourcedItem2"};
const std::set<QString> kHoleApi{"IHoleItem",   "IPictureHolder", "IImageArea", "IConnectionPointContainer",
                                 "IItemFilter", "IHolderFilter",  "IItemMask",  "ILayerEffects"};

// Duplicates merge in the set, so overlapping groups do no harm. A page area gets 4 + 8 + 1 = 13
// names.
std::set<QString> joined(std::initializer_list<std::set<QString>> sets)
{
    std::set<QString> all;
    for (const auto &s : sets)
        all.insert(s.begin(), s.end());
    return all;
}

// Answering IHoleItem and passing the hole test are different things: a labeled image answers the
// whole hole group, yet its flag is false. IDesignOnlyItem and the composite kinds are in no row,
// since they depend on properties that a new object does not have.
const Kind kKinds[] = {
    {"hole", CLSID_HoleItem, joined({kEveryItem, kHoleApi}), true},
    {"labeled image", CLSID_LabeledImageItem, joined({kEveryItem, kHoleApi, {"ILabeledImageItem"}}), false},
    {"page area", CLSID_PageAreaItem, joined({kEveryItem, kHoleApi, {"IPageAreaItem"}}), true},
    {"image holder", CLSID_ImageHolder,
     joined({kEveryItem,
             {"IImageHolder", "IHolderPlacement", "IHolderTrim", "IHolderMask", "IHolderBackground", "IHolderFilter",
              "IItemFilter", "IItemMask", "ILayerEffects"}}),
     false},
    {"graphic holder", CLSID_GraphicHolder, joined({kEveryItem, {"IGraphicHolder", "IItemMask", "ILayerEffects"}}),
     false},
    {"composite area", CLSID_CompositeArea, kEveryItem, false},
};

TEST_F(HolderInterfaces, EachClassAnswersItsTable)
{
    for (const Kind &kind : kKinds) {
        SCOPED_TRACE(kind.what);
        const ComPtr<IUnknown> object = make<IUnknown>(kind.clsid);
        // An ASSERT leaves the whole test, so a class that cannot be made also keeps the later
        // rows from being checked.
        ASSERT_TRUE(object);
        for (const Named &i : kInterfaces) {
            SCOPED_TRACE(i.name);
            // The count in a set is 0 or 1, so an extra answer fails just as a missing one does. A
            // graphic holder must answer 7 of the 26 names and deny the other 19.
            EXPECT_EQ(answers(object.get(), i.iid), kind.answered.count(i.name) == 1);
        }
        EXPECT_EQ(isHole(object.get()), kind.hole);
    }
}

// Every item's design-only flag and a composite area's kind are its properties, read at each query.
TEST_F(HolderInterfaces, DesignOnlyFollowsItsProperty)
{
    struct Value {
        const char *what;
        Variant value; // VT_EMPTY: the property is removed
        bool designOnly;
    };
    // One item goes through the rows in this order, each value replacing the one before. A nonzero
    // integer counts like true, while text does not count at all.
    const Value values[] = {
        {"true", Variant(true), true},
        {"false", Variant(false), false},
        {"1", Variant(int32_t(1)), true},
        {"0", Variant(int32_t(0)), false},
        {"text", DocumentTest::textKey("x"), false},
        {"missing", Variant(), false},
    };
    // The document class has no row in kKinds but follows the same rule, so it is added by hand: 7
    // classes with 6 values each make 42 queries.
    std::vector<const CLSID *> classes{&CLSID_ImageDocument};
    for (const Kind &kind : kKinds)
        classes.push_back(&kind.clsid);
    for (const CLSID *clsid : classes) {
        const ComPtr<IImage> item = make<IImage>(*clsid);
        for (const Value &v : values) {
            SCOPED_TRACE(QString("%1 of %2").arg(v.what, GuidToString(*clsid)).toStdString());
            if (v.value.isEmpty())
                EXPECT_EQ(item->RemoveProperty(u"design-only"), S_OK);
            else
                setProperty(item, "design-only", v.value);
            // The same object is asked after each change, so an answer remembered from an earlier
            // query would fail. COM objects normally keep a fixed set of interfaces; here a caller
            // must ask again once the property may have changed.
            EXPECT_EQ(answers(item.get(), IID_IDesignOnlyItem), v.designOnly);
        }
    }
}

TEST_F(HolderInterfaces, CompositeAreaKindFollowsItsProperty)
{
    struct Value {
        const char *what;
        Variant value;        // VT_EMPTY: the property is removed
        const char *answered; // null: none of the four
    };
    // The order matters: "other case" follows "block again", so the answer has to vanish when only
    // the capital changes, and "unfeatured again" gives the removal something to take away.
    const Value values[] = {
        {"block", DocumentTest::textKey("block"), "ICompositeBlockArea"},
        {"main-block", DocumentTest::textKey("main-block"), "ICompositeMainBlockArea"},
        {"featured", DocumentTest::textKey("featured"), "ICompositeFeaturedArea"},
        {"unfeatured", DocumentTest::textKey("unfeatured"), "ICompositeUnfeaturedArea"},
        {"block again", DocumentTest::textKey("block"), "ICompositeBlockArea"},
        {"other case", DocumentTest::textKey("Block"), nullptr},
        {"not text", Variant(int32_t(1)), nullptr},
        {"unfeatured again", DocumentTest::textKey("unfeatured"), "ICompositeUnfeaturedArea"},
        {"removed", Variant(), nullptr},
    };
    const Named areas[] = {{"ICompositeBlockArea", IID_ICompositeBlockArea},
                           {"ICompositeMainBlockArea", IID_ICompositeMainBlockArea},
                           {"ICompositeFeaturedArea", IID_ICompositeFeaturedArea},
                           {"ICompositeUnfeaturedArea", IID_ICompositeUnfeaturedArea}};
    const ComPtr<IImage> area = make<IImage>(CLSID_CompositeArea);
    const ComPtr<IImage> hole = make<IImage>(CLSID_HoleItem); // no area, whatever its property says
    for (const Value &v : values) {
        SCOPED_TRACE(v.what);
        // Both items get the same property, so their class is the only difference left when they
        // are queried.
        for (const ComPtr<IImage> &item : {area, hole}) {
            if (v.value.isEmpty())
                EXPECT_EQ(item->RemoveProperty(u"area-kind"), S_OK);
            else
                setProperty(item, "area-kind", v.value);
        }
        for (const Named &i : areas) {
            SCOPED_TRACE(i.name);
            // A null answered makes the right side false, so all four must be denied. For
            // "featured" just the third query may succeed.
            EXPECT_EQ(answers(area.get(), i.iid), v.answered && QString(v.answered) == i.name);
            EXPECT_FALSE(answers(hole.get(), i.iid));
        }
        // The kind comes and goes, but the item stays an image throughout.
        EXPECT_TRUE(answers(area.get(), IID_IImage));
    }
}

// The one-call answer is the first of the list that a query answers, in the list's order, with the
// interfaces tests hide left out and a text item's ITextItem, which its class does not list, counted.
TEST_F(HolderInterfaces, FirstAnsweredInterfaceIsTheFirstTheQueriesAnswer)
{
    struct Case {
        const char *what;
        const CLSID &clsid;
        std::vector<const IID *> ids;
        const IID *hidden; // of the class; null: none
        // Index into ids, or the length of the list when nothing on it is answered: a hole asked
        // for two foreign interfaces gives 2, and an empty list gives 0.
        size_t first;
    };
    // The same labeled list appears with and without hiding: normally IHoleItem wins at index 1,
    // and once it is hidden the search goes on to index 2.
    const Case cases[] = {
        {"labeled: the hole second",
         CLSID_LabeledImageItem,
         {&IID_IRichText, &IID_IHoleItem, &IID_ILabeledImageItem},
         nullptr,
         1},
        {"labeled: the label first", CLSID_LabeledImageItem, {&IID_ILabeledImageItem, &IID_IHoleItem}, nullptr, 0},
        {"labeled: the hole hidden",
         CLSID_LabeledImageItem,
         {&IID_IRichText, &IID_IHoleItem, &IID_ILabeledImageItem},
         &IID_IHoleItem,
         2},
        {"hole: none", CLSID_HoleItem, {&IID_IRichText, &IID_IFillItem}, nullptr, 2},
        {"hole: empty list", CLSID_HoleItem, {}, nullptr, 0},
        {"fill: last", CLSID_FillItem, {&IID_IRichText, &IID_IHoleItem, &IID_IFillItem}, nullptr, 2},
        {"text: outside its list", CLSID_TextItem, {&IID_IHoleItem, &IID_ITextItem, &IID_IRichText}, nullptr, 1},
        {"text: outside its list, hidden",
         CLSID_TextItem,
         {&IID_IHoleItem, &IID_ITextItem, &IID_IRichText},
         &IID_ITextItem,
         2},
        {"document", CLSID_ImageDocument, {&IID_IHoleItem, &IID_IImageItems}, nullptr, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Hiding goes by class, not by object, so it reaches beyond the item made next.
        if (c.hidden)
            imaging::testing::HideInterface(c.clsid, *c.hidden);
        const ComPtr<IImage> item = make<IImage>(c.clsid);
        EXPECT_EQ(FirstAnsweredInterface(item.get(), c.ids.data(), c.ids.size()), std::optional<size_t>(c.first));
        // Single queries must be denied before the first index and granted at it. Later entries
        // are not asked, because they may be answered too: a labeled item with its label first
        // also answers IHoleItem. The size bound matters when first equals the length.
        for (size_t i = 0; i < c.ids.size() && i <= c.first; ++i)
            EXPECT_EQ(answers(item.get(), *c.ids[i]), i == c.first);
        // The checks above are EXPECTs, so a failed one still gets here. An ASSERT in their place
        // could leave the interface hidden for whatever runs next.
        imaging::testing::ShowAllInterfaces();
    }
    // A null object gives no index at all, which a caller can tell from the list's length given
    // for an object that answers nothing.
    const IID *const ids[] = {&IID_IImage};
    EXPECT_EQ(FirstAnsweredInterface(nullptr, ids, 1), std::nullopt);
}

TEST_F(HolderInterfaces, SourceIdIsTheStoredGuid)
{
    GUID expected;
    ASSERT_TRUE(GuidFromString("{0AC30EB3-28AE-4869-B7F4-4E2BED3D4711}", expected));
    struct Value {
        const char *what;
        Variant value; // VT_EMPTY: no property
        HRESULT result;
    };
    // Case and braces do not matter when the text is read, but it must be a whole GUID, and a
    // number is not converted.
    const Value values[] = {
        {"none", Variant(), E_FAIL},
        {"braces", DocumentTest::textKey("{0AC30EB3-28AE-4869-B7F4-4E2BED3D4711}"), S_OK},
        {"lower case, no braces", DocumentTest::textKey("0ac30eb3-28ae-4869-b7f4-4e2bed3d4711"), S_OK},
        {"not a guid", DocumentTest::textKey("0AC30EB3"), E_FAIL},
        {"a number", Variant(int32_t(7)), E_FAIL},
    };
    for (const Kind &kind : kKinds) {
        for (const Value &v : values) {
            SCOPED_TRACE(QString("%1, %2").arg(kind.what, v.what).toStdString());
            // A new item for each value, so that "none" really has no property and no row sees the
            // one before.
            const ComPtr<IImage> item = make<IImage>(kind.clsid);
            if (!v.value.isEmpty())
                setProperty(item, "source-id", v.value);
            // Both outputs start as the right GUID, so a failing call that left them untouched
            // would be noticed: on failure they must come back as all zeros.
            GUID first = expected;
            GUID second = expected;
            EXPECT_EQ(as<ISourcedItem>(item)->GetSourceId(&first), v.result);
            EXPECT_EQ(as<ISourcedItem2>(item)->GetSourceId(&second), v.result);
            EXPECT_EQ(first, v.result == S_OK ? expected : GUID());
            EXPECT_EQ(second, first);
        }
    }
}

// A sink with fixed answers, there to give Advise an object of the right interface. The comma
// expressions store the answer first and then return S_OK.
class AccessSink : public ComObject<IImageAccessEvents> {
public:
    HRESULT OnRequestPicture(IHoleItem *, LONG *answer) override { return *answer = 0, S_OK; }
    HRESULT OnReleasePicture(IHoleItem *) override { return S_OK; }
    HRESULT OnQueryAccess(IHoleItem *, LONG *answer) override { return *answer = -1, S_OK; }
    HRESULT OnAccessNotify(IHoleItem *) override { return S_OK; }
    HRESULT OnRequestFullPicture(IHoleItem *, LONG *answer) override { return *answer = 0, S_OK; }
    HRESULT OnDiscardPicture(IHoleItem *) override { return S_OK; }
};

// The way the pages bind a hole: find the point, advise, and later unadvise.
TEST_F(HolderInterfaces, HolesOfferTheAccessEventPoint)
{
    for (const CLSID *clsid : {&CLSID_HoleItem, &CLSID_LabeledImageItem, &CLSID_PageAreaItem}) {
        SCOPED_TRACE(GuidToString(*clsid).toStdString());
        const ComPtr<IConnectionPointContainer> hole = make<IConnectionPointContainer>(*clsid);
        ComPtr<IConnectionPoint> point;
        // An ASSERT, because the point is used right below and would be null after a failure.
        ASSERT_EQ(hole->FindConnectionPoint(IID_IImageAccessEvents, point.put()), S_OK);
        IID iid;
        EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
        EXPECT_EQ(iid, IID_IImageAccessEvents);
        const ComPtr<AccessSink> sink = MakeCom<AccessSink>();
        DWORD cookie = 0;
        EXPECT_EQ(point->Advise(static_cast<IImageAccessEvents *>(sink.get()), &cookie), S_OK);
        // The cookie from Advise is what names the connection, so a caller has to keep it for as
        // long as it listens.
        EXPECT_EQ(point->Unadvise(cookie), S_OK);
        ComPtr<IConnectionPoint> none;
        // Asking for an event interface that holes do not send must give the error COM reserves
        // for this, not a point that never fires.
        EXPECT_EQ(hole->FindConnectionPoint(IID_IImageEvents, none.put()), CONNECT_E_NOCONNECTION);
    }
}

} // namespace
