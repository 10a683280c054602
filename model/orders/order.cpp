/*
 * Builds, compares and summarises orders, their items and the items' components. An order holds
 * items, an item holds components and a component carries its images; the comparisons descend the
 * same way. GetAllImages and GetCommonImages work with hash sets, which rely on the qHash here, so
 * their lists come in no fixed order. Source and destination of an order are packed into the
 * single number kind and computed back from it on request.
 */
#include "model/orders/order.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

// Multiplies by 33 and adds each character, letting the 32-bit value wrap. "AB" gives 33 * 65 + 66
// = 2211, and an empty text gives 0.
uint OrderStringHash(const CString &text)
{
    uint32_t hash = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        hash = 33 * hash + text[i];
    return hash;
}

// The xor is symmetric, so an image "a" on background "b" collides with "b" on "a", and two equal
// keys leave just the seed. Such collisions cost only time, as QSet settles them by comparing the
// images.
uint qHash(const COrderComponentImage &image, uint seed)
{
    return OrderStringHash(image.imageKey) ^ OrderStringHash(image.backgroundKey) ^ seed;
}

COrderComponent::COrderComponent(const CString &productKey, const CString &productCode,
                                 const CString &productDescription, const CString &productOptions,
                                 const CString &templateCode, const COrderComponentImages &images, LONG copies,
                                 LONG digitalDpi)
    : productKey(productKey), productCode(productCode), productDescription(productDescription),
      productOptions(productOptions), templateCode(templateCode), images(images), copies(copies), digitalDpi(digitalDpi)
{
}

// Delegates with an empty product code and description, so the result is unequal to a component
// that has the same key but a code filled in.
COrderComponent::COrderComponent(const CString &productKey, const CString &productOptions, const CString &templateCode,
                                 const COrderComponentImages &images, LONG copies, LONG digitalDpi)
    : COrderComponent(productKey, {}, {}, productOptions, templateCode, images, copies, digitalDpi)
{
}

bool operator==(const COrderComponent &a, const COrderComponent &b)
{
    return a.productKey == b.productKey && a.productCode == b.productCode &&
           a.productDescription == b.productDescription && a.productOptions == b.productOptions &&
           a.templateCode == b.templateCode && a.images == b.images && a.copies == b.copies &&
           a.digitalDpi == b.digitalDpi;
}

CString COrderItemContact::GetText() const
{
    QStringList parts;
    // Empty parts are skipped before joining, so a contact without a phone gives "name, email"
    // with no stray comma.
    for (const CString *part : {&name, &phone, &email})
        if (!part->IsEmpty())
            parts << part->qstring();
    return parts.join(QStringLiteral(", "));
}

// Resets the whole item first, so that components, texts, cost and identification from an earlier
// use do not survive. The texts come by reference and must not be fields of this same item, since
// the reset would overwrite them before they are copied.
void COrderItem::Init(const CString &key, const CString &orderKey, LONG targetType, const CString &targetKey,
                      const CString &offerKey, const CString &packageKey, const CString &packageCode,
                      const CString &packageName, const CString &packageQualifier, const CString &packageOptions,
                      LONG copies)
{
    *this = COrderItem();
    this->key = key;
    this->orderKey = orderKey;
    this->targetType = targetType;
    this->targetKey = targetKey;
    this->offerKey = offerKey;
    this->packageKey = packageKey;
    this->packageCode = packageCode;
    this->packageName = packageName;
    this->packageQualifier = packageQualifier;
    this->packageOptions = packageOptions;
    this->copies = copies;
}

// True for an item without components: all_of then never calls the test, so front() is not reached
// on an empty list.
bool COrderItem::ComponentsShareImages() const
{
    return std::all_of(components.begin(), components.end(),
                       [&](const COrderComponent &c) { return c.images == components.front().images; });
}

// An empty result has three possible causes: no components, components whose images differ, or a
// shared list that is itself empty. Callers that need to tell them apart must ask
// ComponentsShareImages as well.
COrderComponentImages COrderItem::GetImages() const
{
    if (components.isEmpty() || !ComponentsShareImages())
        return {};
    return components.front().images;
}

// Gives every component the same list. An item without components has nowhere to keep the images,
// so they are dropped.
void COrderItem::SetImages(const COrderComponentImages &images)
{
    for (COrderComponent &component : components)
        component.images = images;
}

namespace {

QSet<COrderComponentImage> imageSet(const COrderComponentImages &images)
{
    return QSet<COrderComponentImage>(images.begin(), images.end());
}

} // namespace

COrderComponentImages COrderItem::GetAllImages() const
{
    // The set drops repeats, so an image used by several components is listed once.
    QSet<COrderComponentImage> all;
    for (const COrderComponent &component : components)
        all.unite(imageSet(component.images));
    return all.values();
}

COrderComponentImages COrderItem::GetCommonImages() const
{
    // Starts from the union, because intersecting an empty set would stay empty. With components
    // holding {a, b} and {b, c} it goes from {a, b, c} to {a, b} and then to {b}.
    QSet<COrderComponentImage> common = imageSet(GetAllImages());
    for (const COrderComponent &component : components)
        common.intersect(imageSet(component.images));
    return common.values();
}

const COrderItemIdentifiyObject &COrderItem::GetIdentification() const
{
    // Falls back to the shared "none" object, so callers get a usable reference without testing
    // for a missing identification.
    return identification ? *identification : COrderItemIdentifiyNone::Instance();
}

bool operator==(const COrderItem &a, const COrderItem &b)
{
    // Compares both halves of a text entry. The four-iterator std::equal below also returns false
    // when the two items hold different numbers of texts.
    const auto sameText = [](const auto &x, const auto &y) { return x.first == y.first && x.second == y.second; };
    return a.key == b.key && a.orderKey == b.orderKey && a.targetType == b.targetType && a.targetKey == b.targetKey &&
           a.packageKey == b.packageKey && a.packageCode == b.packageCode && a.packageName == b.packageName &&
           a.packageQualifier == b.packageQualifier && a.packageOptions == b.packageOptions && a.copies == b.copies &&
           a.cost == b.cost && a.preOrder == b.preOrder && a.components == b.components &&
           std::equal(a.texts.begin(), a.texts.end(), b.texts.begin(), b.texts.end(), sameText) &&
           a.identifyStatus == b.identifyStatus && a.contact.HasContact() == b.contact.HasContact() &&
           a.identification == b.identification;
}

double COrderCharges::GetTotal() const
{
    // Discount and deductions count against the total: 100 products, 10 options, 5 discount, 5
    // deductions, 8 postage, 20 tax and 2 card surcharge give 130.
    return productsCost + optionsCost - discount - deductions + postage + tax + cardSurcharge;
}

bool operator==(const COrderCharges &a, const COrderCharges &b)
{
    return a.productsCost == b.productsCost && a.optionsCost == b.optionsCost && a.discount == b.discount &&
           a.deductions == b.deductions && a.postage == b.postage && a.surcharge == b.surcharge && a.tax == b.tax &&
           a.taxIncluded == b.taxIncluded && a.cardSurcharge == b.cardSurcharge;
}

COrder::COrder(LONG kind, DATE date, const CString &key, const CString &customerKey, const CObjectID &customer)
    : kind(kind), date(date), key(key), customer(customer), customerKey(customerKey)
{
}

COrder::COrder(LONG source, LONG destination, DATE date, const CString &key, const CString &customerKey,
               const CObjectID &customer)
    : COrder(KindCode(source, destination), date, key, customerKey, customer)
{
}

// Numbers the pairs in steps of two per source: (1, 1) is 1, (1, 2) is 2, (2, 1) is 3 and (2, 2)
// is 4. Destination must be 1 or 2, as (1, 3) would also give 3 and read back as (2, 1). Source 0
// gives 0 whatever the destination.
LONG COrder::KindCode(LONG source, LONG destination)
{
    return source == 0 ? 0 : destination + 2 * source - 2;
}

LONG COrder::GetSource() const
{
    // Undoes KindCode: kind 3 gives (3 - 1) / 2 + 1 = 2, and kind 4 gives 2 too because the
    // division drops the remainder.
    return kind == 0 ? 0 : (kind - 1) / 2 + 1;
}

LONG COrder::GetDestination() const
{
    // Kind 3 gives 2 % 2 + 1 = 1 and kind 4 gives 2. Kind 0 keeps no destination, so 1 is reported
    // for it.
    return kind == 0 ? 1 : (kind - 1) % 2 + 1;
}

// Items without a key are left out, so a position in this list need not be the item's position in
// the order.
QList<CString> COrder::GetItemKeys() const
{
    QList<CString> keys;
    for (const COrderItem &item : items)
        if (!item.key.IsEmpty())
            keys << item.key;
    return keys;
}

bool operator==(const COrder &a, const COrder &b)
{
    // The items come last because && stops at the first difference: the nested comparison of items
    // and components runs only when all the fields before it agree.
    return a.key == b.key && a.customer == b.customer && a.customerKey == b.customerKey && a.language == b.language &&
           a.charges == b.charges && a.currency == b.currency && a.firstName == b.firstName &&
           a.lastName == b.lastName && a.address == b.address && a.city == b.city && a.state == b.state &&
           a.postalCode == b.postalCode && a.country == b.country && a.countryCode == b.countryCode &&
           a.deliveryOptionCode == b.deliveryOptionCode && a.email == b.email && a.notes == b.notes &&
           a.paid == b.paid && a.paymentMethod == b.paymentMethod && a.paymentReference == b.paymentReference &&
           a.cardType == b.cardType && a.cardNumber == b.cardNumber && a.paymentAmount == b.paymentAmount &&
           a.paymentCurrency == b.paymentCurrency && a.paymentFailureReason == b.paymentFailureReason &&
           a.existence == b.existence && a.preOrderSet == b.preOrderSet && a.items == b.items;
}
