// The group count report on a job file and a database job (the double), printed to the PDF printer and read back.
#include "print/reports/groupcountreport.h"

#include "document/commands/documentcommands.h"
#include "tests/print/reports/databasejobtest.h"

using namespace reporttest;

namespace {

template <typename Base> class GroupCount : public Base {
protected:
    GroupCount() : m_previous(CTheDocument::RegisterCommandBody(doccmd::kReportGroupCount, RunGroupCountReport)) {}
    ~GroupCount() override { CTheDocument::RegisterCommandBody(doccmd::kReportGroupCount, m_previous); }

    QStringList print(const char *field = "[name]")
    {
        onOptions(QStringLiteral("Reports"), QString::fromLatin1(field));
        EXPECT_TRUE(this->document->OnCmdMsg(doccmd::kReportGroupCount));
        EXPECT_TRUE(this->prompter.boxes.empty()) << this->prompter.boxes.front().text.toUtf8();
        const QStringList lines = this->printedLines();
        EXPECT_GE(lines.size(), 2);
        EXPECT_TRUE(lines.value(0).endsWith(QStringLiteral(" - Group Count Report"))) << lines.value(0).toStdString();
        EXPECT_EQ(lines.value(1), "Folder | Ordered | Paid | Extra | Comments");
        return lines.mid(2);
    }

private:
    CTheDocument::CommandBody m_previous;
};

class GroupCountTest : public GroupCount<ReportJobTest> {
protected:
    // A pre-order of one entry without a package whose choices are (type, copies) pairs.
    void preOrder(const CString &subjectId, std::initializer_list<std::pair<LONG, LONG>> choices,
                  const CString &set = CString())
    {
        PreOrderItem entry;
        for (const auto &[type, copies] : choices)
            entry.Selections.append({type, CString("V") + CString(std::to_string(type).c_str()), copies});
        document->AddPreOrder(CObjectID(2, subjectId), {entry}, CString(), set);
    }
    void pay(const CString &subjectId) { document->SetPaidState(CObjectID(2, subjectId), true); }
};

using GroupCountDatabaseTest = GroupCount<DatabaseJobTest>;

// An item for the target with components of the products, (key, copies) pairs.
COrderItem withComponents(COrderItem item, std::initializer_list<std::pair<const char *, LONG>> components)
{
    for (const auto &[product, copies] : components)
        item.components.append(COrderComponent(CString(product), CString(), CString(), {}, copies, 0));
    return item;
}

} // namespace

// Per folder the composite and the traditional copies of every set, paid by the default set's
// payment; two pre-orders of one subject both count; equal labels stay apart in folder-key order.
TEST_F(GroupCountTest, CountsCompositeAndTraditionalCopiesPerFolder)
{
    const CString one = folder("Class 1", "Same");
    const CString two = folder("class 1", "Same");
    const CString three = folder("Annex", "Other");
    const CString spring = document->AddPreOrderSet(CString("Spring"));
    const CString amy = subject("Amy", "Young", one);
    preOrder(amy, {{2, 2}});
    preOrder(amy, {{2, 1}, {3, 4}}, spring);
    pay(amy);
    const CString bob = subject("Bob", "Brown", one);
    preOrder(bob, {{2, 3}, {1, 5}});
    preOrder(subject("Cy", "Cole", two), {{2, 1}});
    preOrder(subject("Di", "Dale", three), {{3, 2}});
    preOrder(subject("Ed", "Portrait", three), {{1, 9}}); // portraits only: nothing counted
    const CString nora = subject("Nora", "None");
    preOrder(nora, {{3, 1}});
    pay(nora);

    // Labels equal without case keep the folders' key order.
    const bool oneFirst = IdLess()(one, two);
    EXPECT_EQ(print(), (QStringList{
                           "Composite Group",
                           oneFirst ? "Class 1 | 6 | 3" : "class 1 | 1 | 0",
                           oneFirst ? "class 1 | 1 | 0" : "Class 1 | 6 | 3",
                           "7 | 3",
                           "Traditional Group",
                           "1 | 1",
                           "Annex | 2 | 0",
                           "Class 1 | 4 | 4",
                           "7 | 5",
                           "14 | 8",
                       }));
    // One field value for two folders: two rows of the same label, in folder-key order.
    const QStringList byTeacher = print("Teacher");
    EXPECT_EQ(byTeacher.mid(0, 3), (QStringList{"Composite Group", oneFirst ? "Same | 6 | 3" : "Same | 1 | 0",
                                                oneFirst ? "Same | 1 | 0" : "Same | 6 | 3"}));
}

// Without group orders: one page, the title, the headers and an empty grand total.
TEST_F(GroupCountTest, NoGroupOrdersPrintsAnEmptyGrandTotal)
{
    preOrder(subject("Ed", "Portrait", folder("Class 1")), {{1, 3}});
    EXPECT_EQ(print(), QStringList());
    EXPECT_EQ(info(QStringLiteral("Pages")), "1");
    const QRegularExpressionMatch points =
        QRegularExpression(QStringLiteral("([0-9.]+) x ([0-9.]+) pts")).match(info(QStringLiteral("Page size")));
    ASSERT_TRUE(points.hasMatch());
    EXPECT_LT(points.captured(1).toDouble(), points.captured(2).toDouble());
}

// A database job counts the components of its orders' items under the home folder of the subject
// the item is for (any other target, and the item's identification, play no part: folder "");
// paid when the order is not a paper order or is not for a subject, else by that subject's payment.
TEST_F(GroupCountDatabaseTest, CountsOrderComponentsPerFolder)
{
    const CString one = folder("Class 1");
    const CString two = folder("Class 2");
    const CString amy = subject("Amy", "Young", one);
    const CString bob = subject("Bob", "Brown", two);
    document->SetPaidState(CObjectID(2, bob), true);
    const CString family = document->GetFamilyKey(
        document->AddFamily(document->AddFamilySet(CString("Families")), one, CString("Youngs"), CDetailsValues()));
    database().productTypes = {{CString("CG"), 2}, {CString("TG"), 3}, {CString("PR"), 1}};
    const CString amyKey = document->GetItemKey(amy);
    const CString bobKey = document->GetItemKey(bob);
    order("O1", 0, 1, {withComponents(OrderItem("i1", 0, amyKey, "P", 1), {{"CG", 2}, {"TG", 1}, {"PR", 5}})}, "",
          CObjectID(2, amy));
    order("O2", 0, 1,
          {withComponents(OrderItem("i2", 0, bobKey, "P", 1), {{"CG", 3}}),
           withComponents(OrderItem("i3", 4, family, "P", 1), {{"CG", 1}})},
          "", CObjectID(2, bob));
    order("O3", 1, 2,
          {withComponents(OrderItem("i4", 1, document->GetFolderKey(one), "P", 1), {{"TG", 2}}),
           withComponents(Unidentified(OrderItem("i5", 0, amyKey, "P", 1), "Young"), {{"CG", 1}})});
    order("O4", 0, 1, {withComponents(OrderItem("i6", 2, CString("T1"), "P", 1), {{"TG", 4}, {"XX", 9}})}, "",
          CObjectID(7, CString("someone")));

    EXPECT_EQ(print(), (QStringList{
                           "Composite Group",
                           "1 | 1",
                           "Class 1 | 3 | 1",
                           "Class 2 | 3 | 3",
                           "7 | 5",
                           "Traditional Group",
                           "6 | 6",
                           "Class 1 | 1 | 0",
                           "7 | 6",
                           "14 | 11",
                       }));
}
