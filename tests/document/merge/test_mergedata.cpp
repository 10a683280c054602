// MergeData's look-up, the translation of detail-field definitions and the merge options.
#include "document/merge/mergedata.h"

#include "model/details/detailsfields.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Builds a definition with just the three properties that the translation tests compare. Without a
// third argument the field has no role.
CDetailsField Field(const char *id, const char *name, int special = SpecialNone)
{
    CDetailsField f;
    f.id = CString(id);
    f.name = CString(name);
    f.special = special;
    return f;
}

// Fields are added in the order of the list, which the tests rely on when they read a target by
// index.
CDetailsFields Fields(std::initializer_list<CDetailsField> list)
{
    CDetailsFields fields;
    for (const CDetailsField &f : list)
        fields.Add(f);
    return fields;
}

TEST(MergeData, MappedLooksInTheMapOfEachTypeAndEntersMissingIdsEmpty)
{
    MergeData data(1, 0, 0, MergeData::kEverything);
    // Each object type number has a map of its own, reached here through a pointer to member. One
    // loop can thus check that mapped() uses the right map for each type.
    const struct {
        DWORD type;
        MergeData::IdMap MergeData::*map;
    } cases[] = {{1, &MergeData::folders}, {2, &MergeData::items}, {4, &MergeData::families},    {5, &MergeData::type5},
                 {6, &MergeData::images},  {7, &MergeData::type7}, {9, &MergeData::preOrderSets}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        (data.*c.map)[CString("s")] = CString("t");
        // The type is kept and just the id is translated: type 2 with "s" becomes type 2 with "t".
        EXPECT_EQ(data.mapped(CObjectID(c.type, CString("s"))), CObjectID(c.type, CString("t")));
        EXPECT_EQ(data.mapped(CObjectID(c.type, CString("unseen"))), CObjectID(c.type, CString()));
        // The look-up writes to the map. After it an unknown id has an entry with an empty target
        // id, so the presence of an entry does not prove that the object was copied.
        ASSERT_TRUE((data.*c.map).count(CString("unseen")));
        EXPECT_TRUE((data.*c.map).at(CString("unseen")).IsEmpty());
    }
}

TEST(MergeData, MappedRefusesOtherTypes)
{
    MergeData data(0, 0, 0, 0);
    // The numbers around and between the handled types: 0 below them, 3 and 8 in the gaps, 10
    // above.
    for (DWORD type : {0u, 3u, 8u, 10u}) {
        SCOPED_TRACE(type);
        // Caught by hand so that the message can be compared as well. An exception of another type
        // is not caught here and fails the test.
        try {
            data.mapped(CObjectID(type, CString("x")));
            ADD_FAILURE() << "no exception";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "Invalid object type in merge data::mapped()");
        }
    }
}

TEST(MergeData, ScopeBitsHaveOneMeaning)
{
    // Bit 1 stands for images, 2 for orders and 4 for the offer, each independent of the others.
    // So 6 = 2 + 4 gives orders and offer, 240 = 16 + 32 + 64 + 128 gives none, and 255 gives all
    // three.
    const struct {
        UINT32 scope;
        bool images, orders, offer;
    } cases[] = {{0, false, false, false}, {1, true, false, false},    {2, false, true, false}, {4, false, false, true},
                 {6, false, true, true},   {240, false, false, false}, {255, true, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scope);
        const MergeData data(0, 0, 0, c.scope);
        EXPECT_EQ(data.copiesImages(), c.images);
        EXPECT_EQ(data.copiesOrders(), c.orders);
        EXPECT_EQ(data.copiesOffer(), c.offer);
    }
}

// The six cases of the translation, job-file and database targets.
TEST(MapDetailFields, TranslatesEachSourceFieldByTheTargetsRules)
{
    // A field is first sought by name, ignoring case. Beyond that the target kind decides. A job
    // file sends "Student No" to its own "Id" because the role is taken, and adds unknown fields
    // with empty ids. A database goes by the id, so "7" maps to "Class", and it adds "8" with its
    // id but without the role that "Id" already has.
    const struct {
        const char *what;
        CDetailsFields source, target;
        bool database;
        bool added;
        std::vector<std::pair<const char *, const char *>> map; // source id -> name
        std::vector<CDetailsField> addedFields;                 // appended to the target, in order
    } cases[] = {
        {"same name in another case keeps the source's spelling",
         Fields({Field("s1", "Grade")}),
         Fields({Field("t1", "GRADE")}),
         false,
         false,
         {{"s1", "Grade"}},
         {}},
        {"job file: a new name of an occupied role maps to the target's field of that role",
         Fields({Field("s1", "Student No", SpecialUnique)}),
         Fields({Field("t1", "Id", SpecialUnique)}),
         false,
         false,
         {{"s1", "Id"}},
         {}},
        {"job file: new names without role are added with empty ids",
         Fields({Field("s1", "Grade"), Field("s2", "Room")}),
         Fields({Field("t1", "Name")}),
         false,
         true,
         {{"s1", "Grade"}, {"s2", "Room"}},
         {Field("", "Grade"), Field("", "Room")}},
        {"job file: a new name of a free role is added with its role",
         Fields({Field("s1", "Mail", SpecialEmail)}),
         CDetailsFields(),
         false,
         true,
         {{"s1", "Mail"}},
         {Field("", "Mail", SpecialEmail)}},
        {"database: a known id under another name maps to the target's name",
         Fields({Field("7", "Klasse")}),
         Fields({Field("7", "Class")}),
         true,
         false,
         {{"7", "Class"}},
         {}},
        {"database: a new id and name is added as it is, its used role cleared",
         Fields({Field("8", "Pupil No", SpecialUnique)}),
         Fields({Field("3", "Id", SpecialUnique)}),
         true,
         true,
         {{"8", "Pupil No"}},
         {Field("8", "Pupil No")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // MapDetailFields() appends to the target it is given, so each case works on a copy and
        // the table stays as written.
        CDetailsFields target = c.target;
        const int before = target.GetCount();
        MergeData::FieldMap map;
        // The return value tells whether the target got new fields, not whether something was
        // mapped.
        EXPECT_EQ(MapDetailFields(c.source, target, map, c.database), c.added);
        // Checked before the entries are read, because map[] below would insert a missing id and
        // change the size.
        ASSERT_EQ(map.size(), c.map.size());
        for (const auto &[id, name] : c.map)
            EXPECT_EQ(map[CString(id)], CString(name)) << id;
        // Also guards the loop below, whose GetAt() calls need these fields to exist.
        ASSERT_EQ(target.GetCount(), before + int(c.addedFields.size()));
        for (size_t i = 0; i < c.addedFields.size(); ++i) {
            // New fields come after the old ones. With one field before, "Grade" is at index 1 and
            // "Room" at 2.
            const CDetailsField &got = target.GetAt(before + int(i));
            EXPECT_EQ(got.id, c.addedFields[i].id);
            EXPECT_EQ(got.name, c.addedFields[i].name);
            EXPECT_EQ(got.special, c.addedFields[i].special);
        }
    }
}

TEST(MapDetailFields, AnEmptySourceChangesNothing)
{
    CDetailsFields target = Fields({Field("t1", "Name")});
    MergeData::FieldMap map;
    // False because nothing was added; with no source fields the map stays empty too.
    EXPECT_FALSE(MapDetailFields(CDetailsFields(), target, map, false));
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(target.GetCount(), 1);
}

TEST(MergeOptions, StartValuesAndTheDetailsModeRange)
{
    // The start values matter to a merge for which no options were set: it runs in details mode 2.
    const MergeOptions fresh;
    EXPECT_EQ(fresh.detailsMode, 2);
    EXPECT_EQ(fresh.primaryImageMode, 0);
    EXPECT_EQ(fresh.preOrderSetMode, 0);
    EXPECT_FALSE(fresh.usePreOrderSet);
    EXPECT_TRUE(fresh.preOrderSetName.IsEmpty());
    MergeOptions options;
    // The range is 0 to 3. A value outside it becomes 0, so 4 does not turn into the nearest valid
    // 3, nor does it give the start value 2.
    for (const auto &[given, stored] : {std::pair{0, 0}, {3, 3}, {4, 0}, {-1, 0}}) {
        SCOPED_TRACE(given);
        options.SetDetailsMode(given);
        EXPECT_EQ(options.detailsMode, stored);
    }
    // Each call must return the same object; a mode set through Current() would otherwise not
    // reach the copy functions.
    EXPECT_EQ(&MergeOptions::Current(), &MergeOptions::Current());
}

} // namespace
