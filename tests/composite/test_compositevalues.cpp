// The composite page's field values: the composite, its folder and the folders above, the job,
// subjects named by label, picture values with their identities, and the two nested sources.
#include "compositetest.h"

#include "imaging/include/hvz/holders.h"
#include "render/infosources/iteminfosource.h"
#include "tests/foundation/python.h"

namespace compositetest {
namespace {

using subjectstest::Field;

// "(not found)", "(empty)" or the value's text.
std::string ask(CInfoSource &source, const char *field, const char *object = nullptr, UINT32 flags = 0)
{
    Variant value;
    const CString qualifier(object ? object : "");
    if (!source.GetValue(object ? &qualifier : nullptr, CString(field), flags, &value, 0))
        return "(not found)";
    return value.isEmpty() ? std::string("(empty)") : value.toText().toUtf8();
}

// Answers "name" with "child".
class ChildSource : public CInfoSource {
public:
    ChildSource() : CInfoSource(nullptr) {}
    bool GetValue(const CString *object, const CString &field, UINT32, VARIANT *value, int) override
    {
        if (object || field != "name")
            return false;
        static_cast<Variant &>(*value) = Variant(CString("child"));
        return true;
    }
};

class CompositeValues : public CompositeTest {
protected:
    void SetUp() override
    {
        CompositeTest::SetUp();
        document->SetFileDetailFields(Fields({Field("name"), Field("folder"), Field("Motto")}));
        document->SetJobDetails(values(*document->GetFileDetailFields(), {{"name", Variant(CString("Job name"))},
                                                                          {"folder", Variant(CString("Job folder"))},
                                                                          {"Motto", Variant(CString("Smile"))}}));
        school = folder("School", CString(), {{"Room", Variant(CString("Hall"))}});
        room = folder("Class 3", school, {{"Grade", Variant(int32_t(3))}});
        other = folder("Class 4", school);
        ann = subject("Ann", "Lee", room);
        bob = subject("Bob", "Ray", room);
        cy = subject("Cy", "Fox", other);
        annImage = matchedImage(1, ann, "Portrait");
        matchedImage(2, bob);
    }

    CString withLabels(const char *name, std::vector<CString> folders, const CCompositeVersion &version = {})
    {
        CItemsSet objects;
        objects.includedFolders = folders;
        objects.SetLabel(ann, CString("star"));
        CCompositeVersions versions;
        versions.First = version;
        return composite(name, objects, versions);
    }

    CString school, room, other, ann, bob, cy, annImage;
};

TEST_F(CompositeValues, TheCompositeItsFoldersAndTheJobAnswerInTurn)
{
    const auto single = page(withLabels("Class photo", {room}));
    const auto twoFolders = page(withLabels("Two classes", {room, other}));
    const auto nameless = page(withLabels("", {room}));
    const struct {
        CCompositePage *page;
        const char *field, *object, *answer;
    } cases[] = {
        {single.get(), "name", nullptr, "Class photo"},
        {single.get(), "COMPOSITE", nullptr, "Class photo"},
        {nameless.get(), "name", nullptr, "Job name"}, // an empty name goes on to the job
        {single.get(), "folder", nullptr, "Class 3"},
        {twoFolders.get(), "folder", nullptr, "Job folder"},
        {single.get(), "Grade", "folder", "3"},
        {single.get(), "Room", "Folder", "(empty)"}, // found without a value
        {twoFolders.get(), "Grade", "folder", "(not found)"},
        {single.get(), "Room", "folders", "Hall"}, // the nearest folder up with a value
        {single.get(), "Grade", "folders", "3"},
        {twoFolders.get(), "Room", "folders", "(not found)"},
        {single.get(), "Motto", "file", "Smile"},
        {single.get(), "Motto", nullptr, "Smile"},
        {single.get(), "Room", nullptr, "Hall"},
        {single.get(), "nothing", nullptr, "(not found)"},
        {single.get(), "First", "star", "Ann"},
        {single.get(), "First", "nobody", "(not found)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ask(*c.page, c.field, c.object), c.answer)
            << c.field << " " << (c.object ? c.object : "") << " " << u8(c.page->GetDescription());
}

TEST_F(CompositeValues, LabelsResolveInTheCompositeThenInTheJobOrTheFolder)
{
    const CString dee = subject("Dee", "Kay", room);
    document->SetItemLabel(dee, CString("tall"));
    document->SetItemLabel(cy, CString("tall"));
    document->SetItemLabel(ann, CString("twin"));
    document->SetItemLabel(bob, CString("twin"));
    // One subject of the single folder carries "tall"; two of the job do.
    EXPECT_EQ(ask(*page(withLabels("Single", {room})), "First", "tall"), "Dee");
    EXPECT_EQ(ask(*page(withLabels("Two", {room, other})), "First", "tall"), "(not found)");
    // Two carriers in the folder: the label names nobody, and the object goes on as an object.
    EXPECT_EQ(ask(*page(withLabels("Single", {room})), "First", "twin"), "(not found)");
    // Several subjects under one composite label are not a label answer either.
    CItemsSet objects;
    objects.includedFolders = {room};
    objects.SetLabel(ann, CString("pair"));
    objects.SetLabel(bob, CString("pair"));
    EXPECT_EQ(ask(*page(composite("Pair", objects, {})), "First", "pair"), "(not found)");
}

TEST_F(CompositeValues, ALabelAloneAsksItsSubjectForAnEmptyField)
{
    const auto shown = page(withLabels("Class photo", {room}));
    CItemInfoSource subjectSource(document.get(), ann);
    EXPECT_EQ(ask(*shown, "star"), ask(subjectSource, ""));
    EXPECT_EQ(ask(*shown, "STAR"), ask(subjectSource, "")); // labels without regard to case
}

TEST_F(CompositeValues, ChildSourcesAnswerFirstOnlyForQuestionMarkReferences)
{
    const auto shown = page(withLabels("Class photo", {room}));
    shown->AddInfoSource(std::make_shared<ChildSource>());
    EXPECT_EQ(ask(*shown, "name"), "Class photo");
    EXPECT_EQ(ask(*shown, "name", nullptr, 0x02), "child");
}

TEST_F(CompositeValues, PictureValuesCarryTheImageAndItsIdentity)
{
    CCompositeVersion posed;
    posed.ImagePose = CString("Portrait");
    const auto shown = page(withLabels("Class photo", {room}, posed));
    Variant first, second, none;
    // A label alone as a picture reference: the subject's picture for the version's pose.
    const CString star("star");
    ASSERT_TRUE(shown->GetValue(nullptr, star, 0, &first, 1));
    ASSERT_EQ(first.vt, VT_UNKNOWN);
    ASSERT_TRUE(shown->GetValue(&star, CString("image"), 0, &second, 1));
    // Bob has no picture for the pose.
    document->SetItemLabel(bob, CString("plain"));
    EXPECT_FALSE(shown->GetValue(nullptr, CString("plain"), 0, &none, 1));
    EXPECT_EQ(shown->GetInfoSourceImages(), ImageKeySet{annImage});

    const ComPtr<IImage> item = As<IImage>(ComPtr<IUnknown>(first.punkVal));
    ASSERT_TRUE(item);
    EXPECT_TRUE(As<IImageHolder>(item));
    Variant type;
    ASSERT_EQ(item->GetProperty(u"_Ostrel_IcmTransform", &type), S_OK);
    EXPECT_EQ(type.vt, VT_I4);
    EXPECT_EQ(type.lVal, document->GetImageType(annImage));
    BYTE id[kImageIdentityBytes], again[kImageIdentityBytes];
    ASSERT_EQ(item->GetIdentity(id), S_OK);
    ASSERT_EQ(As<IImage>(ComPtr<IUnknown>(second.punkVal))->GetIdentity(again), S_OK);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(id), 16),
              QByteArray(reinterpret_cast<const char *>(again), 16));
    const QByteArray expected = RunPython(R"(
import hashlib, sys
key = sys.stdin.read()
print(hashlib.md5(b"image/\0" + key.encode("utf-16-le") + bytes(8)).hexdigest())
)",
                                          annImage.qstring().toUtf8());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(id), 16).toHex(), expected.trimmed());
}

TEST_F(CompositeValues, TheRepeatingSourceWalksRowsAndBreaks)
{
    const auto shown = page(withLabels("Class photo", {room}));
    const std::vector<CString> subjects = {ann, CString(), bob};
    const std::vector<CString> rowNames = {CString("Front"), CString("Back")};
    CCompositePage::CMultipleItemsInfoSource rows(shown.get(), &subjects, &rowNames);
    EXPECT_TRUE(rows.IsMultiple());
    // Before the first record the page answers.
    EXPECT_EQ(ask(rows, "name"), "Class photo");
    std::vector<std::string> seen;
    rows.Rewind();
    while (rows.NextRecord())
        seen.push_back(ask(rows, "First") + "/" + u8(rows.GetRowHeader()) + (rows.IsRowBreak() ? "/break" : ""));
    EXPECT_EQ(seen, (std::vector<std::string>{"Ann/Front", "(not found)/Back/break", "Bob/Back"}));
    // Past the last row name the header is empty.
    EXPECT_EQ(u8(rows.GetRowHeader()), "");
    rows.EndRecords();
    EXPECT_EQ(ask(rows, "name"), "Class photo");
}

TEST_F(CompositeValues, AFillThatFailsMidwayLeavesNothingBehind)
{
    // The current subject's source belongs to the repeating source: a fill that ends by an error,
    // without EndRecords, frees it with the repeating source (leak checkers see none).
    const auto shown = page(withLabels("Class photo", {room}));
    const std::vector<CString> subjects = {ann, bob};
    const std::vector<CString> rowNames;
    EXPECT_THROW(
        {
            CCompositePage::CMultipleItemsInfoSource rows(shown.get(), &subjects, &rowNames);
            rows.Rewind();
            ASSERT_TRUE(rows.NextRecord());
            EXPECT_EQ(ask(rows, "First"), "Ann");
            throw std::runtime_error("fill failed");
        },
        std::runtime_error);
}

TEST_F(CompositeValues, TheOneSubjectSourceAsksTheSubjectThenThePage)
{
    const auto shown = page(withLabels("Class photo", {room}));
    CCompositePage::CPageItemInfoSource source(shown.get(), bob);
    EXPECT_EQ(ask(source, "First"), "Bob");
    EXPECT_EQ(ask(source, "composite"), "Class photo");
    EXPECT_EQ(ask(source, "nothing"), "(not found)");
}

// The nested sources read a subject's folders, family and job only when a lookup needs them: after a
// lookup of the subject's own field they answer every field as a source that read them all at once.
TEST_F(CompositeValues, TheNestedSourcesAnswerTheSubjectsFoldersAndJobAfterItsOwnFields)
{
    const auto shown = page(withLabels("Class photo", {room}));
    const char *fields[] = {"First", "folder", "Grade", "Room", "Motto", "name", "Last"};
    for (const CString &who : {bob, cy}) {
        CItemInfoSource whole(document.get(), who);
        CCompositePage::CPageItemInfoSource one(shown.get(), who);
        const std::vector<CString> subjects = {who};
        const std::vector<CString> rowNames;
        CCompositePage::CMultipleItemsInfoSource rows(shown.get(), &subjects, &rowNames);
        rows.Rewind();
        ASSERT_TRUE(rows.NextRecord());
        // Fields of the subject, its folders and the job; the answers are not a vacuous comparison.
        int answered = 0;
        for (const char *field : fields) {
            SCOPED_TRACE(field);
            const std::string expected = ask(whole, field);
            if (expected == "(not found)")
                continue;
            ++answered;
            EXPECT_EQ(ask(one, field), expected);
            EXPECT_EQ(ask(rows, field), expected);
        }
        EXPECT_GE(answered, 4);
    }
}

} // namespace
} // namespace compositetest
