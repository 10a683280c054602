// The group page: its version, copies and page operations, the names of its places, its digest, its
// field values, the resize with its transform, size and cut marks, and its compositions.
#include "grouppagetest.h"

#include "document/subjects/fieldtext.h"
#include "model/images/colourcorrection.h"
#include "tests/foundation/python.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace grouppagetest {
namespace {

// Most tests build a group in the fixture's document, ask page() for the page of one version with
// an options text, and check what it answers. Version id 0 is the group's main version, and
// further ids come from AddVersion. The document belongs to the fixture, so changes to its fields,
// labels or items last until the end of a test and are seen by pages made later in it.
class GroupPage : public GroupPageTest {
protected:
    // A plain 200 x 150 mm design with a hole and a names item.
    void plainDesign(const char *key, const CCutMarks &marks = CCutMarks())
    {
        // The design is given in landscape. A group without a photograph gets it turned to
        // portrait, 150 x 200, which the page size test below relies on.
        MakeDesign(
            key, {4, 200, 150, 0},
            [](IImageItems *items) {
                Add(items, u"photo", {2, 0.5, 0.35, 0.9, 0.6, 0}, Make<IUnknown>(CLSID_HoleItem));
                Add(items, u"names", {2, 0.5, 0.85, 0.9, 0.2, 0}, Make<IUnknown>(CLSID_NamesItem));
            },
            marks);
    }
    // QByteArray::toHex writes lower-case digits, as python's hex() and hexdigest() do, so the two
    // sides can be compared as text.
    static std::string hex(const PageDigest &digest)
    {
        return QByteArray(reinterpret_cast<const char *>(digest.data()), int(digest.size())).toHex().toStdString();
    }
};

TEST_F(GroupPage, TheVersionIsChosenByIdAndAnUnknownIdHasNoDesign)
{
    plainDesign("base");
    plainDesign("spring");
    // Only the main version is given the format "@Last". The version added next has none and
    // differs by its layout.
    CGroupVersions versions = base("base", "@Last");
    CGroupVersion spring;
    spring.PageLayout = CString("spring");
    // The id is taken from AddVersion rather than assumed. With just this one version added,
    // springId + 7 in the table is an id that no version has.
    const LONG springId = versions.AddVersion(spring);
    const CString key = group(room, "Class photo", versions);
    const struct {
        LONG id;
        const char *layout;
        bool valid;
    } cases[] = {{0, "base", true}, {springId, "spring", true}, {springId + 7, "", false}};
    for (const auto &c : cases) {
        const auto shown = page(key, c.id);
        // For an unknown id the page does not fall back to the main version: the design key is
        // empty, where id 0 would give "base".
        EXPECT_EQ(u8(shown->GetDesignKey()), c.layout) << c.id;
        EXPECT_EQ(shown->IsValid(), c.valid) << c.id;
        EXPECT_EQ(u8(shown->GetDesignName()), c.valid ? c.layout : "") << c.id;
        if (!c.valid) {
            // No design: no picture, no size, no cut marks.
            EXPECT_FALSE(shown->GetComposition(0));
            // Even without a design the size comes back in units of 3, the inches of the other
            // page sizes, with zero width and height.
            const hvzImage::THvzSize size = shown->GetPageSize();
            EXPECT_EQ(size.units, 3);
            EXPECT_EQ(size.w, 0.0);
            EXPECT_EQ(size.h, 0.0);
            EXPECT_TRUE(shown->GetCutMarks().IsEmpty());
        }
    }
}

TEST_F(GroupPage, PageOperationsNameTheGroupAndItsPhotograph)
{
    const CString school = folder("School");
    const CString classRoom = folder("Class 3", school);
    const CString first = photograph(60, 40);
    const CString second = photograph(40, 60, "second");
    // Intensity, red and saturation are set and the rest stay at zero, so the text checked below
    // has a plus, a minus and an unsigned zero in it.
    ColourCorrection correction;
    correction.Intensity = 5;
    correction.Red = -2;
    correction.Saturation = 10;
    document->SetImageColourCorrection(first, correction);
    // The description is left empty and two photographs are given. The first of them stands for
    // the whole group in the checks that follow.
    const CString key = group(classRoom, "", base("none"), {first, second});
    const CString ann = subject("Ann", "Lee", classRoom);

    // A second element stands before the resize, so GetResize has to pick out its own element and
    // give the text between the tags, not the whole options.
    const auto shown = page(key, 0, CString("<size>1</size><resize>100:200:1</resize>"));
    EXPECT_EQ(shown->GetImageKey(), first);
    // The set holds the first photograph alone, although the group has two.
    EXPECT_EQ(shown->GetUsedImages(), ImageKeySet({first}));
    EXPECT_EQ(u8(shown->GetResize()), "100:200:1");
    // The number and tag of the page are those of its photograph in the document, not of the
    // group.
    EXPECT_EQ(u8(shown->GetObjectNumber()), std::to_string(document->GetImageNumber(first)));
    EXPECT_EQ(u8(shown->GetObjectTag()), u8(document->GetImageFileName(first, false)));
    // Values above zero carry a plus sign and zero is written bare: intensity 5 gives I+5, the
    // untouched contrast gives C0.
    EXPECT_EQ(u8(shown->GetColorCorrections()), "I+5/C0/R-2/G0/B0/S+10");
    EXPECT_EQ(u8(shown->GetProductCode()), "[group]");
    EXPECT_EQ(shown->GetPageTypes(), std::set<INT32>{3});
    EXPECT_TRUE(shown->ShowsOwner());
    EXPECT_TRUE(shown->IsCacheable());

    // The title: the folder path, after the specialised object's name when it has an id.
    EXPECT_EQ(u8(shown->GetDescription()), "School, Class 3");
    // The context object can be set and cleared on a live page, and the title follows at once.
    // Type 2 with the subject's key names Ann here.
    shown->SetContextObject(CObjectID(2, ann));
    EXPECT_EQ(u8(shown->GetDescription()), u8(document->GetObjectName(CObjectID(2, ann))) + ": School, Class 3");
    shown->ClearContextObject();
    EXPECT_EQ(u8(shown->GetDescription()), "School, Class 3");

    // The object given at construction; a missing or cut resize element gives no resize.
    const CGroupPage forSubject(document.get(), CObjectID(2, ann), {key, 0}, CString("<resize>1:2:0"));
    EXPECT_EQ(const_cast<CGroupPage &>(forSubject).GetObjectID(), CObjectID(2, ann));
    EXPECT_EQ(const_cast<CGroupPage &>(forSubject).GetOwnerID(), CObjectID(2, ann));
    EXPECT_TRUE(forSubject.GetResize().IsEmpty());

    // A group without images: no image key, and its title is its folder path still.
    const auto bare = page(group(school, "Staff", base("none")));
    EXPECT_TRUE(bare->GetImageKey().IsEmpty());
    EXPECT_EQ(u8(bare->GetDescription()), "School");
}

TEST_F(GroupPage, PlacesAreNamedByTextSubjectAndFormat)
{
    const CString ben = subject("Ben", "Cole", room);
    // Full is the whole-name field that the fixture puts among the job's fields. Ada King differs
    // from Ada Byron, so the result shows which field the name came from.
    const CString full = subject("Ada", "Byron", room, {{"Full", Variant(u"Ada King")}});
    const CString gone = subject("Cy", "Gone", room);
    // Deleted after its key was taken, so a place can still point at it. Such a place has no name,
    // and its prefix "Dr" is not shown alone either.
    document->DeleteItem(gone);
    // An empty format builds prefix, name and suffix by itself, while any other format shows just
    // what it asks for: "@Last" drops both the "Dr" and the "Jr" of Ben Cole. An empty prefix adds
    // nothing, so "@name-prefix@Last" without one gives "Cole".
    const struct {
        CGroupNames::POSITION place;
        const char *format;
        const char *name;
    } cases[] = {
        {typed("Anna"), "", "Anna"},
        {typed("Anna"), "@Last", "Anna"}, // typed names take no format
        {CGroupNames::POSITION(), "", ""},
        {person(gone, "Dr"), "", ""},
        {person(ben, "Dr"), "", "Dr Ben Cole"},        // "@name" is empty: first and last name
        {person(full, "", "PhD"), "", "Ada King PhD"}, // "@name" from the whole-name field
        {person(ben, "Dr", "Jr"), "@Last", "Cole"},    // a format without the fields leaves them out
        {person(ben, "Dr", "Jr"), "@name-prefix @Last @name-suffix", "Dr Cole Jr"},
        {person(ben, "Dr", "Jr"), "@\"{prefix}\" @First @\"{suffix}\"", "Dr Ben Jr"},
        {person(ben), "@name-prefix@Last", "Cole"},
    };
    for (const auto &c : cases) {
        // The format is part of the group's version, so each case needs a group of its own. The
        // groups may share a description, because the page is found by key.
        const auto shown = page(group(room, "Row test", base("none", c.format)));
        EXPECT_EQ(u8(shown->PlaceName(c.place)), c.name) << c.format << " " << c.name;
    }
}

TEST_F(GroupPage, WithoutAFormatAnyFieldAnsweringNameComesBeforeFirstAndLast)
{
    // The fixture's whole-name field taken away: "@name" is then answered by a field of that name
    // only, of any case, and a job without one names by first and last name.
    const CDetailsFields plain = *document->GetItemDetailFields();
    // The match ignores case but takes the whole name, so "NAME" answers and "Names" does not. A
    // matching field with an empty value falls back to first and last name, and the prefix "Dr" is
    // put before either result.
    const struct {
        const char *field; // the job's further field, or none
        const char *value; // its value for the subject
        const char *name;
    } cases[] = {
        {nullptr, nullptr, "Dr Ben Cole"},
        {"Name", "Benjamin", "Dr Benjamin"},
        {"NAME", "Benjamin", "Dr Benjamin"},
        {"Name", "", "Dr Ben Cole"},
        {"Names", "Benjamin", "Dr Ben Cole"},
    };
    for (const auto &c : cases) {
        CDetailsFields fields = plain;
        // Fields are removed by id, not by name. If the whole-name field stayed, it would be there
        // as another source for "@name".
        fields.Remove(CString("id-Full"));
        if (c.field)
            fields = fields.With(subjectstest::Field(c.field));
        // The fields must be in the document before the subject is made, since the subject is
        // given a value for the field just added.
        document->SetItemDetailFields(fields);
        const CString ben =
            c.field ? subject("Ben", "Cole", room, {{c.field, Variant(CString(c.value))}}) : subject("Ben", "Cole", room);
        const auto shown = page(group(room, "Row test", base("none")));
        EXPECT_EQ(u8(shown->PlaceName(person(ben, "Dr"))), c.name) << (c.field ? c.field : "no field");
    }
}

TEST_F(GroupPage, AJobFieldOfTheSameNameIsNotReplaced)
{
    // Now name-prefix is both a field of the job and a name the place itself can answer. The place
    // carries "Dr" and the subject "Prof", and the subject's field wins: "@name-prefix @Last"
    // gives "Prof Cole".
    document->SetItemDetailFields(
        document->GetItemDetailFields()->With(subjectstest::Field("name-prefix", DetailText)));
    const CString ben = subject("Ben", "Cole", room, {{"name-prefix", Variant(u"Prof")}});
    const auto shown = page(group(room, "Row test", base("none", "@name-prefix @Last")));
    EXPECT_EQ(u8(shown->PlaceName(person(ben, "Dr"))), "Prof Cole");
}

TEST_F(GroupPage, TheDigestIsMd5OfTheIdentityAndTheContent)
{
    plainDesign("base");
    const CString ben = subject("Ben", "Cole", room);
    const CString photo = photograph(60, 40);
    CGroupVersions versions = base("base");
    CGroupVersion other;
    other.PageLayout = CString("base");
    // The added version has the same layout as the main one, so a digest that differs between them
    // must do so by the version id.
    const LONG otherId = versions.AddVersion(other);
    const CGroupNames names = rows({{"Front", {person(ben, "Dr"), typed("Anna")}}});
    const CString key = group(room, "Class", versions, {photo}, names);

    const auto shown = page(key, otherId, CString("<resize>12000:9000:2</resize>"));
    // The identity bytes written out by python, and the digest as hashlib makes it from them.
    const QByteArray reference =
        RunPython(QString("import hashlib, sys\n"
                          "key, resize, content = sys.stdin.read().split()\n"
                          "data = b'grouppage/\\0' + key.encode('utf-16-le') + b',' + (%1).to_bytes(4, 'little')"
                          " + b',' + resize.encode('utf-16-le') + b','\n"
                          "print(data.hex())\n"
                          "print(hashlib.md5(data + bytes.fromhex(content)).hexdigest())\n")
                      .arg(otherId),
                  (key.qstring() + " 12000:9000:2 " + QString::fromStdString(hex(shown->GetContentDigest()))).toUtf8());
    // The content digest handed to python comes from the page itself. What is checked here is the
    // layout of the identity and the way the two parts are joined and hashed, while the effect of
    // the content is left to the changes below.
    const std::vector<uint8_t> identity = shown->GetIdentityBytes();
    // The first line of the output is the identity and the second the digest. QList::value gives
    // an empty array for a missing line, so short output fails the comparison instead of reading
    // past the end.
    EXPECT_EQ(reference.split('\n').value(0).toStdString(),
              QByteArray(reinterpret_cast<const char *>(identity.data()), int(identity.size())).toHex().toStdString());
    EXPECT_EQ(reference.split('\n').value(1).toStdString(), hex(shown->GetDigest()));

    // Equal content gives equal keys; each change gives a new one.
    const std::string first = hex(page(key)->GetDigest());
    EXPECT_EQ(hex(page(key)->GetDigest()), first);
    std::set<std::string> keys{first};
    // The insertion fails when the digest is already in the set, so each one must differ from all
    // those before it, not just from the first.
    const auto changed = [&](const std::string &what, const std::string &digest) {
        EXPECT_TRUE(keys.insert(digest).second) << what;
    };
    changed("version", hex(page(key, otherId)->GetDigest()));
    changed("resize", hex(page(key, 0, CString("<resize>12000:9000:1</resize>"))->GetDigest()));
    // The edits to the document add up from here on: the page with the new photograph also has the
    // changed typed name and the renamed subject.
    document->SetGroupPageRow(key, rows({{"Front", {person(ben, "Dr"), typed("Anne")}}}));
    changed("edited name", hex(page(key)->GetDigest()));
    // Ben's key stays the same in the rows; just his details change. The digest therefore has to
    // cover the details of the subjects, not only their keys.
    document->SetItemDetails(
        ben, values(*document->GetItemDetailFields(), {{"First", Variant(u"Benjamin")}, {"Last", Variant(u"Cole")}}));
    changed("renamed subject", hex(page(key)->GetDigest()));
    CGroupImages images;
    // The photograph has the same 60 x 40 size as the one it replaces, so the change of digest
    // cannot come from its dimensions.
    images.Insert(0, {photograph(60, 40, "new"), CString(), CString()});
    document->SetGroupPageImage(key, images);
    changed("new photograph", hex(page(key)->GetDigest()));
    // Another group with the same rows and design but another folder's details.
    const CString otherRoom = folder("Room 2", CString(), {{"Room", Variant(u"B12")}});
    const CString twin = group(otherRoom, "Class", versions, {photo}, names);
    changed("another folder", hex(page(twin)->GetDigest()));
}

TEST_F(GroupPage, FieldsComeFromSubjectsFoldersJobAndPhotograph)
{
    // Room is filled on the parent folder and Grade on the group's own folder, so the cases can
    // tell a lookup in one folder from one that goes up the tree.
    const CString school = folder("School", CString(), {{"Room", Variant(u"Main hall")}});
    const CString classRoom = folder("Class 3", school, {{"Grade", Variant(int32_t(3))}});
    const CString ann = subject("Ann", "Lee", classRoom, {{"Colour", Variant(u"green")}});
    document->SetItemLabel(ann, CString("A1"));
    // Tom and Tim get one label between them, so "@T:Colour" is ambiguous. It must come out empty
    // rather than take either subject.
    const CString twinA = subject("Tom", "One", classRoom);
    const CString twinB = subject("Tim", "Two", classRoom);
    document->SetItemLabel(twinA, CString("T"));
    document->SetItemLabel(twinB, CString("T"));
    // The job's fields are set first, because values() builds the details against the fields that
    // the document then has.
    document->SetFileDetailFields(Fields({subjectstest::Field("Studio")}));
    document->SetJobDetails(values(*document->GetFileDetailFields(), {{"Studio", Variant(u"North")}}));
    const auto shown = page(group(classRoom, "Class photo", base("none")));
    // "@folder" looks in the group's own folder alone, so Room is empty there, while "@folders"
    // goes on to the parent and finds Main hall. A field without a context is looked up in the
    // folders and the job as well, which is how "@Room" and "@Studio" get their values.
    const struct {
        const char *text;
        const char *expected;
    } cases[] = {
        {"@name", "Class photo"},       {"@group", "Class photo"},
        {"@folder", "Class 3"},         {"@A1:Colour", "green"}, // a subject by its label as the context
        {"@folders:Room", "Main hall"},                          // found on the parent folder only
        {"@folder:Grade", "3"},         {"@folder:Room", ""},
        {"@file:Studio", "North"},      {"@Studio", "North"},
        {"@Room", "Main hall"},         {"@T:Colour", ""}, // two subjects share the label: no subject answers
    };
    for (const auto &c : cases)
        EXPECT_EQ(u8(ExpandFieldText(*shown, CString(c.text))), c.expected) << c.text;

    // A group without a description is named by its folder.
    EXPECT_EQ(u8(ExpandFieldText(*page(group(school, "", base("none"))), CString("@group"))), "School");
}

// A child source that answers from a table and records what it is asked.
class RecordingSource : public CInfoSource {
public:
    explicit RecordingSource(std::map<std::string, std::string> answers)
        : CInfoSource(nullptr), m_answers(std::move(answers))
    {
    }
    bool GetValue(const CString *object, const CString &field, UINT32, VARIANT *value, int) override
    {
        // A question with a context is written "object:field" and one without as the bare field,
        // so "other:thing" in the table answers field thing of context other. A null object means
        // no context.
        const std::string name = (object ? u8(*object) + ":" : std::string()) + u8(field);
        // Recorded before the lookup, so questions without an answer count too. An empty list then
        // proves that the source was not asked at all.
        asked.push_back(name);
        const auto found = m_answers.find(name);
        if (found == m_answers.end())
            return false;
        // Whatever the caller's variant holds is released before it is overwritten. The new value
        // is detached from its wrapper, so from here on the caller owns it and must clear it.
        VariantClear(value);
        *value = Variant(CString(found->second.c_str())).detach();
        return true;
    }
    std::vector<std::string> asked;

private:
    std::map<std::string, std::string> m_answers;
};

TEST_F(GroupPage, ChildSourcesAnswerFirstOnlyWhenAskedAndLast)
{
    const CString ann = subject("Ann", "Lee", room, {{"Colour", Variant(u"green")}});
    document->SetItemLabel(ann, CString("A1"));
    document->SetFileDetailFields(Fields({subjectstest::Field("Studio")}));
    document->SetJobDetails(values(*document->GetFileDetailFields(), {{"Studio", Variant(u"North")}}));
    const auto shown = page(group(room, "Class photo", base("none")));
    // The child has its own answers for name and Studio, which the page can answer itself, so the
    // returned text shows which of the two was used. The test keeps a shared pointer to read the
    // record after each question.
    const auto child = std::make_shared<RecordingSource>(std::map<std::string, std::string>{
        {"name", "child name"}, {"Studio", "child studio"}, {"other:thing", "child thing"}, {"Extra", "child extra"}});
    shown->AddInfoSource(child);
    // The record is cleared on each call, so a check of it speaks for the last question alone. "-"
    // stands for no answer and cannot be confused with an empty value that was found.
    const auto ask = [&](const char *context, const char *field, UINT32 flags, int kind = 0) {
        child->asked.clear();
        const CString object(context ? context : "");
        Variant value;
        const bool found = shown->GetValue(context ? &object : nullptr, CString(field), flags, &value, kind);
        return found ? u8(value.toText()) : std::string("-");
    };
    // The page answers first, unless the flags ask the children first.
    EXPECT_EQ(ask(nullptr, "name", 0), "Class photo");
    EXPECT_TRUE(child->asked.empty());
    // Flag 2 turns the order round: the same question that gave "Class photo" now gets the child's
    // text.
    EXPECT_EQ(ask(nullptr, "name", 2), "child name");
    EXPECT_EQ(ask(nullptr, "Studio", 0), "North");
    EXPECT_TRUE(child->asked.empty());
    // The children come last in the chain, and take every context the page does not know.
    EXPECT_EQ(ask(nullptr, "Extra", 0), "child extra");
    EXPECT_EQ(child->asked, std::vector<std::string>{"Extra"});
    EXPECT_EQ(ask("other", "thing", 0), "child thing");
    // The context folder belongs to the page. When the folder has no such field the lookup ends
    // there, and the child is not asked even though it comes last in the chain.
    EXPECT_EQ(ask("folder", "Extra", 0), "-");
    EXPECT_TRUE(child->asked.empty());
    // A subject found by its label ends the lookup, a picture lookup without a value.
    EXPECT_EQ(ask("A1", "Colour", 0), "green");
    // Kind 1 asks for a picture. Colour is text, so nothing is found, and the lookup still does
    // not go on to the child.
    EXPECT_EQ(ask("A1", "Colour", 0, 1), "-");
    EXPECT_TRUE(child->asked.empty());
}

// The first function cuts the text out of the options and the second reads it, in hundredths of a
// millimetre: 12700:8890:2 becomes 127 x 88.9 mm in mode 2. The text is returned even when it is
// no usable size, as with 100:0:1, and the first complete element counts.
TEST(GroupResize, TheTextAndSizeOfTheOptions)
{
    const struct {
        const char *options;
        const char *text;
        bool usable;
        double width, height;
        INT32 mode;
    } cases[] = {
        {"<resize>12700:8890:2</resize>", "12700:8890:2", true, 127, 88.9, 2},
        {"<a>1</a><resize>5000:5000</resize><resize>1:1:1</resize>", "5000:5000", true, 50, 50, 0},
        {"<resize>12700:8890:2", "", false, 0, 0, 0},
        {"12700:8890:2</resize>", "", false, 0, 0, 0},
        {"</resize><resize>100:0:1</resize>", "100:0:1", false, 0, 0, 0},
        {"<resize>-100:200:1</resize>", "-100:200:1", false, 0, 0, 0},
        {"<resize>wide:high:fit</resize>", "wide:high:fit", false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const CString text = GroupResizeText(CString(c.options));
        EXPECT_EQ(u8(text), c.text) << c.options;
        PageSize size;
        // Set to a value that no case expects, so the 0 for 5000:5000, which names no mode, must
        // have been written by the function.
        INT32 mode = -1;
        EXPECT_EQ(GroupResizeSize(text, size, mode), c.usable) << c.options;
        // Size and mode are looked at after success only; nothing is expected of them when the
        // text is unusable.
        if (c.usable) {
            EXPECT_EQ(size.units, 4);
            EXPECT_DOUBLE_EQ(size.width, c.width) << c.options;
            EXPECT_DOUBLE_EQ(size.height, c.height) << c.options;
            EXPECT_EQ(mode, c.mode) << c.options;
        }
    }
}

// Mode 1 fits the design inside the requested size, mode 2 fills it and mode 0 stretches each
// direction by itself. For 200 x 150 into 100 x 100, fit scales by 0.5 and starts at (0, 12.5),
// fill scales by 2/3 and starts at (-16.67, 0), and stretch scales by 0.5 and 2/3 from the corner.
TEST_F(GroupPage, ResizeTransformsAgreeWithNumpy)
{
    struct Case {
        PageSize design;
        hvzImage::THvzSize requested;
        INT32 mode;
    };
    // The last member of the requested size is a rotation in whole turns, so 0.25 is a quarter.
    // Fitting 10 x 8 into 7 x 5 scales by 0.625 and puts the corner at (0.375, 0); the quarter
    // turn about the centre (3.5, 2.5) moves it to (1, 5.625). The turn of 0.125 is there for the
    // corners rounded to five decimals.
    const std::vector<Case> cases = {
        {{4, 200, 150, 0}, {4, 100, 100, 0}, 0}, {{4, 200, 150, 0}, {4, 100, 100, 0}, 1},
        {{4, 200, 150, 0}, {4, 100, 100, 0}, 2}, {{3, 10, 8, 0}, {3, 7, 5, 0.25}, 1},
        {{3, 10, 8, 0}, {3, 7, 5, 0.5}, 2},      {{3, 10, 8, 0}, {3, 7, 5, 0.75}, 0},
        {{3, 10, 8, 0}, {3, 7, 5, 0.125}, 1},    {{4, 254, 203.2, 0}, {4, 127, 177.8, 0}, 2},
    };
    QJsonArray list;
    for (const Case &c : cases) {
        const CGroupPage::ResizeTransform t = MakeGroupResizeTransform(c.design, c.requested, c.mode);
        // The ten numbers must keep the order in which the script unpacks them: design, requested
        // size and rotation, mode, then the two scales and two offsets to be checked.
        list.append(QJsonArray{c.design.width, c.design.height, c.requested.w, c.requested.h, c.requested.rotation,
                               c.mode, t.scaleX, t.scaleY, t.offsetX, t.offsetY});
    }
    // The fit, fill and stretch frames and the turned corner as numpy works them out; the rows
    // that disagree by more than 1e-9 are printed.
    const QByteArray bad =
        RunPython("import json, sys, numpy as np\n"
                  "for dw, dh, w, h, r, mode, sx, sy, ox, oy in json.load(sys.stdin):\n"
                  "    s = min(w / dw, h / dh) if mode == 1 else max(w / dw, h / dh) if mode == 2 else None\n"
                  "    tw, th = (dw * s, dh * s) if s is not None else (w, h)\n"
                  "    cx, cy = w / 2, h / 2\n"
                  "    left, top = cx - tw / 2, cy - th / 2\n"
                  "    a = 2 * np.pi * (r % 1)\n"
                  "    c, s_ = np.cos(a), np.sin(a)\n"
                  "    x = cx + c * (left - cx) + s_ * (top - cy)\n"
                  "    y = cy + c * (top - cy) - s_ * (left - cx)\n"
                  "    if r % 0.25:\n"
                  "        x, y = round(x, 5), round(y, 5)\n"
                  "    want = np.array([tw / dw, th / dh, x, y])\n"
                  "    if not np.allclose(want, [sx, sy, ox, oy], atol=1e-9):\n"
                  "        print(dw, dh, w, h, r, mode, want, [sx, sy, ox, oy])\n",
                  QJsonDocument(list).toJson());
    EXPECT_EQ(bad.toStdString(), "");

    // Sizes not above 0 or not finite keep the design's own size.
    const CGroupPage::ResizeTransform unchanged[] = {
        MakeGroupResizeTransform({4, 200, 150, 0}, {4, 0, 100, 0}, 1),
        MakeGroupResizeTransform({4, 200, 150, 0}, {4, 100, -5, 0}, 2),
        MakeGroupResizeTransform({4, 0, 150, 0}, {4, 100, 100, 0}, 0),
        MakeGroupResizeTransform({4, 200, std::nan(""), 0}, {4, 100, 100, 0}, 0),
    };
    for (const auto &t : unchanged)
        EXPECT_TRUE(t.IsIdentity());
}

TEST_F(GroupPage, PageSizeAndCutMarksFollowTheResize)
{
    CCutMarks marks;
    marks.Horizontal = true;
    marks.Units = 4;
    // The first mark is hard and the second is not, so a move that lost or swapped the flags would
    // show.
    marks.Marks = {{50, true, false}, {100, false, false}};
    plainDesign("base", marks);
    const CString key = group(room, "Class", base("base"));
    // All three modes give a page of the requested size, 100 mm or about 3.94 inches square. The
    // mode changes how the design lies on the page, not the page.
    const struct {
        const char *options;
        double width, height; // inches
    } cases[] = {
        {"", 150 / 25.4, 200 / 25.4}, // no photograph: the portrait design
        {"<resize>10000:10000:0</resize>", 100 / 25.4, 100 / 25.4},
        {"<resize>10000:10000:1</resize>", 100 / 25.4, 100 / 25.4},
        {"<resize>10000:10000:2</resize>", 100 / 25.4, 100 / 25.4},
        {"<resize>0:10000:1</resize>", 150 / 25.4, 200 / 25.4}, // no usable width: the design's size
    };
    for (const auto &c : cases) {
        const auto shown = page(key, 0, CString(c.options));
        const hvzImage::THvzSize size = shown->GetPageSize();
        EXPECT_EQ(size.units, 3) << c.options;
        EXPECT_NEAR(size.w, c.width, 1e-12) << c.options;
        EXPECT_NEAR(size.h, c.height, 1e-12) << c.options;
        const CCutMarks moved = shown->GetCutMarks();
        // An assertion that stops the test, because the lines below index both marks.
        ASSERT_EQ(moved.Marks.size(), 2u) << c.options;
        // In mode 1 the 150 x 200 design is scaled by 0.5 to 75 wide and starts at 12.5, so the
        // marks at 50 and 100 move to 37.5 and 62.5.
        const CGroupPage::ResizeTransform t = shown->GetResizeTransform(false);
        // Each mark p becomes scale times p plus the horizontal offset.
        EXPECT_NEAR(moved.Marks[0].Offset, 50 * t.scaleX + t.offsetX, 1e-9) << c.options;
        EXPECT_NEAR(moved.Marks[1].Offset, 100 * t.scaleX + t.offsetX, 1e-9) << c.options;
        EXPECT_TRUE(moved.Marks[0].Hard);
    }
    // Fill mode: the portrait 150 x 200 covers 100 x 100 at 2/3, centred: 133.33 high, from -16.67.
    const CGroupPage::ResizeTransform fill =
        page(key, 0, CString("<resize>10000:10000:2</resize>"))->GetResizeTransform(false);
    EXPECT_NEAR(fill.scaleX, 2.0 / 3, 1e-12);
    EXPECT_NEAR(fill.offsetX, 0, 1e-12);
    EXPECT_NEAR(fill.offsetY, 50 - 200.0 / 3, 1e-12);
}

} // namespace
} // namespace grouppagetest
