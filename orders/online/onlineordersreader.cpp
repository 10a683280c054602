/*
 * Reads a reply's customers and orders into the job. Customers are stored first, since an order's
 * delivery may borrow names from its customer. Each order then gets a fresh OrderReader, which
 * fills one COrder, reads the background table before the items that refer to it, fetches pictures
 * the job lacks and imports the order last. The caller is told a key only after that import, so
 * when an exception stops the reading halfway, the keys already told belong to imported orders.
 */
#include "orders/online/onlineordersreader.h"

#include "document/orders/orderhelpers.h"
#include "orders/online/onlinebackground.h"
#include "orders/online/onlineordersjob.h"
#include "orders/online/replynumbers.h"
#include "orders/online/replyxml.h"

#include <QStringList>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

namespace {

constexpr LONG kDefaultCopies = 1;
constexpr LONG kSourceOnline = 1;
constexpr LONG kDestinationPreOrder = 1;
constexpr LONG kTargetNone = -1;
constexpr LONG kTargetSubject = 0;
constexpr LONG kTargetFolder = 1;
constexpr LONG kTargetFamily = 4;

// A missing attribute gives `absent`; one that is there, even with an empty value, goes to
// ReadReplyInteger.
LONG integerOr(const ReplyNode &node, const char *name, LONG absent)
{
    const char *value = AttributeValue(&node, name);
    return value ? ReadReplyInteger(value) : absent;
}

// A missing attribute reaches ReadReplyNumber as null, where integerOr deals with it itself.
double numberOf(const ReplyNode &node, const char *name)
{
    return ReadReplyNumber(AttributeValue(&node, name));
}

// The "line" children joined with "\n" (a line without text adds nothing), and the other parts of
// an address, a later child of a name replacing an earlier one.
struct Address {
    CString lines;
    CString city;
    CString state;
    CString postal;
    CString country;
    CString countryCode;
};

Address readAddress(const ReplyNode &address)
{
    Address result;
    QStringList lines;
    // Pairs element names with the fields they fill. "line" is not among them because it may
    // repeat and is gathered in a list first.
    const std::pair<const char *, CString Address::*> parts[] = {{"city", &Address::city},
                                                                 {"state", &Address::state},
                                                                 {"postal", &Address::postal},
                                                                 {"country", &Address::country},
                                                                 {"countrycode", &Address::countryCode}};
    for (const ReplyNode *child = address.first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (IsElementNamed(*child, "line")) {
            const CString line = ElementText(child);
            // Leaving out empty lines keeps blank rows from the join: the lines "A", "" and "B"
            // become "A\nB".
            if (!line.IsEmpty())
                lines.append(line.qstring());
            continue;
        }
        for (const auto &[name, field] : parts)
            if (IsElementNamed(*child, name))
                result.*field = ElementText(child);
    }
    result.lines = CString(lines.join(QLatin1Char('\n')));
    return result;
}

// Some character after the first is not white space.
bool isPhoneNumber(const CString &phone)
{
    const QString &text = phone.qstring();
    // The start is held back to the end of the text, so empty text and a single character both
    // answer false: "5" does not count as a number, "55" does.
    return std::any_of(text.begin() + std::min(1, int(text.size())), text.end(), [](QChar c) { return !c.isSpace(); });
}

CCustomer readCustomer(const ReplyNode &node)
{
    CCustomer customer;
    customer.CustomerKey = AttributeText(&node, "key");
    customer.Username = AttributeText(&node, "username");
    // These two are held apart until all children are read, because they replace the plain phone
    // and the elements may come in any order.
    CString mobilePhone;
    CString contactPhone;
    const std::pair<const char *, CString *> texts[] = {
        {"lastname", &customer.Lastname}, {"firstname", &customer.Firstname}, {"email", &customer.Email},
        {"contactphone", &contactPhone},  {"mobilephone", &mobilePhone},      {"phone", &customer.Phone}};
    for (const ReplyNode *child = node.first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        for (const auto &[name, field] : texts)
            if (IsElementNamed(*child, name))
                *field = ElementText(child);
        if (IsElementNamed(*child, "address")) {
            // A second address element replaces the first as a whole: parts it lacks become empty
            // instead of keeping the earlier values.
            const Address address = readAddress(*child);
            customer.Address = address.lines;
            customer.City = address.city;
            customer.State = address.state;
            customer.Postal = address.postal;
            customer.Country = address.country;
            customer.CountryCode = address.countryCode;
        }
    }
    // One non-empty text here is enough to replace the plain phone. Mobile "123" and contact "456"
    // give "123/456"; a mobile of "-" with no contact phone fails isPhoneNumber and leaves the
    // phone empty.
    if (!mobilePhone.IsEmpty() || !contactPhone.IsEmpty()) {
        QStringList phones;
        for (const CString &phone : {mobilePhone, contactPhone})
            if (isPhoneNumber(phone))
                phones.append(phone.qstring());
        customer.Phone = CString(phones.join(QLatin1Char('/')));
    }
    return customer;
}

// The reply never carries a customer's notes or password: a known customer keeps its own.
void storeCustomer(OnlineOrdersJob &job, CCustomer customer)
{
    // The key decides whether a customer is known. The new id is not needed here, since orders
    // refer to their customer by key.
    if (!job.CustomerKeyExists(customer.CustomerKey)) {
        job.AddCustomer(customer);
        return;
    }
    const CString id = job.FindCustomerByKey(customer.CustomerKey);
    const CCustomer stored = job.GetCustomer(id);
    // UpdateCustomer is handed a whole record, so the id and the fields the reply lacks must be
    // filled in from the stored one first.
    customer.CustomerID = id;
    customer.Password = stored.Password;
    customer.Notes = stored.Notes;
    job.UpdateCustomer(id, customer);
}

// What an order's background table says of one key; code and source go to the job together with
// the picture.
struct BackgroundEntry {
    CString code;
    CString source;
    CString description;
};

// One order of the reply, read into a COrder and stored.
class OrderReader {
public:
    // The job and the fetch are held by reference and must outlive the reader.
    OrderReader(OnlineOrdersJob &job, const OnlineOrdersReader::BackgroundFetch &fetch, bool jobHasOffer)
        : m_job(job), m_fetch(fetch), m_jobHasOffer(jobHasOffer)
    {
    }

    // Answers the stored order's key.
    CString Store(const ReplyNode &node);

private:
    void readCharges(const ReplyNode *charges);
    void readPayment(const ReplyNode *payment);
    void readDelivery(const ReplyNode *delivery);
    void readBackgrounds(const ReplyNode *backgrounds);
    void readItem(const ReplyNode &node);
    COrderComponentImages readImages(const ReplyNode *images, const CString &offerKey);
    void handleBackground(const CString &key, const CString &offerKey);

    OnlineOrdersJob &m_job;
    const OnlineOrdersReader::BackgroundFetch &m_fetch;
    const bool m_jobHasOffer;
    // Filled step by step by the read methods and imported at the end of Store. An instance serves
    // one order only: a second call would add to the lists of the first.
    COrder m_order;
    // The order's background table by key; when a key comes twice, the first entry stays.
    std::map<CString, BackgroundEntry> m_table;
    // Keys already dealt with in this order, fetched or not, so a failing fetch is tried once per
    // order and not again for the next image.
    std::set<CString> m_handled;
    // The job's backgrounds as readBackgrounds found them, plus those added since. Without a
    // "backgrounds" element it stays empty, but then so does the table, and handleBackground
    // throws before it looks here.
    std::map<CString, CString> m_jobBackgrounds;
};

CString OrderReader::Store(const ReplyNode &node)
{
    m_order.SetKind(kSourceOnline, kDestinationPreOrder);
    // Needed before the items are read, since each item is initialised with its order's key.
    m_order.key = AttributeText(&node, "key");
    m_order.date = ReadReplyDate(AttributeValue(&node, "date"));
    // Needed before readDelivery, which looks the customer up by this key when the delivery gives
    // no names.
    m_order.customerKey = AttributeText(&node, "customer");
    m_order.language = AttributeText(&node, "language");
    readCharges(FirstChild(&node, "charges"));
    readPayment(FirstChild(&node, "payment"));
    readDelivery(FirstChild(&node, "delivery"));
    m_order.email = ChildText(&node, "email");
    m_order.notes = ChildText(&node, "notes");
    readBackgrounds(FirstChild(&node, "backgrounds"));
    ForEachChild(FirstChild(&node, "surcharges"), "surcharge", [this](const ReplyNode &surcharge) {
        m_order.surcharges.append({AttributeText(&surcharge, "code"), numberOf(surcharge, "amount")});
    });
    ForEachChild(FirstChild(&node, "taxes"), "tax", [this](const ReplyNode &tax) {
        m_order.taxes.append({AttributeText(&tax, "type"), numberOf(tax, "tax-rate"), numberOf(tax, "ex-tax-amount"),
                              numberOf(tax, "tax-amount")});
    });
    ForEachChild(&node, "item", [this](const ReplyNode &item) { readItem(item); });
    // An exception in a step before this leaves the job without the order, though backgrounds
    // already fetched for it have been added.
    m_job.ImportOrder(m_order);
    return m_order.key;
}

// Each "charge" names an amount with "type" and sets it with a following "value", attributes taken
// in document order: a value before any type is lost, a type without a value waits for the next
// charge.
void OrderReader::readCharges(const ReplyNode *charges)
{
    if (!charges)
        return;
    COrderCharges &amounts = m_order.charges;
    m_order.currency = AttributeText(charges, "currency");
    // The element's own attribute sets the discount first; a "charge" of type "discount" below
    // overwrites it.
    amounts.discount = numberOf(*charges, "discount");
    const std::pair<const char *, double COrderCharges::*> types[] = {{"products", &COrderCharges::productsCost},
                                                                      {"options", &COrderCharges::optionsCost},
                                                                      {"discount", &COrderCharges::discount},
                                                                      {"deductions", &COrderCharges::deductions},
                                                                      {"postage", &COrderCharges::postage},
                                                                      {"surcharge", &COrderCharges::surcharge},
                                                                      {"tax", &COrderCharges::tax},
                                                                      {"tax-included", &COrderCharges::taxIncluded},
                                                                      {"cc-surcharge", &COrderCharges::cardSurcharge}};
    // Kept outside the loop, so a type can wait across elements. A charge with value="5" before
    // type="tax" loses the 5 and leaves tax waiting; if the next charge has value="3" before
    // type="postage", tax becomes 3 and postage waits.
    double *target = nullptr;
    ForEachChild(charges, "charge", [&](const ReplyNode &charge) {
        for (const auto *attribute = charge.first_attribute(); attribute; attribute = attribute->next_attribute()) {
            const auto nameIs = [attribute](const char *name) {
                return SameName(attribute->name(), attribute->name_size(), name);
            };
            if (nameIs("type")) {
                // Types are compared with case, unlike an attribute's name, which goes through
                // SameName. An unknown type leaves an earlier target waiting.
                for (const auto &[type, amount] : types)
                    if (std::strcmp(attribute->value(), type) == 0)
                        target = &(amounts.*amount);
            } else if (nameIs("value") && target) {
                *target = ReadReplyNumber(attribute->value());
                // One type takes one value; a further value is ignored until another type is
                // named.
                target = nullptr;
            }
        }
    });
}

void OrderReader::readPayment(const ReplyNode *payment)
{
    if (!payment)
        return;
    // Limited before it is narrowed: 70000 becomes 32767, where a plain cast would keep 4464. A
    // missing attribute counts as 0.
    m_order.paid = SHORT(std::clamp<LONG>(integerOr(*payment, "paid", 0), std::numeric_limits<SHORT>::min(),
                                          std::numeric_limits<SHORT>::max()));
    m_order.paymentMethod = AttributeText(payment, "pmt-method");
    m_order.paymentReference = AttributeText(payment, "pmt-reference");
    m_order.cardType = AttributeText(payment, "pmt-cc-type");
    m_order.cardNumber = AttributeText(payment, "pmt-cc-number");
    m_order.paymentAmount = numberOf(*payment, "pmt-amount");
    m_order.paymentCurrency = AttributeText(payment, "pmt-currency");
    m_order.paymentFailureReason = AttributeText(payment, "pmt-failure-reason");
}

// A delivery with only an option code or an address takes its names from the order's customer.
void OrderReader::readDelivery(const ReplyNode *delivery)
{
    if (!delivery)
        return;
    // Presence counts here, not text: an empty "lastname" element still sets hasName and so keeps
    // the customer's names from being used.
    bool hasName = false;
    bool hasAddress = false;
    for (const ReplyNode *child = delivery->first_node(); child; child = child->next_sibling()) {
        if (child->type() != rapidxml::node_element)
            continue;
        if (IsElementNamed(*child, "lastname")) {
            m_order.lastName = ElementText(child);
            hasName = true;
        } else if (IsElementNamed(*child, "firstname")) {
            m_order.firstName = ElementText(child);
            hasName = true;
        } else if (IsElementNamed(*child, "deliveryoptioncode")) {
            m_order.deliveryOptionCode = ElementText(child);
            hasAddress = true;
        } else if (IsElementNamed(*child, "address")) {
            const Address address = readAddress(*child);
            m_order.address = address.lines;
            m_order.city = address.city;
            m_order.state = address.state;
            m_order.postalCode = address.postal;
            m_order.country = address.country;
            m_order.countryCode = address.countryCode;
            // An address element counts only when it has child elements of its own. The "or" keeps
            // an option code seen earlier from being undone by an empty address.
            hasAddress = hasAddress || HasChildElement(child);
        }
    }
    // With a name given there is nothing to borrow, and with neither an option code nor an address
    // there is no delivery to put a name to.
    if (hasName || !hasAddress)
        return;
    // An order whose customer the job does not know keeps empty names rather than failing the download.
    const CString customerId = m_job.FindCustomerByKey(m_order.customerKey);
    if (customerId.IsEmpty())
        return;
    const CCustomer customer = m_job.GetCustomer(customerId);
    m_order.lastName = customer.Lastname;
    m_order.firstName = customer.Firstname;
}

void OrderReader::readBackgrounds(const ReplyNode *backgrounds)
{
    if (!backgrounds)
        return;
    ForEachChild(backgrounds, "background", [this](const ReplyNode &background) {
        m_table.emplace(AttributeText(&background, "key"),
                        BackgroundEntry{AttributeText(&background, "code"), AttributeText(&background, "source"),
                                        AttributeText(&background, "description")});
    });
    m_jobBackgrounds = m_job.GetBackgrounds();
}

// Finds out first whom the item is for, from its "identify" elements and its shoot attributes,
// then builds the item and its components. Both ways of naming the target may be present, and the
// item then carries both.
void OrderReader::readItem(const ReplyNode &node)
{
    COrderItemContact contact;
    std::unique_ptr<COrderItemIdentifiyObject> identification;
    // The contact and the identification outlive the loop: a later "identify" replaces a part
    // given by an earlier one, so the precedence of folder, family and subject holds within one
    // element only.
    ForEachChild(&node, "identify", [&](const ReplyNode &identify) {
        if (const ReplyNode *part = FirstChild(&identify, "contact"))
            contact = {ChildText(part, "name"), ChildText(part, "phone"), ChildText(part, "email"),
                       ChildText(part, "notes")};
        // A folder wins over a family, a family over a subject.
        if (const ReplyNode *part = FirstChild(&identify, "subject"))
            identification = std::make_unique<COrderItemIdentifiySubject>(
                ChildText(part, "lastname"), ChildText(part, "firstname"), ChildText(part, "id"),
                ChildText(part, "folder"), ChildText(part, "extra"));
        // A plain "if" and not an "else": a family found here takes the place of the subject just
        // made, whose object is freed by the assignment.
        if (const ReplyNode *part = FirstChild(&identify, "family"))
            identification = std::make_unique<COrderItemIdentifiyFamily>(
                ChildText(part, "name"), ChildText(part, "members"), ChildText(part, "id"), ChildText(part, "folder"),
                ChildText(part, "extra"));
        if (const ReplyNode *part = FirstChild(&identify, "folder"))
            identification = std::make_unique<COrderItemIdentifiyFolder>(
                ChildText(part, "name"), ChildText(part, "id"), ChildText(part, "folder"), ChildText(part, "extra"));
    });

    LONG targetType = kTargetNone;
    CString targetKey;
    // Tried in this order, and the first attribute with text wins: an item with both
    // "shoot-family" and "shoot-folder" is aimed at the family, while among the "identify" parts
    // the folder would win.
    const std::pair<const char *, LONG> targets[] = {
        {"shoot-subject", kTargetSubject}, {"shoot-family", kTargetFamily}, {"shoot-folder", kTargetFolder}};
    for (const auto &[name, type] : targets) {
        // Assigned even when empty, so that a search without a match ends with an empty key beside
        // kTargetNone.
        targetKey = AttributeText(&node, name);
        if (!targetKey.IsEmpty()) {
            targetType = type;
            break;
        }
    }
    // An item that names no target in either way is left out of the order. This has to come before
    // readImages, which may fetch pictures over the network.
    if (targetType == kTargetNone && !identification)
        return;

    const CString offerKey = AttributeText(&node, "offer");
    // The item's own images serve the "products" below; a "component" brings images of its own.
    const COrderComponentImages images = readImages(FirstChild(&node, "images"), offerKey);
    const CString packageKey = AttributeText(&node, "package");
    CString packageCode = AttributeText(&node, "package-code");
    CString packageName = AttributeText(&node, "package-name");
    // With an offer in the job, its code and name replace those of the reply, whatever the lookups
    // answer.
    if (m_jobHasOffer) {
        packageCode = m_job.GetOfferPackageCode(packageKey);
        packageName = m_job.GetOfferPackageName(packageKey);
    }
    COrderItem item;
    // An item without "copies" counts as one copy.
    item.Init(AttributeText(&node, "key"), m_order.key, targetType, targetKey, offerKey, packageKey, packageCode,
              packageName, AttributeText(&node, "package-qualifier"), AttributeText(&node, "package-options"),
              integerOr(node, "copies", kDefaultCopies));
    item.cost = numberOf(node, "cost");
    SetOrderItemTexts(item, contact.name, contact.phone, contact.email, contact.notes);
    if (identification)
        SetOrderItemIdentifyObject(item, *identification);

    // Components and products both end up in item.components, components first; the caller of this
    // lambda chooses which images a part gets.
    const auto component = [&](const ReplyNode &part, const COrderComponentImages &partImages) {
        item.components.append(COrderComponent(
            AttributeText(&part, "product"), AttributeText(&part, "options"), AttributeText(&part, "template-code"),
            partImages, integerOr(part, "copies", kDefaultCopies), integerOr(part, "digital-dpi", 0)));
    };
    ForEachChild(FirstChild(&node, "components"), "component",
                 [&](const ReplyNode &part) { component(part, readImages(FirstChild(&part, "images"), offerKey)); });
    ForEachChild(FirstChild(&node, "products"), "product", [&](const ReplyNode &part) { component(part, images); });
    ForEachChild(FirstChild(&node, "texts"), "text", [&](const ReplyNode &text) {
        item.AddText(AttributeText(&text, "name"), AttributeText(&text, "value"));
    });
    m_order.items.append(item);
}

// Images are appended in document order; the sequence number, 0 when missing, is stored with them
// and not sorted by. Reading images can also change the job, as handleBackground may add a picture
// to it.
COrderComponentImages OrderReader::readImages(const ReplyNode *images, const CString &offerKey)
{
    COrderComponentImages result;
    ForEachChild(images, "image", [&](const ReplyNode &image) {
        COrderComponentImage entry{integerOr(image, "sequence", 0), AttributeText(&image, "image"),
                                   AttributeText(&image, "background")};
        // An image without a background must skip the lookup, which throws for a key the table
        // lacks.
        if (!entry.backgroundKey.IsEmpty())
            handleBackground(entry.backgroundKey, offerKey);
        // The image keeps its background key even when the fetch failed and the job has no such
        // picture.
        result.append(entry);
    });
    return result;
}

// Each key once per order: it must be in the order's table, and a key the job lacks is fetched and
// added. A fetch that fails leaves the job without it and the download goes on.
void OrderReader::handleBackground(const CString &key, const CString &offerKey)
{
    if (m_handled.count(key))
        return;
    const auto entry = m_table.find(key);
    // The exception leaves Store before ImportOrder, so this order is not stored, while the orders
    // before it already are.
    if (entry == m_table.end())
        throw std::runtime_error("Background [" + key.toUtf8() + "] missing from downloaded XML");
    // A background the job has is used as it is: the table's code and source are neither compared
    // with it nor written to it.
    if (!m_jobBackgrounds.count(key)) {
        QByteArray bytes;
        if (m_fetch(offerKey, key, bytes))
            m_jobBackgrounds[key] = m_job.AddBackgroundWithSource(key, entry->second.code, entry->second.source, bytes);
    }
    m_handled.insert(key);
}

} // namespace

OnlineOrdersReader::OnlineOrdersReader(OnlineOrdersJob &job, BackgroundFetch fetch)
    : m_job(job), m_fetch(std::move(fetch))
{
}

void OnlineOrdersReader::Read(const QByteArray &reply, const OrderStored &stored)
{
    // Owns the parsed tree that the node pointers below lead into, so it has to live until the
    // last order is stored.
    const ReplyDocument document(reply);
    const ReplyNode *root = FirstChild(&document.Root(), "vzforders");
    // A reply without this root is no error here: nothing is stored and `stored` is not called.
    if (!root)
        return;
    ForEachChild(FirstChild(root, "customers"), "customer",
                 [this](const ReplyNode &customer) { storeCustomer(m_job, readCustomer(customer)); });
    // Looked for after the customers, so a reply that brings only customers still stores them.
    const ReplyNode *orders = FirstChild(root, "orders");
    if (!orders)
        return;
    // Asked once, before the first order, so that the orders of one reply all treat their packages
    // alike.
    const bool jobHasOffer = m_job.HasOffer();
    ForEachChild(orders, "order",
                 [&](const ReplyNode &order) { stored(OrderReader(m_job, m_fetch, jobHasOffer).Store(order)); });
}

void ReadOnlineOrders(const QByteArray &reply, CTheDocument &document, const COnlineOrderRequest &request,
                      const OnlineOrdersReader::OrderStored &stored)
{
    // The job and the reader live for this call only, and Read finishes before it returns, so the
    // references to the document and the request stay valid throughout.
    DocumentOrdersJob job(document);
    // Binds the request into the fetch, so the reader needs only the two keys and can run with
    // another source of pictures.
    OnlineOrdersReader reader(job, [&request](const CString &offerKey, const CString &key, QByteArray &bytes) {
        return FetchOnlineBackground(request, offerKey, key, bytes);
    });
    reader.Read(reply, stored);
}
