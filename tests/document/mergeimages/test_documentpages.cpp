// Group pages of the document: who receives copies, the comparison of name rows, and the copies of
// group pages, composite pages and item sheets from another job.
#include "document/merge/jobmerge.h"
#include "document/pages/grouppagerecipients.h"
#include "tests/document/mergeimages/mergetest.h"

#include "model/orders/preorderitems.h"

#include <algorithm>

namespace {

using mergetest::u8;
using Place = CGroupNames::POSITION;
using Copies = std::map<std::string, std::map<std::string, int>>;

// The second member is the typed text and the third the subject key; a subject place leaves the
// text empty.
Place subjectPlace(const CString &subject)
{
    return Place{Place::TypeSubject, CString(), subject, CString(), CString()};
}
Place namePlace(const char *name)
{
    return Place{Place::TypeText, CString(name), CString(), CString(), CString()};
}

// `from` is the page's own rule for its copies. In the tests below 3 takes the explicit copies, -1
// adds the extra copies to them, and 1 gives one to each subject of the folder.
CGroupCopies copiesFrom(LONG from, SHORT explicitCopies = 0, SHORT extra = 0)
{
    CGroupCopies copies;
    copies.CopiesFrom = from;
    copies.ExplicitCopies = explicitCopies;
    copies.ExtraCopies = extra;
    return copies;
}

// Works on the target document alone: one folder with Ann, Ben and Cat, in that order, so index 0
// in `subjects` is Ann.
class GroupPages : public mergetest::TwoJobs {
protected:
    void SetUp() override
    {
        TwoJobs::SetUp();
        folder = target().AddFolder(CString(), CString("Class 1"), CDetailsValues());
        for (const char *label : {"Ann", "Ben", "Cat"})
            subjects.push_back(target().AddItem(folder, CString(label), CDetailsValues()));
    }

    CString page(const char *subType, const CGroupCopies &copies = {})
    {
        // The sub type is the second half of the description; the recipients by orders are chosen
        // by it.
        return document->CreateGroupPage(folder, {CString("Class photo"), CString(subType)}, CGroupVersions(), copies,
                                         CGroupImages());
    }
    // Each call adds one more pre-order, so calls for the same subject add up: Ann with 3 and 1
    // has 4 in total.
    void orderGroup(int subject, const char *product, LONG copies)
    {
        PreOrderItem entry;
        entry.Selections = {PreOrderSelection{PreOrderSelection::Group, CString(product), copies}};
        document->AddPreOrder(CObjectID(2, subjects[subject]), {entry}, CString(), CString());
    }
    // Replaces subject ids by labels so that the expected values can be written down in the test.
    // This works only as long as labels are unique, since two subjects with the same label would
    // share an entry.
    Copies bySubject(const GroupPageRecipients &r)
    {
        Copies out;
        for (const auto &[subject, counts] : r.bySubject)
            for (const auto &[text, n] : counts)
                out[labelOf(subject)][u8(text)] = n;
        return out;
    }
    std::string labelOf(const CString &subject) { return u8(target().GetItemLabel(subject)); }
    static std::map<std::string, int> nameless(const GroupPageRecipients &r)
    {
        std::map<std::string, int> out;
        for (const auto &[text, n] : r.nameless)
            out[u8(text)] = n;
        return out;
    }

    CString folder;
    std::vector<CString> subjects;
};

TEST_F(GroupPages, RecipientsByNameRowsCountSubjectPlacesAndOtherPlaces)
{
    const CString id = page("");
    CGroupNames rows;
    rows.AddRow(CString("Back"), 0);
    // Ann stands in both rows and gets 2, Ben stands in one and gets 1, and Cat stands in none and
    // has no entry at all. The typed name and the empty place have no subject, so they count
    // together as 2 nameless copies.
    rows.AddPosition(0, subjectPlace(subjects[0]));
    rows.AddPosition(0, namePlace("Mr Teacher"));
    rows.AddRow(CString("Front"), 0);
    rows.AddPosition(1, subjectPlace(subjects[1]));
    rows.AddPosition(1, subjectPlace(subjects[0]));
    rows.AddPosition(1, Place());
    document->SetGroupPageRow(id, rows);

    const auto r = GetGroupPageRecipients(*document, id, 0);
    EXPECT_EQ(bySubject(r), (Copies{{"Ann", {{"", 2}}}, {"Ben", {{"", 1}}}}));
    EXPECT_EQ(nameless(r), (std::map<std::string, int>{{"", 2}}));
}

TEST_F(GroupPages, RecipientsByFolderGiveEverySubjectOneCopy)
{
    // The page itself asks for 9 explicit copies, but mode 1 in the call below takes precedence
    // over its setting.
    const CString id = page("", copiesFrom(3, 9));
    const auto r = GetGroupPageRecipients(*document, id, 1);
    EXPECT_EQ(bySubject(r), (Copies{{"Ann", {{"", 1}}}, {"Ben", {{"", 1}}}, {"Cat", {{"", 1}}}}));
    EXPECT_TRUE(r.nameless.empty());
}

TEST_F(GroupPages, RecipientsByOrdersCountTheOrdersOfThePagesSubType)
{
    // Ordered as "class" in lower case and still counted for a page of sub type "Class". An empty
    // sub type takes all orders: 3 + 1 = 4 for Ann and 2 for Ben.
    orderGroup(0, "class", 3);
    orderGroup(0, "Team", 1);
    orderGroup(1, "Team", 2);
    struct Case {
        const char *what;
        const char *subType;
        Copies expected;
    };
    const Case cases[] = {
        {"sub type without regard to case", "Class", {{"Ann", {{"", 3}}}}},
        {"another sub type", "Team", {{"Ann", {{"", 1}}}, {"Ben", {{"", 2}}}}},
        {"no sub type takes every group order", "", {{"Ann", {{"", 4}}}, {"Ben", {{"", 2}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = GetGroupPageRecipients(*document, page(c.subType), 2);
        EXPECT_EQ(bySubject(r), c.expected);
        EXPECT_TRUE(r.nameless.empty());
        // The page was created inside the call and its id not kept, so it is looked up through the
        // folder. It has to go before the next case creates its own page for the same folder.
        document->DeleteGroupPage(document->GetFolderGroupPage(folder));
    }
}

TEST_F(GroupPages, RecipientsByThePagesOwnSetting)
{
    // The modes -1, 7 and 3 all lead to the page's own CopiesFrom. In the last case mode 3 is
    // passed while the page says 1, and the result is by folder, with one entry for each of the 3
    // subjects.
    struct Case {
        const char *what;
        CGroupCopies copies;
        int mode;
        size_t subjectsWithCopies;
        std::map<std::string, int> nameless;
    };
    const Case cases[] = {
        {"explicit copies", copiesFrom(3, 5, 2), -1, 0, {{"", 5}}},
        {"setting -1 adds the extra copies", copiesFrom(-1, 5, 2), 7, 0, {{"", 7}}},
        {"setting by folder", copiesFrom(1, 5, 2), 3, 3, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const CString id = page("", c.copies);
        const auto r = GetGroupPageRecipients(*document, id, c.mode);
        EXPECT_EQ(r.bySubject.size(), c.subjectsWithCopies);
        EXPECT_EQ(nameless(r), c.nameless);
        document->DeleteGroupPage(id);
    }
}

TEST(GroupRowsEqual, ComparesWhatEachPlaceTypeHolds)
{
    // One row with one place, so two sets of rows differ only in what a case changes.
    const auto rowsWith = [](const Place &place, const char *caption = "Front") {
        CGroupNames rows;
        rows.AddRow(CString(caption), 0);
        rows.AddPosition(0, place);
        return rows;
    };
    Place withPrefix = namePlace("Ann");
    withPrefix.Prefix = CString("Dr");
    // This and the next variant fill in the member that their place type does not use; the
    // comparison must not look at it.
    Place textWithSubject = namePlace("Ann");
    textWithSubject.SubjectKey = CString("S9");
    Place subjectWithText = subjectPlace(CString("S1"));
    subjectWithText.Text = CString("Ann");
    struct Case {
        const char *what;
        CGroupNames a, b;
        bool equal;
    };
    CGroupNames twoRows = rowsWith(namePlace("Ann"));
    // The first row equals that of the other side, so only the number of rows can tell them apart.
    twoRows.AddRow(CString("Back"), 0);
    const Case cases[] = {
        {"same typed name", rowsWith(namePlace("Ann")), rowsWith(namePlace("Ann")), true},
        {"other typed name", rowsWith(namePlace("Ann")), rowsWith(namePlace("Ben")), false},
        {"a typed place ignores its subject", rowsWith(namePlace("Ann")), rowsWith(textWithSubject), true},
        {"a subject place ignores its text", rowsWith(subjectPlace(CString("S1"))), rowsWith(subjectWithText), true},
        {"other subject", rowsWith(subjectPlace(CString("S1"))), rowsWith(subjectPlace(CString("S2"))), false},
        {"other prefix", rowsWith(namePlace("Ann")), rowsWith(withPrefix), false},
        {"other caption", rowsWith(namePlace("Ann")), rowsWith(namePlace("Ann"), "Back"), false},
        {"other place type", rowsWith(namePlace("")), rowsWith(Place()), false},
        {"other row count", rowsWith(namePlace("Ann")), twoRows, false},
        {"no rows", CGroupNames(), CGroupNames(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GroupRowsEqual(c.a, c.b), c.equal);
        // Asked the other way round as well, because a comparison that walks only the rows of its
        // first argument could miss an extra row in the second.
        EXPECT_EQ(GroupRowsEqual(c.b, c.a), c.equal);
    }
}

} // namespace

namespace {

CGroupImages groupImages(std::initializer_list<std::pair<CString, const char *>> entries)
{
    CGroupImages images;
    // Inserting at the current count appends, so the images keep the order of the list. Each one
    // gets a ReservedID, which lets the test see that a copied image arrives without it.
    for (const auto &[id, description] : entries)
        images.Insert(images.GetCount(), {id, CString(description), CString("reserved")});
    return images;
}

CGroupVersions version(const char *code)
{
    CGroupVersions versions;
    versions.base.Code = CString(code);
    return versions;
}

// Source folders and subjects mapped to target ones as the folder and subject copies would.
class PageCopies : public mergetest::TwoJobs {
protected:
    // Both subjects belong to the first folder. Everything created here is entered in `data`; what
    // a test adds later without an entry stands for something the run did not copy.
    void SetUp() override
    {
        TwoJobs::SetUp();
        for (const char *name : {"Class 1", "Class 2"}) {
            sourceFolders.push_back(from().AddFolder(CString(), CString(name), CDetailsValues()));
            targetFolders.push_back(target().AddFolder(CString(), CString(name), CDetailsValues()));
            data.folders[sourceFolders.back()] = targetFolders.back();
        }
        for (const char *label : {"Ann", "Ben"}) {
            sourceSubjects.push_back(from().AddItem(sourceFolders[0], CString(label), CDetailsValues()));
            targetSubjects.push_back(target().AddItem(targetFolders[0], CString(label), CDetailsValues()));
            data.items[sourceSubjects.back()] = targetSubjects.back();
        }
    }

    // Starts with folders and items only. A test that needs images translated adds them to
    // `data.images` itself.
    MergeData data{0, 0, 1, MergeData::kEverything};
    // Source and target vectors run in parallel: the same index means the same folder or subject
    // in the other job.
    std::vector<CString> sourceFolders, targetFolders, sourceSubjects, targetSubjects;
};

TEST_F(PageCopies, AGroupPageUpdatesTheTargetFoldersPage)
{
    CGroupCopies targetCopies;
    targetCopies.CopiesFrom = 3;
    targetCopies.ExplicitCopies = 2;
    CGroupNames oldRows;
    oldRows.AddRow(CString("Old"), 0);
    // The target folder already has a page, so the copy must update this one and not create a
    // second.
    const CString existing =
        target().CreateGroupPage(targetFolders[0], {CString("Old"), CString("Old type")}, version("OLD"), targetCopies,
                                 groupImages({{CString("T-own"), "kept"}}));
    target().SetGroupPageRow(existing, oldRows);

    const CString sourceUncopiedSubject = from().AddItem(sourceFolders[0], CString("Cat"), CDetailsValues());
    CGroupNames rows;
    rows.AddRow(CString("Front"), 2);
    rows.AddPosition(0, subjectPlace(sourceSubjects[1]));
    // A subject place that also has text. The subject cannot be translated, so the copy has to
    // drop the key and keep the text "Cat".
    Place lost = subjectPlace(sourceUncopiedSubject);
    lost.Text = CString("Cat");
    rows.AddPosition(0, lost);
    rows.AddPosition(0, namePlace("Mr Teacher"));
    const CString page =
        from().CreateGroupPage(sourceFolders[0], {CString("Class photo"), CString("Class")}, version("V2"),
                               copiesFrom(1), groupImages({{CString("S1"), "first"}, {CString("S2"), "not copied"}}));
    from().SetGroupPageRow(page, rows);
    // Only S1 has a counterpart. S2 is left without one, so its entry must not reach the target
    // page.
    data.images[CString("S1")] = CString("T1");

    CopyGroupPagesFrom(*document, *source, data);

    EXPECT_EQ(document->GetGroupPages().size(), 1);
    EXPECT_EQ(data.groupPages[page], existing);
    EXPECT_EQ(document->GetGroupPageDescription(existing), DescriptionPair(CString("Class photo"), CString("Class")));
    EXPECT_EQ(document->GetGroupPageVersion(existing).base.Code, CString("V2"));
    const CGroupImages images = document->GetGroupPageImages(existing);
    ASSERT_EQ(images.GetCount(), 2);
    // The page's own image stays in front and the translated one is added behind it: T-own, then
    // T1.
    EXPECT_EQ(images[0].ImageID, CString("T-own"));
    EXPECT_EQ(images[1].ImageID, CString("T1"));
    EXPECT_EQ(images[1].Description, CString("first"));
    EXPECT_TRUE(images[1].ReservedID.IsEmpty());

    CGroupNames expected;
    expected.AddRow(CString("Front"), 2);
    expected.AddPosition(0, subjectPlace(targetSubjects[1]));
    Place withoutSubject = lost;
    // The place keeps its type and text and loses only the subject key.
    withoutSubject.SubjectKey = CString();
    expected.AddPosition(0, withoutSubject);
    expected.AddPosition(0, namePlace("Mr Teacher"));
    EXPECT_TRUE(GroupRowsEqual(document->GetGroupPageNames(existing), expected));
    // Checked on its own because GroupRowsEqual does not look at the text of a subject place and
    // would not notice if it were lost.
    EXPECT_EQ(document->GetGroupPageNames(existing).GetPosition(0, 1).Text, CString("Cat"));
    // The target page already had copy settings, so its 2 explicit copies stay; the source page
    // has 0 there.
    EXPECT_EQ(document->GetGroupPageCopies(existing).ExplicitCopies, 2);
}

TEST_F(PageCopies, GroupPageCopiesAndFoldersEdgeCases)
{
    // The second target folder has no page yet, so this one is created and not merged into an
    // existing page.
    const CString toNewPage = from().CreateGroupPage(sourceFolders[1], {CString("B"), CString()}, version("B"),
                                                     copiesFrom(3, 4, 1), CGroupImages());
    const CString uncopiedFolder = from().AddFolder(CString(), CString("Not copied"), CDetailsValues());
    // Its folder has no entry in `data.folders`, so there is no place for the page in the target.
    // It is dropped and gets no entry in `data.groupPages` either.
    const CString dropped =
        from().CreateGroupPage(uncopiedFolder, {CString("C"), CString()}, version("C"), copiesFrom(1), CGroupImages());
    CopyGroupPagesFrom(*document, *source, data);

    const CString made = document->GetFolderGroupPage(targetFolders[1]);
    ASSERT_FALSE(made.IsEmpty());
    EXPECT_EQ(data.groupPages[toNewPage], made);
    // A page with all-0 copies takes the source's.
    EXPECT_EQ(document->GetGroupPageCopies(made).ExplicitCopies, 4);
    EXPECT_EQ(document->GetGroupPageCopies(made).ExtraCopies, 1);
    EXPECT_FALSE(data.groupPages.count(dropped));
    EXPECT_EQ(document->GetGroupPages().size(), 1);
}

class CompositeCopies : public PageCopies {
protected:
    // Sets only the included folder and subjects; the other members stay at their defaults, so two
    // pages made this way differ only in what the test passes.
    CItemsSet items(const CString &folder, std::vector<CString> subjects)
    {
        CItemsSet set;
        set.includedFolders = {folder};
        set.includedSubjects = std::move(subjects);
        return set;
    }
    CString addPage(CTheDocumentImpl &store, const char *description, const CItemsSet &set)
    {
        return store.CreateCompositePage({CString(description), CString("Class")}, set, CCompositeVersions());
    }
};

TEST_F(CompositeCopies, PagesAreFoundByKeyElseByTranslatedContent)
{
    const CString byKey = addPage(from(), "Keyed", items(sourceFolders[0], {}));
    // The key has to exist before the file is copied, so that the page has the same one in both
    // jobs.
    from().EnsureCompositePageKey(byKey);
    targetIsCopyOfSource();
    // With another description the page can no longer be found by content. The copy must recognise
    // it by its key and leave the changed text alone.
    target().SetCompositePageDescription(byKey, {CString("Changed in the target"), CString()});
    // Written with target ids: this is what the source page "Same" looks like after its folder and
    // subject are translated.
    const CString same = addPage(target(), "Same", items(targetFolders[0], {targetSubjects[0]}));
    const int before = target().GetCompositePages().size();

    const CString byContent = addPage(from(), "Same", items(sourceFolders[0], {sourceSubjects[0]}));
    // Its key was made after the file was copied, so the target does not know it and the search
    // falls back on the content.
    from().EnsureCompositePageKey(byContent);
    // Two equal pages without a counterpart. The first one added must not count as a match for the
    // second, so the target grows by 2 and each twin has a page of its own.
    const CString twinA = addPage(from(), "New", items(sourceFolders[1], {}));
    const CString twinB = addPage(from(), "New", items(sourceFolders[1], {}));
    data.folders[sourceFolders[0]] = targetFolders[0];
    CopyCompositePagesFrom(*document, *source, data);

    EXPECT_EQ(data.queueType5[byKey], byKey);
    EXPECT_EQ(data.queueType5[byContent], same);
    EXPECT_NE(data.queueType5[twinA], data.queueType5[twinB]);
    EXPECT_EQ(target().GetCompositePages().size(), before + 2);
    EXPECT_EQ(target().GetCompositePageDescription(byKey).first, CString("Changed in the target"));
}

TEST_F(CompositeCopies, IdsTheRunDidNotTranslateAreLeftOut)
{
    const CString uncopiedFolder = from().AddFolder(CString(), CString("Not copied"), CDetailsValues());
    const CString uncopiedSubject = from().AddItem(uncopiedFolder, CString("Zed"), CDetailsValues());
    CItemsSet set;
    // Each list mixes an id that can be translated with one that cannot, so the checks show that
    // only the second is left out and the rest of the list survives.
    set.includedFolders = {uncopiedFolder, sourceFolders[1]};
    // An empty id stands for no particular folder and needs no translation; it must come through
    // unchanged and not be dropped as unknown.
    set.excludedFolders = {CString()};
    set.includedSubjects = {sourceSubjects[0], uncopiedSubject};
    set.excludedSubjects = {uncopiedSubject, sourceSubjects[1]};
    set.firstIds = {uncopiedFolder, sourceFolders[0]};
    set.secondIds = {uncopiedSubject};
    set.SetLabel(sourceSubjects[1], CString("Left"));
    set.SetLabel(uncopiedSubject, CString("Gone"));
    set.number = 3;
    const CString page = addPage(from(), "Stale", set);
    CopyCompositePagesFrom(*document, *source, data);

    const CItemsSet copied = target().GetCompositeObjects(data.queueType5[page]);
    EXPECT_EQ(copied.includedFolders, std::vector<CString>{targetFolders[1]});
    EXPECT_EQ(copied.excludedFolders, std::vector<CString>{CString()});
    EXPECT_EQ(copied.includedSubjects, std::vector<CString>{targetSubjects[0]});
    EXPECT_EQ(copied.excludedSubjects, std::vector<CString>{targetSubjects[1]});
    EXPECT_EQ(copied.firstIds, CIdSet{targetFolders[0]});
    // The only id in this set was not copied, so the set ends up empty while the page itself is
    // still created.
    EXPECT_TRUE(copied.secondIds.empty());
    EXPECT_EQ(copied.GetLabels().size(), 1u);
    EXPECT_EQ(copied.GetLabel(targetSubjects[1]), CString("Left"));
    // Labels are kept by subject id. The search by label, which ignores case, has to give the
    // translated subject and not the source one.
    EXPECT_EQ(copied.FindByLabel(CString("left")), CIdSet{targetSubjects[1]});
    EXPECT_EQ(copied.number, 3);
}

class SheetCopies : public PageCopies {
protected:
    CString addSheet(CTheDocumentImpl &store, const char *description, const CString &folder)
    {
        CItemsSet set;
        set.includedFolders = {folder};
        return store.AddItemSheet({CString(description), CString(), CString()}, set, CSheetDesigns(), CItemsSort());
    }
};

TEST_F(SheetCopies, ACopyOfItselfAddsNoSheets)
{
    addSheet(from(), "One", sourceFolders[0]);
    addSheet(from(), "Two", sourceFolders[1]);
    targetIsCopyOfSource();
    // The target is now a byte copy with the source's ids, so the map from SetUp, which leads to
    // the ids of the first target, does not fit. Each folder is mapped to itself.
    MergeData identity(0, 0, 1, MergeData::kEverything);
    for (const CString &folder : sourceFolders)
        identity.folders[folder] = folder;
    CopySheetsFrom(*document, *source, identity);
    // Both sheets are found as equal to ones already there; otherwise there would be 4.
    EXPECT_EQ(target().GetItemSheets().size(), 2);
}

TEST_F(SheetCopies, EqualSourceSheetsAreBothAddedWithTheirObjectsTranslated)
{
    // Equal sheets within the source are no reason to leave one out: a sheet added in this run
    // must not be taken as the match for the next one.
    addSheet(from(), "Twin", sourceFolders[0]);
    addSheet(from(), "Twin", sourceFolders[0]);
    const CString uncopiedFolder = from().AddFolder(CString(), CString("Not copied"), CDetailsValues());
    // Its only folder is not translated. The sheet is still added, with an empty list of folders.
    addSheet(from(), "Stale", uncopiedFolder);
    CopySheetsFrom(*document, *source, data);

    const IdList sheets = target().GetItemSheets();
    ASSERT_EQ(sheets.size(), 3);
    std::vector<std::vector<CString>> folders;
    for (const CString &sheet : sheets)
        folders.push_back(target().GetItemSheetObjects(sheet).includedFolders);
    // Sorted by size so that the result does not depend on the order in which the store lists its
    // sheets. The two twins have equal lists, so their order among themselves does not matter.
    std::sort(folders.begin(), folders.end(), [](const auto &a, const auto &b) { return a.size() < b.size(); });
    EXPECT_EQ(folders, (std::vector<std::vector<CString>>{{}, {targetFolders[0]}, {targetFolders[0]}}));
}

} // namespace
