// The holdings of the job's structure on their own: the repairs an open makes and the derived
// subject indexes with their invalidation.
#include "filestore/subjects/structureholdings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using gqv::StructureHoldings;
using gqv::SubjectIndexes;

// Adds the records alone and no link in the folder tree, so each test sets the parents itself,
// including wrong ones.
void addFolders(StructureHoldings &s, std::initializer_list<const char *> ids)
{
    for (const char *id : ids) {
        FolderRecord folder;
        folder.id = CString(id);
        s.folders.Add(folder);
    }
}

// As with the folders, only records are added: the subjects get no memberships and no home.
void addItems(StructureHoldings &s, std::initializer_list<const char *> ids)
{
    for (const char *id : ids) {
        ItemRecord item;
        item.id = CString(id);
        s.items.Add(item);
    }
}

// Writes each folder as "folder>parent " in the order of the records, so one text shows the whole
// tree. For a at the root and b inside it that is "a> b>a ".
std::string parents(const StructureHoldings &s)
{
    std::string out;
    for (const FolderRecord &folder : s.folders.GetRecords())
        out += folder.id.toUtf8() + ">" + s.folderTree.Get(folder.id).toUtf8() + " ";
    return out;
}

TEST(StructureHoldings, CycleCutMovesTheFolderWhereTheWalkMeetsItselfToTheRoot)
{
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, const char *>> links; // folder, parent
        bool changed;
        const char *parents;
    };
    // Only one link of a loop is cut, and the rest of the tree stays. From a over b and c back to
    // a, the walk meets a again, so a goes to the root and b>c and c>a remain. When a leads into
    // the loop of b and c, the walk meets b again, so b is moved and a keeps its parent. A parent
    // that is not in the list is no loop and is left alone by this repair.
    const Case cases[] = {
        {"no cycle", {{"a", ""}, {"b", "a"}, {"c", "b"}}, false, "a> b>a c>b "},
        {"own parent", {{"a", "a"}, {"b", "a"}, {"c", ""}}, true, "a> b>a c> "},
        {"two folders", {{"a", "b"}, {"b", "a"}, {"c", ""}}, true, "a> b>a c> "},
        {"three folders with a tail", {{"a", "b"}, {"b", "c"}, {"c", "a"}}, true, "a> b>c c>a "},
        {"cycle reached from a tail", {{"a", "b"}, {"b", "c"}, {"c", "b"}}, true, "a>b b> c>b "},
        {"parent outside the list", {{"a", "x"}, {"b", "a"}, {"c", ""}}, false, "a>x b>a c> "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StructureHoldings s;
        addFolders(s, {"a", "b", "c"});
        for (const auto &[folder, parent] : c.links)
            s.folderTree.Set(CString(folder), CString(parent));
        EXPECT_EQ(s.CutFolderCycles(), c.changed);
        EXPECT_EQ(parents(s), c.parents);
        // One pass has to be enough: a second one finds nothing left to cut and reports no change.
        EXPECT_FALSE(s.CutFolderCycles());
    }
}

TEST(StructureHoldings, IsFolderInsideAnswersProperAncestorsOnly)
{
    StructureHoldings s;
    addFolders(s, {"a", "b", "c", "d"});
    s.folderTree.Set(CString("a"), CString());
    s.folderTree.Set(CString("b"), CString("a"));
    s.folderTree.Set(CString("c"), CString("b"));
    s.folderTree.Set(CString("d"), CString());
    // The tree is c in b in a, with d beside a. A folder is not inside itself, the empty id of the
    // root is not an ancestor, and an unknown folder is inside nothing.
    struct Case {
        const char *folder, *ancestor;
        bool inside;
    } const cases[] = {{"c", "a", true},  {"c", "b", true}, {"b", "c", false}, {"a", "a", false},
                       {"c", "d", false}, {"c", "", false}, {"x", "a", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " in " + c.ancestor);
        EXPECT_EQ(s.IsFolderInside(CString(c.folder), CString(c.ancestor)), c.inside);
    }
    // A loop that was never cut still answers.
    s.folderTree.Set(CString("a"), CString("c"));
    // The parents now run from a to c to b and back to a. As d is not among them, no match can end
    // the walk, so it has to stop by itself for the test to finish.
    EXPECT_FALSE(s.IsFolderInside(CString("a"), CString("d")));
}

TEST(StructureHoldings, RepairsDropLinksNamingMissingObjects)
{
    // One folder, one subject and one family exist. All other ids in the links below are missing,
    // some as the subject or family of a link and some as its folder.
    StructureHoldings s;
    addFolders(s, {"f1"});
    addItems(s, {"s1"});
    FamilyRecord family;
    family.id = CString("fam1");
    s.families.Add(family);
    s.itemFolders.AddLink(CString("f1"), CString("s1"));
    s.itemFolders.AddLink(CString("f1"), CString("gone"));
    s.itemHomes.Set(CString("s1"), CString("f1"));
    s.itemHomes.Set(CString("gone"), CString("f1"));
    // Missing on both sides: there is neither a subject s2 nor a folder nofolder, so the first
    // repair already takes this home out.
    s.itemHomes.Set(CString("s2"), CString("nofolder"));
    s.relationships.Set(CString("gone"), CString("f1"), CString("teacher"));
    s.familyMembers.AddLink(CString("fam1"), CString("s1"));
    s.familyMembers.AddLink(CString("fam1"), CString("gone"));
    s.familyMembers.AddLink(CString("famgone"), CString("s1"));
    s.familyFolders.AddLink(CString("f1"), CString("famgone"));
    s.familyHomes.Set(CString("famgone"), CString("f1"));
    s.familyHomes.Set(CString("fam1"), CString("nofolder"));

    // Each repair has work of its own, so each reports a change: the homes in nofolder go first,
    // then every link of the subject gone, then every link of the family famgone.
    EXPECT_TRUE(s.DropLinksOfMissingFolders());
    EXPECT_TRUE(s.DropMissingSubjects());
    EXPECT_TRUE(s.DropMissingFamilies());

    EXPECT_EQ(s.itemFolders.GetB(CString("f1")), std::vector<CString>{CString("s1")});
    EXPECT_EQ(gqv::AllManyOf(s.itemHomes), std::vector<CString>{CString("s1")});
    EXPECT_TRUE(s.relationships.GetAllItems().empty());
    EXPECT_EQ(s.familyMembers.GetB(CString("fam1")), std::vector<CString>{CString("s1")});
    EXPECT_EQ(s.familyMembers.GetA(CString("s1")), std::vector<CString>{CString("fam1")}); // not the missing family
    EXPECT_TRUE(s.familyFolders.GetAllA().empty());
    // The two homes go for different reasons: that of fam1 because its folder is missing, that of
    // famgone because the family is.
    EXPECT_TRUE(s.familyHomes.IsEmpty());
    // The || goes on to the next repair only after a false, so a false for the whole means that
    // all three ran and found nothing.
    EXPECT_FALSE(s.DropLinksOfMissingFolders() || s.DropMissingSubjects() || s.DropMissingFamilies());
}

// Each table alone naming a missing subject or family is repaired, and ids equal to a present one
// by IdLess ("07" for "7") count as present.
TEST(StructureHoldings, EachTableNamingAMissingObjectIsRepairedOnItsOwn)
{
    // The folder f1 exists in every case, so only the id of the subject or family can be the
    // reason for a repair.
    const CString f("f1"), gone("gone"), sameAsPresent("07");
    struct Case {
        const char *name;
        std::function<void(StructureHoldings &, const CString &)> link;
        std::function<bool(StructureHoldings &)> drop;
        std::function<bool(const StructureHoldings &)> linked; // the table still links the id
    };
    // Each row fills a single table and names the repair in charge of it, so a table left out of a
    // repair cannot hide behind another one. The row for family members links to the existing
    // subject 7, which leaves the family id as the only thing in question.
    const Case cases[] = {
        {"subject folders", [&](StructureHoldings &s, const CString &id) { s.itemFolders.AddLink(f, id); },
         [](StructureHoldings &s) { return s.DropMissingSubjects(); },
         [&](const StructureHoldings &s) { return !s.itemFolders.GetB(f).empty(); }},
        {"subject homes", [&](StructureHoldings &s, const CString &id) { s.itemHomes.Set(id, f); },
         [](StructureHoldings &s) { return s.DropMissingSubjects(); },
         [](const StructureHoldings &s) { return !s.itemHomes.IsEmpty(); }},
        {"relationships", [&](StructureHoldings &s, const CString &id) { s.relationships.Set(id, f, CString("t")); },
         [](StructureHoldings &s) { return s.DropMissingSubjects(); },
         [](const StructureHoldings &s) { return !s.relationships.GetAllItems().empty(); }},
        {"family folders", [&](StructureHoldings &s, const CString &id) { s.familyFolders.AddLink(f, id); },
         [](StructureHoldings &s) { return s.DropMissingFamilies(); },
         [&](const StructureHoldings &s) { return !s.familyFolders.GetB(f).empty(); }},
        {"family homes", [&](StructureHoldings &s, const CString &id) { s.familyHomes.Set(id, f); },
         [](StructureHoldings &s) { return s.DropMissingFamilies(); },
         [](const StructureHoldings &s) { return !s.familyHomes.IsEmpty(); }},
        {"family members", [&](StructureHoldings &s, const CString &id) { s.familyMembers.AddLink(id, CString("7")); },
         [](StructureHoldings &s) { return s.DropMissingFamilies(); },
         [](const StructureHoldings &s) { return !s.familyMembers.GetAllA().empty(); }},
    };
    // Folder f1, subject 7 and family 7.
    const auto present = [](StructureHoldings &s) {
        addFolders(s, {"f1"});
        addItems(s, {"7"});
        FamilyRecord family;
        family.id = CString("7");
        s.families.Add(family);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        StructureHoldings s;
        present(s);
        // An id spelled "07" must neither report a change nor lose its link, though it does not
        // match the text of the present "7".
        c.link(s, sameAsPresent);
        EXPECT_FALSE(c.drop(s));
        EXPECT_TRUE(c.linked(s));

        // Begins with fresh holdings, as the link kept above would otherwise still be in the table
        // and spoil the check that it is empty.
        StructureHoldings other;
        present(other);
        c.link(other, gone);
        EXPECT_TRUE(c.drop(other));
        EXPECT_FALSE(c.linked(other));
        EXPECT_FALSE(c.drop(other));
    }
}

TEST(StructureHoldings, RemovingAFolderTakesItOutOfEveryTable)
{
    StructureHoldings s;
    const CString f("f"), child("child"), s1("s1");
    // No records are added, only links: taking a folder out works on the link tables alone. The
    // folder f is named on both sides of the tree, with a parent of its own and as the parent of
    // child.
    s.folderTree.Set(f, CString());
    s.folderTree.Set(child, f);
    s.imageFolders.Set(CString("img"), f);
    s.folderImage.Set(f, CString("img"));
    s.itemFolders.AddLink(f, s1);
    s.itemHomes.Set(s1, f);
    s.relationships.Set(s1, f, CString("teacher"));
    s.familyFolders.AddLink(f, CString("fam"));
    s.familyHomes.Set(CString("fam"), f);
    s.folderGroups.Set(CString("g"), f);
    s.folderComposites.Set(CString("c"), f);

    s.RemoveFolderLinks(f);
    EXPECT_FALSE(s.folderTree.Contains(f));
    EXPECT_FALSE(s.folderTree.Contains(child)); // read as a root folder until the next open
    EXPECT_TRUE(s.imageFolders.IsEmpty());
    EXPECT_TRUE(s.folderImage.IsEmpty());
    EXPECT_TRUE(s.itemFolders.GetAllA().empty());
    EXPECT_TRUE(s.itemHomes.IsEmpty());
    // Asked for the exact pair, so it is the link with the text "teacher" that has to be gone.
    EXPECT_FALSE(s.relationships.Contains(s1, f));
    EXPECT_TRUE(s.familyFolders.GetAllA().empty());
    EXPECT_TRUE(s.familyHomes.IsEmpty());
    EXPECT_TRUE(s.folderGroups.IsEmpty());
    EXPECT_TRUE(s.folderComposites.IsEmpty());
}

TEST(StructureHoldings, FamilySetLinksAreWrittenWithoutTheEmptySet)
{
    StructureHoldings s;
    s.familySetLinks.Set(CString("f1"), CString());
    s.familySetLinks.Set(CString("f2"), CString("set"));
    // Works on a separate result, leaving out f1 because its set is empty. The two checks below
    // make sure that the holdings themselves have not lost that link.
    const CObjectLinksOneMany written = s.FamilySetLinksWithoutEmptySet();
    EXPECT_EQ(gqv::AllManyOf(written), std::vector<CString>{CString("f2")});
    EXPECT_EQ(s.familySetLinks.Get(CString("f1")), CString()); // the holding keeps it
    // Asked besides Get, so that the link itself has to be there and not just an empty answer.
    EXPECT_TRUE(s.familySetLinks.Contains(CString("f1")));
}

TEST(SubjectIndexes, NameKeysAreCachedUntilDroppedOrReset)
{
    SubjectIndexes indexes;
    int made = 0;
    // Every call gives the next number, so the text of a key tells which call made it. A second
    // answer of "1" shows that the held key was used and nothing was made.
    auto make = [&made] { return CString(std::to_string(++made).c_str()); };
    EXPECT_EQ(indexes.NameKey(CString("s1"), make), CString("1"));
    EXPECT_EQ(indexes.NameKey(CString("s1"), make), CString("1"));
    EXPECT_EQ(indexes.NameKey(CString("s2"), make), CString("2"));
    // Only the named subject loses its key. The next key for s1 is "3" because "1" and "2" were
    // already given out, while s2 still has its own.
    indexes.Drop(CString("s1"));
    EXPECT_FALSE(indexes.HasNameKey(CString("s1")));
    EXPECT_TRUE(indexes.HasNameKey(CString("s2")));
    EXPECT_EQ(indexes.NameKey(CString("s1"), make), CString("3"));
    // Unlike Drop, this forgets the keys of all subjects, including that of s2, which was never
    // dropped.
    indexes.Reset();
    EXPECT_FALSE(indexes.HasNameKey(CString("s2")));
}

TEST(SubjectIndexes, IdTextIndexIsRebuiltOnlyWhenStale)
{
    SubjectIndexes indexes;
    int builds = 0;
    // Captured by reference by build, so replacing the entries later changes what the next build
    // adds. "A7" and "a7" differ only in case and must be found together, in the order they were
    // added.
    std::vector<std::pair<const char *, const char *>> entries{{"A7", "s1"}, {"b2", "s2"}, {"a7", "s3"}};
    auto build = [&](const SubjectIndexes::AddEntry &add) {
        ++builds;
        for (const auto &[text, id] : entries)
            add(CString(text), CString(id));
    };
    const int subjects = SubjectIndexes::kSubjectLevel, families = SubjectIndexes::kFamilyLevel;
    EXPECT_TRUE(indexes.IsStale(subjects));
    EXPECT_EQ(indexes.FindByIdText(subjects, CString("a7"), build),
              (std::vector<CString>{CString("s1"), CString("s3")}));
    // Answered from the index that the question before it built, so the count of builds stays at
    // 1.
    EXPECT_EQ(indexes.FindByIdText(subjects, CString("B2"), build), std::vector<CString>{CString("s2")});
    EXPECT_EQ(builds, 1);

    entries = {{"c9", "s4"}};
    // Dropping one subject makes the whole subject index stale, not just the entries of s1. The
    // rebuild sees only c9, so "a7" finds nothing, not even s3.
    indexes.Drop(CString("s1"));
    EXPECT_EQ(indexes.FindByIdText(subjects, CString("a7"), build), std::vector<CString>{});
    EXPECT_EQ(builds, 2);

    // The family level has an index of its own that has not been built yet, so this question
    // causes the third build even though the subject index is up to date.
    EXPECT_TRUE(indexes.FindByIdText(families, CString("c9"), build).size() == 1);
    EXPECT_EQ(builds, 3);
    indexes.Drop(CString("s4")); // a subject change leaves the family index alone
    EXPECT_FALSE(indexes.IsStale(families));
    // Makes both levels stale, in contrast to Drop above, which leaves the families alone.
    indexes.Reset();
    EXPECT_TRUE(indexes.IsStale(families));
    EXPECT_TRUE(indexes.IsStale(subjects));
    // A level that is neither subjects nor families answers with an empty list without calling
    // build: the count stays at 3 although the entries do hold c9.
    EXPECT_TRUE(indexes.FindByIdText(3, CString("c9"), build).empty());
    EXPECT_EQ(builds, 3);
}

} // namespace
