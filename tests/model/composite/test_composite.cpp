/*
 * Checks a composite's fingerprint, the stored forms it is written in and read from, and the
 * lookup of its versions by key and code. For the fingerprint one JSON description goes two ways:
 * compositeFromJson() builds the C++ object from it, a Python script works on the JSON itself, and
 * both must give the same text. The stored-form tests write to a memory archive that begins with a
 * schema word, read it back and compare fields or bytes. Generator supplies repeatable random
 * content for both groups, and fullComposite() adjusts such content so that it can survive a round
 * trip.
 */
#include "model/composite/composite.h"
#include "tests/foundation/archivetesting.h"
#include "tests/foundation/python.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <random>

namespace {

// Reads the schema word from the start of the buffer, wherever the archive's position is. The low
// byte comes first, so the bytes 00 07 are schema 0x0700.
WORD schemaOf(const ArchiveMemory &ar)
{
    return WORD(ar.GetData()[0] | ar.GetData()[1] << 8);
}

WORD writtenSchema(const CComposite &c)
{
    ArchiveMemory ar(4000);
    WriteComposite(ar, c);
    return schemaOf(ar);
}

// Writes and reads back, with two checks of its own: the reader must use up every byte, and the
// copy must write the same bytes again. A field that the writer leaves out altogether passes both,
// so tests still compare the fields they care about.
CComposite roundTrip(const CComposite &c)
{
    ArchiveMemory ar(4000);
    WriteComposite(ar, c);
    // Writing leaves the position at the end; without going back the reader would find nothing.
    ar.Seek(0, STREAM_SEEK_SET);
    CComposite read;
    ReadComposite(ar, read);
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());
    EXPECT_EQ(Written([&](Archive &a) { WriteComposite(a, read); }), Hex(ar)) << "written again differs";
    return read;
}

// ---- the composite as JSON: built from it on this side, fingerprinted from it by the python reference

CString text(const QJsonValue &v)
{
    // A missing or non-text JSON value becomes an empty string.
    return CString(v.toString());
}

// Keys absent from the JSON turn into empty texts, zeros and false instead of failing. The plain
// composite of the fingerprint test relies on this for the fields it leaves out, and a misspelt
// key would go unnoticed here for the same reason.
CCompositeVersion versionFromJson(const QJsonObject &o)
{
    CCompositeVersion v;
    v.Code = text(o["code"]);
    v.Description = text(o["description"]);
    v.ImagePose = text(o["imagePose"]);
    v.ImagePoseMain = text(o["imagePoseMain"]);
    v.ImageView = text(o["imageView"]);
    v.ImageViewMain = text(o["imageViewMain"]);
    v.ExcludeOnline = BYTE(o["excludeOnline"].toInt());
    const QJsonArray sort = o["sort"].toArray();
    for (int k = 0; k < 4; ++k) {
        const QJsonObject key = sort[k].toObject();
        v.Settings.Sort.keys[k] = {key["type"].toInt(), key["by"].toInt(), text(key["field"]),
                                   key["ascending"].toBool()};
    }
    v.Settings.UnmatchedWhat = o["unmatchedWhat"].toInt();
    v.Settings.UnmatchedGetCopy = BYTE(o["unmatchedGetCopy"].toInt());
    v.Designs.BoardPlace = o["boardPlace"].toInt();
    v.Designs.PageLayout = text(o["pageLayout"]);
    v.Designs.BlockLayout = text(o["blockLayout"]);
    v.Designs.MainBlockLayout = text(o["mainBlockLayout"]);
    v.Designs.BoardLayout = text(o["boardLayout"]);
    // Read as a double because the flags may include bit 31: 0x80000000 is 2147483648, which does
    // not fit an int, and toInt() would give 0.
    v.Designs.DesignFlags = DWORD(o["designFlags"].toDouble());
    v.Designs.PageResize = text(o["pageResize"]);
    v.Designs.PlaceHead = o["placeHead"].toDouble();
    v.LayoutFlags = WORD(o["layoutFlags"].toInt());
    v.OverlapX = o["overlapX"].toDouble();
    v.OverlapY = o["overlapY"].toDouble();
    const QJsonArray top = o["top"].toArray(), bottom = o["bottom"].toArray();
    // Each row is an array read by position: pose, view, group.
    v.TopRowImagePose = text(top[0]);
    v.TopRowImageView = text(top[1]);
    v.TopRowImageGroup = text(top[2]);
    v.BottomRowImagePose = text(bottom[0]);
    v.BottomRowImageView = text(bottom[1]);
    v.BottomRowImageGroup = text(bottom[2]);
    v.RandomizeSeed = o["randomizeSeed"].toInt();
    return v;
}

// Builds the object from the same JSON the Python script gets. Lists and sets are told apart by
// position alone, so their order here has to match the one the generator and the script use.
CComposite compositeFromJson(const QJsonObject &o)
{
    CComposite c;
    c.Key = text(o["key"]);
    c.Description = text(o["description"]);
    c.SubType = text(o["subType"]);
    c.Reserved = o["reserved"].toInt();
    const QJsonArray versions = o["versions"].toArray();
    // The first array element becomes First, which has no key; the others get their index as key,
    // so three versions give First, "1" and "2".
    c.Versions.First = versionFromJson(versions[0].toObject());
    std::vector<std::pair<CString, CCompositeVersion>> further;
    for (int i = 1; i < versions.size(); ++i)
        further.emplace_back(CString(QString::number(i)), versionFromJson(versions[i].toObject()));
    c.Versions.SetFurther(further);
    const QJsonArray lists = o["lists"].toArray();
    // The position in this array decides which list is filled: lists[0] goes to includedFolders,
    // lists[3] to excludedSubjects.
    std::vector<CString> *targets[] = {&c.Items.includedFolders, &c.Items.includedSubjects, &c.Items.excludedFolders,
                                       &c.Items.excludedSubjects};
    for (int l = 0; l < 4; ++l)
        for (const QJsonValue &id : lists[l].toArray())
            targets[l]->push_back(text(id));
    const QJsonArray sets = o["sets"].toArray();
    for (const QJsonValue &id : sets[0].toArray())
        c.Items.firstIds.insert(text(id));
    for (const QJsonValue &id : sets[1].toArray())
        c.Items.secondIds.insert(text(id));
    for (const QJsonValue &pair : o["labels"].toArray())
        c.Items.SetLabel(text(pair.toArray()[0]), text(pair.toArray()[1]));
    c.Items.flag = o["flag"].toBool();
    c.Items.number = WORD(o["number"].toInt());
    return c;
}

// Random composites over every field, texts with non-ASCII characters among them.
class Generator {
public:
    // The same seed gives the same composites only while the draws stay in the same order, so a
    // new field drawn in the middle changes all that follows. The standard does not fix the
    // algorithm of uniform_int_distribution, so values can also differ between standard libraries;
    // tests should not count on a particular one.
    explicit Generator(unsigned seed) : m_random(seed) {}

    QJsonObject composite()
    {
        QJsonObject o;
        o["key"] = word();
        o["description"] = word();
        o["subType"] = maybe(word());
        o["reserved"] = number(1000);
        QJsonArray versions;
        // The loop includes n, so there are one to four versions and never an empty array, which
        // leaves First something to be built from.
        for (int i = 0, n = number(3); i <= n; ++i)
            versions.append(version());
        o["versions"] = versions;
        QJsonArray lists, sets;
        for (int l = 0; l < 4; ++l)
            lists.append(ids());
        for (int s = 0; s < 2; ++s)
            sets.append(ids());
        o["lists"] = lists;
        o["sets"] = sets;
        QJsonArray labels;
        // Zero to four labels. An id can be drawn twice, so the same label may be set more than
        // once.
        for (int i = 0, n = number(4); i < n; ++i)
            labels.append(QJsonArray{id(), maybe(word())});
        o["labels"] = labels;
        o["flag"] = number(1) == 1;
        o["number"] = number(5);
        return o;
    }

private:
    // Both ends are included: number(1) is a coin toss and number(10) has eleven outcomes.
    int number(int max) { return std::uniform_int_distribution<int>(0, max)(m_random); }
    // Joins up to three pieces and can return an empty word. The index bound must be one less than
    // the number of pieces, so the 10 has to change with the list.
    QString word()
    {
        static const QString pieces[] = {"Class", "4B", "Zoë", "Ŝtefan", "日本", "x", "Pose 2", "a,b", "=", "/", "-"};
        QString w;
        for (int i = 0, n = number(3); i < n; ++i)
            w += pieces[number(10)];
        return w;
    }
    // Empties one text in three. The word has been drawn before this is called, so the random
    // sequence moves on alike whether it is kept or not.
    QString maybe(const QString &s) { return number(2) == 0 ? QString() : s; }
    // Digits, letters in both cases and a non-ASCII id are mixed, so the order of ids matters: as
    // text "10" comes before "9", as a number after it. The last id is 2^32, one more than 32 bits
    // can hold.
    QString id()
    {
        static const QString ids[] = {"1", "2", "9", "10", "123", "A", "b", "Folder7", "ü", "4294967296"};
        return ids[number(9)];
    }
    // Up to four ids in random order, repeats included.
    QJsonArray ids()
    {
        QJsonArray a;
        for (int i = 0, n = number(4); i < n; ++i)
            a.append(id());
        return a;
    }
    QJsonObject version()
    {
        QJsonObject v;
        for (const char *name : {"code", "description", "imagePose", "imagePoseMain", "imageView", "imageViewMain",
                                 "pageLayout", "blockLayout", "mainBlockLayout", "boardLayout", "pageResize"})
            v[name] = maybe(word());
        v["excludeOnline"] = number(1);
        QJsonArray sort;
        for (int k = 0; k < 4; ++k)
            sort.append(QJsonObject{{"type", number(3) == 3 ? 256 : number(2)},
                                    {"by", number(1)},
                                    {"field", maybe(word())},
                                    {"ascending", number(1) == 1}});
        v["sort"] = sort;
        // Ranges from -1 to 2, and boardPlace below from -2 to 2, so negative numbers reach both
        // implementations.
        v["unmatchedWhat"] = number(3) - 1;
        v["unmatchedGetCopy"] = number(1);
        v["boardPlace"] = number(4) - 2;
        // The low six bits at random and bit 31 half of the time. The sum is unsigned and stored
        // as a double, which holds it exactly.
        v["designFlags"] = double(number(63) | (number(1) ? 0x80000000u : 0));
        v["placeHead"] = number(3) * 0.25;
        v["layoutFlags"] = number(5) | (number(1) << 4) | (number(1) << 12) | (number(1) << 15);
        // Tenths have no exact binary form: with 3 drawn the result is about 5.6e-17 and not zero.
        // Both sides must therefore work from the full double and not from a rounded one.
        v["overlapX"] = number(8) * 0.1 - 0.3;
        // The minus applies to the integer before the multiplication, so a drawn 0 gives plain
        // zero and not negative zero.
        v["overlapY"] = -number(8) * 1.5e-3;
        v["top"] = QJsonArray{maybe(word()), maybe(word()), maybe(word())};
        // Half of the versions have an entirely empty bottom row; in the others the view stays
        // empty.
        v["bottom"] = number(1) ? QJsonArray{"", "", ""} : QJsonArray{maybe(word()), "", maybe(word())};
        v["randomizeSeed"] = number(99);
        return v;
    }

    std::mt19937 m_random;
};

// Sends all composites in one run of the script. Its answer is an array in the same order, and the
// caller matches the two by index.
QJsonArray pythonFingerprints(const QJsonArray &composites)
{
    QFile script(QStringLiteral(TEST_SOURCE_DIR "/composite/composite_fingerprint.py"));
    EXPECT_TRUE(script.open(QIODevice::ReadOnly));
    return RunPythonJson(QString::fromUtf8(script.readAll()), QJsonDocument(composites)).array();
}

TEST(CompositeFingerprint, EqualsTheIndependentReference)
{
    Generator generator(20261213);
    QJsonArray composites;
    composites.append(Generator(1).composite());
    for (int i = 0; i < 200; ++i)
        composites.append(generator.composite());
    // A new composite: one default version and nothing else.
    QJsonObject plain = Generator(7).composite();
    {
        CComposite c;
        // The sort keys are taken from a real default version, while the other defaults are
        // written out below. Changing such a default in the program, for instance layout flags of
        // 1, makes the comparison at the end of this block fail.
        const CCompositeVersion &v = c.Versions.First;
        QJsonObject version;
        for (const char *name : {"code", "description", "imagePose", "imagePoseMain", "imageView", "imageViewMain",
                                 "pageLayout", "blockLayout", "mainBlockLayout", "boardLayout", "pageResize"})
            version[name] = QString();
        QJsonArray sort;
        for (const CSortKey &key : v.Settings.Sort.keys)
            sort.append(
                QJsonObject{{"type", int(key.Type)}, {"by", int(key.By)}, {"field", ""}, {"ascending", key.Ascending}});
        version["sort"] = sort;
        version["unmatchedWhat"] = 1;
        version["unmatchedGetCopy"] = 0;
        version["boardPlace"] = 0;
        version["designFlags"] = 0;
        version["layoutFlags"] = 1;
        version["overlapX"] = 0;
        version["overlapY"] = 0;
        version["top"] = QJsonArray{"", "", ""};
        version["bottom"] = QJsonArray{"", "", ""};
        // Key, reserved, flag and number are left out because they do not count in the
        // fingerprint; the next test relies on the same rule.
        plain = QJsonObject{{"description", ""},
                            {"subType", ""},
                            {"versions", QJsonArray{version}},
                            {"lists", QJsonArray{QJsonArray(), QJsonArray(), QJsonArray(), QJsonArray()}},
                            {"sets", QJsonArray{QJsonArray(), QJsonArray()}},
                            {"labels", QJsonArray()}};
        // Makes sure the hand-written JSON really stands for a new composite before the reference
        // is asked about it.
        EXPECT_EQ(compositeFromJson(plain).Fingerprint(), c.Fingerprint());
    }
    composites.append(plain);

    const QJsonArray expected = pythonFingerprints(composites);
    // A short answer must stop the test here, or the loop would compare with missing elements.
    ASSERT_EQ(expected.size(), composites.size());
    for (int i = 0; i < composites.size(); ++i) {
        const CString ours = compositeFromJson(composites[i].toObject()).Fingerprint();
        EXPECT_EQ(ours.GetLength(), 22);
        EXPECT_EQ(ours.qstring(), expected[i].toString()) << "composite " << i;
    }
}

TEST(CompositeFingerprint, FieldsOutsideTheContentDoNotCount)
{
    const CComposite base = compositeFromJson(Generator(3).composite());
    const CString fingerprint = base.Fingerprint();
    // Every field changed on this copy up to the first comparison is outside the fingerprint. A
    // field that is later made part of it has to leave this list, and the Python reference has to
    // follow.
    CComposite other = base;
    other.Key = "another key";
    other.Reserved = 99;
    other.Items.flag = !other.Items.flag;
    other.Items.number = 77;
    other.Versions.First.ExcludeOnline = !other.Versions.First.ExcludeOnline;
    other.Versions.First.RandomizeSeed = 12345;
    other.Versions.First.Designs.PlaceHead = 9.5;
    other.Versions.First.Designs.RandomizeMaxY = 3;
    other.LegacyDetails.Set("F1", Variant(CString("value")));
    EXPECT_EQ(other.Fingerprint(), fingerprint);
    // Shows that the fingerprint does react to content. By is 0 or 1 in generated composites, so 1
    // - By always differs, and it counts even though the stored form does not keep it.
    other.Versions.First.Settings.Sort.keys[3].By = 1 - other.Versions.First.Settings.Sort.keys[3].By;
    EXPECT_NE(other.Fingerprint(), fingerprint);
}

// ---- stored forms

TEST(CompositeStoredForm, ADescriptionAloneIsTheFirstGenerationVersion1)
{
    CComposite c;
    c.Description = "Class 4B";
    ArchiveMemory ar(4000);
    WriteComposite(ar, c);
    // Puts the expected stream together by hand, using the writers of the parts. What is tested is
    // the schema word, the order of the parts and the two plain numbers near the end; the bytes
    // inside a part are not this test's matter.
    ArchiveMemory expected(4000);
    expected.WriteSchema(0x0100);
    expected.WriteString(CString("Class 4B"));
    WriteCompositeItems(expected, c.Items);
    WriteCompositeSettings(expected, c.Versions.First.Settings);
    WriteCompositeDesigns(expected, c.Versions.First.Designs);
    expected.WriteDword(LONG(0));
    expected.WriteWord(WORD(1));
    WriteDetailsValues(expected, c.LegacyDetails);
    EXPECT_EQ(Hex(ar), Hex(expected));
    EXPECT_EQ(roundTrip(c).Description, "Class 4B");
}

TEST(CompositeStoredForm, TheFirstGenerationVersionFollowsTheNewestFieldSet)
{
    // Each case sets one thing on an otherwise plain composite and names the schema word the
    // writer must choose. Words up to 0x0600 belong to the first generation, 0x0700 to the
    // versioned layout. A field that is new to the stored form needs a case here.
    const struct {
        const char *name;
        std::function<void(CComposite &)> set;
        WORD schema;
    } cases[] = {
        {"nothing", [](CComposite &) {}, 0x0100},
        {"key", [](CComposite &c) { c.Key = "K"; }, 0x0200},
        {"pose", [](CComposite &c) { c.Versions.First.ImagePose = "P"; }, 0x0300},
        {"group type", [](CComposite &c) { c.Versions.First.LayoutFlags |= CCompositeVersion::GroupType; }, 0x0400},
        {"overlaps alone", [](CComposite &c) { c.Versions.First.OverlapX = 2; }, 0x0100},
        {"main pose", [](CComposite &c) { c.Versions.First.ImagePoseMain = "M"; }, 0x0500},
        {"subtype", [](CComposite &c) { c.SubType = "S"; }, 0x0600},
        {"view", [](CComposite &c) { c.Versions.First.ImageView = "V"; }, 0x0800},
        {"main view", [](CComposite &c) { c.Versions.First.ImageViewMain = "V"; }, 0x0800},
        {"top row", [](CComposite &c) { c.Versions.First.TopRowImageGroup = "G"; }, 0x0900},
        {"both rows",
         [](CComposite &c) { c.Versions.First.TopRowImagePose = c.Versions.First.BottomRowImageView = "x"; }, 0x0900},
        {"further version",
         [](CComposite &c) {
             // The further version has only default values: its presence alone calls for the
             // versioned layout.
             c.Versions.SetFurther({{"k", CCompositeVersion()}});
         },
         0x0700},
        {"row in a further version",
         [](CComposite &c) {
             // The writer has to look for row fields in the further versions too; looking at First
             // alone would give 0x0700.
             CCompositeVersion v;
             v.BottomRowImagePose = "B";
             c.Versions.SetFurther({{"k", v}});
         },
         0x0900},
        // Fields the first generation has no place for keep the versioned layout.
        {"code", [](CComposite &c) { c.Versions.First.Code = "C"; }, 0x0700},
        {"version description", [](CComposite &c) { c.Versions.First.Description = "D"; }, 0x0700},
        {"exclude online", [](CComposite &c) { c.Versions.First.ExcludeOnline = 1; }, 0x0700},
    };
    for (const auto &c : cases) {
        CComposite composite;
        // The description is set in every case, which is harmless because it fits the lowest
        // version.
        composite.Description = "D";
        c.set(composite);
        EXPECT_EQ(writtenSchema(composite), c.schema) << c.name;
    }
}

TEST(CompositeStoredForm, Version6CarriesTheEarlierFieldsEmpty)
{
    CComposite c;
    // The subtype is the newest field set, so 0x0600 is written, and the fields of the versions
    // before it have to be in the stream as well, even when empty.
    c.SubType = "S";
    c.Versions.First.OverlapX = 1.5; // without the group type the overlaps still travel from 0x0400 on
    const CComposite read = roundTrip(c);
    EXPECT_EQ(read.SubType, "S");
    EXPECT_EQ(read.Versions.First.OverlapX, 1.5);
    EXPECT_TRUE(read.Key.IsEmpty());
    EXPECT_TRUE(read.Versions.First.ImagePoseMain.IsEmpty());
}

// Random content with the fields the stored-form tests look at set to known values, in a shape
// that can come back unchanged. RandomizeSeed keeps its random value: it is not stored, and
// neither expectSameVersion() nor the fingerprint looks at it.
CComposite fullComposite()
{
    CComposite c = compositeFromJson(Generator(11).composite());
    c.Key = "KEY";
    c.SubType = "Sub";
    c.Reserved = 42;
    CCompositeVersion &first = c.Versions.First;
    // A sort key's By, and the field and direction of a key without a type, are not stored.
    for (CSortKey &key : first.Settings.Sort.keys) {
        key.By = 0;
        // A default key in place of the typeless one is what the reader will produce, so the
        // comparison after a round trip can be exact.
        if (key.Type <= 0)
            key = CSortKey();
    }
    first.Code = "A";
    first.ImageView = "View";
    first.TopRowImagePose = "Top";
    first.ExcludeOnline = 1;
    first.LayoutFlags = 0x1013;
    first.OverlapX = 0.25;
    first.OverlapY = -0.5;
    first.Designs.DesignFlags = CCompositeDesigns::Randomize;
    first.Designs.PlaceHead = 0.1;
    first.Designs.RandomizeMaxY = 7;
    first.Designs.PageResize = "fit";
    first.Designs.PageLayout = "T1";
    first.Settings.UnmatchedWhat = 3;
    // Set after the loop, with a type above zero, so its field and direction are stored and get
    // tested.
    first.Settings.Sort.keys[1] = {2, 0, "Lastname", false};
    // A copy of all that was set above, so both versions carry full data. The code is in lower
    // case so that a search for "B" can show that case is ignored.
    CCompositeVersion second = first;
    second.Code = "b";
    second.BottomRowImageGroup = "G";
    // The second further version is left at its defaults, to show that an empty one is neither
    // dropped nor filled from its neighbour.
    c.Versions.SetFurther({{"x1", second}, {"x2", CCompositeVersion()}});
    c.Items.SetLabel("S1", "Teacher");
    c.Items.number = 3;
    return c;
}

// Uses EXPECT throughout, so one run reports every field that differs. Overlaps are compared
// exactly, not within a tolerance, as they must come back bit for bit. RandomizeSeed is left out
// because it is not stored.
void expectSameVersion(const CCompositeVersion &a, const CCompositeVersion &b)
{
    EXPECT_EQ(a.Code, b.Code);
    EXPECT_EQ(a.Description, b.Description);
    EXPECT_EQ(a.ImagePose, b.ImagePose);
    EXPECT_EQ(a.ImageView, b.ImageView);
    EXPECT_EQ(a.ImagePoseMain, b.ImagePoseMain);
    EXPECT_EQ(a.ImageViewMain, b.ImageViewMain);
    EXPECT_EQ(a.ExcludeOnline, b.ExcludeOnline);
    EXPECT_TRUE(a.Settings == b.Settings);
    EXPECT_TRUE(a.Designs == b.Designs);
    EXPECT_EQ(a.LayoutFlags, b.LayoutFlags);
    EXPECT_EQ(a.OverlapX, b.OverlapX);
    EXPECT_EQ(a.OverlapY, b.OverlapY);
    EXPECT_EQ(a.TopRowImagePose, b.TopRowImagePose);
    EXPECT_EQ(a.BottomRowImageGroup, b.BottomRowImageGroup);
}

TEST(CompositeStoredForm, TheVersionedLayoutRoundTripsEveryStoredField)
{
    const CComposite c = fullComposite();
    const CComposite read = roundTrip(c);
    EXPECT_EQ(read.Key, "KEY");
    EXPECT_EQ(read.Reserved, 42);
    EXPECT_EQ(read.Description, c.Description);
    EXPECT_EQ(read.SubType, "Sub");
    expectSameVersion(read.Versions.First, c.Versions.First);
    // The keys are indexed below, so a wrong count has to end the test.
    ASSERT_EQ(read.Versions.GetFurtherCount(), 2);
    // The versions read have new keys, so they are reached by position, while the original is
    // still found under "x1". This also checks that their order is kept.
    expectSameVersion(read.Versions.GetVersion(read.Versions.GetKeys()[0]), c.Versions.GetVersion("x1"));
    expectSameVersion(read.Versions.GetVersion(read.Versions.GetKeys()[1]), CCompositeVersion());
    EXPECT_EQ(read.Items.GetLabel("S1"), "Teacher");
    EXPECT_EQ(read.Items.number, 3);
    EXPECT_EQ(read.Items.includedSubjects, c.Items.includedSubjects);
    // Equal although the keys of the further versions differ, so those keys are not part of the
    // fingerprint.
    EXPECT_EQ(read.Fingerprint(), c.Fingerprint());
}

TEST(CompositeStoredForm, FurtherVersionsGetFreshKeysOnEachRead)
{
    const CComposite c = fullComposite();
    const CComposite once = roundTrip(c), twice = roundTrip(c);
    const std::vector<CString> &keys = once.Versions.GetKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].GetLength(), 8);
    // A key holds only for the object it was read into: two reads of the same content give
    // different ones. To find a version again after loading, go by its code as below.
    EXPECT_NE(keys[0], twice.Versions.GetKeys()[0]);
    EXPECT_EQ(once.Versions.FindKeyByCode("B"), keys[0]);
    EXPECT_EQ(twice.Versions.FindKeyByCode("b"), twice.Versions.GetKeys()[0]);
    EXPECT_TRUE(once.Versions.FindKeyByCode("A").IsEmpty()); // First is never searched
}

TEST(CompositeStoredForm, TheRandomizeSeedIsNotStored)
{
    CComposite c = fullComposite();
    c.Versions.First.RandomizeSeed = 17;
    // The seed comes back as 0, its default, and not as 17.
    EXPECT_EQ(roundTrip(c).Versions.First.RandomizeSeed, 0);
}

TEST(CompositeStoredForm, FirstGenerationCarriesTheLegacyDetailsAndTheFirstVersion)
{
    CComposite c;
    c.Key = "K";
    // A negative value shows that the sign survives.
    c.Reserved = -5;
    c.SubType = "S";
    c.Versions.First.ImagePose = "P";
    c.Versions.First.ImagePoseMain = "M";
    // Layout flags, overlap and board layout need no higher version than the subtype does, so the
    // word stays 0x0600 and the details set below travel along.
    c.Versions.First.LayoutFlags = 0x0012;
    c.Versions.First.OverlapY = 4;
    c.Versions.First.Designs.BoardLayout = "B";
    c.LegacyDetails.Set("F", Variant(LONG(5)));
    c.Items.excludedFolders = {"F1"};
    const CComposite read = roundTrip(c);
    EXPECT_EQ(writtenSchema(c), 0x0600);
    EXPECT_EQ(read.Key, "K");
    EXPECT_EQ(read.Reserved, -5);
    expectSameVersion(read.Versions.First, c.Versions.First);
    EXPECT_TRUE(read.LegacyDetails.Contains("F"));
    EXPECT_EQ(read.Items.excludedFolders, c.Items.excludedFolders);
}

TEST(CompositeStoredForm, ReadingTheFirstGenerationDropsFurtherVersions)
{
    CComposite stored;
    // A description alone is stored as 0x0100, which has no place for a subtype or key.
    stored.Description = "old";
    ArchiveMemory ar(4000);
    WriteComposite(ar, stored);
    ar.Seek(0, STREAM_SEEK_SET);
    // The target is filled beforehand: a reader that only sets what it finds in the stream would
    // leave the old subtype, key and further versions standing.
    CComposite read = fullComposite();
    ReadComposite(ar, read);
    EXPECT_EQ(read.Versions.GetFurtherCount(), 0);
    EXPECT_TRUE(read.SubType.IsEmpty());
    EXPECT_TRUE(read.Key.IsEmpty());
}

TEST(CompositeStoredForm, ReadingIntoAUsedCompositeGivesWhatANewOneGets)
{
    // The pose alone gives schema 0x0300 and the added code 0x0700, so both layouts are read into
    // a used object.
    CComposite firstGeneration;
    firstGeneration.Description = "D";
    firstGeneration.Versions.First.ImagePose = "P";
    CComposite versioned = firstGeneration;
    versioned.Versions.First.Code = "C";
    for (const CComposite &stored : {firstGeneration, versioned}) {
        SCOPED_TRACE(writtenSchema(stored));
        ArchiveMemory ar(4000);
        WriteComposite(ar, stored);
        CComposite fresh, used = fullComposite();
        used.LegacyDetails.Set("F", Variant(LONG(5)));
        for (CComposite *into : {&fresh, &used}) {
            // Both targets read the same archive, so it is rewound before each.
            ar.Seek(0, STREAM_SEEK_SET);
            ReadComposite(ar, *into);
        }
        expectSameVersion(used.Versions.First, fresh.Versions.First);
        EXPECT_EQ(used.Versions.GetFurtherCount(), fresh.Versions.GetFurtherCount());
        EXPECT_EQ(used.LegacyDetails.GetCount(), fresh.LegacyDetails.GetCount());
        // Also catches leftovers not compared above: a subtype still present, for instance, would
        // make the writer choose another schema.
        EXPECT_EQ(Written([&](Archive &a) { WriteComposite(a, used); }), Hex(ar));
    }
}

TEST(CompositeStoredForm, UnknownSchemaWordsFail)
{
    // Low byte first, these are 0x07FF, 0x0101, 0x0000, 0x0A00, 0xFF00 and 0x09FF. For a composite
    // the whole word must match, unlike the designs, which ignore the low byte.
    for (const char *hex : {"FF 07", "01 01", "00 00", "00 0A", "00 FF", "FF 09"}) {
        QByteArray bytes = Bytes(hex);
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        CComposite c;
        EXPECT_THROW(ReadComposite(ar, c), Archive::BadSchema) << hex;
    }
    // A known schema, 0x0700, with a single byte after it: running out of data must be reported as
    // the end of the file, not as a bad schema.
    QByteArray cut = Bytes("00 07 00");
    ArchiveMemory ar(cut.data(), ULONG(cut.size()));
    CComposite c;
    EXPECT_THROW(ReadComposite(ar, c), Archive::EndOfFile);
}

TEST(CompositeDesigns, TheVersionIsTheLowestThatHoldsEveryValueAndTheLowByteIsIgnored)
{
    struct Case {
        const char *what;
        std::function<void(CCompositeDesigns &)> set;
        const char *schema;
    };
    // The values themselves decide the version, not the flags that go with them: a place head of 5
    // without any flag still needs version 3, or it would be lost.
    const Case cases[] = {
        {"defaults", [](CCompositeDesigns &) {}, "00 01"},
        {"page resize", [](CCompositeDesigns &d) { d.PageResize = "r"; }, "00 02"},
        {"relative heights flag", [](CCompositeDesigns &d) { d.DesignFlags = CCompositeDesigns::RelativeHeights; },
         "00 03"},
        {"randomize flag", [](CCompositeDesigns &d) { d.DesignFlags = CCompositeDesigns::Randomize; }, "00 03"},
        {"place head without a flag", [](CCompositeDesigns &d) { d.PlaceHead = 5; }, "00 03"},
        {"place feet without a flag", [](CCompositeDesigns &d) { d.PlaceFeet = 0.5; }, "00 03"},
        {"randomize x without a flag", [](CCompositeDesigns &d) { d.RandomizeMaxX = 2; }, "00 03"},
        {"randomize y without a flag", [](CCompositeDesigns &d) { d.RandomizeMaxY = -1; }, "00 03"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CCompositeDesigns d;
        c.set(d);
        const std::string written = Written([&](Archive &ar) { WriteCompositeDesigns(ar, d); });
        // The first five characters are the two bytes of the schema word, as in "00 01".
        EXPECT_EQ(written.substr(0, 5), c.schema);
        QByteArray bytes = Bytes(written.c_str());
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        CCompositeDesigns read;
        ReadCompositeDesigns(ar, read);
        EXPECT_TRUE(read == d);
    }

    // Streams of every version the older writer made read and write back unchanged.
    for (const char *old : {"00 01 00 01 00 00 01 00 00 01 00 00 01 00 07 00 00 00 01 00 00 00",
                            "00 02 00 01 00 00 01 00 00 01 00 00 01 00 07 00 00 00 01 00 00 00 01 72",
                            "00 03 00 01 00 00 01 00 00 01 00 00 01 00 07 00 00 00 10 00 00 00 00 "
                            "00 00 00 00 00 00 F0 3F 00 00 00 00 00 00 00 00 "
                            "00 00 00 00 00 00 00 00 00 00 00 00 00 00 E0 3F"}) {
        SCOPED_TRACE(old);
        QByteArray bytes = Bytes(old);
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        CCompositeDesigns read;
        ReadCompositeDesigns(ar, read);
        // Reading must keep all that is needed to choose the same version again, or the bytes
        // would differ.
        EXPECT_EQ(Written([&](Archive &out) { WriteCompositeDesigns(out, read); }), old);
    }

    // The word is 0x0105. Its low byte 05 is ignored, so the rest is read as version 1.
    QByteArray bytes = Bytes("05 01 00 01 00 00 01 00 00 01 00 00 01 00 07 00 00 00 01 00 00 00");
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    CCompositeDesigns read;
    // Version 1 has no page resize, so the reader has to clear the value already there.
    read.PageResize = "old";
    ReadCompositeDesigns(ar, read);
    EXPECT_EQ(read.BoardPlace, 7);
    EXPECT_EQ(read.DesignFlags, 1u);
    EXPECT_TRUE(read.PageResize.IsEmpty());
    // 0x0400 is one above the highest known version, 0x0300; the high byte does count.
    QByteArray newer = Bytes("00 04");
    ArchiveMemory bad(newer.data(), ULONG(newer.size()));
    EXPECT_THROW(ReadCompositeDesigns(bad, read), Archive::BadSchema);
}

TEST(CompositeSettings, DefaultsSortByTheFirstKeyType)
{
    const CCompositeSettings s;
    EXPECT_EQ(s.Sort.keys[0].Type, 1);
    EXPECT_EQ(s.UnmatchedWhat, 1);
    EXPECT_EQ(s.UnmatchedGetCopy, 0);
    CCompositeSettings other;
    // One differing byte field is enough to make two settings unequal.
    other.UnmatchedGetCopy = 1;
    EXPECT_FALSE(s == other);
    // The settings have a schema word of their own, and 0x0200 is not a version they know.
    QByteArray bytes = Bytes("00 02");
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    EXPECT_THROW(ReadCompositeSettings(ar, other), Archive::BadSchema);
}

TEST(CompositeVersions, AnExactKeyWinsOverOneInOtherLetterCase)
{
    CCompositeVersions versions;
    CCompositeVersion upper, lower;
    upper.Code = "upper";
    lower.Code = "lower";
    // "V" comes first, so a lookup that took the first match without regard to case would return
    // "upper" for "v".
    versions.SetFurther({{"V", upper}, {"v", lower}});
    EXPECT_EQ(versions.GetVersion("v").Code, "lower");
    EXPECT_EQ(versions.GetVersion("V").Code, "upper");
}

TEST(CompositeVersions, KeysAndTheFirstVersion)
{
    CCompositeVersions versions;
    versions.First.Code = "first";
    CCompositeVersion a, b;
    a.Code = "Alpha";
    b.Code = "alpha";
    versions.SetFurther({{"k1", a}, {"k2", b}});
    // The empty key stands for First.
    EXPECT_EQ(versions.GetVersion("").Code, "first");
    EXPECT_EQ(versions.GetVersion("k2").Code, "alpha");
    EXPECT_EQ(versions.GetVersion("K2").Code, "alpha"); // keys are compared without regard to case
    // An unknown key gives a version with an empty code, not First, whose code is "first".
    EXPECT_EQ(versions.GetVersion("k3").Code, "");
    // Both codes match when case is ignored; the earlier entry wins.
    EXPECT_EQ(versions.FindKeyByCode("ALPHA"), "k1");
    // An empty result means not found. First's own code gives it too, which fits, since the empty
    // key leads to First.
    EXPECT_EQ(versions.FindKeyByCode(""), "");
    EXPECT_EQ(versions.FindKeyByCode("first"), "");

    // The copy has its own further versions: clearing the original leaves it with two. Clear()
    // itself keeps First.
    const CCompositeVersions copy = versions;
    versions.Clear();
    EXPECT_EQ(versions.GetFurtherCount(), 0);
    EXPECT_EQ(versions.First.Code, "first");
    EXPECT_EQ(copy.GetFurtherCount(), 2);
    // With the same key given twice, the later entry is the one found.
    versions.SetFurther({{"k", a}, {"k", b}});
    EXPECT_EQ(versions.GetVersion("k").Code, "alpha");
}

TEST(CompositeVersions, ACustomFirstVersionIsAnyChangeButTheSeed)
{
    CCompositeVersions versions;
    EXPECT_FALSE(versions.HasCustomFirstVersion());
    // The seed is not stored, so setting it does not make the first version a custom one.
    versions.First.RandomizeSeed = 5;
    EXPECT_FALSE(versions.HasCustomFirstVersion());
    // One change for each group of fields. Numbers must differ from the default to count: sort
    // type 0 and layout flags 2 do, as both defaults are 1.
    const std::function<void(CCompositeVersion &)> changes[] = {
        [](CCompositeVersion &v) { v.ImageViewMain = "x"; },
        [](CCompositeVersion &v) { v.Code = "x"; },
        [](CCompositeVersion &v) { v.ExcludeOnline = 1; },
        [](CCompositeVersion &v) { v.Settings.Sort.keys[0].Type = 0; },
        [](CCompositeVersion &v) { v.Designs.PlaceFeet = 1; },
        [](CCompositeVersion &v) { v.LayoutFlags = 2; },
        [](CCompositeVersion &v) { v.OverlapY = 1; },
        [](CCompositeVersion &v) { v.BottomRowImageView = "x"; },
    };
    for (size_t i = 0; i < std::size(changes); ++i) {
        // A new object for each change, so that each has to be noticed by itself.
        CCompositeVersions changed;
        changes[i](changed.First);
        EXPECT_TRUE(changed.HasCustomFirstVersion()) << i;
    }
}

} // namespace
