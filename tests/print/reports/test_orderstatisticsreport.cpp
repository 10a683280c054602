// The order statistics report on a job file and on a database job (the double), printed to the PDF
// printer and read back.
#include "print/reports/orderstatisticsreport.h"

#include "document/commands/documentcommands.h"
#include "tests/print/reports/databasejobtest.h"

using namespace reporttest;

namespace {

template <typename Base> class StatisticsTest : public Base {
protected:
    StatisticsTest()
        : m_previous(CTheDocument::RegisterCommandBody(doccmd::kReportOrdersPackage, RunOrderStatisticsReport))
    {
    }
    ~StatisticsTest() override { CTheDocument::RegisterCommandBody(doccmd::kReportOrdersPackage, m_previous); }

    // The lines after the title, which the test checks here, and the headers.
    QStringList print(const char *headers, const char *field = "[name]")
    {
        onOptions(QStringLiteral("Reports"), QString::fromLatin1(field));
        EXPECT_TRUE(this->document->OnCmdMsg(doccmd::kReportOrdersPackage));
        EXPECT_TRUE(this->prompter.boxes.empty()) << this->prompter.boxes.front().text.toUtf8();
        const QStringList lines = this->printedLines();
        EXPECT_TRUE(lines.value(0).endsWith(QStringLiteral(" - Order Statistics Report")))
            << lines.value(0).toStdString();
        EXPECT_EQ(lines.value(1), headers);
        return lines.mid(2);
    }

private:
    CTheDocument::CommandBody m_previous;
};

constexpr char kFileHeaders[] = "Package/Folder | Ordered | Paid | Value | Received";
constexpr char kDatabaseHeaders[] = "Package/Folder | Paper | Online | Ordered | Paid | Value | Received";

using PreOrderStatisticsTest = StatisticsTest<ReportJobTest>;
using OrderStatisticsTest = StatisticsTest<DatabaseJobTest>;

PreOrderItem package(const char *code, SHORT copies)
{
    PreOrderItem entry;
    entry.PackageCode = code;
    entry.Copies = copies;
    return entry;
}

PreOrderItem choices(QList<PreOrderSelection> selections)
{
    PreOrderItem entry;
    entry.Selections = selections;
    return entry;
}

} // namespace

// Packages by code, portrait packs by their text before "%" (without case), composite and
// traditional groups, over every set; a package entry of 0 copies counts one, a choice of 0 nothing;
// an unknown package has no price and empty amounts, in its totals too.
TEST_F(PreOrderStatisticsTest, CountsPreOrdersByPackageAndFolder)
{
    CPackages packages;
    packages.AddPackage(CString("A"), CString("Album"), COleCurrency(12, 0));
    packages.AddProduct(CString("PP1"), COleCurrency(5, 0));
    packages.SetDefaultPrice(COleCurrency(20, 0));
    packages.SetDefaultProductPrice(COleCurrency(30, 0));
    document->SetPackages(packages);
    const CString one = folder("Class 1");
    const CString two = folder("Class 2");
    const CString spring = document->AddPreOrderSet(CString("Spring"));
    const CObjectID amy(2, subject("Amy", "Young", one));
    document->AddPreOrder(amy, {package("A", 2)}, CString(), CString());
    document->AddPreOrder(amy, {package("A", 0), choices({{1, "PP1%3", 2}, {2, "C", 1}, {3, "G", 0}})}, CString(),
                          spring);
    document->SetPaidState(amy, true);
    const CObjectID bob(2, subject("Bob", "Brown", two));
    document->AddPreOrder(bob, {package("Z", 1), package("A", 1)}, CString(), CString());
    document->AddPreOrder(CObjectID(2, subject("Nora", "None")), {choices({{1, "pp1", 1}})}, CString("someone"),
                          CString());

    EXPECT_EQ(print(kFileHeaders), (QStringList{
                                       "Album",
                                       "Class 1 | 3 | 3 | 36.00 | 36.00",
                                       "Class 2 | 1 | 0 | 12.00 | 0.00",
                                       "4 | 3 | 48.00 | 36.00",
                                       "Package Z",
                                       "Class 2 | 1 | 0",
                                       "1 | 0",
                                       "Portrait Pack PP1",
                                       "1 | 0 | 5.00 | 0.00",
                                       "Class 1 | 2 | 2 | 10.00 | 10.00",
                                       "3 | 2 | 15.00 | 10.00",
                                       "Composite Group",
                                       "Class 1 | 1 | 1 | 20.00 | 20.00",
                                       "1 | 1 | 20.00 | 20.00",
                                       "9 | 6 | 83.00 | 66.00",
                                   }));
}

// Without pre-orders: one page with the title, the headers and an empty grand total.
TEST_F(PreOrderStatisticsTest, NoPreOrdersPrintsOnePage)
{
    subject("Amy", "Young", folder("Class 1"));
    EXPECT_EQ(print(kFileHeaders), QStringList());
    EXPECT_EQ(info(QStringLiteral("Pages")), "1");
}

// Only pre-order orders count, by package sequence; paper and online copies apart, an empty cell
// for none; online items are paid, paper items when the subject's payment says so; items of the
// unidentified object under "[Unidentified]", items for a folder or the job under no label; two
// folders with one label stay two rows, in folder-key order.
TEST_F(OrderStatisticsTest, CountsOrderItemsByPackageAndFolder)
{
    const CString one = folder("Class 1", "Same");
    const CString two = folder("Class 2", "Same");
    const CString amyId = subject("Amy", "Young", one);
    const CString amy = document->GetItemKey(amyId);
    const CString bob = document->GetItemKey(subject("Bob", "Brown", two));
    document->SetPaidState(CObjectID(2, amyId), true);
    database().packages[CString("P1")] = {2, CString("Basic"), COleCurrency(10, 0)};
    database().packages[CString("P0")] = {1, CString("Unpriced"), COleCurrency::Null()};
    order("O1", 0, 1,
          {OrderItem("i1", 0, amy, "P1", 2), OrderItem("i2", 0, bob, "P1", 1),
           Unidentified(OrderItem("i3", 0, CString(), "P1", 1), "Smith"),
           OrderItem("i4", 1, document->GetFolderKey(one), "P0", 4), OrderItem("i5", 3, CString(), "P0", 1)});
    order("O2", 1, 1, {OrderItem("i6", 0, bob, "P1", 3)});
    order("O3", 1, 2, {OrderItem("i7", 0, amy, "P1", 5)});

    EXPECT_EQ(print(kDatabaseHeaders), (QStringList{
                                           "Unpriced",
                                           "5 | 5 | 5",
                                           "5 | 5 | 5",
                                           "Basic",
                                           "[Unidentified] | 1 | 1 | 1 | 10.00 | 10.00",
                                           "Class 1 | 2 | 2 | 2 | 20.00 | 20.00",
                                           "Class 2 | 1 | 3 | 4 | 3 | 40.00 | 30.00",
                                           "4 | 3 | 7 | 6 | 70.00 | 60.00",
                                           "9 | 3 | 12 | 11 | 70.00 | 60.00",
                                       }));
    const QStringList byTeacher = print(kDatabaseHeaders, "Teacher");
    QStringList same{"Same | 2 | 2 | 2 | 20.00 | 20.00", "Same | 1 | 3 | 4 | 3 | 40.00 | 30.00"};
    if (!IdLess()(one, two))
        same.swapItemsAt(0, 1);
    EXPECT_EQ(byTeacher.mid(5, 2), same);
}
