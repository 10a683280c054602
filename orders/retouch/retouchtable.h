#pragma once
// What the retouch page keeps of the job's retouch requests: per order key the listed requests and
// the images the order's items use with their package codes, gathered from the document's retouch
// list; the marks of the strip images; and the row data of the page's grid.
#include "document/storagetypes.h"
#include "model/objectid.h"
#include "model/orders/retouchrequest.h"
#include "platform/text/cstring.h"

#include <map>
#include <memory>
#include <set>

namespace retouch {

// The target type of a request for one image.
constexpr DWORD kImageTarget = 6;

// The document's answer: pairs of job id and request, in the store's order.
using RetouchList = ::RetouchList;
// Requests by list key (see ListKey); image ids by IdLess.
using Requests = std::map<CString, CRetouchRequest, IdLess>;
using PackageCodes = std::set<CString>;
using ImagePackages = std::map<CString, PackageCodes, IdLess>;

// The page's data of one order. Copies share their data until one of them changes.
class OrderRetouchData {
public:
    OrderRetouchData();

    const Requests &GetRequests() const { return m_data->requests; }
    const ImagePackages &GetImagePackages() const { return m_data->imagePackages; }
    bool HasRequest(const CString &listKey) const { return m_data->requests.count(listKey) != 0; }

    // Lists the request under its list key; a later request with the same key replaces it.
    void SetRequest(const CRetouchRequest &request);
    void AddImagePackage(const CString &imageId, const CString &packageCode);

    // The same requests (by key and record) and the same images with the same codes.
    friend bool operator==(const OrderRetouchData &a, const OrderRetouchData &b);
    friend bool operator!=(const OrderRetouchData &a, const OrderRetouchData &b) { return !(a == b); }

private:
    struct Data {
        Requests requests;
        ImagePackages imagePackages;
    };
    Data &edit();

    std::shared_ptr<Data> m_data;
};

// Order key (case-sensitive; empty: the requests without an order) -> its data.
using OrderTable = std::map<CString, OrderRetouchData>;
// Image id -> marked. Entries are only added or changed.
using ImageMarks = std::map<CString, bool>;
// A strip cell's data: the image id, then a tab before each of its package codes.
constexpr char16_t kCellCodeSeparator = u'\t';

// The key a request is listed under: its retouch key; for a request without one (the job file store
// derives those from marked subjects) a key made from its target, which no store key (a decimal
// number) can equal.
CString ListKey(const CRetouchRequest &request);
// Whether the list key is a store's retouch key, one that may be locked and released.
bool IsStoreKey(const CString &listKey);
// Whether the request's target names no object.
bool IsUnresolved(const CObjectID &target);

// The requests of the list that the page shows, by order key, and the order keys that have a
// request with an unresolved target (taken or not). A request of an order is taken when its order
// key is allowed; one without an order when the orders filter is 0 (all) or 1 (paper).
struct GatheredRequests {
    OrderTable table;
    std::set<CString> unresolved;
};
GatheredRequests GatherRequests(const RetouchList &list, const std::set<CString> &allowedOrders, int ordersFilter);

// The row data of a grid row: the order key (in double quotes when it holds ":" or starts with a
// double quote), ":" and the list key, empty for the order's own row.
struct RowKey {
    CString orderKey;
    CString listKey;
    bool IsOrderRow() const { return listKey.IsEmpty(); }
};
CString MakeRowKey(const CString &orderKey, const CString &listKey);
RowKey SplitRowKey(const CString &rowData);

} // namespace retouch
