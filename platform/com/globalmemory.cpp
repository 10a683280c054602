#include "platform/com/globalmemory.h"

#include "platform/hugepages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// The memory of the last large block freed, kept for the next large block: a picture handed over
// after another one then fills memory that is already the process's, rather than pages the kernel
// must clear first, which costs more than the copy itself. Only one is kept, of at most
// kLargestSpare bytes (the packed DIB of a picture of about 89 MP). Its pages stay the process's: lending them back
// to the kernel (MADV_FREE) made refilling them cost about as much as fresh pages.
constexpr SIZE_T kLargestSpare = SIZE_T(256) << 20;

struct Spare {
    std::mutex lock;
    char *bytes = nullptr;
    SIZE_T capacity = 0;
};

Spare &spare()
{
    static Spare *kept = new Spare; // never destroyed: threads may free blocks while the process ends
    return *kept;
}

// Takes the spare for a new block of `bytes` when it fits without wasting more than half as much again.
bool takeSpare(SIZE_T bytes, char *&taken, SIZE_T &capacity)
{
    Spare &s = spare();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.bytes || s.capacity < bytes || s.capacity - bytes > bytes / 2)
        return false;
    taken = std::exchange(s.bytes, nullptr);
    capacity = std::exchange(s.capacity, 0);
    return true;
}

// Frees the memory of a block, keeping it as the spare when it is large.
void release(char *bytes, SIZE_T capacity)
{
    if (capacity >= kHugePagesFrom && capacity <= kLargestSpare) {
        Spare &s = spare();
        std::lock_guard<std::mutex> hold(s.lock);
        std::swap(s.bytes, bytes);
        s.capacity = capacity;
    }
    std::free(bytes);
}

// A block keeps room beyond its size, so that a stream growing by small writes does not copy itself
// on every write.
struct Block {
    char *bytes = nullptr;
    SIZE_T size = 0;
    SIZE_T capacity = 0;
    LONG locks = 0;
};

Block *block(HGLOBAL h)
{
    return static_cast<Block *>(h);
}

// Makes the block at least `bytes` large in capacity; false (nothing changed) when memory runs out.
bool reserve(Block &b, SIZE_T bytes)
{
    if (bytes <= b.capacity)
        return true;
    if (!b.bytes && bytes >= kHugePagesFrom && takeSpare(bytes, b.bytes, b.capacity))
        return true;
    const SIZE_T grown = b.capacity + b.capacity / 2;
    for (SIZE_T want : {std::max(bytes, grown), bytes}) {
        if (void *p = std::realloc(b.bytes, want ? want : 1)) {
            b.bytes = static_cast<char *>(p);
            b.capacity = want;
            AdviseHugePages(b.bytes, want);
            return true;
        }
    }
    return false;
}

bool resize(Block &b, SIZE_T bytes, UINT flags)
{
    if (!reserve(b, bytes))
        return false;
    if (bytes > b.size && (flags & GMEM_ZEROINIT))
        std::memset(b.bytes + b.size, 0, bytes - b.size);
    b.size = bytes;
    return true;
}

// The block of a stream and its clones, freed with the last of them when the stream owns it.
struct SharedBlock {
    SharedBlock(HGLOBAL handle, bool owned) : handle(handle), owned(owned) {}
    SharedBlock(const SharedBlock &) = delete;
    SharedBlock &operator=(const SharedBlock &) = delete;
    HGLOBAL handle;
    bool owned;
    ~SharedBlock()
    {
        if (owned)
            GlobalFree(handle);
    }
};

class HGlobalStream : public ComObject<IStream> {
public:
    HGlobalStream(std::shared_ptr<SharedBlock> shared, ULONGLONG position)
        : m_shared(std::move(shared)), m_position(position)
    {
    }

    HGLOBAL handle() const { return m_shared->handle; }

    HRESULT Read(void *pv, ULONG cb, ULONG *pcbRead) override
    {
        const Block &b = *block(handle());
        const ULONG n = m_position >= b.size ? 0 : ULONG(std::min<ULONGLONG>(cb, b.size - m_position));
        if (n)
            std::memcpy(pv, b.bytes + m_position, n);
        m_position += n;
        if (pcbRead)
            *pcbRead = n;
        return S_OK;
    }

    HRESULT Write(const void *pv, ULONG cb, ULONG *pcbWritten) override
    {
        if (pcbWritten)
            *pcbWritten = 0;
        Block &b = *block(handle());
        const ULONGLONG end = m_position + cb;
        if (end > b.size) {
            if (!reserve(b, end))
                return E_OUTOFMEMORY;
            // Only a gap left by a seek past the end reads as zeros; the bytes written need no filling
            // first (a large write would otherwise pass over its memory twice).
            if (m_position > b.size)
                std::memset(b.bytes + b.size, 0, m_position - b.size);
            b.size = end;
        }
        if (cb)
            std::memcpy(b.bytes + m_position, pv, cb);
        m_position = end;
        if (pcbWritten)
            *pcbWritten = cb;
        return S_OK;
    }

    HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER *plibNewPosition) override
    {
        LONGLONG base = 0;
        switch (dwOrigin) {
        case STREAM_SEEK_SET:
            base = 0;
            break;
        case STREAM_SEEK_CUR:
            base = LONGLONG(m_position);
            break;
        case STREAM_SEEK_END:
            base = LONGLONG(block(handle())->size);
            break;
        default:
            return STG_E_INVALIDFUNCTION;
        }
        const LONGLONG position = base + dlibMove.QuadPart;
        if (position < 0)
            return STG_E_INVALIDFUNCTION;
        m_position = ULONGLONG(position);
        if (plibNewPosition)
            plibNewPosition->QuadPart = m_position;
        return S_OK;
    }

    HRESULT SetSize(ULARGE_INTEGER libNewSize) override
    {
        return resize(*block(handle()), libNewSize.QuadPart, GMEM_ZEROINIT) ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT CopyTo(IStream *pstm, ULARGE_INTEGER cb, ULARGE_INTEGER *pcbRead, ULARGE_INTEGER *pcbWritten) override
    {
        if (!pstm)
            return STG_E_INVALIDPOINTER;
        const Block &b = *block(handle());
        ULONGLONG left = m_position >= b.size ? 0 : std::min<ULONGLONG>(cb.QuadPart, b.size - m_position);
        ULONGLONG read = 0, written = 0;
        HRESULT hr = S_OK;
        while (left && SUCCEEDED(hr)) {
            const ULONG slice = ULONG(std::min<ULONGLONG>(left, 1u << 30));
            ULONG done = 0;
            hr = pstm->Write(b.bytes + m_position, slice, &done);
            read += slice;
            written += done;
            m_position += slice;
            left -= slice;
        }
        if (pcbRead)
            pcbRead->QuadPart = read;
        if (pcbWritten)
            pcbWritten->QuadPart = written;
        return hr;
    }

    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return S_OK; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }

    HRESULT Stat(STATSTG *pstatstg, DWORD) override
    {
        if (!pstatstg)
            return STG_E_INVALIDPOINTER;
        *pstatstg = STATSTG();
        pstatstg->type = STGTY_STREAM;
        pstatstg->cbSize.QuadPart = block(handle())->size;
        pstatstg->grfMode = STGM_READWRITE;
        return S_OK;
    }

    HRESULT Clone(IStream **ppstm) override
    {
        if (!ppstm)
            return STG_E_INVALIDPOINTER;
        *ppstm = MakeCom<HGlobalStream>(m_shared, m_position).detach();
        return S_OK;
    }

private:
    std::shared_ptr<SharedBlock> m_shared;
    ULONGLONG m_position;
};

} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    auto b = std::make_unique<Block>();
    if (!resize(*b, dwBytes, uFlags))
        return nullptr;
    return b.release();
}

HGLOBAL GlobalReAlloc(HGLOBAL hMem, SIZE_T dwBytes, UINT uFlags)
{
    if (!hMem || !resize(*block(hMem), dwBytes, uFlags))
        return nullptr;
    return hMem;
}

SIZE_T GlobalSize(HGLOBAL hMem)
{
    return hMem ? block(hMem)->size : 0;
}

void *GlobalLock(HGLOBAL hMem)
{
    if (!hMem)
        return nullptr;
    ++block(hMem)->locks;
    return block(hMem)->bytes;
}

BOOL GlobalUnlock(HGLOBAL hMem)
{
    if (!hMem || block(hMem)->locks == 0)
        return FALSE;
    return --block(hMem)->locks > 0;
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    if (hMem) {
        release(block(hMem)->bytes, block(hMem)->capacity);
        delete block(hMem);
    }
    return nullptr;
}

HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, IStream **ppstm)
{
    if (!ppstm)
        return E_INVALIDARG;
    *ppstm = nullptr;
    const HGLOBAL made = hGlobal ? nullptr : GlobalAlloc(GHND, 0);
    if (!hGlobal && !made)
        return E_OUTOFMEMORY;
    try {
        auto shared = std::make_shared<SharedBlock>(hGlobal ? hGlobal : made, false);
        *ppstm = MakeCom<HGlobalStream>(shared, 0).detach();
        shared->owned = fDeleteOnRelease != FALSE; // only now: a failure above leaves the caller's block alone
        return S_OK;
    } catch (const std::bad_alloc &) {
        GlobalFree(made);
        return E_OUTOFMEMORY;
    }
}

HRESULT GetHGlobalFromStream(IStream *pstm, HGLOBAL *phglobal)
{
    if (!phglobal)
        return E_INVALIDARG;
    *phglobal = nullptr;
    const auto *stream = dynamic_cast<const HGlobalStream *>(pstm);
    if (!stream)
        return E_INVALIDARG;
    *phglobal = stream->handle();
    return S_OK;
}
