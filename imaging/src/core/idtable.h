#pragma once
// IdTable: the interface ids a class answers, each with a value (the cast to that interface), found
// by a hash of the id. QueryInterface runs on every kind test a caller makes, most of them refused,
// and a class lists up to twenty interfaces: one hashed slot and a probe or two replace comparing
// the id with each of them.
#include "platform/com/guid.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace imaging::detail {

// The slot an id hashes to in a table of 2^bits slots.
inline unsigned idSlot(const GUID &id, unsigned bits)
{
    constexpr uint64_t kMix = 0x9E3779B97F4A7C15ull; // 2^64 / golden ratio: spreads every input bit upwards
    uint64_t w[2];
    std::memcpy(w, &id, sizeof w);
    return unsigned(((w[0] ^ (w[1] * kMix)) * kMix) >> (64 - bits));
}

template <class Value> class IdTable {
public:
    static constexpr unsigned kBits = 6;
    static constexpr unsigned kSlots = 1u << kBits;
    // At most half the slots are used, so that a refused id meets an empty slot soon.
    static constexpr unsigned kMaxIds = kSlots / 2;

    using Entry = std::pair<const GUID *, Value>;

    // The entries in order; an id listed again keeps its first value. Value{} marks an empty slot,
    // so no entry has it.
    template <size_t N> explicit IdTable(const Entry (&entries)[N])
    {
        static_assert(N <= kMaxIds, "too many interfaces for one id table");
        for (const auto &[id, value] : entries) {
            Slot *slot = probe(*id);
            if (slot->value != Value{})
                continue;
            std::memcpy(slot->id, id, sizeof slot->id);
            slot->value = value;
        }
    }

    // The value listed for `id`, or Value{} when the table does not list it.
    Value find(const GUID &id) const { return const_cast<IdTable *>(this)->probe(id)->value; }

private:
    struct Slot {
        uint64_t id[2] = {0, 0};
        Value value{};
    };

    // The slot holding `id`, or the empty slot where it would go.
    Slot *probe(const GUID &id)
    {
        uint64_t w[2];
        std::memcpy(w, &id, sizeof w);
        for (unsigned i = idSlot(id, kBits);; i = (i + 1) % kSlots) {
            Slot &slot = m_slots[i];
            if (slot.value == Value{} || (slot.id[0] == w[0] && slot.id[1] == w[1]))
                return &slot;
        }
    }

    Slot m_slots[kSlots];
};

} // namespace imaging::detail
