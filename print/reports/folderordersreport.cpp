#include "print/reports/folderordersreport.h"
#include "document/orders/preordertexts.h"

#include "document/document.h"
#include "model/orders/customer.h"
#include "model/orders/order.h"
#include "model/orders/preorderitems.h"
#include "platform/printing/devmode.h"
#include "print/reports/reportcommand.h"
#include "print/reports/reportfolders.h"
#include "print/reports/reportgenerator.h"
#include "print/reports/reportobjects.h"
#include "print/reports/reportorderdlg.h"
#include "print/reports/reportowners.h"
#include "print/reports/reportsettings.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <tuple>
#include <unordered_map>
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
                                   : GetOwnerDisplayName(m_document, row.owner,
                                                         unidentified ? row.SuppliedName() : CString()));
    m_lastOwner = row.owner;
    const COrderItem &item = row.Item();
    values[column++] = Variant(m_document.GetPackageTitle(item.packageKey));
    if (m_kind != kReportFolderOrders)
        values[column++] = Variant(int32_t(item.copies));
    values[column++] = Variant(DescribeOptions(item.packageOptions));
    values[column++] = Variant(CString(row.Source() == kPaperSource     ? "paper"
                                       : row.Source() == kTrunvelSource ? "trunvel"
                                                                        : "online"));
    values[column++] = Variant(row.OrderKey());
    if (m_kind == kReportFolderOrders) {
        const CCustomer &customer = row.Customer();
        const CString separator = customer.Lastname.IsEmpty() || customer.Firstname.IsEmpty() ? "" : ", ";
        values[column++] = Variant(customer.Lastname + separator + customer.Firstname);
        values[column++] = Variant(customer.Phone);
        values[column] = Variant(customer.Email);
    } else {
        const bool paid = row.Source() == kPaperSource && (row.owner.type == kSubject || row.owner.type == kFamily) &&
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
    values[kOrdered] = Variant(GetPreOrderDescription(m_document, object, CString()));
    values[kPaid] = Variant(m_document.GetPaidState(object));
    values[kChecked] = Variant(false);
    values[kDelivered] = Variant(false);
    return true;
}

} // namespace

namespace {

// What orders a row by its owner: the owner and the rank of its id, whether it is the unidentified
// object, its sort text, and for the unidentified object the name supplied with the item and the
// item's key.
struct OwnerKey {
    const CObjectID &owner;
    IdRank idRank;
    bool unidentified;
    const CString &sortText;
    const CString &suppliedName;
    const CString &itemKey;
};

// Steps 2 to 5 of CompareFolderOrderRows: whether the row of owner `a` comes before that of `b`, or
// nothing when the rows are the same owner's and step 6 decides.
std::optional<bool> ownerDecides(const OwnerKey &a, const OwnerKey &b)
{
    if (a.unidentified != b.unidentified)
        return b.unidentified;
    if (a.owner.type != b.owner.type)
        return a.owner.type < b.owner.type;
    if (a.unidentified) {
        if (const int byName = a.suppliedName.Compare(b.suppliedName))
            return byName < 0;
        if (const int byKey = a.itemKey.Compare(b.itemKey))
            return byKey < 0;
    } else if (a.owner.id != b.owner.id) {
        if (const int bySortText = a.sortText.Compare(b.sortText))
            return bySortText < 0;
        return IdLess::Less(a.idRank, a.owner.id, b.idRank, b.owner.id);
    }
    return std::nullopt;
}

// The key holds the supplied name it refers to.
OwnerKey ownerKeyOf(const FolderOrderRow &row, const CString &suppliedName)
{
    return {row.owner, IdRank::Of(row.owner.id), IsUnidentifiedOwner(row.owner), row.ownerSortText, suppliedName,
            row.ItemKey()};
}

// Ranks of values among the distinct ones: equal ranks for values neither of which comes first.
// Values that come in order already (the order keys, as most stores list them) are not sorted.
template <class Value, class Less>
std::vector<int> ranksOf(const std::vector<Value> &values, Less less)
{
    std::vector<size_t> order(values.size());
    std::iota(order.begin(), order.end(), size_t(0));
    if (!std::is_sorted(values.begin(), values.end(), less))
        std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return less(values[x], values[y]); });
    std::vector<int> ranks(values.size());
    int rank = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && less(values[order[i - 1]], values[order[i]]))
            ++rank;
        ranks[order[i]] = rank;
    }
    return ranks;
}

// What the rows of one order item owner share, looked up once per owner. The unidentified object
// counts as one owner per item, whose supplied name and item key order its rows.
struct OwnerFacts {
    OrderItemOwner owner;
    IdRank idRank;
    bool unidentified = false;
    CString sortText;
    CString suppliedName;
    CString itemKey;
    size_t label = 0;             // the number of its folder label
    std::optional<size_t> number; // its place among the listed owners, once it has a row

    OwnerKey Key() const { return {owner.owner, idRank, unidentified, sortText, suppliedName, itemKey}; }
};

// The document's answers for the rows, each asked once per owner, folder and package.
class RowFacts {
public:
    RowFacts(CTheDocument &document, const CString &folderField) : m_document(document), m_folderField(folderField)
    {
    }

    OwnerFacts &OwnerOf(const COrderItem &item)
    {
        if (!IsOrderItemIdentified(item)) {
            OwnerFacts &facts = m_unidentified.emplace_back(factsOf(GetOrderItemOwner(m_document, item)));
            facts.suppliedName = item.GetIdentification().GetText();
            facts.itemKey = item.key;
            return facts;
        }
        const auto [at, added] = m_identified[item.targetType].try_emplace(item.targetKey);
        if (added)
            at->second = factsOf(GetOrderItemOwner(m_document, item));
        return at->second;
    }

    // The distinct folder labels met so far, by number.
    const std::vector<CString> &Labels() const { return m_labels; }

    int PackageSequence(const CString &packageKey)
    {
        const auto [at, added] = m_sequences.try_emplace(packageKey, 0);
        if (added)
            at->second = m_document.GetPackageSequence(packageKey);
        return at->second;
    }

private:
    struct KeyHash {
        size_t operator()(const CString &key) const { return qHash(key); }
    };

    OwnerFacts factsOf(const OrderItemOwner &owner)
    {
        OwnerFacts facts;
        facts.owner = owner;
        facts.unidentified = owner.IsUnidentified();
        if (!owner.IsListed())
            return facts;
        facts.idRank = IdRank::Of(owner.owner.id);
        facts.sortText = GetOwnerSortText(m_document, owner.owner);
        const auto [at, added] = m_labelOfFolder.try_emplace(owner.folderId);
        if (added) {
            const CString label = GetReportFolderLabel(m_document, m_folderField, owner.folderId);
            const auto [known, isNew] = m_labelNumbers.try_emplace(label, m_labels.size());
            if (isNew)
                m_labels.push_back(label);
            at->second = known->second;
        }
        facts.label = at->second;
        return facts;
    }

    CTheDocument &m_document;
    const CString &m_folderField;
    std::map<LONG, std::unordered_map<CString, OwnerFacts, KeyHash>> m_identified; // by target type and key
    std::deque<OwnerFacts> m_unidentified;
    std::unordered_map<CString, size_t, KeyHash> m_labelOfFolder; // folder id: label number
    std::unordered_map<CString, size_t, KeyHash> m_labelNumbers;
    std::vector<CString> m_labels;
    std::unordered_map<CString, int, KeyHash> m_sequences;
};

// One listed item: its order and place in it, its owner and its package's sequence number, and
// once it is known, the rank of its order's key.
struct ItemLine {
    size_t order;
    int position;
    const OwnerFacts *owner;
    int packageSequence;
    int orderRank = 0;

    // CompareFolderOrderRows order among the lines of one owner; orders of equal keys keep the order
    // they were read in.
    auto SortKey() const { return std::tie(packageSequence, orderRank, position, order); }
};

// The lines in CompareFolderOrderRows order, given the rank of each line's owner by folder label and
// owner: placed by owner rank in one counting pass that keeps the read order, then each owner's few
// lines sorted by package, order and position.
std::vector<const ItemLine *> linesInOrder(const std::vector<ItemLine> &lines, const std::vector<int> &ownerRanks)
{
    const auto rankOf = [&ownerRanks](const ItemLine &line) { return size_t(ownerRanks[*line.owner->number]); };
    std::vector<size_t> starts(ownerRanks.size() + 1, 0);
    for (const ItemLine &line : lines)
        ++starts[rankOf(line) + 1];
    std::partial_sum(starts.begin(), starts.end(), starts.begin());
    std::vector<const ItemLine *> placed(lines.size());
    std::vector<size_t> next(starts.begin(), starts.end() - 1);
    for (const ItemLine &line : lines)
        placed[next[rankOf(line)]++] = &line;
    for (size_t rank = 0; rank + 1 < starts.size(); ++rank)
        std::sort(placed.begin() + std::ptrdiff_t(starts[rank]), placed.begin() + std::ptrdiff_t(starts[rank + 1]),
                  [](const ItemLine *a, const ItemLine *b) { return a->SortKey() < b->SortKey(); });
    return placed;
}

// The orders the lines read, and each customer record of theirs once, the first an empty one for
// the orders without a customer.
struct HeldOrders {
    std::vector<FolderOrder> orders;
    std::deque<CCustomer> customers{CCustomer()};
};

} // namespace

std::vector<FolderOrderRow> GetFolderOrderRows(CTheDocument &document, const CString &folderField)
{
    // What the rows read from the orders is held once, in one block that the rows share.
    const IdList storedKeys = document.GetOrderKeys();
    const auto held = std::make_shared<HeldOrders>();
    std::vector<FolderOrder> &orders = held->orders;
    orders.reserve(size_t(storedKeys.size()));
    std::unordered_map<CString, const CCustomer *> customerOfKey{{CString(), &held->customers.front()}};
    size_t itemCount = 0;
    for (const CString &key : storedKeys) {
        const COrder order = document.GetOrder(key);
        if (order.GetDestination() != kPreOrderDestination)
            continue;
        const auto [customer, added] = customerOfKey.try_emplace(order.customerKey);
        if (added)
            customer->second = &held->customers.emplace_back(
                document.GetCustomer(document.FindCustomerByKey(order.customerKey)));
        orders.push_back({order.key, order.GetSource(), order.items, customer->second});
        itemCount += size_t(order.items.size());
    }

    // The listed items and their owners, each owner numbered when first met.
    RowFacts facts(document, folderField);
    std::vector<ItemLine> lines;
    lines.reserve(itemCount);
    std::vector<const OwnerFacts *> owners;
    for (size_t o = 0; o < orders.size(); ++o) {
        const QList<COrderItem> &items = orders[o].items;
        for (int position = 0; position < items.size(); ++position) {
            const COrderItem &item = items[position];
            OwnerFacts &owner = facts.OwnerOf(item);
            if (!owner.owner.IsListed())
                continue;
            if (!owner.number) {
                owner.number = owners.size();
                owners.push_back(&owner);
            }
            lines.push_back({o, position, &owner, facts.PackageSequence(item.packageKey)});
        }
    }

    // CompareFolderOrderRows order: labels, owners (with their labels) and order keys are each ranked
    // once among their distinct values, and the lines placed by those numbers.
    const std::vector<int> labelRanks = ranksOf(facts.Labels(), std::less<CString>());
    const std::vector<int> ownerRanks =
        ranksOf(owners, [&labelRanks](const OwnerFacts *a, const OwnerFacts *b) {
            const int labelA = labelRanks[a->label];
            const int labelB = labelRanks[b->label];
            return labelA != labelB ? labelA < labelB : ownerDecides(a->Key(), b->Key()).value_or(false);
        });
    std::vector<CString> orderKeys(orders.size());
    for (size_t o = 0; o < orders.size(); ++o)
        orderKeys[o] = orders[o].key;
    const std::vector<int> orderRanks = ranksOf(orderKeys, std::less<CString>());
    for (ItemLine &line : lines)
        line.orderRank = orderRanks[line.order];

    // The rows are made in their order, each filled as it is made, while it is in the cache.
    std::vector<FolderOrderRow> rows;
    rows.reserve(lines.size());
    for (const ItemLine *placed : linesInOrder(lines, ownerRanks)) {
        const ItemLine &line = *placed;
        const OwnerFacts &owner = *line.owner;
        const FolderOrder &record = orders[line.order];
        FolderOrderRow &row = rows.emplace_back();
        row.folderLabel = facts.Labels()[owner.label];
        row.folderId = owner.owner.folderId;
        row.owner = owner.owner.owner;
        row.ownerSortText = owner.sortText;
        row.packageSequence = line.packageSequence;
        row.position = line.position;
        row.order = std::shared_ptr<const FolderOrder>(held, &record);
    }
    return rows;
}

CString FolderOrderRow::SuppliedName() const
{
    return Item().GetIdentification().GetText();
}

bool CompareFolderOrderRows(const FolderOrderRow &a, const FolderOrderRow &b)
{
    if (a.folderId != b.folderId && a.folderLabel != b.folderLabel)
        return a.folderLabel < b.folderLabel;
    const bool named = IsUnidentifiedOwner(a.owner) && IsUnidentifiedOwner(b.owner);
    const CString nameA = named ? a.SuppliedName() : CString();
    const CString nameB = named ? b.SuppliedName() : CString();
    if (const std::optional<bool> byOwner = ownerDecides(ownerKeyOf(a, nameA), ownerKeyOf(b, nameB)))
        return *byOwner;
    if (a.packageSequence != b.packageSequence)
        return a.packageSequence < b.packageSequence;
    if (a.OrderKey() != b.OrderKey())
        return a.OrderKey() < b.OrderKey();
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
