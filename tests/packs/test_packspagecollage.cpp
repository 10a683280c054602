// The collage page: members of a family in family order, the digest against Python's hashlib, the
// holders by running index, "main" and number drawn against ImageMagick's composition, the numbers
// in base 32, and a layout the job lacks reported as the page's problem.
#include "tests/packs/packpageitemtest.h"

#include "packs/layout/outputmark.h"
#include "packs/packpages/packpage.h"
#include "packs/layout/packspagecollage.h"
#include "packs/queues/queuedpages.h"

#include "document/subjects/objectsorting.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace {

using namespace packpagetest;

// Notes, for each picture a holder request answers, whether it carries the output mark.
class MarkProbe : public CPacksPageCollage {
public:
    using CPacksPageCollage::CPacksPageCollage;
    // The base class answers first and its result goes back unchanged, so the probe watches the
    // requests made while a page is composed without altering the picture.
    bool GetItemValue(const ItemProperties *properties, const CString *object, const CString &field, UINT32 flags,
                      VARIANT *value, int kind) override
    {
        const bool answered = CPacksPageCollage::GetItemValue(properties, object, field, flags, value, kind);
        // Kind 1 requests answered with an interface pointer are the ones noted. Refused requests
        // and answers of another kind or variant type leave no entry in marks.
        if (answered && kind == 1 && value->vt == VT_UNKNOWN) {
            ComPtr<IImage> picture;
            ComPtr<IUnknown>(value->punkVal).query(picture);
            Variant mark;
            // One entry is added per picture. An object without IImage, an absent property and a
            // value other than the short 1 are all noted as false, so a false entry does not tell
            // these cases apart.
            marks.push_back(picture && SUCCEEDED(picture->GetProperty(kOutputMarkProperty, &mark)) &&
                            mark.vt == VT_I2 && mark.iVal == 1);
        }
        return answered;
    }
    // In the order of the requests. It grows for as long as the probe lives, so a test that
    // compares modes needs a new probe for each of them.
    std::vector<bool> marks;
};

// Fixture with one family of three members in one room and four solid pictures: numbers 1 to 3
// belong to the members, 4 to the family itself. Each colour occurs once, so the colour found in a
// hole tells whose picture was put there.
class Collage : public PackPageTest {
protected:
    void SetUp() override
    {
        PackPageTest::SetUp();
        room = folder("Room 1");
        lee = family("Lee", room);
        // Member orders "2", "10" and "1": red, blue and lime; the family's own picture is yellow.
        const std::vector<std::tuple<const char *, const char *, int, const char *>> members = {
            {"Ann", "2", 1, "red"}, {"Bob", "10", 2, "blue"}, {"Cy", "1", 3, "lime"}};
        // Members are made in the order Ann, Bob, Cy, which become subjects[0] to subjects[2].
        // Sorted by their order numbers they are Cy (1), Ann (2), Bob (10), so the two sequences
        // differ and a test can tell which one a page used.
        for (const auto &[name, order, number, colour] : members) {
            const CString id = subject(name, "Lee", room);
            document->AddFamilyMember(lee, id);
            document->SetFamilyMemberOrder(lee, id, {CString(order), false});
            Picture(number, colour);
            document->MatchImageToItem(number, id);
            subjects.push_back(id);
        }
        Picture(4, "yellow");
        // Matched to the family and not to a member, so that "main" has a picture distinct from
        // those the running index reaches.
        document->MatchImageToFamily(4, lee);
    }

    // A collage entry of the family over its members in the order made; its key.
    CString CollageEntry(const char *layout, LONG number = 0)
    {
        CQueueEntry entry;
        entry.queueKey = document->GetQueueKeys().value(0);
        entry.kind = CQueueEntry::KindCollage;
        // Type 4 goes with a family key here, as type 1 goes with a folder key and type 2 with a
        // subject key elsewhere in these tests.
        entry.object = {4, lee};
        entry.objectsType = 2;
        // The members go in unsorted, so any family order seen later is the work of the page and
        // not of the entry.
        for (const CString &id : subjects)
            entry.objects.push_back(id);
        entry.layout = CString(layout);
        entry.number = number;
        entry.copies = 1;
        return document->AddQueueEntry(entry);
    }

    // The colour of the picture's centre as PIL reads it.
    std::string CentreOf(const ComPtr<IImage> &picture)
    {
        // Failures come back as the words "none" and "unread", which match no colour triple. The
        // caller's comparison then fails with a readable text instead of using a null pointer or
        // an empty list.
        if (!picture)
            return "none";
        const ComPtr<IBitmap> bitmap = RenderPageToDevice(document.get(), picture.get(), 30, 40);
        const QString file = dir.filePath("centre.png");
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used
        // in a function that returns a string.
        EXPECT_EQ(bitmap->SaveFile(file.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);
        // The middle of the 30 by 40 rendering, well away from edges where scaling could blend
        // colours.
        const std::vector<std::string> pixels = Probe(file, {{15, 20}});
        return pixels.empty() ? "unread" : pixels.front();
    }

    CString room, lee;
    std::vector<CString> subjects;
};

// Compared as text the orders would run "1", "10", "2" and give Cy, Bob, Ann. Compared as numbers
// they run 1, 2, 10 and give Cy, Ann, Bob, which is the list expected here.
TEST_F(Collage, FamilyMembersAreSortedByTheirOrderAsNumbers)
{
    MakeTemplate("L", kLayoutTemplate, {kInches, 4, 2, 0}, {HoleRecipe{}});
    CPacksPageCollage page(document.get(), CollageEntry("L"));
    EXPECT_EQ(page.GetObjects(), (IdList{subjects[2], subjects[0], subjects[1]}));
    // The three members' pictures. The family's own picture is not in this list; the digest test
    // takes it up as a separate field.
    EXPECT_EQ(page.GetImageIds().size(), 3u);
    EXPECT_EQ(page.GetPageTypes(), std::set<INT32>{1});
    EXPECT_EQ(page.GetOwnerID(), (CObjectID{4, lee}));
    EXPECT_TRUE(page.IsValid());
}

// Shell sort is not stable, so which of two equal keys comes first depends on the gap sequence and
// on when elements are swapped. Comparing the original positions, not just the keys, therefore
// pins the algorithm itself. The generator has a fixed seed, so the lists are the same in each
// run.
TEST_F(Collage, TheSortEqualsAPythonShellSortOnRandomLists)
{
    // Many equal keys, so that the order of equal elements shows the walk of the sort.
    QRandomGenerator random(129);
    // The gap starts at half the length and is halved, rounding down, until it is 0. A list of 1
    // gets no pass, 2 gets the gap 1, 7 gets 3 and 1, and 301 gets 150, 75, 37, 18, 9, 4, 2, 1.
    for (int count : {1, 2, 7, 64, 301}) {
        std::vector<std::pair<int, int>> items;
        QStringList keys;
        for (int i = 0; i < count; ++i) {
            items.push_back({random.bounded(6), i});
            keys << QString::number(items.back().first);
        }
        // The keys lie between 0 and 5, so the difference cannot overflow and its sign gives the
        // order.
        ShellSort(items, [](const std::pair<int, int> &a, const std::pair<int, int> &b) { return a.first - b.first; });
        QStringList order;
        for (const auto &item : items)
            order << QString::number(item.second);
        // The reference swaps only when the left key is strictly greater, so equal keys do not
        // pass each other within one comparison. Changing that to "not less" would give another
        // order of the positions.
        const QString script = "import sys\n"
                               "a = [(int(k), i) for i, k in enumerate(sys.argv[1].split(','))]\n"
                               "gap = len(a) // 2\n"
                               "while gap > 0:\n"
                               "    for i in range(gap, len(a)):\n"
                               "        j = i - gap\n"
                               "        while j >= 0 and a[j][0] > a[j + gap][0]:\n"
                               "            a[j], a[j + gap] = a[j + gap], a[j]\n"
                               "            j -= gap\n"
                               "    gap //= 2\n"
                               "print(','.join(str(i) for _, i in a))\n";
        const QByteArray expected = RunProgram("/usr/bin/python3", {"-c", script, keys.join(',')}).trimmed();
        EXPECT_EQ(order.join(',').toUtf8(), expected) << count;
    }
}

// Python builds the hashed bytes independently from the same field values. A change to the order,
// width or separators of the fields in the page's digest shows up here as a different MD5.
TEST_F(Collage, TheDigestEqualsPythonsHashlib)
{
    MakeTemplate("L", kLayoutTemplate, {kInches, 4, 2, 0}, {HoleRecipe{}});
    CPacksPageCollage page(document.get(), CollageEntry("L"));
    QJsonArray objects, images;
    // Taken from the page and not from the fixture's list, because the family order is part of the
    // hashed bytes.
    for (const CString &id : page.GetObjects())
        objects.append(id.qstring());
    for (const CString &id : page.GetImageIds())
        images.append(id.qstring());
    // The texts travel as JSON and Python encodes them as UTF-16 little-endian itself, so the
    // expected bytes do not come from the C++ string layout.
    const QJsonObject fields{{"folder", page.GetCommonFolder().qstring()},
                             {"object", lee.qstring()},
                             {"objectImage", document->GetFamilyImage(lee).qstring()},
                             {"objects", objects},
                             {"images", images}};
    // Numbers are packed as four bytes, little-endian: the count of three members becomes 03 00 00
    // 00. The prefix is hashed with its closing zero byte, and the elements of both lists end in a
    // comma, the last one included.
    const QString script = "import hashlib, json, struct, sys\n"
                           "f = json.loads(sys.argv[1])\n"
                           "t = lambda s: s.encode('utf-16-le')\n"
                           "i = lambda n: struct.pack('<I', n)\n"
                           "b = b'packpagecollage/\\0' + i(0) + b',' + i(0) + b',' + t(f['folder']) + b','\n"
                           "b += i(4) + t(f['object']) + i(2) + i(len(f['objects']))\n"
                           "b += b''.join(t(o) + b',' for o in f['objects'])\n"
                           "b += t(f['objectImage']) + i(len(f['images']))\n"
                           "b += b''.join(t(o) + b',' for o in f['images']) + i(0)\n"
                           "print(hashlib.md5(b).hexdigest())\n";
    const QByteArray expected =
        RunProgram("/usr/bin/python3",
                   {"-c", script, QString::fromUtf8(QJsonDocument(fields).toJson(QJsonDocument::Compact))})
            .trimmed();
    const PageDigest digest = page.GetDigest();
    // Both sides are lower-case hexadecimal, 32 digits for the 16 bytes of an MD5.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(digest.data()), int(digest.size())).toHex(), expected);
}

TEST_F(Collage, HoldersDrawnMatchImageMagicksComposition)
{
    // The same 2 to 1 proportion as the 4 by 2 inch template, at 100 pixels to the inch.
    constexpr int width = 400, height = 200;
    // One holder: its centre as a fraction of the page width, the properties it carries, and the
    // colour expected there. White stands for the bare page, as for index "9", which lies beyond
    // the three members.
    struct DrawnHole {
        double cx;
        std::vector<std::pair<const char16_t *, Variant>> properties;
        const char *colour;
    };
    // Two holes by running index take the first two members in family order (lime, red); "main"
    // the family's picture, "3" the third member.
    const std::vector<DrawnHole> holes = {{0.1, {}, "lime"},
                                          {0.3, {}, "red"},
                                          {0.5, {{u"index", Variant(CString(u"main"))}}, "yellow"},
                                          {0.7, {{u"index", Variant(CString(u"3"))}}, "blue"},
                                          {0.9, {{u"index", Variant(CString(u"9"))}}, "white"}};
    std::vector<HoleRecipe> recipes;
    for (const DrawnHole &h : holes) {
        HoleRecipe recipe;
        // Centre and size are fractions of the page. On 400 by 200 pixels a hole is 60 wide and 80
        // high.
        recipe.frame = {2, h.cx, 0.5, 0.15, 0.4, 0};
        recipe.properties = h.properties;
        recipes.push_back(recipe);
    }
    MakeTemplate("C", kLayoutTemplate, {kInches, 4, 2, 0}, recipes);
    CPacksPageCollage page(document.get(), CollageEntry("C"));
    const QString drawn = Draw(page, 1, width, height);
    ASSERT_FALSE(drawn.isEmpty());

    QStringList draw{"-size", QString("%1x%2").arg(width).arg(height), "xc:white"};
    std::vector<std::pair<int, int>> centres;
    for (const DrawnHole &h : holes) {
        // ImageMagick includes both corners of a rectangle, hence the 1 taken off right and
        // bottom. For the hole at 0.1 this gives columns 10 to 69 and rows 60 to 139, which is 60
        // by 80 pixels.
        const int left = qRound((h.cx - 0.075) * width), top = qRound(0.3 * height);
        const int right = qRound((h.cx + 0.075) * width) - 1, bottom = qRound(0.7 * height) - 1;
        draw << "-fill" << h.colour << "-draw"
             << QString("rectangle %1,%2 %3,%4").arg(left).arg(top).arg(right).arg(bottom);
        centres.push_back({int(h.cx * width), height / 2});
    }
    const QString expected = dir.filePath("expected.png");
    ASSERT_EQ(QProcess::execute("convert", draw << "PNG24:" + expected), 0);
    // The metric is printed as an absolute value followed by the normalised one in parentheses,
    // and the latter is what gets parsed.
    const QByteArray rmse = RunProgram("compare", {"-metric", "RMSE", drawn, expected, "null:"}, true);
    const int open = rmse.indexOf('('), close = rmse.indexOf(')');
    ASSERT_GT(close, open) << rmse.toStdString();
    // Leaves room for slight differences at the edges but not for a wrong hole: one hole covers 6
    // percent of the page, and red in place of white there already gives about 0.2.
    EXPECT_LT(rmse.mid(open + 1, close - open - 1).toDouble(), 0.01) << rmse.toStdString();
    const std::map<std::string, std::string> rgb = {{"red", "255 0 0"},
                                                    {"blue", "0 0 255"},
                                                    {"lime", "0 255 0"},
                                                    {"yellow", "255 255 0"},
                                                    {"white", "255 255 255"}};
    const std::vector<std::string> pixels = Probe(drawn, centres);
    // Fatal, because the loop below indexes pixels by hole.
    ASSERT_EQ(pixels.size(), holes.size());
    for (size_t i = 0; i < holes.size(); ++i)
        EXPECT_EQ(pixels[i], rgb.at(holes[i].colour)) << "hole " << i;
    // The picture of a mode is composed once.
    EXPECT_EQ(page.GetComposition(1).get(), page.GetComposition(1).get());
}

// No template is made in this test, so the name in the entry finds nothing. The constructor still
// succeeds, and the page carries the error text and answers with empty values, in contrast to a
// bad object type, which throws.
TEST_F(Collage, ALayoutTheJobLacksIsThePagesProblem)
{
    const CString key = CollageEntry("nowhere");
    CPacksPageCollage page(document.get(), key);
    EXPECT_FALSE(page.IsValid());
    EXPECT_EQ(page.GetErrorText(), CString(u"unknown layout page: nowhere"));
    EXPECT_FALSE(page.GetComposition(0));
    EXPECT_FALSE(page.GetComposition(2));
    EXPECT_EQ(page.GetPageSize().w, 0);
    EXPECT_TRUE(page.GetCutMarks().IsEmpty());
    // It ends no run over the queues.
    EXPECT_EQ(GetQueuedImages(*document, true).size(), 4u);
    // The general page made from the same key has to come to the same verdict as the collage page
    // itself.
    CPackPage proxy(document.get(), key, 0);
    EXPECT_FALSE(proxy.IsValid());
}

TEST_F(Collage, TextsAndPackFields)
{
    MakeTemplate("L", kLayoutTemplate, {kInches, 4, 2, 0}, {HoleRecipe{}});
    CPacksPageCollage page(document.get(), CollageEntry("L"));
    EXPECT_EQ(page.GetUniqueName(), CString(u"Collage"));
    EXPECT_EQ(page.GetDescription().Left(9), CString(u"Collage: "));
    EXPECT_EQ(page.GetProductCode(), CString(u"L"));
    Variant layout;
    ASSERT_TRUE(page.GetValue(nullptr, CString(u"PackLayout"), 0, &layout, 0));
    EXPECT_EQ(layout.vt, VT_BSTR);
    Variant design;
    // The field is answered, yet with a null BSTR, which by convention is an empty string. That
    // differs from a refusal, where GetValue returns false as for "#4" below.
    ASSERT_TRUE(page.GetValue(nullptr, CString(u"design"), 0, &design, 0));
    EXPECT_EQ(design.vt, VT_BSTR);
    EXPECT_EQ(design.bstrVal, nullptr);
    // "#n" answers from the n-th member in family order.
    const CString second(u"#2");
    Variant name;
    ASSERT_TRUE(page.GetValue(&second, CString(u"firstname"), 0, &name, 0));
    // Ann is second in family order; by order of creation it would have been Bob.
    EXPECT_EQ(CString(name.bstrVal), CString(u"Ann"));
    const CString outside(u"#4");
    // The family has three members, so the fourth place is refused.
    Variant none;
    EXPECT_FALSE(page.GetValue(&outside, CString(u"firstname"), 0, &none, 0));
}

TEST_F(Collage, TheCommonFolderOfThePictures)
{
    MakeTemplate("L", kLayoutTemplate, {kInches, 4, 2, 0}, {HoleRecipe{}});
    const CString hall = folder("Hall");
    const CString key = CollageEntry("L");
    const CString none;
    struct Case {
        std::vector<CString> folders; // of the members' pictures in family order
        CString common;
    };
    // A second real folder leaves no common one. A picture without a folder counts by its place:
    // as the first of the three it still leaves the room as the common folder, as the last it
    // leaves none.
    for (const Case &c : {Case{{room, room, room}, room}, Case{{room, hall, room}, none},
                          Case{{none, room, room}, room}, Case{{room, room, none}, none}}) {
        // This page serves to find the picture keys in family order. The folders are changed
        // through the document afterwards, and a second page is built so that the result rests on
        // the new folders.
        CPacksPageCollage before(document.get(), key);
        for (size_t i = 0; i < c.folders.size(); ++i)
            document->GetImplementation()->SetImageFolder(before.GetImageIds()[int(i)], c.folders[i]);
        CPacksPageCollage page(document.get(), key);
        EXPECT_EQ(page.GetCommonFolder(), c.common)
            << c.folders[0].toUtf8() << " " << c.folders[1].toUtf8() << " " << c.folders[2].toUtf8();
    }
}

// 1000 is 31 * 32 + 8. With the digits 0 to 9 followed by A to V, 31 is V, which gives "V8". The
// number 0 of the other tests adds no suffix to the name.
TEST_F(Collage, NumbersInBase32)
{
    MakeTemplate("L", kLayoutTemplate, {kInches, 4, 2, 0}, {HoleRecipe{}});
    CPacksPageCollage page(document.get(), CollageEntry("L", 1000));
    EXPECT_EQ(page.GetUniqueName(), CString(u"CollageV8"));
    EXPECT_EQ(page.GetObjectNumber(), CString(u"V8"));
    EXPECT_EQ(page.GetObjectTag(), CString(u"V8"));
}

TEST_F(Collage, FolderPoseHolesTakeTheFirstPoseWithAnImage)
{
    MakeTemplate("L", kLayoutTemplate, {kInches, 4, 2, 0}, {HoleRecipe{}});
    // The room's pictures: purple for pose "B", then teal, its default.
    const CString purple = Picture(5, "purple");
    Picture(6, "teal");
    // Purple is matched before teal, so the default expected further down is not the first picture
    // matched.
    for (int number : {5, 6})
        document->MatchImageToFolder(number, room);
    document->SetImagePose(purple, CString(u"B"));
    CQueueEntry entry;
    entry.queueKey = document->GetQueueKeys().value(0);
    entry.kind = CQueueEntry::KindCollage;
    // A folder as the object and no list of members: the pictures must come from the folder
    // itself.
    entry.object = {1, room};
    entry.layout = CString(u"L");
    CPacksPageCollage page(document.get(), document->AddQueueEntry(entry));
    struct Case {
        const char16_t *poses;
        const char *colour;
    };
    // Poses are separated by tabs and the spaces around them do not count. " B \tX" finds B at
    // once, "X\t B" passes over X, which has no picture, and "X\tY" finds neither and falls back
    // to the teal default.
    for (const Case &c : {Case{u" B \tX", "128 0 128"}, Case{u"X\t B", "128 0 128"}, Case{u"X\tY", "0 128 128"}}) {
        ItemProperties properties{{CString(u"fill"), Short(3)}, {CString(u"poses"), Variant(CString(c.poses))}};
        Variant value;
        ASSERT_TRUE(page.GetItemValue(&properties, nullptr, CString(), 0, &value, 1));
        ComPtr<IImage> picture;
        ComPtr<IUnknown>(value.punkVal).query(picture);
        EXPECT_EQ(CentreOf(picture), c.colour) << CString(c.poses).toUtf8();
    }
}

// Composing a page makes it ask itself for the holders' pictures, and the probe notes the mark on
// each of them. Modes 1 and 2 must yield marked pictures, mode 0 unmarked ones.
TEST_F(Collage, OnlyPicturesForOutputCarryTheMark)
{
    MakeTemplate("L", kLayoutTemplate, {kInches, 4, 2, 0}, {HoleRecipe{}});
    const CString key = CollageEntry("L");
    for (INT32 mode : {0, 1, 2}) {
        MarkProbe page(document.get(), key);
        ASSERT_TRUE(page.GetComposition(mode)) << mode;
        // Without this the loop below would pass on an empty list and prove nothing.
        ASSERT_FALSE(page.marks.empty()) << mode;
        for (bool marked : page.marks)
            EXPECT_EQ(marked, mode != 0) << mode;
    }
}

TEST_F(Collage, ObjectTypesOutsideTheTableFail)
{
    MakeTemplate("L", kLayoutTemplate, {kInches, 4, 2, 0}, {HoleRecipe{}});
    CQueueEntry entry;
    entry.queueKey = document->GetQueueKeys().value(0);
    entry.kind = CQueueEntry::KindCollage;
    entry.object = {3, CString(u"x")};
    entry.layout = CString(u"L");
    // Caught by hand so that the message can be compared as well as the type. Reaching ADD_FAILURE
    // means that construction went through.
    try {
        CPacksPageCollage page(document.get(), document->AddQueueEntry(entry));
        ADD_FAILURE();
    } catch (const std::invalid_argument &error) {
        EXPECT_STREQ(error.what(), "Invalid object type in CPacksPageCollage::idImage()");
    }
}

} // namespace
