// The order and order-item info sources over a real job file: the order, customer and gathered
// fields, the item fields and their fall-backs, dates, pictures by index and the repeat.
#include "document/document.h"
#include "render/infosources/orderinfosource.h"

#include "render/infosources/orderfields.h"
#include "render/infosources/orderiteminfosource.h"
#include "imaging/include/hvz/holders.h"
#include "render/composition/itemproperties.h"
#include "tests/render/infosources/ordertest.h"

#include <QProcess>

#include <clocale>
#include <set>

namespace {

using namespace ordertest;

// A job with a subject Ann Bell (home "Home S"), a family Bells (home "Home F"), a folder Room 1
// and an order for customer Smith whose items are for each of them, and one with no target.
class OrderInfoSource : public OrderSourceTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because everything below is written into its document.
        OrderSourceTest::SetUp();
        ann = subject("Ann", "Bell", folder("Home S"));
        bells = family("Bells", folder("Home F"));
        room = folder("Room 1");
        // The customer has no first name, and the full name keeps the space between the two parts:
        // "customer:name" is expected as " Smith" with a leading space.
        customer("C1", "", "Smith");
        const CString page = document->CreateCompositePage({CString(u"Class 5"), CString()}, CItemsSet(), {});
        COrder o = newOrder("O1", "C1");
        SYSTEMTIME time;
        time.wYear = 2019, time.wMonth = 3, time.wDay = 2, time.wHour = 14, time.wMinute = 5, time.wSecond = 9;
        // The order keeps its date as a double that counts days from 1899-12-30. This time becomes
        // about 43526.5869, where .5869 of a day is the 50709 seconds up to 14:05:09.
        SystemTimeToVariantTime(&time, &o.date);
        // The order's cost adds the charges: 10.0 and 2.5 give the "12.50" that the tests expect.
        o.charges.productsCost = 10.0;
        o.charges.postage = 2.5;
        // The order's own name differs from the customer's, so "name" giving "Jo Bell" shows that
        // it is read from the order and not from customer Smith.
        o.firstName = CString(u"Jo");
        o.lastName = CString(u"Bell");
        // The line break shows the two readings of an address: "address" turns it into a carriage
        // return, "addressline" into a comma and a space.
        o.address = CString(u"1 High St\nLeeds");
        COrderItem first =
            Item("i1", kSubject, document->GetItemKey(ann), "B", 3,
                 ("<composite>" + document->EnsureCompositePageKey(page).toUtf8() + "</composite>").c_str());
        // The same component stands here twice on purpose: an item's product codes keep repeats
        // and give "P1,P1", unlike the lists gathered over an order's items.
        first.components = {Component("P1"), Component("P1")};
        orderId = order(o, {first, Item("i2", kFamily, document->GetFamilyKey(bells), "A"),
                            Item("i3", kFolder, document->EnsureFolderKey(room), "B"), Item("i4", kNoTarget, {}, "Z")});
    }

    CString ann, bells, room, orderId;
};

TEST_F(OrderInfoSource, FieldsOfTheOrderItsCustomerAndItsItems)
{
    COrderInfoSource source(document.get(), orderId);
    COrderItemInfoSource first(document.get(), itemId("i1"), CString());
    COrderItemInfoSource family(document.get(), itemId("i2"), CString());
    COrderItemInfoSource room(document.get(), itemId("i3"), CString());
    COrderItemInfoSource untargeted(document.get(), itemId("i4"), CString());
    // A text as the third argument changes where the plain "name" comes from: this source gives
    // the order's "Jo Bell", while the same item without the text gives "Ann Bell". "shoot:name"
    // and "copies" still come from the target and the item.
    COrderItemInfoSource withText(document.get(), itemId("i1"), CString(u"x"));
    struct Case {
        // A reference to the base class lets order and item sources share one table.
        CInfoSource &source;
        const char *text;
        std::string expected;
    };
    const std::string annKey = u8(document->GetItemKey(ann)), bellsKey = u8(document->GetFamilyKey(bells)),
                      roomKey = u8(document->GetFolderKey(this->room));
    // A gathered list is sorted, but the keys are known only at run time. The set puts them into
    // the expected order.
    const std::set<std::string> shootKeys = {annKey, bellsKey, roomKey};
    // Gathered fields drop repeats and sort: the package codes B, A, B and Z become "A; B; Z", and
    // the copies 3, 1, 1 and 1 become "1; 3". The item for a folder adds a key to the shoot keys
    // but no name to the shoot names. "item:copies" is empty on the order source because no repeat
    // has been started, so there is no current item.
    const Case cases[] = {
        {source, "@order:cost|@COST|@key|@Order:Key", "12.50|12.50|O1|O1"},
        {source, "@customer:name|@customer:email|@customer:mobilephone", " Smith|s@example.org|555 0101"},
        {source, "@name|@customer:key|@source|@destination", "Jo Bell|C1|paper|preorder"},
        {source, "@address|@addressline", "1 High St\rLeeds|1 High St, Leeds"},
        {source, "@items:packagecode|@items:copies|@items:nothing", "A; B; Z|1; 3|"},
        {source, "@datetimez", "2019-03-02T14:05:09Z"},
        {source, "@items:shootname|@items:shootkey",
         "Ann Bell; Bells|" + *shootKeys.begin() + "; " + *std::next(shootKeys.begin()) + "; " + *shootKeys.rbegin()},
        {source, "@homefolders|@items:homefolder", "Home F; Home S|Home F; Home S"},
        {source, "@?key|@order:file|@file|@customer:password|@unknown:key", "||job file||"},
        {source, "@item:copies", ""},
        {first, "@copies|@description", "3|B: Pack B - Class 5 x3 - i1"},
        {family, "@description|@homefolder", "A: Pack A - i2|Home F"},
        {first, "@productcodes|@productdescriptions|@packagename", "P1,P1|Print P1,Print P1|Pack B"},
        {first, "@shoot:name|@shoot:key|@name|@folder", "Ann Bell|" + annKey + "|Ann Bell|Home S"},
        {first, "@order:cost|@order:file|@file|@order:key", "12.50|job file|job file|O1"},
        {withText, "@name|@shoot:name|@copies", "Jo Bell|Ann Bell|3"},
        {untargeted, "@shoot:name|@name|@homefolder", "|Jo Bell|"},
        {room, "@homefolder|@folder|@shoot:folder", "|Room 1|Room 1"},
    };
    // "order:file" depends on the source that is asked: the order's own source leaves it empty and
    // answers only the plain "file", while an item source hands the rest of the name to its order
    // and gets "job file".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(expand(c.source, c.text), c.expected);
    }
}

TEST_F(OrderInfoSource, AnUnansweredItemsNameIsAnsweredEmptyAndQuestionNamesAreNot)
{
    COrderInfoSource source(document.get(), orderId);
    const CString items(u"items"), order(u"order");
    // The old content must be overwritten: an items name without an answer still returns true, and
    // leaves an empty text instead of the stale one.
    Variant value(CString(u"stale"));
    EXPECT_TRUE(source.GetValue(&items, CString(u"nothing"), 0, &value, 0));
    EXPECT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(u8(value.toText()), "");
    EXPECT_EQ(ask(source, "file"), "job file");
    EXPECT_EQ(ask(source, "file", 0, &order), "(not found)");
    Variant key;
    // With the question flag, the source refuses a key that it answers otherwise. The caller sees
    // false, which "?key" in a text turns into nothing.
    EXPECT_FALSE(source.GetValue(nullptr, CString(u"key"), kFieldQuestion, &key, 0));
    // Text fields answer no picture request.
    EXPECT_EQ(ask(source, "key", 1), "(not found)");
    EXPECT_EQ(ask(source, "packagecode", 1, &items), "(not found)");
}

TEST_F(OrderInfoSource, ListsHaveNoRepeatsAndSortByCodeUnit)
{
    // Tickets (type 2) have no source of their own; their keys still count.
    constexpr LONG kTicket = 2;
    // The keys a, Z, a and the codes b, B, b each contain one repeat. By code unit, capitals come
    // before small letters, so the lists are "Z; a" and "B; b". Texts that differ only in case
    // both stay.
    const CString id =
        order(newOrder("O2"), {Item("j1", kTicket, CString(u"a"), "b"), Item("j2", kTicket, CString(u"Z"), "B"),
                               Item("j3", kTicket, CString(u"a"), "b")});
    COrderInfoSource source(document.get(), id);
    EXPECT_EQ(expand(source, "@shootkeys|@items:packagecode"), "Z; a|B; b");
    COrderInfoSource empty(document.get(), order(newOrder("O3"), {}));
    // Lists over an order without items are empty. The brackets and bars make any stray text or
    // separator visible.
    EXPECT_EQ(expand(empty, "[@shootkeys|@images|@backgrounds|@items:key]"), "[|||]");
}

TEST_F(OrderInfoSource, CostKeepsAPointUnderAGermanNumericLocale)
{
    // Under this locale the C library's number formatting writes a decimal comma. The test stops
    // if the locale is missing, since it would otherwise pass without having tried anything.
    ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) << "the de_DE.UTF-8 locale is not installed";
    COrderInfoSource source(document.get(), orderId);
    // The text is taken while the locale is in force but compared only after the reset, so the
    // outcome of the check has no effect on the locale.
    const std::string cost = expand(source, "@cost");
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(cost, "12.50");
}

// The date text of each OLE date as Python's datetime writes it from 1899-12-30.
std::string pythonDates(const QList<double> &dates)
{
    QStringList list;
    // Seventeen significant digits carry a double without loss, so Python works with exactly the
    // value stored in the order.
    for (double d : dates)
        list << QString::number(d, 'g', 17);
    // The script rounds to whole seconds, with half a second or more going up. Only the numbered
    // marker is replaced by arg(), so the percent codes of the date format reach Python unchanged.
    const QString script = QStringLiteral(R"(
from datetime import datetime, timedelta
out = []
for d in [%1]:
    t = datetime(1899, 12, 30) + timedelta(days=d)
    t = t.replace(microsecond=0) + timedelta(seconds=1 if t.microsecond >= 500000 else 0)
    out.append(t.strftime("%Y-%m-%dT%H:%M:%SZ"))
print("|".join(out), end="")
)")
                               .arg(list.join(','));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    python.waitForFinished(30000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // The script prints no newline at the end, so its output can be compared as it is.
    return python.readAllStandardOutput().toStdString();
}

TEST_F(OrderInfoSource, DateTimeZOfEachOrderMatchesPython)
{
    // The first value is the time used in the set-up. The others cover the start of the count (0.0
    // is 1899-12-30 at midnight), a half day, the last day of year 9999, and rounding:
    // 36526.999988 is 86398.96 seconds into 2000-01-01 and becomes 23:59:59, while the tail of
    // 100.0000001 is under a hundredth of a second and disappears.
    const QList<double> dates = {43526.586909722222, 0.0, 1.5, 36526.999988, 45658.25, 2958465.5, 100.0000001};
    std::string ours;
    int n = 0;
    for (double d : dates) {
        COrder o = newOrder(("D" + std::to_string(++n)).c_str());
        o.date = d;
        COrderInfoSource source(document.get(), order(o, {}));
        // The results are joined with the same bar as in the script, so all dates are compared in
        // one text.
        ours += (ours.empty() ? "" : "|") + expand(source, "@datetimez");
    }
    EXPECT_EQ(ours, pythonDates(dates));
}

TEST_F(OrderInfoSource, TheRepeatStepsThroughTheItemsAndStartsAgain)
{
    COrderInfoSource source(document.get(),
                            order(newOrder("R1"), {Item("r1", kNoTarget, {}, "A"), Item("r2", kNoTarget, {}, "B"),
                                                   Item("r3", kNoTarget, {}, "C")}));
    EXPECT_TRUE(source.IsMultiple());
    std::string seen;
    // Five steps over three items show the whole cycle: three calls return true with A, B and C,
    // the fourth returns false and leaves no current item, and the fifth begins again with A.
    for (int step = 0; step < 5; ++step) {
        const bool more = source.NextRecord();
        seen += (more ? "+" : "-") + expand(source, "@item:packagecode") + " ";
    }
    EXPECT_EQ(seen, "+A +B +C - +A ");
    // Ending the repeat also drops the current item, so its fields are empty again although the
    // last step had reached A.
    source.EndRecords();
    EXPECT_EQ(expand(source, "[@item:packagecode]"), "[]");
    // After a rewind the repeat starts at the first item.
    source.NextRecord();
    // Without the rewind, the next call would move on to B.
    source.Rewind();
    source.NextRecord();
    EXPECT_EQ(expand(source, "@ITEM:packagecode"), "A");
}

TEST_F(OrderInfoSource, AnEmptyOrderIdOrNoDocumentAnswersNothing)
{
    COrderInfoSource none(document.get(), CString());
    COrderInfoSource noDocument(nullptr, orderId);
    COrderItemInfoSource noItem(document.get(), CString(), CString());
    // "jobname" is a field that the document itself could answer. A source without an order, an
    // item or a document must not pass the question on that far.
    for (CInfoSource *source : std::initializer_list<CInfoSource *>{&none, &noDocument, &noItem})
        EXPECT_EQ(ask(*source, "jobname"), "(not found)");
    EXPECT_FALSE(none.NextRecord());
}

TEST(OrderFields, ContextIndexAndQualifiedNameReadings)
{
    struct Case {
        const char *text;
        int index;
    };
    // The text counts from one and the result from zero, so "#2" gives 1 and an empty text means
    // the first item. Spaces and one leading "#" are accepted. Text that is no number, or one too
    // large, gives -1. Zero and negative numbers are not clamped: "-3" becomes -4, so a caller has
    // to reject every negative index and not just -1.
    const Case cases[] = {{"", 0},   {"1", 0},    {"#1", 0}, {" 1 ", 0}, {"#2", 1},           {"x1", -1},
                          {"#", -1}, {"##1", -1}, {"0", -1}, {"-3", -4}, {"99999999999", -1}, {"# 2", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(infosource::ContextItemIndex(CString(c.text)), c.index);
    }
    struct Split {
        const char *name, *first, *second;
    };
    // Only the first two parts count: "a:b:c" loses its "c". Quotes keep a colon inside a part and
    // are themselves removed, so "x:y" in quotes stays whole.
    const Split splits[] = {{"name", "name", ""}, {"a:b", "a", "b"},         {"a:b:c", "a", "b"}, {":b", "", "b"},
                            {"a:", "a", ""},      {"\"x:y\":z", "x:y", "z"}, {"", "", ""}};
    for (const Split &s : splits) {
        SCOPED_TRACE(s.name);
        CString first, second;
        infosource::SplitQualifiedName(CString(s.name), first, second);
        EXPECT_EQ(u8(first), s.first);
        EXPECT_EQ(u8(second), s.second);
    }
}

} // namespace

namespace {

using namespace ordertest;

TEST_F(OrderInfoSource, ImagesAndBackgroundsOfTheOrderAndOfEachItem)
{
    const CString p1 = photo(1, "Red one"), p2 = photo(2, "Blue two");
    background(p1, "BG-SKY", "bk1");
    background(p2, "BG-WALL", "bk2");
    // Each entry holds a position, the key of the picture and the key of its background. The
    // answers give the picture's tag and the background's code instead, for example "BG-SKY" for
    // "bk1".
    const COrderComponentImages both = {{1, imageKey(p1), CString(u"bk1")}, {2, imageKey(p2), CString(u"bk2")}};
    const COrderComponentImages one = {{1, imageKey(p2), CString(u"bk2")}};
    COrderItem first = Item("k1", kSubject, document->GetItemKey(ann), "A"), second = Item("k2", kNoTarget, {}, "A");
    first.components = {Component("P1", both)};
    second.components = {Component("P2", one), Component("P3", one)};
    // "Blue two" appears in three components across both items, yet the order lists it once,
    // sorted before "Red one".
    COrderInfoSource source(document.get(), order(newOrder("O4"), {first, second}));
    EXPECT_EQ(expand(source, "@images|@backgrounds"), "Blue two; Red one|BG-SKY; BG-WALL");
    COrderItemInfoSource item(document.get(), itemId("k2"), CString());
    // The item source gathers over its own components only, and here too a picture shown by two of
    // them is named once.
    EXPECT_EQ(expand(item, "@images|@backgrounds"), "Blue two|BG-WALL");
}

// An order of one item for Ann whose component shows a picture larger than the prepared size.
class OrderPictures : public OrderInfoSource {
protected:
    void SetUp() override
    {
        // The order below needs the subject that the base fixture creates, so its set-up must run
        // first.
        OrderInfoSource::SetUp();
        picture = photo(5, "Large", kWidth, kHeight);
        background(picture, "BG", "bg");
        COrderItem item = Item("p1", kSubject, document->GetItemKey(ann), "A");
        item.components = {Component("P1", {{1, imageKey(picture), CString(u"bg")}})};
        pictureOrder = order(newOrder("P"), {item});
    }

    // The picture a request answers: its size, or "none" without an answer.
    static std::string answeredSize(const Variant &value)
    {
        // Three outcomes stay apart: "none" for no object at all, "empty holder" for an object
        // without a usable bitmap, and otherwise the size. A failed load therefore cannot pass for
        // a refused request.
        if (value.vt != VT_UNKNOWN)
            return "none";
        ComPtr<IImageHolder> holder;
        ComPtr<IUnknown>(value.punkVal).query(holder);
        IBitmapPtr held;
        if (!holder || FAILED(holder->GetImage(held.put())) || !held)
            return "empty holder";
        return sizeOf(held.get());
    }
    static std::string sizeOf(IBitmap *bitmap)
    {
        LONG width = 0, height = 0;
        bitmap->GetWidth(&width);
        bitmap->GetHeight(&height);
        return std::to_string(width) + "x" + std::to_string(height);
    }

    static constexpr int kWidth = 2400;
    static constexpr int kHeight = 1600;
    CString picture, pictureOrder;
};

TEST_F(OrderPictures, TheContextIndexNamesTheItemCountingFromOne)
{
    COrderInfoSource source(document.get(), pictureOrder);
    // The prepared size is asked from the document and not written as a number, so the expected
    // values follow whatever size the document prepares.
    const std::string prepared = sizeOf(document->GetImagePicture(picture, 2).get());
    struct Case {
        const char *index; // null: no "index"
        std::string expected;
    };
    // The order has one item, so only texts that mean index 0 get its picture. "#2" points past
    // the end, and "x1" and "0" give a negative index; these three get no answer instead of
    // falling back to the first item.
    const Case cases[] = {{nullptr, prepared}, {"1", prepared}, {"#1", prepared}, {" 1 ", prepared},
                          {"", prepared},      {"#2", "none"},  {"x1", "none"},   {"0", "none"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index ? c.index : "(no index)");
        ItemProperties properties;
        if (c.index)
            properties[CString(u"index")] = Variant(CString(c.index));
        EXPECT_EQ(answeredSize(GetFieldValue(source, nullptr, false, &properties)), c.expected);
    }
    // Without properties at all, as without "index".
    EXPECT_EQ(answeredSize(GetFieldValue(source, nullptr, false, nullptr)), prepared);
}

TEST_F(OrderPictures, FullResolutionOnRequestAndTheImageTypeAsAProperty)
{
    COrderItemInfoSource item(document.get(), itemId("p1"), CString());
    const std::string prepared = sizeOf(document->GetImagePicture(picture, 2).get());
    // If the prepared picture already had the full size, the two requests below could not be told
    // apart.
    ASSERT_NE(prepared, "2400x1600");
    Variant full, draft;
    // An empty name asks for the item's own picture. The pass-through flag gives it at full
    // resolution; without the flag the prepared size is returned.
    ASSERT_TRUE(item.GetValue(nullptr, CString(), kFieldPassThrough, &full, 1));
    ASSERT_TRUE(item.GetValue(nullptr, CString(), 0, &draft, 1));
    EXPECT_EQ(answeredSize(full), "2400x1600");
    EXPECT_EQ(answeredSize(draft), prepared);
    ComPtr<IImage> image;
    // The answered object offers the image interface besides the holder, and the picture's type
    // travels on it as a long integer property.
    ComPtr<IUnknown>(draft.punkVal).query(image);
    ASSERT_TRUE(image);
    Variant type;
    ASSERT_TRUE(SUCCEEDED(image->GetProperty(u"_Ostrel_IcmTransform", &type)));
    EXPECT_EQ(type.vt, VT_I4);
    EXPECT_EQ(type.lVal, document->GetImageType(picture));
    // A named picture request is the target's own business.
    EXPECT_EQ(ask(item, "nosuchgraphic", 1), "(not found)");
}

TEST_F(OrderPictures, AnItemWithoutImagesShowsItsSubjectsOwnPictureOrNothing)
{
    const CString own = photo(9, "Own", 40, 30);
    const CString amy = subject("Amy", "Low");
    const CString id = order(newOrder("Q"), {Item("q1", kSubject, document->GetItemKey(ann), "A"),
                                             Item("q2", kSubject, document->GetItemKey(amy), "A")});
    (void)id;
    // The picture is matched by its number 9, and only to Ann. Both items are without component
    // images, so the first falls back to this picture and the second, for Amy, has nothing to
    // show.
    document->MatchImageToItem(9, ann);
    Variant withOwn, without;
    // The source is a temporary that is gone before the size is read, so the answer has to stay
    // usable without it.
    EXPECT_TRUE(COrderItemInfoSource(document.get(), itemId("q1"), CString())
                    .GetValue(nullptr, CString(), kFieldPassThrough, &withOwn, 1));
    EXPECT_EQ(answeredSize(withOwn), "40x30");
    // A refused request leaves the variant without an object, which the next check reads as
    // "none".
    EXPECT_FALSE(
        COrderItemInfoSource(document.get(), itemId("q2"), CString()).GetValue(nullptr, CString(), 0, &without, 1));
    EXPECT_EQ(answeredSize(without), "none");
    (void)own;
}

} // namespace

namespace {

using namespace ordertest;

TEST_F(OrderInfoSource, TheDescriptionNamesTheCompositeOrElseTheGroupPageAndTheIdentification)
{
    const CString composite = document->CreateCompositePage({CString(u"Class 5"), CString()}, CItemsSet(), {});
    const CString group = document->CreateGroupPage(room, {CString(u"Team photo"), CString()}, CGroupVersions(),
                                                    CGroupCopies(), CGroupImages());
    // The qualifier names pages by key inside elements. The keys are asked through the Ensure
    // calls, so the pages have one before the texts are built.
    const std::string compositeTag = "<composite>" + u8(document->EnsureCompositePageKey(composite)) + "</composite>";
    const std::string groupTag = "<group>" + u8(document->EnsureGroupPageKey(group)) + "</group>";
    struct Case {
        const char *what;
        std::string qualifier;
        LONG copies;
        bool contact;
        const char *expected;
    };
    // A description is built from code, package, page title, copies and identification. The copies
    // appear only above one: two copies of the group page give "A: Pack A - Team photo x2 - d".
    // The composite wins even when the group element stands first, and an empty composite element
    // counts as absent.
    const Case cases[] = {
        {"plain, one copy", "", 1, false, "A: Pack A - d"},
        {"the group page", groupTag, 2, false, "A: Pack A - Team photo x2 - d"},
        {"the composite before the group", groupTag + compositeTag, 1, false, "A: Pack A - Class 5 - d"},
        {"an empty composite element", "<composite></composite>" + groupTag, 1, false, "A: Pack A - Team photo - d"},
        {"a contact without an identification", "", 1, true, "A: Pack A - d ()"},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        COrderItem item = Item("d", kNoTarget, {}, "A", c.copies, c.qualifier.c_str());
        // A phone number alone makes the contact count as present. With no identification to show,
        // the brackets stay empty, as in "d ()".
        item.contact.phone = c.contact ? CString(u"555") : CString();
        COrder o = newOrder(("DS" + std::to_string(++n)).c_str());
        COrderInfoSource orderSource(document.get(), order(o, {item}));
        EXPECT_EQ(expand(orderSource, "@items:description"), c.expected);
        // Every round gives its item the same key "d", so the order is removed before the next one
        // is written.
        document->DeleteOrder(o.key);
    }
}

} // namespace
