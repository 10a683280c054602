// The order and pre-order texts and code entry composed over the store's operations.
#include "document/orders/preordertexts.h"

#include "document/document.h"

#include "controls/options/options.h"
#include "foundation/errors/currentexception.h"
#include "foundation/text/localetext.h"
#include "model/orders/customertarget.h"
#include "model/orders/preordercodes.h"
#include "platform/ui/messagebox.h"
#include "platform/ui/strings.h"

#include <algorithm>
#include <vector>

namespace {

constexpr UINT IDS_COMPOSITE_GROUP = 1664;
constexpr UINT IDS_TRADITIONAL_GROUP = 1665;
constexpr UINT IDS_PACKAGE = 1666;
constexpr UINT IDS_PORTRAIT_PACK = 1667;

// Only this value selects every set; an empty set key is no wildcard but the default set's own
// key, and matches just the pairs stored under it.
const CString kEverySet("*");
const CString kBullet(u"\u2022");

CString number(long long n)
{
    return CString(QString::number(n));
}

// Works on its own copy of the text, so the key passed in keeps its "%": "5%" is shown as "5•".
// GetPreOrderCodes must not use it, because its text is meant to be parsed again.
CString withBullets(CString text)
{
    text.Replace(CString("%"), kBullet);
    return text;
}

// Database jobs, and job files meant for the database, keep image choices in the options form.
bool parsesIntoOptions(CTheDocument &document)
{
    // Either condition is enough. The result is the form argument of ParsePreOrderCodes, and each
    // parse here takes it from this one place so that entries are built in the same form whichever
    // way a code comes in.
    return document.IsDatabaseJob() || GetOptions().JobSentToSQL;
}

// The pre-orders in IdLess order of their keys (decimal numbers: "9" before "10").
std::vector<CPreOrders::const_iterator> inKeyOrder(const CPreOrders &preOrders)
{
    // Holds iterators, not copies: the map passed in must stay alive and unchanged for as long as
    // the result is used.
    std::vector<CPreOrders::const_iterator> ordered;
    for (auto it = preOrders.begin(); it != preOrders.end(); ++it)
        ordered.push_back(it);
    // The map's own order is that of its CString keys, which is not IdLess order, hence the second
    // sort. Keys that IdLess ranks as equal keep their map order.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto &a, const auto &b) { return IdLess()(a->first, b->first); });
    return ordered;
}

// The (set, customer) pairs of the object in `setKey` ("*": every pair), in the owners' map order.
std::vector<std::pair<CString, CString>> selectedPairs(const PreOrderOwners &owners, const CString &setKey)
{
    // The pairs are copied out, so the result does not depend on `owners` staying alive;
    // forEachEntry passes the store's answer straight in and relies on this.
    std::vector<std::pair<CString, CString>> pairs;
    for (const auto &[pair, preOrders] : owners)
        if (setKey == kEverySet || pair.first == setKey)
            pairs.push_back(pair);
    return pairs;
}

// Every entry of the object's pre-orders in `setKey`, pair by pair and pre-order by pre-order.
template <class Visit>
void forEachEntry(CTheDocument &document, const CObjectID &object, const CString &setKey, Visit visit)
{
    for (const auto &[set, customer] : selectedPairs(document.GetPreOrderOwners(object), setKey)) {
        // Kept in a named variable because inKeyOrder returns iterators into it; handing over a
        // temporary map would leave them dangling.
        const CPreOrders preOrders = document.GetPreOrders(object, customer, set);
        for (const auto &preOrder : inKeyOrder(preOrders))
            for (const PreOrderItem &entry : preOrder->second)
                visit(entry);
    }
}

// The text `build` makes, or an empty text when it fails in any way.
template <class Build> CString emptyOnFailure(Build build)
{
    // The text is all or nothing: what `build` gathered before a throw is dropped with it. Callers
    // therefore cannot tell a failure from an object without pre-orders, as both give an empty
    // text.
    try {
        return build();
    } catch (...) {
        const CCurrentException dropped; // deletes a framework exception
        return CString();
    }
}

// An empty answer means that the type has no letter in order codes; GetPreOrderCodes uses it to
// pass over such a selection.
CString selectionLetter(LONG type)
{
    switch (type) {
    case PreOrderSelection::Portrait:
        return CString("P");
    case PreOrderSelection::Composite:
        return CString("C");
    case PreOrderSelection::Group:
        return CString("G");
    default:
        return CString();
    }
}

// Any of the customer's texts that the summary looks at is set.
bool hasCustomerData(const CCustomer &c)
{
    for (const CString *text : {&c.CustomerKey, &c.Username, &c.Lastname, &c.Firstname, &c.Address, &c.City, &c.State,
                                &c.Postal, &c.Country, &c.CountryCode, &c.Notes})
        if (!text->IsEmpty())
            return true;
    return false;
}

// The customer order number of a customer chosen by card ("Order#" user names); empty otherwise.
CString customerOrderNumber(const CCustomer &customer)
{
    // The data check comes first, so a customer with none of those texts set is not classified at
    // all.
    if (!hasCustomerData(customer) || GetTargetObjectType(customer, true) != 9)
        return CString();
    // "Order#1234" gives "1234". Without a "#" Find answers -1, so Mid starts at 0 and the whole
    // user name is used.
    return customer.Username.Mid(customer.Username.Find(u'#') + 1);
}

// The summary of one set's pairs, appended to `text`.
void appendSetSummary(CTheDocument &document, const CObjectID &object, const PreOrderOwners &owners,
                      const CString &setKey, CString &text)
{
    const bool jobFile = !document.IsDatabaseJob();
    for (const auto &[set, customerKey] : selectedPairs(owners, setKey)) {
        // An empty customer key stands for pre-orders without a customer, so the store is not
        // asked and a blank record takes its place.
        const CCustomer customer = customerKey.IsEmpty() ? CCustomer() : document.GetCustomer(customerKey);
        const CString orderNumber = customerOrderNumber(customer);
        const CPreOrders preOrders = document.GetPreOrders(object, customerKey, set);
        for (const auto &preOrder : inKeyOrder(preOrders)) {
            const PreOrderItemList &entries = preOrder->second;
            // The separator depends on what `text` already holds, so a caller must pass an empty
            // text to start a fresh summary. A pre-order without entries adds no separator.
            if (!text.IsEmpty() && !entries.isEmpty())
                text += " | ";
            for (int i = 0; i < entries.size(); ++i) {
                const PreOrderItem &entry = entries[i];
                if (i > 0)
                    text += " / ";
                // Repeated before each entry, not written once per pre-order.
                if (!orderNumber.IsEmpty())
                    text += "#" + orderNumber + " ";
                // A package "A" with 2 copies and the portrait options key "5%" becomes "[A].2
                // pp(5•)". A count of 1 is left out.
                if (!entry.PackageCode.IsEmpty()) {
                    text += "[" + entry.PackageCode + "]";
                    if (entry.Copies != 1)
                        text += "." + number(entry.Copies);
                    CString options;
                    // Each label brings its own leading space, which parts it from the package
                    // code and from the option before it.
                    for (const auto &[type, name] : {std::pair{PreOrderSelection::Portrait, " pp("},
                                                     std::pair{PreOrderSelection::Composite, " cmp("},
                                                     std::pair{PreOrderSelection::Group, " grp("}}) {
                        const CString key = GetPreOrderOptionsKeyText(entry, type);
                        if (!key.IsEmpty())
                            options += name + key + ")";
                    }
                    // Only the options go through withBullets; a "%" in the package code itself
                    // stays as it is.
                    text += withBullets(options);
                    // Parts the package from the first selection, which adds no space of its own:
                    // "[A] pp(5)" in a job file. The space is written even when no selection
                    // follows.
                    if (jobFile)
                        text += " ";
                }
                for (int j = 0; j < entry.Selections.size(); ++j) {
                    const PreOrderSelection &selection = entry.Selections[j];
                    // A portrait keeps its brackets even without a key, while a composite or group
                    // without one is just "cmp" or "grp". A composite with key "3" and 2 copies
                    // gives "cmp(3).2".
                    CString component;
                    if (selection.Type == PreOrderSelection::Portrait)
                        component = "pp(" + selection.Key + ")";
                    else if (selection.Type == PreOrderSelection::Composite ||
                             selection.Type == PreOrderSelection::Group)
                        component = CString(selection.Type == PreOrderSelection::Composite ? "cmp" : "grp") +
                                    (selection.Key.IsEmpty() ? CString() : "(" + selection.Key + ")");
                    if (selection.Copies != 1)
                        component += "." + number(selection.Copies);
                    text += (j > 0 ? CString(" ") : CString()) + withBullets(component);
                }
            }
        }
    }
}

} // namespace

// A package "A" with 2 copies and portrait options key "5" gives "A.2/P5". If an entry with only
// composite "7" follows, the text is "A.2/P5///C7": two slashes join the entries and the third
// opens the selection.
CString GetPreOrderCodes(CTheDocument &document, const CObjectID &object, const CString &setKey)
{
    return emptyOnFailure([&] {
        CString text;
        // A flag rather than a test for empty text: an entry may add no text, and the next one
        // must still get its separator so that the entries stay countable.
        bool first = true;
        forEachEntry(document, object, setKey, [&](const PreOrderItem &entry) {
            if (!first)
                text += "//";
            first = false;
            if (!entry.PackageCode.IsEmpty()) {
                text += entry.PackageCode;
                if (entry.Copies != 1)
                    text += "." + number(entry.Copies);
                for (const LONG type :
                     {PreOrderSelection::Portrait, PreOrderSelection::Composite, PreOrderSelection::Group}) {
                    const CString key = GetPreOrderOptionsKeyText(entry, type);
                    if (!key.IsEmpty())
                        text += "/" + selectionLetter(type) + key;
                }
            }
            for (const PreOrderSelection &selection : entry.Selections) {
                const CString letter = selectionLetter(selection.Type);
                // The selection is dropped together with its copies; a count without a letter
                // before it would attach itself to the preceding part.
                if (letter.IsEmpty())
                    continue;
                text += "/" + letter + selection.Key;
                if (selection.Copies != 1)
                    text += "." + number(selection.Copies);
            }
        });
        return text;
    });
}

CString GetPreOrderSummary(CTheDocument &document, const CObjectID &object, const CString &setKey)
{
    return emptyOnFailure([&] {
        // Read once and used for each set below, so all parts of the summary rest on the same list
        // of pairs.
        const PreOrderOwners owners = document.GetPreOrderOwners(object);
        CString text;
        // A single set is summarised without its name; names appear only when every set is asked
        // for.
        if (setKey != kEverySet) {
            appendSetSummary(document, object, owners, setKey, text);
            return text;
        }
        appendSetSummary(document, object, owners, CString(), text);
        // Goes by the store's list of sets, not by the owners: a pair whose named set is not in
        // that list is left out here, whereas GetPreOrderCodes walks every pair.
        for (const CString &set : document.GetPreOrderSets()) {
            // A fresh text for each set keeps " | " from being put before its first pre-order and
            // lets the name go in front. In a database job, "[A]" in the default set and "[B].2"
            // in a set named "Spring" give "[A] Spring: [B].2".
            CString summary;
            appendSetSummary(document, object, owners, set, summary);
            if (summary.IsEmpty())
                continue;
            if (!text.IsEmpty())
                text += " ";
            text += document.GetPreOrderSetName(set) + ": " + summary;
        }
        return text;
    });
}

CString GetOrderText(CTheDocument &document, const CString &orderKey)
{
    const COrder order = document.GetOrder(orderKey);
    CString text = order.date != 0 ? FormatShortDateText(order.date) : CString();
    // The space belongs to the separator, so order "17" with date 0 gives " #17", leading space
    // included.
    return text + " #" + order.key;
}

CObjectID ResolveIdentifyKey(CTheDocument &document, const COrderItemIdentifiyObject &identification)
{
    CString id;
    // The class of the record picks the lookup, and an empty identifier is not looked up at all. A
    // record of another class leaves `id` empty.
    if (const auto *subject = dynamic_cast<const COrderItemIdentifiySubject *>(&identification))
        id = subject->id.IsEmpty() ? CString() : document.FindItemByKey(subject->id);
    else if (const auto *family = dynamic_cast<const COrderItemIdentifiyFamily *>(&identification))
        id = family->id.IsEmpty() ? CString() : document.FindFamilyByKey(family->id);
    else if (const auto *folder = dynamic_cast<const COrderItemIdentifiyFolder *>(&identification))
        id = folder->id.IsEmpty() ? CString() : document.FindFolderByKey(folder->id);
    // The type is filled in only together with a found id, so a failed lookup does not yield a
    // type with an empty id.
    return id.IsEmpty() ? CObjectID() : CObjectID(DWORD(identification.GetType()), id);
}

IdList GetPreOrderSets(CTheDocument &document, const CObjectID &object)
{
    IdList sets;
    // Comparing with the last key is enough because the owners are sorted by set and then
    // customer, which keeps one set's pairs together: ("", ""), ("", "7"), ("B", "7") give "" and
    // "B". The isEmpty test must come before back(), which needs a non-empty list.
    for (const auto &[owner, preOrders] : document.GetPreOrderOwners(object))
        if (!preOrders.empty() && (sets.isEmpty() || sets.back() != owner.first))
            sets.append(owner.first);
    return sets;
}

CString GetPreOrderDescription(CTheDocument &document, const CObjectID &object, const CString &setKey)
{
    return emptyOnFailure([&] {
        CString text;
        bool first = true;
        forEachEntry(document, object, setKey, [&](const PreOrderItem &entry) {
            if (!first)
                text += " / ";
            first = false;
            if (!entry.PackageCode.IsEmpty()) {
                const CPackages &packages = document.GetPackages();
                text += packages.HasPackage(entry.PackageCode) ? packages.GetPackageDescription(entry.PackageCode)
                                                               : ui::LoadString(IDS_PACKAGE) + " " + entry.PackageCode;
                // Ends the visit to this entry only, and the walk goes on. The package text stands
                // for the whole entry, so its copies and selections are not shown.
                return;
            }
            for (int i = 0; i < entry.Selections.size(); ++i) {
                const PreOrderSelection &selection = entry.Selections[i];
                if (i > 0)
                    text += " / ";
                // Only a portrait choice shows its key. Composites and groups show just their
                // kind, so choices with different keys read alike.
                if (selection.Type == PreOrderSelection::Portrait)
                    text += withBullets(ui::LoadString(IDS_PORTRAIT_PACK) + " " + selection.Key);
                else if (selection.Type == PreOrderSelection::Composite)
                    text += ui::LoadString(IDS_COMPOSITE_GROUP);
                else if (selection.Type == PreOrderSelection::Group)
                    text += ui::LoadString(IDS_TRADITIONAL_GROUP);
                if (selection.Copies != 1)
                    text += " x " + number(selection.Copies);
            }
        });
        return text;
    });
}

CString GetOrderItemsSummary(CTheDocument &document, const CObjectID &object, const QList<INT32> &sources,
                             const QList<INT32> &destinations)
{
    const QList<OrderItemWithKey> items = document.GetObjectOrderItems(object, sources, destinations);
    // The offer is asked for only when there are items to name.
    const bool hasOffer = !items.isEmpty() && document.GetOffer().Present;
    CString text, orderKey;
    for (const OrderItemWithKey &item : items) {
        // The heading is written when the key differs from the previous item's, so items of one
        // order must come next to each other or its heading is repeated. Items A and two of B in
        // order 12, then A in order 15, give "#12 [A] [B] x 2 / #15 [A]".
        if (item.orderKey != orderKey) {
            if (!text.IsEmpty())
                text += " / ";
            text += "#" + item.orderKey;
            orderKey = item.orderKey;
        }
        text += " [" + (hasOffer ? document.GetPackageCode(item.item.packageKey) : item.item.packageName) + "]";
        if (item.item.copies != 1)
            text += " x " + number(item.item.copies);
    }
    return text;
}

CString EnterPreOrderCode(CTheDocument &document, const CObjectID &object, const CString &code,
                          const CString &customerKey, const CString &setKey)
{
    if (!IsPreOrderModifierCode(code))
        return SetPreOrderFromText(document, object, code, customerKey, setKey);
    const bool optionsForm = parsesIntoOptions(document);
    const CPreOrders preOrders = document.GetPreOrders(object, customerKey, setKey);
    if (preOrders.empty())
        return CString();
    // front() needs the check for an empty map above. With keys "10" and "9" this picks "9". The
    // iterator points into `preOrders`, which has to live until the return.
    const auto lowest = inKeyOrder(preOrders).front();
    // A copy, because the parser amends the list in place and the old entries are still needed for
    // the comparison after the update.
    PreOrderItemList entries = lowest->second;
    if (!ParsePreOrderCodes(entries, code, optionsForm))
        return CString();
    document.UpdatePreOrder(lowest->first, entries);
    // A store may keep some pre-orders out of reach of UpdatePreOrder (a job file amends only the
    // default set's and customer's): an amendment that did not take is not reported as entered.
    if (entries != lowest->second) {
        // The test looks for the old entries, not for the new ones: a pre-order stored in some
        // other form, or no longer found, counts as amended. When the code left the entries as
        // they were, this second read is skipped and the key is answered.
        const CPreOrders after = document.GetPreOrders(object, customerKey, setKey);
        const auto stored = after.find(lowest->first);
        if (stored != after.end() && stored->second == lowest->second)
            return CString();
    }
    return lowest->first;
}

CString SetPreOrderFromText(CTheDocument &document, const CObjectID &object, const CString &text,
                            const CString &customerKey, const CString &setKey)
{
    PreOrderItemList entries;
    return ParsePreOrderCodes(entries, text, parsesIntoOptions(document))
               ? document.AddPreOrder(object, entries, customerKey, setKey)
               : CString();
}

CString ReplacePreOrderCode(CTheDocument &document, const CObjectID &object, const CString &code,
                            const CString &customerKey, const CString &setKey)
{
    // Amendment codes get no separate route here as they do in EnterPreOrderCode: they too are
    // parsed against an empty list. Parsing comes before SetPreOrder so that a bad code leaves the
    // existing pre-orders alone.
    PreOrderItemList entries;
    if (!ParsePreOrderCodes(entries, code, parsesIntoOptions(document)))
        return CString();
    return document.SetPreOrder(object, entries, customerKey, setKey);
}

bool CheckPreOrderCode(CTheDocument &document, const CString &code)
{
    // An amendment depends on the entries it changes, and no object is given here. True is
    // therefore no promise: EnterPreOrderCode can still answer empty for the same code.
    if (IsPreOrderModifierCode(code) || PreOrderCodeStartsWithDollar(code))
        return true;
    PreOrderItemList entries;
    if (!ParsePreOrderCodes(entries, code, parsesIntoOptions(document)))
        return false;
    return document.ValidatePreOrderEntries(entries);
}

IdList GetPreOrderObjectKeys(CTheDocument &document, DWORD objectType, const CString &setKey)
{
    // Only the ids are kept, so the caller needs `objectType` again to form a full CObjectID.
    IdList keys;
    for (const CObjectID &object : document.GetPreOrderObjects(setKey))
        if (object.type == objectType)
            keys.append(object.id);
    return keys;
}

int ShowOrderError(const CString &context, std::exception_ptr error, UINT style)
{
    CString errorText;
    // Rethrowing a null exception_ptr is undefined, so without an error the box shows just the
    // context and the empty line.
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            // Has to run inside the handler, since it reads the exception being handled. The false
            // leaves a framework exception undeleted, unlike the default used in emptyOnFailure.
            CCurrentException(false).GetText(errorText);
        }
    }
    return ui::AfxMessageBox(context + "\n\n" + errorText, style);
}

std::map<CString, std::map<CString, int>> GetCompositeOrderComponents(CTheDocument &document, const CObjectID &object)
{
    return document.GetOrderItemComponents(object, 2);
}

std::map<CString, std::map<CString, int>> GetGroupOrderComponents(CTheDocument &document, const CObjectID &object)
{
    // The outer key is the text that GetGroupPageRecipients compares with a page's sub type; the
    // inner map counts copies by version.
    return document.GetOrderItemComponents(object, 3);
}

bool HasOrders(CTheDocument &document, const CObjectID &object, const CString &setKey)
{
    return document.HasPreOrders(object, setKey);
}

COleCurrency GetOrdersCost(CTheDocument &document, const CObjectID &object, const CString &setKey)
{
    return document.GetPreOrderPrice(object, setKey);
}

void DeleteItemPreOrders(CTheDocument &document, const CString &subjectId, const CString &setKey)
{
    // Type 2 is a subject, as in SetItemPreOrderText. Only the set narrows the deletion, as no
    // customer is passed.
    document.DeletePreOrders(CObjectID(2, subjectId), setKey);
}
