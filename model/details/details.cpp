#include "model/details/details.h"

#include "foundation/base64.h"
#include "platform/guid.h"

void CDetails::Merge(const CDetails &other)
{
    fields.Merge(other.fields);
    values.SetAll(other.values);
}

void CDetails::Clear()
{
    fields.Clear();
    values.Clear();
}

void ReadDetails(Archive &ar, CDetails &details)
{
    ar.ReadKnownSchema(1, __FILE__, __LINE__);
    ReadDetailsFields(ar, details.fields);
    ReadDetailsValues(ar, details.values);
}

void WriteDetails(Archive &ar, const CDetails &details)
{
    ar.WriteSchema(0x0100);
    WriteDetailsFields(ar, details.fields);
    WriteDetailsValues(ar, details.values);
}

CString MakeKeyFromGuid(const BYTE bytes[16])
{
    std::string key = Base64Encode(bytes, 16, false);
    key.erase(key.find('='));
    for (char &c : key)
        if (c == '/')
            c = '-';
    return CString(key.c_str());
}

CString MakeNewKey()
{
    const GUID guid = NewGuid();
    return MakeKeyFromGuid(reinterpret_cast<const BYTE *>(&guid));
}
