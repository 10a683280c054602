// The online orders reader over a stand-in job: the scenario table, the order of the job's calls,
// backgrounds once per order, and failures that stop the read.
#include "orders/online/replyxml.h"
#include "tests/orders/onlineorderstest.h"

#include <QJsonArray>

namespace {

using namespace onlineorderstest;
using Calls = std::vector<std::string>;

// Built at the first call and then shared, so the scenarios are loaded once for all uses.
const Scenarios &table()
{
    static const Scenarios scenarios;
    return scenarios;
}

// Reads `reply` into `job`; answers the keys handed back and the error text, if any.
std::pair<QStringList, std::string> readInto(FakeOrdersJob &job, const QByteArray &reply,
                                             OnlineOrdersReader::BackgroundFetch fetch = {})
{
    // Without a fetch function from the caller, each background counts as not available. Tests
    // that are not about backgrounds can leave the argument out.
    if (!fetch)
        fetch = [](const CString &, const CString &, QByteArray &) { return false; };
    QStringList stored;
    try {
        // Keys are collected as the reader hands them back. The list lives outside the try block,
        // so after an exception the keys of the orders stored before it are still returned along
        // with the error text.
        OnlineOrdersReader(job, fetch).Read(reply, [&](const CString &key) { stored.append(key.qstring()); });
    } catch (const std::exception &e) {
        return {stored, e.what()};
    }
    return {stored, {}};
}

// Each scenario fills a fresh job with customers, offers and known backgrounds, reads the reply
// and compares the job's dump with the table. An error is part of the expected result, with an
// empty text for none.
TEST(OnlineOrdersReader, ScenarioTableOverAStandInJob)
{
    ASSERT_FALSE(table().Names().isEmpty());
    for (const QString &name : table().Names()) {
        SCOPED_TRACE(name.toStdString());
        const Scenario s = table().Get(name);
        FakeOrdersJob job;
        for (const QJsonValue v : s.setup["customers"].toArray()) {
            const QJsonObject c = v.toObject();
            CCustomer customer;
            customer.CustomerKey = CString(c["key"].toString());
            customer.Lastname = CString(c["lastname"].toString());
            customer.Notes = CString(c["notes"].toString());
            customer.Password = CString(c["password"].toString());
            customer.Email = CString(c["email"].toString());
            job.AddCustomer(customer);
        }
        for (const QJsonValue v : s.setup["offer"].toArray())
            job.offer[CString(v[0].toString())] = {CString(v[1].toString()), CString(v[2].toString())};
        for (const QJsonValue v : s.setup["backgrounds"].toArray())
            job.backgroundCodes[CString(v[0].toString())] = CString(v[1].toString());
        QJsonArray requests;
        const QJsonObject answers = s.setup["answers"].toObject();
        const auto fetch = [&](const CString &offer, const CString &key, QByteArray &bytes) {
            const QString target = BackgroundTarget(offer, key);
            // Noted before the answer is looked up, so requests that fail are compared as well.
            requests.append(target);
            const QJsonObject answer = answers[target].toObject();
            // A target without an entry in the scenario gives an empty object, whose status reads
            // as 0, and so counts as not fetched.
            if (answer["status"].toInt() != 200)
                return false;
            bytes = QByteArray::fromBase64(answer["base64"].toString().toLatin1());
            return true;
        };
        const auto [stored, error] = readInto(job, s.reply, fetch);
        EXPECT_EQ(QString::fromStdString(error), s.setup["error"].toString());
        QJsonObject dump = job.Dump();
        // The keys handed back and the targets asked for are added to the dump, so one comparison
        // covers them together with the job's content.
        dump["stored"] = QJsonArray::fromStringList(stored);
        dump["requests"] = requests;
        table().Check(name, dump, {QStringLiteral("expect"), QStringLiteral("fake_only"), QStringLiteral("-boxes")});
    }
}

TEST(OnlineOrdersReader, CustomersAreStoredBeforeTheFirstOrderWhereverTheyStand)
{
    FakeOrdersJob job;
    CCustomer known;
    known.CustomerKey = CString("K2");
    job.AddCustomer(known);
    // Drops what the setup itself may have logged, so the list compared below starts with the
    // reader's first call.
    job.calls.clear();
    readInto(job, "<vzforders><orders><order key='A'/></orders><customers><customer key='K1'/>"
                  "<customer key='K2'/></customers><customers><customer key='K3'/></customers></vzforders>");
    // The customers stand after the orders in the reply, yet their calls come before "import A".
    // K1 is new and is added; K2 is already known, so it is found, read as number 1 and updated.
    // K3 stands in a second customers element and causes no call.
    EXPECT_EQ(job.calls, (Calls{"exists K1", "add K1", "exists K2", "find K2", "get 1", "update 1", "import A"}));
}

TEST(OnlineOrdersReader, ARepliesWithoutTheRootOrWithoutOrdersStoreNothingElse)
{
    // None of these is an error: a different root is passed over with its customer, and a root
    // without orders, even after a comment, leaves nothing to do. No call at all may reach the
    // job.
    for (const char *reply : {"<other><customers><customer key='x'/></customers></other>", "<vzforders/>",
                              "<!-- nothing --><vzforders><orders/></vzforders>"}) {
        SCOPED_TRACE(reply);
        FakeOrdersJob job;
        const auto [stored, error] = readInto(job, reply);
        EXPECT_TRUE(stored.isEmpty());
        EXPECT_EQ(error, "");
        EXPECT_TRUE(job.calls.empty());
    }
}

// Only a delivery with an option code or a non-empty address, and without names, looks the order's
// customer up; a customer the job does not know leaves the names empty.
TEST(OnlineOrdersReader, DeliveryNamesComeFromTheCustomerOnlyWhenTheDeliveryHasNone)
{
    struct Case {
        const char *what;
        const char *order;
        Calls lookups;
        const char *lastName;
    };
    // What counts is which elements are there, not their text: an empty deliveryoptioncode is
    // enough for a lookup, and an empty FirstName is enough to prevent one. An address holding
    // plain text but no element counts as empty. For the unknown customer X the search fails, so
    // no "get" follows.
    const Case cases[] = {
        {"option code",
         "<order key='A' customer='K'><delivery><deliveryoptioncode/></delivery></order>",
         {"find K", "get 1"},
         "Smith"},
        {"address with a line",
         "<order key='A' customer='K'><delivery><address><line/></address></delivery></order>",
         {"find K", "get 1"},
         "Smith"},
        {"empty address", "<order key='A' customer='K'><delivery><address>text</address></delivery></order>", {}, ""},
        {"a first name",
         "<order key='A' customer='K'><delivery><FirstName/><deliveryoptioncode/></delivery></order>",
         {},
         ""},
        {"no delivery", "<order key='A' customer='K'/>", {}, ""},
        {"unknown customer",
         "<order key='A' customer='X'><delivery><deliveryoptioncode/></delivery></order>",
         {"find X"},
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeOrdersJob job;
        CCustomer customer;
        customer.CustomerKey = CString("K");
        customer.Lastname = CString("Smith");
        job.AddCustomer(customer);
        job.calls.clear();
        readInto(job, "<vzforders><orders>" + QByteArray(c.order) + "</orders></vzforders>");
        // The order is imported in each case, after the lookups if there are any.
        Calls expected = c.lookups;
        expected.push_back("import A");
        EXPECT_EQ(job.calls, expected);
        EXPECT_EQ(job.orders[CString("A")].lastName, CString(c.lastName));
    }
}

TEST(OnlineOrdersReader, AFailingStoreStopsTheReadAndKeepsWhatWasStored)
{
    FakeOrdersJob job;
    // The job logs the import of B and then fails. A has been handed back by then, B is not, and C
    // is never tried, so a key is reported only after its import succeeded.
    job.failImport = CString("B");
    const auto [stored, error] =
        readInto(job, "<vzforders><orders><order key='A'/><order key='B'/><order key='C'/></orders></vzforders>");
    EXPECT_EQ(error, "store failed");
    EXPECT_EQ(stored, QStringList{"A"});
    EXPECT_EQ(job.calls, (Calls{"import A", "import B"}));
}

// A background that could not be fetched is asked for again by the next order, once per order; the
// job's list is loaded by each order that has a table.
TEST(OnlineOrdersReader, EachBackgroundIsHandledOncePerOrder)
{
    // Both places marked %1 are filled, giving orders 1 and 2 with items i1 and i2. Each order
    // names background k three times, twice in the item's images and once in a component's, and
    // still may ask for it only once.
    const QByteArray order = "<order key='%1'><backgrounds><background key='k' code='c' source='s'/></backgrounds>"
                             "<item key='i%1' shoot-subject='S' offer='F'><images><image background='k'/>"
                             "<image background='k'/></images><components><component><images>"
                             "<image background='k'/></images></component></components></item></order>";
    const QByteArray reply = "<vzforders><orders>" + QByteArray(order).replace("%1", "1") +
                             QByteArray(order).replace("%1", "2") + "</orders></vzforders>";
    // When served, the first order adds k to the job, and the second finds it in the job's list
    // and does not ask. When not served, nothing was added, so each order asks once and "F/k"
    // appears twice.
    for (const bool served : {false, true}) {
        SCOPED_TRACE(served ? "served" : "not served");
        FakeOrdersJob job;
        QStringList asked;
        readInto(job, reply, [&](const CString &offer, const CString &key, QByteArray &bytes) {
            asked.append(offer.qstring() + "/" + key.qstring());
            // Filled in even when the answer is false: the reader has to go by the return value,
            // and no "add background" may follow in that case.
            bytes = "picture";
            return served;
        });
        EXPECT_EQ(asked, served ? QStringList{"F/k"} : (QStringList{"F/k", "F/k"}));
        const Calls expected =
            served ? Calls{"backgrounds", "add background k c s picture", "import 1", "backgrounds", "import 2"}
                   : Calls{"backgrounds", "import 1", "backgrounds", "import 2"};
        EXPECT_EQ(job.calls, expected);
    }
}

TEST(OnlineOrdersReader, AnImageBackgroundOutsideTheOrdersTableStopsTheRead)
{
    struct Case {
        const char *what;
        QByteArray order;
    };
    // Background k is in the table of order A, while order B refers to it without listing it. A
    // table holds for its own order only, so B must fail although k was seen just before, both for
    // an item's image and for a component's.
    const Case cases[] = {
        {"no table", "<order key='B'><item key='i' shoot-subject='S'><images><image background='k'/></images>"
                     "</item></order>"},
        {"another order's table", "<order key='B'><item key='i' shoot-subject='S'><components><component><images>"
                                  "<image background='k'/></images></component></components></item></order>"},
        {"a component's image", "<order key='B'><backgrounds><background key='j'/></backgrounds><item key='i' "
                                "shoot-family='F'><components><component><images><image background='k\xc3\xa9'/>"
                                "</images></component></components></item></order>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeOrdersJob job;
        const auto [stored, error] =
            readInto(job, "<vzforders><orders><order key='A'><backgrounds><background key='k'/></backgrounds>"
                          "</order>" +
                              c.order + "</orders></vzforders>");
        EXPECT_EQ(stored, QStringList{"A"});
        // With position 0, rfind tests for a beginning. The check stops after the k because the
        // last case has a key with a further, non-ASCII letter.
        EXPECT_EQ(error.rfind("Background [k", 0), 0u) << error;
        EXPECT_NE(error.find("] missing from downloaded XML"), std::string::npos);
        // The missing background is noticed before the import, so no part of B reaches the job.
        EXPECT_EQ(job.orders.count(CString("B")), 0u);
    }
}

TEST(OnlineOrdersReader, MalformedRepliesStoreNothing)
{
    // A hundred thousand open elements, none of them closed: the depth has to end in an error and
    // not in an exhausted stack.
    QByteArray deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    const std::pair<const char *, QByteArray> cases[] = {
        {"mismatched closing tag", "<vzforders><customers><customer key='x'/></Customers></vzforders>"},
        {"nested far too deep", "<vzforders><customers><customer key='x'/></customers>" + deep},
        {"embedded NUL", QByteArray("<vzforders><customers><customer key='x'/></customers>\0<a/></vzforders>", 68)},
        {"text before the root", "x<vzforders/>"},
        {"cut short", "<vzforders><customers><customer key='x'/>"},
    };
    for (const auto &[what, reply] : cases) {
        SCOPED_TRACE(what);
        FakeOrdersJob job;
        const auto [stored, error] = readInto(job, reply);
        EXPECT_FALSE(error.empty());
        // Where a customer stands ahead of the broken place, it must not be stored either. The
        // reply is therefore checked to its end before the first call to the job.
        EXPECT_TRUE(job.calls.empty());
    }
}

} // namespace
