#pragma once
// The job's subjects (items): one record per subject with its key, label, global id, detail values
// and two flags, in the job list pattern with indexes by label, global id and key and the set of
// subjects waiting for retouching.
#include "model/details/details.h"
#include "model/joblist.h"

#include <string>
#include <vector>

struct ItemRecord {
    CString id;
    std::string gid; // made from the id when the item is added; never stored
    bool flag = false;
    CString key;
    CString label;
    CDetailsValues values;
    CDetails details;            // a details block carried and stored with the item
    bool retouchPending = false; // stored in the schema word
};

struct ItemsTraits {
    static constexpr const char *SourceFile = "itemslist.cpp";
    using Indexes = std::tuple<LabelIndex<&ItemRecord::label>, GlobalIdIndex<&ItemRecord::gid>,
                               KeyIndex<&ItemRecord::key>, FlagSet<&ItemRecord::retouchPending>>;
    using Orders = std::tuple<LabelIndex<&ItemRecord::label>>; // kind 1: label order, items with a label

    static bool KnowsVersion(int version) { return version >= 1 && version <= 3; }
    static WORD WriteSchema(const ItemRecord &item);
    static void ReadFields(Archive &ar, ItemRecord &item, WORD schema);
    static void WriteFields(Archive &ar, const ItemRecord &item, WORD schema);
};

// Departures from the job list pattern: Add makes the global id first; Clear, and a read that finds
// no item, leave the changed flag clear.
//
// The list's stamp tells its state: every change takes a new one from a count shared by all lists
// of the process, so a list that shows a stamp it showed before holds the records it held then,
// but for the text values SetDetailCase changed. What reads the records without regard to case can
// keep what it made of them while the stamp stays.
class CItemsList : private JobList<ItemRecord, ItemsTraits> {
    using Base = JobList<ItemRecord, ItemsTraits>;

public:
    using ITEM = ItemRecord;

    CItemsList() = default;
    // A moved-from list would show its stamp with other records.
    CItemsList(CItemsList &&) = delete;
    CItemsList &operator=(CItemsList &&) = delete;

    using Base::Begin;
    using Base::Contains;
    using Base::Current;
    using Base::GetCount;
    using Base::Ids;
    using Base::IsChanged;
    using Base::Iterator;
    using Base::Next;
    using Base::SetChanged;

    const ITEM &GetItem(const CString &id) const { return Get(id); }
    quint64 Stamp() const { return m_stamp; }
    // Appends the item (the store has checked that its id is new) with its global id made.
    void Add(ITEM item);
    void Remove(const CString &id);
    void SetKey(const CString &id, const CString &key) { change<&ITEM::key>(id, key); }
    void SetLabel(const CString &id, const CString &label) { change<&ITEM::label>(id, label); }
    void SetFlag(const CString &id, bool flag) { change<&ITEM::flag>(id, flag); }
    void SetRetouchPending(const CString &id, bool pending) { change<&ITEM::retouchPending>(id, pending); }
    // An empty value removes the field's value; any other sets it.
    void SetDetailValue(const CString &id, const CString &field, const VARIANT &value);
    void SetDetailValues(const CString &id, const CDetailsValues &values) { change<&ITEM::values>(id, values); }
    // Sets a text field's text value that the caller found to be the held text value lower-cased
    // alike (QString::toLower): the stamp is kept.
    void SetDetailCase(const CString &id, const CString &field, const VARIANT &value);

    std::vector<CString> FindByLabel(const CString &label) const { return FindAll<&ITEM::label>(label); }
    CString FindByKey(const CString &key) const { return Find<&ITEM::key>(key); }
    CString FindByGid(const std::string &gid) const { return Find<&ITEM::gid>(gid); }
    // The ids of the items waiting for retouching, in id order.
    std::vector<CString> GetRetouchIds() const { return IdsIn<&ITEM::retouchPending>(); }

    void Clear();
    void Read(Archive &ar, DuplicateIdsReport *duplicates = nullptr);
    using Base::Write;

private:
    template <auto Field> void change(const CString &id, const typename joblist::MemberOf<decltype(Field)>::Type &value)
    {
        Set<Field>(id, value);
        m_stamp = NewStamp();
    }
    static quint64 NewStamp();
    CDetailsValues withValue(const CString &id, const CString &field, const VARIANT &value) const;

    quint64 m_stamp = NewStamp();
};

void ReadItemsList(Archive &ar, CItemsList &list, DuplicateIdsReport *duplicates = nullptr);
void WriteItemsList(Archive &ar, const CItemsList &list);
