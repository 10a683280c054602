// The pack pages of a subject, a family, a folder and an image side by side: their start values,
// pose holes, the family and folder differences, descriptions, digests against Python's hashlib,
// field lookups, and the recursion guard of nested templates on the subject and image pages.
#include "tests/packs/packpageitemtest.h"

#include "controls/options/options.h"
#include "packs/packpages/packpagefamily.h"
#include "packs/packpages/packpagefolder.h"
#include "packs/packpages/packpageimage.h"

#include <QImage>

#include <algorithm>

namespace {

using namespace packpagetest;

// Makes a page's picture requests callable one at a time on a state of the test's.
template <class Page> class Probed : public Page {
public:
    using Page::Page;

    // Gives null both when the page answers false and when the answer is not an object, so a test
    // that needs to tell these apart has to look at the state or at the page's noted ids.
    ComPtr<IImage> Ask(PageImageState &state, const ItemProperties &properties, const CString &name = CString(),
                       UINT32 flags = 0)
    {
        // The page works on the state that CurrentImage points to, so it is set just for this one
        // call. The "this->" is needed because Page is a template parameter, and its members are
        // not found by their bare names.
        this->CurrentImage = &state;
        Variant value;
        bool answered = false;
        try {
            answered = this->GetItemValue(&properties, nullptr, name, flags, &value, 1);
        } catch (...) {
            // The state belongs to the caller and may go before the page does, so the pointer is
            // cleared on the error path too. The error then goes on to the test that expects it.
            this->CurrentImage = nullptr;
            throw;
        }
        this->CurrentImage = nullptr;
        ComPtr<IImage> picture;
        if (answered && value.vt == VT_UNKNOWN)
            ComPtr<IUnknown>(value.punkVal).query(picture);
        return picture;
    }
    // Asks for a field as text, of the page itself when object is null. The two markers in angle
    // brackets keep "not answered" and "answered with another type" apart from an answer that is
    // an empty text.
    CString Text(const CString *object, const char *field)
    {
        Variant value;
        if (!this->GetValue(object, CString(field), 0, &value, 0))
            return CString(u"<none>");
        return value.vt == VT_BSTR ? CString(value.bstrVal) : CString(u"<not text>");
    }

    using Page::ImageID;
    using Page::ObjectIDs;
    using Page::Pose;
    using Page::View;
};

using ItemPage = Probed<CPackPageItem>;
using FamilyPage = Probed<CPackPageFamily>;
using FolderPage = Probed<CPackPageFolder>;
using ImagePage = Probed<CPackPageImage>;

// Builds a hole's properties from a list, so that a test can write them inside the call. A name
// given twice keeps its last value.
ItemProperties Holes(std::vector<std::pair<const char16_t *, Variant>> list)
{
    ItemProperties properties;
    for (auto &[name, value] : list)
        properties[CString(name)] = value;
    return properties;
}

// Sets up one small job for each test: a subject who is in both a folder and a family, with
// pictures on all three. Every picture has its own colour, so the colour a hole shows tells which
// object and which pose the page chose.
class PackPageKinds : public PackPageTest {
protected:
    void SetUp() override
    {
        PackPageTest::SetUp();
        room = folder("Room 1");
        ann = subject("Ann", "Lee", room);
        lee = family("Lee", room);
        document->AddFamilyMember(lee, ann);
        // Ann: red (no pose), blue (pose "B"), teal (pose "2"); the room: lime, purple (pose "B");
        // the family: yellow, orange (pose "2"). The last image matched is the default one.
        own = Picture(1, "red");
        posed = Picture(2, "blue");
        second = Picture(3, "teal");
        roomImage = Picture(4, "lime");
        roomPosed = Picture(5, "purple");
        familyImage = Picture(6, "yellow");
        familyPosed = Picture(7, "orange");
        // The numbers are those given to Picture. Number 1 comes last and makes red Ann's default,
        // just as 4 makes lime the room's and 6 makes yellow the family's.
        for (int number : {2, 3, 1})
            document->MatchImageToItem(number, ann);
        for (int number : {5, 4})
            document->MatchImageToFolder(number, room);
        for (int number : {7, 6})
            document->MatchImageToFamily(number, lee);
        // Ann has both poses, the room only "B" and the family only "2". A pose asked of the wrong
        // object therefore finds nothing or gives another colour, and the cases about a missing
        // pose rely on these gaps.
        for (const auto &[image, pose] :
             {std::pair{posed, u"B"}, {second, u"2"}, {roomPosed, u"B"}, {familyPosed, u"2"}})
            document->SetImagePose(image, CString(pose));
        // The entries in these tests all use this layout. Most tests hand the hole's properties
        // straight to Ask, so a single plain hole is enough.
        MakeTemplate("L", kLayoutTemplate, {kInches, 4, 2, 0}, {HoleRecipe{}});
    }

    // The colour name of the picture's centre ("none" for no picture).
    std::string ColourOf(const ComPtr<IImage> &picture)
    {
        if (!picture)
            return "none";
        // Draws the picture at 30 x 30, saves it and reads the middle pixel back through Qt. What
        // counts is what the picture really draws, not which image id it was made from.
        const ComPtr<IBitmap> bitmap = RenderPageToDevice(document.get(), picture.get(), 30, 30);
        const QString file = dir.filePath("probe.png");
        EXPECT_EQ(bitmap->SaveFile(file.toStdU16String().c_str(), BITMAP_FILE_PNG, 24, 0), S_OK);
        const QImage image(file);
        const QColor pixel = image.pixelColor(image.width() / 2, image.height() / 2);
        // These are the CSS values of the colour names, where "lime" is the full green (0, 255,
        // 0). Both qRgb and QColor::rgb give an opaque alpha, so the keys match exactly. Any other
        // colour is returned as its hex name and so shows up in the failure message.
        static const std::map<QRgb, std::string> names = {
            {qRgb(255, 0, 0), "red"},      {qRgb(0, 0, 255), "blue"},     {qRgb(0, 128, 128), "teal"},
            {qRgb(0, 255, 0), "lime"},     {qRgb(128, 0, 128), "purple"}, {qRgb(255, 255, 0), "yellow"},
            {qRgb(255, 165, 0), "orange"}, {qRgb(255, 255, 255), "white"}};
        const auto found = names.find(pixel.rgb());
        return found == names.end() ? pixel.name().toStdString() : found->second;
    }

    // The colours of the images the page noted as accessed, sorted ("''" for the empty id).
    std::vector<std::string> Accessed(CPage &page)
    {
        std::vector<std::string> ids;
        // The count comes first because operator[] would add an entry for an unknown id. Unknown
        // ids stay in quotes and cannot be taken for a colour.
        for (const CString &id : page.GetInfoSourceImages())
            ids.push_back(colours.count(id) ? colours[id] : "'" + id.toUtf8() + "'");
        // Lets the tests list the colours without depending on the order in which the page reached
        // the images.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    CString room, ann, lee, own, posed, second, roomImage, roomPosed, familyImage, familyPosed;
};

TEST_F(PackPageKinds, StartValuesOfTheFamilyFolderAndImagePages)
{
    // The number in an object id gives its kind: 1 is a folder, 2 a subject, 4 a family and 6 an
    // image. Further down, 7 is a customer who owns an entry.
    FamilyPage family(document.get(), Entry({4, lee}, "L"), 0);
    EXPECT_EQ(family.ImageID, familyImage);
    EXPECT_EQ(family.GetObjectID(), CObjectID(4, lee));
    FolderPage folderPage(document.get(), Entry({1, room}, "L"), 0);
    EXPECT_EQ(folderPage.ImageID, roomImage);
    EXPECT_EQ(folderPage.GetOwnerID(), CObjectID(1, room));
    // The image page keeps its own image even though the entry has a pose, unlike the family page
    // below, which starts with an empty id.
    ImagePage image(document.get(), Entry({6, posed}, "L", "", "B"), 0);
    EXPECT_EQ(image.ImageID, posed);
    EXPECT_EQ(image.GetObjectID(), CObjectID(6, posed));
    // With a pose and no image the family and folder pages start without one, noted all the same.
    FamilyPage posedFamily(document.get(), Entry({4, lee}, "L", "", "2"), 0);
    EXPECT_EQ(posedFamily.ImageID, CString());
    EXPECT_EQ(Accessed(posedFamily), std::vector<std::string>{"''"});
    // The entry's owner when it has one.
    CQueueEntry owned = document->GetQueueEntry(Entry({1, room}, "L"));
    // The entry is fetched, changed and added again, and the page is made from the key that
    // AddQueueEntry returns. With no owner set, the folder page above gave the folder itself.
    owned.owner = {7, CString(u"c1")};
    EXPECT_EQ(CObjectID(7, u"c1"), FolderPage(document.get(), document->AddQueueEntry(owned), 0).GetOwnerID());
}

struct PoseCase {
    const char *name;
    int page; // 2 subject, 4 family, 1 folder
    std::vector<std::pair<const char16_t *, Variant>> hole;
    const char *colour;
};

TEST_F(PackPageKinds, PoseHolesOfEachPage)
{
    // Fill 1 asks for the page's own object, 3 for the folder and 4 for the family. The folder
    // page has no family to turn to, so its fill 4 is answered from the folder.
    const Variant fill1 = Short(1), fill3 = Short(3), fill4 = Short(4);
    // Poses are separated by tabs and tried in turn: in "Z", "2", "B" the first is unknown and the
    // second is Ann's teal, so "B" is never used. When nothing matches, the hole stays without a
    // picture, except for fill 3 on the family page, which falls back to the folder's default
    // image.
    const std::vector<PoseCase> cases = {
        {"subject: first known pose in list order",
         2,
         {{u"fill", fill1}, {u"poses", Variant(CString(u"Z\t2\tB"))}},
         "teal"},
        {"subject: * gives ImageID", 2, {{u"fill", fill1}, {u"poses", Variant(CString(u"*"))}}, "red"},
        {"subject: fill 3 by the folder's pose", 2, {{u"fill", fill3}, {u"poses", Variant(CString(u"B"))}}, "purple"},
        {"subject: fill 3, the folder lacks the pose",
         2,
         {{u"fill", fill3}, {u"poses", Variant(CString(u"2"))}},
         "none"},
        {"subject: fill 4 by the family's pose", 2, {{u"fill", fill4}, {u"poses", Variant(CString(u"2"))}}, "orange"},
        {"family: fill 3, unmatched poses give the folder's image",
         4,
         {{u"fill", fill3}, {u"poses", Variant(CString(u"Z"))}},
         "lime"},
        {"family: fill 4 by pose", 4, {{u"fill", fill4}, {u"poses", Variant(CString(u"2"))}}, "orange"},
        {"family: fill 4, unmatched poses", 4, {{u"fill", fill4}, {u"poses", Variant(CString(u"Z"))}}, "none"},
        {"family: fill 4 without poses", 4, {{u"fill", fill4}}, "yellow"},
        {"family: fill 1 by the family's pose", 4, {{u"fill", fill1}, {u"poses", Variant(CString(u"2"))}}, "orange"},
        {"folder: *", 1, {{u"fill", fill1}, {u"poses", Variant(CString(u"*"))}}, "lime"},
        {"folder: fill 3 by pose", 1, {{u"fill", fill3}, {u"poses", Variant(CString(u"B"))}}, "purple"},
        {"folder: fill 3 without poses", 1, {{u"fill", fill3}}, "lime"},
        {"folder: fill 4 is a holder", 1, {{u"fill", fill4}, {u"poses", Variant(CString(u"B"))}}, "purple"},
    };
    for (const PoseCase &c : cases) {
        std::unique_ptr<CPackPage_> page;
        // Declared outside the branches because each page is destroyed at the end of its branch.
        // The picture is drawn after that, so it must not depend on its page still being there.
        ComPtr<IImage> picture;
        // Fresh for each case, since a state keeps the holder pictures made in it and could hand
        // them to a later request.
        PageImageState state;
        const ItemProperties hole = Holes(c.hole);
        if (c.page == 2) {
            auto item = std::make_unique<ItemPage>(document.get(), Entry({2, ann}, "L"), 0);
            picture = item->Ask(state, hole);
        } else if (c.page == 4) {
            auto family = std::make_unique<FamilyPage>(document.get(), Entry({4, lee}, "L"), 0);
            picture = family->Ask(state, hole);
        } else {
            auto folderPage = std::make_unique<FolderPage>(document.get(), Entry({1, room}, "L"), 0);
            picture = folderPage->Ask(state, hole);
        }
        EXPECT_EQ(ColourOf(picture), c.colour) << c.name;
    }
}

TEST_F(PackPageKinds, PoseAnswersAreNotedOnceAndTheFoldersStarIsNot)
{
    ItemPage item(document.get(), Entry({2, ann}, "L"), 0);
    PageImageState state;
    state.idsOnly = true; // the poses are still looked at, nothing is drawn
    // Red was noted when the page started. "B" is found first and adds blue, and the search ends
    // there, so teal for "2" is not noted.
    EXPECT_FALSE(item.Ask(state, Holes({{u"fill", Short(1)}, {u"poses", Variant(CString(u"B\t2"))}})));
    // The extra brackets keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(Accessed(item), (std::vector<std::string>{"blue", "red"}));
    // Made with a pose and no image, this page starts with the empty id. The star stands for that
    // same image and adds nothing to the list.
    FolderPage folderPage(document.get(), Entry({1, room}, "L", "", "B"), 0);
    EXPECT_FALSE(folderPage.Ask(state, Holes({{u"fill", Short(1)}, {u"poses", Variant(CString(u"*"))}})));
    EXPECT_EQ(Accessed(folderPage), std::vector<std::string>{"''"});
}

TEST_F(PackPageKinds, ThePlateRuleOfFamilyAndFolderPages)
{
    // A plate whose one plain hole shows the holder: the family page shows it in a hole with a
    // known view, even with fill 2 and an "item" of its own.
    MakeTemplate("P", kPlateTemplate, {kInches, 3, 4, 0}, {HoleRecipe{}});
    // Has no holes, because only its key matters: ObjectIDs then shows whether "Other" or "P" was
    // rendered.
    MakeTemplate("Other", kPlateTemplate, {kInches, 3, 4, 0}, {});
    document->AddImageViewSet(CString(u"Close"));
    // Fill 2 together with an "item" normally renders the template named there, as the subject
    // page does at the end. The page's own plate "P" can win only through the rule being tested.
    const ItemProperties hole =
        Holes({{u"fill", Short(2)}, {u"item", Variant(CString(u"Other"))}, {u"views", Variant(CString(u"Close"))}});
    FamilyPage family(document.get(), Entry({4, lee}, "L", "P"), 0);
    PageImageState state;
    ASSERT_TRUE(family.Ask(state, hole));
    EXPECT_EQ(family.ObjectIDs, std::set<CString>{u"P"});
    FolderPage folderPage(document.get(), Entry({1, room}, "L", "P"), 0);
    // Each page gets its own state, since a template already rendered in a state is kept there and
    // would be handed out again without being rendered.
    PageImageState folderState;
    ASSERT_TRUE(folderPage.Ask(folderState, hole));
    EXPECT_EQ(folderPage.ObjectIDs, std::set<CString>{u"P"});
    // The subject page renders its "item".
    ItemPage item(document.get(), Entry({2, ann}, "L", "P"), 0);
    PageImageState itemState;
    ASSERT_TRUE(item.Ask(itemState, hole));
    EXPECT_EQ(item.ObjectIDs, std::set<CString>{u"Other"});
}

TEST_F(PackPageKinds, Descriptions)
{
    MakeTemplate("P", kPlateTemplate, {kInches, 3, 4, 0}, {});
    // The descriptions are read from the catalogue, so the test fixes only how the parts are
    // joined: a colon after the object's name, and a slash before the plate when there is one.
    const CString layout = document->GetPacks().GetEntry({-1, CString(u"L")}).description;
    const CString plate = document->GetPacks().GetPlate({-1, CString(u"P")}).description;
    EXPECT_EQ(CPackPageItem(document.get(), Entry({2, ann}, "L"), 0).GetDescription(),
              document->GetItemDisplayName(ann) + u": " + layout);
    EXPECT_EQ(CPackPageItem(document.get(), Entry({2, ann}, "L", "P"), 0).GetDescription(),
              document->GetItemDisplayName(ann) + u": " + layout + u" / " + plate);
    EXPECT_EQ(CPackPageFamily(document.get(), Entry({4, lee}, "L"), 0).GetDescription(),
              document->GetFamilyDisplayName(lee) + u": " + layout);
    EXPECT_EQ(CPackPageFolder(document.get(), Entry({1, room}, "L"), 0).GetDescription(),
              CString(u"Room 1: ") + layout);
    // An image without a display name is its number.
    ASSERT_EQ(document->GetImageLabel(posed), document->GetBlankImageLabel());
    // The number is followed by a space and no colon, unlike the names above.
    EXPECT_EQ(CPackPageImage(document.get(), Entry({6, posed}, "L"), 0).GetDescription(), CString(u"#2 ") + layout);
}

TEST_F(PackPageKinds, DigestsEqualPythonsHashlib)
{
    // This entry has a pose as well as an explicit image. The script feeds the image and leaves
    // the pose out, which the comparison at the end of the test relies on.
    const CString itemKey = Entry({2, ann}, "L", "", "B", second);
    CQueueEntry owned = document->GetQueueEntry(Entry({4, lee}, "L"));
    // Gives the family page an owner and a background, so that neither is checked only as zero or
    // empty. The other three entries have no owner and are digested with type 0 and an empty id,
    // even though GetOwnerID then answers with the page's object.
    owned.owner = {7, CString(u"c1")};
    owned.background = CString(u"bg");
    const CString familyKey = document->AddQueueEntry(owned);
    const CString folderKey = Entry({1, room}, "L");
    const CString imageKey = Entry({6, posed}, "L");
    // Shows the bytes in their stored order, as hexdigest does. PageDigestText would swap the
    // first eight and could not be compared here.
    const auto hex = [](const PageDigest &d) {
        return QByteArray(reinterpret_cast<const char *>(d.data()), 16).toHex();
    };
    // Each page's prefix includes its terminating null. In the family's base, the owner gives 07
    // 00 00 00, then "c1" in UTF-16 and a comma, with no comma after the type. The layout "L" and
    // the empty plate follow, each with a comma, then four zero bytes for the variant and a last
    // comma. The family and folder lines also feed the default image found at the start, so a new
    // default changes the digest.
    const QString script = R"(
import hashlib, struct, sys
def texts(*values):
    return b"".join(v.encode("utf-16-le") + b"," for v in values)
def base(owner_type, owner_id, layout, plate, variant):
    return struct.pack("<i", owner_type) + texts(owner_id, layout, plate) + struct.pack("<i", variant) + b","
a = sys.argv[1:]
print(hashlib.md5(b"packpageitem/\0" + base(0, "", "L", "", 0) + texts(a[0], a[1], "", "", a[2], a[3])).hexdigest())
print(hashlib.md5(b"packpagefamily/\0" + base(7, "c1", "L", "", 0) + texts(a[4], a[5], "", "bg", a[2])).hexdigest())
print(hashlib.md5(b"packpagefolder/\0" + base(0, "", "L", "", 0) + texts(a[2], a[6], "", "")).hexdigest())
print(hashlib.md5(b"packpageimage/\0" + base(0, "", "L", "", 0) + texts(a[7], "", "")).hexdigest())
)";
    const QList<QByteArray> expected =
        RunProgram("/usr/bin/python3", {"-c", script, ann.qstring(), second.qstring(), room.qstring(), lee.qstring(),
                                        lee.qstring(), familyImage.qstring(), roomImage.qstring(), posed.qstring()})
            .trimmed()
            .split('\n');
    // Stops here if the script failed, because the lines below index the list. Trimming first
    // removes the last newline, which would otherwise give a fifth, empty part.
    ASSERT_EQ(expected.size(), 4);
    EXPECT_EQ(hex(CPackPageItem(document.get(), itemKey, 0).GetDigest()), expected[0]);
    EXPECT_EQ(hex(CPackPageFamily(document.get(), familyKey, 0).GetDigest()), expected[1]);
    EXPECT_EQ(hex(CPackPageFolder(document.get(), folderKey, 0).GetDigest()), expected[2]);
    EXPECT_EQ(hex(CPackPageImage(document.get(), imageKey, 0).GetDigest()), expected[3]);
    // Pages that differ only in Pose share a digest.
    EXPECT_EQ(CPackPageItem(document.get(), Entry({2, ann}, "L", "", "2", second), 0).GetDigest(),
              CPackPageItem(document.get(), itemKey, 0).GetDigest());
}

TEST_F(PackPageKinds, FieldLookups)
{
    ItemPage item(document.get(), Entry({2, ann}, "L", "", "B", own, {{u"Motto", u"Smile"}}), 0);
    EXPECT_EQ(item.Text(nullptr, "pose"), CString(u"B"));
    EXPECT_EQ(item.Text(nullptr, "?Motto"), CString(u"<none>")); // without the "?" flag not a page text
    Variant value;
    // With the flag 0x02 the entry's own texts are searched, and capitals do not matter: "motto"
    // finds "Motto".
    ASSERT_TRUE(item.GetValue(nullptr, CString(u"motto"), 0x02, &value, 0));
    EXPECT_EQ(CString(value.bstrVal), CString(u"Smile"));
    // With no owner in the entry, the owner's name is that of the subject itself.
    EXPECT_EQ(item.Text(nullptr, "owner"), document->GetObjectName({2, ann}));
    // "customer" in capitals reaches the owner's customer fields: none for a page without an owner.
    const CString customer(u"CUSTOMER");
    EXPECT_EQ(item.Text(&customer, "lastname"), CString());
    CCustomer record;
    record.Lastname = CString(u"Moss");
    // The customer has to be added first, because the owner of the entry below needs the id
    // returned here.
    const CString customerId = document->AddCustomer(record);
    CQueueEntry owned = document->GetQueueEntry(Entry({2, ann}, "L"));
    owned.owner = {7, customerId};
    ItemPage ownedPage(document.get(), document->AddQueueEntry(owned), 0);
    EXPECT_EQ(ownedPage.Text(&customer, "lastname"), CString(u"Moss"));
    // A subject named by its label answers through its own source.
    const CString label(u"Ann Lee");
    // The lookup by label needs exactly one match, so this checks the setup before the page's
    // answer is judged.
    ASSERT_EQ(document->FindItemByLabelInFolder(room, label).size(), 1);
    EXPECT_EQ(item.Text(&label, "Last"), CString(u"Lee"));
    // The image page's "name" is the first and last name of its detail values (none here).
    ImagePage image(document.get(), Entry({6, posed}, "L"), 0);
    EXPECT_EQ(image.Text(nullptr, "name"), CString());
}

TEST_F(PackPageKinds, AFamilyWithoutAHomeFolderNamesFamiliesByLabelInTheWholeJob)
{
    const CString other = folder("Room 2");
    // Lives in a folder that the page's family has nothing to do with, so it can be found only by
    // looking beyond a single folder.
    const CString moss = family("Moss", other, {{"Colour", Variant(CString(u"Blue"))}});
    document->SetFamilyLabel(moss, CString(u"Moss"));
    const CString solo = family("Solo");
    const CString label(u"Moss");
    FamilyPage homeless(document.get(), Entry({4, solo}, "L"), 0);
    EXPECT_EQ(homeless.Text(&label, "Colour"), CString(u"Blue"));
}

TEST_F(PackPageKinds, APlateNamingItselfRendersOnceOnTheSubjectAndImagePages)
{
    // P1 names itself; Q1 names Q2, Q2 names Q3, Q3 names Q1. The subject page names them in
    // labeled holes, the image page in fill-2 holes.
    const auto plate = [&](const char *key, const char *inner) {
        // The plain hole fills the left half, from 0 to 0.5 of the width. The other two share the
        // right half and name the same inner template in two ways, one for each kind of page.
        HoleRecipe plain;
        plain.frame = {2, 0.25, 0.5, 0.5, 1, 0};
        HoleRecipe named;
        named.frame = {2, 0.75, 0.5, 0.5, 1, 0};
        named.label = CString(inner);
        HoleRecipe filled;
        filled.frame = {2, 0.75, 0.5, 0.5, 1, 0};
        filled.properties = {{u"fill", Short(2)}, {u"item", Variant(CString(inner))}};
        MakeTemplate(key, kPlateTemplate, {kInches, 3, 4, 0}, {plain, named, filled});
    };
    plate("P1", "P1");
    plate("Q1", "Q2");
    plate("Q2", "Q3");
    plate("Q3", "Q1");
    for (const char *name : {"P1", "Q1"}) {
        ItemPage item(document.get(), Entry({2, ann}, "L"), 0);
        PageImageState state;
        EXPECT_TRUE(item.Ask(state, ItemProperties(), CString(name))) << name;
        // The set counts a template once however often it is named. Q1 leads to Q2 and Q3, and the
        // way back to Q1 is refused, which makes three. The name is turned into a std::string
        // because comparing the pointers would not compare the text.
        EXPECT_EQ(item.ObjectIDs.size(), std::string(name) == "P1" ? 1u : 3u) << name;
        // Both marks must be gone once the request is over, or the next request on this state
        // would count as nested or be refused.
        EXPECT_FALSE(state.plateRendering);
        EXPECT_TRUE(state.namesRendering.empty());
        EXPECT_EQ(item.ImageID, own);

        ImagePage image(document.get(), Entry({6, posed}, "L"), 0);
        PageImageState imageState;
        EXPECT_TRUE(image.Ask(imageState, Holes({{u"fill", Short(2)}, {u"item", Variant(CString(name))}}))) << name;
        // Nested holes show the image itself, so the image page renders the one template.
        EXPECT_EQ(image.ObjectIDs, std::set<CString>{CString(name)}) << name;
        EXPECT_FALSE(imageState.plateRendering);
        EXPECT_TRUE(imageState.namesRendering.empty());
        // A template already in progress further up answers false.
        PageImageState inProgress;
        inProgress.namesRendering.insert(CString(name));
        EXPECT_FALSE(image.Ask(inProgress, Holes({{u"fill", Short(2)}, {u"item", Variant(CString(name))}})));
        // The refused request must leave the name in place, because it belongs to the outer
        // request that is still running.
        EXPECT_EQ(inProgress.namesRendering.size(), 1u);
    }
}

TEST_F(PackPageKinds, ARequestPutsBackWhatItChangedAlsoAfterAnError)
{
    // The plate's hole has a "fill" that is no number: the nested request raises.
    HoleRecipe broken;
    // Turning "many" into a number fails only when the plate is being drawn, so the error comes
    // from inside the nested request, after the outer one has begun its changes.
    broken.properties = {{u"fill", Variant(CString(u"many"))}};
    MakeTemplate("Broken", kPlateTemplate, {kInches, 3, 4, 0}, {broken});
    document->AddImageViewSet(CString(u"Close"));
    ItemPage item(document.get(), Entry({2, ann}, "L", "", "", CString(), {}), 0);
    // A value that is not empty shows that the view is put back and not just cleared.
    item.View = CString(u"front");
    PageImageState state;
    const ComPtr<IImage> before = item.Ask(state, Holes({{u"fill", Short(1)}}));
    // Puts a known entry into the map, so that a request that replaces or empties it and then
    // fails would be noticed. The copy on the next line is what the map is compared with.
    state.objectPicturesWithBackground[CString(u"x")] = before;
    const auto pictures = state.objectPicturesWithBackground;
    // The pose "B" and the view "Close" both differ from what the page starts with, so image, pose
    // and view would each show a change that was not undone.
    const ItemProperties hole = Holes({{u"fill", Short(2)},
                                       {u"item", Variant(CString(u"Broken"))},
                                       {u"poses", Variant(CString(u"B"))},
                                       {u"views", Variant(CString(u"Close"))}});
    EXPECT_ANY_THROW(item.Ask(state, hole));
    EXPECT_EQ(item.ImageID, own);
    EXPECT_EQ(item.Pose, CString());
    EXPECT_EQ(item.View, CString(u"front"));
    EXPECT_EQ(state.objectPicturesWithBackground, pictures);
    EXPECT_FALSE(state.plateRendering);
    EXPECT_TRUE(state.namesRendering.empty());
}

} // namespace
