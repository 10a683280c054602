// Arbitrary bytes as a metafile file (IGraphic::LoadFile) and as a stored graphic in a stream
// (IGraphicPersist::Load): neither may crash or read without bound, and a record that loads must
// write back as exactly the bytes it was read from.
#include "imaging/include/hvz/graphic.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/comclasses.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A stream over a byte vector: reads, writes and seeks; the rest is not needed here.
class ByteStream : public ComObject<IStream> {
public:
    std::vector<uint8_t> data;
    // Reads and writes share this one position, and a Seek may leave it beyond the end of data.
    size_t position = 0;

    HRESULT Read(void *pv, ULONG cb, ULONG *read) override
    {
        // Clamping position to the size keeps the unsigned subtraction from wrapping: with 10
        // bytes and position 12 it gives 10 - 10 = 0, so nothing is copied.
        const size_t n = std::min<size_t>(cb, data.size() - std::min(position, data.size()));
        if (n)
            std::memcpy(pv, data.data() + position, n);
        position += n;
        if (read)
            *read = ULONG(n);
        // A short read still answers S_OK, so only the count tells the caller that the data ran
        // out.
        return S_OK;
    }
    HRESULT Write(const void *pv, ULONG cb, ULONG *written) override
    {
        // Grows only when the write ends past the data; an overwrite in the middle keeps the bytes
        // after it, and a gap left by a Seek is filled with zeros.
        if (position + cb > data.size())
            data.resize(position + cb);
        if (cb)
            std::memcpy(data.data() + position, pv, cb);
        position += cb;
        if (written)
            *written = cb;
        return S_OK;
    }
    HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER *at) override
    {
        // Any origin other than SET or CUR counts from the end.
        const int64_t base = origin == STREAM_SEEK_SET   ? 0
                             : origin == STREAM_SEEK_CUR ? int64_t(position)
                                                         : int64_t(data.size());
        // Refused before position changes, so a failed Seek leaves the stream where it was.
        if (base + move.QuadPart < 0)
            return STG_E_INVALIDFUNCTION;
        position = size_t(base + move.QuadPart);
        if (at)
            at->QuadPart = position;
        return S_OK;
    }
    HRESULT SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
    HRESULT CopyTo(IStream *, ULARGE_INTEGER, ULARGE_INTEGER *, ULARGE_INTEGER *) override { return E_NOTIMPL; }
    // Writes land in data at once, so there is nothing left to commit.
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG *, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream **) override { return E_NOTIMPL; }
};

// Needs the imaging classes registered first, since creation goes through the class id; a failure
// traps.
ComPtr<IGraphic> newGraphic()
{
    ComPtr<IGraphic> graphic;
    if (FAILED(CoCreateInstance(CLSID_Graphic, nullptr, CLSCTX_ALL, IGraphic::iid(),
                                reinterpret_cast<void **>(graphic.put()))))
        __builtin_trap();
    return graphic;
}

template <class I> ComPtr<I> as(const ComPtr<IGraphic> &graphic)
{
    ComPtr<I> out;
    if (FAILED(graphic.query(out)))
        __builtin_trap();
    return out;
}

void loadFile(const uint8_t *data, size_t size)
{
    // In memory where there is a tmpfs: rewriting a disk file each run would be most of the time.
    static QTemporaryFile file((QFile::exists("/dev/shm") ? QString("/dev/shm") : QDir::tempPath()) +
                               "/fuzz_graphic_XXXXXX");
    if (!file.isOpen() && !file.open())
        __builtin_trap();
    // The file is kept between runs: without emptying it, a 10-byte input after a 50-byte one
    // would be followed by 40 old bytes.
    file.resize(0);
    file.seek(0);
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    // LoadFile opens the file by its path, so bytes still in QFile's buffer would be missing from
    // what it reads.
    file.flush();
    const std::u16string path = file.fileName().toStdU16String();
    ComPtr<IGraphic> graphic = newGraphic();
    const HRESULT hr = graphic->LoadFile(path.c_str());
    // S_FALSE is accepted as an answer, but a failure code traps.
    if (hr != S_OK && hr != S_FALSE)
        __builtin_trap();
    LONG w = 0, h = 0;
    graphic->GetWidth(&w);
    graphic->GetHeight(&h);
    if (w < 0 || h < 0)
        __builtin_trap();
}

void loadStream(const uint8_t *data, size_t size)
{
    auto in = MakeCom<ByteStream>();
    in->data.assign(data, data + size);
    ComPtr<IGraphic> graphic = newGraphic();
    if (FAILED(as<IGraphicPersist>(graphic)->Load(in.get(), 0)))
        return;
    auto out = MakeCom<ByteStream>();
    if (FAILED(as<IGraphicStream>(graphic)->SaveToStream(out.get(), 0)))
        __builtin_trap();
    // Only the bytes consumed count: if Load stops at 20 of 30, the output must be 20 bytes equal
    // to the first 20. Comparing sizes first keeps std::equal within that part.
    if (out->data.size() != in->position || !std::equal(out->data.begin(), out->data.end(), data))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The static initialiser registers the classes once, on the first input.
    static const bool registered = (RegisterImagingClasses(), true);
    (void)registered;
    loadFile(data, size);
    loadStream(data, size);
    return 0;
}
