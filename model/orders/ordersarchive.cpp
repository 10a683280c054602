// COrders, part 2: the orders record of the job file.
#include "model/orders/orders.h"

#include <algorithm>

namespace {

// The word that opens every sub-record (surcharge, tax, component, image, text, contact,
// identification).
constexpr WORD kSubSchema = 0x0100;

// The whole word must match, not just its high byte: 0x0101 fails as well.
void readSubSchema(Archive &ar)
{
    if (ar.ReadKnownSchema(kSubSchema >> 8, __FILE__, __LINE__) != kSubSchema)
        throw Archive::BadSchema(__FILE__, __LINE__);
}

// The signed 16-bit value keeps its sign when a caller widens it to LONG, so a target type or
// identify status of -1 survives the round trip.
SHORT readShort(Archive &ar)
{
    SHORT value = 0;
    ar.ReadWord(value);
    return value;
}

LONG readLong(Archive &ar)
{
    LONG value = 0;
    ar.ReadInt32(value);
    return value;
}

double readDouble(Archive &ar)
{
    double value = 0;
    ar.ReadQword(value);
    return value;
}

CString readString(Archive &ar)
{
    CString text;
    ar.ReadString(text);
    return text;
}

// Reads in the order of the braced list, which therefore is the file order and must match the list
// given to writeStrings.
void readStrings(Archive &ar, std::initializer_list<CString *> texts)
{
    for (CString *text : texts)
        ar.ReadString(*text);
}

void writeStrings(Archive &ar, std::initializer_list<const CString *> texts)
{
    for (const CString *text : texts)
        ar.WriteString(*text);
}

// The image lists of components (from version 7) and of items (before it) share one form.
COrderComponentImages readImages(Archive &ar)
{
    COrderComponentImages images;
    // A count of zero or less reads nothing; the other counted lists of this record follow the
    // same rule.
    for (LONG n = readLong(ar); n > 0; --n) {
        readSubSchema(ar);
        COrderComponentImage image;
        image.sequence = readLong(ar);
        readStrings(ar, {&image.imageKey, &image.backgroundKey});
        images.append(image);
    }
    return images;
}

void writeImages(Archive &ar, const COrderComponentImages &images)
{
    ar.WriteDword(LONG(images.size()));
    for (const COrderComponentImage &image : images) {
        ar.WriteSchema(kSubSchema);
        ar.WriteDword(image.sequence);
        writeStrings(ar, {&image.imageKey, &image.backgroundKey});
    }
}

// The type code decides how many strings follow: four for a folder, five for a subject or a
// family. For another code no strings are read and the item gets no identification, which is how
// the 0 written for "none" comes back.
OrderItemIdentification readIdentification(Archive &ar)
{
    readSubSchema(ar);
    // The data fields in the order of each class's constructor.
    CString f[5];
    switch (readShort(ar)) {
    case 1:
        readStrings(ar, {&f[0], &f[1], &f[2], &f[3]});
        return std::make_shared<COrderItemIdentifiyFolder>(f[0], f[1], f[2], f[3]);
    case 2:
        readStrings(ar, {&f[0], &f[1], &f[2], &f[3], &f[4]});
        return std::make_shared<COrderItemIdentifiySubject>(f[0], f[1], f[2], f[3], f[4]);
    case 4:
        readStrings(ar, {&f[0], &f[1], &f[2], &f[3], &f[4]});
        return std::make_shared<COrderItemIdentifiyFamily>(f[0], f[1], f[2], f[3], f[4]);
    default:
        return {};
    }
}

// The class chooses the type code, and the strings go out in constructor order, because
// readIdentification passes them on by position. An object of none of the three classes writes 0
// and no strings.
void writeIdentification(Archive &ar, const COrderItemIdentifiyObject &identification)
{
    ar.WriteSchema(kSubSchema);
    if (const auto *folder = dynamic_cast<const COrderItemIdentifiyFolder *>(&identification)) {
        ar.WriteWord(SHORT(1));
        writeStrings(ar, {&folder->name, &folder->id, &folder->folder, &folder->extra});
    } else if (const auto *subject = dynamic_cast<const COrderItemIdentifiySubject *>(&identification)) {
        ar.WriteWord(SHORT(2));
        writeStrings(ar, {&subject->lastName, &subject->firstName, &subject->id, &subject->folder, &subject->extra});
    } else if (const auto *family = dynamic_cast<const COrderItemIdentifiyFamily *>(&identification)) {
        ar.WriteWord(SHORT(4));
        writeStrings(ar, {&family->name, &family->members, &family->id, &family->folder, &family->extra});
    } else {
        ar.WriteWord(SHORT(0));
    }
}

// Reads the fields in exactly the sequence writeItem uses; nothing in the stream names a field, so
// a change to one needs the same change in the other. The order key is not stored with the item
// and comes from the enclosing order.
COrderItem readItem(Archive &ar, int version, const CString &orderKey)
{
    COrderItem item;
    item.orderKey = orderKey;
    ReadId(ar, item.preOrder);
    ar.ReadString(item.key);
    item.targetType = readShort(ar);
    readStrings(ar, {&item.targetKey, &item.packageKey, &item.packageCode, &item.packageName, &item.packageQualifier,
                     &item.packageOptions});
    item.copies = readLong(ar);
    item.cost = readDouble(ar);
    for (LONG n = readLong(ar); n > 0; --n) {
        readSubSchema(ar);
        COrderComponent component;
        readStrings(ar, {&component.productKey, &component.productOptions, &component.templateCode});
        component.copies = readLong(ar);
        component.digitalDpi = readLong(ar);
        if (version >= 7)
            component.images = readImages(ar);
        item.components.append(component);
    }
    // This must follow the component loop, since SetImages reaches only components already in the
    // item. The list is read even for an item without components, to keep the stream in step.
    if (version < 7)
        item.SetImages(readImages(ar));
    for (LONG n = readLong(ar); n > 0; --n) {
        readSubSchema(ar);
        // The name is read in its own statement because C++ does not fix the order in which
        // function arguments are evaluated; two reads in one call could swap name and value.
        const CString name = readString(ar);
        item.AddText(name, readString(ar));
    }
    item.identifyStatus = readShort(ar);
    // A flag word tells whether a contact record follows; without one the contact stays empty.
    if (readShort(ar) != 0) {
        readSubSchema(ar);
        readStrings(ar, {&item.contact.name, &item.contact.phone, &item.contact.email, &item.contact.notes});
    }
    item.identification = readIdentification(ar);
    return item;
}

// Counterpart of readItem. Target type and identify status are LONG in memory but go out as 16
// bits, so their values must fit a SHORT.
void writeItem(Archive &ar, int version, const COrderItem &item)
{
    WriteId(ar, item.preOrder);
    ar.WriteString(item.key);
    ar.WriteWord(SHORT(item.targetType));
    writeStrings(ar, {&item.targetKey, &item.packageKey, &item.packageCode, &item.packageName, &item.packageQualifier,
                      &item.packageOptions});
    ar.WriteDword(item.copies);
    ar.WriteQword(item.cost);
    ar.WriteDword(LONG(item.components.size()));
    for (const COrderComponent &component : item.components) {
        ar.WriteSchema(kSubSchema);
        writeStrings(ar, {&component.productKey, &component.productOptions, &component.templateCode});
        ar.WriteDword(component.copies);
        ar.WriteDword(component.digitalDpi);
        if (version >= 7)
            writeImages(ar, component.images);
    }
    // One list is enough here: OrdersVersion answers at least 7 as soon as one item's components
    // differ in their images, so below 7 GetImages stands for every component.
    if (version < 7)
        writeImages(ar, item.GetImages());
    ar.WriteDword(LONG(item.texts.size()));
    for (const auto &[name, value] : item.texts) {
        ar.WriteSchema(kSubSchema);
        writeStrings(ar, {&name, &value});
    }
    ar.WriteWord(SHORT(item.identifyStatus));
    // A contact with notes alone counts as none, so its notes are not written.
    const bool contact = item.contact.HasContact();
    ar.WriteWord(SHORT(contact ? 1 : 0));
    if (contact) {
        ar.WriteSchema(kSubSchema);
        writeStrings(ar, {&item.contact.name, &item.contact.phone, &item.contact.email, &item.contact.notes});
    }
    // GetIdentification yields the shared "none" object for an item without identification, so
    // there is always an object to write.
    writeIdentification(ar, item.GetIdentification());
}

// Reads one order of any version from 1 to 10. The version tests sit where the fields lie in the
// stream, so neither the tests nor the reads may be reordered. A field that a version lacks keeps
// its default from COrder.
COrder readOrder(Archive &ar, int version)
{
    const LONG kind = readLong(ar);
    const DATE date = readDouble(ar);
    const CString key = readString(ar);
    // Kind, date and key are read beforehand, in stream order; only one read remains among the
    // arguments, so their evaluation order does not matter. The customer is not in the file and is
    // passed empty.
    COrder order(kind, date, key, readString(ar), CObjectID());
    COrderCharges &charges = order.charges;
    if (version >= 9)
        ar.ReadString(order.language);
    charges.productsCost = readDouble(ar);
    charges.discount = readDouble(ar);
    if (version >= 8) {
        charges.optionsCost = readDouble(ar);
        charges.deductions = readDouble(ar);
    }
    charges.postage = readDouble(ar);
    if (version >= 9)
        charges.surcharge = readDouble(ar);
    charges.tax = readDouble(ar);
    if (version >= 9)
        charges.taxIncluded = readDouble(ar);
    // Version 1 has its card surcharge further down and version 2 has none, so it stays 0 there.
    if (version >= 3)
        charges.cardSurcharge = readDouble(ar);
    ar.ReadString(order.currency);
    // Read and discarded to keep the following fields in place.
    readLong(ar); // reserved
    if (version >= 2)
        readStrings(ar, {&order.firstName, &order.lastName});
    readStrings(ar, {&order.address, &order.city, &order.state, &order.postalCode, &order.country, &order.countryCode});
    if (version >= 4)
        ar.ReadString(order.deliveryOptionCode);
    ar.ReadString(order.notes);
    if (version == 1) {
        // Fields of the first version that later ones dropped; only the card surcharge survives.
        readString(ar);
        readString(ar);
        readShort(ar);
        readShort(ar);
        for (int i = 0; i < 3; ++i)
            readString(ar);
        charges.cardSurcharge = readDouble(ar);
    }
    order.paid = readShort(ar);
    readStrings(ar, {&order.paymentMethod, &order.paymentReference, &order.cardType, &order.cardNumber});
    // Version 1 has one more string here, which is read only to get past it.
    if (version == 1)
        readString(ar);
    order.paymentAmount = readDouble(ar);
    readStrings(ar, {&order.paymentCurrency, &order.paymentFailureReason});
    if (version >= 6)
        ReadId(ar, order.preOrderSet);
    if (version >= 10)
        order.existence = readShort(ar);
    if (version >= 9) {
        for (LONG n = readLong(ar); n > 0; --n) {
            readSubSchema(ar);
            COrderSurcharge surcharge;
            surcharge.name = readString(ar);
            surcharge.amount = readDouble(ar);
            order.surcharges.append(surcharge);
        }
        for (LONG n = readLong(ar); n > 0; --n) {
            readSubSchema(ar);
            COrderTax tax;
            tax.name = readString(ar);
            tax.rate = readDouble(ar);
            tax.amountWithoutTax = readDouble(ar);
            tax.taxAmount = readDouble(ar);
            order.taxes.append(tax);
        }
    }
    // Orders of versions 1 to 4 carry no items, so the record ends before this count. Each item
    // receives the key of the order just read.
    if (version >= 5)
        for (LONG n = readLong(ar); n > 0; --n)
            order.items.append(readItem(ar, version, order.key));
    return order;
}

// Writes versions 5 to 10 only, the range OrdersVersion can answer. Fields that readOrder tests
// for at versions 2 to 5, such as names, card surcharge, delivery option and items, are therefore
// written without a test.
void writeOrder(Archive &ar, int version, const COrder &order)
{
    const COrderCharges &charges = order.charges;
    ar.WriteDword(order.kind);
    ar.WriteQword(order.date);
    writeStrings(ar, {&order.key, &order.customerKey});
    if (version >= 9)
        ar.WriteString(order.language);
    ar.WriteQword(charges.productsCost);
    ar.WriteQword(charges.discount);
    if (version >= 8) {
        ar.WriteQword(charges.optionsCost);
        ar.WriteQword(charges.deductions);
    }
    ar.WriteQword(charges.postage);
    if (version >= 9)
        ar.WriteQword(charges.surcharge);
    ar.WriteQword(charges.tax);
    if (version >= 9)
        ar.WriteQword(charges.taxIncluded);
    ar.WriteQword(charges.cardSurcharge);
    ar.WriteString(order.currency);
    ar.WriteDword(LONG(0)); // reserved
    // These ten strings are one run here, while readOrder takes them in several steps because the
    // names and the delivery option came with later versions; the sequence is the same.
    writeStrings(ar, {&order.firstName, &order.lastName, &order.address, &order.city, &order.state, &order.postalCode,
                      &order.country, &order.countryCode, &order.deliveryOptionCode, &order.notes});
    ar.WriteWord(order.paid);
    writeStrings(ar, {&order.paymentMethod, &order.paymentReference, &order.cardType, &order.cardNumber});
    ar.WriteQword(order.paymentAmount);
    writeStrings(ar, {&order.paymentCurrency, &order.paymentFailureReason});
    if (version >= 6)
        WriteId(ar, order.preOrderSet);
    // Below version 10 no order has an existence of 2 or more and those of 1 are skipped by
    // WriteOrders, so an ordinary 0 is simply left to the default when read.
    if (version >= 10)
        ar.WriteWord(order.existence);
    // Both counts are written from version 9 on even when the lists are empty, because the reader
    // expects them.
    if (version >= 9) {
        ar.WriteDword(LONG(order.surcharges.size()));
        for (const COrderSurcharge &surcharge : order.surcharges) {
            ar.WriteSchema(kSubSchema);
            ar.WriteString(surcharge.name);
            ar.WriteQword(surcharge.amount);
        }
        ar.WriteDword(LONG(order.taxes.size()));
        for (const COrderTax &tax : order.taxes) {
            ar.WriteSchema(kSubSchema);
            ar.WriteString(tax.name);
            ar.WriteQword(tax.rate);
            ar.WriteQword(tax.amountWithoutTax);
            ar.WriteQword(tax.taxAmount);
        }
    }
    ar.WriteDword(LONG(order.items.size()));
    for (const COrderItem &item : order.items)
        writeItem(ar, version, item);
}

// The tests run from the highest version down and the first hit decides, since each version also
// holds what the lower ones do. An order with options cost 2 and unshared images gives 8, which
// stores images per component as 7 does. A new field needs its test here, or it would be dropped
// silently on writing.
int orderVersion(const COrder &order)
{
    const COrderCharges &charges = order.charges;
    if (order.existence >= 2)
        return 10;
    if (!order.language.IsEmpty() || charges.surcharge != 0 || charges.taxIncluded != 0 ||
        !order.surcharges.isEmpty() || !order.taxes.isEmpty())
        return 9;
    if (charges.optionsCost != 0 || charges.deductions != 0)
        return 8;
    if (std::any_of(order.items.cbegin(), order.items.cend(),
                    [](const COrderItem &item) { return !item.ComponentsShareImages(); }))
        return 7;
    if (!order.preOrderSet.IsEmpty())
        return 6;
    return 5;
}

} // namespace

// One version serves the whole record, so the most demanding order sets it for all: orders needing
// 5, 8 and 6 give 8. An empty list gives 5.
int OrdersVersion(const COrders &orders)
{
    int version = 5;
    for (const COrder &order : orders.m_orders)
        version = std::max(version, orderVersion(order));
    return version;
}

void WriteOrders(Archive &ar, COrders &orders)
{
    const int version = OrdersVersion(orders);
    // The version goes into the high byte and the low byte is zero: version 8 becomes 0x0800,
    // version 10 becomes 0x0A00.
    ar.WriteSchema(unsigned(version) << 8);
    orders.Sort();
    const QList<COrder> &list = orders.m_orders;
    // The count must use the same condition as the loop below; otherwise the reader would stop
    // early or read past the last order.
    ar.WriteDword(LONG(std::count_if(list.cbegin(), list.cend(), [](const COrder &o) { return o.existence != 1; })));
    for (const COrder &order : list)
        if (order.existence != 1)
            writeOrder(ar, version, order);
}

void ReadOrders(Archive &ar, COrders &orders)
{
    // Cleared before the first read, so a bad schema word leaves an empty list rather than the old
    // orders.
    orders.RemoveAll();
    const WORD schema = ar.ReadSchema();
    const int version = schema >> 8;
    // Version 1 is accepted with any low byte, the others only with zero: 0x0105 passes, 0x0705
    // and 0x0B00 are rejected.
    if (version != 1 && (schema & 0xFF || version < 2 || version > 10))
        throw Archive::BadSchema(__FILE__, __LINE__);
    // An order is added only once it has been read completely, so a failure halfway leaves no
    // partial order in the list. Adding clears the sorted flag, so the first lookup afterwards
    // sorts and builds the item index.
    for (LONG n = readLong(ar); n > 0; --n)
        orders.Add(readOrder(ar, version));
}
