/*
 * Answers template fields for one order by routing on the qualifier: none or "order" reads the
 * order's copy, "customer" the customer's record, "items" a list over the items, and "item" the
 * item that the repeat stands on. The constructor resolves the item ids once, and the repeat, the
 * gathered lists and the picture lookup all use that list. Item values come from
 * COrderItemInfoSource, which can in turn ask an order source of its own. NextRecord has to
 * succeed before "item" fields can answer.
 */
#include "render/infosources/orderinfosource.h"

#include "document/document.h"
#include "document/subjects/fieldtext.h"
#include "foundation/text/localetext.h"
#include "render/infosources/fieldlookup.h"
#include "render/infosources/orderfields.h"
#include "render/infosources/orderiteminfosource.h"
#include "render/composition/itemproperties.h"

#include <cstdio>
#include <set>

using namespace infosource;

namespace {

// The line separators of the one-line and the several-line forms of a text.
const CString kLineBreak(u"\r");
const CString kLineComma(u", ");

// The text of the order's date and time with a "Z" but no time-zone conversion: templates read
// the stored time as it is. Empty for a date out of range.
CString dateTimeZ(DATE date)
{
    SYSTEMTIME time;
    if (!VariantTimeToSystemTime(date, &time))
        return CString();
    // Each number is a 16-bit field of at most five digits, so the text fits whatever the date.
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", time.wYear, time.wMonth, time.wDay, time.wHour,
                  time.wMinute, time.wSecond);
    return CString(text);
}

// The amount with two decimals and a point, whatever the C locale's numeric form.
CString amountText(double amount)
{
    // An amount of 12.5 gives "12.50".
    return CString(QString::number(amount, 'f', 2));
}

// An empty result makes orderText report the name as not answered, so an unqualified "source" then
// goes on to the document's own fields.
CString sourceName(LONG source)
{
    switch (source) {
    case 0:
        return CString(u"paper");
    case 1:
        return CString(u"online");
    case 2:
        return CString(u"trunvel");
    default:
        return CString();
    }
}

// Handled like sourceName: a number without a name here gives an empty text, which orderText
// reports as not answered.
CString destinationName(LONG destination)
{
    switch (destination) {
    case 1:
        return CString(u"preorder");
    case 2:
        return CString(u"dravik");
    default:
        return CString();
    }
}

// The item fields behind "items:" that each item is asked with the qualifier "shoot".
bool shootRequest(const CString &field, CString &name)
{
    // "shootkey", for example, becomes "key" asked with the qualifier "shoot", which leads to the
    // source of the item's target instead of the item's own fields.
    for (const auto &[gathered, asked] :
         {std::pair{"shootname", u"name"}, {"shootkey", u"key"}, {"shootunique", u"unique"}})
        if (NameIs(field, gathered)) {
            name = CString(asked);
            return true;
        }
    return false;
}

} // namespace

COrderInfoSource::COrderInfoSource(CTheDocument *document, const CString &orderId)
    : CInfoSource(document), m_orderId(orderId)
{
    if (document) {
        m_orderKey = document->GetOrderKey(orderId);
        m_order = document->GetOrder(m_orderKey);
        // One id is pushed for each item, whatever the lookup returns, so positions in the id list
        // match those in the order's item list.
        for (const COrderItem &item : m_order.items)
            m_itemIds.push_back(document->FindOrderItemByKey(item.key));
    }
    // A position at the end means that no item is current; the first NextRecord wraps from here to
    // item 0.
    m_position = m_itemIds.size();
}

COrderInfoSource::~COrderInfoSource() = default;

// True with an empty text is still an answer: an order without a city shows nothing and the search
// stops. False means the name is unknown here, or that the source or destination has no name, and
// lets GetValue go on. The order's own values come from the copy, so later changes to the order do
// not show.
bool COrderInfoSource::orderText(CTheDocument &document, const CString &field, CString &text)
{
    const COrder &o = m_order;
    if (NameIs(field, "key"))
        text = o.key;
    else if (NameIs(field, "date"))
        text = FormatShortDateText(o.date);
    else if (NameIs(field, "datetimez"))
        text = dateTimeZ(o.date);
    else if (NameIs(field, "cost"))
        text = amountText(o.charges.GetTotal());
    else if (NameIs(field, "firstname"))
        text = o.firstName;
    else if (NameIs(field, "lastname"))
        text = o.lastName;
    else if (NameIs(field, "name"))
        text = FullName(o.firstName, o.lastName);
    else if (NameIs(field, "address"))
        text = LinesJoined(o.address, kLineBreak);
    else if (NameIs(field, "addressline"))
        text = LinesJoined(o.address, kLineComma);
    else if (NameIs(field, "city"))
        text = o.city;
    else if (NameIs(field, "state"))
        text = o.state;
    else if (NameIs(field, "postal", "postcode", "zip"))
        text = o.postalCode;
    else if (NameIs(field, "country"))
        text = o.country;
    else if (NameIs(field, "countrycode"))
        text = o.countryCode;
    else if (NameIs(field, "deliverycode"))
        text = o.deliveryOptionCode;
    else if (NameIs(field, "notes", "comments"))
        text = LinesJoined(o.notes, kLineBreak);
    else if (NameIs(field, "notesline", "commentsline"))
        text = LinesJoined(o.notes, kLineComma);
    else if (NameIs(field, "source"))
        return !(text = sourceName(o.GetSource())).IsEmpty();
    else if (NameIs(field, "destination"))
        return !(text = destinationName(o.GetDestination())).IsEmpty();
    else if (NameIs(field, "shootkeys")) {
        std::set<CString> keys;
        for (const COrderItem &item : o.items)
            keys.insert(item.targetKey);
        text = JoinedList(keys);
    } else if (NameIs(field, "homefolders")) {
        // Names are collected instead of ids, so two folders with the same name appear once. Items
        // without a home folder add nothing.
        std::set<CString> names;
        for (const COrderItem &item : o.items) {
            const CString folderId = TargetHomeFolder(document, item.targetType, item.targetKey);
            if (!folderId.IsEmpty())
                names.insert(document.GetFolderName(folderId));
        }
        text = JoinedList(names);
    } else if (NameIs(field, "images", "backgrounds")) {
        // The images of all items are pooled first, so that a picture used by several items is
        // listed once for the whole order.
        COrderComponentImages images;
        for (const COrderItem &item : o.items)
            images += item.GetAllImages();
        text = NameIs(field, "images") ? ImageNamesList(document, images) : BackgroundCodesList(document, images);
    } else
        return false;
    return true;
}

bool COrderInfoSource::customerText(CTheDocument &document, const CString &field, CString &text)
{
    // The order is read again instead of using the copy, so that a customer assigned after
    // construction is found.
    const COrder order = document.GetOrder(document.GetOrderKey(m_orderId));
    const CCustomer c = document.GetCustomer(document.FindCustomerByKey(order.customerKey));
    if (NameIs(field, "key"))
        text = c.CustomerKey;
    else if (NameIs(field, "firstname"))
        text = c.Firstname;
    else if (NameIs(field, "lastname"))
        text = c.Lastname;
    else if (NameIs(field, "name"))
        text = FullName(c.Firstname, c.Lastname);
    else if (NameIs(field, "address"))
        text = LinesJoined(c.Address, kLineBreak);
    else if (NameIs(field, "addressline"))
        text = LinesJoined(c.Address, kLineComma);
    else if (NameIs(field, "city"))
        text = c.City;
    else if (NameIs(field, "state"))
        text = c.State;
    else if (NameIs(field, "postal", "postcode", "zip"))
        text = c.Postal;
    else if (NameIs(field, "country"))
        text = c.Country;
    else if (NameIs(field, "countrycode"))
        text = c.CountryCode;
    else if (NameIs(field, "email"))
        text = c.Email;
    else if (NameIs(field, "phone", "contactphone", "mobilephone"))
        text = c.Phone;
    else
        return false;
    return true;
}

// Asks each item the same field through a short-lived source and joins the distinct answers in
// text order. Copies of 2, 1 and 2 give "1; 2". An item that does not answer adds nothing, while
// one that answers with an empty text adds an empty entry.
CString COrderInfoSource::gatheredItemValues(CTheDocument &document, const CString &field)
{
    const CString shoot(u"shoot");
    CString shootName;
    const bool viaShoot = shootRequest(field, shootName);
    std::set<CString> texts;
    for (const CString &itemId : m_itemIds) {
        COrderItemInfoSource item(&document, itemId, COrderItemInfoSource::AskedAtOnce());
        Variant value;
        // Without the "shoot" qualifier the item tries its own fields first, then its target and
        // its order, so a name that only the order knows can be answered too.
        if (viaShoot ? item.GetValue(&shoot, shootName, 0, &value, 0) : item.GetValue(nullptr, field, 0, &value, 0))
            texts.insert(value.toText());
    }
    return JoinedList(texts);
}

bool COrderInfoSource::GetValue(const CString *object, const CString &field, UINT32 flags, VARIANT *value, int kind)
{
    CTheDocument *document = GetDocument();
    if (!document || m_orderId.IsEmpty() || (flags & kFieldQuestion))
        return false;
    CString text;
    bool answered = false;
    if (!object || NameIs(*object, "order"))
        answered = kind == 0 && orderText(*document, field, text);
    else if (NameIs(*object, "items")) {
        // For kind 0 this counts as answered even when the list is empty, so an unknown field
        // after "items:" gives an empty text, not a failure.
        if (kind == 0)
            text = gatheredItemValues(*document, field);
        answered = kind == 0;
    } else if (NameIs(*object, "customer"))
        answered = kind == 0 && customerText(*document, field, text);
    else if (NameIs(*object, "item"))
        return m_current && m_current->GetValue(nullptr, field, flags, value, kind);
    // The caller's value is written only here, after a text was found, so a failed text lookup
    // leaves it untouched.
    if (answered) {
        PutText(value, text);
        return true;
    }
    // Only unqualified names reach the document; an unknown field after "order:" or "customer:"
    // fails.
    return !object && document->GetValue(nullptr, field, 0, value, kind);
}

bool COrderInfoSource::GetItemValue(const ItemProperties *properties, const CString *object, const CString &field,
                                    UINT32 flags, VARIANT *value, int kind)
{
    CTheDocument *document = GetDocument();
    if (!document || m_orderId.IsEmpty())
        return false;
    // The index applies only to a picture request (kind 1) without a field name, either
    // unqualified or for "order". Every other request takes the ordinary path.
    if (kind != 1 || (object && !NameIs(*object, "order")) || !field.IsEmpty())
        return GetValue(object, field, flags, value, kind);
    CString indexText;
    if (properties) {
        const auto found = properties->find(CString(u"index"));
        if (found != properties->end())
            indexText = found->second.toText();
    }
    const int index = ContextItemIndex(indexText);
    // An order without items fails here even for index 0, and so does an index past the last item.
    if (index < 0 || size_t(index) >= m_itemIds.size())
        return false;
    return COrderItemInfoSource(document, m_itemIds[size_t(index)], COrderItemInfoSource::AskedAtOnce())
        .GetValue(nullptr, CString(), flags, value, 1);
}

void COrderInfoSource::Rewind()
{
    // This is the same end position that the constructor sets. The current item stays until the
    // next step or EndRecords.
    m_position = m_itemIds.size();
}

bool COrderInfoSource::NextRecord()
{
    // With three items the position runs 3, 0, 1, 2, 3, and the step back to 3 returns false.
    m_position = m_position >= m_itemIds.size() ? 0 : m_position + 1;
    // Tested after the move, because in an order without items position 0 is already the end.
    if (m_position >= m_itemIds.size()) {
        m_current.reset();
        return false;
    }
    // The empty text lets unqualified names fall back to the item's target. This constructor also
    // reads the order at once, so the item's order fields stay as they were at this step.
    m_current = std::make_unique<COrderItemInfoSource>(GetDocument(), m_itemIds[m_position], CString());
    return true;
}

void COrderInfoSource::EndRecords()
{
    m_current.reset();
}
