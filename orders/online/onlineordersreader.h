#pragma once
// Stores the reply of the online orders download in the job: first every customer of the reply, then
// each order with its items in document order, fetching the backgrounds its images use that the job
// lacks. Nothing is registered at start-up: the download command makes one reader per reply.
#include "orders/online/onlineorderrequest.h"
#include "platform/text/cstring.h"

#include <QByteArray>

#include <functional>

class CTheDocument;
class OnlineOrdersJob;

class OnlineOrdersReader {
public:
    // Fetches one background of an offer: true with the picture's bytes (FetchOnlineBackground).
    using BackgroundFetch =
        std::function<bool(const CString &offerKey, const CString &backgroundKey, QByteArray &bytes)>;
    // Told each order key right after the order is stored.
    using OrderStored = std::function<void(const CString &orderKey)>;

    OnlineOrdersReader(OnlineOrdersJob &job, BackgroundFetch fetch);

    // Reads `reply` (see ReplyDocument). A reply without a "vzforders" root stores nothing.
    // Customers are stored before any order: a customer whose key the job knows is replaced field by
    // field except its notes and password, which the reply never carries; others are added. An order
    // stored again under its key replaces the earlier one (the job store's ImportOrder). Raises
    // rapidxml::parse_error for a malformed reply (nothing stored), std::runtime_error "Background
    // [key] missing from downloaded XML" for an image whose background the order's table lacks, and
    // whatever the job raises; what was stored before a failure stays.
    void Read(const QByteArray &reply, const OrderStored &stored);

private:
    OnlineOrdersJob &m_job;
    BackgroundFetch m_fetch;
};

// Reads `reply` into the document's job, fetching backgrounds through `request`.
void ReadOnlineOrders(const QByteArray &reply, CTheDocument &document, const COnlineOrderRequest &request,
                      const OnlineOrdersReader::OrderStored &stored);
