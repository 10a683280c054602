#include "print/reports/folderordersreport.h"

#include "document/document.h"
#include "model/orders/customer.h"
#include "model/orders/order.h"
#include "model/orders/preorderitems.h"
#include "platform/devmode.h"
#include "print/reports/reportcommand.h"
#include "print/reports/reportfolders.h"
#include "print/reports/reportgenerator.h"
#include "print/reports/reportobjects.h"
#include "print/reports/reportorderdlg.h"
#include "print/reports/reportowners.h"
#include "print/reports/reportsettings.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <vector>

namespace {

constexpr char kCheckedDeliveredTitle[] = "Checked & Delivered Report";
constexpr char kFolderOrdersTitle[] = "Folder Orders Report";
constexpr LONG kTrunvelSource = 2;

CString reportTitle(int kind)
{
    return CString(kind == kReportFolderOrders ? kFolderOrdersTitle : kCheckedDeliveredTitle);
}

// The report's title, every-page text and grouping, shared by both variants.
class CFolderReport : public CReportGenerator {
protected:
    CFolderReport(CTheDocument &document, int kind)
        : CReportGenerator(true, GetReportSettings().GetPageBreak(kind), false, false), m_document(document)
    {
        SetTitle(document.GetJobName() + " - " + reportTitle(kind));
        SetHeaderText(GetReportSettings().GetExtraText(kind));
        AddColumn(CString("Name"), 5, VT_BSTR);
    }

    CTheDocument &m_document;
};

// A database job: one line per item of its pre-order orders.
class CReportOrders : public CFolderReport {
public:
    CReportOrders(CTheDocument &document, const CString &folderField, int kind);

protected:
    bool NextGroup() override { return m_next < m_rows.size(); }
    bool GetGroupTitle(CString &title) override;
    bool NextRow() override { return m_next < m_rows.size() && m_rows[m_next].folderLabel == m_group; }
    bool GetRow(std::vector<Variant> &values) override;

private:
    int m_kind;
    std::vector<FolderOrderRow> m_rows;
    size_t m_next = 0;
    CString m_group;
    CObjectID m_lastOwner;
};

CReportOrders::CReportOrders(CTheDocument &document, const CString &folderField, int kind)
    : CFolderReport(document, kind), m_kind(kind), m_rows(GetFolderOrderRows(document, folderField))
{
    AddColumn(CString("Package"), 5, VT_BSTR);
    if (kind != kReportFolderOrders)
        AddColumn(CString("Copies"), 1, VT_I4);
    AddColumn(CString("Options"), 3, VT_BSTR);
    AddColumn(CString("Source"), 1, VT_BSTR);
    AddColumn(CString("Order Key"), 2, VT_BSTR);
    if (kind == kReportFolderOrders) {
        AddColumn(CString("Customer Name"), 5, VT_BSTR);
        AddColumn(CString("Customer Phone"), 3, VT_BSTR);
        AddColumn(CString("Customer Email"), 3, VT_BSTR);
    } else {
        AddColumn(CString("Paid"), 1, VT_BOOL);
        AddColumn(CString("Checked"), 1, VT_BOOL);
        AddColumn(CString("Delivered"), 1, VT_BOOL);
    }
}

bool CReportOrders::GetGroupTitle(CString &title)
{
    m_group = m_rows[m_next].folderLabel;
    title = m_group;
    return true;
}

bool CReportOrders::GetRow(std::vector<Variant> &values)
{
    const FolderOrderRow &row = m_rows[m_next++];
    const bool unidentified = IsUnidentifiedOwner(row.owner);
    size_t column = 0;
    values[column++] = Variant(!unidentified && row.owner == m_lastOwner
                                   ? CString("..")
                                   : GetOwnerDisplayName(m_document, row.owner, row.suppliedName));
    m_lastOwner = row.owner;
    values[column++] = Variant(m_document.GetPackageTitle(row.item.packageKey));
    if (m_kind != kReportFolderOrders)
        values[column++] = Variant(int32_t(row.item.copies));
    values[column++] = Variant(DescribeOptions(row.item.packageOptions));
    values[column++] = Variant(CString(row.source == kPaperSource     ? "paper"
                                       : row.source == kTrunvelSource ? "trunvel"
                                                                      : "online"));
    values[column++] = Variant(row.orderKey);
    if (m_kind == kReportFolderOrders) {
        const CCustomer &customer = row.customer;
        const CString separator = customer.Lastname.IsEmpty() || customer.Firstname.IsEmpty() ? "" : ", ";
        values[column++] = Variant(customer.Lastname + separator + customer.Firstname);
        values[column++] = Variant(customer.Phone);
        values[column] = Variant(customer.Email);
    } else {
        const bool paid = row.source == kPaperSource && (row.owner.type == kSubject || row.owner.type == kFamily) &&
                          m_document.GetPaidState(row.owner);
        values[column++] = Variant(paid);
        values[column++] = Variant(false);
        values[column] = Variant(false);
    }
    return true;
}

// A job file: the subjects with pre-orders in the default set, folder by folder.
class CReportPreOrders : public CFolderReport {
public:
    CReportPreOrders(CTheDocument &document, const CString &folderField, int kind);

protected:
    bool NextGroup() override { return m_group < m_groups.size(); }
    bool GetGroupTitle(CString &title) override;
    bool NextRow() override { return m_subjects && m_row < m_subjects->size(); }
    bool GetRow(std::vector<Variant> &values) override;

private:
    struct Subject {
        CString sortKey;
        CString id;
    };

    CString m_folderField;
    std::map<CString, std::vector<Subject>, IdLess> m_folders;
    std::vector<CString> m_groups;
    size_t m_group = 0;
    const std::vector<Subject> *m_subjects = nullptr;
    size_t m_row = 0;
};

CReportPreOrders::CReportPreOrders(CTheDocument &document, const CString &folderField, int kind)
    : CFolderReport(document, kind), m_folderField(folderField)
{
    for (const CString &subject : document.GetItems())
        if (document.HasPreOrders(CObjectID(kSubject, subject), CString()))
            m_folders[document.GetItemHomeFolder(subject)].push_back({document.GetItemNameKey(subject), subject});
    for (auto &[folder, subjects] : m_folders)
        std::stable_sort(subjects.begin(), subjects.end(),
                         [](const Subject &a, const Subject &b) { return a.sortKey.CompareNoCase(b.sortKey) < 0; });
    if (m_folders.count(CString()))
        m_groups.push_back(CString());
    for (const CString &folder : document.GetFolders())
        if (!folder.IsEmpty() && m_folders.count(folder))
            m_groups.push_back(folder);

    AddColumn(CString("Ordered"), 3, VT_BSTR);
    AddColumn(CString("Paid"), 1, VT_BOOL);
    AddColumn(CString("Checked"), 1, VT_BOOL);
    AddColumn(CString("Delivered"), 1, VT_BOOL);
}

bool CReportPreOrders::GetGroupTitle(CString &title)
{
    const CString &folder = m_groups[m_group++];
    title = GetReportFolderLabel(m_document, m_folderField, folder);
    m_subjects = &m_folders[folder];
    m_row = 0;
    return true;
}

bool CReportPreOrders::GetRow(std::vector<Variant> &values)
{
    enum : size_t { kName, kOrdered, kPaid, kChecked, kDelivered };
    const CString &subject = (*m_subjects)[m_row++].id;
    const CObjectID object(kSubject, subject);
    values[kName] = Variant(m_document.GetItemLastName(subject) + ", " + m_document.GetItemFirstName(subject));
    values[kOrdered] = Variant(m_document.GetPreOrderDescription(object, CString()));
    values[kPaid] = Variant(m_document.GetPaidState(object));
    values[kChecked] = Variant(false);
    values[kDelivered] = Variant(false);
    return true;
}

} // namespace

std::vector<FolderOrderRow> GetFolderOrderRows(CTheDocument &document, const CString &folderField)
{
    // Rows are large (the item and the customer): the orders are read first so that the rows are
    // made in place without the vector growing, then sorted by their places and each row moved once.
    std::vector<COrder> orders;
    size_t items = 0;
    for (const CString &key : document.GetOrderKeys()) {
        COrder order = document.GetOrder(key);
        if (order.GetDestination() != kPreOrderDestination)
            continue;
        items += size_t(order.items.size());
        orders.push_back(std::move(order));
    }
    std::vector<FolderOrderRow> rows;
    rows.reserve(items);
    for (COrder &order : orders) {
        const CCustomer customer = order.customerKey.IsEmpty()
                                       ? CCustomer()
                                       : document.GetCustomer(document.FindCustomerByKey(order.customerKey));
        for (int position = 0; position < order.items.size(); ++position) {
            COrderItem &item = order.items[position];
            const OrderItemOwner owner = GetOrderItemOwner(document, item);
            if (!owner.IsListed())
                continue;
            FolderOrderRow &row = rows.emplace_back();
            row.folderLabel = GetReportFolderLabel(document, folderField, owner.folderId);
            row.folderId = owner.folderId;
            row.owner = owner.owner;
            row.ownerSortText = GetOwnerSortText(document, owner.owner);
            row.suppliedName = item.GetIdentification().GetText();
            row.itemKey = item.key;
            row.packageSequence = document.GetPackageSequence(item.packageKey);
            row.orderKey = order.key;
            row.position = position;
            row.item = std::move(item);
            row.source = order.GetSource();
            row.customer = customer;
        }
    }
    // places[i]: the row that belongs at i. Each cycle of the permutation is followed once.
    std::vector<size_t> places(rows.size());
    std::iota(places.begin(), places.end(), size_t(0));
    std::sort(places.begin(), places.end(),
              [&rows](size_t a, size_t b) { return CompareFolderOrderRows(rows[a], rows[b]); });
    for (size_t start = 0; start < places.size(); ++start) {
        if (places[start] == start)
            continue;
        FolderOrderRow held = std::move(rows[start]);
        size_t at = start;
        while (places[at] != start) {
            const size_t from = places[at];
            rows[at] = std::move(rows[from]);
            places[at] = at;
            at = from;
        }
        rows[at] = std::move(held);
        places[at] = at;
    }
    return rows;
}

bool CompareFolderOrderRows(const FolderOrderRow &a, const FolderOrderRow &b)
{
    if (a.folderId != b.folderId && a.folderLabel != b.folderLabel)
        return a.folderLabel < b.folderLabel;
    const bool aUnidentified = IsUnidentifiedOwner(a.owner);
    const bool bUnidentified = IsUnidentifiedOwner(b.owner);
    if (aUnidentified != bUnidentified)
        return bUnidentified;
    if (a.owner.type != b.owner.type)
        return a.owner.type < b.owner.type;
    if (aUnidentified) {
        if (a.suppliedName != b.suppliedName)
            return a.suppliedName < b.suppliedName;
        if (a.itemKey != b.itemKey)
            return a.itemKey < b.itemKey;
    } else if (a.owner.id != b.owner.id) {
        if (a.ownerSortText != b.ownerSortText)
            return a.ownerSortText < b.ownerSortText;
        return IdLess()(a.owner.id, b.owner.id);
    }
    if (a.packageSequence != b.packageSequence)
        return a.packageSequence < b.packageSequence;
    if (a.orderKey != b.orderKey)
        return a.orderKey < b.orderKey;
    return a.position < b.position;
}

void RunFolderOrdersReport(CTheDocument &document, int kind)
{
    const bool database = document.IsDatabaseJob();
    RunReportCommand(document, kind, CReportOrderDlg::kOptionExtraText | CReportOrderDlg::kOptionPageBreak,
                     database ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT, reportTitle(kind),
                     [&document, kind, database](const CString &folderField) -> std::unique_ptr<CReportGenerator> {
                         if (database)
                             return std::make_unique<CReportOrders>(document, folderField, kind);
                         return std::make_unique<CReportPreOrders>(document, folderField, kind);
                     });
}
