/*
 * Stores an object as its class id followed by its own record, and rebuilds it from that form.
 * Saving and loading share the 16-byte class id format, so the two directions must change
 * together.
 */
#include "platform/com/persist.h"

#include "platform/com/comclasses.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr ULONG kClassIdSize = 16;

} // namespace

HRESULT WriteClassStm(IStream *pStm, REFCLSID rclsid)
{
    if (!pStm)
        return E_INVALIDARG;
    // Each field is encoded separately, so the stored form does not depend on the host's byte
    // order: a Data1 of 0x0000010C is stored as 0C 01 00 00.
    uint8_t bytes[kClassIdSize];
    qToLittleEndian<uint32_t>(rclsid.Data1, bytes);
    qToLittleEndian<uint16_t>(rclsid.Data2, bytes + 4);
    qToLittleEndian<uint16_t>(rclsid.Data3, bytes + 6);
    std::copy(rclsid.Data4, rclsid.Data4 + 8, bytes + 8);
    ULONG written = 0;
    const HRESULT hr = pStm->Write(bytes, kClassIdSize, &written);
    if (FAILED(hr))
        return hr;
    return written == kClassIdSize ? S_OK : STG_E_MEDIUMFULL;
}

HRESULT ReadClassStm(IStream *pStm, CLSID *pclsid)
{
    if (!pStm || !pclsid)
        return E_INVALIDARG;
    uint8_t bytes[kClassIdSize];
    ULONG read = 0;
    const HRESULT hr = pStm->Read(bytes, kClassIdSize, &read);
    if (FAILED(hr))
        return hr;
    // Read can succeed with fewer bytes at the end of a stream, so the count is checked before the
    // caller's id is touched.
    if (read != kClassIdSize)
        return STG_E_READFAULT;
    pclsid->Data1 = qFromLittleEndian<uint32_t>(bytes);
    pclsid->Data2 = qFromLittleEndian<uint16_t>(bytes + 4);
    pclsid->Data3 = qFromLittleEndian<uint16_t>(bytes + 6);
    std::copy(bytes + 8, bytes + 16, pclsid->Data4);
    return S_OK;
}

HRESULT OleSaveToStream(IPersistStream *pPStm, IStream *pStm)
{
    if (!pPStm || !pStm)
        return E_INVALIDARG;
    CLSID clsid;
    HRESULT hr = pPStm->GetClassID(&clsid);
    if (SUCCEEDED(hr))
        hr = WriteClassStm(pStm, clsid);
    if (SUCCEEDED(hr))
        hr = pPStm->Save(pStm, TRUE);
    return hr;
}

HRESULT OleLoadFromStream(IStream *pStm, REFIID iidInterface, void **ppvObj)
{
    if (!ppvObj)
        return E_INVALIDARG;
    *ppvObj = nullptr;
    if (!pStm)
        return E_INVALIDARG;
    CLSID clsid;
    HRESULT hr = ReadClassStm(pStm, &clsid);
    if (FAILED(hr))
        return hr;
    // The smart pointer holds the creation reference; on success the caller keeps the separate one
    // that QueryInterface adds.
    ComPtr<IPersistStream> object;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IPersistStream::iid(), reinterpret_cast<void **>(object.put()));
    if (SUCCEEDED(hr))
        hr = object->Load(pStm);
    if (SUCCEEDED(hr))
        hr = object->QueryInterface(iidInterface, ppvObj);
    return hr;
}
