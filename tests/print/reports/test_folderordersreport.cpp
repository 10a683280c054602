// The folder orders and checked and delivered reports, on a database job (the double) and on a job
// file, printed to the PDF printer and read back; the enabling of the five report commands.
#include "print/reports/folderordersreport.h"

#include "document/commands/documentcommands.h"
#include "print/printstart.h"
#include "print/reports/reportfolders.h"
#include "tests/foundation/python.h"
#include "tests/print/reports/databasejobtest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <map>
#include <random>
#include <set>

using namespace reporttest;

namespace {

const UINT kReportCommands[] = {doccmd::kReportOrdersPackage, doccmd::kReportFolderOrders,
                                doccmd::kReportCommentsUnpaid, doccmd::kReportCheckedDelivered,
                                doccmd::kReportGroupCount};

// Whether the page of the printed report lies on its side.
bool landscape(const PdfReader &pdf)
{
    const QRegularExpressionMatch points =
        QRegularExpression(QStringLiteral("([0-9.]+) x ([0-9.]+) pts")).match(pdf.info(QStringLiteral("Page size")));
    EXPECT_TRUE(points.hasMatch());
    return points.captured(1).toDouble() > points.captured(2).toDouble();
}

// The program's registrations, put back to none afterwards.
class Registered {
public:
    Registered() { StartPrint(); }
    ~Registered()
    {
        for (UINT id : kReportCommands)
            CTheDocument::RegisterCommandBody(id, {});
        CTheDocument::RegisterCommandBody(doccmd::kReportUnphotographed, {});
    }
};

class FolderOrdersDatabaseTest : public DatabaseJobTest {
protected:
    // Three folders, two of them with one teacher; subjects in each, a family; orders of the three
    // sources, one for another destination, items for a folder, for the job and not identified.
    void makeJob()
    {
        const CString one = folder("Class 1", "Same");
        const CString two = folder("Class 2", "Same");
        const CString annex = folder("Annex", "Other");
        const CString amyId = subject("Amy", "Young", one);
        const CString amy = document->GetItemKey(amyId);
        const CString bob = document->GetItemKey(subject("Bob", "Brown", two));
        const CString cy = document->GetItemKey(subject("Cy", "Cole", annex));
        const CString youngs = document->GetFamilyKey(
            document->AddFamily(document->AddFamilySet(CString("Families")), one, CString("Youngs"), CDetailsValues()));
        document->SetPaidState(CObjectID(2, amyId), true);
        database().packages[CString("P1")] = {1, CString("Basic"), COleCurrency(10, 0)};
        database().packages[CString("P2")] = {2, CString("Deluxe"), COleCurrency(25, 0)};
        CCustomer kim;
        kim.Lastname = "Kay";
        kim.Firstname = "Kim";
        kim.Phone = "555 0100";
        kim.Email = "kim@example.org";
        database().customers[CString("K1")] = kim;
        CCustomer lee;
        lee.Firstname = "Lee";
        database().customers[CString("K2")] = lee;
        order("O1", 0, 1,
              {OrderItem("i1", 0, amy, "P2", 2, "<portrait>pose=1&comma;2</portrait><group>v=3</group>"),
               OrderItem("i2", 0, amy, "P1", 1), Unidentified(OrderItem("i3", 0, CString(), "P1", 1), "Smith"),
               OrderItem("i4", 1, document->GetFolderKey(one), "P1", 1), OrderItem("i5", 3, CString(), "P1", 1),
               OrderItem("i6", 4, youngs, "P1", 1)},
              "K1");
        order("O2", 1, 1, {OrderItem("i7", 0, bob, "P1", 3)}, "K2");
        order("O3", 2, 1, {OrderItem("i8", 0, cy, "P2", 1)});
        order("O4", 1, 2, {OrderItem("i9", 0, amy, "P1", 5)}, "K1");
        order("O0", 0, 1, {OrderItem("i0", 0, amy, "P1", 1)});
    }

    QStringList print(UINT command, const char *field = "[name]")
    {
        onOptions(QStringLiteral("Reports"), QString::fromLatin1(field));
        EXPECT_TRUE(document->OnCmdMsg(command));
        EXPECT_TRUE(prompter.boxes.empty()) << prompter.boxes.front().text.toUtf8();
        return printedLines();
    }

    Registered registered;
};

class FolderOrdersFileTest : public ReportJobTest {
protected:
    Registered registered;
};

} // namespace

// Rows by folder label, subjects before families, the unidentified last; one owner's items by
// package sequence, then order key; ".." for the owner's further items; only pre-order orders;
// items for a folder or the job left out.
TEST_F(FolderOrdersDatabaseTest, CheckedAndDeliveredListsItemsFolderByFolder)
{
    makeJob();
    const QStringList lines = print(doccmd::kReportCheckedDelivered);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" - Checked & Delivered Report"))) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), (QStringList{
                                "Name | Package | Copies | Options | Source | Order Key | Paid | Checked | Delivered",
                                "Annex",
                                "Cole, Cy | Deluxe | 1 | trunvel | O3",
                                "Class 1",
                                "Young, Amy | Basic | 1 | paper | O0",
                                ".. | Basic | 1 | paper | O1",
                                ".. | Deluxe | 2 | pose=1,2; v=3 | paper | O1",
                                "Youngs | Basic | 1 | paper | O1",
                                "Class 2",
                                "Brown, Bob | Basic | 3 | online | O2",
                                "[Unidentified]",
                                "Smith, | Basic | 1 | paper | O1",
                            }));
    EXPECT_TRUE(landscape(*this));
    // Paid: Amy's paper items by her payment; online and trunvel orders never.
    const int empty = inkInCell(QStringLiteral("Cole,"), QStringLiteral("Paid"));
    EXPECT_GT(empty, 0);
    EXPECT_GT(inkInCell(QStringLiteral("Young,"), QStringLiteral("Paid")), empty * 3 / 2);
    EXPECT_EQ(inkInCell(QStringLiteral("Brown,"), QStringLiteral("Paid")), empty);
}

// Two folders with one teacher form one group, their owners sorted together; the customer's
// name, phone and e-mail take the place of the boxes.
TEST_F(FolderOrdersDatabaseTest, FolderOrdersMergeEqualLabelsAndShowTheCustomer)
{
    makeJob();
    const QStringList lines = print(doccmd::kReportFolderOrders, "Teacher");
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" - Folder Orders Report"))) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1),
              (QStringList{
                  "Name | Package | Options | Source | Order Key | Customer Name | Customer Phone | Customer Email",
                  "Other",
                  "Cole, Cy | Deluxe | trunvel | O3",
                  "Same",
                  "Brown, Bob | Basic | online | O2 | Lee",
                  "Young, Amy | Basic | paper | O0",
                  ".. | Basic | paper | O1 | Kay, Kim | 555 0100 | kim@example.org",
                  ".. | Deluxe | pose=1,2; v=3 | paper | O1 | Kay, Kim | 555 0100 | kim@example.org",
                  "Youngs | Basic | paper | O1 | Kay, Kim | 555 0100 | kim@example.org",
                  "[Unidentified]",
                  "Smith, | Basic | paper | O1 | Kay, Kim | 555 0100 | kim@example.org",
              }));
}

// Every line reads the customer of its own order: two orders of one customer both show it, orders
// without one show none.
TEST_F(FolderOrdersDatabaseTest, EachLineReadsTheCustomerOfItsOrder)
{
    makeJob();
    order("O5", 0, 1, {Unidentified(OrderItem("j1", 0, CString(), "P1", 1), "Jones")}, "K1");
    std::map<std::string, std::string> customers;
    for (const FolderOrderRow &row : GetFolderOrderRows(*document, CString()))
        customers[row.OrderKey().qstring().toStdString()] =
            (row.Customer().Lastname + CString("/") + row.Customer().Firstname).qstring().toStdString();
    EXPECT_EQ(customers, (std::map<std::string, std::string>{
                             {"O0", "/"}, {"O1", "Kay/Kim"}, {"O2", "/Lee"}, {"O3", "/"}, {"O5", "Kay/Kim"}}));
}

// A folder field deleted from the job after it was chosen: folders go by name again.
TEST_F(FolderOrdersDatabaseTest, ADeletedFolderFieldFallsBackToNames)
{
    makeJob();
    onOptions(QStringLiteral("Reports"), QStringLiteral("Teacher"));
    document->SetFolderDetailFields(Fields({Field(CString("id-Room"), CString("Room"))}));
    EXPECT_EQ(GetReportSettings().GetFolderField(kReportFolderOrders), CString());
    GetReportSettings().folderFields[kReportFolderOrders] = "Teacher";
    EXPECT_EQ(GetReportFolderField(*document, kReportFolderOrders), CString());
    SaveReportSettings();
    QTimer::singleShot(0, [] {
        QMetaObject::invokeMethod(dynamic_cast<CReportOrderDlg *>(QApplication::activeModalWidget())->GetDlgItem(IDOK),
                                  "click");
    });
    ASSERT_TRUE(document->OnCmdMsg(doccmd::kReportFolderOrders));
    const QStringList lines = printedLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Class 1"))) << lines.join('\n').toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Same")));
}

// The job file lists the subjects with pre-orders in the default set, those without a folder first
// under no title, then the folders in the job's order; portrait, with empty boxes.
TEST_F(FolderOrdersFileTest, CheckedAndDeliveredListsSubjectsWithPreOrders)
{
    CPackages packages;
    packages.AddPackage(CString("A"), CString("Album"), COleCurrency(12, 0));
    document->SetPackages(packages);
    const CString two = folder("Class 2");
    const CString one = folder("Class 1");
    folder("Empty");
    const auto preOrder = [&](const CString &subjectId, const CString &set = CString()) {
        PreOrderItem entry;
        entry.PackageCode = "A";
        document->AddPreOrder(CObjectID(2, subjectId), {entry}, CString(), set);
    };
    preOrder(subject("Zoe", "Young", one));
    preOrder(subject("Amy", "adams", one));
    preOrder(subject("Bob", "Brown", two));
    preOrder(subject("Nora", "None"));
    subject("Dan", "Dale", one); // nothing ordered
    preOrder(subject("Olga", "Other", one), document->AddPreOrderSet(CString("Spring")));

    onOptions(QStringLiteral("Reports"), QStringLiteral("[name]"));
    ASSERT_TRUE(document->OnCmdMsg(doccmd::kReportCheckedDelivered));
    const QStringList lines = printedLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.mid(1), (QStringList{
                                "Name | Ordered | Paid | Checked | Delivered",
                                "None, Nora | Album",
                                "Class 2",
                                "Brown, Bob | Album",
                                "Class 1",
                                "adams, Amy | Album",
                                "Young, Zoe | Album",
                            }));
    EXPECT_FALSE(landscape(*this));
}

// The five commands: grey without a job; the folder orders report only for a database job.
TEST_F(FolderOrdersFileTest, EnablingForAJobFile)
{
    for (UINT id : kReportCommands) {
        SCOPED_TRACE(id);
        EXPECT_EQ(enabled(id), id != doccmd::kReportFolderOrders);
    }
    document->CloseJob();
    for (UINT id : kReportCommands)
        EXPECT_FALSE(enabled(id)) << id;
}

TEST_F(FolderOrdersDatabaseTest, EnablingForADatabaseJob)
{
    for (UINT id : kReportCommands)
        EXPECT_TRUE(enabled(id)) << id;
    document->CloseJob();
    for (UINT id : kReportCommands)
        EXPECT_FALSE(enabled(id)) << id;
}

// CompareFolderOrderRows against a reference written in Python from the six steps: generated rows
// sort to the same order.
TEST(FolderOrderRows, SortAsTheReferenceDoes)
{
    std::mt19937 random(7);
    const auto pick = [&](std::initializer_list<const char *> texts) {
        return CString(texts.begin()[random() % texts.size()]);
    };
    std::vector<FolderOrderRow> rows;
    for (int i = 0; i < 500; ++i) {
        FolderOrderRow row;
        const int folder = int(random() % 5);
        row.folderId = CString(std::to_string(folder).c_str());
        // Folders 0 and 1 share a label, as two folders with one teacher do.
        row.folderLabel = folder < 2 ? CString("A") : folder < 4 ? CString(folder == 2 ? "b" : "B") : CString("[U]");
        const int owner = int(random() % 4);
        row.owner =
            owner == 0 ? CObjectID(0, CString("?")) : CObjectID(owner == 3 ? 4 : 2, pick({"1", "2", "10", "x", "X"}));
        // An owner's sort text is its own: "10" and "1" share one, "x" has none.
        static const std::map<CString, CString> sortTexts = {{"1", "Kay"}, {"2", "kay"}, {"10", "Kay"},
                                                             {"x", ""},    {"X", "Lee"}, {"?", ""}};
        row.ownerSortText = sortTexts.at(row.owner.id);
        COrderItem item;
        if (owner == 0) { // only the unidentified object's rows go by these
            const CString suppliedName = pick({"", "Smith", "smith"});
            if (!suppliedName.IsEmpty())
                item.identification = std::make_shared<COrderItemIdentifiySubject>(suppliedName, CString(), CString(),
                                                                                   CString(), CString());
            item.key = pick({"i1", "i2", "I1"});
        }
        row.packageSequence = int(random() % 3);
        FolderOrder order{pick({"O1", "o1", "O2"})};
        row.position = int(random() % 3);
        for (int p = 0; p <= row.position; ++p)
            order.items.append(p == row.position ? item : COrderItem());
        row.order = std::make_shared<const FolderOrder>(order);
        rows.push_back(row);
    }
    // The rows as the reference reads them; the folder id is left out of the result, since rows that
    // differ in it alone may come in either order.
    const auto json = [](const FolderOrderRow &row, bool withFolder) {
        QJsonArray fields{row.folderLabel.qstring(),   int(row.owner.type),        row.owner.id.qstring(),
                          row.ownerSortText.qstring(), row.SuppliedName().qstring(), row.ItemKey().qstring(),
                          row.packageSequence,         row.OrderKey().qstring(),   row.position};
        if (withFolder)
            fields.append(row.folderId.qstring());
        return fields;
    };
    QJsonArray input;
    for (const FolderOrderRow &row : rows)
        input.append(json(row, true));
    const QJsonDocument expected = RunPythonJson(QStringLiteral(R"(
import functools, json, re, sys

def cmp(x, y):
    return (x > y) - (x < y)

def units(text):
    return text.encode('utf-16-be')

def id_rank(text):
    # Decimal ids of up to 10 characters first, by value; then the others by their text.
    if len(text) <= 10 and re.fullmatch(r'\s*[+-]?\d+', text):
        return (0, int(text) % 2**32, b'')
    return (1, 0, units(text))

def compare(a, b):
    label_a, type_a, id_a, sort_a, name_a, item_a, seq_a, order_a, pos_a, folder_a = a
    label_b, type_b, id_b, sort_b, name_b, item_b, seq_b, order_b, pos_b, folder_b = b
    # 1. Rows of different folders go by label; equal labels go on.
    if folder_a != folder_b and label_a != label_b:
        return cmp(units(label_a), units(label_b))
    unidentified_a = type_a == 0 and id_a == '?'
    unidentified_b = type_b == 0 and id_b == '?'
    # 2. The unidentified object's rows come last.
    if unidentified_a != unidentified_b:
        return 1 if unidentified_a else -1
    # 3. Smaller owner types first.
    if type_a != type_b:
        return cmp(type_a, type_b)
    if unidentified_a:
        # 4. By supplied name, then item key, then as step 6.
        if name_a != name_b:
            return cmp(units(name_a), units(name_b))
        if item_a != item_b:
            return cmp(units(item_a), units(item_b))
    elif id_a != id_b:
        # 5. Different owners by sort text, then id.
        if sort_a != sort_b:
            return cmp(units(sort_a), units(sort_b))
        return cmp(id_rank(id_a), id_rank(id_b))
    # 6. One owner's rows by package sequence, order key, position.
    if seq_a != seq_b:
        return cmp(seq_a, seq_b)
    if order_a != order_b:
        return cmp(units(order_a), units(order_b))
    return cmp(pos_a, pos_b)

rows = json.load(sys.stdin)
rows.sort(key=functools.cmp_to_key(compare))
json.dump([row[:-1] for row in rows], sys.stdout)
)"),
                                                 QJsonDocument(input));
    std::sort(rows.begin(), rows.end(), CompareFolderOrderRows);
    QJsonArray sorted;
    for (const FolderOrderRow &row : rows)
        sorted.append(json(row, false));
    EXPECT_EQ(QJsonDocument(sorted).toJson().toStdString(), expected.toJson().toStdString());
}

// The rows of a job of many orders come as CompareFolderOrderRows puts them: folders sharing a label
// or without one, subjects of equal names, families, a subject without a home folder, a target that
// is not found, unidentified items with equal names, packages and orders in mixed order.
TEST_F(FolderOrdersDatabaseTest, ManyRowsComeInTheComparersOrder)
{
    const CString folders[] = {folder("Class 1", "Same"), folder("Class 2", "Same"), folder("Annex", "Other"),
                               folder("Hall", "")};
    std::vector<CString> subjectKeys, familyKeys;
    const char *const lastNames[] = {"Young", "young", "Brown", "Young"};
    for (int s = 0; s < 24; ++s)
        subjectKeys.push_back(document->GetItemKey(
            subject("Ann", lastNames[s % 4], s == 23 ? CString() : folders[size_t(s) % std::size(folders)])));
    const CString set = document->AddFamilySet(CString("Families"));
    for (int f = 0; f < 3; ++f)
        familyKeys.push_back(document->GetFamilyKey(
            document->AddFamily(set, folders[size_t(f)], CString(f == 2 ? "Browns" : "Youngs"), CDetailsValues())));
    for (int p = 0; p < 3; ++p)
        database().packages[CString(("P" + std::to_string(p)).c_str())] = {2 - p, CString("Package"), COleCurrency()};

    std::mt19937 random(5);
    int item = 0;
    std::map<CString, CString> orderOfItem;
    for (int o = 0; o < 40; ++o) {
        QList<COrderItem> items;
        for (int i = 0; i < 1 + int(random() % 4); ++i, ++item) {
            const std::string key = "i" + std::to_string(item), package = "P" + std::to_string(random() % 3);
            const int kind = int(random() % 10);
            COrderItem made =
                kind < 6   ? OrderItem(key.c_str(), 0, subjectKeys[random() % subjectKeys.size()], package.c_str(), 1)
                : kind < 8 ? OrderItem(key.c_str(), 4, familyKeys[random() % familyKeys.size()], package.c_str(), 1)
                : kind < 9 ? OrderItem(key.c_str(), 0, CString("missing"), package.c_str(), 1)
                           : Unidentified(OrderItem(key.c_str(), 0, CString(), package.c_str(), 1),
                                          random() % 2 ? "Smith" : "Jones");
            items.append(made);
        }
        const std::string key = "O" + std::to_string(random() % 1000) + "-" + std::to_string(o);
        for (const COrderItem &made : items)
            orderOfItem[made.key] = CString(key.c_str());
        order(key.c_str(), LONG(o % 3), 1, items);
    }

    const std::vector<FolderOrderRow> rows = GetFolderOrderRows(*document, CString("Teacher"));
    ASSERT_EQ(int(rows.size()), item);
    std::vector<FolderOrderRow> sorted = rows;
    std::shuffle(sorted.begin(), sorted.end(), random);
    std::sort(sorted.begin(), sorted.end(), CompareFolderOrderRows);
    std::set<CString> itemKeys;
    for (size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(rows[r].ItemKey(), sorted[r].ItemKey()) << r;
        // Each line reads its own item and order from the orders the lines share.
        itemKeys.insert(rows[r].ItemKey());
        EXPECT_EQ(rows[r].OrderKey(), orderOfItem.at(rows[r].ItemKey())) << r;
    }
    EXPECT_EQ(int(itemKeys.size()), item);
}

// The page of each command, as pdfinfo reads it, for a job file and for a database job.
TEST_F(FolderOrdersFileTest, OrientationOfEachCommandForAJobFile)
{
    CPackages packages;
    packages.AddPackage(CString("A"), CString("Album"), COleCurrency(12, 0));
    document->SetPackages(packages);
    PreOrderItem entry;
    entry.PackageCode = "A";
    document->AddPreOrder(CObjectID(2, subject("Amy", "Young", folder("Class 1"))), {entry}, CString(), CString());
    const struct {
        UINT command;
        bool landscape;
    } cases[] = {
        {doccmd::kReportOrdersPackage, false},
        {doccmd::kReportCommentsUnpaid, true},
        {doccmd::kReportCheckedDelivered, false},
        {doccmd::kReportGroupCount, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        onOptions(QStringLiteral("Reports"), QStringLiteral("[name]"));
        ASSERT_TRUE(document->OnCmdMsg(c.command));
        EXPECT_EQ(landscape(*this), c.landscape);
    }
}

TEST_F(FolderOrdersDatabaseTest, OrientationOfEachCommandForADatabaseJob)
{
    makeJob();
    const struct {
        UINT command;
        bool landscape;
    } cases[] = {
        {doccmd::kReportOrdersPackage, false}, {doccmd::kReportFolderOrders, true},
        {doccmd::kReportCommentsUnpaid, true}, {doccmd::kReportCheckedDelivered, true},
        {doccmd::kReportGroupCount, false},
    };
    // Amy's unpaid sister gives the comments report a line.
    const CObjectID sister(2, subject("Ann", "Young", folder("Class 3")));
    document->SetPaymentComment(sister, CString("Call"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        onOptions(QStringLiteral("Reports"), QStringLiteral("[name]"));
        ASSERT_TRUE(document->OnCmdMsg(c.command));
        EXPECT_EQ(landscape(*this), c.landscape);
    }
}

// With the page break kept in the options every folder starts a page; the extra text heads each.
TEST_F(FolderOrdersDatabaseTest, ThePageBreakPutsEachFolderOnItsOwnPage)
{
    makeJob();
    GetReportSettings().pageBreaks[kReportCheckedDelivered] = true;
    GetReportSettings().extraTexts[kReportCheckedDelivered] = "Wave 2";
    SaveReportSettings();
    onOptions(QStringLiteral("Reports"), QStringLiteral("[name]"));
    ASSERT_TRUE(document->OnCmdMsg(doccmd::kReportCheckedDelivered));
    EXPECT_TRUE(GetReportSettings().GetPageBreak(kReportCheckedDelivered));
    const QStringList pages = pageTexts();
    ASSERT_EQ(pages.size(), 4);
    const char *firstRows[] = {"Cole, Cy", "Young, Amy", "Brown, Bob", "Smith,"};
    for (int page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(pages[page].contains(QStringLiteral("Wave 2")));
        EXPECT_TRUE(pages[page].contains(QString::fromLatin1(firstRows[page])));
    }
}
