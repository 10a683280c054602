#include "model/details/details.h"

#include "foundation/base64.h"
#include "platform/guid.h"

#include <algorithm>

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
    // 16 bytes encode to 22 characters and "==", which the key leaves out.
    constexpr int kKeyLength = 22;
    char key[24];
    Base64EncodeTo(bytes, 16, false, key);
    std::replace(key, key + kKeyLength, '/', '-');
    // Base-64 text is ASCII: taken as Latin-1 with its known length, without a UTF-8 decode.
    return CString(QString::fromLatin1(key, kKeyLength));
}

CString MakeNewKey()
{
    const GUID guid = NewGuid();
    return MakeKeyFromGuid(reinterpret_cast<const BYTE *>(&guid));
}
