// The folder copy of a merge: matching, parents first, cycles of older sources, details and tags.
#include "document/merge/jobmerge.h"
#include "mergetest.h"

namespace mergetest {
namespace {

// Fixture with a target `document` and a `source`. CopyFoldersFrom() copies all folders,
// CopyFolder() one folder with its parents; both record their results in `data.folders`, from
// source id to target id.
class FolderCopy : public MergeTest {
protected:
    void SetUp() override
    {
        MergeTest::SetUp();
        createSource();
    }
};

TEST_F(FolderCopy, TwoSourceFoldersOfOneNameBothMapToTheTargetsFolderOfThatName)
{
    // The names differ only in case, which the match ignores. Several source folders may therefore
    // share one target folder, and the map need not be reversible.
    const CString first = addFolder(*source, CString(), "Choir");
    const CString second = addFolder(*source, CString(), "choir");
    const CString choir = addFolder(*document, CString(), "Choir");
    MergeData data(1, 0, 0, MergeData::kEverything);
    CopyFoldersFrom(*document, *source, data);
    EXPECT_EQ(data.folders.at(first), choir);
    EXPECT_EQ(data.folders.at(second), choir);
    // A matched folder is not entered in `newFolders`; that set is for folders the copy made
    // itself.
    EXPECT_TRUE(data.newFolders.empty());
    EXPECT_EQ(target().GetFolders().size(), 1);
}

TEST_F(FolderCopy, AnIdFieldTextIsTheMatchTextBeforeTheName)
{
    // The role SpecialUnique makes this the id field, whose text is compared first.
    const CString code = addField(*source, kFolderLevel, "Code", DetailText, SpecialUnique);
    const CString own = addField(*document, kFolderLevel, "Code", DetailText, SpecialUnique);
    const CString sourceFolder = addFolder(*source, CString(), "Class 5", values(code, CString("C5")));
    // A decoy with the same name but another id text. If names were compared first, it would win
    // over "Year five", whose "c5" equals "C5" apart from case.
    addFolder(*document, CString(), "Class 5", values(own, CString("OTHER")));
    const CString byCode = addFolder(*document, CString(), "Year five", values(own, CString("c5")));
    MergeData data(1, 0, 0, MergeData::kEverything);
    // From source field id to field name. The id text of the source folder can be related to the
    // target's field only through this entry.
    data.folderFields[code] = CString("Code");
    CopyFoldersFrom(*document, *source, data);
    EXPECT_EQ(data.folders.at(sourceFolder), byCode);
}

TEST_F(FolderCopy, AThreeLevelChainLandsEachFolderUnderTheCopyOfItsParent)
{
    const CString a = addFolder(*source, CString(), "A");
    const CString b = addFolder(*source, a, "B");
    const CString c = addFolder(*source, b, "C");
    // Matching is off, so each folder of the chain has to be made new.
    MergeData data(0, 1, 0, MergeData::kEverything);
    // The deepest first: its parents are copied on the way.
    const CString copied = CopyFolder(*document, *source, c, data);
    // One call for "C" makes three folders, since "B" and "A" must exist before their children can
    // be placed.
    ASSERT_EQ(data.newFolders.size(), 3u);
    const CString bCopy = target().GetFolderParent(copied);
    EXPECT_EQ(target().GetFolderName(bCopy), CString("B"));
    const CString aCopy = target().GetFolderParent(bCopy);
    EXPECT_EQ(target().GetFolderName(aCopy), CString("A"));
    EXPECT_TRUE(target().GetFolderParent(aCopy).IsEmpty());
    EXPECT_EQ(data.folders.at(a), aCopy);
    // "B" is already in `data.folders`, so the call returns the copy made on the way to "C". The
    // folder count stays at 3 although matching is off.
    EXPECT_EQ(CopyFolder(*document, *source, b, data), bCopy);
    EXPECT_EQ(target().GetFolders().size(), 3);
}

TEST_F(FolderCopy, AParentCycleOfAnOlderSourceEndsAtTheRoot)
{
    ForeignDocument foreign;
    // The first text of a record is the parent id and the last the name, so "1" lies under "2" and
    // "2" under "1". Copying parents first would go round for ever without a check for folders in
    // progress.
    foreign.store().folders = {{CString("1"), {CString("2"), CString(), CString("Left")}},
                               {CString("2"), {CString("1"), CString(), CString("Right")}}};
    MergeData data(0, 0, 0, MergeData::kEverything);
    CopyFoldersFrom(*document, *foreign.document, data);
    ASSERT_EQ(target().GetFolders().size(), 2);
    // "1" is copied first, so its parent "2" meets "1" in progress and goes to the root.
    const CString left = data.folders.at(CString("1")), right = data.folders.at(CString("2"));
    EXPECT_TRUE(target().GetFolderParent(right).IsEmpty());
    EXPECT_EQ(target().GetFolderParent(left), right);
}

TEST_F(FolderCopy, AnIdTheSourceDoesNotHoldBecomesAnEmptyTopFolderOrItself)
{
    MergeData data(1, 0, 0, MergeData::kEverything);
    // The unknown id still yields a usable folder, so a reference to it has somewhere to point. It
    // keeps the id "GHOST" and has no name.
    const CString made = CopyFolder(*document, *source, CString("GHOST"), data);
    EXPECT_EQ(made, CString("GHOST"));
    EXPECT_TRUE(target().FolderExists(made));
    EXPECT_TRUE(target().GetFolderName(made).IsEmpty());
    EXPECT_TRUE(data.newFolders.count(made));
    // A second run of the same store kind finds it.
    MergeData again(1, 0, 0, MergeData::kEverything);
    // `again` starts with empty maps, so the folder can only be found in the target itself.
    EXPECT_EQ(CopyFolder(*document, *source, CString("GHOST"), again), made);
    EXPECT_TRUE(again.newFolders.empty());
    EXPECT_EQ(target().GetFolders().size(), 1);
}

TEST_F(FolderCopy, AMatchedFolderMergesDetailsByModeAndUnitesTags)
{
    const CString grade = addField(*source, kFolderLevel, "Grade");
    const CString room = addField(*source, kFolderLevel, "Room");
    const CString ownGrade = addField(*document, kFolderLevel, "Grade");
    const CString ownRoom = addField(*document, kFolderLevel, "Room");
    // Both sides have a grade, but only the source has a room. That way one merge shows a conflict
    // and a gap.
    CDetailsValues incoming = values(grade, CString("5"));
    incoming.Set(room, Variant(CString("12")));
    const CString folder = addFolder(*source, CString(), "Choir", incoming);
    source->SetFolderTags(folder, {CString("sing")});
    const CString own = addFolder(*document, CString(), "Choir", values(ownGrade, CString("4")));
    target().SetFolderTags(own, {CString("mon")});
    // Mode 2 fills gaps only: the target's grade "4" stays against the incoming "5", and the
    // missing room becomes "12".
    MergeOptions::Current().detailsMode = 2;
    MergeData data(1, 0, 0, MergeData::kEverything);
    // Keyed by the source's field ids, with the names by which the target's fields are found.
    data.folderFields = {{grade, CString("Grade")}, {room, CString("Room")}};
    CopyFoldersFrom(*document, *source, data);
    EXPECT_EQ(text(target().GetFolderDetailValue(own, ownGrade)), CString("4"));
    EXPECT_EQ(text(target().GetFolderDetailValue(own, ownRoom)), CString("12"));
    // Tags are united whatever the target already has, so "mon" stays and "sing" is added.
    EXPECT_EQ(target().GetFolderTags(own), (TagSet{CString("mon"), CString("sing")}));
}

} // namespace
} // namespace mergetest
