// The comments and unpaid report on a job file, printed to the PDF printer and read back.
#include "print/reports/commentsunpaidreport.h"

#include "document/commands/documentcommands.h"
#include "tests/print/reports/reportjobtest.h"

using namespace reporttest;

namespace {

class CommentsUnpaidTest : public ReportJobTest {
protected:
    CommentsUnpaidTest()
        : m_previous(CTheDocument::RegisterCommandBody(doccmd::kReportCommentsUnpaid, RunCommentsUnpaidReport))
    {
    }
    ~CommentsUnpaidTest() override { CTheDocument::RegisterCommandBody(doccmd::kReportCommentsUnpaid, m_previous); }

    void SetUp() override
    {
        ReportJobTest::SetUp();
        CPackages packages;
        packages.AddPackage(CString("A"), CString("Album"), COleCurrency(12, 5000));
        document->SetPackages(packages);
    }

    // A pre-order of one package "A" in the set.
    void preOrder(const CString &subjectId, const CString &set = CString())
    {
        PreOrderItem entry;
        entry.PackageCode = "A";
        document->AddPreOrder(CObjectID(2, subjectId), {entry}, CString(), set);
    }
    void pay(const CString &subjectId, const char *comment = "")
    {
        document->SetPaidState(CObjectID(2, subjectId), true);
        document->SetPaymentComment(CObjectID(2, subjectId), CString(comment));
    }
    void comment(const CString &subjectId, const char *text)
    {
        document->SetPaymentComment(CObjectID(2, subjectId), CString(text));
    }

    QStringList print(const char *field = "[name]")
    {
        onOptions(QStringLiteral("Reports"), QString::fromLatin1(field));
        EXPECT_TRUE(document->OnCmdMsg(doccmd::kReportCommentsUnpaid));
        EXPECT_TRUE(prompter.boxes.empty()) << prompter.boxes.front().text.toUtf8();
        return printedLines();
    }

private:
    CTheDocument::CommandBody m_previous;
};

} // namespace

// Subjects with a comment (paid or not) and unpaid subjects with pre-orders, by sort key without
// case; keys that differ only in case keep the job's order.
TEST_F(CommentsUnpaidTest, ListsCommentsAndUnpaidPreOrdersBySortKey)
{
    const CString one = folder("Class 1", "Zed");
    const CString two = folder("Class 2", "Adams");
    const CString unpaid = subject("Amy", "Young", one);
    preOrder(unpaid);
    const CString paidWithComment = subject("Zoe", "Adler", two);
    preOrder(paidWithComment);
    pay(paidWithComment, "Paid by cheque");
    const CString paid = subject("Carl", "Cole", one);
    preOrder(paid);
    pay(paid);
    subject("Dan", "Dale", one); // nothing ordered, nothing said, not paid
    pay(subject("Pam", "Paid", one));
    comment(subject("Nora", "None"), "Call home");
    preOrder(subject("ann", "bell", two));
    preOrder(subject("Ann", "BELL", one));
    const CString otherSet = document->AddPreOrderSet(CString("Spring"));
    preOrder(subject("Olga", "Other", one), otherSet);

    const QStringList lines = print();
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" - Comments & Unpaid Report"))) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), (QStringList{
                                "Name | ID | Folder | Ordered | Value | Paid | Comments",
                                "Adler, Zoe | Class 2 | Album | 12.50 | Paid by cheque",
                                "bell, ann | Class 2 | Album | 12.50",
                                "BELL, Ann | Class 1 | Album | 12.50",
                                "None, Nora | 0.00 | Call home",
                                "Young, Amy | Class 1 | Album | 12.50",
                            }));
    EXPECT_EQ(info(QStringLiteral("Pages")), "1");
    // The paid subject with a comment has its box ticked, the unpaid ones an empty box.
    const int empty = inkInCell(QStringLiteral("Young,"), QStringLiteral("Paid"));
    EXPECT_GT(empty, 0);
    EXPECT_GT(inkInCell(QStringLiteral("Adler,"), QStringLiteral("Paid")), empty * 3 / 2);
    EXPECT_EQ(inkInCell(QStringLiteral("None,"), QStringLiteral("Paid")), empty);
}

// Folders are labelled by the chosen field's value; the page is landscape and carries the extra
// text of the report's options.
TEST_F(CommentsUnpaidTest, FolderFieldExtraTextAndLandscape)
{
    preOrder(subject("Amy", "Young", folder("Class 1", "Mr Zed")));
    GetReportSettings().extraTexts[kReportComments] = "Hand in by Friday";
    SaveReportSettings();
    const QStringList lines = print("Teacher");
    EXPECT_TRUE(lines.contains(QStringLiteral("Young, Amy | Mr Zed | Album | 12.50")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Hand in by Friday"))) << lines.join('\n').toStdString();
    const QRegularExpressionMatch points =
        QRegularExpression(QStringLiteral("([0-9.]+) x ([0-9.]+) pts")).match(info(QStringLiteral("Page size")));
    ASSERT_TRUE(points.hasMatch());
    EXPECT_GT(points.captured(1).toDouble(), points.captured(2).toDouble());
}

// Everyone paid and nothing said: one page with the title and the headers only.
TEST_F(CommentsUnpaidTest, NothingToReportPrintsTitleAndHeaders)
{
    const CString paid = subject("Carl", "Cole");
    preOrder(paid);
    pay(paid);
    const QStringList lines = print();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "Name | ID | Folder | Ordered | Value | Paid | Comments");
    EXPECT_EQ(info(QStringLiteral("Pages")), "1");
}

// A report that fails while printing shows its failure once, the command adding nothing; a printer
// that cannot be opened shows "Cannot open printer" alone.
TEST_F(CommentsUnpaidTest, AFailedPrintShowsOneBox)
{
    preOrder(subject("Amy", "Young"));
    const struct {
        const char *what;
        bool refusesDevice;
        int failingPage;
        const char *box;
    } cases[] = {
        {"a page fails", false, 1, ""},
        {"the printer does not open", true, 0, "Cannot open printer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        prompter.boxes.clear();
        backend.printers["Reports"].refusesDevice = c.refusesDevice;
        backend.printers["Reports"].failingPage = c.failingPage;
        backend.printers["Reports"].pageError = ERROR_DISK_FULL;
        onOptions(QStringLiteral("Reports"), QStringLiteral("[name]"));
        ASSERT_TRUE(document->OnCmdMsg(doccmd::kReportCommentsUnpaid));
        ASSERT_EQ(prompter.boxes.size(), 1u);
        if (*c.box) {
            EXPECT_EQ(prompter.boxes[0].text, c.box);
        }
        EXPECT_EQ(backend.documentsSent, 0);
    }
}
