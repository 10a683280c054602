/*
 * Files a job's retouch requests by order and turns them into keys that grid rows can carry.
 * GatherRequests walks the list once and puts each accepted request through SetRequest, under the
 * key ListKey gives it. MakeRowKey joins that key to the order key as row data and SplitRowKey
 * takes the two apart again, so both must agree on the separator and quoting.
 */
#include "orders/retouch/retouchtable.h"

#include "foundation/text/texthelpers.h"

namespace retouch {

namespace {

constexpr char16_t kRowKeySeparator = u':';
// Begins the list keys made from a target; store keys are decimal numbers.
constexpr char16_t kTargetKeyMark = u'~';
constexpr int kAllOrders = 0;
constexpr int kPaperOrders = 1;

} // namespace

OrderRetouchData::OrderRetouchData() : m_data(std::make_shared<Data>()) {}

OrderRetouchData::Data &OrderRetouchData::edit()
{
    // Data shared with another copy is cloned before the change, so that copy keeps its contents.
    // Every change must therefore go through edit().
    if (m_data.use_count() > 1)
        m_data = std::make_shared<Data>(*m_data);
    return *m_data;
}

void OrderRetouchData::SetRequest(const CRetouchRequest &request)
{
    edit().requests[ListKey(request)] = request;
}

void OrderRetouchData::AddImagePackage(const CString &imageId, const CString &packageCode)
{
    edit().imagePackages[imageId].insert(packageCode);
}

bool operator==(const OrderRetouchData &a, const OrderRetouchData &b)
{
    if (a.m_data == b.m_data)
        return true;
    const auto sameKeys = [](const auto &x, const auto &y) { return x.first == y.first && x.second == y.second; };
    const Requests &ra = a.GetRequests(), &rb = b.GetRequests();
    const ImagePackages &ia = a.GetImagePackages(), &ib = b.GetImagePackages();
    // The sizes are compared first because std::equal takes its length from the first range and
    // would run past a shorter second one.
    return ra.size() == rb.size() && std::equal(ra.begin(), ra.end(), rb.begin(), sameKeys) && ia.size() == ib.size() &&
           std::equal(ia.begin(), ia.end(), ib.begin(), sameKeys);
}

CString ListKey(const CRetouchRequest &request)
{
    if (!request.key.IsEmpty())
        return request.key;
    // A target of type 6 with id 42 gives "~6:42".
    return CString(kTargetKeyMark) + CString(QString::number(request.target.type)) + CString(kRowKeySeparator) +
           request.target.id;
}

bool IsStoreKey(const CString &listKey)
{
    return !listKey.IsEmpty() && listKey[0] != kTargetKeyMark;
}

bool IsUnresolved(const CObjectID &target)
{
    return target.type == 0 || target.id.IsEmpty();
}

GatheredRequests GatherRequests(const RetouchList &list, const std::set<CString> &allowedOrders, int ordersFilter)
{
    GatheredRequests gathered;
    const bool withoutOrder = ordersFilter == kAllOrders || ordersFilter == kPaperOrders;
    for (const auto &entry : list) {
        const CRetouchRequest &request = entry.second;
        const CString &orderKey = request.orderKey;
        if (orderKey.IsEmpty() ? withoutOrder : allowedOrders.count(orderKey) != 0)
            gathered.table[orderKey].SetRequest(request);
        // Noted even for requests the filter turned away, since one unresolved target affects its
        // whole order.
        if (IsUnresolved(request.target))
            gathered.unresolved.insert(orderKey);
    }
    return gathered;
}

CString MakeRowKey(const CString &orderKey, const CString &listKey)
{
    // The list key goes last and unquoted: it may contain the separator itself, as in "A1:~6:42",
    // and the split takes everything after the first field.
    return QuoteDelimitedField(orderKey, kRowKeySeparator) + CString(kRowKeySeparator) + listKey;
}

RowKey SplitRowKey(const CString &rowData)
{
    RowKey key;
    CString rest = rowData;
    key.orderKey = NextCsvField(rest, kRowKeySeparator);
    key.listKey = rest;
    return key;
}

} // namespace retouch
