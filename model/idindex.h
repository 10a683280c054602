#pragma once
// IdIndex: the id index of the job lists, a hash table of values keyed by the ids they name, where
// ids that IdLess takes as equal ("7" and "07") are one key. Open addressing with linear probing:
// a slot holds the id's hash, whether the id is numeric, and the value, so that a look-up reads one
// slot and then the one value whose hash matches. A node-based map reads a bucket, the node before
// the match and the node itself, three places scattered over memory: with tens of thousands of
// subjects walked by id (a names export) those misses were the larger part of the walk.
#include "model/objectid.h"

#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

// Value: copyable, default-constructible. IdOf: `const CString &operator()(const Value &)`, the id
// the value was entered under (read only to compare ids that are not numbers).
template <class Value, class IdOf> class IdIndex {
public:
    size_t size() const { return m_size; }

    // The value entered under an id equal to `id`, or null.
    const Value *find(const CString &id) const
    {
        const Key key = keyOf(id);
        const size_t at = slotOf(key, id);
        return at == kNone ? nullptr : &m_slots[at].value;
    }

    // Enters the value under `id`; false, changing nothing, when an equal id is already there.
    bool insert(const CString &id, const Value &value)
    {
        // Room first, so that one probe both looks for the id and finds the free slot it ends at.
        if ((m_size + 1) * kLoadDivisor > m_slots.size() * kLoadDividend)
            rehash(std::max(kFewestSlots, m_slots.size() * 2));
        const Key key = keyOf(id);
        const State state = key.numeric ? kNumeric : kText;
        const size_t mask = m_slots.size() - 1;
        size_t at = homeOf(key.hash);
        for (; m_slots[at].state != kEmpty; at = (at + 1) & mask)
            if (matches(m_slots[at], key, state, id))
                return false;
        m_slots[at] = Slot{key.hash, state, value};
        ++m_size;
        return true;
    }

    // Takes out the entry of an id equal to `id`; false when there is none.
    bool erase(const CString &id)
    {
        size_t hole = slotOf(keyOf(id), id);
        if (hole == kNone)
            return false;
        // Backward shift: each later entry of the run that may move into the hole does, so that no
        // look-up meets an empty slot before its entry.
        const size_t mask = m_slots.size() - 1;
        for (size_t next = (hole + 1) & mask; m_slots[next].state != kEmpty; next = (next + 1) & mask) {
            const size_t home = homeOf(m_slots[next].hash);
            const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
            if (!stays) {
                m_slots[hole] = m_slots[next];
                hole = next;
            }
        }
        m_slots[hole] = Slot();
        --m_size;
        return true;
    }

    void clear()
    {
        m_slots.clear();
        m_size = 0;
    }

    // Room for `count` entries without growing.
    void reserve(size_t count)
    {
        size_t wanted = kFewestSlots;
        while (wanted * kLoadDividend < count * kLoadDivisor)
            wanted *= 2;
        if (wanted > m_slots.size())
            rehash(wanted);
    }

    // Calls f(value) for every entry, in no particular order.
    template <class F> void forEach(F f) const
    {
        for (const Slot &slot : m_slots)
            if (slot.state != kEmpty)
                f(slot.value);
    }

private:
    enum State : uint8_t { kEmpty, kText, kNumeric };
    struct Key {
        uint32_t hash;
        bool numeric;
    };
    struct Slot {
        uint32_t hash = 0;
        State state = kEmpty;
        Value value{};
    };
    static constexpr size_t kNone = SIZE_MAX;
    static constexpr size_t kFewestSlots = 16;
    // At most half the slots are used: short runs keep probes and erase shifts few.
    static constexpr size_t kLoadDividend = 1;
    static constexpr size_t kLoadDivisor = 2;

    // A numeric id hashes as its value (equal values are equal ids); any other by its text.
    static Key keyOf(const CString &id)
    {
        const IdRank rank = IdRank::Of(id);
        return rank.numeric ? Key{uint32_t(rank.value), true} : Key{IdTextHash(id.qstring()), false};
    }

    // Spreads the hash over the table (Fibonacci hashing): text hashes of similar ids and runs of
    // numbers differ mostly in their low bits.
    size_t homeOf(uint32_t hash) const
    {
        constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
        return size_t((uint64_t(hash) * kGolden) >> 32) & (m_slots.size() - 1);
    }

    size_t slotOf(const Key &key, const CString &id) const
    {
        if (m_slots.empty())
            return kNone;
        const size_t mask = m_slots.size() - 1;
        const State state = key.numeric ? kNumeric : kText;
        for (size_t at = homeOf(key.hash);; at = (at + 1) & mask) {
            const Slot &slot = m_slots[at];
            if (slot.state == kEmpty)
                return kNone;
            if (matches(slot, key, state, id))
                return at;
        }
    }

    // Numeric ids of one hash are one value; texts are compared.
    static bool matches(const Slot &slot, const Key &key, State state, const CString &id)
    {
        return slot.hash == key.hash && slot.state == state && (key.numeric || IdOf()(slot.value) == id);
    }

    void place(const Slot &slot)
    {
        const size_t mask = m_slots.size() - 1;
        size_t at = homeOf(slot.hash);
        while (m_slots[at].state != kEmpty)
            at = (at + 1) & mask;
        m_slots[at] = slot;
    }

    void rehash(size_t slotCount)
    {
        std::vector<Slot> old(slotCount);
        old.swap(m_slots);
        for (const Slot &slot : old)
            if (slot.state != kEmpty)
                place(slot);
    }

    std::vector<Slot> m_slots; // empty, or a power of two
    size_t m_size = 0;
};

// The first entry of each group of equal keys in a multimap ordered by id, found by hashing the id:
// an ordered search for an id reads a node on every level of the tree, most of them cold. The owner
// tells it of every entry added and of every entry before it goes; a multimap adds an entry after
// those with an equal key, so only an entry of a new group starts one. IdOfKey:
// `const CString &operator()(const Multimap::key_type &)`, the id part of a key; the index keeps
// one group per id, so the map's keys of one id are equal under the map's order.
template <class Multimap, class IdOfKey> class GroupStarts {
public:
    using Entry = typename Multimap::const_iterator;

    // The first entry whose key has an id equal to `id`, or null.
    const Entry *find(const CString &id) const { return m_index.find(id); }

    // Calls f(entry) for each entry of the group of `id`, in the map's order.
    template <class F> void forEachOf(const Multimap &map, const CString &id, F f) const
    {
        const Entry *first = find(id);
        if (!first)
            return;
        for (Entry it = *first; it != map.end() && !map.key_comp()((*first)->first, it->first); ++it)
            f(*it);
    }

    void added(Entry entry) { m_index.insert(IdOfKey()(entry->first), entry); }

    // Before `entry` leaves `map`: the next entry of its group, if any, starts the group.
    void erasing(const Multimap &map, Entry entry)
    {
        const CString &id = IdOfKey()(entry->first);
        const Entry *first = m_index.find(id);
        if (!first || *first != entry)
            return;
        m_index.erase(id);
        const Entry next = std::next(entry);
        if (next != map.end() && !map.key_comp()(entry->first, next->first))
            m_index.insert(IdOfKey()(next->first), next);
    }

    // Before the whole group of `id` leaves the map.
    void erasingGroup(const CString &id) { m_index.erase(id); }

    void clear() { m_index.clear(); }

private:
    struct EntryId {
        const CString &operator()(const Entry &entry) const { return IdOfKey()(entry->first); }
    };
    IdIndex<Entry, EntryId> m_index;
};
