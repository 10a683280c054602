/*
 * Turns customers, orders and background codes into one nested QJsonObject that a test can compare
 * or print. DumpDocumentOrders collects the values from a document and passes them to
 * DumpCustomersAndOrders, which can also be called directly with lists that came from elsewhere.
 * From there each order goes through orderOf, its items through itemOf and their identification
 * through identificationOf. The helpers only read their arguments and share no state. Enum-like
 * and count fields are cast to int, and amounts stay numbers, so nothing is formatted for a
 * locale.
 */
#include "tests/orders/orderdump.h"

#include "document/document.h"

#include <QJsonArray>

namespace {

// The explicit QJsonValue return type lets the braced initialiser lists below mix strings, numbers
// and nested objects. An empty text is still a JSON string, which keeps it distinct from the null
// that identificationOf returns.
QJsonValue text(const CString &value)
{
    return value.qstring();
}

// CustomerKey is left out of the object because DumpCustomersAndOrders uses it as the name under
// which this object is stored.
QJsonObject customerOf(const CCustomer &c)
{
    return {{"username", text(c.Username)},   {"lastname", text(c.Lastname)},
            {"firstname", text(c.Firstname)}, {"password", text(c.Password)},
            {"address", text(c.Address)},     {"city", text(c.City)},
            {"state", text(c.State)},         {"postal", text(c.Postal)},
            {"country", text(c.Country)},     {"countrycode", text(c.CountryCode)},
            {"email", text(c.Email)},         {"phone", text(c.Phone)},
            {"notes", text(c.Notes)}};
}

// Returns JSON null when the item has no identification. Otherwise "type" is always present and
// the dynamic type of the object decides which other entries follow. A class that matches none of
// the three casts yields an object with "type" alone, so a newly added class needs its own branch
// here before its fields show up in a comparison.
QJsonValue identificationOf(const COrderItem &item)
{
    const COrderItemIdentifiyObject *object = item.identification.get();
    if (!object)
        return QJsonValue::Null;
    QJsonObject out{{"type", int(object->GetType())}};
    if (const auto *s = dynamic_cast<const COrderItemIdentifiySubject *>(object)) {
        out["lastname"] = text(s->lastName);
        out["firstname"] = text(s->firstName);
        out["id"] = text(s->id);
        out["folder"] = text(s->folder);
        out["extra"] = text(s->extra);
    } else if (const auto *f = dynamic_cast<const COrderItemIdentifiyFamily *>(object)) {
        // A family has one name and a single members text instead of a first and last name. The
        // fixture family "Brown" with members "Tom, Sue" gives those two strings unchanged; the
        // members are not split into an array.
        out["name"] = text(f->name);
        out["members"] = text(f->members);
        out["id"] = text(f->id);
        out["folder"] = text(f->folder);
        out["extra"] = text(f->extra);
    } else if (const auto *d = dynamic_cast<const COrderItemIdentifiyFolder *>(object)) {
        out["name"] = text(d->name);
        out["id"] = text(d->id);
        out["folder"] = text(d->folder);
        out["extra"] = text(d->extra);
    }
    return out;
}

QJsonObject itemOf(const COrderItem &item)
{
    QJsonArray components;
    for (const COrderComponent &c : item.components) {
        // Each image becomes a positional triple, so an image with sequence 0, key "K" and
        // background "BG1" is written as [0, "K", "BG1"]. Components and images are arrays, which
        // means that their order counts in a comparison.
        QJsonArray images;
        for (const COrderComponentImage &i : c.images)
            images.append(QJsonArray{int(i.sequence), text(i.imageKey), text(i.backgroundKey)});
        components.append(QJsonObject{{"product", text(c.productKey)},
                                      {"options", text(c.productOptions)},
                                      {"template", text(c.templateCode)},
                                      {"copies", int(c.copies)},
                                      {"dpi", int(c.digitalDpi)},
                                      {"images", images}});
    }
    // A JSON object is keyed by name, so the sequence of the texts is not recorded, and a name
    // that occurred twice would keep its last value. The texts Name=Ann and Class=4B compare equal
    // whichever was added first.
    QJsonObject texts;
    for (const auto &[name, value] : item.texts)
        texts[name.qstring()] = text(value);
    return {{"key", text(item.key)},
            {"order", text(item.orderKey)},
            {"targetType", int(item.targetType)},
            {"targetKey", text(item.targetKey)},
            {"offer", text(item.offerKey)},
            {"package", text(item.packageKey)},
            {"packageCode", text(item.packageCode)},
            {"packageName", text(item.packageName)},
            {"qualifier", text(item.packageQualifier)},
            {"options", text(item.packageOptions)},
            {"copies", int(item.copies)},
            {"cost", item.cost},
            {"contact", QJsonObject{{"name", text(item.contact.name)},
                                    {"phone", text(item.contact.phone)},
                                    {"email", text(item.contact.email)},
                                    {"notes", text(item.contact.notes)}}},
            {"identify", identificationOf(item)},
            {"components", components},
            {"texts", texts}};
}

// The order's own key is not part of the result; the caller files the object under it. Surcharges
// are written as [name, amount] and taxes as [name, rate, amount without tax, tax amount], so
// changing the position of a value changes the format just as renaming an entry would.
QJsonObject orderOf(const COrder &o)
{
    const COrderCharges &c = o.charges;
    QJsonArray surcharges, taxes, items;
    for (const COrderSurcharge &s : o.surcharges)
        surcharges.append(QJsonArray{text(s.name), s.amount});
    for (const COrderTax &t : o.taxes)
        taxes.append(QJsonArray{text(t.name), t.rate, t.amountWithoutTax, t.taxAmount});
    for (const COrderItem &item : o.items)
        items.append(itemOf(item));
    return {{"kind", int(o.kind)},
            {"date", o.date},
            {"customer", text(o.customerKey)},
            {"language", text(o.language)},
            {"currency", text(o.currency)},
            {"charges", QJsonObject{{"products", c.productsCost},
                                    {"options", c.optionsCost},
                                    {"discount", c.discount},
                                    {"deductions", c.deductions},
                                    {"postage", c.postage},
                                    {"surcharge", c.surcharge},
                                    {"tax", c.tax},
                                    {"taxincluded", c.taxIncluded},
                                    {"ccsurcharge", c.cardSurcharge}}},
            {"payment", QJsonObject{{"paid", int(o.paid)},
                                    {"method", text(o.paymentMethod)},
                                    {"reference", text(o.paymentReference)},
                                    {"cardType", text(o.cardType)},
                                    {"cardNumber", text(o.cardNumber)},
                                    {"amount", o.paymentAmount},
                                    {"currency", text(o.paymentCurrency)},
                                    {"failure", text(o.paymentFailureReason)}}},
            {"delivery", QJsonObject{{"lastname", text(o.lastName)},
                                     {"firstname", text(o.firstName)},
                                     {"option", text(o.deliveryOptionCode)},
                                     {"address", text(o.address)},
                                     {"city", text(o.city)},
                                     {"state", text(o.state)},
                                     {"postal", text(o.postalCode)},
                                     {"country", text(o.country)},
                                     {"countrycode", text(o.countryCode)}}},
            {"email", text(o.email)},
            {"notes", text(o.notes)},
            {"surcharges", surcharges},
            {"taxes", taxes},
            {"items", items}};
}

} // namespace

QJsonObject DumpCustomersAndOrders(const QList<CCustomer> &customers, const QList<COrder> &orders,
                                   const std::map<CString, CString> &backgroundCodes)
{
    QJsonObject customersOut, ordersOut, backgroundsOut;
    // QJsonObject does not keep insertion order and holds a name once. This array therefore
    // records the sequence of the orders, repeats included: keys B, A, B give three entries here
    // but two under "orders". In the same way "customer_count" is taken from the list, so two
    // customers with one key count as 2 although the later one replaces the earlier in the object.
    QJsonArray keys;
    for (const CCustomer &c : customers)
        customersOut[c.CustomerKey.qstring()] = customerOf(c);
    for (const COrder &o : orders) {
        keys.append(text(o.key));
        ordersOut[o.key.qstring()] = orderOf(o);
    }
    for (const auto &[key, code] : backgroundCodes)
        backgroundsOut[key.qstring()] = text(code);
    return {{"customers", customersOut},
            {"customer_count", int(customers.size())},
            {"orders", ordersOut},
            {"order_keys", keys},
            {"backgrounds", backgroundsOut}};
}

QJsonObject DumpDocumentOrders(CTheDocument &document, bool keptFieldsOnly)
{
    QList<CCustomer> customers;
    // The ids serve only to look the customers up; in the JSON they are filed under CustomerKey.
    for (const CString &id : document.GetImplementation()->GetCustomers())
        customers.append(document.GetCustomer(id));
    QList<COrder> orders;
    for (const CString &key : document.GetOrderKeys()) {
        // A local order is edited here, before it joins the list. The "email" and "offer" entries
        // still appear in the JSON, holding the text of a default CString, so both kinds of dump
        // have the same set of names.
        COrder order = document.GetOrder(key);
        if (keptFieldsOnly) {
            order.email = CString();
            for (COrderItem &item : order.items)
                item.offerKey = CString();
        }
        orders.append(order);
    }
    std::map<CString, CString> codes;
    // The document pairs a background's key with an id, and the code has to be fetched by that id.
    // The result maps key to code, and the id itself is not dumped.
    for (const auto &[key, id] : document.GetBackgrounds())
        codes[key] = document.GetBackgroundCode(id);
    return DumpCustomersAndOrders(customers, orders, codes);
}
