/*
 * Adds to the job list pattern the stored form of an item and a stamp that changes with the
 * records. Changes go through the base list and then take a new stamp; SetDetailCase alone goes
 * past that step. Detail values are changed by copying the item's whole set, altering one field
 * and setting the set back, so that the base sees one field change.
 */
#include "model/subjects/itemslist.h"

#include "model/objectgid.h"

#include <atomic>

WORD ItemsTraits::WriteSchema(const ItemRecord &item)
{
    // The high byte is the version, and bit 0 carries the retouch flag: an item with a key that
    // waits for retouching gets 0x0201.
    const WORD version = item.key.IsEmpty() && !item.flag ? 0x0100 : 0x0200;
    return WORD(version | (item.retouchPending ? 1 : 0));
}

void ItemsTraits::ReadFields(Archive &ar, ItemRecord &item, WORD schema)
{
    GetObjectGid(item); // made afresh on every read
    item.retouchPending = schema & 1;
    ar.ReadString(item.label);
    ReadDetailsValues(ar, item.values);
    ReadDetails(ar, item.details);
    if (schema >> 8 >= 2) {
        ar.ReadString(item.key);
        DWORD flags = 0;
        ar.ReadDword(flags);
        item.flag = flags & 1;
    }
    // Version 3 holds one more string, which must be read to reach the next data though its text
    // isn't kept. WriteSchema never chooses this version.
    if (schema >> 8 == 3) {
        CString dropped;
        ar.ReadString(dropped);
    }
}

void ItemsTraits::WriteFields(Archive &ar, const ItemRecord &item, WORD schema)
{
    ar.WriteString(item.label);
    WriteDetailsValues(ar, item.values);
    WriteDetails(ar, item.details);
    if (schema >> 8 >= 2) {
        ar.WriteString(item.key);
        ar.WriteDword(DWORD(item.flag ? 1 : 0));
    }
}

quint64 CItemsList::NewStamp()
{
    static std::atomic<quint64> count{0};
    // Counts up before answering, so the first stamp is 1; the atomic count keeps stamps distinct
    // across threads.
    return ++count;
}

void CItemsList::Add(ITEM item)
{
    // Must come before the move below, so that the base list gets the item with its global id in
    // place.
    GetObjectGid(item);
    Base::Add(std::move(item));
    m_stamp = NewStamp();
}

void CItemsList::Remove(const CString &id)
{
    Base::Remove(id);
    m_stamp = NewStamp();
}

CDetailsValues CItemsList::withValue(const CString &id, const CString &field, const VARIANT &value) const
{
    CDetailsValues values = GetItem(id).values;
    if (value.vt == VT_EMPTY)
        values.Remove(field);
    else
        values.Set(field, value);
    return values;
}

void CItemsList::SetDetailValue(const CString &id, const CString &field, const VARIANT &value)
{
    SetDetailValues(id, withValue(id, field, value));
}

void CItemsList::SetDetailCase(const CString &id, const CString &field, const VARIANT &value)
{
    // Calls Set directly instead of change, which would take a new stamp.
    Set<&ITEM::values>(id, withValue(id, field, value));
}

void CItemsList::Clear()
{
    // Assigns a fresh base list, which drops the records and the changed flag together; the stamp
    // lies outside the base and is renewed separately.
    static_cast<Base &>(*this) = Base();
    m_stamp = NewStamp();
}

void CItemsList::Read(Archive &ar, DuplicateIdsReport *duplicates)
{
    // The pattern's reader sets the changed flag when it clears; an empty stored list leaves it clear.
    struct ClearWhenEmpty {
        CItemsList &list;
        // Runs on every way out, so a read that throws before holding an item also ends in a
        // cleared list.
        ~ClearWhenEmpty()
        {
            if (list.GetCount() == 0)
                list.Clear();
        }
    } clearWhenEmpty{*this};
    // Taken before reading, so that a read that fails halfway doesn't leave the old stamp on other
    // records.
    m_stamp = NewStamp();
    Base::Read(ar, duplicates);
}

void ReadItemsList(Archive &ar, CItemsList &list, DuplicateIdsReport *duplicates)
{
    list.Read(ar, duplicates);
}
void WriteItemsList(Archive &ar, const CItemsList &list)
{
    list.Write(ar);
}
