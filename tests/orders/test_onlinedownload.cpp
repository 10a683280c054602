// The online orders commands end to end: the downloads of orders and poses against the loopback
// service into the job file store, with their events, boxes, saves and acknowledgements (read back
// by Python's ElementTree), and the orders export read back by xmllint and Python.
#include "controls/busy/busyindicator.h"
#include "controls/options/options.h"
#include "document/commands/documentcommands.h"
#include "document/storagetypes.h"
#include "model/details/detailsfields.h"
#include "orders/online/onlinedownload.h"
#include "orders/online/onlineposes.h"
#include "orders/online/ordersexport.h"
#include "orders/ordersstart.h"
#include "platform/text/datetime.h"
#include "platform/settings/profile.h"
#include "tests/filestore/gqvtest.h"
#include "tests/orders/orderservice.h"
#include "tests/platform/filesizelimit.h"
#include "tests/platform/killedruns.h"
#include "tests/platform/net/deadport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Has the same type as the icon column of the case table further down and as the masked flags it
// is compared with.
constexpr UINT kErrorIcon = MB_ICONERROR;

// Runs the Python reader of the commands' XML over `bytes`; its printed JSON.
QJsonObject readXml(const char *mode, const QByteArray &bytes, QString *problem = nullptr)
{
    // The file is removed when this object goes out of scope, so the Python process has to finish
    // within this function.
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    file.write(bytes);
    // Without the flush the bytes could still sit in Qt's buffer, and the other process would read
    // a short or empty file.
    file.flush();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral(TEST_SOURCE_DIR "/ordersxml_check.py"),
                                                                 QString::fromLatin1(mode), file.fileName()});
    python.waitForFinished(60000);
    const QByteArray error = python.readAllStandardError();
    // A caller that passes `problem` takes over the judgement: it gets the error text and the exit
    // code goes unchecked. Otherwise a nonzero exit fails the test here.
    if (problem)
        *problem = QString::fromUtf8(error);
    else
        EXPECT_EQ(python.exitCode(), 0) << error.toStdString();
    // Output that is not JSON yields an empty object, whose fields then read as empty strings,
    // zeros and empty arrays.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// Keeps the order of the two download events as plain words, so that a test can compare the whole
// sequence at once and notice a missing, repeated or swapped one. Other events are ignored.
class DownloadEvents : public EventSink {
public:
    int OnEvent(EventSource *, Event &e) override
    {
        if (dynamic_cast<DownloadOrdersBeginEvent *>(&e))
            names.push_back("begin");
        else if (dynamic_cast<DownloadOrdersEndEvent *>(&e))
            names.push_back("end");
        return 0;
    }
    std::vector<std::string> names;
};

// Each test starts with a job that is open, saved and unmodified in a file of the test's own
// folder. The constructor also sets two process-wide things, the main window and the busy-box
// program, which the destructor puts back for the tests that follow.
class OnlineCommands : public gqvtest::StoreTest {
protected:
    OnlineCommands()
    {
        // No busy-box helper process: the commands go on without a box.
        SetBusyBoxExecutable(dir.filePath(QStringLiteral("no-busy-box")));
        uitest::App().SetMainWnd(&mainWindow);
        document->Attach(&downloads);
        m_path = path("online.gqv");
        EXPECT_TRUE(document->CreateJob(m_path, 0, {}, false));
        // Saved at once, so that a later IsModified() speaks of what the command under test did
        // and not of the job's creation.
        EXPECT_TRUE(document->SaveJob());
        jobKey = document->GetJobKey().qstring();
    }
    ~OnlineCommands() override
    {
        // Cleared in the destructor's body, because the members, mainWindow among them, are
        // destroyed right after it and the application must not keep a pointer to a dead widget.
        uitest::App().SetMainWnd(nullptr);
        SetBusyBoxExecutable(QString());
    }

    static COnlineOrderRequest request(OrderService::Instance instance = OrderService::Https)
    {
        return COnlineOrderRequest(CString(OrderService::Get().Base(instance)), CString("user"), CString("pw"),
                                   OrderService::Get().Transport());
    }
    QString ordersTarget() const
    {
        // The scenario is looked up by the whole target, query included. If the command asked with
        // other filters, it would get the default "ok" instead of the orders, and the tests would
        // fail.
        return QStringLiteral("/vzf/orders/") + jobKey + QStringLiteral("?processing=1&paid=0,1,3&processed=0,2");
    }
    QString posesTarget() const { return QStringLiteral("/vzf/poses/") + jobKey + QStringLiteral("?processed=0"); }

    // The service answers `target` with `body` (status 200 unless given) and anything else with "ok".
    static void serve(const QString &target, const QByteArray &body, int status = 200)
    {
        // The body travels as base64 so that quotes, line breaks and non-ASCII bytes reach the
        // client exactly as given, whatever the JSON around them.
        OrderService::Get().SetScenario(
            {{target, QJsonObject{{"status", status}, {"type", "text/xml"}, {"base64", QString(body.toBase64())}}}});
    }
    // The acknowledgements are the requests sent with POST, so this leaves out the download
    // itself. An empty list means that the server was not told anything was processed.
    static QList<QJsonObject> posts()
    {
        QList<QJsonObject> found;
        for (const QJsonObject &r : OrderService::Get().Requests())
            if (r["method"].toString() == QStringLiteral("POST"))
                found.append(r);
        return found;
    }
    // Comparing the whole list checks the number and order of the boxes along with their texts.
    QStringList boxTexts() const
    {
        QStringList texts;
        for (const uitest::Box &box : prompter.boxes)
            texts.append(box.text.qstring());
        return texts;
    }

    QWidget mainWindow;
    DownloadEvents downloads;
    CString m_path;
    QString jobKey;
};

// Covers three things at once: order A1 comes twice, the key Q"1 contains a double quote and
// therefore stands in single quotes, and that order names no customer.
const QByteArray kOrdersReply = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VZFOrders>"
                                "<customers><customer key=\"C1\" username=\"ann\"><lastname>Smith</lastname>"
                                "</customer></customers><orders><order key=\"A1\" customer=\"C1\"/>"
                                "<order key='Q\"1'/><order key=\"A1\" customer=\"C1\"/></orders></VZFOrders>";

TEST_F(OnlineCommands, OrdersAreStoredSavedThenAcknowledgedInStoredOrder)
{
    serve(ordersTarget(), kOrdersReply);
    DownloadOnlineOrders(*document, request());

    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Download completed")});
    EXPECT_EQ(downloads.names, (std::vector<std::string>{"begin", "end"}));
    EXPECT_TRUE(mainWindow.isEnabled());
    // The command saves the job itself; the download alone would have left it modified.
    EXPECT_FALSE(document->IsModified());
    const QList<QJsonObject> sent = posts();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0]["target"].toString(), QStringLiteral("/vzf/orders/") + jobKey + QStringLiteral("?setProcessed"));
    EXPECT_EQ(HeaderOf(sent[0], "Content-Type"), QByteArray("text/xml"));
    const QByteArray body = sent[0]["body"].toString().toLatin1();
    EXPECT_FALSE(body.contains('\n'));
    // The reply could hold the quote bare between single quotes, but the acknowledgement uses
    // double quotes, so there it has to be written as &quot;.
    EXPECT_TRUE(body.contains("key=\"Q&quot;1\"")) << body.constData();
    const QJsonObject parsed = readXml("acknowledgement", body);
    EXPECT_EQ(parsed["root"].toString(), QStringLiteral("VZFOrders"));
    QStringList keys;
    // The reader gives each element as a pair of its name at index 0 and its attributes at index
    // 1.
    for (const QJsonValue e : parsed["elements"].toArray()) {
        EXPECT_EQ(e[0].toString(), QStringLiteral("Order"));
        keys.append(e[1]["key"].toString());
    }
    // The repeated A1 is acknowledged twice: the list follows the reply entry by entry and is
    // neither sorted nor made unique.
    EXPECT_EQ(keys, (QStringList{"A1", "Q\"1", "A1"}));

    // What was acknowledged is in the saved file.
    ASSERT_TRUE(document->CloseJob());
    // A second document reads the job from disk, so orders that existed just in the first
    // document's memory would not be found. The first is closed before this one opens the same
    // file.
    CTheDocument reopened(2);
    ASSERT_TRUE(reopened.OpenJob(m_path, 0));
    EXPECT_EQ(reopened.GetOrder(CString("A1")).customerKey, CString("C1"));
    EXPECT_EQ(reopened.GetOrder(CString("Q\"1")).key, CString("Q\"1"));
    EXPECT_FALSE(reopened.FindCustomerByKey(CString("C1")).IsEmpty());
}

TEST_F(OnlineCommands, AJobThatCannotBeSavedIsNotAcknowledged)
{
    serve(ordersTarget(), kOrdersReply);
    // The job's folder goes away under the open job (permissions would not stop a root user).
    ASSERT_TRUE(QDir(dir.path()).removeRecursively());
    DownloadOnlineOrders(*document, request());

    EXPECT_FALSE(boxTexts().contains(QStringLiteral("Download completed"))) << boxTexts().join('|').toStdString();
    // An acknowledged order would not be offered again by a query for unprocessed ones, so
    // acknowledging before a successful save could lose it.
    EXPECT_TRUE(posts().isEmpty());
    // The job still counts as modified, so the stored orders are not mistaken for saved ones.
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetOrder(CString("A1")).key, CString("A1")) << "what was stored stays";
}

TEST_F(OnlineCommands, EveryPathRaisesBeginAndEndOnceAndEnablesTheWindowAgain)
{
    const struct {
        const char *what;
        QByteArray reply;
        int status;
        bool closedPort;
        const char *box; // the start of the one box shown
        // Zero means that the icon is not compared. MB_OK is zero as well, so the success row
        // skips that check too.
        UINT icon;
    } cases[] = {
        {"success", kOrdersReply, 200, false, "Download completed", MB_OK},
        {"HTTP 500", "broken", 500, false, "Unable to read orders from the server.\n\nHTTP 500", kErrorIcon},
        {"malformed", "<vzforders><orders></order></vzforders>", 200, false, "invalid closing tag name", 0},
        {"missing background",
         "<vzforders><orders><order key=\"M\"><item key=\"m\" shoot-subject=\"S\"><images>"
         "<image number=\"1\" file=\"q.jpg\" background=\"nope\"/></images></item></order></orders></vzforders>",
         200, false, "Background [nope] missing from downloaded XML", 0},
        {"closed port", "", 200, true, "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // One fixture serves all rows, so the events and boxes of the previous row must go before
        // the counts below can mean anything.
        downloads.names.clear();
        prompter.boxes.clear();
        serve(ordersTarget(), c.reply, c.status);
        const COnlineOrderRequest closed(QStringLiteral("https://127.0.0.1:%1").arg(ClosedPort()), CString("u"),
                                         CString("p"), OrderService::Get().Transport());
        DownloadOnlineOrders(*document, c.closedPort ? closed : request());
        EXPECT_EQ(downloads.names, (std::vector<std::string>{"begin", "end"}));
        EXPECT_TRUE(mainWindow.isEnabled());
        ASSERT_EQ(prompter.boxes.size(), 1u) << boxTexts().join('|').toStdString();
        // The closed port row has an empty text, which every string contains: for it the check is
        // that exactly one box appeared, whatever its wording.
        EXPECT_TRUE(prompter.boxes[0].text.qstring().contains(QString::fromUtf8(c.box)))
            << prompter.boxes[0].text.toUtf8();
        if (c.icon != 0) {
            EXPECT_EQ(prompter.boxes[0].flags & MB_ICONMASK, c.icon);
        }
        // Made a std::string because comparing two character pointers would compare addresses and
        // not the words.
        if (std::string(c.what) != "success") {
            EXPECT_TRUE(posts().isEmpty());
        }
    }

    // A window disabled before the command stays disabled.
    mainWindow.setEnabled(false);
    // Served anew because the last row left an empty reply behind. The download now succeeds, so a
    // window enabled again would be the command's doing.
    serve(ordersTarget(), kOrdersReply);
    DownloadOnlineOrders(*document, request());
    EXPECT_FALSE(mainWindow.isEnabled());
}

// The busy box offers Cancel, and its Cancel ends a download the server never answers at once and
// quietly: no box, the events paired, the window enabled again, the job unchanged.
TEST_F(OnlineCommands, TheBusyBoxCancelEndsAStalledDownloadQuietly)
{
    // A stand-in box that records its commands and presses Cancel once it has been shown a moment.
    const QString log = dir.filePath(QStringLiteral("box.log"));
    const QString box = dir.filePath(QStringLiteral("cancelling-box"));
    QFile script(box);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script says "ready", then logs each command line it reads. On "show" it waits 1.5
    // seconds and answers "cancelled" with the same sequence number, which ties the Cancel to the
    // box it was pressed in.
    script.write("#!/bin/sh\necho ready\nwhile read -r verb seq rest; do\n  echo \"$verb $seq $rest\" >> '" +
                 QFile::encodeName(log) + "'\n  [ \"$verb\" = show ] && sleep 1.5 && echo \"cancelled $seq\"\ndone\n");
    // Closing writes out the buffered text and also lets the script start: Linux refuses to
    // execute a file that is still open for writing.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Replaces the missing program set by the fixture's constructor; the destructor resets it,
    // also when an assertion ends the test early.
    SetBusyBoxExecutable(box);
    const DeadPort silent(DeadPort::Silent);
    HttpTransport transport;
    // The stall limit has to stay well above the 10 seconds allowed below. Otherwise the download
    // could end by its own timeout and the test would pass without Cancel having worked.
    transport.stallTime = std::chrono::seconds(20); // far beyond the Cancel
    const COnlineOrderRequest stalled(QStringLiteral("http://127.0.0.1:%1").arg(silent.Port()), CString("u"),
                                      CString("p"), transport);
    const struct {
        const char *what;
        void (*command)(CTheDocument &, const COnlineOrderRequest &);
    } commands[] = {{"orders", DownloadOnlineOrders}, {"poses", DownloadOnlinePoses}};
    for (const auto &c : commands) {
        SCOPED_TRACE(c.what);
        QElapsedTimer timer;
        timer.start();
        c.command(*document, stalled);
        // Cancel comes after about 1.5 seconds, so the bound leaves ample room for a slow machine
        // and still lies at half the stall limit.
        EXPECT_LT(timer.elapsed(), 10000);
        EXPECT_TRUE(prompter.boxes.empty()) << boxTexts().join('|').toStdString();
        EXPECT_TRUE(mainWindow.isEnabled());
    }
    // One pair for two commands: it belongs to the orders download, as the poses download raises
    // no events.
    EXPECT_EQ(downloads.names, (std::vector<std::string>{"begin", "end"}));
    EXPECT_FALSE(document->IsModified());
    QFile shown(log);
    ASSERT_TRUE(shown.open(QIODevice::ReadOnly));
    int shows = 0;
    for (const QByteArray &line : shown.readAll().split('\n')) {
        if (line.startsWith("show ")) {
            ++shows;
            // Split at spaces, the line has the verb at 0, the sequence number at 1 and the flag
            // for the Cancel button at 3. value() gives an empty array for a line that is too
            // short, which fails the comparison instead of crashing.
            EXPECT_EQ(line.split(' ').value(3), "1") << "with Cancel: " << line.constData();
        }
    }
    // One box per command. This also proves that the quiet endings above came through the box and
    // not from a download that never showed one.
    EXPECT_EQ(shows, 2);
}

TEST_F(OnlineCommands, WithoutAJobNothingHappens)
{
    ASSERT_TRUE(document->CloseJob());
    OrderService::Get().SetScenario({});
    DownloadOnlineOrders(*document, request());
    DownloadOnlinePoses(*document, request());
    EXPECT_TRUE(downloads.names.empty());
    // The requests are checked as well as the events, because the poses download would raise none
    // even if it ran.
    EXPECT_TRUE(OrderService::Get().Requests().isEmpty());
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(OnlineCommands, PosesAreSetOnKnownImagesAndEveryPairIsAcknowledged)
{
    // A pose belongs to an individual image matched to a subject.
    constexpr int kIndividual = -2;
    const CString image = document->InsertImage(kIndividual, -1, ImageSource());
    ASSERT_FALSE(image.IsEmpty());
    const CString folder = document->AddFolder(CString(), CString("D"), CDetailsValues());
    document->MatchImageToItem(1, document->AddItem(folder, CString("S"), CDetailsValues()));
    // The XML names images by key, while the document's methods take the id, so both are needed.
    const QString key = document->GetImageKey(image).qstring();
    // Saved after the image, folder and match were added, so that the unmodified state checked
    // later is due to the command's own save.
    ASSERT_TRUE(document->SaveJob());
    // Four entries: a known image, an unknown one, the known one again with another pose, and one
    // with no image at all.
    serve(posesTarget(), "<vzfimageposes><pose image=\"" + key.toUtf8() + "\" pose=\"P1\" shoot-type=\"x\"/>" +
                             "<pose image=\"unknown\" pose=\"P9\"/><pose image=\"" + key.toUtf8() +
                             "\" pose=\"P2\"/><pose pose=\"P3\"/></vzfimageposes>");
    DownloadOnlinePoses(*document, request());

    // The job file keeps a set of poses per image: the later pose joins the earlier one.
    EXPECT_EQ(document->GetImagePose(image), (PoseSet{CString("P1"), CString("P2")}));
    EXPECT_FALSE(document->IsModified());
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Download completed")});
    EXPECT_TRUE(downloads.names.empty()) << "the poses download raises no events";
    const QList<QJsonObject> sent = posts();
    ASSERT_EQ(sent.size(), 1);
    // Unlike the orders' acknowledgement, this target carries no job key.
    EXPECT_EQ(sent[0]["target"].toString(), QStringLiteral("/vzf/poses?setProcessed"));
    const QJsonObject parsed = readXml("acknowledgement", sent[0]["body"].toString().toLatin1());
    EXPECT_EQ(parsed["root"].toString(), QStringLiteral("VZFImagePoses"));
    QStringList pairs;
    for (const QJsonValue e : parsed["elements"].toArray())
        pairs.append(e[0].toString() + ' ' + e[1]["image"].toString() + ' ' + e[1]["pose"].toString());
    // Entries that set nothing are acknowledged too. The last pair has two spaces because its
    // missing image is sent as an empty string between them.
    EXPECT_EQ(pairs, (QStringList{"Pose " + key + " P1", "Pose unknown P9", "Pose " + key + " P2", "Pose  P3"}));
}

TEST_F(OnlineCommands, PosesWithoutTheRootOrWithAFailedReplySetAndAcknowledgeNothing)
{
    // The document is well formed but has the root of the orders reply. Its pose is not taken, and
    // the command ends as if the list were empty: completed, with nothing to acknowledge.
    serve(posesTarget(), "<VZFOrders><pose image=\"x\" pose=\"P\"/></VZFOrders>");
    DownloadOnlinePoses(*document, request());
    EXPECT_EQ(boxTexts(), QStringList{QStringLiteral("Download completed")});
    EXPECT_TRUE(posts().isEmpty());

    prompter.boxes.clear();
    serve(posesTarget(), "gone", 404);
    DownloadOnlinePoses(*document, request());
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_TRUE(prompter.boxes[0].text.qstring().startsWith(QStringLiteral("Unable to read poses from the server.")));
    EXPECT_EQ(prompter.boxes[0].flags & MB_ICONMASK, kErrorIcon);
    EXPECT_TRUE(posts().isEmpty());
    EXPECT_TRUE(mainWindow.isEnabled());
}

TEST_F(OnlineCommands, AFailedAcknowledgementIsAWarning)
{
    // The download gets no status and so the default success, while the acknowledgement is
    // answered with 503. Both targets must be listed, as an unlisted one would be answered with
    // "ok".
    OrderService::Get().SetScenario(
        {{ordersTarget(), QJsonObject{{"type", "text/xml"}, {"base64", QString(kOrdersReply.toBase64())}}},
         {QStringLiteral("/vzf/orders/") + jobKey + QStringLiteral("?setProcessed"),
          QJsonObject{{"status", 503}, {"reason", "Busy"}}}});
    DownloadOnlineOrders(*document, request());
    // The order of the boxes matters: the orders are already stored and saved when the
    // acknowledgement fails, so the completion is reported first and the failure follows as a
    // warning.
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[0].text, CString("Download completed"));
    EXPECT_TRUE(prompter.boxes[1].text.qstring().startsWith(QStringLiteral("Set processed failed.\n\nHTTP 503")));
    EXPECT_EQ(prompter.boxes[1].flags & MB_ICONMASK, UINT(MB_ICONWARNING));
}

TEST_F(OnlineCommands, TheRegisteredCommandsUseTheOptionsAndTheExportWantsAJobFile)
{
    StartOrders();
    // The options are shared by the whole process, so the old host is kept and put back before the
    // first assertion that could leave the test.
    const CString savedHost = GetOptions().SQLPortalHost;
    // The host has a path of its own, which must stay in front of the service's path: /portal
    // followed by /vzf/poses/ and the job key.
    GetOptions().SQLPortalHost = CString(OrderService::Get().Base(OrderService::Http) + QStringLiteral("/portal"));
    OrderService::Get().SetScenario({});
    EXPECT_TRUE(document->CanRunRegisteredCommand(doccmd::kDownloadOrders));
    EXPECT_TRUE(document->CanRunRegisteredCommand(doccmd::kDownloadPoses));
    EXPECT_TRUE(document->CanRunRegisteredCommand(doccmd::kExportOrders));
    document->OnRegisteredCommand(doccmd::kDownloadPoses);
    GetOptions().SQLPortalHost = savedHost;
    const QList<QJsonObject> requests = OrderService::Get().Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0]["target"].toString(), QStringLiteral("/portal") + posesTarget());

    // A job of the database kind (the file store standing in for it) has no export.
    const CTheDocument::StoreKind previous = CTheDocument::RegisterStoreKind(
        kSqlStoreKind, {[](CTheDocument *owner) { return MakeFileStore(owner); }, [] { return true; }});
    {
        // Lives in an inner block so that it is gone before the store kind it was made with is
        // replaced.
        CTheDocument database(kSqlStoreKind);
        ASSERT_TRUE(database.CreateJob(path("database.gqv"), 0, {}, false));
        EXPECT_TRUE(database.CanRunRegisteredCommand(doccmd::kDownloadOrders));
        EXPECT_FALSE(database.CanRunRegisteredCommand(doccmd::kExportOrders));
        prompter.onDialog = [](QDialog &) -> int {
            ADD_FAILURE() << "the export asked for a file";
            return 0;
        };
        // Called directly, past the check whether the command can run, to show that the export
        // itself also turns such a job down without opening a dialog.
        ExportOrders(database);
        prompter.onDialog = nullptr;
    }
    CTheDocument::RegisterStoreKind(kSqlStoreKind, previous);
    // A closed job has none of the commands.
    ASSERT_TRUE(document->CloseJob());
    for (UINT id : {doccmd::kDownloadOrders, doccmd::kDownloadPoses, doccmd::kExportOrders})
        EXPECT_FALSE(document->CanRunRegisteredCommand(id));
    // Empty bodies undo StartOrders(): the registration is static and would otherwise carry over
    // into other tests.
    for (UINT id : {doccmd::kDownloadOrders, doccmd::kDownloadPoses, doccmd::kExportOrders})
        CTheDocument::RegisterCommandBody(id, {});
}

// ---- The orders export ----

class OrdersExport : public OnlineCommands {
protected:
    // Adds a top-level item whose last name is set in its details. The field's id is looked up
    // from this job's own fields, since the details are stored by id.
    CString subject(const QString &lastName)
    {
        const CDetailsFields fields = *document->GetItemDetailFields();
        CDetailsValues details;
        details.Set(fields.LookupNumber(SpecialLastName).id, Variant(CString(lastName)));
        return document->AddItem(CString(), CString(lastName), details);
    }
    // Each pair is an order key and a package code. The order key goes into AuxText, which is what
    // the export groups by. `copies` applies to all items of the call.
    void preOrder(const CString &subjectId, std::initializer_list<std::pair<const char *, const char *>> items,
                  SHORT copies = 2)
    {
        QList<PreOrderItem> list;
        for (const auto &[order, package] : items) {
            PreOrderItem item;
            item.AuxText = CString(order);
            item.PackageCode = CString(package);
            item.Copies = copies;
            list.append(item);
        }
        document->AddPreOrder(CObjectID(2, subjectId), list, CString(), CString());
    }
    // Two readers with different tasks: xmllint judges whether the file is well formed, then
    // Python takes out the contents for the comparisons.
    QJsonObject exportAndRead(QString *problem = nullptr)
    {
        const QString file = dir.filePath(QStringLiteral("orders.xml"));
        WriteOrdersExport(*document, file);
        QProcess xmllint;
        xmllint.start(QStringLiteral("xmllint"), QStringList{QStringLiteral("--noout"), file});
        xmllint.waitForFinished(60000);
        EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
        QFile bytes(file);
        EXPECT_TRUE(bytes.open(QIODevice::ReadOnly));
        return readXml("export", bytes.readAll(), problem);
    }
};

TEST_F(OrdersExport, AJobWithoutPreOrderItemsGivesTheHeadAndTheEnd)
{
    subject(QStringLiteral("Alone"));
    const QJsonObject read = exportAndRead();
    // The subject has no pre-order items and so leaves no trace, not even a comment line.
    EXPECT_EQ(read["lines"].toInt(), 3);
    EXPECT_EQ(read["root"].toString(), QStringLiteral("JobOrders"));
    EXPECT_EQ(read["job"].toString(), document->GetJobName().qstring());
}

TEST_F(OrdersExport, GroupsByOrderKeyWithTheOrderAndItsCustomer)
{
    CCustomer customer;
    customer.CustomerKey = CString("K\"1");
    customer.Username = CString("a&b");
    customer.Lastname = CString("O'Brien");
    customer.Firstname = CString("Ann");
    document->AddCustomer(customer);
    SYSTEMTIME day{};
    day.wYear = 2024;
    day.wMonth = 2;
    day.wDay = 29;
    // A late hour on a leap day: the date must be cut and not rounded, or 29 February would come
    // out as 1 March.
    day.wHour = 23;
    DATE date = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&day, &date));
    COrder order(1, date, CString("a1"), CString("K\"1"), CObjectID());
    // The exported cost is products plus postage: 10.005 + 2 = 12.005, written with two decimals
    // as 12.01.
    order.charges.productsCost = 10.005;
    order.charges.postage = 2;
    document->ImportOrder(order);

    const CString dash = subject(QStringLiteral("Dash--Name-"));
    const CString quote = subject(QStringLiteral("Q\"u&o<te"));
    preOrder(dash, {{"a1", "P1"}, {"a1", "P2"}});
    // Neither B2 nor the empty key has an imported order, and they are added after a1, so the
    // export has to sort them and fill in defaults.
    preOrder(quote, {{"B2", "P3"}, {"", "P4"}}, -1);
    const QJsonObject read = exportAndRead();

    const QJsonArray orders = read["orders"].toArray();
    ASSERT_EQ(orders.size(), 3);
    // Ordinal order of the keys: "", "B2", "a1".
    EXPECT_EQ(orders[0]["key"].toString(), QString());
    // With no order behind the key the date is a zero DATE, which is 30 December 1899. The
    // customer is empty likewise, and his name is just the separator between last and first name.
    EXPECT_EQ(orders[0]["date"].toString(), QStringLiteral("1899-12-30"));
    EXPECT_EQ(orders[0]["cost"].toString(), QStringLiteral("0.00"));
    EXPECT_EQ(orders[0]["customer"].toObject(), (QJsonObject{{"key", ""}, {"username", ""}, {"name", ", "}}));
    EXPECT_EQ(orders[1]["key"].toString(), QStringLiteral("B2"));
    EXPECT_EQ(orders[2]["key"].toString(), QStringLiteral("a1"));
    EXPECT_EQ(orders[2]["date"].toString(), QStringLiteral("2024-02-29"));
    EXPECT_EQ(orders[2]["cost"].toString(), QStringLiteral("12.01"));
    EXPECT_EQ(orders[2]["customer"].toObject(),
              (QJsonObject{{"key", "K\"1"}, {"username", "a&b"}, {"name", "O'Brien, Ann"}}));

    // Two items of one subject for one order: two comments and two item lines.
    const QString dashName = document->GetItemDisplayName(dash).qstring();
    // Makes sure that the display name still holds the double hyphen; without it the comment check
    // below would prove nothing.
    ASSERT_TRUE(dashName.contains(QStringLiteral("Dash--Name-")));
    const QString dashComment = QStringLiteral(" Subject: ") + XmlCommentText(dashName) + ' ';
    EXPECT_EQ(orders[2]["comments"].toArray(), (QJsonArray{dashComment, dashComment}));
    const QString dashKey = document->GetItemKey(dash).qstring();
    EXPECT_EQ(orders[2]["items"].toArray(),
              (QJsonArray{QJsonObject{{"subject", dashKey}, {"package", "P1"}, {"copies", "2"}},
                          QJsonObject{{"subject", dashKey}, {"package", "P2"}, {"copies", "2"}}}));
    // Compared with the raw name: inside an XML comment the characters ", & and < stand as they
    // are, and an entity would be read literally.
    EXPECT_EQ(orders[1]["comments"].toArray(),
              (QJsonArray{QStringLiteral(" Subject: ") + document->GetItemDisplayName(quote).qstring() + ' '}));
    // Copies are written unsigned, as the other program reads them.
    EXPECT_EQ(orders[1]["items"][0]["copies"].toString(), QStringLiteral("4294967295"));

    const QJsonArray tabs = read["tabs"].toArray();
    // One entry per line of the file, holding the number of its leading tabs. The assertion also
    // guards the fixed indexes used below.
    ASSERT_EQ(tabs.size(), read["lines"].toInt());
    EXPECT_EQ(tabs.first().toInt(), 0);
    EXPECT_EQ(tabs.last().toInt(), 0);
    EXPECT_EQ(tabs[2].toInt(), 1); // the first order line
    EXPECT_EQ(tabs[3].toInt(), 2); // its customer
}

// An export over an earlier file: a full disk at any point of it (the file size limit stands in for
// it) fails it with the system's text, and a kill at any moment leaves the earlier file or the whole
// export, never a part; what a killed export left beside goes with the next export to the file.
class OrdersExportOverAFile : public OrdersExport {
protected:
    void SetUp() override
    {
        OrdersExport::SetUp();
        ASSERT_TRUE(QDir().mkpath(out()));
        for (int n = 0; n < 40; ++n)
            preOrder(subject(QStringLiteral("Subject %1").arg(n)), {{"a1", "P1"}, {"B2", "P2"}});
        // A first undisturbed export gives the bytes to compare with later, which relies on the
        // same job always giving the same file. The 80 items make it long enough to be interrupted
        // midway.
        WriteOrdersExport(*document, target);
        whole = bytesOf(target);
        ASSERT_GT(whole.size(), 4096);
        writeEarlier();
    }
    void writeEarlier() const
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(kEarlier);
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        // The marker tells a file that is gone from one that is there but empty; as plain empty
        // arrays the two would look alike.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QString out() const { return dir.filePath(QStringLiteral("out")); }
    // Hidden files are listed too, so that a leftover with a leading dot would also be seen.
    QStringList files() const { return QDir(out()).entryList(QDir::Files | QDir::Hidden); }

    static inline const QByteArray kEarlier = QByteArrayLiteral("<JobOrders earlier/>\r\n");
    const QString target = out() + QStringLiteral("/orders.xml");
    QByteArray whole;
};

TEST_F(OrdersExportOverAFile, AFullDiskAnywhereLeavesTheEarlierFileWholeAndSaysSo)
{
    // The limits cover the edges: no byte at all, a single one, half the file, and one byte short
    // of the whole, where just the last write fails.
    for (const int64_t room : {int64_t(0), int64_t(1), int64_t(whole.size() / 2), int64_t(whole.size() - 1)}) {
        SCOPED_TRACE("room for " + std::to_string(room) + " of " + std::to_string(whole.size()));
        try {
            // Declared inside the try block, so the limit is lifted before the handler runs and
            // the checks below and the next round work without it.
            const FileSizeLimit limit(room);
            WriteOrdersExport(*document, target);
            ADD_FAILURE() << "no error";
        } catch (const CMyException &e) {
            EXPECT_STREQ(e.what(), "There is not enough space on the disk.");
        }
        EXPECT_EQ(bytesOf(target), kEarlier);
        // Nothing may stay beside the target: a failed export cleans up after itself, unlike a
        // killed one.
        EXPECT_EQ(files(), QStringList{"orders.xml"});
    }
}

TEST_F(OrdersExportOverAFile, AKilledExportLeavesAWholeFileAndTheNextExportTidiesUp)
{
    killedruns::KillRuns(
        20, 40, [this](int) { WriteOrdersExport(*document, target); },
        [this] {
            // Runs after the kills and accepts two states, since a kill may come before or after
            // the new file takes the old one's place. The earlier file is then written again, so
            // that the next round starts from the same state.
            const QByteArray now = bytesOf(target);
            EXPECT_TRUE(now == kEarlier || now == whole) << now.size();
            writeEarlier();
        });
    // Gives the leftovers of the killed runs an older date before the export that is expected to
    // remove them.
    killedruns::DateBack(out(), QStringLiteral("~kq*"));
    WriteOrdersExport(*document, target);
    EXPECT_EQ(bytesOf(target), whole);
    EXPECT_EQ(files(), QStringList{"orders.xml"});
}

// XML forbids "--" inside a comment and a hyphen right before its end, so a space follows a hyphen
// in both places: a---b becomes a- - -b. Characters that XML 1.0 does not allow are dropped.
TEST(XmlCommentText, KeepsACommentWellFormed)
{
    const struct {
        // UTF-16 units, because one of the cases is a lone surrogate, which valid UTF-8 cannot
        // express. The paired surrogates of U+1F600 must survive.
        const char16_t *in;
        const char16_t *out;
    } cases[] = {
        {u"plain", u"plain"},
        {u"a--b", u"a- -b"},
        {u"a---b", u"a- - -b"},
        {u"ends-", u"ends- "},
        {u"--", u"- - "},
        {u"bell\u0007tab\tline\nfeed", u"belltab\tline\nfeed"},
        {u"x\uFFFE\uFFFFok\U0001F600", u"xok\U0001F600"},
        {u"lone \xD800 surrogate", u"lone  surrogate"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XmlCommentText(QString::fromUtf16(c.in)), QString::fromUtf16(c.out))
            << QString::fromUtf16(c.in).toStdString();
}

TEST_F(OrdersExport, TheCommandRemembersTheFolderAndReportsAFileItCannotWrite)
{
    StartOrders();
    subject(QStringLiteral("One"));
    const QString target = dir.filePath(QStringLiteral("picked.xml"));
    // The answer is set up before the command runs, as the command opens the file dialog itself
    // and waits for it.
    pickInDialog(CString(target));
    document->OnRegisteredCommand(doccmd::kExportOrders);
    EXPECT_TRUE(QFile::exists(target));
    // What is remembered is the folder with its closing slash, without the file name.
    EXPECT_EQ(GetProfileString(CString("Orders"), CString("ExportPath"), CString()).qstring(),
              dir.path() + QLatin1Char('/'));

    prompter.boxes.clear();
    // The folder does not exist, so the file cannot be created; the command has to turn that
    // failure into one box and not let the exception out.
    pickInDialog(CString(dir.filePath(QStringLiteral("missing/folder.xml"))));
    document->OnRegisteredCommand(doccmd::kExportOrders);
    EXPECT_EQ(prompter.boxes.size(), 1u);
    for (UINT id : {doccmd::kDownloadOrders, doccmd::kDownloadPoses, doccmd::kExportOrders})
        CTheDocument::RegisterCommandBody(id, {});
}

} // namespace
