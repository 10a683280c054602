/*
 * Merges, clears and stores a set of detail fields together with its values, and makes the short
 * text keys used as ids. The key functions turn the 16 bytes of a GUID into text, singly or in a
 * batch.
 */
#include "model/details/details.h"

#include "foundation/text/base64.h"
#include "platform/com/guid.h"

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
    // The standard alphabet with "-" for "/"; 16 bytes encode to 22 characters and "==", which the
    // key leaves out. Written straight into the string made at its size.
    static constexpr char kKeyAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-";
    // 16 bytes are 128 bits at 6 bits a character: 21 characters hold 126 and the 22nd the last 2.
    // The string starts uninitialised, so the encoder must fill exactly this many.
    constexpr int kKeyLength = 22;
    QString key(kKeyLength, Qt::Uninitialized);
    Base64EncodeIn(kKeyAlphabet, bytes, 16, false, key.data());
    return CString(key);
}

CString MakeNewKey()
{
    const GUID guid = NewGuid();
    // Encodes the GUID as it lies in memory, not its printed form.
    return MakeKeyFromGuid(reinterpret_cast<const BYTE *>(&guid));
}

std::vector<CString> MakeNewKeys(size_t count)
{
    std::vector<GUID> guids(count);
    NewGuids(guids.data(), count);
    std::vector<CString> keys;
    keys.reserve(count);
    for (const GUID &guid : guids)
        keys.push_back(MakeKeyFromGuid(reinterpret_cast<const BYTE *>(&guid)));
    return keys;
}
