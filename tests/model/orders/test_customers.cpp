#include "model/orders/customerdlg.h"
#include "model/orders/customerslist.h"
#include "foundation/errors/myexception.h"
#include "tests/foundation/archivetesting.h"
#include "tests/foundation/widgetapplication.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

CCustomer customer(const char *id, const char *key)
{
    CCustomer c;
    c.CustomerID = id;
    c.CustomerKey = key;
    c.Username = "user";
    c.Lastname = "Smith";
    c.Firstname = "Ann";
    c.Password = "pw";
    c.Address = "1 Main St\r\nFlat 2";
    c.City = "Springfield";
    c.State = "IL";
    c.Postal = "62701";
    c.Country = "USA";
    c.Email = "ann@example.com";
    c.Phone = "555-1234";
    c.Notes = "note";
    return c;
}

void expectSame(const CCustomer &a, const CCustomer &b)
{
    const CString CCustomer::*fields[] = {&CCustomer::CustomerID, &CCustomer::CustomerKey, &CCustomer::Username,
                                          &CCustomer::Lastname,   &CCustomer::Firstname,   &CCustomer::Password,
                                          &CCustomer::Address,    &CCustomer::City,        &CCustomer::State,
                                          &CCustomer::Postal,     &CCustomer::Country,     &CCustomer::CountryCode,
                                          &CCustomer::Email,      &CCustomer::Phone,       &CCustomer::Notes};
    for (size_t i = 0; i < std::size(fields); ++i)
        EXPECT_EQ(a.*fields[i], b.*fields[i]) << "field " << i;
}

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

TEST(Customer, TheCountryCodeDecidesTheVersion)
{
    CCustomer c = customer("id", "key");
    ArchiveMemory v1(4000);
    WriteCustomer(v1, c);
    EXPECT_EQ(Hex(v1).substr(0, 5), "00 01");
    expectSame(roundTrip(c), c);
    c.CountryCode = "US";
    ArchiveMemory v2(4000);
    WriteCustomer(v2, c);
    EXPECT_EQ(Hex(v2).substr(0, 5), "00 02");
    EXPECT_EQ(v2.GetSize(), v1.GetSize() + 3);
    expectSame(roundTrip(c), c);
}

TEST(Customer, TheFirstNameIsStoredBeforeTheLastName)
{
    CCustomer c;
    c.Lastname = "L";
    c.Firstname = "F";
    EXPECT_EQ(Written([&](Archive &ar) { WriteCustomer(ar, c); }),
              "00 01 00 00 00 01 46 01 4C 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
}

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

TEST(Customer, AnUnknownVersionFails)
{
    QByteArray bytes = Bytes("00 03");
    ArchiveMemory ar(bytes.data(), ULONG(bytes.size()));
    CCustomer read;
    EXPECT_EQ(BadSchemaPlace([&] { ReadCustomer(ar, read); }).substr(0, 18), "customerslist.cpp(");
}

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

TEST(CustomersList, CustomersSharingAKeyAreFoundInKeyOrder)
{
    CCustomersList list;
    CCustomer first = customer("1", "K"), second = customer("2", "K");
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

TEST(CustomersList, IdsAreCaseSensitiveAndIndexedOnce)
{
    CCustomersList list;
    list.Add(customer("7", "a"));
    list.Add(customer("07", "b"));
    list.Add(customer("x", "c"));
    list.Add(customer("7", "d"));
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

TEST(CustomersList, SettingAKeyReindexesTheCustomer)
{
    CCustomersList list;
    list.Add(customer("1", "old"));
    list.Set<&CCustomer::CustomerKey>("1", "new");
    EXPECT_FALSE(list.ContainsKey("old"));
    EXPECT_EQ(list.GetByKey("new").CustomerID, "1");
    list.Set<&CCustomer::Phone>("1", "999");
    EXPECT_EQ(list.GetById("1").Phone, "999");
}

std::vector<std::string> walkCustomers(const CCustomersList &list, int kind)
{
    std::vector<std::string> ids;
    for (auto it = list.Begin(kind); it.valid; list.Next(it))
        ids.push_back(list.Current(it).CustomerID.toUtf8());
    return ids;
}

TEST(CustomersList, IteratesInAddingOrKeyOrder)
{
    CCustomersList list;
    list.Add(customer("1", "c"));
    list.Add(customer("2", "a"));
    list.Add(customer("3", "b"));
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

TEST(CustomersList, TheStoredListRoundTripsInAddingOrder)
{
    CCustomersList list;
    CCustomer b = customer("B", "k2");
    b.CountryCode = "DE";
    list.Add(customer("A", "k1"));
    list.Add(b);
    ArchiveMemory ar(4000);
    WriteCustomersList(ar, list);
    ar.Seek(0, STREAM_SEEK_SET);
    CCustomersList read;
    read.Add(customer("old", "old"));
    ReadCustomersList(ar, read);
    EXPECT_EQ(walkCustomers(read, 0), (std::vector<std::string>{"A", "B"}));
    expectSame(read.GetById("B"), b);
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
    list.Add(customer("A", "k1"));
    ArchiveMemory ar(4000);
    WriteCustomersList(ar, list);
    QByteArray bytes(reinterpret_cast<const char *>(ar.GetData()), int(ar.GetSize()));
    bytes[2] = 2; // two customers announced, one stored
    ArchiveMemory cut(bytes.data(), ULONG(bytes.size()));
    CCustomersList read;
    EXPECT_THROW(ReadCustomersList(cut, read), Archive::EndOfFile);
    EXPECT_TRUE(read.ContainsId("A"));
    QByteArray wrong = Bytes("00 02 00 00 00 00");
    ArchiveMemory wrongAr(wrong.data(), ULONG(wrong.size()));
    EXPECT_THROW(ReadCustomersList(wrongAr, read), Archive::BadSchema);
}

class CustomerDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!EnsureWidgetApplication())
            GTEST_SKIP() << "another kind of application object exists";
    }
    template <class W> static W *control(QDialog &dialog, int id)
    {
        W *w = dialog.findChild<W *>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
};

TEST_F(CustomerDialog, ShowsTheNineFieldsAndTakesThemOnOK)
{
    CCustomer c = customer("id", "key");
    c.CountryCode = "US";
    CCustomerDlg dialog(c);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Customer");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdLastname)->text(), "Smith");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdFirstname)->text(), "Ann");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdEmail)->text(), "ann@example.com");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdPhone)->text(), "555-1234");
    EXPECT_EQ(control<QPlainTextEdit>(dialog, CCustomerDlg::IdAddress)->toPlainText(), "1 Main St\nFlat 2");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdCity)->text(), "Springfield");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdState)->text(), "IL");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdPostal)->text(), "62701");
    EXPECT_EQ(control<QLineEdit>(dialog, CCustomerDlg::IdCountry)->text(), "USA");

    control<QLineEdit>(dialog, CCustomerDlg::IdLastname)->setText("Jones");
    control<QLineEdit>(dialog, CCustomerDlg::IdPhone)->clear();
    control<QPlainTextEdit>(dialog, CCustomerDlg::IdAddress)->setPlainText("2 High St\nTop");
    control<QLineEdit>(dialog, CCustomerDlg::IdCountry)->setText("Canada");
    control<QPushButton>(dialog, 1)->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    CCustomer expected = c;
    expected.Lastname = "Jones";
    expected.Phone = "";
    expected.Address = "2 High St\r\nTop";
    expected.Country = "Canada";
    expectSame(dialog.GetCustomer(), expected);
}

TEST_F(CustomerDialog, CancelLeavesTheRecordUnchanged)
{
    const CCustomer c = customer("id", "key");
    CCustomerDlg dialog(c);
    dialog.show();
    control<QLineEdit>(dialog, CCustomerDlg::IdEmail)->setText("typed@example.com");
    control<QPushButton>(dialog, 2)->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    expectSame(dialog.GetCustomer(), c);
}

} // namespace
