#include "model/objectid.h"

#include "platform/text/wconv.h"

#include <cerrno>

namespace {

constexpr WORD IdSchema = 0x0100;

// Reads a schema word of version 1 and answers its low byte.
BYTE readVersion1(Archive &ar)
{
    return BYTE(ar.ReadKnownSchema(1, __FILE__, __LINE__));
}

// Whether an id is a decimal number of 1 to 10 characters that the C runtime reads whole and within
// 32 bits (leading blanks and a sign allowed, "-" negating modulo 2^32), and its value.
bool numericId(const CString &id, ULONG &value)
{
    const int length = id.GetLength();
    if (length < 1 || length > 10)
        return false;
    const char16_t *text = id.GetString();
    // Fast paths for the common shapes, plain digits and ids that start with a letter; anything
    // else (blanks, signs) goes through the runtime's reading.
    uint64_t digits = 0;
    int i = 0;
    for (; i < length && text[i] >= u'0' && text[i] <= u'9'; ++i)
        digits = digits * 10 + (text[i] - u'0');
    if (i == length) {
        value = ULONG(digits);
        return digits <= 0xFFFFFFFFu;
    }
    const char16_t first = text[0];
    if (i == 0 && ((first >= u'A' && first <= u'Z') || (first >= u'a' && first <= u'z')))
        return false;
    char16_t *end = nullptr;
    errno = 0;
    value = wcstoul(text, &end, 10);
    return end == text + length && errno != ERANGE;
}

} // namespace

IdRank IdRank::Of(const CString &id)
{
    IdRank rank;
    if (!numericId(id, rank.value))
        rank = IdRank();
    else
        rank.numeric = true;
    return rank;
}

bool IsKeyBefore(const CString &a, const CString &b)
{
    const int na = _wtoi(a.GetString());
    const int nb = _wtoi(b.GetString());
    if (na != 0)
        return nb == 0 || na < nb;
    return nb == 0 && a.CompareNoCase(b) < 0;
}

void ReadId(Archive &ar, CString &id)
{
    readVersion1(ar);
    ar.ReadString(id);
}

void WriteId(Archive &ar, const CString &id)
{
    ar.WriteSchema(IdSchema);
    ar.WriteString(id);
}

void ReadObjectID(Archive &ar, CObjectID &objectId)
{
    objectId.type = readVersion1(ar);
    ar.ReadString(objectId.id);
}

void WriteObjectID(Archive &ar, const CObjectID &objectId)
{
    if (objectId.type > 0xFF)
        throw Archive::BadSchema(__FILE__, __LINE__);
    ar.WriteSchema(IdSchema | objectId.type);
    ar.WriteString(objectId.id);
}
