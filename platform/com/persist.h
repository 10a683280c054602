#pragma once
// Objects that save themselves into a stream (IPersist, IPersistStream), and the stored form of such
// an object with its class: OleSaveToStream writes the class id (16 bytes in the Windows GUID byte
// order: Data1, Data2, Data3 little-endian, then Data4) followed by the object's own record;
// OleLoadFromStream reads the class id, creates the class (platform/com/comclasses.h) and lets the new
// object read its record.
#include "platform/storage/storageinterfaces.h"

struct IPersist : IUnknown {
    TESSALIN_IID(IPersist, "{0000010C-0000-0000-C000-000000000046}")
    // The class id that OleSaveToStream stores for the object.
    virtual HRESULT GetClassID(CLSID *pClassID) = 0;
};

struct IPersistStream : IPersist {
    TESSALIN_IID(IPersistStream, "{00000109-0000-0000-C000-000000000046}")
    // S_OK when the object changed since its last save, S_FALSE when not.
    virtual HRESULT IsDirty() = 0;
    // Reads the object's record from the stream's position, leaving the stream after its last byte.
    virtual HRESULT Load(IStream *pStm) = 0;
    // Writes the object's record at the stream's position; fClearDirty clears the changed state.
    virtual HRESULT Save(IStream *pStm, BOOL fClearDirty) = 0;
    // An upper bound of the record's size in bytes.
    virtual HRESULT GetSizeMax(ULARGE_INTEGER *pcbSize) = 0;
};

// Writes or reads a class id at the stream's position. ReadClassStm answers STG_E_READFAULT when the
// stream ends before 16 bytes (the stream's position is then undefined).
HRESULT WriteClassStm(IStream *pStm, REFCLSID rclsid);
HRESULT ReadClassStm(IStream *pStm, CLSID *pclsid);

// Writes the object's class id (IPersist::GetClassID) and then its record (IPersistStream::Save
// with fClearDirty TRUE). The first failure is the answer; bytes already written stay.
HRESULT OleSaveToStream(IPersistStream *pPStm, IStream *pStm);

// Reads what OleSaveToStream wrote: a new object of the stored class, loaded from the stream and
// asked for iidInterface. REGDB_E_CLASSNOTREG for a class that is not registered; the failure of
// ReadClassStm, of creation, of IPersistStream::Load or of the final QueryInterface otherwise. On
// failure *ppvObj is null and no object is kept.
HRESULT OleLoadFromStream(IStream *pStm, REFIID iidInterface, void **ppvObj);
