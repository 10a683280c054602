/*
 * Turns orders into JSON and back, and runs Python scripts on given bytes, so that a test can set
 * the C++ view of a record beside the scripts' view of it. OrderToJson and OrderFromJson walk the
 * same two member tables and hand each item to the item converters, which in turn hand the
 * identification to its own pair. The JSON names must match on both sides, because a name that is
 * not found reads as empty or zero instead of failing. Members that have no JSON name, such as an
 * order's email, owner and customer or an item's offerKey, do not survive the trip.
 */
#pragma once
// Helpers shared by the order tests: orders to and from the JSON form of the independent Python
// reader and writer (order_records.py), and running that script.
#include "model/orders/orders.h"
#include "tests/foundation/python.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// TEST_SOURCE_DIR must be defined by the build as a string literal, since it is joined to the rest
// of the path at compile time.
inline QString OrderRecordsScript()
{
    return QStringLiteral(TEST_SOURCE_DIR "/orders/order_records.py");
}

inline QString PreOrderRecordsScript()
{
    return QStringLiteral(TEST_SOURCE_DIR "/orders/preorder_records.py");
}

// Runs a script of this folder with the arguments (plain words).
inline QByteArray RunOrderScript(const QString &script, const QStringList &arguments, const QByteArray &input)
{
    // The script's path comes first because Python programs expect it in sys.argv[0]. With script
    // s.py and arguments read and x the list becomes 's.py', 'read', 'x'. Nothing is escaped, so
    // no argument may hold a quote or a backslash.
    QString argv = "'" + script + "'";
    for (const QString &argument : arguments)
        argv += ", '" + argument + "'";
    // The run name __main__ makes the script's main block run as it does from a command line. The
    // arg() call with two strings fills both places in one pass, so a "%2" inside an argument
    // stays as it is.
    return RunPython(QStringLiteral("import runpy, sys\nsys.argv = [%1]\nrunpy.run_path('%2', run_name='__main__')")
                         .arg(argv, script),
                     input);
}

inline QJsonValue ToJson(const CString &text)
{
    return text.qstring();
}
// A value that is missing or is not a string becomes an empty text, because toString() then
// returns an empty QString.
inline CString TextOf(const QJsonValue &value)
{
    return value.toString();
}

// The object's class decides which texts are written, and a text is known only by its position:
// four for a folder, five for a subject or a family. IdentificationFromJson relies on the same
// positions, so both must change together. An object of none of these classes gives its type and
// an empty array.
inline QJsonObject IdentificationToJson(const COrderItemIdentifiyObject &object)
{
    QJsonArray fields;
    if (const auto *f = dynamic_cast<const COrderItemIdentifiyFolder *>(&object))
        fields = {ToJson(f->name), ToJson(f->id), ToJson(f->folder), ToJson(f->extra)};
    else if (const auto *s = dynamic_cast<const COrderItemIdentifiySubject *>(&object))
        fields = {ToJson(s->lastName), ToJson(s->firstName), ToJson(s->id), ToJson(s->folder), ToJson(s->extra)};
    else if (const auto *m = dynamic_cast<const COrderItemIdentifiyFamily *>(&object))
        fields = {ToJson(m->name), ToJson(m->members), ToJson(m->id), ToJson(m->folder), ToJson(m->extra)};
    return {{"type", int(object.GetType())}, {"fields", fields}};
}

// Makes a new object on each call. Item equality tells two identification objects apart even when
// their texts are equal, so an item read back here does not equal its source by == once it has an
// identification; comparing the JSON forms avoids that.
inline OrderItemIdentification IdentificationFromJson(const QJsonObject &json)
{
    // Reading past the end of a const QJsonArray gives an undefined value, so a short array leaves
    // the last texts empty.
    const QJsonArray f = json["fields"].toArray();
    switch (json["type"].toInt()) {
    case 1:
        return std::make_shared<COrderItemIdentifiyFolder>(TextOf(f[0]), TextOf(f[1]), TextOf(f[2]), TextOf(f[3]));
    case 2:
        return std::make_shared<COrderItemIdentifiySubject>(TextOf(f[0]), TextOf(f[1]), TextOf(f[2]), TextOf(f[3]),
                                                            TextOf(f[4]));
    case 4:
        return std::make_shared<COrderItemIdentifiyFamily>(TextOf(f[0]), TextOf(f[1]), TextOf(f[2]), TextOf(f[3]),
                                                           TextOf(f[4]));
    // A missing "type" reads as 0 and also ends here, which leaves the item with an empty pointer.
    default:
        return {};
    }
}

// The stored fields of an item; a contact with all four fields empty is null.
inline QJsonObject ItemToJson(const COrderItem &item)
{
    QJsonArray components;
    for (const COrderComponent &c : item.components) {
        QJsonArray images;
        for (const COrderComponentImage &image : c.images)
            images.append(QJsonObject{{"sequence", int(image.sequence)},
                                      {"imageKey", ToJson(image.imageKey)},
                                      {"backgroundKey", ToJson(image.backgroundKey)}});
        // The component's productCode has no JSON name and is therefore not restored by
        // ItemFromJson.
        components.append(QJsonObject{{"productKey", ToJson(c.productKey)},
                                      {"productOptions", ToJson(c.productOptions)},
                                      {"templateCode", ToJson(c.templateCode)},
                                      {"copies", int(c.copies)},
                                      {"digitalDpi", int(c.digitalDpi)},
                                      {"images", images}});
    }
    QJsonArray texts;
    // Pairs in an array keep the order of the map, which ignores case; a QJsonObject would sort
    // the names in its own way.
    for (const auto &[name, value] : item.texts)
        texts.append(QJsonArray{ToJson(name), ToJson(value)});
    const COrderItemContact &c = item.contact;
    // HasContact() does not count the notes, so a contact with nothing but notes needs the second
    // test to be written at all.
    const bool contact = item.contact.HasContact() || !c.notes.IsEmpty();
    return {{"preOrder", ToJson(item.preOrder)},
            {"key", ToJson(item.key)},
            {"targetType", int(item.targetType)},
            {"targetKey", ToJson(item.targetKey)},
            {"packageKey", ToJson(item.packageKey)},
            {"packageCode", ToJson(item.packageCode)},
            {"packageName", ToJson(item.packageName)},
            {"packageQualifier", ToJson(item.packageQualifier)},
            {"packageOptions", ToJson(item.packageOptions)},
            {"copies", int(item.copies)},
            {"cost", item.cost},
            {"components", components},
            {"texts", texts},
            {"identifyStatus", int(item.identifyStatus)},
            {"contact", contact ? QJsonValue(QJsonObject{{"name", ToJson(c.name)},
                                                         {"phone", ToJson(c.phone)},
                                                         {"email", ToJson(c.email)},
                                                         {"notes", ToJson(c.notes)}})
                                : QJsonValue()},
            {"identification", IdentificationToJson(item.GetIdentification())}};
}

// The order's key is not repeated in an item's JSON, so the caller has to pass it in.
inline COrderItem ItemFromJson(const QJsonObject &json, const CString &orderKey)
{
    COrderItem item;
    item.orderKey = orderKey;
    item.preOrder = TextOf(json["preOrder"]);
    item.key = TextOf(json["key"]);
    item.targetType = json["targetType"].toInt();
    item.targetKey = TextOf(json["targetKey"]);
    item.packageKey = TextOf(json["packageKey"]);
    item.packageCode = TextOf(json["packageCode"]);
    item.packageName = TextOf(json["packageName"]);
    item.packageQualifier = TextOf(json["packageQualifier"]);
    item.packageOptions = TextOf(json["packageOptions"]);
    item.copies = json["copies"].toInt();
    item.cost = json["cost"].toDouble();
    for (const QJsonValue &v : json["components"].toArray()) {
        const QJsonObject c = v.toObject();
        COrderComponentImages images;
        for (const QJsonValue &i : c["images"].toArray())
            images.append({i["sequence"].toInt(), TextOf(i["imageKey"]), TextOf(i["backgroundKey"])});
        item.components.append(COrderComponent(TextOf(c["productKey"]), TextOf(c["productOptions"]),
                                               TextOf(c["templateCode"]), images, c["copies"].toInt(),
                                               c["digitalDpi"].toInt()));
    }
    // AddText keeps the first value of a name in any case, so a later pair such as "CAPTION" after
    // "Caption" would be dropped.
    for (const QJsonValue &t : json["texts"].toArray())
        item.AddText(TextOf(t[0]), TextOf(t[1]));
    item.identifyStatus = json["identifyStatus"].toInt();
    // A null contact is no object, and the item then keeps the empty contact it was created with.
    if (json["contact"].isObject()) {
        const QJsonObject c = json["contact"].toObject();
        item.contact = {TextOf(c["name"]), TextOf(c["phone"]), TextOf(c["email"]), TextOf(c["notes"])};
    }
    item.identification = IdentificationFromJson(json["identification"].toObject());
    return item;
}

// The text fields of an order as the record stores them, in JSON names.
inline std::vector<std::pair<const char *, CString COrder::*>> OrderTexts()
{
    // Both directions loop over this table, so a text added here is written and read at once. The
    // scripts must know the name too.
    return {{"key", &COrder::key},
            {"customerKey", &COrder::customerKey},
            {"language", &COrder::language},
            {"currency", &COrder::currency},
            {"firstName", &COrder::firstName},
            {"lastName", &COrder::lastName},
            {"address", &COrder::address},
            {"city", &COrder::city},
            {"state", &COrder::state},
            {"postalCode", &COrder::postalCode},
            {"country", &COrder::country},
            {"countryCode", &COrder::countryCode},
            {"deliveryOptionCode", &COrder::deliveryOptionCode},
            {"notes", &COrder::notes},
            {"paymentMethod", &COrder::paymentMethod},
            {"paymentReference", &COrder::paymentReference},
            {"cardType", &COrder::cardType},
            {"cardNumber", &COrder::cardNumber},
            {"paymentCurrency", &COrder::paymentCurrency},
            {"paymentFailureReason", &COrder::paymentFailureReason},
            {"preOrderSet", &COrder::preOrderSet}};
}

// The charges in the same form as OrderTexts: one table of names and member pointers for writing
// and for reading.
inline std::vector<std::pair<const char *, double COrderCharges::*>> OrderCharges()
{
    return {{"productsCost", &COrderCharges::productsCost},
            {"optionsCost", &COrderCharges::optionsCost},
            {"discount", &COrderCharges::discount},
            {"deductions", &COrderCharges::deductions},
            {"postage", &COrderCharges::postage},
            {"surcharge", &COrderCharges::surcharge},
            {"tax", &COrderCharges::tax},
            {"taxIncluded", &COrderCharges::taxIncluded},
            {"cardSurcharge", &COrderCharges::cardSurcharge}};
}

// The numbers are set by hand here and read by hand in OrderFromJson, unlike the texts and charges
// that come from the tables. Kind and date are among them, which order equality leaves out, so
// comparing two JSON forms notices differences there that == does not.
inline QJsonObject OrderToJson(const COrder &order)
{
    QJsonObject json{{"kind", int(order.kind)},
                     {"date", order.date},
                     {"paid", order.paid},
                     {"paymentAmount", order.paymentAmount},
                     {"existence", order.existence}};
    for (const auto &[name, field] : OrderTexts())
        json[name] = ToJson(order.*field);
    for (const auto &[name, field] : OrderCharges())
        json[name] = order.charges.*field;
    QJsonArray surcharges, taxes, items;
    for (const COrderSurcharge &s : order.surcharges)
        surcharges.append(QJsonObject{{"name", ToJson(s.name)}, {"amount", s.amount}});
    for (const COrderTax &t : order.taxes)
        taxes.append(QJsonObject{{"name", ToJson(t.name)},
                                 {"rate", t.rate},
                                 {"amountWithoutTax", t.amountWithoutTax},
                                 {"taxAmount", t.taxAmount}});
    for (const COrderItem &item : order.items)
        items.append(ItemToJson(item));
    json["surcharges"] = surcharges;
    json["taxes"] = taxes;
    json["items"] = items;
    return json;
}

inline COrder OrderFromJson(const QJsonObject &json)
{
    // Names missing from the JSON are set to empty texts and zeros, which may differ from the
    // defaults of a new order: a missing "kind" gives 0, where a new order has -1.
    COrder order;
    order.kind = json["kind"].toInt();
    order.date = json["date"].toDouble();
    order.paid = SHORT(json["paid"].toInt());
    order.paymentAmount = json["paymentAmount"].toDouble();
    order.existence = SHORT(json["existence"].toInt());
    // The texts must be read before the items, because order.key is among them and is handed to
    // each item below.
    for (const auto &[name, field] : OrderTexts())
        order.*field = TextOf(json[name]);
    for (const auto &[name, field] : OrderCharges())
        order.charges.*field = json[name].toDouble();
    for (const QJsonValue &s : json["surcharges"].toArray())
        order.surcharges.append({TextOf(s["name"]), s["amount"].toDouble()});
    for (const QJsonValue &t : json["taxes"].toArray())
        order.taxes.append(
            {TextOf(t["name"]), t["rate"].toDouble(), t["amountWithoutTax"].toDouble(), t["taxAmount"].toDouble()});
    for (const QJsonValue &i : json["items"].toArray())
        order.items.append(ItemFromJson(i.toObject(), order.key));
    return order;
}

// The sample orders of orders_sample.json.
inline QJsonArray SampleOrders()
{
    QFile file(QStringLiteral(TEST_SOURCE_DIR "/orders/orders_sample.json"));
    // A failed open marks the test as failed but does not stop it. The array is then empty, so a
    // loop over the samples runs no times.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).array();
}
