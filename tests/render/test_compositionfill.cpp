// Filling designs for a page: labels and page areas asked once per fill, holders turned to their
// picture, page areas of nested designs skipped on request, a page that shows itself again ending,
// colours and barcode data from fields, and every new identity against Python's MD5 of its inputs.
#include "render/composition/compositionfill.h"

#include "document/subjects/fieldtext.h"
#include "imaging/include/hvz/barcodes.h"
#include "imaging/include/hvz/fillgrid.h"
#include "platform/com/bstr.h"
#include "render/composition/itemproperties.h"
#include "tests/foundation/python.h"
#include "tests/render/fillpage.h"
#include "tests/render/richtexttest.h"

#include <QtEndian>

#include <string>

namespace {

using namespace rendertest;

// The helpers are static and check with EXPECT, so a failed call marks the test as failed but lets
// it run on with whatever pointer came back. Items are built and read through their COM
// interfaces, and pictures are compared by pointer, which tells a shared or cached object from an
// equal one.
class CompositionFill : public RichTextTest {
public:
    // MD5 of the bytes given in hex, as Python computes it.
    static QByteArray pythonMd5(const QByteArray &hex)
    {
        // Identities are handled as hex text, so joining two hex strings joins the bytes behind
        // them, and a test can write before + identityOf(shot) as hash input. The text goes in
        // through stdin, and fromhex needs an even number of digits. The digest comes back in
        // lowercase hex.
        return RunPython("import hashlib, sys\n"
                         "sys.stdout.write(hashlib.md5(bytes.fromhex(sys.stdin.read())).hexdigest())\n",
                         hex);
    }
    // The bytes are taken from memory after the swap, so the text is the same on any host:
    // 0xFF0000 gives "0000ff00" and 0x00FF00 gives "00ff0000".
    static QByteArray littleEndianHex(uint32_t value)
    {
        const uint32_t little = qToLittleEndian(value);
        return QByteArray(reinterpret_cast<const char *>(&little), sizeof little).toHex();
    }
    // A design without items serves as the picture. Its size is what the orientation cases depend
    // on.
    static ComPtr<IImage> picture(double w, double h) { return as<IImage>(newDesign({4, w, h, 0})); }
    static ComPtr<IImage> labeled(const char16_t *label)
    {
        const auto item = make<ILabeledImageItem>(CLSID_LabeledImageItem);
        EXPECT_EQ(item->SetLabelText(label), S_OK);
        return as<IImage>(item);
    }
    static ComPtr<IImage> holderShowing(const char16_t *image)
    {
        // The holder starts without a picture. Its "image" property names the one the page is to
        // be asked for.
        const auto holder = make<IImage>(CLSID_HoleItem);
        const Variant name(image);
        EXPECT_EQ(holder->SetProperty(u"image", &name), S_OK);
        return holder;
    }
    static ComPtr<IImage> pageArea(int32_t kind, const char16_t *name, const char16_t *option = nullptr)
    {
        const auto area = make<IImage>(CLSID_PageAreaItem);
        const Variant kindValue(kind), nameValue(name);
        EXPECT_EQ(area->SetProperty(u"kind", &kindValue), S_OK);
        EXPECT_EQ(area->SetProperty(u"name", &nameValue), S_OK);
        // The option is set only when given, so an area without it has no "options" property at
        // all. That matters because the properties are part of the key under which areas share a
        // page request.
        if (option) {
            const Variant optionValue(option);
            EXPECT_EQ(area->SetProperty(u"options", &optionValue), S_OK);
        }
        return area;
    }
    // The entry's current item (the filled copy after a fill).
    static ComPtr<IImage> entry(const ComPtr<IImageItems> &design, const char16_t *name)
    {
        // The lookup reads the container as it is now. Called before a fill it gives the original
        // item, afterwards whatever took its place, so a test that needs the original must keep
        // its own pointer.
        ComPtr<IImage> item;
        EXPECT_EQ(design->Item(Variant(name), item.put()), S_OK);
        return item;
    }
    static ComPtr<IImage> shown(const ComPtr<IImage> &hole)
    {
        // The result code is not checked because an empty hole is an expected outcome here: the
        // pointer then stays null, and callers test for that.
        ComPtr<IImage> picture;
        as<IHoleItem>(hole)->GetPicture(picture.put());
        return picture;
    }
    static THvzFrame frameOf(const ComPtr<IImageItems> &design, const char16_t *name)
    {
        THvzFrame frame;
        EXPECT_EQ(design->GetItemFrame(Variant(name), &frame), S_OK);
        return frame;
    }
};

// Four labels cover the ways a picture is found: a first request, the same name in other case, a
// name that comes from a field, and a name the page does not know.
TEST_F(CompositionFill, LabelsAskThePageOnceWithoutRegardToCase)
{
    FillPage page;
    const auto logo = picture(30, 20);
    page.pictures["Logo"] = logo;
    page.texts["which"] = "Logo";
    const auto design = newDesign({4, 100, 100, 0});
    const auto first = add(design, u"first", {4, 20, 20, 10, 10, 0}, labeled(u"Logo"));
    add(design, u"second", {4, 40, 20, 10, 10, 0}, labeled(u"LOGO"));
    add(design, u"expanded", {4, 60, 20, 10, 10, 0}, labeled(u"@which"));
    // Identities must be read before the fill, since afterwards the entry holds another object.
    // This label is added last and has no picture on the page, so its request is also the last
    // one.
    const QByteArray missingId = identityOf(add(design, u"missing", {4, 80, 20, 10, 10, 0}, labeled(u"Crest")));
    const QByteArray firstId = identityOf(first);

    RenderComposition(as<IImage>(design).get(), &page, true, 0);

    // «LOGO» is the cached «Logo»; «@which» is asked as written, then expanded to «Logo».
    for (const std::string &asked : page.pictureRequests)
        EXPECT_NE(asked, "LOGO");
    // "Crest" belongs to the last entry, so finding it at the end shows that the unknown label was
    // asked for after the others had been dealt with.
    EXPECT_EQ(page.pictureRequests.back(), "Crest");
    EXPECT_EQ(page.lastFlags, kFieldPassThrough);
    EXPECT_EQ(shown(entry(design, u"first")).get(), logo.get());
    EXPECT_EQ(shown(entry(design, u"second")).get(), logo.get());
    EXPECT_EQ(shown(entry(design, u"expanded")).get(), logo.get());
    // An unanswered label ends up without a picture, and its identity must stay as it was, which
    // the last check of this test confirms.
    EXPECT_FALSE(shown(entry(design, u"missing")));
    // The design's own item is left alone: its copy took its place.
    EXPECT_NE(entry(design, u"first").get(), first.get());
    EXPECT_FALSE(shown(first));
    // The new identity is the MD5 of the old identity's 16 bytes followed by the picture's 16
    // bytes. Swapping the two would give another digest, so the order is part of the contract.
    EXPECT_EQ(identityOf(entry(design, u"first")), pythonMd5(firstId + identityOf(logo)));
    EXPECT_EQ(identityOf(entry(design, u"missing")), missingId);
}

// Holders turn a quarter so that their long side follows the picture's, sizes rounded to 1/100 mm
// first; without fitOrientation the frame stays as it was.
TEST_F(CompositionFill, HoldersTurnToTheirPicture)
{
    // One holder frame, the size of the picture it gets, whether kFillFitOrientation is passed,
    // and the frame expected afterwards. Rotation counts in whole turns, so a quarter turn adds
    // 0.25.
    struct Case {
        THvzFrame frame;
        double pictureW, pictureH;
        bool fit;
        THvzFrame expected;
    };
    // In the first case a 30 x 40 holder gets a 60 x 40 picture: the sides swap and 0.75 + 0.25
    // wraps to 0. A square picture counts as upright, so the 40 x 30 holder turns for 50 x 50,
    // while a square holder stays. 40.004 x 39.996 rounds to 40 x 40 and is therefore square too.
    // 30.004 x 40.006 rounds to 30 x 40.01 before its sides swap.
    const Case cases[] = {
        {{4, 50, 50, 30, 40, 0.75}, 60, 40, true, {4, 50, 50, 40, 30, 0.0}},
        {{4, 50, 50, 30, 40, 0}, 40, 60, true, {4, 50, 50, 30, 40, 0}},
        {{4, 50, 50, 40, 30, 0.25}, 40, 60, true, {4, 50, 50, 30, 40, 0.5}},
        {{4, 50, 50, 40, 30, 0}, 50, 50, true, {4, 50, 50, 30, 40, 0.25}},
        {{4, 50, 50, 40, 40, 0}, 60, 40, true, {4, 50, 50, 40, 40, 0}},
        {{4, 50, 50, 40.004, 39.996, 0}, 60, 40, true, {4, 50, 50, 40, 40, 0}},
        {{4, 50, 50, 30.004, 40.006, 0}, 60, 40, true, {4, 50, 50, 40.01, 30.0, 0.25}},
        {{4, 50, 50, 30.004, 40.006, 0}, 60, 40, false, {4, 50, 50, 30.004, 40.006, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.frame.w);
        FillPage page;
        const auto shot = picture(c.pictureW, c.pictureH);
        page.pictures["shot"] = shot;
        const auto design = newDesign({4, 100, 100, 0});
        const auto holder = add(design, u"holder", c.frame, holderShowing(u"shot"));
        const QByteArray before = identityOf(holder);

        RenderComposition(as<IImage>(design).get(), &page, false, c.fit ? kFillFitOrientation : 0);

        const THvzFrame frame = frameOf(design, u"holder");
        // Rounded sizes are compared with a tolerance because hundredths such as 40.01 have no
        // exact binary form. The rotations used are multiples of a quarter, which doubles hold
        // exactly.
        EXPECT_NEAR(frame.w, c.expected.w, 1e-9);
        EXPECT_NEAR(frame.h, c.expected.h, 1e-9);
        EXPECT_DOUBLE_EQ(frame.rotation, c.expected.rotation);
        EXPECT_EQ(frame.cx, 50);
        EXPECT_EQ(shown(entry(design, u"holder")).get(), shot.get());
        // One more byte follows the two identities: 01 when fitting was asked for, 00 when not. It
        // records the option and not the outcome, since the second case hashes 01 although its
        // holder does not turn.
        EXPECT_EQ(identityOf(entry(design, u"holder")),
                  pythonMd5(before + identityOf(shot) + (c.fit ? QByteArray("01") : QByteArray("00"))));
    }
}

// The page has no pictures at all, so the request for "gone" fails. The holder must then not go on
// showing what it had before the fill.
TEST_F(CompositionFill, AHolderWithoutAnswerIsEmptiedAndKeepsItsFrame)
{
    FillPage page;
    const auto design = newDesign({4, 100, 100, 0});
    const auto holder = holderShowing(u"gone");
    // The holder gets a picture beforehand. Without it an empty result would prove nothing, as the
    // holder would have been empty from the start.
    ASSERT_EQ(as<IHoleItem>(holder)->SetPicture(picture(10, 20).get()), S_OK);
    add(design, u"holder", {4, 50, 50, 30, 40, 0.75}, holder);
    const QByteArray before = identityOf(holder);

    RenderComposition(as<IImage>(design).get(), &page, false, kFillFitOrientation);

    EXPECT_FALSE(shown(entry(design, u"holder")));
    // Without a picture there is no orientation to follow, so the width stays 30 even though
    // fitting was asked for.
    EXPECT_EQ(frameOf(design, u"holder").w, 30);
    // The identity is kept as it is: not even the byte for the fit option is hashed in when no
    // picture was found.
    EXPECT_EQ(identityOf(entry(design, u"holder")), before);
    EXPECT_TRUE(shown(holder)) << "the design's own holder keeps its picture";
}

// Areas a and b have the same kind, name and properties and share one request. Area c differs in
// its option, and d in the name it was given, so both ask again. That makes four requests for the
// four areas, one of them the unanswered "@squad", and three compositions.
TEST_F(CompositionFill, PageAreasWithEqualKeysAskThePageOnce)
{
    FillPage inner;
    inner.design = picture(4, 6);
    FillPage page;
    page.pages["Team"] = &inner;
    page.texts["squad"] = "Team";
    const auto design = newDesign({3, 8, 10, 0});
    add(design, u"a", {3, 2, 2, 3, 2, 0}, pageArea(2, u"Team"));
    add(design, u"b", {3, 6, 2, 3, 2, 0}, pageArea(2, u"Team"));
    add(design, u"c", {3, 2, 6, 3, 2, 0}, pageArea(2, u"Team", u"wide"));
    add(design, u"d", {3, 6, 6, 3, 2, 0}, pageArea(2, u"@squad"));

    RenderComposition(as<IImage>(design).get(), &page, true, 0);

    // "@squad" is asked as written, then expanded.
    EXPECT_EQ(page.pageRequests, (std::vector<std::string>{"2/Team", "2/Team", "2/@squad", "2/Team"}));
    // Three compositions were made, for a, c and d. The fill was called with true as its third
    // argument, which reaches the inner page as mode 2. The second half of the test passes false
    // and gets mode 0.
    EXPECT_EQ(inner.modes, (std::vector<INT32>{2, 2, 2}));
    // Areas with equal keys show the very same object, while c gets a composition of its own
    // although it comes from the same page.
    EXPECT_EQ(shown(entry(design, u"a")).get(), shown(entry(design, u"b")).get());
    EXPECT_NE(shown(entry(design, u"a")).get(), shown(entry(design, u"c")).get());
    EXPECT_TRUE(shown(entry(design, u"d")));

    // A new page and a new design keep this run apart from the first. The inner page is reused, so
    // its newest mode is the one to look at.
    FillPage display;
    display.pages["Team"] = &inner;
    const auto again = newDesign({3, 8, 10, 0});
    const auto area = add(again, u"a", {3, 2, 2, 3, 2, 0}, pageArea(2, u"Team"));
    // Unlike labels and holders, a page area that receives a picture keeps its identity, so it is
    // compared with the old value and not with a digest.
    const QByteArray before = identityOf(area);
    RenderComposition(as<IImage>(again).get(), &display, false, 0);
    EXPECT_EQ(inner.modes.back(), 0);
    EXPECT_EQ(identityOf(entry(again, u"a")), before) << "a page area keeps its identity";
}

// The key has to give a strict order so that equal areas meet in one cache entry. Kind decides
// first, then the name, then the properties written out as text.
TEST_F(CompositionFill, PageAreaKeysOrderByKindNameThenPropertiesText)
{
    ItemProperties wide, narrow;
    wide[CString("options")] = Variant(u"wide");
    narrow[CString("options")] = Variant(u"narrow");
    // Both later parts point the other way here ("Z" after "A", "wide" after "narrow"), so only a
    // comparison that lets the kind decide first can pass.
    EXPECT_TRUE((PageAreaKey{1, "Z", wide} < PageAreaKey{2, "A", narrow}));
    EXPECT_TRUE((PageAreaKey{1, "B", narrow} < PageAreaKey{1, "a", narrow})) << "names compare case-sensitively";
    EXPECT_TRUE((PageAreaKey{1, "A", narrow} < PageAreaKey{1, "A", wide}));
    // A key must not be less than itself. An ordered container takes two keys as equal when
    // neither is less than the other, and sharing would break otherwise.
    EXPECT_FALSE((PageAreaKey{1, "A", wide} < PageAreaKey{1, "A", wide}));

    // The names are inserted out of order on purpose. The text lists them sorted, ends each pair
    // with a bar, writes the number 7 as "7" and leaves nothing after the equals sign for an empty
    // value.
    ItemProperties mixed;
    mixed[CString("b")] = Variant(int32_t(7));
    mixed[CString("a")] = Variant(u"x");
    mixed[CString("c")] = Variant();
    EXPECT_EQ(ItemPropertiesToText(mixed), "a=x|b=7|c=|");
    EXPECT_EQ(ItemPropertiesToText({}), "");
}

// Properties read from an item whatever the order they were set in, and found by name exactly:
// the walk stops past the name without missing it or taking a neighbour.
TEST_F(CompositionFill, ItemPropertiesAreReadWholeAndFoundByExactName)
{
    const auto holder = make<IImage>(CLSID_HoleItem);
    const std::vector<std::pair<const char16_t *, Variant>> set = {{u"views", Variant(u"Far\tClose")},
                                                                   {u"fill", Variant(int32_t(2))},
                                                                   {u"Fill", Variant(int32_t(7))},
                                                                   {u"b", Variant()},
                                                                   {u"fills", Variant(u"x")}};
    for (const auto &[name, value] : set)
        ASSERT_EQ(holder->SetProperty(name, &value), S_OK);
    const ItemProperties properties = GetItemProperties(holder.get());
    // The order is by character code, so "Fill" comes before "b" and "fill" is a separate
    // property. The tab inside the value of "views" comes through unchanged.
    EXPECT_EQ(ItemPropertiesToText(properties), "Fill=7|b=|fill=2|fills=x|views=Far\tClose|");

    // A null text means the name must not be found. The misses fall at different places of the
    // sorted list: "A" and the empty name before the first entry, "a" between "Fill" and "b",
    // "fil" just before "fill", "filler" between "fill" and "fills", and "zoom" after the last.
    const std::vector<std::pair<const char16_t *, const char *>> cases = {
        {u"Fill", "7"},       {u"fill", "2"},     {u"fills", "x"}, {u"views", "Far\tClose"},
        {u"b", ""},           {u"A", nullptr},    {u"a", nullptr}, {u"fil", nullptr},
        {u"filler", nullptr}, {u"zoom", nullptr}, {u"", nullptr}};
    for (const auto &[name, text] : cases) {
        const Variant *found = FindItemProperty(properties, name);
        const std::string label = QString::fromUtf16(name).toStdString();
        // A missing property is a null pointer, whereas "b" exists with an empty value and must be
        // found. Callers have to keep these two cases apart.
        if (!text) {
            EXPECT_EQ(found, nullptr) << label;
            continue;
        }
        ASSERT_NE(found, nullptr) << label;
        // An empty Variant is compared as an empty string here without asking it for its text.
        EXPECT_EQ(found->isEmpty() ? std::string() : found->toText().toUtf8(), text) << label;
    }
    EXPECT_EQ(FindItemProperty(ItemProperties(), u"fill"), nullptr);
}

// A page whose design shows a page whose design shows the first page again: the inner showing of
// the first page gets no picture instead of recursing without end.
TEST_F(CompositionFill, APageShownInsideItselfEnds)
{
    // The two pages point at each other, and the second design also has an area that shows its own
    // page. This covers both a loop through another page and a direct one.
    FillPage first, second;
    first.pages["second"] = &second;
    second.pages["first"] = &first;
    const auto firstDesign = newDesign({3, 4, 6, 0});
    add(firstDesign, u"area", {3, 2, 3, 2, 2, 0}, pageArea(4, u"second"));
    first.design = as<IImage>(firstDesign);
    const auto secondDesign = newDesign({3, 4, 6, 0});
    add(secondDesign, u"area", {3, 2, 3, 2, 2, 0}, pageArea(4, u"first"));
    add(secondDesign, u"self", {3, 2, 5, 2, 2, 0}, pageArea(4, u"second"));
    second.design = as<IImage>(secondDesign);

    // Asking the first page starts the chain: its area shows the second page, whose areas then ask
    // for "first" and "second" while both are still being composed.
    const ComPtr<IImage> picture = first.GetComposition(0);

    ASSERT_TRUE(picture);
    const auto shownSecond = shown(entry(as<IImageItems>(picture), u"area"));
    ASSERT_TRUE(shownSecond);
    // Both inner areas lead back to a page already on the way, so they stay empty, while the
    // second page itself is still shown.
    EXPECT_FALSE(shown(entry(as<IImageItems>(shownSecond), u"area")));
    EXPECT_FALSE(shown(entry(as<IImageItems>(shownSecond), u"self")));
    // One recorded mode for each page means that the refused inner showings did not start another
    // composition.
    EXPECT_EQ(first.modes.size(), 1u);
    EXPECT_EQ(second.modes.size(), 1u);
}

// The area lies two designs deep, so the skip flag has to be carried down through the nested
// fills. A holder beside it shows that the rest of that design is still filled.
TEST_F(CompositionFill, SkippedPageAreasStayInNestedDesigns)
{
    FillPage inner;
    inner.design = picture(4, 6);
    FillPage page;
    page.pages["Team"] = &inner;
    page.pictures["shot"] = picture(60, 40);
    const auto design = newDesign({4, 200, 200, 0});
    const auto nested = newDesign({4, 100, 100, 0});
    const auto deeper = newDesign({4, 50, 50, 0});
    const auto area = add(deeper, u"area", {4, 20, 20, 10, 10, 0}, pageArea(2, u"Team"));
    add(deeper, u"holder", {4, 30, 30, 10, 10, 0}, holderShowing(u"shot"));
    add(nested, u"deeper", {4, 50, 50, 50, 50, 0}, deeper);
    add(design, u"nested", {4, 100, 100, 100, 100, 0}, nested);

    RenderComposition(as<IImage>(design).get(), &page, false, kFillSkipPageAreas);

    EXPECT_TRUE(page.pageRequests.empty());
    // The same pointer shows that a skipped area is not even replaced by a copy, unlike the holder
    // next to it.
    EXPECT_EQ(entry(deeper, u"area").get(), area.get());
    EXPECT_FALSE(shown(area));
    EXPECT_TRUE(shown(entry(deeper, u"holder"))) << "the holders at any depth are filled";

    // A page area given on its own is skipped too.
    RenderComposition(area.get(), &page, false, kFillSkipPageAreas);
    EXPECT_TRUE(page.pageRequests.empty());
    // The same area without the flag is the counter-check: now the page is asked once. As the area
    // is given on its own, no container can take a copy, and the object itself receives the
    // picture.
    RenderComposition(area.get(), &page, false, 0);
    EXPECT_EQ(page.pageRequests.size(), 1u);
    EXPECT_TRUE(shown(area));
}

// Skipped holders stay the design's own items, unfilled, at any depth; labeled holders are still
// filled.
TEST_F(CompositionFill, SkippedHoldersStayInNestedDesigns)
{
    FillPage page;
    const auto logo = picture(30, 20);
    page.pictures["Logo"] = logo;
    page.pictures["shot"] = picture(60, 40);
    const auto design = newDesign({4, 200, 200, 0});
    const auto nested = newDesign({4, 100, 100, 0});
    const auto top = add(design, u"holder", {4, 30, 30, 10, 10, 0}, holderShowing(u"shot"));
    const auto inner = add(nested, u"holder", {4, 30, 30, 10, 10, 0}, holderShowing(u"shot"));
    add(nested, u"logo", {4, 60, 30, 10, 10, 0}, labeled(u"Logo"));
    add(design, u"nested", {4, 100, 100, 100, 100, 0}, nested);
    // The identity is kept to show that a skipped holder is left alone completely, although the
    // page could have answered "shot".
    const QByteArray topId = identityOf(top);

    RenderComposition(as<IImage>(design).get(), &page, false, kFillSkipHolders);

    // Both the holder at the top and the one in the nested design must still be the objects that
    // were added, not copies that happen to be empty.
    EXPECT_EQ(entry(design, u"holder").get(), top.get());
    EXPECT_EQ(entry(nested, u"holder").get(), inner.get());
    EXPECT_FALSE(shown(top));
    EXPECT_FALSE(shown(inner));
    EXPECT_EQ(identityOf(top), topId);
    EXPECT_EQ(shown(entry(nested, u"logo")).get(), logo.get());
}

// Parts are filled bottom first, each container's before the next entry, and compositions that
// holes show, through further holes, have their parts filled too.
TEST_F(CompositionFill, PartsAreFilledInDesignOrderThroughHoles)
{
    FillPage page;
    // A different label for each place lets the list of requests show the order of the walk, since
    // none of them can be answered from an earlier one.
    for (const char *label : {"A", "B", "C", "D", "E"})
        page.pictures[label] = picture(10, 10);
    const auto design = newDesign({4, 200, 200, 0});
    add(design, u"a", {4, 20, 20, 10, 10, 0}, labeled(u"A"));
    const auto nested = newDesign({4, 100, 100, 0});
    add(nested, u"b", {4, 20, 20, 10, 10, 0}, labeled(u"B"));
    add(nested, u"c", {4, 40, 20, 10, 10, 0}, labeled(u"C"));
    add(design, u"nested", {4, 100, 100, 100, 100, 0}, nested);
    const auto shownDesign = newDesign({4, 50, 50, 0});
    add(shownDesign, u"d", {4, 20, 20, 10, 10, 0}, labeled(u"D"));
    // The inner hole shows the design and the outer hole shows the inner one, so label D can be
    // reached only by following two holes in a row.
    const auto inner = make<IHoleItem>(CLSID_HoleItem);
    ASSERT_EQ(inner->SetPicture(as<IImage>(shownDesign).get()), S_OK);
    const auto outer = make<IHoleItem>(CLSID_HoleItem);
    ASSERT_EQ(outer->SetPicture(as<IImage>(inner).get()), S_OK);
    add(design, u"hole", {4, 150, 150, 50, 50, 0}, outer);
    add(design, u"e", {4, 60, 20, 10, 10, 0}, labeled(u"E"));

    // Skipping holders keeps the holes themselves in place, as the last check shows, while the
    // designs they show are still walked.
    RenderComposition(as<IImage>(design).get(), &page, false, kFillSkipHolders);

    // "B" and "C" come before "D" and "E" because a nested design is finished before the next
    // entry, and "D" comes before "E" because the hole was added earlier.
    EXPECT_EQ(page.pictureRequests, (std::vector<std::string>{"A", "B", "C", "D", "E"}));
    EXPECT_EQ(shown(entry(shownDesign, u"d")).get(), page.pictures["D"].get());
    EXPECT_EQ(entry(design, u"hole").get(), as<IImage>(outer).get());
}

// A composition that two holes show is listed twice: its parts are filled at each listing, the
// second copy taking the first one's place, and the page is asked once.
TEST_F(CompositionFill, ACompositionTwoHolesShowIsFilled)
{
    FillPage page;
    page.pictures["A"] = picture(10, 10);
    page.texts["name"] = "Ada Lovelace";
    const auto shared = newDesign({4, 50, 50, 0});
    const auto logo = add(shared, u"logo", {4, 20, 20, 10, 10, 0}, labeled(u"A"));
    add(shared, u"text", {4, 25, 40, 40, 10, 0}, templateItem(u"Dear @name,"));
    const auto design = newDesign({4, 200, 200, 0});
    // Both holes get the same object, not two copies, so a fill through one is visible through the
    // other.
    for (const char16_t *name : {u"left", u"right"}) {
        const auto hole = make<IHoleItem>(CLSID_HoleItem);
        ASSERT_EQ(hole->SetPicture(as<IImage>(shared).get()), S_OK);
        add(design, name, {4, 50, 50, 50, 50, 0}, hole);
    }

    RenderComposition(as<IImage>(design).get(), &page, false, kFillSkipHolders);

    // The shared design is filled twice, but the second time "A" is answered from what the fill
    // already knows.
    EXPECT_EQ(page.pictureRequests, (std::vector<std::string>{"A"}));
    const ComPtr<IImage> filledLogo = entry(shared, u"logo");
    EXPECT_NE(filledLogo.get(), logo.get());
    EXPECT_EQ(shown(filledLogo).get(), page.pictures["A"].get());
    // The label first added stays empty: the fill worked on copies, and the shared design now
    // holds one of them.
    EXPECT_FALSE(shown(logo));
    EXPECT_EQ(textOf(as<IRichText>(entry(shared, u"text"))), "Dear Ada Lovelace,");
}

// A hole that shows a composition holding the hole again ends with E_UNEXPECTED before anything is
// filled.
TEST_F(CompositionFill, AHoleShowingItsOwnCompositionFails)
{
    FillPage page;
    page.pictures["A"] = picture(10, 10);
    const auto loop = newDesign({4, 100, 100, 0});
    const auto first = add(loop, u"a", {4, 20, 20, 10, 10, 0}, labeled(u"A"));
    const auto hole = make<IHoleItem>(CLSID_HoleItem);
    add(loop, u"hole", {4, 50, 50, 50, 50, 0}, hole);
    // The picture is set after the hole has joined the design, which closes the circle: the design
    // holds the hole and the hole holds the design.
    ASSERT_EQ(hole->SetPicture(as<IImage>(loop).get()), S_OK);

    try {
        RenderComposition(as<IImage>(loop).get(), &page, false, 0);
        ADD_FAILURE() << "the loop was followed without end";
    } catch (const _com_error &e) {
        EXPECT_EQ(e.Error(), E_UNEXPECTED);
    }
    // No request and an unreplaced first label show that the loop is found before filling starts.
    // Label "a" comes before the hole, so a fill that met the loop only on its way would already
    // have asked for "A".
    EXPECT_TRUE(page.pictureRequests.empty());
    EXPECT_EQ(entry(loop, u"a").get(), first.get());
    ASSERT_EQ(hole->SetPicture(nullptr), S_OK); // lets the design and the hole go
}

// A colour field names a text of the page, and a colour found in that text replaces one of the
// item's two colours. If none is found, both stay red and green.
TEST_F(CompositionFill, ColourFieldsReadStyleTexts)
{
    struct Case {
        const char16_t *property;
        const char16_t *field;
        const char *value;
        COLORREF colour1, colour2;
    };
    // COLORREF keeps red in the lowest byte, so "0 0 255" is 0xFF0000 here, which is blue.
    constexpr COLORREF red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
    // One slash before the C sets the first colour and two slashes the second. Plain numbers work
    // as well, while "/B" and an empty text hold no colour. The page knows "style", "obj:style"
    // and "style::". "obj::style" is not among them and still gives blue, but "style:" gives
    // nothing.
    const Case cases[] = {
        {u"color1field", u"style", "/C:0 0 255", blue, green},
        {u"color2field", u"style", "//C:0 0 255", red, blue},
        {u"color1field", u"obj:style", "/C:0 0 255", blue, green},
        {u"color1field", u"obj::style", "/C:0 0 255", blue, green},
        {u"color1field", u"style", "0 0 255", blue, green},
        {u"color1field", u"style", "/B", red, green},
        {u"color1field", u"unknown", "/C:0 0 255", red, green},
        {u"color1field", u"style:", "/C:0 0 255", red, green},
        {u"color1field", u"style::", "/C:0 0 255", blue, green},
        {u"color1field", u"style", "", red, green},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        FillPage page;
        page.texts["style"] = c.value;
        page.texts["obj:style"] = c.value;
        page.texts["style::"] = c.value;
        // The item is filled on its own, outside any design, so the changes appear on this very
        // object and its colours can be read from it afterwards.
        const auto fill = make<IFillItem>(CLSID_FillItem);
        ASSERT_EQ(fill->SetColors(red, green), S_OK);
        const Variant field(c.field);
        ASSERT_EQ(as<IImage>(fill)->SetProperty(c.property, &field), S_OK);
        const QByteArray before = identityOf(fill);

        RenderComposition(as<IImage>(fill).get(), &page, false, 0);

        COLORREF colour1 = 0, colour2 = 0;
        fill->GetColor1(&colour1);
        fill->GetColor2(&colour2);
        EXPECT_EQ(colour1, c.colour1);
        EXPECT_EQ(colour2, c.colour2);
        const bool changed = colour1 != red || colour2 != green;
        // Both colours go into the hash, four bytes each, even when only one of them changed. For
        // blue and green "0000ff00" and "00ff0000" follow the old identity.
        EXPECT_EQ(identityOf(fill),
                  changed ? pythonMd5(before + littleEndianHex(colour1) + littleEndianHex(colour2)) : before);
    }
}

// Fill items a design holds are replaced by filled copies: a copy whose colour field gives a colour
// has a new identity made from the original's, one whose field gives none keeps the original's.
TEST_F(CompositionFill, ColourItemsInADesignTakeNewIdentitiesOnlyWithANewColour)
{
    constexpr COLORREF red = 0x0000FF, green = 0x00FF00, blue = 0xFF0000;
    FillPage page;
    page.texts["style"] = "/C:0 0 255";
    page.texts["bold"] = "/B";
    const auto design = newDesign({4, 100, 100, 0});
    const auto colourItem = [&](const char16_t *field) {
        const auto fill = make<IFillItem>(CLSID_FillItem);
        EXPECT_EQ(fill->SetColors(red, green), S_OK);
        const Variant name(field);
        EXPECT_EQ(as<IImage>(fill)->SetProperty(u"color1field", &name), S_OK);
        return as<IImage>(fill);
    };
    // "bold" is a field the page answers, but with a style that has no colour, and "unknown" is
    // not answered at all. Both must leave the item red.
    const struct {
        const char16_t *name, *field;
        COLORREF colour1;
    } cases[] = {{u"blue", u"style", blue}, {u"bold", u"bold", red}, {u"unknown", u"unknown", red}};
    std::vector<QByteArray> before;
    for (const auto &c : cases)
        before.push_back(identityOf(add(design, c.name, {4, 50, 50, 10, 10, 0}, colourItem(c.field))));

    RenderComposition(as<IImage>(design).get(), &page, false, 0);

    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The entry is fetched again after the fill because the design now holds a copy. The
        // identity saved from the original is the starting point for the expected one.
        const auto filled = as<IFillItem>(entry(design, cases[i].name));
        COLORREF colour1 = 0, colour2 = 0;
        filled->GetColor1(&colour1);
        filled->GetColor2(&colour2);
        EXPECT_EQ(colour1, cases[i].colour1);
        EXPECT_EQ(colour2, green);
        EXPECT_EQ(identityOf(as<IImage>(filled)),
                  colour1 != red ? pythonMd5(before[i] + littleEndianHex(colour1) + littleEndianHex(green))
                                 : before[i]);
    }
}

// Both barcode kinds are covered: one whose data is nothing but a field, and one with fixed text
// around it, where the name has to end before the exclamation mark.
TEST_F(CompositionFill, BarcodeDataIsExpanded)
{
    FillPage page;
    page.texts["key"] = "K-1024";
    const auto design = newDesign({4, 100, 100, 0});
    const auto linear = make<IBarcodeItem>(CLSID_BarcodeItem);
    ASSERT_EQ(linear->SetData(u"@key"), S_OK);
    const auto square = make<IBarcode2DItem>(CLSID_Barcode2DItem);
    ASSERT_EQ(square->SetData(u"No. @key!"), S_OK);
    const QByteArray linearId = identityOf(add(design, u"linear", {4, 50, 20, 80, 20, 0}, linear));
    const QByteArray squareId = identityOf(add(design, u"square", {4, 50, 70, 30, 30, 0}, square));

    RenderComposition(as<IImage>(design).get(), &page, false, 0);

    Bstr data;
    as<IBarcodeItem>(entry(design, u"linear"))->GetData(data.put());
    EXPECT_EQ(data.toCString(), "K-1024");
    as<IBarcode2DItem>(entry(design, u"square"))->GetData(data.put());
    EXPECT_EQ(data.toCString(), "No. K-1024!");
    // The data is hashed as UTF-16 in memory order, two bytes a character and without a
    // terminator, so "K-1024" adds 12 bytes.
    const auto utf16 = [](const char16_t *text) {
        return QByteArray(reinterpret_cast<const char *>(text), int(2 * std::char_traits<char16_t>::length(text)))
            .toHex();
    };
    // The expanded data goes into the identity, not "@key", so two pages with different keys get
    // different identities from the same design.
    EXPECT_EQ(identityOf(entry(design, u"linear")), pythonMd5(linearId + utf16(u"K-1024")));
    EXPECT_EQ(identityOf(entry(design, u"square")), pythonMd5(squareId + utf16(u"No. K-1024!")));
}

// The text sits one design down. The nested design's entry must show the expanded text, while the
// item first added keeps its template for the next fill.
TEST_F(CompositionFill, TextItemsInNestedDesignsGetTheirFields)
{
    FillPage page;
    page.texts["name"] = "Ada Lovelace";
    const auto design = newDesign({4, 100, 100, 0});
    const auto nested = newDesign({4, 50, 50, 0});
    const auto text = add(nested, u"text", {4, 25, 25, 40, 10, 0}, templateItem(u"Dear @name,"));
    add(design, u"nested", {4, 50, 50, 50, 50, 0}, nested);

    RenderComposition(as<IImage>(design).get(), &page, false, 0);

    EXPECT_EQ(textOf(as<IRichText>(entry(nested, u"text"))), "Dear Ada Lovelace,");
    EXPECT_EQ(textOf(as<IRichText>(text)), "Dear @name,");
}

// A design that is the caller's own fresh copy is filled where it is: each part stays the object
// its container held, nested ones too, and ends with the text, picture and identity that a fill
// replacing parts by filled copies gives.
TEST_F(CompositionFill, AnOwnCopyIsFilledInPlaceAsCopiesWouldBe)
{
    FillPage page;
    page.texts["name"] = "Ada Lovelace";
    page.pictures["Logo"] = picture(30, 20);
    const auto design = newDesign({4, 100, 100, 0});
    const auto nested = newDesign({4, 50, 50, 0});
    add(nested, u"text", {4, 25, 25, 40, 10, 0}, templateItem(u"Dear @name,"));
    add(design, u"nested", {4, 50, 50, 50, 50, 0}, nested);
    add(design, u"title", {4, 50, 10, 80, 10, 0}, templateItem(u"@name"));
    add(design, u"logo", {4, 80, 80, 10, 10, 0}, labeled(u"Logo"));
    const auto copyOf = [&] {
        ComPtr<IImage> copy;
        EXPECT_EQ(as<IImage>(design)->Clone(copy.put()), S_OK);
        return as<IImageItems>(copy);
    };
    // Two clones of one design give both fills the same start, including equal identities, and
    // leave the design itself unfilled for the last comparison.
    const ComPtr<IImageItems> replaced = copyOf(), own = copyOf();
    // Each part: its container in a copy, and its name there.
    const auto partOf = [&](const ComPtr<IImageItems> &copy, int part) {
        static const char16_t *const names[] = {u"text", u"title", u"logo"};
        return entry(part == 0 ? as<IImageItems>(entry(copy, u"nested")) : copy, names[part]);
    };
    // The parts of the own copy are remembered before the fill, because only their pointers can
    // show later that no part was replaced.
    std::vector<ComPtr<IImage>> before;
    for (int part = 0; part < 3; ++part)
        before.push_back(partOf(own, part));

    RenderComposition(as<IImage>(replaced).get(), &page, false, 0);
    RenderComposition(as<IImage>(own).get(), &page, false, kFillOwnCopy);

    for (int part = 0; part < 3; ++part) {
        SCOPED_TRACE(part);
        const ComPtr<IImage> filled = partOf(own, part), copied = partOf(replaced, part);
        // The object is the same as before, yet its identity equals that of the filled copy in the
        // other clone. A fill in place must therefore derive identities from the same inputs.
        EXPECT_EQ(filled.get(), before[size_t(part)].get());
        EXPECT_EQ(identityOf(filled), identityOf(copied));
        if (part < 2)
            EXPECT_EQ(textOf(as<IRichText>(filled)), textOf(as<IRichText>(copied)));
        else
            EXPECT_EQ(shown(filled).get(), page.pictures["Logo"].get());
    }
    EXPECT_EQ(textOf(as<IRichText>(partOf(own, 0))), "Dear Ada Lovelace,");
    // The title's identity must also differ from the unfilled design's. Otherwise the comparison
    // above could pass with two fills that both left it unchanged.
    EXPECT_NE(identityOf(partOf(own, 1)), identityOf(entry(design, u"title")));
}

} // namespace
