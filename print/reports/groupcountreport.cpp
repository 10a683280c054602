/*
 * Counts ordered and paid copies of composite and traditional products by folder and prints them
 * as up to two groups. The constructor does all the counting, from orders or from pre-orders, into
 * one map per product type. After that NextGroup selects a map that has entries, GetGroupTitle
 * turns it into labelled rows and rewinds the row index, and NextRow and GetRow walk those rows.
 * GetGroupTitle must therefore run between a successful NextGroup and the first GetRow, or the
 * rows of the group before would be read.
 */
#include "print/reports/groupcountreport.h"
#include "document/orders/preordertexts.h"

#include "document/document.h"
#include "model/orders/offer.h"
#include "model/orders/order.h"
#include "platform/printing/devmode.h"
#include "print/reports/reportcommand.h"
#include "print/reports/reportfolders.h"
#include "print/reports/reportgenerator.h"
#include "print/reports/reportobjects.h"
#include "print/reports/reportsettings.h"

namespace {

constexpr char kGroupCountTitle[] = "Group Count Report";
// The product types counted, in printing order.
enum : LONG { kComposite = 2, kTraditional = 3 };
// Positions in the row's values, which must follow the order of the AddColumn calls in the
// constructor. The two columns after these have no constant because GetRow leaves them alone.
enum : size_t { kFolderColumn, kOrderedColumn, kPaidColumn };

struct Copies {
    LONG ordered = 0;
    LONG paid = 0;

    // Unpaid copies still count as ordered: Add(3, true) followed by Add(2, false) gives ordered 5
    // and paid 3.
    void Add(LONG copies, bool isPaid)
    {
        ordered += copies;
        paid += isPaid ? copies : 0;
    }
};
using FolderCopies = std::map<CString, Copies, IdLess>;

class CGroupCountReport : public CReportGenerator {
public:
    CGroupCountReport(CTheDocument &document, const CString &folderField);

protected:
    bool NextGroup() override;
    bool GetGroupTitle(CString &title) override;
    bool NextRow() override { return m_row < m_rows.size(); }
    bool GetRow(std::vector<Variant> &values) override;

private:
    void CountOrders();
    void CountPreOrders();

    CTheDocument &m_document;
    CString m_folderField;
    FolderCopies m_composite;
    FolderCopies m_traditional;
    // Points into this object's own maps and doubles as the state of the walk: null until
    // NextGroup has found a group.
    const FolderCopies *m_group = nullptr;
    std::vector<std::pair<CString, Copies>> m_rows;
    size_t m_row = 0;
};

CGroupCountReport::CGroupCountReport(CTheDocument &document, const CString &folderField)
    : CReportGenerator(true, false, true, true), m_document(document), m_folderField(folderField)
{
    if (document.IsDatabaseJob())
        CountOrders();
    else
        CountPreOrders();
    SetTitle(document.GetJobName() + " - " + kGroupCountTitle);
    AddColumn(CString("Folder"), 3, VT_BSTR);
    AddColumn(CString("Ordered"), 1, VT_I4);
    AddColumn(CString("Paid"), 1, VT_I4);
    AddColumn(CString("Extra"), 1, VT_I4);
    AddColumn(CString("Comments"), 4, VT_BSTR);
}

// Every component of a composite or traditional product, under the home folder of the subject the
// item is for ("" for any other target). Orders that are not paper orders, or are for someone other
// than a subject, count as paid.
void CGroupCountReport::CountOrders()
{
    for (const CString &key : m_document.GetOrderKeys()) {
        const COrder order = m_document.GetOrder(key);
        // One flag for the whole order, taken from its customer, while the folder below is looked
        // up for each item's target. The paid state is asked for only when the order is on paper
        // and its customer is a subject.
        const bool paid = order.GetSource() != kPaperSource || order.customer.type != kSubject ||
                          m_document.GetPaidState(order.customer);
        for (const COrderItem &item : order.items) {
            const CString folder = item.targetType == kTargetSubject
                                       ? m_document.GetItemHomeFolder(m_document.FindItemByKey(item.targetKey))
                                       : CString();
            for (const COrderComponent &component : item.components) {
                const LONG type = m_document.GetProduct(component.productKey).Type;
                // Components of other product types are left out of the report.
                if (type == kComposite)
                    m_composite[folder].Add(component.copies, paid);
                else if (type == kTraditional)
                    m_traditional[folder].Add(component.copies, paid);
            }
        }
    }
}

// Each subject with pre-orders in any set once: all its composite and all its traditional copies.
void CGroupCountReport::CountPreOrders()
{
    // Adds the counts over both map levels: {A: {x: 2, y: 1}, B: {x: 4}} gives 7, and an empty map
    // gives 0.
    const auto sum = [](const std::map<CString, std::map<CString, int>> &components) {
        LONG copies = 0;
        for (const auto &[value, versions] : components)
            for (const auto &[version, count] : versions)
                copies += count;
        return copies;
    };
    for (const CString &subject : m_document.GetItems()) {
        const CObjectID object(kSubject, subject);
        if (GetPreOrderSets(m_document, object).isEmpty())
            continue;
        const CString folder = m_document.GetItemHomeFolder(subject);
        const bool paid = m_document.GetPaidState(object);
        // A zero sum is skipped because m_composite[folder] would create an entry, printing a
        // folder with nothing ordered and making the group look non-empty to NextGroup.
        if (const LONG copies = sum(GetCompositeOrderComponents(m_document, object)))
            m_composite[folder].Add(copies, paid);
        if (const LONG copies = sum(GetGroupOrderComponents(m_document, object)))
            m_traditional[folder].Add(copies, paid);
    }
}

bool CGroupCountReport::NextGroup()
{
    // With no composite entries m_group is still null here, so the second branch goes straight to
    // the traditional map. Once that map is current both conditions fail and the walk ends.
    if (!m_group && !m_composite.empty())
        m_group = &m_composite;
    else if (m_group != &m_traditional && !m_traditional.empty())
        m_group = &m_traditional;
    else
        return false;
    return true;
}

bool CGroupCountReport::GetGroupTitle(CString &title)
{
    title = m_group == &m_composite ? "Composite Group" : "Traditional Group";
    m_rows = GetReportFolderRows(m_document, m_folderField, *m_group);
    m_row = 0;
    return true;
}

bool CGroupCountReport::GetRow(std::vector<Variant> &values)
{
    // Reads without a bounds check, so NextRow must have returned true first. NextRow itself does
    // not advance; the step happens here.
    const auto &[label, copies] = m_rows[m_row++];
    values[kFolderColumn] = Variant(label);
    values[kOrderedColumn] = Variant(int32_t(copies.ordered));
    values[kPaidColumn] = Variant(int32_t(copies.paid));
    return true;
}

} // namespace

void RunGroupCountReport(CTheDocument &document)
{
    RunReportCommand(document, kReportGroupCount, 0, DMORIENT_PORTRAIT, CString(kGroupCountTitle),
                     [&document](const CString &folderField) -> std::unique_ptr<CReportGenerator> {
                         return std::make_unique<CGroupCountReport>(document, folderField);
                     });
}
