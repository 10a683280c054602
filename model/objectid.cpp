#include "model/objectid.h"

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

} // namespace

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
