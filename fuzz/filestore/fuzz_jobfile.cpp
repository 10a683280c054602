// Reads arbitrary bytes as a job file: a compound file over memory, opened read-only and read whole
// by the job file store, which must refuse what it cannot read with its messages and never crash.
#include "filestore/documentgqv.h"
#include "foundation/files/bytestreams.h"
#include "platform/storage/compoundfile.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    ComPtr<IStorage> root;
    {
        ComPtr<ILockBytes> lockBytes = MakeCom<CBytes_ILockBytes>(&bytes);
        if (FAILED(StgOpenStorageOnILockBytes(lockBytes.get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                                              root.put())))
            return 0;
    }
    static CTheDocumentGQV *store = new CTheDocumentGQV(nullptr);
    try {
        store->ReadJobStorage(root, true);
        store->GetJobNotes();
        store->ClearAll();
    } catch (const std::exception &) {
        // Refused with a message: what the store does with a file it cannot read.
    }
    return 0;
}
