/*
 * Checks the stored form of a customer byte by byte and the list that finds customers by id and by
 * key. The record tests write into a memory archive, go back to its start and read again, or build
 * a stored record by hand where the writer cannot produce the wanted fields. The list tests add
 * customers from SampleCustomer, change or remove some, and look at both lookups and both walking
 * orders. The last two cover the stored list, including one that ends too early.
 */
#include "model/orders/customerslist.h"
#include "foundation/errors/myexception.h"
#include "tests/foundation/archivetesting.h"
#include "tests/model/orders/customertesting.h"

#include <gtest/gtest.h>

namespace {

// Writes and reads the customer through one archive. The reader must stop exactly at the end of
// the data, so a field that is written but not read fails here even if the texts agree.
CCustomer roundTrip(const CCustomer &c)
{
    ArchiveMemory ar(4000);
    WriteCustomer(ar, c);
    ar.Seek(0, STREAM_SEEK_SET);
    CCustomer read;
    ReadCustomer(ar, read);
    EXPECT_EQ(ar.GetPosition(), ar.GetSize());
    return read;
}

// A stored record with the given texts in the three phone fields and the two notes fields.
CCustomer readStored(const char *first, const char *second, const char *third, const char *notes11, const char *notes14)
{
    // The fields have to be written in the exact order ReadCustomer expects, since the stored form
    // has no names. The texts "ignored" mark places whose content must not show up in the result.
    ArchiveMemory ar(4000);
    ar.WriteSchema(0x0100);
    for (int i = 0; i < 11; ++i)
        ar.WriteString(CString());
    ar.WriteString(CString(first));
    ar.WriteString(CString("ignored"));
    ar.WriteString(CString("mail"));
    ar.WriteString(CString(second));
    ar.WriteString(CString(third));
    ar.WriteString(CString(notes11));
    ar.WriteWord(WORD(7));
    ar.WriteWord(WORD(8));
    ar.WriteByte(BYTE(9));
    ar.WriteString(CString("ignored"));
    ar.WriteString(CString(notes14));
    ar.Seek(0, STREAM_SEEK_SET);
    CCustomer read;
    ReadCustomer(ar, read);
    return read;
}

// Without a country code the record has version 0x0100, stored low byte first as 00 01; with one
// it has 0x0200. The second form is 3 bytes longer for "US": one length byte and two characters.
TEST(Customer, TheCountryCodeDecidesTheVersion)
{
    CCustomer c = SampleCustomer("id", "key");
    ArchiveMemory v1(4000);
    WriteCustomer(v1, c);
    EXPECT_EQ(Hex(v1).substr(0, 5), "00 01");
    ExpectSameCustomer(roundTrip(c), c);
    c.CountryCode = "US";
    ArchiveMemory v2(4000);
    WriteCustomer(v2, c);
    EXPECT_EQ(Hex(v2).substr(0, 5), "00 02");
    EXPECT_EQ(v2.GetSize(), v1.GetSize() + 3);
    ExpectSameCustomer(roundTrip(c), c);
}

// After the two version bytes come three empty texts of one zero byte each, then 01 46 for "F" and
// 01 4C for "L".
TEST(Customer, TheFirstNameIsStoredBeforeTheLastName)
{
    CCustomer c;
    c.Lastname = "L";
    c.Firstname = "F";
    EXPECT_EQ(Written([&](Archive &ar) { WriteCustomer(ar, c); }),
              "00 01 00 00 00 01 46 01 4C 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

// The third text goes before the second, with a slash between them: "a1" and "b2" give "b2/a1". A
// text without a digit is dropped, and so is a lone digit such as "5", while " 7" is kept with its
// space.
TEST(Customer, PhoneTextsThatHoldANumberAreJoinedSecondFirst)
{
    const struct {
        const char *second, *third, *expected;
    } cases[] = {
        {"555-1234", "", "555-1234"},
        {"a1", "b2", "b2/a1"},
        {"5", "", ""},
        {"", "b2", "b2"},
        {"  ", "x ", ""},
        {" 7", "", " 7"},
        {"a1", "9", "a1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readStored("first", c.second, c.third, "", "").Phone, c.expected) << c.second << "|" << c.third;
}

TEST(Customer, NotesComeFromTheLastCopy)
{
    const CCustomer read = readStored("", "", "", "older", "newer");
    EXPECT_EQ(read.Notes, "newer");
    EXPECT_EQ(read.Email, "mail");
}

// The first 18 characters are the source file's name and the opening bracket, so the test does not
// depend on the line number behind them.
TEST(Customer, AnUnknownVersionFails)
{
    QByteArray bytes = Bytes("00 03");
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    CCustomer read;
    EXPECT_EQ(BadSchemaPlace([&] { ReadCustomer(ar, read); }).substr(0, 18), "customerslist.cpp(");
}

// Passes only if f throws a CMyException with E_INVALIDARG whose text names the list's source. An
// exception of another type leaves this function and fails the test.
void expectInvalidArg(const std::function<void()> &f)
{
    try {
        f();
        ADD_FAILURE() << "no exception";
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_INVALIDARG);
        EXPECT_NE(std::string(e.what()).find("customerslist"), std::string::npos) << e.what();
    }
}

// Both customers have the key "K" and the one added first is found. Removing it by its id makes
// the second one answer for the same key. Keys are case-sensitive, so "k" finds nothing.
TEST(CustomersList, CustomersSharingAKeyAreFoundInKeyOrder)
{
    CCustomersList list;
    CCustomer first = SampleCustomer("1", "K"), second = SampleCustomer("2", "K");
    first.Lastname = "First";
    second.Lastname = "Second";
    list.Add(first);
    list.Add(second);
    EXPECT_EQ(list.GetByKey("K").Lastname, "First");
    EXPECT_FALSE(list.ContainsKey("k"));
    list.Remove("1");
    EXPECT_EQ(list.GetByKey("K").Lastname, "Second");
    list.Remove("2");
    EXPECT_FALSE(list.ContainsKey("K"));
    expectInvalidArg([&] { list.GetByKey("K"); });
}

// Ids are compared as texts, so "7" and "07" are two customers. The second "7" is counted and
// found by its key, but it does not take over the id when the first is removed.
TEST(CustomersList, IdsAreCaseSensitiveAndIndexedOnce)
{
    CCustomersList list;
    list.Add(SampleCustomer("7", "a"));
    list.Add(SampleCustomer("07", "b"));
    list.Add(SampleCustomer("x", "c"));
    list.Add(SampleCustomer("7", "d"));
    EXPECT_EQ(list.GetById("07").CustomerKey, "b");
    EXPECT_EQ(list.GetById("7").CustomerKey, "a");
    EXPECT_FALSE(list.ContainsId("X"));
    expectInvalidArg([&] { list.GetById("X"); });
    expectInvalidArg([&] { list.Remove("X"); });
    EXPECT_EQ(list.GetCount(), 4);
    list.Remove("7");
    EXPECT_FALSE(list.ContainsId("7"));
    EXPECT_EQ(list.GetById("07").CustomerKey, "b");
    EXPECT_TRUE(list.ContainsKey("d")); // the second "7" was never reachable by id, but by key
}

// The key has to be changed through Set, which also moves the customer in the key lookup; the old
// key must stop finding it.
TEST(CustomersList, SettingAKeyReindexesTheCustomer)
{
    CCustomersList list;
    list.Add(SampleCustomer("1", "old"));
    list.Set<&CCustomer::CustomerKey>("1", "new");
    EXPECT_FALSE(list.ContainsKey("old"));
    EXPECT_EQ(list.GetByKey("new").CustomerID, "1");
    list.Set<&CCustomer::Phone>("1", "999");
    EXPECT_EQ(list.GetById("1").Phone, "999");
}

// The ids in walking order. The iterator belongs to the list's own calls: Next clears valid after
// the last customer, and Current may only be used before that.
std::vector<std::string> walkCustomers(const CCustomersList &list, int kind)
{
    std::vector<std::string> ids;
    for (auto it = list.Begin(kind); it.valid; list.Next(it))
        ids.push_back(list.Current(it).CustomerID.toUtf8());
    return ids;
}

// The keys c, a, b belong to ids 1, 2, 3, so key order gives 2, 3, 1. Three steps from the first
// of three customers lead past the end, where Current throws E_HANDLE.
TEST(CustomersList, IteratesInAddingOrKeyOrder)
{
    CCustomersList list;
    list.Add(SampleCustomer("1", "c"));
    list.Add(SampleCustomer("2", "a"));
    list.Add(SampleCustomer("3", "b"));
    EXPECT_EQ(walkCustomers(list, CCustomersList::OrderAdded), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(walkCustomers(list, CCustomersList::OrderKey), (std::vector<std::string>{"2", "3", "1"}));
    expectInvalidArg([&] { list.Begin(2); });
    auto it = list.Begin(0);
    list.Next(it);
    list.Next(it);
    list.Next(it);
    try {
        list.Current(it);
        ADD_FAILURE();
    } catch (const CMyException &e) {
        EXPECT_EQ(e.GetResult(), E_HANDLE);
    }
}

// The list mixes a customer without a country code and one with it, so both record versions stand
// in one archive. Reading replaces what the list held before.
TEST(CustomersList, TheStoredListRoundTripsInAddingOrder)
{
    CCustomersList list;
    CCustomer b = SampleCustomer("B", "k2");
    b.CountryCode = "DE";
    list.Add(SampleCustomer("A", "k1"));
    list.Add(b);
    ArchiveMemory ar(4000);
    WriteCustomersList(ar, list);
    ar.Seek(0, STREAM_SEEK_SET);
    CCustomersList read;
    read.Add(SampleCustomer("old", "old"));
    ReadCustomersList(ar, read);
    EXPECT_EQ(walkCustomers(read, 0), (std::vector<std::string>{"A", "B"}));
    ExpectSameCustomer(read.GetById("B"), b);
    EXPECT_FALSE(read.ContainsId("old"));
    EXPECT_EQ(Written([&](Archive &a) { WriteCustomersList(a, read); }), Hex(ar));

    QByteArray empty = Bytes("00 01 00 00 00 00");
    ArchiveMemory emptyAr(empty.data(), ULONG(empty.size()));
    ReadCustomersList(emptyAr, read);
    EXPECT_EQ(read.GetCount(), 0);
}

TEST(CustomersList, AFailedReadKeepsTheCustomersReadBeforeIt)
{
    CCustomersList list;
    list.Add(SampleCustomer("A", "k1"));
    ArchiveMemory ar(4000);
    WriteCustomersList(ar, list);
    QByteArray bytes(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
    // Byte 2 is the low byte of the count, right after the two version bytes.
    bytes[2] = 2; // two customers announced, one stored
    ArchiveMemory cut(bytes.data(), ULONG(bytes.size()));
    CCustomersList read;
    EXPECT_THROW(ReadCustomersList(cut, read), Archive::EndOfFile);
    EXPECT_TRUE(read.ContainsId("A"));
    QByteArray wrong = Bytes("00 02 00 00 00 00");
    ArchiveMemory wrongAr(wrong.data(), ULONG(wrong.size()));
    EXPECT_THROW(ReadCustomersList(wrongAr, read), Archive::BadSchema);
}

} // namespace
