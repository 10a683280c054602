// Detail-field definitions, tags, the detail-fields sheet, and the job's own details and tags in the
// job file store: ids given to definitions, events in order, the modified flag.
#include "tests/filestore/gqvtest.h"

#include <QScopeGuard>

namespace {

using namespace gqvtest;
using Names = std::vector<std::string>;

// The default empty id marks a definition as new: the store is expected to fill it with a
// 22-character id, while an id given here has to come back unchanged.
CDetailsField fieldNamed(const char *name, const char *id = "")
{
    CDetailsField field;
    field.name = CString(name);
    field.id = CString(id);
    return field;
}

// Keeps the order of the list, which lets the tests read the stored fields back by index.
CDetailsFields fieldsOf(std::initializer_list<CDetailsField> list)
{
    CDetailsFields fields;
    for (const CDetailsField &field : list)
        fields.Add(field);
    return fields;
}

class DetailFields : public StoreTest {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs without an open
        // job.
        ASSERT_TRUE(store().CreateJob(path("fields.gqv"), 0, {}, false));
        // Drops whatever creating the job raised, so a test compares only the events of its own
        // calls.
        events.names.clear();
    }
};

TEST_F(DetailFields, EachLevelSetterGivesIdsMarksModifiedAndRaisesNothing)
{
    // Pairs each setter with the member it has to fill, both as member pointers, so one loop body
    // checks all five levels and a setter that writes to another level is caught.
    struct Level {
        const char *what;
        void (CTheDocumentGQV::*set)(const CDetailsFields &);
        CDetailsFields DetailLevels::*fields;
    } const levels[] = {
        {"job", &CTheDocumentGQV::SetFileDetailFields, &DetailLevels::fileFields},
        {"folders", &CTheDocumentGQV::SetFolderDetailFields, &DetailLevels::folderFields},
        {"subjects", &CTheDocumentGQV::SetItemDetailFields, &DetailLevels::itemFields},
        {"families", &CTheDocumentGQV::SetFamilyDetailFields, &DetailLevels::familyFields},
        {"images", &CTheDocumentGQV::SetImageDetailFields, &DetailLevels::imageFields},
    };
    for (const Level &level : levels) {
        SCOPED_TRACE(level.what);
        // Saving clears the modified flag left by the round before. Without it the last check of
        // the loop would pass from the second level on, whatever the setter did.
        ASSERT_TRUE(store().SaveJob());
        events.names.clear();
        (store().*level.set)(fieldsOf({fieldNamed("Team"), fieldNamed("Coach", "coach-id")}));
        const CDetailsFields &stored = store().GetDetailFieldSet().*level.fields;
        // Fatal, because the GetAt calls below need both entries to be there.
        ASSERT_EQ(stored.GetCount(), 2);
        // "Team" came without an id and gets a made one; "Coach" brought "coach-id" and keeps it.
        EXPECT_EQ(stored.GetAt(0).id.GetLength(), 22);
        EXPECT_EQ(stored.GetAt(0).name, CString("Team"));
        EXPECT_EQ(stored.GetAt(1).id, CString("coach-id"));
        // The setters stay silent. The change events belong to EditDetailFields, which the sheet
        // test below covers.
        EXPECT_TRUE(events.names.empty());
        EXPECT_TRUE(store().IsModified());
    }
}

TEST_F(DetailFields, TagSettersMarkModifiedAndTheSubjectTagsResetTheSubjectIndexes)
{
    CDetailsTags tags;
    tags.entries[1].text = CString("{Lastname}");
    // There is no row for the job itself: of the five levels that have fields, the other four have
    // tags here.
    struct Level {
        const char *what;
        void (CTheDocumentGQV::*set)(const CDetailsTags &);
        CDetailsTags DetailLevels::*tags;
    } const levels[] = {
        {"folders", &CTheDocumentGQV::SetFolderDetailTags, &DetailLevels::folderTags},
        {"subjects", &CTheDocumentGQV::SetItemDetailTags, &DetailLevels::itemTags},
        {"families", &CTheDocumentGQV::SetFamilyDetailTags, &DetailLevels::familyTags},
        {"images", &CTheDocumentGQV::SetImageDetailTags, &DetailLevels::imageTags},
    };
    for (const Level &level : levels) {
        SCOPED_TRACE(level.what);
        ASSERT_TRUE(store().SaveJob());
        events.names.clear();
        (store().*level.set)(tags);
        EXPECT_TRUE(store().GetDetailFieldSet().*level.tags == tags);
        EXPECT_TRUE(events.names.empty());
        EXPECT_TRUE(store().IsModified());
    }
    // Structure() is read through const, and the cast lets the test fill the cached keys itself.
    // No subject "s1" has to exist, since the key text comes from the lambda.
    auto &indexes = const_cast<gqv::SubjectIndexes &>(store().Structure().indexes);
    indexes.NameKey(CString("s1"), [] { return CString("key"); });
    // The loop above already stored these same tags for the subjects, so the key must go even when
    // the new value equals the old one.
    store().SetItemDetailTags(tags);
    EXPECT_FALSE(indexes.HasNameKey(CString("s1")));
}

TEST_F(DetailFields, ChangingSubjectOrFamilyFieldsMakesIdTextsAndNameKeysStale)
{
    CDetailsField code;
    code.name = CString("Code");
    CDetailsFields fields;
    fields.Add(code);
    struct Row {
        const char *what;
        std::function<void(CTheDocumentGQV &)> change;
        // Expected for the cached name key and for the id-text indexes of both levels alike: a row
        // drops all three or none.
        bool stale;
    };
    // The third row puts back the set the job already holds and still expects stale indexes, so a
    // reset does not depend on a difference. The folder row is the counter-example: its fields
    // leave the subject indexes alone.
    const Row rows[] = {
        {"subject fields", [&](CTheDocumentGQV &st) { st.SetItemDetailFields(fields); }, true},
        {"family fields", [&](CTheDocumentGQV &st) { st.SetFamilyDetailFields(fields); }, true},
        {"the whole set", [&](CTheDocumentGQV &st) { st.SetDetailFieldSet(st.GetDetailFieldSet()); }, true},
        {"folder fields", [&](CTheDocumentGQV &st) { st.SetFolderDetailFields(fields); }, false},
    };
    auto &indexes = const_cast<gqv::SubjectIndexes &>(store().Structure().indexes);
    // Adds no entries. The lookup below is made only to have the index built, and an empty index
    // counts as built.
    const auto nothing = [](const gqv::SubjectIndexes::AddEntry &) {};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Filled again in each round, because the row before may have emptied it. With nothing
        // cached, the folder row could not show that its key survives.
        indexes.NameKey(CString("s1"), [] { return CString("key"); });
        for (const int level : {gqv::SubjectIndexes::kSubjectLevel, gqv::SubjectIndexes::kFamilyLevel})
            indexes.FindByIdText(level, CString("x"), nothing);
        row.change(store());
        EXPECT_EQ(!indexes.HasNameKey(CString("s1")), row.stale);
        EXPECT_EQ(indexes.IsStale(gqv::SubjectIndexes::kSubjectLevel), row.stale);
        EXPECT_EQ(indexes.IsStale(gqv::SubjectIndexes::kFamilyLevel), row.stale);
    }
}

// All cases run on one job, so each edit starts from what the earlier ones stored. The expected
// order is field events by level, then tag events by level, then one summary for fields and one
// for tags, each only if something of its kind changed.
TEST_F(DetailFields, TheSheetRaisesAnEventPerChangedLevelThenTheSummaries)
{
    CDetailsTags tags;
    tags.entries[0].useDefault = true;
    struct Case {
        const char *what;
        std::function<void(DetailLevels &)> edit; // null: the sheet is cancelled
        Names events;
        bool modified;
    };
    const Case cases[] = {
        {"cancelled", nullptr, {}, false},
        {"no change", [](DetailLevels &) {}, {}, false},
        {"image tags only",
         [&](DetailLevels &l) { l.imageTags = tags; },
         {"DetailImagesTagsChanged", "DetailTagsChanged"},
         true},
        {"folder and family fields, subject tags",
         [&](DetailLevels &l) {
             // The family fields are edited before the folder fields, yet the folder event is
             // expected first: the order follows the levels, not the edits.
             l.familyFields = fieldsOf({fieldNamed("Pets")});
             l.folderFields = fieldsOf({fieldNamed("Room")});
             l.itemTags = tags;
         },
         {"DetailFoldersFieldsChanged", "DetailFamiliesFieldsChanged", "DetailItemsTagsChanged", "DetailFieldsChanged",
          "DetailTagsChanged"},
         true},
        {"every level",
         [&](DetailLevels &l) {
             for (CDetailsFields DetailLevels::*f :
                  {&DetailLevels::fileFields, &DetailLevels::folderFields, &DetailLevels::itemFields,
                   &DetailLevels::familyFields, &DetailLevels::imageFields})
                 l.*f = fieldsOf({fieldNamed("Every", "every")});
             // Uses entry 3, where the earlier rows set entry 0, so the image and subject tags
             // those rows stored differ as well and raise their events again.
             CDetailsTags other;
             other.entries[3].text = CString("x");
             for (CDetailsTags DetailLevels::*t : {&DetailLevels::folderTags, &DetailLevels::itemTags,
                                                   &DetailLevels::familyTags, &DetailLevels::imageTags})
                 l.*t = other;
         },
         {"DetailFileFieldsChanged", "DetailFoldersFieldsChanged", "DetailItemsFieldsChanged",
          "DetailFamiliesFieldsChanged", "DetailImagesFieldsChanged", "DetailFoldersTagsChanged",
          "DetailItemsTagsChanged", "DetailFamiliesTagsChanged", "DetailImagesTagsChanged", "DetailFieldsChanged",
          "DetailTagsChanged"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the modified flag, so the cancelled and unchanged rows can show that the sheet
        // leaves it clear.
        ASSERT_TRUE(store().SaveJob());
        events.names.clear();
        host.detailEdit = c.edit;
        // The host counts runs over the whole test, so only the difference belongs to this case.
        const int runs = host.detailSheetRuns;
        store().EditDetailFields(nullptr);
        // The sheet is shown once even when it is cancelled or changes nothing.
        EXPECT_EQ(host.detailSheetRuns, runs + 1);
        EXPECT_EQ(events.names, c.events);
        EXPECT_EQ(store().IsModified(), c.modified);
    }
    // The "every level" row replaced the "Pets" definition, and its given id passed through the
    // sheet unchanged.
    EXPECT_EQ(store().GetDetailFieldSet().familyFields.GetAt(0).id, CString("every"));
}

TEST_F(DetailFields, TheSheetGivesIdsToNewDefinitions)
{
    // A new job already holds the default definitions, so the added one is looked for after them:
    // with 3 before, it sits at index 3.
    const int before = store().GetDetailFieldSet().itemFields.GetCount();
    host.detailEdit = [](DetailLevels &l) { l.itemFields.Add(fieldNamed("Locker")); };
    store().EditDetailFields(nullptr);
    const CDetailsFields &items = store().GetDetailFieldSet().itemFields;
    ASSERT_EQ(items.GetCount(), before + 1);
    EXPECT_EQ(items.GetAt(before).id.GetLength(), 22);
}

TEST_F(DetailFields, NewJobsStartFromTheDefaultsWhichTheSheetEditsAndSaves)
{
    // Saving the defaults writes the profile: keep it in the test's folder.
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Has to come before EditDefaultDetailFields, which writes the profile.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    // A guard rather than a last statement, because a failing ASSERT returns from the test early.
    // A null array means the variable was not set, which differs from set but empty, so it is
    // unset again.
    const auto restoreConfig = qScopeGuard([&] {
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    // A copy, not a reference: it has to keep the old definitions while the sheet changes the
    // defaults, and it is what the end of the test puts back.
    const CDetailsFields defaults = GetDefaultDetailFields().itemFields;
    // With no defaults at all, the next comparison would be 0 against 0 and show nothing.
    ASSERT_GT(defaults.GetCount(), 0);
    EXPECT_EQ(store().GetDetailFieldSet().itemFields.GetCount(), defaults.GetCount());

    host.detailEdit = [](DetailLevels &l) { l.itemFields.Add(fieldNamed("Locker")); };
    EditDefaultDetailFields(nullptr);
    EXPECT_EQ(GetDefaultDetailFields().itemFields.GetCount(), defaults.GetCount() + 1);
    // The open job took its definitions when it was created, so only a job created after the edit
    // can show "Locker".
    ASSERT_TRUE(store().CloseJob());
    ASSERT_TRUE(store().CreateJob(path("next.gqv"), 0, {}, false));
    const CDetailsFields &items = store().GetDetailFieldSet().itemFields;
    ASSERT_EQ(items.GetCount(), defaults.GetCount() + 1);
    EXPECT_EQ(items.GetAt(defaults.GetCount()).name, CString("Locker"));

    // Put the program's defaults back for the tests that follow in this process.
    GetDefaultDetailFields().itemFields = defaults;
}

TEST_F(DetailFields, JobValuesAndTags)
{
    ASSERT_TRUE(store().SaveJob());
    store().SetJobDetailValue(CString("venue"), Variant(CString("Hall")));
    EXPECT_TRUE(store().IsModified());
    ASSERT_TRUE(store().SaveJob());
    // Setting an equal value is no change, so the job just saved stays unmodified.
    store().SetJobDetailValue(CString("venue"), Variant(CString("Hall")));
    EXPECT_FALSE(store().IsModified());
    // An empty Variant removes the entry instead of storing an empty value, and the removal counts
    // as a change.
    store().SetJobDetailValue(CString("venue"), Variant());
    EXPECT_TRUE(store().IsModified());
    EXPECT_FALSE(store().GetJobDetails().Contains(CString("venue")));

    store().SetJobDetails(CDetailsValues().With(CString("a"), Variant(int32_t(1))));
    EXPECT_EQ(store().GetJobDetails().GetCount(), 1);

    struct Case {
        const char *what;
        TagSet tags;
    } const cases[] = {{"none", {}}, {"one", {CString("a")}}, {"sorted", {CString("b"), CString("A"), CString("a b")}}};
    // Unlike an equal detail value, tags are not compared first: the "none" row sets an empty set
    // on a job this test has given no tags, and still expects the modified flag. In the last row
    // "a b" has to stay one tag despite its space.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(store().SaveJob());
        events.names.clear();
        store().SetJobTags(c.tags);
        EXPECT_TRUE(store().IsModified());
        EXPECT_TRUE(events.names.empty());
        EXPECT_EQ(store().GetJobTags(), c.tags);
    }
}

} // namespace
