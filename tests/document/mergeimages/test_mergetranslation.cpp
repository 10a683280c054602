// A merge's translation of a stored selection: each id set goes through the map of its own kind,
// shown with folder and subject ids that overlap, so a set sent through the other map gives a
// plainly wrong id.
#include "document/merge/mergetranslation.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Source ids 1 and 2 are both folders and subjects; each map sends them to ids of its own kind.
MergeData OverlappingMaps()
{
    MergeData data(0, 0, 1, MergeData::kEverything);
    data.folders = {{CString("1"), CString("F1")}, {CString("2"), CString("F2")}};
    data.items = {{CString("1"), CString("S1")}, {CString("2"), CString("S2")}};
    return data;
}

// Each row fills one id set of a fresh CItemsSet, translates it and reads the same set back, so a
// failure names the kind of id that took the wrong map. Id 1 must come back as F1 from a folder
// set and as S1 from a subject set.
TEST(MergeTranslation, EachIdSetGoesThroughTheMapOfItsKind)
{
    using Ids = std::vector<CString>;
    const struct {
        const char *what;
        std::function<void(CItemsSet &)> fill;
        // Returns a plain vector for every row. The first and second ids are copied into one
        // through their iterators, so a single comparison serves all the sets.
        std::function<Ids(const CItemsSet &)> read;
        Ids expected;
    } cases[] = {
        {"included folders",
         [](CItemsSet &s) {
             // Given as 2, 1 and expected as F2, F1: the translation keeps the order of the
             // selection and does not sort it.
             s.includedFolders = {CString("2"), CString("1")};
         },
         [](const CItemsSet &s) { return s.includedFolders; },
         {CString("F2"), CString("F1")}},
        {"excluded folders",
         [](CItemsSet &s) { s.excludedFolders = {CString("1")}; },
         [](const CItemsSet &s) { return s.excludedFolders; },
         {CString("F1")}},
        {"first ids (folders)",
         [](CItemsSet &s) { s.firstIds = {CString("2")}; },
         [](const CItemsSet &s) { return Ids(s.firstIds.begin(), s.firstIds.end()); },
         {CString("F2")}},
        {"included subjects",
         [](CItemsSet &s) {
             s.includedSubjects = {CString("1"), CString("2")};
         },
         [](const CItemsSet &s) { return s.includedSubjects; },
         {CString("S1"), CString("S2")}},
        {"excluded subjects",
         [](CItemsSet &s) {
             s.excludedSubjects = {CString("2"), CString("1")};
         },
         [](const CItemsSet &s) { return s.excludedSubjects; },
         {CString("S2"), CString("S1")}},
        {"second ids (subjects)",
         [](CItemsSet &s) { s.secondIds = {CString("1")}; },
         [](const CItemsSet &s) { return Ids(s.secondIds.begin(), s.secondIds.end()); },
         {CString("S1")}},
        {"an untranslated excluded subject is left out",
         [](CItemsSet &s) {
             // Id 9 has no entry in the item map, so it is dropped and S1 stands alone. The empty
             // id of the next row has no entry either, yet it must be kept as it is.
             s.excludedSubjects = {CString("9"), CString("1")};
         },
         [](const CItemsSet &s) { return s.excludedSubjects; },
         {CString("S1")}},
        {"an empty excluded subject stays",
         [](CItemsSet &s) { s.excludedSubjects = {CString()}; },
         [](const CItemsSet &s) { return s.excludedSubjects; },
         {CString()}},
    };
    const MergeData data = OverlappingMaps();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CItemsSet items;
        c.fill(items);
        EXPECT_EQ(c.read(TranslatedItemsSet(items, data)), c.expected);
    }
}

// Labels are keyed by subject id, so the keys are translated too: the label of 1 moves to S1.
TEST(MergeTranslation, LabelsFollowTheSubjectsAndTheRestIsKept)
{
    CItemsSet items;
    items.SetLabel(CString("1"), CString("One"));
    items.SetLabel(CString("9"), CString("Gone"));
    // These two hold no ids and must be carried over unchanged.
    items.flag = true;
    items.number = 4;
    const CItemsSet out = TranslatedItemsSet(items, OverlappingMaps());
    // Id 9 has no translation, so its label goes with it. The count shows that it was not kept
    // under the old id or an empty one.
    EXPECT_EQ(out.GetLabels().size(), 1u);
    EXPECT_EQ(out.GetLabel(CString("S1")), CString("One"));
    EXPECT_TRUE(out.flag);
    EXPECT_EQ(out.number, 4);
}

} // namespace
