#pragma once
// Object identifiers: the key of a job object, its type code, the order of ids in every id-keyed map,
// and the stored forms of ids in records.
#include "foundation/archive/archive.h"
#include "platform/text/cstring.h"

#include <cstdint>
#include <cstring>
#include <functional>

// A job object: its type code (1 folder, 2 item, 4 family, 6 image) and its key.
struct CObjectID {
    CObjectID() = default;
    CObjectID(DWORD type, const CString &id) : type(type), id(id) {}

    DWORD type = 0;
    CString id;

    friend bool operator==(const CObjectID &a, const CObjectID &b) { return a.type == b.type && a.id == b.id; }
    friend bool operator!=(const CObjectID &a, const CObjectID &b) { return !(a == b); }
};

// Where an id falls in the order of ids before its text is looked at: whether it is a decimal number
// of at most 10 characters that the C runtime reads whole within 32 bits (leading blanks and a sign
// allowed, "-" negating modulo 2^32), and that number.
struct IdRank {
    bool numeric = false;
    ULONG value = 0;

    static IdRank Of(const CString &id);
};

// An id with its rank and the head of its text worked out once: the key of the id-keyed maps that
// are large or asked often, so that comparing two keys reads no text unless neither id is numeric
// and their heads are the same.
class IdKey {
public:
    IdKey() = default;
    IdKey(const CString &id) // implicit: maps are asked by id
        : m_id(id), m_rank(IdRank::Of(id)), m_head(m_rank.numeric ? 0 : HeadOf(id))
    {
    }

    const CString &id() const { return m_id; }
    const IdRank &rank() const { return m_rank; }
    // The first kHeadUnits UTF-16 units of a text id, the first in the highest bits, short ids padded
    // with zeros: heads that differ order as their texts do; equal heads leave the texts to decide
    // ("" and a lone NUL unit have one head).
    uint64_t head() const { return m_head; }

    static constexpr int kHeadUnits = 4;
    static uint64_t HeadOf(const CString &id)
    {
        const QString &text = id.qstring();
        const int length = text.size();
        uint64_t head = 0;
        for (int i = 0; i < kHeadUnits; ++i)
            head = head << 16 | (i < length ? text[i].unicode() : 0u);
        return head;
    }

private:
    CString m_id;
    IdRank m_rank;
    uint64_t m_head = 0;
};

// The order of ids: ids that are decimal numbers of at most 10 characters come first by their 32-bit
// value, then all other ids by UTF-16 code unit. Ids of equal value ("7", "07") are equal.
struct IdLess {
    bool operator()(const CString &a, const CString &b) const { return Less(IdRank::Of(a), a, IdRank::Of(b), b); }
    bool operator()(const IdKey &a, const IdKey &b) const
    {
        if (a.rank().numeric || b.rank().numeric || a.head() == b.head())
            return Less(a.rank(), a.id(), b.rank(), b.id());
        return a.head() < b.head();
    }

    static bool Less(const IdRank &ra, const CString &a, const IdRank &rb, const CString &b)
    {
        if (ra.numeric != rb.numeric)
            return ra.numeric;
        return ra.numeric ? ra.value < rb.value : a.qstring() < b.qstring();
    }
    // Negative, zero or positive as the first id comes before, equals or follows the second: one
    // comparison where Less both ways takes two.
    static int Compare(const IdRank &ra, const CString &a, const IdRank &rb, const CString &b)
    {
        if (ra.numeric != rb.numeric)
            return ra.numeric ? -1 : 1;
        if (ra.numeric)
            return ra.value < rb.value ? -1 : ra.value > rb.value ? 1 : 0;
        return a.qstring().compare(b.qstring());
    }
};

// The order of pose codes: codes that start with a non-zero number (as the C runtime reads a leading
// integer: blanks, a sign, digits) come first by that signed number; all others follow by their text
// without regard to case. Codes of the same leading number ("5", "05", "5B") are equivalent.
bool IsKeyBefore(const CString &a, const CString &b);
struct PoseKeyLess {
    bool operator()(const CString &a, const CString &b) const { return IsKeyBefore(a, b); }
};

// The hash of an id that is not a number, from its units read eight bytes at a time, each word mixed
// in by a multiplication and a shift: a few instructions per word where a hash unit by unit spends
// several per unit.
inline uint32_t IdTextHash(const QString &text)
{
    constexpr uint64_t kMix = 0xFF51AFD7ED558CCDull;
    constexpr int kFold = 29;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.constData());
    size_t left = size_t(text.size()) * sizeof(QChar);
    uint64_t hash = left;
    const auto mixIn = [&hash](uint64_t word) {
        hash = (hash ^ word) * kMix;
        hash ^= hash >> kFold;
    };
    for (; left >= sizeof(uint64_t); left -= sizeof(uint64_t), bytes += sizeof(uint64_t)) {
        uint64_t word;
        std::memcpy(&word, bytes, sizeof word);
        mixIn(word);
    }
    uint64_t tail = 0;
    std::memcpy(&tail, bytes, left);
    mixIn(tail);
    return uint32_t(hash ^ (hash >> 32));
}

// Ids that IdLess takes as equal, hashed alike: the key of id indexes that are only looked up.
struct IdHash {
    size_t operator()(const IdKey &key) const
    {
        return key.rank().numeric ? std::hash<ULONG>()(key.rank().value) : IdTextHash(key.id().qstring());
    }
};
struct IdEqual {
    bool operator()(const IdKey &a, const IdKey &b) const
    {
        if (a.rank().numeric != b.rank().numeric)
            return false;
        return a.rank().numeric ? a.rank().value == b.rank().value : a.id() == b.id();
    }
};

// A bare id: schema word 0x0100, then the id as a stored string.
void ReadId(Archive &ar, CString &id);
void WriteId(Archive &ar, const CString &id);
// A full identifier: schema word with version 1 and the type code in the low byte, then the id.
void ReadObjectID(Archive &ar, CObjectID &objectId);
// A type code above 255 has no place in the schema word: Archive::BadSchema, nothing written.
void WriteObjectID(Archive &ar, const CObjectID &objectId);

// The order of object identifiers: by type code, then IdLess of the id.
struct CObjectIDLess {
    bool operator()(const CObjectID &a, const CObjectID &b) const
    {
        return a.type != b.type ? a.type < b.type : IdLess()(a.id, b.id);
    }
};
