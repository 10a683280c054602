#include "model/objectid.h"

#include "platform/wconv.h"

#include <cerrno>
#include <optional>

namespace {

constexpr WORD IdSchema = 0x0100;

// Reads a schema word of version 1 and answers its low byte.
BYTE readVersion1(Archive &ar)
{
    const WORD schema = ar.ReadSchema();
    if (schema >> 8 != 1)
        throw Archive::BadSchema(__FILE__, __LINE__);
    return BYTE(schema);
}

// The value of an id that is a decimal number of 1 to 10 characters read whole by wcstoul without a
// range error; nothing for any other id.
std::optional<ULONG> numericValue(const CString &id)
{
    const int length = id.GetLength();
    if (length < 1 || length > 10)
        return std::nullopt;
    const char16_t *text = id.GetString();
    // Most ids are plain digits or begin with a letter: decide those without the C runtime.
    if (text[0] >= u'0' && text[0] <= u'9') {
        uint64_t value = 0;
        int i = 0;
        while (i < length && text[i] >= u'0' && text[i] <= u'9')
            value = value * 10 + (text[i++] - u'0');
        if (i == length)
            return value <= 0xFFFFFFFFu ? std::optional<ULONG>(ULONG(value)) : std::nullopt;
        return std::nullopt; // digits then something else: wcstoul stops before the end
    }
    if (text[0] > u' ' && text[0] != u'+' && text[0] != u'-' && text[0] < 0x80)
        return std::nullopt;
    char16_t *end = nullptr;
    errno = 0;
    const ULONG value = wcstoul(text, &end, 10);
    if (errno == ERANGE || end != text + length)
        return std::nullopt;
    return value;
}

} // namespace

bool IdLess::operator()(const CString &a, const CString &b) const
{
    const std::optional<ULONG> numberA = numericValue(a);
    const std::optional<ULONG> numberB = numericValue(b);
    if (numberA)
        return !numberB || *numberA < *numberB;
    return !numberB && a < b;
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
