// Customers, the offer with its package look-up, the job's packages and the payments in a job file:
// the operations with their events and modified mark, and the streams a save writes, read by the
// python reader (the packages also against the independent writer of tests/model/packs).
#include "tests/filestore/gqvtest.h"

#include "document/orders/defaultpackages.h"
#include "foundation/errors/myexception.h"

#include <QJsonArray>

namespace {

using namespace gqvtest;
using Names = std::vector<std::string>;

// Names the customer, payment and package events.
class SalesEvents : public EventSink {
public:
    // Events of other types add nothing. The first part of each entry tells the event, and the
    // rest its keys, so a test can check order and target at once.
    int OnEvent(EventSource *, Event &e) override
    {
        if (auto *c = dynamic_cast<CustomerChangeEvent *>(&e))
            names.push_back("CustomerChange:" + c->customerId.toUtf8() + ":" + c->customerKey.toUtf8());
        else if (auto *p = dynamic_cast<ObjectPaymentChangeEvent *>(&e))
            names.push_back("ObjectPaymentChange:" + std::to_string(p->objectType) + ":" + p->objectId.toUtf8());
        else if (dynamic_cast<PaymentAssumedChangeEvent *>(&e))
            names.push_back("PaymentAssumedChange");
        else if (dynamic_cast<PackagesChangeEvent *>(&e))
            names.push_back("PackagesChange");
        return 0;
    }
    Names names;
};

// Leaves CustomerID empty, because AddCustomer assigns it and returns it.
CCustomer Customer(const char *key, const char *last, const char *first, const char *user = "")
{
    CCustomer c;
    c.CustomerKey = CString(key);
    c.Lastname = CString(last);
    c.Firstname = CString(first);
    c.Username = CString(user);
    return c;
}

// Each package is given as key, code and name.
COffer Offer(std::initializer_list<std::array<const char *, 3>> packages)
{
    COffer offer;
    offer.Present = true;
    offer.Description = CString("Spring");
    for (const auto &[key, code, name] : packages) {
        COfferPackage package;
        package.PackageKey = CString(key);
        package.Code = CString(code);
        package.Name = CString(name);
        // The position in this list is what GetPackageSequence reports later.
        offer.Packages.push_back(package);
    }
    return offer;
}

class Sales : public StoreTest {
protected:
    // Events from creating the job are not cleared here. A test that compares names clears them
    // itself, after its setup.
    Sales()
    {
        document->Attach(&salesEvents);
        EXPECT_TRUE(store().CreateJob(path("sales.gqv"), 0, {}, false));
    }
    // Saved, so that the next change shows in the modified flag.
    void saved() { ASSERT_TRUE(store().SaveJob()); }

    IsolatedSettings settings;
    SalesEvents salesEvents;
};

TEST_F(Sales, CustomersAreAddedFoundChangedAndDeleted)
{
    saved();
    const CString ann = store().AddCustomer(Customer("K1", "Smith", "Ann", "ann"));
    EXPECT_TRUE(store().IsModified());
    const CString bob = store().AddCustomer(Customer("K2", "Jones", "Bob"));
    EXPECT_EQ(ann.GetLength(), 22);
    EXPECT_NE(ann, bob);
    EXPECT_EQ(store().GetCustomers(), (IdList{ann, bob}));
    // The stored customer carries the new id, although the one passed in had none.
    EXPECT_EQ(store().GetCustomer(ann).CustomerID, ann);

    struct Find {
        const char *what;
        std::function<IdList()> run;
        IdList ids;
    };
    // Single results are wrapped in a list so that all rows share one comparison. An unknown key
    // therefore gives a list with one empty id, not an empty list. The text search ignores case
    // and matches parts: "SMI" finds Smith, and "k" finds both K1 and K2. An empty user name finds
    // nobody, though Bob has none.
    const Find finds[] = {
        {"by key", [&] { return IdList{store().FindCustomerByKey(CString("K2"))}; }, {bob}},
        {"by unknown key", [&] { return IdList{store().FindCustomerByKey(CString("K9"))}; }, {CString()}},
        {"by user name", [&] { return store().FindCustomerByUsername(CString("ann")); }, {ann}},
        {"by empty user name", [&] { return store().FindCustomerByUsername(CString()); }, {}},
        {"text in a last name", [&] { return store().FindCustomers(CString("SMI")); }, {ann}},
        {"text in a first name", [&] { return store().FindCustomers(CString("bo")); }, {bob}},
        {"text in a key", [&] { return store().FindCustomers(CString("k")); }, {ann, bob}},
        {"text nowhere", [&] { return store().FindCustomers(CString("zz")); }, {}},
    };
    for (const Find &f : finds) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(f.run(), f.ids);
    }
    EXPECT_TRUE(store().CustomerKeyExists(CString("K1")));

    saved();
    salesEvents.names.clear();
    // The customer passed in has no id, so the first argument decides which record changes. The
    // event carries the new key K3, and the old key K1 is free afterwards.
    store().UpdateCustomer(ann, Customer("K3", "Smith-Ray", "Ann"));
    EXPECT_EQ(salesEvents.names, Names{"CustomerChange:" + ann.toUtf8() + ":K3"});
    EXPECT_TRUE(store().IsModified());
    EXPECT_EQ(store().FindCustomerByKey(CString("K3")), ann);
    EXPECT_FALSE(store().CustomerKeyExists(CString("K1")));
    EXPECT_EQ(store().GetCustomers(), (IdList{ann, bob})); // in its place
    EXPECT_THROW(store().UpdateCustomer(CString("nobody"), Customer("K", "", "")), CMyException);
    EXPECT_THROW(store().GetCustomer(CString("nobody")), CMyException);

    saved();
    // Deleting an unknown customer does nothing and leaves the job unmodified, whereas reading or
    // updating one throws.
    store().DeleteCustomer(CString("nobody"));
    EXPECT_FALSE(store().IsModified());
    store().DeleteCustomer(bob);
    EXPECT_TRUE(store().IsModified());

    saved();
    // Saved first, because the reader works on the file. Bob must be gone from it, and Ann must
    // have her changed values.
    const QJsonArray stored = DecodeSales(path("sales.gqv"))["customers"].toArray();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toObject()["id"].toString(), ann.qstring());
    EXPECT_EQ(stored[0].toObject()["key"].toString(), "K3");
    EXPECT_EQ(stored[0].toObject()["lastname"].toString(), "Smith-Ray");
}

TEST_F(Sales, PackageLookUpsFollowTheOffer)
{
    saved();
    store().SaveOffer(Offer({{{"k1", "P1", "Prints"}}, {{"k2", "P2", "Frames"}}}));
    EXPECT_TRUE(store().IsModified()); // kept until the job closes, so the close asks
    EXPECT_EQ(store().GetOfferDescription(), CString("Spring"));
    struct Case {
        const char *key, *code, *name, *title;
        int sequence;
    };
    // An unknown package has no code and no name, and its title is built from the key. Its
    // sequence is 0, the same as for the first package, so 0 alone does not tell that a package
    // exists.
    const Case cases[] = {
        {"k1", "P1", "Prints", "P1: Prints", 0},
        {"k2", "P2", "Frames", "P2: Frames", 1},
        {"k9", "", "", "Package #k9", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(store().GetPackageCode(CString(c.key)), CString(c.code));
        EXPECT_EQ(store().GetPackageName(CString(c.key)), CString(c.name));
        EXPECT_EQ(store().GetPackageTitle(CString(c.key)), CString(c.title));
        EXPECT_EQ(store().GetPackageSequence(CString(c.key)), c.sequence);
    }
    // Replaces the whole offer: k9 now has a real title, while k1 is unknown and gets the built
    // one.
    store().SaveOffer(Offer({{{"k9", "P9", "Album"}}}));
    EXPECT_EQ(store().GetPackageTitle(CString("k9")), CString("P9: Album"));
    EXPECT_EQ(store().GetPackageTitle(CString("k1")), CString("Package #k1"));

    saved();
    COfferProduct product;
    product.Code = CString("PR");
    product.Description = CString("Print");
    store().SaveProduct({product});
    EXPECT_TRUE(store().IsModified());
    EXPECT_EQ(store().GetProduct(CString("PR")).Description, CString("Print"));
    // Product codes are matched with their case. An unknown code gives an empty product and no
    // exception.
    EXPECT_TRUE(store().GetProduct(CString("pr")).Description.IsEmpty());

    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().ReopenJob(0));
    // Offer and products must both come back from the file, not just from memory.
    EXPECT_EQ(store().GetPackageTitle(CString("k9")), CString("P9: Album"));
    EXPECT_EQ(store().GetProducts().size(), 1);
}

TEST_F(Sales, AJobWithoutPackagesTakesTheDefaultsAndSavesThem)
{
    // The defaults are shared by the whole process and changed through the returned reference, so
    // the old ones are kept and put back at the end.
    const CPackages previous = GetDefaultPackages();
    CPackages defaults;
    // The second argument counts ten-thousandths: 12 and 5000 is 12.50, which the expected record
    // below holds as 125000. The product at 3.00 becomes 30000.
    defaults.AddPackage(CString("A"), CString("Package A"), COleCurrency(12, 5000));
    defaults.AddProduct(CString("8x10"), COleCurrency(3, 0));
    GetDefaultPackages() = defaults;

    ASSERT_TRUE(store().SaveJob());
    ASSERT_TRUE(store().CloseJob());
    // The null value leaves "@Packages" out of bare.gqv, which makes a job file without packages.
    RunJobFileTool({QStringLiteral("rebuild"), path("bare.gqv").qstring(), path("sales.gqv").qstring()},
                   QJsonDocument(QJsonObject{{"@Packages", QJsonValue()}}).toJson());
    ASSERT_TRUE(store().OpenJob(path("bare.gqv"), 0));
    // Package keys are found whatever their case: "a" finds "A".
    EXPECT_TRUE(store().GetPackages().HasPackage(CString("a")));
    ASSERT_TRUE(store().SaveJob());
    const QString expected =
        RunPacksRecords("packages", QJsonObject{{"packages", QJsonArray{QJsonArray{"A", "Package A", 125000}}},
                                                {"products", QJsonArray{QJsonArray{"8x10", 30000}}},
                                                {"composite", QJsonValue()},
                                                {"traditional", QJsonValue()}})["hex"]
            .toString();
    // Once saved, the defaults belong to the job, byte for byte as the independent writer puts
    // them.
    EXPECT_EQ(DecodeSales(path("bare.gqv"))["packages"].toString(), expected);

    saved(); // nothing
    salesEvents.names.clear();
    // Replacing the packages marks the job as modified but raises no PackagesChange event.
    store().SetPackages(CPackages());
    EXPECT_TRUE(store().IsModified());
    EXPECT_TRUE(salesEvents.names.empty());
    GetDefaultPackages() = previous;
}

TEST_F(Sales, PaymentsRaiseTheirEventsAndAreSaved)
{
    const CString ann = store().AddItem(CString(), CString("Ann"), CDetailsValues());
    saved();
    salesEvents.names.clear();
    store().SetJobPrePaid(false);
    store().SetPaidState(CObjectID(2, ann), true, CString("any set"));
    store().SetPaymentComment(CObjectID(2, ann), CString("cash"));
    // Paid state and comment raise the same event, so the item appears twice.
    EXPECT_EQ(salesEvents.names, (Names{"PaymentAssumedChange", "ObjectPaymentChange:2:" + ann.toUtf8(),
                                        "ObjectPaymentChange:2:" + ann.toUtf8()}));
    EXPECT_TRUE(store().IsModified());
    // Paid under "any set" and asked for "another set": for an item the set makes no difference.
    EXPECT_TRUE(store().GetPaidState(CObjectID(2, ann), CString("another set")));
    EXPECT_FALSE(store().IsJobPrePaid());

    saved();
    const QJsonObject payments = DecodeSales(path("sales.gqv"))["payments"].toObject();
    // Stored as the number 0, since the job was set to not prepaid. The paid states and comments
    // are keyed by the item's key alone.
    EXPECT_EQ(payments["prePaid"].toInt(), 0);
    EXPECT_EQ(payments["paid"].toObject()[ann.qstring()].toInt(), 1);
    EXPECT_EQ(payments["comments"].toObject()[ann.qstring()].toString(), "cash");
    ASSERT_TRUE(store().ReopenJob(0));
    EXPECT_EQ(store().GetPaymentComment(CObjectID(2, ann)), CString("cash"));
}

} // namespace
