#include "model/usagerecord.h"

void CUsageRecord::Write(Archive &ar) const
{
    ar.WriteSchema(0x0100);
    ar.WriteString(applicationTitle);
    ar.WriteString(buildText);
    ar.WriteDword(reserved);
    ar.WriteString(user);
    ar.WriteString(computer);
    ar.WriteQword(time);
    ar.Write(reservedBytes.data(), ULONG(reservedBytes.size()));
}

void CUsageRecord::Read(Archive &ar)
{
    if ((ar.ReadSchema() >> 8) != 1)
        throw Archive::BadSchema("documentfile", __LINE__);
    ar.ReadString(applicationTitle);
    ar.ReadString(buildText);
    ar.ReadDword(reserved);
    ar.ReadString(user);
    ar.ReadString(computer);
    ar.ReadQword(time);
    reservedBytes.fill(0);
    ar.Read(reservedBytes.data(), ULONG(reservedBytes.size())); // a short read here is not an error
    empty = false;
}

bool operator==(const CUsageRecord &a, const CUsageRecord &b)
{
    return a.applicationTitle == b.applicationTitle && a.buildText == b.buildText && a.reserved == b.reserved
        && a.user == b.user && a.computer == b.computer && a.time == b.time && a.reservedBytes == b.reservedBytes
        && a.empty == b.empty;
}
