// The stamp of the job file store's subjects through the store's changes, and the subjects' order of
// a sort whose keys take no part, answered again while nothing it is made of changed: always the
// order a fresh sort of the same job gives.
#include "tests/filestore/gqvtest.h"

#include "model/details/detailvalue.h"

#include <QFile>

namespace {

using namespace gqvtest;

CDetailsField makeField(const char *id, const char *name, int type, int special)
{
    CDetailsField field;
    field.id = CString(id);
    field.name = CString(name);
    field.type = type;
    field.special = special;
    return field;
}

// Last and first names, a note, the sort field and a number field.
CDetailsFields makeFields(int noteSpecial = SpecialNone, int sortSpecial = SpecialSort)
{
    // The roles of the note and sort fields are parameters so that a step can hand the sort role
    // from one to the other while ids, names and types stay the same.
    CDetailsFields fields;
    fields.Add(makeField("last", "Lastname", DetailText, SpecialLastName));
    fields.Add(makeField("first", "Firstname", DetailText, SpecialFirstName));
    fields.Add(makeField("note", "Note", DetailText, noteSpecial));
    fields.Add(makeField("sort", "Sort", DetailText, sortSpecial));
    fields.Add(makeField("count", "Count", DetailInteger, SpecialNone));
    return fields;
}

// Goes through QString::fromUtf8 because some of the values, such as "Élodie" and "straße", are
// not plain ASCII.
Variant text(const char *utf8)
{
    return Variant(CString(QString::fromUtf8(utf8)));
}

// Five subjects whose values meet in chosen ways. Ann and Bea differ only in the case of names and
// note, and Dan and Eve have sort texts "7 b" and "7 B". Cal is the one that most steps change.
class SubjectOrder : public StoreTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store().CreateJob(path("order.gqv"), 0, {}, false));
        store().SetItemDetailFields(makeFields());
        ann = add("Berg", "Ann", "m", "");
        bea = add("berg", "ann", "M", ""); // ties with Ann but for case, keys made equal below
        cal = add("Adams", "Zoe", "a", "");
        dan = add("", "", "k", "7 b");
        eve = add("Cole", "Al", "z", "7 B");
        // With one key for both, nothing but letter case is left to tell Ann from Bea, so their
        // order shows how a full tie is settled.
        store().AssignItemKey(ann, CString("KEY1"));
        store().AssignItemKey(bea, CString("KEY1"));
    }

    // An empty argument leaves the field without a value instead of storing an empty text. Dan
    // therefore has no first name at all, which the step "a value where there was none" depends
    // on.
    CString add(const char *last, const char *first, const char *note, const char *sort)
    {
        CDetailsValues values;
        const std::pair<const char *, const char *> given[] = {
            {"last", last}, {"first", first}, {"note", note}, {"sort", sort}};
        for (const auto &[fieldId, value] : given)
            if (*value)
                values.Set(CString(fieldId), text(value));
        return store().AddItem(CString(), CString(), values);
    }
    void set(const CString &id, const char *fieldId, const char *value)
    {
        document->SetItemDetailValue(id, CString(fieldId), text(value));
    }
    // Asks for every subject of the job with a default CItemsSort, so the sort itself brings no
    // keys.
    static IdList sortAll(CTheDocument &job)
    {
        const IdList all = job.GetItems();
        return job.SortItemIds(CIdSet(all.begin(), all.end()), CItemsSort());
    }
    // The same sort of a copy of the job opened afresh, which has nothing from earlier sorts.
    IdList sortCopy()
    {
        // The copy made by an earlier step is removed first, and the job is saved before it is
        // copied. The checks are EXPECT, not ASSERT, because ASSERT can only be used in a function
        // returning void.
        const CString copy = path("copy.gqv");
        QFile::remove(copy.qstring());
        EXPECT_TRUE(store().SaveJob());
        EXPECT_TRUE(store().SaveCopyToFile(copy));
        CTheDocument second(2);
        EXPECT_TRUE(static_cast<CTheDocumentGQV &>(*second.GetImplementation()).OpenJob(copy, 0));
        return sortAll(second);
    }

    CString ann, bea, cal, dan, eve;
};

TEST_F(SubjectOrder, ACaseChangeOfATextFieldKeepsTheStampAnyOtherChangeGivesANewOne)
{
    // The steps share one job and build on each other: "the same text" repeats the "A" set by the
    // first step, and "a value removed" takes out the "Dan" set just before it. Letter case is
    // judged by lowering: "Élodie" and "éLODIE" both give "élodie", but "straße" stays as it is
    // while "STRASSE" gives "strasse", so that counts as another text.
    struct Case {
        const char *what;
        std::function<void()> prepare, change;
        bool newStamp;
    } const cases[] = {
        {"upper case", [] {}, [&] { set(cal, "note", "A"); }, false},
        {"name case of a name", [] {}, [&] { set(bea, "last", "Berg"); }, false},
        {"the same text", [] {}, [&] { set(cal, "note", "A"); }, false},
        {"beyond ASCII", [&] { set(cal, "note", "Élodie"); }, [&] { set(cal, "note", "éLODIE"); }, false},
        {"other letters", [] {}, [&] { set(cal, "note", "R"); }, true},
        {"sharp s upper-cased, which lowers to another text", [&] { set(dan, "note", "straße"); },
         [&] { set(dan, "note", "STRASSE"); }, true},
        {"a text in a number field", [&] { set(cal, "count", "1e3"); }, [&] { set(cal, "count", "1E3"); }, true},
        {"a number for a text", [] {},
         [&] { document->SetItemDetailValue(cal, CString("note"), Variant(int32_t(7))); }, true},
        {"a value where there was none", [] {}, [&] { set(dan, "first", "Dan"); }, true},
        {"a value removed", [] {}, [&] { document->SetItemDetailValue(dan, CString("first"), Variant()); }, true},
        {"the key", [] {}, [&] { store().AssignItemKey(cal, CString("KEY2")); }, true},
        {"a subject added", [] {}, [&] { add("New", "", "", ""); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        // Read after prepare and before change, so a new stamp caused by the preparation does not
        // count for the step.
        const quint64 before = store().ItemsStamp();
        c.change();
        EXPECT_EQ(store().ItemsStamp() != before, c.newStamp);
    }
    // The stamp staying the same does not mean nothing was stored: Bea's last name reads "Berg"
    // although changing it from "berg" kept the stamp. Cal's note is the number 7 that replaced
    // the text.
    EXPECT_EQ(DetailValueToText(document->GetItemDetailValue(cal, CString("note"))), CString("7"));
    EXPECT_EQ(DetailValueToText(document->GetItemDetailValue(bea, CString("last"))), CString("Berg"));
}

// Each change follows the one before; the order is sorted just before it, so a change that keeps the
// stamp finds the order of that sort kept.
TEST_F(SubjectOrder, TheOrderIsAlwaysTheOneAFreshSortGives)
{
    // Declared ahead of the table because a step captures it by reference. The template names the
    // field by its name, Lastname, not by its id, last.
    CDetailsTags sortByLastName;
    sortByLastName.entries[size_t(3)].text = CString("@Lastname");
    // The order before the change is passed in because two steps pick their subject by it. The
    // flag reorders says whether the order must differ, so a step that was meant to move something
    // cannot pass by doing nothing.
    struct Case {
        const char *what;
        std::function<void(const IdList &before)> change;
        bool reorders;
    } const cases[] = {
        {"case of a field only the label reads", [&](const IdList &) { set(cal, "note", "A"); }, false},
        {"case of a last name", [&](const IdList &) { set(cal, "last", "ADAMS"); }, false},
        {"case of the sort field", [&](const IdList &) { set(dan, "sort", "7 B"); }, false},
        {"case of subjects equal but for it", [&](const IdList &) { set(ann, "note", "M"), set(bea, "note", "m"); },
         false},
        {"every text field of every subject upper-cased, as change case does",
         [&](const IdList &) {
             for (const CString &id : document->GetItems())
                 for (const char *fieldId : {"last", "first", "note", "sort"}) {
                     // The values are plain ASCII at this point, so upper-casing them changes
                     // nothing but case. A "ß" would become "SS" and count as another text.
                     const QString value = DetailValueToText(document->GetItemDetailValue(id, CString(fieldId))).qstring();
                     // Fields without a text are skipped, since writing an empty text to them
                     // would be more than a change of case.
                     if (!value.isEmpty())
                         set(id, fieldId, value.toUpper().toUtf8().constData());
                 }
         },
         false},
        {"a last name that moves", [&](const IdList &) { set(cal, "last", "Young"); }, true},
        {"the key of the later of two equal subjects",
         [&](const IdList &before) {
             // Ann and Bea both have KEY1, and AAAA comes before it. Giving it to whichever stands
             // later makes the two swap places, so the order is sure to change.
             store().AssignItemKey(before.indexOf(ann) > before.indexOf(bea) ? ann : bea, CString("AAAA"));
         },
         true},
        {"the sort field's role moves to the note",
         [&](const IdList &) { store().SetItemDetailFields(makeFields(SpecialSort, SpecialNone)); }, true},
        {"a sort template", [&](const IdList &) { store().SetItemDetailTags(sortByLastName); }, true},
        {"case of the last name the template reads", [&](const IdList &) { set(eve, "last", "cole"); }, false},
        {"a subject added", [&](const IdList &) { add("Aalto", "Ida", "", ""); }, true},
        {"a subject deleted", [&](const IdList &before) { store().DeleteItem(before.front()); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // This sort leaves the store with an order for the state just before the change, which is
        // what the next sort could wrongly answer with.
        const IdList before = sortAll(*document);
        c.change(before);
        const IdList after = sortAll(*document);
        // The copy is saved and opened anew for each step, so the expected order is worked out
        // from the job as it now stands and not from a fixed list.
        EXPECT_EQ(after, sortCopy());
        EXPECT_EQ(after != before, c.reorders);
    }
    // A part of the subjects is sorted as such, also right after all of them were.
    store().SetItemDetailTags(CDetailsTags());
    sortAll(*document);
    const IdList sorted = sortAll(*document);
    // The steps added one subject and deleted one, so there are five again and index 3 exists. The
    // part is named in reverse, yet the answer must follow the full order and hold only these two.
    const CIdSet part{sorted[3], sorted[0]};
    EXPECT_EQ(document->SortItemIds(part, CItemsSort()), (IdList{sorted[0], sorted[3]}));
}

} // namespace
