// The names of objects by their identifiers: folders, subjects, families and images by their
// identifying texts, customers by their keys.
#include "subjectstest.h"

#include "model/orders/customer.h"

namespace subjectstest {
namespace {

class ObjectNames : public SubjectsTest {
protected:
    // The tags come by value, so the text is changed in a copy and reaches the document only
    // through the setter. Entry 1 is the one whose text the expected names follow.
    void identifyingText(CDetailsTags tags, void (CTheDocument::*set)(const CDetailsTags &), const char *text)
    {
        tags.entries[1].text = CString(text);
        (document.get()->*set)(tags);
    }
};

TEST_F(ObjectNames, EachTypeAnswersItsIdentifyingText)
{
    // The folder has a value in Room, yet its name without a template is "Class 3" alone, unlike
    // subjects and families, whose field values are joined with commas.
    const CString room = folder("Class 3", CString(), {{"Room", Variant(CString("R9"))}});
    // Without templates: every field's value in order, empty ones too.
    const CString ann = subject("Ann", "Lee", room);
    const CString lees = family("Lee family", room, {{"Colour", Variant(CString("red"))}});
    const CString picture = image(4);
    // Defines the image field whose value is then stored under the id "id-Take".
    document->SetImageDetailFields(Fields({Field("Take")}));
    document->SetImageDetails(picture, CDetailsValues().With(CString("id-Take"), Variant(CString("T2"))));
    CCustomer customer;
    // Both key and last name are set, to show that the name is the key "C-17" and not "Lee".
    customer.CustomerKey = CString("C-17");
    customer.Lastname = CString("Lee");
    const CString buyer = document->AddCustomer(customer);

    // Types 3 and 0 give an empty name even with the id of an existing object, and so do ids that
    // are not found.
    const struct {
        CObjectID id;
        const char *name;
    } cases[] = {
        {CObjectID(1, room), "Class 3"},
        {CObjectID(2, ann), "Ann, Lee, , "},
        {CObjectID(4, lees), "Lee family, red, "},
        {CObjectID(6, picture), "T2"},
        {CObjectID(7, buyer), "C-17"},
        {CObjectID(3, room), ""},
        {CObjectID(0, ann), ""},
        {CObjectID(1, CString("missing")), ""},
        {CObjectID(2, CString("missing")), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(u8(document->GetObjectName(c.id)), c.name) << c.id.type << " " << u8(c.id.id);
}

TEST_F(ObjectNames, TheLevelTemplatesDecide)
{
    const CString room = folder("Class 3", CString(), {{"Room", Variant(CString("R9"))}});
    const CString ann = subject("Ann", "Lee", room, {{"Colour", Variant(CString("blue"))}});
    identifyingText(*document->GetFolderDetailTags(), &CTheDocument::SetFolderDetailTags, "@name in @Room");
    identifyingText(*document->GetItemDetailTags(), &CTheDocument::SetItemDetailTags, "@First (@Colour)");
    const ObjectSourceScope sources;
    // A subject template is set at this point too, but the folder is named by the template of its
    // own level.
    EXPECT_EQ(u8(document->GetObjectName(CObjectID(1, room))), "Class 3 in R9");
    // The subject's template is expanded through the subject's info source.
    identifyingText(*document->GetItemDetailTags(), &CTheDocument::SetItemDetailTags, "<@what>");
    EXPECT_EQ(u8(document->GetObjectName(CObjectID(2, ann))), "<2/" + u8(ann) + "/own>");
}

} // namespace
} // namespace subjectstest

namespace subjectstest {
namespace {

TEST_F(ObjectNames, SubjectNamesInTheirFormsAndFamilyMemberOrders)
{
    const CString ann = subject("Ann", "Lee");
    // Without a first name both forms give "Ray" alone, with no comma or space left over.
    const CString bare = subject("", "Ray");
    struct Case {
        CString id;
        int form;
        const char16_t *text;
    };
    for (const Case &c :
         {Case{ann, CTheDocument::kNameLastFirst, u"Lee, Ann"}, Case{ann, CTheDocument::kNameFirstLast, u"Ann Lee"},
          Case{bare, CTheDocument::kNameLastFirst, u"Ray"}, Case{bare, CTheDocument::kNameFirstLast, u"Ray"}})
        EXPECT_EQ(document->GetItemNameAs(c.id, c.form), CString(c.text)) << c.form;
    const CString lees = family("Lee family");
    document->AddFamilyMember(lees, ann);
    // The order belongs to the pair of family and member, so the subject joins the family first.
    // It is read back as the text "12".
    document->SetFamilyMemberOrder(lees, ann, {CString("12"), false});
    EXPECT_EQ(document->GetFamilyMemberOrder(lees, ann), CString("12"));
}

} // namespace
} // namespace subjectstest
