// Opens arbitrary bytes as a compound file, walks and reads every element, then changes a few and
// commits, so that hostile directories, chains and sizes meet both the reader and the writer.
#include "platform/storage/compoundfile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Keeps the whole file in memory behind ILockBytes. The data member is public so that the fuzz
// entry can fill it before opening, and so that a second open sees what a commit left there.
class BufferLockBytes : public ComObject<ILockBytes> {
public:
    std::vector<uint8_t> data;

    HRESULT ReadAt(ULARGE_INTEGER offset, void *pv, ULONG cb, ULONG *read) override
    {
        const uint64_t at = offset.QuadPart;
        // A read past the end is not an error: with 600 bytes held, 512 asked at offset 512 gives
        // 88, at offset 600 gives 0. The caller has to look at the count, since the result is S_OK
        // either way.
        const size_t n = at >= data.size() ? 0 : size_t(std::min<uint64_t>(cb, data.size() - at));
        if (n)
            std::memcpy(pv, data.data() + at, n);
        *read = ULONG(n);
        return S_OK;
    }
    HRESULT WriteAt(ULARGE_INTEGER offset, const void *pv, ULONG cb, ULONG *written) override
    {
        const uint64_t end = offset.QuadPart + cb;
        // The 64 MiB cap, here and in SetSize, keeps a damaged size or sector number from making
        // the process allocate gigabytes; the writer sees a full medium instead.
        if (end > (64u << 20))
            return STG_E_MEDIUMFULL;
        if (end > data.size())
            data.resize(size_t(end));
        std::memcpy(data.data() + offset.QuadPart, pv, cb);
        *written = cb;
        return S_OK;
    }
    HRESULT Flush() override { return S_OK; }
    HRESULT SetSize(ULARGE_INTEGER cb) override
    {
        if (cb.QuadPart > (64u << 20))
            return STG_E_MEDIUMFULL;
        data.resize(size_t(cb.QuadPart));
        return S_OK;
    }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT Stat(STATSTG *st, DWORD) override
    {
        *st = STATSTG();
        st->cbSize.QuadPart = data.size();
        return S_OK;
    }
};

constexpr DWORD kChild = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

// Goes through the storages with a stack of its own, so deep nesting in the input costs no call
// depth. A storage found is queued and entered after the current one is finished.
void Walk(IStorage *root)
{
    std::vector<ComPtr<IStorage>> pending{ComPtr<IStorage>(root)};
    char buffer[4096];
    // One budget covers all storages of a call, so directory entries that form a loop still end.
    // The 2000th element is fetched but no longer handled.
    int budget = 2000; // elements visited per input
    while (!pending.empty() && budget > 0) {
        ComPtr<IStorage> storage = pending.back();
        pending.pop_back();
        ComPtr<IEnumSTATSTG> e;
        if (FAILED(storage->EnumElements(0, nullptr, 0, e.put())))
            continue;
        STATSTG st;
        ULONG got = 0;
        bool first = true;
        while (e->Next(1, &st, &got) == S_OK && --budget > 0) {
            const std::u16string name = st.pwcsName.toStdU16String();
            if (st.type == STGTY_STORAGE) {
                ComPtr<IStorage> sub;
                if (SUCCEEDED(storage->OpenStorage(name.c_str(), nullptr, kChild, nullptr, 0, sub.put())))
                    pending.push_back(sub);
                continue;
            }
            ComPtr<IStream> stream;
            if (FAILED(storage->OpenStream(name.c_str(), nullptr, kChild, 0, stream.put())))
                continue;
            ULONG read = 0;
            // The bytes are dropped; reading to the end is what makes the reader follow the
            // stream's whole sector chain.
            while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) {
            }
            if (first) {
                // Change the first stream of each storage: append across the cutoff, then cut it.
                stream->Write("fuzz", 4, nullptr);
                ULARGE_INTEGER size;
                // The format keeps streams under 4096 bytes in the mini stream. A 100-byte stream
                // grows to 104, then to 5000 in ordinary sectors, then returns to the mini stream
                // at 10.
                size.QuadPart = 5000;
                stream->SetSize(size);
                size.QuadPart = 10;
                stream->SetSize(size);
                first = false;
            } else {
                // The exclusive handle is released before its element is destroyed. The enumerator
                // stays in use meanwhile, so it meets a directory that changes under it.
                stream.reset();
                storage->DestroyElement(name.c_str());
            }
        }
        ComPtr<IStream> added;
        storage->CreateStream(u"added", STGM_CREATE | kChild, 0, 0, added.put());
        if (added)
            added->Write(buffer, sizeof buffer, nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Each mode starts from a fresh copy of the input, because the walk and the commit may alter
    // the bytes.
    for (const DWORD mode :
         {DWORD(STGM_READ | STGM_SHARE_DENY_WRITE), DWORD(STGM_TRANSACTED | STGM_READWRITE | STGM_SHARE_EXCLUSIVE),
          DWORD(STGM_READWRITE | STGM_SHARE_EXCLUSIVE)}) {
        auto bytes = MakeCom<BufferLockBytes>();
        bytes->data.assign(data, data + size);
        ComPtr<IStorage> root;
        if (FAILED(StgOpenStorageOnILockBytes(bytes.get(), nullptr, mode, nullptr, 0, root.put())))
            return 0;
        Walk(root.get());
        root->Commit(STGC_DEFAULT);
        root.reset();
        // What was committed must open again.
        if (mode & STGM_TRANSACTED) {
            // The commit's result is not looked at, so even a commit that failed must leave bytes
            // that open.
            ComPtr<IStorage> again;
            if (FAILED(StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0,
                                                  again.put())))
                __builtin_trap();
        }
    }
    return 0;
}
