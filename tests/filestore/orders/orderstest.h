#pragma once
// Shared set-up of the order and pre-order tests of the job file store: a store whose package
// look-ups (answered by the offer and package topics of the store) come from the test, a job with
// subjects, a family and folders, builders of orders and pre-order entries, and a sink that names
// the order events in the order raised.
#include "tests/filestore/gqvtest.h"

#include <map>

namespace gqvtest {

class OrdersStore : public CTheDocumentGQV {
public:
    using CTheDocumentGQV::CTheDocumentGQV;

    // The package code of a key: the test's table, else the key itself.
    CString GetPackageCode(const CString &packageKey) override
    {
        const auto found = codes.find(packageKey);
        return found == codes.end() ? packageKey : found->second;
    }
    CPackages &GetPackages() override { return packages; }

    std::map<CString, CString> codes;
    CPackages packages;
};

// Names the order, pre-order, identification and retouch events ("ObjectOrderChange:2:id:set").
class OrderEvents : public EventSink {
public:
    int OnEvent(EventSource *, Event &e) override
    {
        const auto t = [](const CString &s) { return s.toUtf8(); };
        if (dynamic_cast<ProcessOrdersBeginEvent *>(&e))
            names.push_back("Begin");
        else if (dynamic_cast<ProcessOrdersEndEvent *>(&e))
            names.push_back("End");
        else if (auto *o = dynamic_cast<ObjectOrderChangeEvent *>(&e))
            names.push_back("ObjectOrderChange:" + std::to_string(o->objectType) + ":" + t(o->objectId) + ":" +
                            t(o->setId));
        else if (auto *a = dynamic_cast<AddOrderSetEvent *>(&e))
            names.push_back("AddOrderSet:" + t(a->setId));
        else if (auto *r = dynamic_cast<RemoveOrderSetEvent *>(&e))
            names.push_back("RemoveOrderSet:" + t(r->setId));
        else if (auto *n = dynamic_cast<RenameOrderSetEvent *>(&e))
            names.push_back("RenameOrderSet:" + t(n->setId));
        else if (auto *m = dynamic_cast<MoveOrderSetEvent *>(&e))
            names.push_back("MoveOrderSet:" + t(m->targetSetId) + ":" + t(m->sourceSetId));
        else if (auto *i = dynamic_cast<OrderItemIdentifiedEvent *>(&e))
            names.push_back("OrderItemIdentified:" + t(i->orderKey) + ":" + t(i->itemKey) + ":" +
                            std::to_string(i->status) + ":" + std::to_string(i->objectType) + ":" + t(i->objectId));
        else if (auto *c = dynamic_cast<ObjectRetouchChangeEvent *>(&e))
            names.push_back("ObjectRetouchChange:" + std::to_string(c->objectType) + ":" + t(c->objectId));
        else if (auto *ci = dynamic_cast<ChangeItemEvent *>(&e))
            names.push_back("ChangeItem:" + t(ci->id));
        else if (dynamic_cast<ItemEvent *>(&e))
            names.push_back("Item");
        return 0;
    }
    std::vector<std::string> names;
};

inline COrderItem Item(const char *key, LONG targetType, const CString &targetKey, const char *packageKey = "k1",
                       const char *options = "", LONG copies = 1)
{
    COrderItem item;
    item.Init(CString(key), CString(), targetType, targetKey, CString(), CString(packageKey), CString(), CString(),
              CString(), CString(options), copies);
    return item;
}

// An order of the source and destination (source 0: a paper order, kind 0).
inline COrder Order(const char *key, LONG source, const char *set, QList<COrderItem> items)
{
    COrder order(source, 1, 0, CString(key), CString(), CObjectID());
    order.preOrderSet = CString(set);
    for (COrderItem &item : items)
        item.orderKey = order.key;
    order.items = items;
    return order;
}

inline PreOrderItem Entry(const char *packageCode, SHORT copies = 1, QList<PreOrderSelection> selections = {})
{
    PreOrderItem entry;
    entry.PackageCode = CString(packageCode);
    entry.Copies = copies;
    entry.Selections = selections;
    return entry;
}

// A job with three subjects (Ann Smith, John Smith, Sam Jones), a family and two folders, each with
// a key, saved once; the store's package look-ups are the test's.
class OrdersTest : public StoreTest {
protected:
    OrdersTest()
    {
        m_previous = CTheDocument::RegisterStoreKind(
            2, {[](CTheDocument *owner) { return std::make_unique<OrdersStore>(owner); }, {}});
        document = std::make_unique<CTheDocument>(2);
        document->Attach(&events);
        document->Attach(&orderEvents);
    }
    ~OrdersTest() override
    {
        document.reset();
        CTheDocument::RegisterStoreKind(2, m_previous);
    }

    void SetUp() override
    {
        ASSERT_TRUE(store().CreateJob(path("orders.gqv"), 0, {}, false));
        CDetailsFields fields;
        for (const auto &[id, name, special] :
             {std::tuple{"last", "Lastname", SpecialLastName}, std::tuple{"first", "Firstname", SpecialFirstName},
              std::tuple{"code", "ID", SpecialUnique}}) {
            CDetailsField field;
            field.id = CString(id);
            field.name = CString(name);
            field.special = special;
            fields.Add(field);
        }
        store().SetItemDetailFields(fields);
        home = store().AddFolder(CString(), CString("Home"), CDetailsValues());
        other = store().AddFolder(CString(), CString("Other"), CDetailsValues());
        store().EnsureFolderKey(home);
        store().EnsureFolderKey(other);
        ann = subject("Smith", "Ann", "A1");
        john = subject("Smith", "John", "J1");
        sam = subject("Jones", "Sam", "S1");
        family = CString("fam1");
        CFamiliesList::FAMILY record;
        record.id = family;
        record.key = CString("FAMKEY01");
        // Families are added by operations the store does not have yet.
        structure().families.Add(record);
        structure().familySetLinks.Set(family, CString());
        ASSERT_TRUE(store().SaveJob());
        events.names.clear();
        orderEvents.names.clear();
    }

    CString subject(const char *last, const char *first, const char *code, const CString &id = CString())
    {
        const CDetailsValues values = CDetailsValues()
                                          .With(CString("last"), Variant(CString(last)))
                                          .With(CString("first"), Variant(CString(first)))
                                          .With(CString("code"), Variant(CString(code)));
        if (id.IsEmpty())
            return store().AddItem(home, CString(first), values);
        ItemRecord record;
        record.id = id;
        record.key = CString("K") + id;
        record.label = CString(first);
        record.values = values;
        return store().InsertItem(record, home);
    }

    OrdersStore &orders() { return static_cast<OrdersStore &>(store()); }
    gqv::StructureHoldings &structure() { return const_cast<gqv::StructureHoldings &>(store().Structure()); }
    CObjectID subjectObject(const CString &id) { return CObjectID(2, id); }
    CString keyOf(const CString &id) { return store().GetItemKey(id); }

    OrderEvents orderEvents;
    CString home, other, ann, john, sam, family;

private:
    CTheDocument::StoreKind m_previous;
};

} // namespace gqvtest
