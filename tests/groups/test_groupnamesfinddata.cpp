// The names view's find indexes over a job file store: the three find texts, the separator, grey
// placed subjects and the selection of a single match.
#include "groups/names/groupnamesfinddata.h"

#include "tests/document/subjects/subjectstest.h"

#include <gtest/gtest.h>

namespace {

using Results = CGroupNamesFindData::Results;

// Three subjects in Room 1 and one outside it. Coleman begins with Cole and shares the initials
// and the colour of Ann Cole, so one search text can match on both sides of the separator.
class GroupNamesFindDataTest : public subjectstest::SubjectsTest {
protected:
    void SetUp() override
    {
        SubjectsTest::SetUp();
        room = folder("Room 1");
        annCole = subject("Ann", "Cole", room, {{"Colour", Variant(CString("Red"))}});
        benCole = subject("Ben", "Cole", room, {{"Colour", Variant(CString("Blue"))}});
        // Cid gets no Colour, which supplies the empty value for the detail field case.
        cidDunn = subject("Cid", "Dunn", room);
        annColeman = subject("Ann", "Coleman", CString(), {{"Colour", Variant(CString("Red"))}});
    }

    // The lines as names, "--" for the separator, "(grey)" after placed ones, "*" on the selection.
    std::vector<std::string> Lines(const Results &results)
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < results.lines.size(); ++i) {
            const CGroupNamesFindData::Line &line = results.lines[i];
            std::string text = line.IsSeparator() ? "--" : names[line.subjectId];
            if (line.placed)
                text += " (grey)";
            if (int(i) == results.selected)
                text += " *";
            out.push_back(text);
        }
        return out;
    }

    // Runs the whole sequence in the order the data needs: the subject lists for the folder, then
    // the find texts for those subjects, then the search. The provider is only lent to
    // ResetFindData and lives until this function returns.
    std::vector<std::string> Find(int via, const char *text, const CString &folderId)
    {
        CGroupNamesFindData data;
        data.ResetSubjectLists(*document, folderId);
        std::unique_ptr<CItemText> provider = MakeItemText(*document, via);
        data.ResetFindData(*document, provider.get());
        // placed stays empty unless a test sets it, and then no subject is reported as placed.
        return Lines(data.Find(CString(text), [&](const CString &id) { return id == placed; }));
    }

    CString room, annCole, benCole, cidDunn, annColeman, placed;
};

TEST_F(GroupNamesFindDataTest, MatchesByVia)
{
    using V = std::vector<std::string>;
    // The field cases count from kViaFirstField, and Colour is at index 2 here: "r" finds the two
    // Red subjects, not Blue or the missing value. With the initials "ac" Ann Coleman would match
    // too, but subjects outside the folder are not searched that way. Once there is some text, the
    // separator is present even when nothing matches.
    struct Case {
        const char *what;
        int via;
        const char *text;
        V lines;
    } const cases[] = {
        {"no text offers nothing", kViaName, "", V{}},
        {"two folder matches, one other", kViaName, "cole", V{"Ann Cole", "Ben Cole", "--", "Ann Coleman"}},
        {"a single folder match is selected", kViaName, "COLE b", V{"Ben Cole *", "--"}},
        {"a single other match is selected after the separator", kViaName, "colem", V{"--", "Ann Coleman *"}},
        {"no match leaves the separator", kViaName, "zz", V{"--"}},
        {"initials only in the folder", kViaInitials, "a", V{"Ann Cole *", "--"}},
        {"initials of others never offered", kViaInitials, "ac", V{"Ann Cole *", "--"}},
        {"a detail field, empty values left out", kViaFirstField + 2, "r", V{"Ann Cole *", "--", "Ann Coleman"}},
        {"a field index the job lacks", kViaFirstField + 40, "r", V{"--"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Find(c.via, c.text, room), c.lines);
    }
}

TEST_F(GroupNamesFindDataTest, PlacedSubjectsAreGrey)
{
    placed = benCole;
    // Cid Dunn is in the folder but is not offered for "c": the name is matched from its start
    // with the surname first, as "COLE b" finding Ben Cole also shows. A placed subject keeps its
    // line and is only marked.
    EXPECT_EQ(Find(kViaName, "c", room),
              (std::vector<std::string>{"Ann Cole", "Ben Cole (grey)", "--", "Ann Coleman"}));
}

TEST_F(GroupNamesFindDataTest, WithoutAFolderEverySubjectIsOther)
{
    EXPECT_EQ(Find(kViaName, "dunn", CString()), (std::vector<std::string>{"--", "Cid Dunn *"}));
}

// Fails for one subject; the others are still indexed.
class FailingText : public CItemText {
public:
    // The given id is the one for which GetText throws; the other subjects all get the text
    // "same", so one search reaches them all.
    explicit FailingText(const CString &failing) : m_failing(failing) {}
    CString GetText(CTheDocument &, const CString &id) override
    {
        if (id == m_failing)
            throw std::runtime_error("no text");
        return "same";
    }

private:
    CString m_failing;
};

TEST_F(GroupNamesFindDataTest, ASubjectWithoutTextIsLeftOut)
{
    CGroupNamesFindData data;
    data.ResetSubjectLists(*document, room);
    FailingText provider(benCole);
    data.ResetFindData(*document, &provider);
    // The exception for Ben stays inside ResetFindData and costs only his line. "SA" finds "same",
    // so case is ignored.
    EXPECT_EQ(Lines(data.Find("SA", [](const CString &) { return false; })),
              (std::vector<std::string>{"Ann Cole", "Cid Dunn", "--", "Ann Coleman"}));
    // A null provider is accepted and drops the texts of the previous call: the same search now
    // finds nobody. The subject lists are not reset in between, so the find texts can be rebuilt
    // on their own.
    data.ResetFindData(*document, nullptr);
    EXPECT_EQ(Lines(data.Find("SA", [](const CString &) { return false; })), std::vector<std::string>{"--"});
}

} // namespace

namespace {

// A field choice is an index that goes stale when the job's fields change, so it is looked up
// again by the name it had.
TEST(GroupNamesViaChoice, KeptByFieldName)
{
    using subjectstest::Field;
    const CDetailsFields fields = Fields({Field("Colour"), Field("First"), Field("Number")});
    // Number was at index 3 and is now the third field, so its choice becomes kViaFirstField + 2.
    // For the name and the initials the stored field name is ignored, as the "Colour" given with
    // kViaInitials shows. A field that cannot be found gives -1, and unlike the search text its
    // name must match in case.
    struct Case {
        const char *what;
        int via;
        const char *name;
        int kept;
    } const cases[] = {
        {"the name stays", kViaName, "", kViaName},
        {"the initials stay", kViaInitials, "Colour", kViaInitials},
        {"a field that moved", kViaFirstField + 3, "Number", kViaFirstField + 2},
        {"a field in place", kViaFirstField, "Colour", kViaFirstField},
        {"a field that is gone", kViaFirstField + 1, "Size", -1},
        {"names compare with case", kViaFirstField, "colour", -1},
        {"no choice", -1, "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeepViaChoice(c.via, c.name, fields), c.kept);
    }
}

} // namespace
