#pragma once
// One order of a job with its companion records: the charges, surcharges and taxes, the items with
// their components, component images, texts, contact and identification. Lists are Qt's
// copy-on-write lists, so orders pass by value cheaply and the first change makes a private copy.
// The kind code packs the source (0 "paper", 1 "online", 2 "trunvel") and the destination
// (1 "preorder", 2 "dravik"). Both job stores fill these records; COrders keeps them.
#include "model/joblist.h"
#include "model/objectid.h"
#include "model/orders/orderidentification.h"
#include "platform/text/cstring.h"
#include "platform/text/datetime.h"
#include "platform/types.h"

#include <QList>
#include <map>

// The string hash of image sets: from 0, h = 33 * h + unit for each UTF-16 unit, wrapping at 32 bits.
uint OrderStringHash(const CString &text);

// One image of a component. Equal when all three fields are.
struct COrderComponentImage {
    LONG sequence = 0;
    CString imageKey;
    CString backgroundKey;

    friend bool operator==(const COrderComponentImage &a, const COrderComponentImage &b)
    {
        return a.sequence == b.sequence && a.imageKey == b.imageKey && a.backgroundKey == b.backgroundKey;
    }
};
// For sets of images: the two keys' OrderStringHash and the seed, exclusive-or'ed (not the sequence).
uint qHash(const COrderComponentImage &image, uint seed = 0);

// Two lists are equal when they are the same shared list or equal element by element.
using COrderComponentImages = QList<COrderComponentImage>;

// One product of an item's package.
struct COrderComponent {
    COrderComponent() = default;
    COrderComponent(const CString &productKey, const CString &productCode, const CString &productDescription,
                    const CString &productOptions, const CString &templateCode, const COrderComponentImages &images,
                    LONG copies, LONG digitalDpi);
    // Product code and description empty.
    COrderComponent(const CString &productKey, const CString &productOptions, const CString &templateCode,
                    const COrderComponentImages &images, LONG copies, LONG digitalDpi);

    CString productKey;
    CString productCode;
    CString productDescription;
    CString productOptions;
    CString templateCode;
    COrderComponentImages images;
    LONG copies = 0;
    LONG digitalDpi = 0;

    friend bool operator==(const COrderComponent &a, const COrderComponent &b);
};

// Contact data sent with an item. Notes alone do not make a contact.
struct COrderItemContact {
    CString name;
    CString phone;
    CString email;
    CString notes;

    // Name, phone or e-mail not empty.
    bool HasContact() const { return !name.IsEmpty() || !phone.IsEmpty() || !email.IsEmpty(); }
    // The non-empty ones of name, phone and e-mail joined with ", ".
    CString GetText() const;
};

// One item of an order.
struct COrderItem {
    // Every field but those given at its default.
    void Init(const CString &key, const CString &orderKey, LONG targetType, const CString &targetKey,
              const CString &offerKey, const CString &packageKey, const CString &packageCode,
              const CString &packageName, const CString &packageQualifier, const CString &packageOptions, LONG copies);

    // Every component's image list equals the first component's (true without components).
    bool ComponentsShareImages() const;
    // The first component's images when the components share them, else an empty list.
    COrderComponentImages GetImages() const;
    // Gives every component this image list.
    void SetImages(const COrderComponentImages &images);
    // The images of any component, without duplicates, in no particular order.
    COrderComponentImages GetAllImages() const;
    // The images present in every component (none without components), in no particular order.
    COrderComponentImages GetCommonImages() const;
    // Adds a text; a name already present (compared without regard to case) keeps its value.
    void AddText(const CString &name, const CString &value) { texts.emplace(name, value); }
    // The identification, or the shared COrderItemIdentifiyNone when there is none.
    const COrderItemIdentifiyObject &GetIdentification() const;

    CString key;          // unique within the job
    CString orderKey;     // the order that holds the item
    LONG targetType = -1; // -1 nothing, 0 subject, 1 folder, 2 ticket, 3 job, 4 family
    CString targetKey;
    CString offerKey; // not kept by job files
    CString packageKey;
    CString packageCode;
    CString packageName;
    CString packageQualifier;
    CString packageOptions;
    LONG copies = 0;
    double cost = 0;
    CString preOrder; // id of the pre-order the item came from
    QList<COrderComponent> components;
    std::map<CString, CString, NoCaseLess> texts;
    LONG identifyStatus = -1;
    COrderItemContact contact;
    OrderItemIdentification identification;

    // Every field but the offer key; texts pairwise in map order with names and values compared
    // case-sensitively; contacts only by whether both have one; identifications by identity.
    friend bool operator==(const COrderItem &a, const COrderItem &b);
    friend bool operator!=(const COrderItem &a, const COrderItem &b) { return !(a == b); }
};

// The amounts of an order, in its currency.
struct COrderCharges {
    double productsCost = 0;
    double optionsCost = 0;
    double discount = 0;
    double deductions = 0;
    double postage = 0;
    double surcharge = 0;
    double tax = 0;
    double taxIncluded = 0;
    double cardSurcharge = 0;

    // Products + options - discount - deductions + postage + tax + card surcharge, in that order.
    // The surcharge and tax-included amounts are breakdowns and take no part.
    double GetTotal() const;

    friend bool operator==(const COrderCharges &a, const COrderCharges &b);
};

struct COrderSurcharge {
    CString name;
    double amount = 0;
};

struct COrderTax {
    CString name;
    double rate = 0;
    double amountWithoutTax = 0;
    double taxAmount = 0;
};

struct COrder {
    // Kind -1, date 0, everything else empty.
    COrder() = default;
    COrder(LONG kind, DATE date, const CString &key, const CString &customerKey, const CObjectID &customer);
    COrder(LONG source, LONG destination, DATE date, const CString &key, const CString &customerKey,
           const CObjectID &customer);

    // Kind code 0 for source 0, else destination + 2 * source - 2.
    static LONG KindCode(LONG source, LONG destination);
    // 0 for kind 0, else (kind - 1) / 2 + 1, truncating toward zero.
    LONG GetSource() const;
    // 1 for kind 0, else (kind - 1) % 2 + 1, the remainder taking the sign of kind - 1.
    LONG GetDestination() const;
    void SetKind(LONG source, LONG destination) { kind = KindCode(source, destination); }
    // The keys of the items that have one, in item order.
    QList<CString> GetItemKeys() const;

    LONG kind = -1;
    DATE date = 0; // OLE Automation date
    CString key;
    CObjectID customer; // whom or what the order is for; not kept by job files
    CObjectID owner;    // what a database paper order was entered for; not kept by job files
    CString customerKey;
    CString language;
    COrderCharges charges;
    CString currency;
    CString firstName;
    CString lastName;
    CString address;
    CString city;
    CString state;
    CString postalCode;
    CString country;
    CString countryCode;
    CString deliveryOptionCode;
    CString email; // not kept by job files
    CString notes;
    SHORT paid = 0;
    CString paymentMethod;
    CString paymentReference;
    CString cardType;
    CString cardNumber;
    double paymentAmount = 0;
    CString paymentCurrency;
    CString paymentFailureReason;
    SHORT existence = 0; // 1: the job file does not store the order
    QList<COrderSurcharge> surcharges;
    QList<COrderTax> taxes;
    QList<COrderItem> items;
    CString preOrderSet;

    // Whether a view must redraw: every field but the kind code, date, owner, surcharges and taxes.
    friend bool operator==(const COrder &a, const COrder &b);
    friend bool operator!=(const COrder &a, const COrder &b) { return !(a == b); }
};
