/*
 * Keeps sheets under text keys in a CSheetsList and checks that its subject and folder indexes
 * follow each Set and Remove. The stored form is then compared both ways with a script that
 * encodes the same sheets. Damaged bytes show how ReadSheetsList fails: trouble in the entries
 * leaves an empty list without an error, while a wrong schema word of the list itself is thrown.
 */
#include "model/packs/sheetslist.h"

#include "foundation/errors/myexception.h"
#include "tests/model/packs/packstesting.h"
#include "tests/model/packs/sheettesting.h"

namespace {

// Builds a set, so the order in which a test names the expected keys does not matter.
CIdSet keys(std::initializer_list<const char16_t *> texts)
{
    CIdSet out;
    for (const char16_t *t : texts)
        out.insert(t);
    return out;
}

} // namespace

TEST(SheetsList, IndexesFollowTheIdLists)
{
    CSheetsList list;
    CSheet a = SampleSheet(1);
    a.Items.excludedSubjects = {u"s1", u"s2"};
    list.Set(u"10", a);
    list.Set(u"9", SampleSheet(2));
    // The second argument picks the lists: true asks for sheets that include the id, false for
    // those that exclude it.
    EXPECT_EQ(list.GetSubjectSheets(u"s2", false), keys({u"10"}));
    EXPECT_EQ(list.GetFolderSheets(u"", true), keys({u"9", u"10"}));
    EXPECT_EQ(list.GetSubjectSheets(u"A", true), keys({u"9", u"10"}));

    a.Items.excludedSubjects = {u"s1"};
    a.Items.includedFolders = {u"F"};
    // Set on a known key replaces the sheet and its links. Sheet 10 must leave the sets of s2 and
    // of folder "", stay in that of s1 and join that of F. Changing the local copy alone has no
    // effect on the list.
    list.Set(u"10", a);
    EXPECT_TRUE(list.GetSubjectSheets(u"s2", false).empty());
    EXPECT_EQ(list.GetSubjectSheets(u"s1", false), keys({u"10"}));
    EXPECT_EQ(list.GetFolderSheets(u"", true), keys({u"9"}));
    EXPECT_EQ(list.GetFolderSheets(u"F", true), keys({u"10"}));
    EXPECT_EQ(list.GetSheet(u"10").Items.includedFolders, std::vector<CString>{u"F"});
    // Keys come in id order, 9 before 10, although 10 was set first.
    EXPECT_EQ(list.GetKeys(), (std::vector<CString>{u"9", u"10"}));

    EXPECT_THROW(list.Remove(u"11"), CMyException);
    EXPECT_THROW(list.GetSheet(u"11"), CMyException);
    // Removing a sheet also takes its key out of the index sets, so s1 finds nothing.
    list.Remove(u"10");
    EXPECT_TRUE(list.GetSubjectSheets(u"s1", false).empty());
    EXPECT_EQ(list.GetCount(), 1);
}

TEST(SheetsList, PythonEncodedListReadsBackFieldByField)
{
    QJsonArray sheets;
    std::vector<CSheet> expected;
    for (int n = 0; n < 5; ++n) {
        expected.push_back(SampleSheet(n));
        sheets.append(SheetJson(CString(QString::number(n)), expected.back()));
    }
    CSheetsList list;
    ReadScriptHex(RunPacksScript("sheetslist", {{"sheets", sheets}}), [&](Archive &ar) { ReadSheetsList(ar, list); });
    ASSERT_EQ(list.GetCount(), 5);
    // Comparing single fields makes a failure name the one that was misread.
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const CSheet &got = list.GetSheet(CString(QString::number(n)));
        const CSheet &want = expected[size_t(n)];
        EXPECT_EQ(got.Description, want.Description);
        EXPECT_EQ(got.ImagePose, want.ImagePose);
        EXPECT_EQ(got.ImageView, want.ImageView);
        EXPECT_EQ(got.Items.includedFolders, want.Items.includedFolders);
        EXPECT_EQ(got.Items.excludedSubjects, want.Items.excludedSubjects);
        EXPECT_EQ(got.Items.firstIds, want.Items.firstIds);
        EXPECT_EQ(got.Items.GetLabels(), want.Items.GetLabels());
        EXPECT_TRUE(got.Settings == want.Settings);
        EXPECT_TRUE(got.Designs == want.Designs);
        EXPECT_EQ(got.Value, want.Value);
    }
    // Our writer makes what the independent writer makes (keys in IdLess order).
    EXPECT_EQ(WrittenHex([&](Archive &ar) { WriteSheetsList(ar, list); }),
              RunPacksScript("sheetslist", {{"sheets", sheets}})["hex"].toString());
}

TEST(SheetsList, DamagedEntryEmptiesTheList)
{
    QJsonArray sheets;
    for (int n = 0; n < 3; ++n)
        sheets.append(SheetJson(CString(QString::number(n)), SampleSheet(n)));
    const QJsonObject encoded = RunPacksScript("sheetslist", {{"sheets", sheets}});
    QByteArray bytes = QByteArray::fromHex(encoded["hex"].toString().toLatin1());
    bytes.chop(3); // the third entry is cut short
    CSheetsList list;
    // An entry from before the read, to show that it does not survive a failed one.
    list.Set(u"old", CSheet());
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    // The two complete entries are dropped along with the broken one, and no error tells the
    // caller. ReadQueueList differs: it throws and keeps what it has read.
    EXPECT_NO_THROW(ReadSheetsList(ar, list));
    EXPECT_EQ(list.GetCount(), 0);
    // A huge count over no entries: empty, no error, no large allocation.
    QByteArray huge = QByteArray::fromHex("0001ffffff7f");
    ArchiveMemory hugeAr(huge.data(), ULONG(huge.size()));
    // The count here is 0x7FFFFFFF, so the reader must not reserve room for it in advance.
    EXPECT_NO_THROW(ReadSheetsList(hugeAr, list));
    // The list's own schema word is passed on.
    QByteArray wrong = QByteArray::fromHex("000200000000");
    ArchiveMemory wrongAr(wrong.data(), ULONG(wrong.size()));
    EXPECT_THROW(ReadSheetsList(wrongAr, list), Archive::BadSchema);
}
