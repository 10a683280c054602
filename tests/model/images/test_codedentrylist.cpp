/*
 * Runs one set of tests over two lists of coded entries, backgrounds and masks, which share their
 * stored form, id order and errors. A traits template gives the fixture the read and write
 * functions of each list and its source file name. The fixture keeps one list for the length of a
 * test, so successive reads also show what happens to earlier contents. A last test saves the
 * settings of both kinds and loads them back.
 */
#include "model/images/backgrounds.h"
#include "model/joblist.h"
#include "model/images/masks.h"
#include "tests/foundation/archivetesting.h"
#include "tests/platform/settingsfixture.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// Has no general definition, so adding a list type to the tests without a specialisation fails to
// compile.
template <class List> struct Names;
template <> struct Names<CBackgrounds> {
    // Looked for in exception texts; the opening parenthesis makes the match require the complete
    // file name directly before it.
    static constexpr const char *File = "backgrounds.cpp(";
    static void Read(Archive &ar, CBackgrounds &list, DuplicateIdsReport *report = nullptr)
    {
        ReadBackgrounds(ar, list, report);
    }
    static void Write(Archive &ar, const CBackgrounds &list) { WriteBackgrounds(ar, list); }
};
template <> struct Names<CMasks> {
    static constexpr const char *File = "masks.cpp(";
    static void Read(Archive &ar, CMasks &list, DuplicateIdsReport *report = nullptr) { ReadMasks(ar, list, report); }
    static void Write(Archive &ar, const CMasks &list) { WriteMasks(ar, list); }
};

template <class List> class CodedEntries : public ::testing::Test {
protected:
    using N = Names<List>;
    // Reads into the fixture's list without clearing it first, so replacing the old entries is
    // left to the read function under test.
    void read(const std::string &hex, DuplicateIdsReport *report = nullptr)
    {
        QByteArray bytes = Bytes(hex);
        ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
        N::Read(ar, list, report);
    }
    std::string written() const
    {
        return Written([&](Archive &ar) { N::Write(ar, list); });
    }
    // Joins the ids in iteration order, which lets a test check order and contents with one
    // string, such as "2,10,B".
    std::string ids() const
    {
        std::string text;
        for (const auto &[id, entry] : list)
            text += (text.empty() ? "" : ",") + id.qstring().toStdString();
        return text;
    }
    // The code of a raised CMyException, checking that it names the list's source file.
    template <class F> HRESULT failure(F call)
    {
        // Exceptions of other types pass through and fail the test; a call that raises nothing
        // gives S_OK, which no caller expects.
        try {
            call();
        } catch (const CMyException &e) {
            EXPECT_NE(std::string(e.what()).find(N::File), std::string::npos) << e.what();
            return e.GetResult();
        }
        return S_OK;
    }

    List list;
};

using Lists = ::testing::Types<CBackgrounds, CMasks>;
TYPED_TEST_SUITE(CodedEntries, Lists);

// Entry "2" {Code "C2", Extra "", Flags 5} in the stored form, with the entry schema word given.
std::string Entry2(const char *schema = "00 01", const char *reserved = "00 00 00 00")
{
    // The leading 00 01 01 32 is the id: its own schema word, the length 1 and the character "2".
    // After the entry's schema word come Code with its length, the empty Extra as a single 00,
    // Flags in four bytes and the reserved four bytes.
    return std::string("00 01 01 32 ") + schema + " 02 43 32 00 05 00 00 00 " + reserved;
}

TYPED_TEST(CodedEntries, WrittenInIdOrder)
{
    // An empty list is still a schema word and a four-byte count.
    EXPECT_EQ(this->written(), "00 01 00 00 00 00");
    // Set in the reverse of the expected order. Numeric ids sort by value, so 2 precedes 10
    // although the text "10" would sort first, and "B" follows the numbers.
    this->list.Set("B", {"CB", "x", 1});
    this->list.Set("10", {"C10", "", 0});
    this->list.Set("2", {"C2", "", 5});
    EXPECT_EQ(this->ids(), "2,10,B");
    EXPECT_EQ(this->written(), "00 01 03 00 00 00 " + Entry2() +
                                   " 00 01 02 31 30 00 01 03 43 31 30 00 00 00 00 00 00 00 00 00"
                                   " 00 01 01 42 00 01 02 43 42 01 78 01 00 00 00 00 00 00 00");
    TypeParam read;
    QByteArray bytes = Bytes(this->written());
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    TestFixture::N::Read(ar, read);
    EXPECT_EQ(read.Get("B"), (CodedEntry{"CB", "x", 1}));
    EXPECT_EQ(read.GetCount(), 3);
}

TYPED_TEST(CodedEntries, ReadingTheStoredForm)
{
    this->list.Set("old", {});
    this->read("00 01 00 00 00 00");
    EXPECT_EQ(this->list.GetCount(), 0);
    // Reading does not leave the list marked as unchanged.
    EXPECT_TRUE(this->list.IsChanged());

    this->read("00 01 FF FF FF FF"); // a negative count reads nothing
    EXPECT_EQ(this->list.GetCount(), 0);

    // A reserved word that is not 0 and an entry schema word of 0x01FF read like any other.
    this->read("00 01 01 00 00 00 " + Entry2("FF 01", "78 56 34 12"));
    // Version 1 sits in the high byte of 0x01FF, and the low byte FF does not matter.
    EXPECT_EQ(this->list.Get("2"), (CodedEntry{"C2", "", 5}));

    // An id stored twice keeps the later entry.
    this->read("00 01 02 00 00 00 00 01 01 32 00 01 01 41 00 00 00 00 00 00 00 00 00 " + Entry2());
    EXPECT_EQ(this->list.GetCount(), 1);
    // The first entry stored under this id has the code "A", so "C2" can only come from the
    // second.
    EXPECT_EQ(this->list.Get("2").Code, "C2");
}

TYPED_TEST(CodedEntries, ReadFailuresKeepWhatWasRead)
{
    EXPECT_THROW(this->read("00 02 00 00 00 00"), Archive::BadSchema);
    // The count promises two entries; the first is whole and the second, id "3", has entry version
    // 2. The error must leave the first one in the list.
    EXPECT_THROW(this->read("00 01 02 00 00 00 " + Entry2() + " 00 01 01 33 00 02"), Archive::BadSchema);
    EXPECT_EQ(this->ids(), "2");
    try {
        this->read("00 01 01 00 00 00 " + Entry2("00 02"));
        ADD_FAILURE() << "entry version 2 read";
    } catch (const Archive::BadSchema &e) {
        EXPECT_NE(std::string(e.what()).find(TestFixture::N::File), std::string::npos) << e.what();
    }
    // Ends after two of the count's four bytes.
    EXPECT_THROW(this->read("00 01 01 00"), Archive::EndOfFile);
    // The second entry breaks off halfway through its Flags, so it must not appear in the list.
    EXPECT_THROW(this->read("00 01 02 00 00 00 " + Entry2() + " 00 01 01 33 00 01 01 43 00 05 00"), Archive::EndOfFile);
    EXPECT_EQ(this->ids(), "2");
}

TYPED_TEST(CodedEntries, EqualIdsWithOtherTextsAreKeptAndReportedOnce)
{
    // The three entries differ in Flags (1, 2 and 3), which shows which of them survived. Ids "7"
    // and "07" count as equal in value but differ in text.
    const std::string seven = "00 01 01 37 00 01 00 00 01 00 00 00 00 00 00 00";
    const std::string ohSeven = "00 01 02 30 37 00 01 00 00 02 00 00 00 00 00 00 00";
    const std::string ohSevenAgain = "00 01 02 30 37 00 01 00 00 03 00 00 00 00 00 00 00";
    const std::string stored = "00 01 02 00 00 00 " + seven + " " + ohSeven;
    DuplicateIdsReport report;
    this->read("00 01 03 00 00 00 " + seven + " " + ohSeven + " " + ohSevenAgain, &report);
    ASSERT_EQ(report.Lists().size(), 1u);
    // "07" occurs twice in the input but is listed once, and "7", which came first, is not listed.
    EXPECT_EQ(report.Lists()[0].ids, std::vector<CString>{"07"});
    EXPECT_NE(report.Text().toUtf8().find(": \"07\""), std::string::npos) << report.Text().toUtf8();
    // Both entries stay and are written back; the same text read twice keeps the later entry.
    EXPECT_EQ(this->list.GetCount(), 2);
    EXPECT_EQ(this->list.Get("7").Flags, 1u);
    EXPECT_EQ(this->ids(), "7,07");
    // Two entries are left: "7" with Flags 1, and "07" with the Flags 3 of its later copy in place
    // of 2.
    EXPECT_EQ(this->written(), "00 01 02 00 00 00 " + seven + " " + ohSevenAgain);

    // Without a report the list reads the same.
    this->read(stored);
    EXPECT_EQ(this->written(), stored);
}

TYPED_TEST(CodedEntries, AbsentIdsAndInvalidIterators)
{
    this->list.Set("1", {"c", "", 0});
    EXPECT_EQ(this->failure([&] { this->list.Get("2"); }), E_INVALIDARG);
    EXPECT_EQ(this->failure([&] { this->list.Remove("2"); }), E_INVALIDARG);
    EXPECT_TRUE(this->list.Contains("1"));
    // Dereferencing the end is a checked error here, unlike with standard containers.
    EXPECT_EQ(this->failure([&] { *this->list.end(); }), E_HANDLE);
    auto it = this->list.begin();
    EXPECT_EQ(it->second.Code, "c");
    ++it;
    EXPECT_FALSE(it.IsValid());
    EXPECT_EQ(it, this->list.end());
    ++it; // stays past the end
    EXPECT_EQ(this->failure([&] { *it; }), E_HANDLE);

    // A separate list, since the fixture's own already has an entry and has been changed.
    TypeParam empty;
    EXPECT_FALSE(empty.begin().IsValid());
    EXPECT_FALSE(empty.IsChanged());
    this->list.Remove("1");
    EXPECT_FALSE(this->list.Contains("1"));
    EXPECT_TRUE(this->list.IsChanged());
}

using CodedEntrySettings = SettingsTest;

TEST_F(CodedEntrySettings, MasksAndBackgroundsSettings)
{
    LoadMasksSettings();
    LoadBackgroundsSettings();
    // These are the defaults, so the test depends on starting with nothing stored for either
    // section.
    EXPECT_TRUE(GetMasksSettings().Reference);
    EXPECT_TRUE(GetMasksSettings().KeepPath);
    EXPECT_EQ(GetMasksSettings().Path, "");
    EXPECT_EQ(GetBackgroundsSettings().FromField, "");

    // Reference is set to false, the opposite of its default, so a load that failed to find it
    // would show.
    GetMasksSettings() = {"/m", false, true, "MaskField"};
    GetBackgroundsSettings() = {"/b", "BackField"};
    SaveMasksSettings();
    SaveBackgroundsSettings();
    // The fallback 7 tells a missing entry apart from a stored 0 or 1.
    EXPECT_EQ(GetProfileInt(u"Masks", u"Reference", 7), 0u);
    EXPECT_EQ(GetProfileInt(u"Masks", u"KeepPath", 7), 1u);
    EXPECT_EQ(GetProfileString(u"Backgrounds", u"Path"), "/b");

    // Clears the values in memory, so whatever the checks below find must have come from the
    // store.
    GetMasksSettings() = {};
    GetBackgroundsSettings() = {};
    LoadMasksSettings();
    LoadBackgroundsSettings();
    EXPECT_EQ(GetMasksSettings().Path, "/m");
    EXPECT_FALSE(GetMasksSettings().Reference);
    EXPECT_EQ(GetMasksSettings().FromField, "MaskField");
    EXPECT_EQ(GetBackgroundsSettings().Path, "/b");
    EXPECT_EQ(GetBackgroundsSettings().FromField, "BackField");
}

} // namespace
