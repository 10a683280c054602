// The online orders reader into the job file store, backgrounds served by the loopback service: the
// scenario table (each saved and reopened), and a reply read twice.
#include "imaging/include/hvz/imaging.h"
#include "tests/filestore/gqvtest.h"
#include "tests/orders/onlineorderstest.h"
#include "tests/orders/orderservice.h"

#include <QBuffer>
#include <QImage>

namespace {

using namespace onlineorderstest;

// Each test calls newJob() first and then read(): newJob() replaces the shared `document`, sets
// the loopback service's answers and empties the prompter, and read() runs the reader on that job
// and turns the result into one JSON dump to compare.
class OnlineOrdersJobFile : public gqvtest::StoreTest {
protected:
    static void SetUpTestSuite() { RegisterImagingClasses(); }

    // A new job holding the scenario's customers, offer and backgrounds; the service answers its
    // background requests.
    void newJob(const QString &name, const QJsonObject &setup)
    {
        // Assigning a new document destroys the one of the previous scenario, so no orders or
        // customers carry over between rounds of a loop.
        document = std::make_unique<CTheDocument>(2);
        m_path = path((name + ".gqv").toUtf8().constData());
        ASSERT_TRUE(document->CreateJob(m_path, 0, {}, false));
        for (const QJsonValue v : setup["customers"].toArray()) {
            const QJsonObject c = v.toObject();
            CCustomer customer;
            customer.CustomerKey = CString(c["key"].toString());
            customer.Lastname = CString(c["lastname"].toString());
            customer.Notes = CString(c["notes"].toString());
            customer.Password = CString(c["password"].toString());
            customer.Email = CString(c["email"].toString());
            document->AddCustomer(customer);
        }
        COffer offer;
        for (const QJsonValue v : setup["offer"].toArray()) {
            offer.Present = true;
            offer.Packages.push_back(
                {CString(v[0].toString()), CString(v[1].toString()), CString(v[2].toString()), {}});
        }
        // An offer is stored only when the scenario lists at least one package; without any, the
        // job is left with no offer at all.
        if (offer.Present)
            ASSERT_TRUE(document->SaveOffer(offer));
        // Each entry gives two strings for the background and all of them share the same small
        // picture. An empty result means the background was not added, and the scenario stops
        // there.
        for (const QJsonValue v : setup["backgrounds"].toArray())
            ASSERT_FALSE(
                document
                    ->AddBackgroundWithSource(CString(v[0].toString()), CString(v[1].toString()), CString(), picture())
                    .IsEmpty());
        OrderService::Get().SetScenario(setup["answers"].toObject());
        // Boxes are emptied here and not in read(), so a second read() of the same job also dumps
        // the boxes of the first.
        prompter.boxes.clear();
    }

    // Reads `reply` into the job; answers the dump with the keys handed back, the service's requests
    // and the boxes shown, and the error text in `error`.
    QJsonObject read(const QByteArray &reply, std::string &error)
    {
        const COnlineOrderRequest request(CString(OrderService::Get().Base(OrderService::Https)), CString("user"),
                                          CString("pw"), OrderService::Get().Transport());
        QJsonArray stored;
        error.clear();
        // An exception is turned into text instead of ending the test, because the dump below must
        // also show what the job holds after a reply that failed part way.
        try {
            // The callback appends in the order of the calls, so "stored" checks the sequence of
            // the keys handed back as well as their values.
            ReadOnlineOrders(reply, *document, request, [&](const CString &key) { stored.append(key.qstring()); });
        } catch (const std::exception &e) {
            error = e.what();
        }
        QJsonObject dump = DumpDocumentOrders(*document);
        dump["stored"] = stored;
        QJsonArray requests, boxes;
        for (const QJsonObject &r : OrderService::Get().Requests())
            requests.append(r["target"]);
        for (const uitest::Box &box : prompter.boxes)
            boxes.append(box.text.qstring());
        dump["requests"] = requests;
        dump["boxes"] = boxes;
        return dump;
    }

    static QByteArray picture()
    {
        // The image is encoded in memory through the buffer, so no picture file has to lie beside
        // the tests.
        QImage image(5, 4, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    const Scenarios scenarios;
    CString m_path;
};

TEST_F(OnlineOrdersJobFile, ScenarioTableSavedAndReopened)
{
    // With an empty table the loop below would run no round and the test would pass without
    // checking anything.
    ASSERT_FALSE(scenarios.Names().isEmpty());
    for (const QString &name : scenarios.Names()) {
        SCOPED_TRACE(name.toStdString());
        const Scenario s = scenarios.Get(name);
        newJob(name, s.setup);
        std::string error;
        scenarios.Check(name, read(s.reply, error));
        // A scenario without an "error" entry yields an empty string here, so it demands that the
        // reader threw nothing.
        EXPECT_EQ(QString::fromStdString(error), s.setup["error"].toString());

        ASSERT_TRUE(document->SaveJob());
        // The dump must be taken before CloseJob(), while the document still holds the job; it is
        // the reference for the one read back from the file.
        const QJsonObject before = DumpDocumentOrders(*document, true);
        ASSERT_TRUE(document->CloseJob());
        CTheDocument reopened(2);
        // A second document object opens the same path, so the values compared can only come from
        // the saved file and not from the memory of the first.
        ASSERT_TRUE(reopened.OpenJob(m_path, 0));
        const QJsonObject after = DumpDocumentOrders(reopened, true);
        EXPECT_EQ(before, after) << QJsonDocument(before).toJson().toStdString() << "\n"
                                 << QJsonDocument(after).toJson().toStdString();
    }
}

TEST_F(OnlineOrdersJobFile, AReplyReadTwiceLeavesEachOrderOnce)
{
    for (const char *name : {"orders", "items", "backgrounds"}) {
        SCOPED_TRACE(name);
        const Scenario s = scenarios.Get(QString::fromLatin1(name));
        newJob(s.name, s.setup);
        std::string error;
        const QJsonObject first = read(s.reply, error);
        const QJsonObject second = read(s.reply, error);
        // Requests and boxes are left out of the comparison; only what the job holds has to be
        // equal after both reads.
        EXPECT_EQ(second["order_keys"], first["order_keys"]);
        EXPECT_EQ(second["orders"], first["orders"]);
        EXPECT_EQ(second["customers"], first["customers"]);
        EXPECT_EQ(second["backgrounds"], first["backgrounds"]);
        // The count is taken from the document itself after the second read and set against the
        // dump of the first, so a customer added again would show.
        EXPECT_EQ(document->GetImplementation()->GetCustomers().size(), first["customer_count"].toInt());
    }
}

} // namespace
