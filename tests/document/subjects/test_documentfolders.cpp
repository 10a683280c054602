// The document's folder texts from the job's templates, the display order of folders, folder details
// set from "reference%value" texts, and the refused folder-parent cycles.
#include "subjectstest.h"

namespace {

using namespace subjectstest;

class DocumentFolders : public SubjectsTest {
protected:
    void setTemplate(int slot, const char *text)
    {
        // The job's tags are copied, changed and set back whole, so the other templates stay as
        // they were. Slot 1 holds the label template and slot 2 that of the caption.
        CDetailsTags tags = *document->GetFolderDetailTags();
        tags.entries[size_t(slot)].text = CString(text);
        document->SetFolderDetailTags(tags);
    }
};

TEST_F(DocumentFolders, LabelAndCaptionFollowTheTemplates)
{
    const CString room = folder("Class 3", CString(), {{"Room", Variant(CString("R9"))}});
    EXPECT_EQ(u8(document->GetFolderLabel(room)), "Class 3");
    EXPECT_EQ(u8(document->GetFolderCaption(room)), "Class 3");
    EXPECT_EQ(u8(document->GetFolderLabel(CString("missing"))), "");

    // While slot 2 is empty the caption follows the label template, so one change shows in both
    // texts.
    setTemplate(1, "@name in @Room");
    EXPECT_EQ(u8(document->GetFolderLabel(room)), "Class 3 in R9");
    EXPECT_EQ(u8(document->GetFolderCaption(room)), "Class 3 in R9");

    // Until rendering registers its sources the document answers: object fields give nothing.
    setTemplate(2, "[@what]");
    EXPECT_EQ(u8(document->GetFolderCaption(room)), "[]");
    // The registration lasts until the end of the test. The source then answers @what with type 1
    // for a folder, its id, and the image id, or "own" when the caller passes no image.
    const ObjectSourceScope sources;
    EXPECT_EQ(u8(document->GetFolderCaption(room)), "[1/" + u8(room) + "/own]");
    EXPECT_EQ(u8(document->GetFolderCaption(room, CString("img"))), "[1/" + u8(room) + "/img]");
}

TEST_F(DocumentFolders, SortsByLeadingNumberThenName)
{
    setTemplate(1, "@Room");
    // Rooms 9 and 10 compare as numbers, so 9 comes first. The two folders in room 9 fall back to
    // their names without regard to case, which puts beta before Zed. A label without a number
    // follows, and the empty one is last.
    const CIdSet ids = {folder("Zed", CString(), {{"Room", Variant(CString("9"))}}),
                        folder("Alpha", CString(), {{"Room", Variant(CString("10"))}}),
                        folder("beta", CString(), {{"Room", Variant(CString("9"))}}),
                        folder("Gym", CString(), {{"Room", Variant(CString("Gym"))}}), folder("Nowhere")};
    EXPECT_EQ(named(document->SortFolderIds(ids)),
              (std::vector<std::string>{"beta", "Zed", "Alpha", "Gym", "Nowhere"}));

    // A sort field takes over from the label.
    CDetailsFields fields = *document->GetFolderDetailFields();
    fields.Add(Field("Order", DetailText, SpecialSort));
    document->SetFolderDetailFields(fields);
    const CString first = folder("Last by label", CString(), {{"Order", Variant(CString("1"))}});
    // This folder has no room and would sort behind the others by label; only its "1" in the sort
    // field brings it to the front.
    EXPECT_EQ(document->SortFolderIds({first, *ids.begin()}).front(), first);
    // The label template "@Room" gives this folder an empty label.
    document->AssignFolderKey(first, CString("K1"));
    // The parts are the number padded to ten places, the sort text, the label and the key. The
    // empty label leaves two slashes in a row.
    EXPECT_EQ(u8(document->GetFolderSortText(first, true)), "         1/1//K1");
}

TEST_F(DocumentFolders, SetsDetailsFromText)
{
    const CString f = folder("F");
    // Positions count from 1, so 2 is Grade and 3 is out of range. Names ignore case, and the
    // value keeps every percent sign after the first.
    struct Case {
        const char *text;
        const char *field;
        const char *value;
    } const cases[] = {
        {"2%Blue", "id-Grade", "Blue"},
        {"room%1A%b", "id-Room", "1A%b"},
        {"Room", "id-Room", ""},
        {"%Blue", "", ""},
        {"3%x", "", ""},
        {"Hall%x", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const CTheDocument::FieldValueText parsed = document->ParseFieldValueText(CString(c.text));
        EXPECT_EQ(u8(parsed.field), c.field);
        EXPECT_EQ(parsed.value.isEmpty() ? "" : u8(parsed.value.toText()), c.value);
        // The value is an empty variant only when no field was found. "Room" without a percent
        // sign still finds its field and carries an empty text.
        EXPECT_EQ(parsed.value.isEmpty(), *c.field == 0);
    }
    document->SetFolderDetailText(f, CString("1%East wing"));
    document->SetFolderDetailText(f, CString("%ignored"));
    EXPECT_EQ(u8(document->GetFolderDetailValue(f, CString("id-Room")).toText()), "East wing");
    EXPECT_EQ(document->GetFolderDetails(f).GetCount(), 1);
}

TEST_F(DocumentFolders, RefusesParentCycles)
{
    // The folders form a chain with A at the top, so the loop tries A under itself, under its
    // child and under its grandchild.
    const CString a = folder("A"), b = folder("B", a), c = folder("C", b);
    for (const CString &parent : {a, b, c}) {
        SCOPED_TRACE(names[parent]);
        EXPECT_FALSE(document->CanSetFolderParent(a, parent));
        EXPECT_THROW(document->SetFolderParent(a, parent), CMyException);
    }
    EXPECT_EQ(u8(document->GetFolderParent(a)), "");
    EXPECT_EQ(u8(document->GetFolderParent(c)), u8(b));
    document->SetFolderParent(c, CString());
    // Moving C to the top leaves A and C there, while B is still under A.
    EXPECT_EQ(document->GetTopLevelFolders().size(), 2);
}

} // namespace
