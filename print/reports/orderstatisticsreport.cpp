/*
 * Prints ordered and paid copies with their amounts, by package or other product group and, within
 * it, by folder. CStatistics keeps the columns, the current group's price and its rows, while its
 * two subclasses gather the counts in their constructors, one from the orders of a database job
 * and one from the pre-orders of a job file. NextGroup tells whether a group is ready;
 * GetGroupTitle then names it, passes its folders and price to StartGroup and, where groups come
 * from a map, moves the iterator on. A successful NextGroup thus needs exactly one GetGroupTitle
 * before rows are read.
 */
#include "print/reports/orderstatisticsreport.h"

#include "document/document.h"
#include "model/orders/order.h"
#include "model/orders/preorderitems.h"
#include "model/packs/packages.h"
#include "platform/printing/devmode.h"
#include "platform/text/olecurrency.h"
#include "print/reports/reportcommand.h"
#include "print/reports/reportfolders.h"
#include "print/reports/reportgenerator.h"
#include "print/reports/reportobjects.h"
#include "print/reports/reportowners.h"
#include "print/reports/reportsettings.h"

namespace {

constexpr char kStatisticsTitle[] = "Order Statistics Report";
constexpr char kLabelColumn[] = "Package/Folder";
constexpr int kSinglePrice = 1;

// Paper and online split the ordered copies by source and stay zero for a job file, whose report
// has no such columns. Paid is the part of ordered that has been paid for.
struct FolderCount {
    LONG paper = 0;
    LONG online = 0;
    LONG ordered = 0;
    LONG paid = 0;
};
using FolderCounts = std::map<CString, FolderCount, IdLess>;

// Codes that differ only in case fall into one group. The map keeps the spelling inserted first,
// and that is the one used for the title and the price lookup.
struct NoCaseLess {
    bool operator()(const CString &a, const CString &b) const { return a.CompareNoCase(b) < 0; }
};

// The price times the copies; empty when there is no price or the product leaves 64 bits.
Variant times(const COleCurrency &price, LONG copies)
{
    LONGLONG amount = 0;
    // Currency is held as a whole number of ten-thousandths, so the product is exact: 12.50 is
    // 125000, and three copies give 375000, or 37.50. Validity is tested first so that the number
    // of a null price is never used.
    if (!price.IsValid() || __builtin_mul_overflow(price.GetInt64(), LONGLONG(copies), &amount))
        return Variant();
    return COleCurrency::FromInt64(amount).ToVariant();
}

// What both variants share: the title, the current group's price and its rows by folder label, and
// the label, copies and amounts of a row. The database variant adds the paper and online columns.
class CStatistics : public CReportGenerator {
protected:
    CStatistics(CTheDocument &document, const CString &folderField, bool bySource)
        : CReportGenerator(true, false, true, true), m_document(document), m_folderField(folderField),
          m_bySource(bySource)
    {
        SetTitle(document.GetJobName() + " - " + kStatisticsTitle);
        AddColumn(CString(kLabelColumn), 6, VT_BSTR);
        if (bySource) {
            AddColumn(CString("Paper"), 1, VT_I4);
            AddColumn(CString("Online"), 1, VT_I4);
        }
        // Without the two source columns the counts get weight 2 instead of 1 and the amounts 3
        // instead of 2.
        const int weight = bySource ? 1 : 2;
        AddColumn(CString("Ordered"), weight, VT_I4);
        AddColumn(CString("Paid"), weight, VT_I4);
        AddColumn(CString("Value"), weight + 1, VT_CY);
        AddColumn(CString("Received"), weight + 1, VT_CY);
    }

    // Starts a group of the folders at `price` (null: no amounts).
    void StartGroup(const FolderCounts &folders, const COleCurrency &price)
    {
        m_price = price;
        m_rows = GetReportFolderRows(m_document, m_folderField, folders);
        // Without this reset NextRow would compare the index left by the previous group with the
        // new rows and skip some or all of them.
        m_row = 0;
    }
    bool NextRow() override { return m_row < m_rows.size(); }
    bool GetRow(std::vector<Variant> &values) override;

    CTheDocument &m_document;

private:
    CString m_folderField;
    bool m_bySource;
    COleCurrency m_price;
    std::vector<std::pair<CString, FolderCount>> m_rows;
    size_t m_row = 0;
};

bool CStatistics::GetRow(std::vector<Variant> &values)
{
    const auto &[label, count] = m_rows[m_row++];
    // A running index lets one method fill both layouts: the ordered count lands at index 3 with
    // the source columns and at index 1 without them.
    size_t column = 0;
    values[column++] = Variant(label);
    if (m_bySource) {
        // A zero count is not written, so the cell keeps the value it was passed in with.
        if (count.paper)
            values[column] = Variant(int32_t(count.paper));
        if (count.online)
            values[column + 1] = Variant(int32_t(count.online));
        // Steps over both source columns even when neither was written, or the later values would
        // shift left.
        column += 2;
    }
    values[column++] = Variant(int32_t(count.ordered));
    values[column++] = Variant(int32_t(count.paid));
    values[column++] = times(m_price, count.ordered);
    values[column] = times(m_price, count.paid);
    return true;
}

// A database job: the items of its pre-order orders by package (sequence, then key) and folder.
class CStatisticsOrders : public CStatistics {
public:
    CStatisticsOrders(CTheDocument &document, const CString &folderField);

protected:
    bool NextGroup() override { return m_next != m_packages.end(); }
    bool GetGroupTitle(CString &title) override;

private:
    using PackageKey = std::pair<int, CString>;
    // The sequence number comes first in the key and so decides the printing order; the package
    // key separates packages that share a number.
    std::map<PackageKey, FolderCounts> m_packages;
    std::map<PackageKey, FolderCounts>::const_iterator m_next;
};

CStatisticsOrders::CStatisticsOrders(CTheDocument &document, const CString &folderField)
    : CStatistics(document, folderField, true)
{
    for (const CString &key : document.GetOrderKeys()) {
        const COrder order = document.GetOrder(key);
        if (order.GetDestination() != kPreOrderDestination)
            continue;
        const bool paper = order.GetSource() == kPaperSource;
        for (const COrderItem &item : order.items) {
            const OrderItemOwner owner = GetOrderItemOwner(document, item);
            // Only a paper order for a subject or family waits for its payment.
            const bool counted = owner.owner.type == kSubject || owner.owner.type == kFamily;
            // The payment is looked up for the item's owner, not for the order's customer, so one
            // order can hold paid and unpaid items.
            const bool paid = !paper || !counted || document.GetPaidState(owner.owner);
            FolderCount &count =
                m_packages[{document.GetPackageSequence(item.packageKey), item.packageKey}][owner.folderId];
            (paper ? count.paper : count.online) += item.copies;
            // Two copies on an unpaid subject's paper order add 2 to paper, 2 to ordered and 0 to
            // paid; the same copies from another source add 2 to online, ordered and paid.
            count.ordered += item.copies;
            count.paid += paid ? item.copies : 0;
        }
    }
    // Must follow the loop: begin() of the still empty map would equal end(), and the report would
    // have no groups.
    m_next = m_packages.begin();
}

bool CStatisticsOrders::GetGroupTitle(CString &title)
{
    const CString &package = m_next->first.second;
    title = m_document.GetPackageTitle(package);
    StartGroup(m_next->second, m_document.GetPackageSellPrice(package, kSinglePrice));
    // NextGroup merely tests the iterator, so the step belongs here; without it the same package
    // would repeat forever. The reference to the package key stays valid, as it lives in the map.
    ++m_next;
    return true;
}

// A job file: the subjects' pre-orders, packages by code, portrait packs by text, then composite
// and traditional groups.
class CStatisticsPreOrders : public CStatistics {
public:
    CStatisticsPreOrders(CTheDocument &document, const CString &folderField);

protected:
    bool NextGroup() override;
    bool GetGroupTitle(CString &title) override;

private:
    // The states run in printing order. The package and portrait pack states last for as many
    // groups as their map holds, the composite and traditional states for one group at most.
    enum State { kBefore, kPackages, kPortraitPacks, kComposite, kTraditional, kDone };
    using Groups = std::map<CString, FolderCounts, NoCaseLess>;

    Groups m_packageGroups;
    Groups m_portraitPacks;
    FolderCounts m_composite;
    FolderCounts m_traditional;
    State m_state = kBefore;
    Groups::const_iterator m_next;
};

CStatisticsPreOrders::CStatisticsPreOrders(CTheDocument &document, const CString &folderField)
    : CStatistics(document, folderField, false)
{
    for (const CString &subject : document.GetItems()) {
        const CObjectID object(kSubject, subject);
        const CString folder = document.GetItemHomeFolder(subject);
        const bool paid = document.GetPaidState(object);
        // Returning on zero keeps folders[folder] from creating an empty entry, so a folder is
        // listed only if copies were counted for it. The paid flag is the subject's and applies to
        // all its pre-orders.
        const auto add = [&](FolderCounts &folders, LONG copies) {
            if (!copies)
                return;
            folders[folder].ordered += copies;
            folders[folder].paid += paid ? copies : 0;
        };
        for (const auto &[owner, preOrders] : document.GetPreOrderOwners(object))
            for (const auto &[key, entries] : preOrders)
                for (const PreOrderItem &entry : entries) {
                    if (!entry.PackageCode.IsEmpty()) {
                        // A package entry without a copy count stands for one copy.
                        add(m_packageGroups[entry.PackageCode], entry.Copies ? entry.Copies : 1);
                        // An entry with a package code counts as that package alone; its
                        // selections are not counted as well.
                        continue;
                    }
                    for (const PreOrderSelection &selection : entry.Selections) {
                        if (selection.Type == PreOrderSelection::Portrait)
                            add(m_portraitPacks[GetPreOrderSelectionKeyPart(selection, 0)], selection.Copies);
                        else if (selection.Type == PreOrderSelection::Composite)
                            add(m_composite, selection.Copies);
                        else if (selection.Type == PreOrderSelection::Group)
                            add(m_traditional, selection.Copies);
                    }
                }
    }
}

bool CStatisticsPreOrders::NextGroup()
{
    // Moves on from the current state while it has no group left.
    while (true) {
        switch (m_state) {
        case kBefore:
            m_state = kPackages;
            // The iterator is set on entering the state, and the next turn of the loop tests it,
            // so an empty map is passed over without a group.
            m_next = m_packageGroups.begin();
            break;
        case kPackages:
            if (m_next != m_packageGroups.end())
                return true;
            m_state = kPortraitPacks;
            m_next = m_portraitPacks.begin();
            break;
        case kPortraitPacks:
            if (m_next != m_portraitPacks.end())
                return true;
            // The state changes before the test because this is a single group: the next call then
            // starts at kComposite and moves on. With only traditional copies, one call runs from
            // kBefore through to kTraditional and returns true.
            m_state = kComposite;
            if (!m_composite.empty())
                return true;
            break;
        case kComposite:
            m_state = kTraditional;
            if (!m_traditional.empty())
                return true;
            break;
        case kTraditional:
            m_state = kDone;
            break;
        case kDone:
            // The state stays at kDone, so further calls keep returning false.
            return false;
        }
    }
}

bool CStatisticsPreOrders::GetGroupTitle(CString &title)
{
    const CPackages &packages = m_document.GetPackages();
    switch (m_state) {
    case kPackages: {
        const CString &code = m_next->first;
        // A code missing from the package list still gets its group, titled with the bare code;
        // the null price leaves the amounts empty while the copies are printed.
        const bool known = packages.HasPackage(code);
        title = known ? packages.GetPackageDescription(code) : "Package " + code;
        StartGroup(m_next->second, known ? packages.GetPackagePrice(code) : COleCurrency::Null());
        ++m_next;
        return true;
    }
    case kPortraitPacks: {
        const CString &text = m_next->first;
        title = "Portrait Pack " + text;
        // The pack's text is also tried as a product key, and without a matching product the
        // amounts stay empty.
        StartGroup(m_next->second, packages.HasProduct(text) ? packages.GetProductPrice(text) : COleCurrency::Null());
        ++m_next;
        return true;
    }
    // There is no iterator to advance for this group or the next; NextGroup leaves them by
    // changing the state.
    case kComposite:
        title = "Composite Group";
        StartGroup(m_composite, packages.GetDefaultPrice());
        return true;
    case kTraditional:
        title = "Traditional Group";
        StartGroup(m_traditional, packages.GetDefaultProductPrice());
        return true;
    default:
        return false;
    }
}

} // namespace

void RunOrderStatisticsReport(CTheDocument &document)
{
    RunReportCommand(document, kReportOrdersPackage, 0, DMORIENT_PORTRAIT, CString(kStatisticsTitle),
                     [&document](const CString &folderField) -> std::unique_ptr<CReportGenerator> {
                         // The job kind decides both where the counts come from and whether the
                         // paper and online columns exist.
                         if (document.IsDatabaseJob())
                             return std::make_unique<CStatisticsOrders>(document, folderField);
                         return std::make_unique<CStatisticsPreOrders>(document, folderField);
                     });
}
