/*
 * Turns variants, geometry records and object references into bytes plus a reference list, and
 * back. Writer and reader mirror each other field by field, so a change to one needs the same
 * change in the other. variant() handles the type tag and hands most payloads to value(), which
 * calls variant() again for elements that are variants themselves. The reader checks lengths and
 * counts before it allocates by them, and its caller ends with finish() to prove that nothing is
 * left over. The two functions at the end connect code that works on an IStream with plain byte
 * arrays.
 */
#include "imaging/src/designs/storedbody.h"

#include "imaging/src/core/failure.h"
#include "imaging/src/holders/itemlayers.h"
#include "platform/com/globalmemory.h"
#include "platform/com/variant.h"

#include <QtGlobal>

#include <cstring>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "values are copied as their little-endian bytes");

namespace imaging {

namespace {

const QString kWhat = QStringLiteral("design");
// Arrays of variants holding arrays: deeper nesting than any property needs is refused, which bounds
// the reader's recursion.
constexpr int kMaxVariantDepth = 8;
constexpr uint16_t kMaxDimensions = 16;

[[noreturn]] void cannotStore()
{
    fail(E_INVALIDARG, QStringLiteral("The design holds a value that cannot be stored."));
}

// The element type an array of vt may hold in a stored design.
bool storableElement(VARTYPE vt)
{
    return VariantNumberSize(vt) || vt == VT_BSTR || vt == VT_VARIANT || vt == VT_DECIMAL;
}

// Adds delta to this thread's nesting depth and returns the new depth. The counter lives in a
// plain function because each instantiation of the Nesting template would otherwise have its own.
int depthOf(int delta)
{
    thread_local int depth = 0;
    depth += delta;
    return depth;
}

// Counts one level of variant nesting while it lives; throws `tooDeep` beyond the limit.
template <class TooDeep> class Nesting {
public:
    explicit Nesting(TooDeep tooDeep)
    {
        // Eight levels pass and the ninth fails. A destructor does not run for an object whose
        // constructor throws, so the level is taken back before tooDeep() is called.
        if (depthOf(+1) > kMaxVariantDepth) {
            depthOf(-1);
            tooDeep();
        }
    }
    ~Nesting() { depthOf(-1); }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;
};

} // namespace

// Writing ------------------------------------------------------------------------------------------

void StoredBodyWriter::value(VARTYPE vt, const void *v)
{
    if (const int n = int(VariantNumberSize(vt))) {
        data.putBytes(QByteArray(static_cast<const char *>(v), n));
        return;
    }
    switch (vt) {
    case VT_BSTR: {
        const BSTR text = *static_cast<const BSTR *>(v);
        // A null string is written like an empty one, with length 0, and so comes back as an
        // allocated empty string.
        const UINT bytes = text ? SysStringByteLen(text) : 0;
        data.put<uint32_t>(bytes);
        data.putBytes(QByteArray(reinterpret_cast<const char *>(text), int(bytes)));
        return;
    }
    case VT_DECIMAL: {
        const DECIMAL &d = *static_cast<const DECIMAL *>(v);
        data.put<uint8_t>(d.scale);
        data.put<uint8_t>(d.sign);
        data.put<uint32_t>(d.Hi32);
        data.put<uint64_t>(d.Lo64);
        return;
    }
    case VT_VARIANT:
        variant(*static_cast<const VARIANT *>(v));
        return;
    default:
        cannotStore();
    }
}

void StoredBodyWriter::variant(const VARIANT &v)
{
    Nesting nesting([] { cannotStore(); });
    data.put<uint16_t>(v.vt);
    if (v.vt == VT_EMPTY || v.vt == VT_NULL)
        return;
    if (v.vt == VT_UNKNOWN || v.vt == VT_DISPATCH) {
        // The data gets just the type tag; the object, null included, goes into the reference
        // list.
        ref(v.punkVal);
        return;
    }
    // A DECIMAL overlays the whole VARIANT, with vt in its first word, so its value does not start
    // at llVal and cannot take the common path at the end.
    if (v.vt == VT_DECIMAL) {
        value(VT_DECIMAL, &v.decVal);
        return;
    }
    if (v.vt & VT_ARRAY) {
        const VARTYPE element = v.vt & VT_TYPEMASK;
        const SAFEARRAY *array = v.parray;
        // Flags besides VT_ARRAY are refused: VT_ARRAY | VT_BYREF | VT_I4 is 0x6003, which leaves
        // 0x4000 after the mask.
        if ((v.vt & ~(VT_ARRAY | VT_TYPEMASK)) || !storableElement(element) || !array)
            cannotStore();
        data.put<uint16_t>(array->cDims);
        size_t total = 1;
        for (USHORT d = 0; d < array->cDims; ++d) {
            // A SAFEARRAY keeps its bounds in reverse, the first dimension last. With two
            // dimensions, d = 0 therefore takes rgsabound[1].
            const SAFEARRAYBOUND &bound = array->rgsabound[array->cDims - 1 - d];
            data.put<uint32_t>(bound.cElements);
            data.put<int32_t>(bound.lLbound);
            total *= bound.cElements;
        }
        const auto *at = static_cast<const char *>(array->pvData);
        // The elements go out in memory order. A dimension with no elements makes total 0, and
        // then the bounds alone are stored.
        for (size_t i = 0; i < total; ++i)
            value(element, at + i * array->cbElements);
        return;
    }
    // The union's payload members share one address, so &v.llVal serves numbers and strings alike.
    value(v.vt, &v.llVal);
}

void StoredBodyWriter::frame(const hvzImage::THvzFrame &f)
{
    data.put<int32_t>(f.units);
    // Fills the gap before the doubles, which start at offset 8. It has to stay 0, as the reader
    // refuses anything else here.
    data.put<int32_t>(0);
    for (const double d : {f.cx, f.cy, f.w, f.h, f.rotation})
        data.put<double>(d);
}

// The size depends on the kind: three frames of kind 2 take 4 + 2 + 3 * 48 = 150 bytes.
void StoredBodyWriter::region(const hvzImage::THvzRegion &r)
{
    data.put<int32_t>(r.kind);
    if (r.kind == 1) {
        frame(r.frame);
    } else if (r.kind == 2) {
        data.put<int16_t>(r.count);
        for (int i = 0; i < r.count; ++i)
            frame(r.frames[i]);
    }
}

// Takes 4 + 4 + 3 * 8 = 32 bytes, in the order pageSize() of the reader expects.
void StoredBodyWriter::pageSize(const PageSize &s)
{
    data.put<int32_t>(s.units);
    data.put<int32_t>(0);
    for (const double d : {s.width, s.height, s.rotation})
        data.put<double>(d);
}

// Takes 4 + 4 + 7 * 8 = 64 bytes.
void StoredBodyWriter::placement(const HolderPlacement &p)
{
    data.put<int32_t>(p.fillMode);
    data.put<int32_t>(0);
    for (const double d : {p.offsetX, p.offsetY, p.zoom, p.trimX, p.trimY, p.alignX, p.alignY})
        data.put<double>(d);
}

// Reading ------------------------------------------------------------------------------------------

StoredBodyReader::StoredBodyReader(std::vector<ComPtr<IUnknown>> refs, const QByteArray &bytes)
    : data(bytes, kWhat), m_refs(std::move(refs))
{
}

void StoredBodyReader::damaged() const
{
    fail(HR_ERROR_INVALID_DATA, QStringLiteral("The stored %1 is damaged.").arg(kWhat));
}

// References carry no index in the data; m_next alone pairs them up, so they must be asked for in
// the order they were written.
ComPtr<IUnknown> StoredBodyReader::ref()
{
    if (m_next >= m_refs.size())
        damaged();
    return m_refs[m_next++];
}

void StoredBodyReader::finish() const
{
    if (data.left() != 0 || m_next != m_refs.size())
        damaged();
}

// v must point to storage that owns nothing yet: a string or variant already there would be
// overwritten without being freed.
void StoredBodyReader::value(VARTYPE vt, void *v)
{
    if (const int n = int(VariantNumberSize(vt))) {
        const QByteArray bytes = data.bytes(n);
        std::memcpy(v, bytes.constData(), size_t(n));
        return;
    }
    switch (vt) {
    case VT_BSTR: {
        const uint32_t length = data.get<uint32_t>();
        // Compared while still unsigned, before the cast to int: 0xFFFFFFFF would turn into -1
        // there.
        if (length > uint32_t(data.left()))
            damaged();
        const QByteArray bytes = data.bytes(int(length));
        BSTR text = SysAllocStringByteLen(bytes.constData(), length);
        if (!text)
            fail(E_OUTOFMEMORY, QStringLiteral("There is not enough memory for the design."));
        *static_cast<BSTR *>(v) = text;
        return;
    }
    case VT_DECIMAL: {
        DECIMAL &d = *static_cast<DECIMAL *>(v);
        d.scale = data.get<uint8_t>();
        d.sign = data.get<uint8_t>();
        d.Hi32 = data.get<uint32_t>();
        d.Lo64 = data.get<uint64_t>();
        // The sign byte may be 0 or DECIMAL_NEG; other bits count as damage.
        if (d.scale > DECIMAL_MAX_SCALE || (d.sign & ~DECIMAL_NEG))
            damaged();
        return;
    }
    case VT_VARIANT: {
        // detach() passes ownership to the array's slot; otherwise the local's destructor would
        // free what the slot points to.
        Variant element = variant();
        *static_cast<VARIANT *>(v) = element.detach();
        return;
    }
    default:
        damaged();
    }
}

Variant StoredBodyReader::variant()
{
    Nesting nesting([this] { damaged(); });
    Variant out;
    const VARTYPE vt = data.get<uint16_t>();
    if (vt == VT_EMPTY || vt == VT_NULL) {
        out.vt = vt;
        return out;
    }
    if (vt == VT_UNKNOWN || vt == VT_DISPATCH)
        return Variant(ref().get()); // VT_DISPATCH is held as IUnknown on this platform
    if (vt == VT_DECIMAL) {
        DECIMAL d{};
        value(VT_DECIMAL, &d);
        // Assigning decVal overwrites vt as well, so the type has to be set after it.
        out.decVal = d;
        out.vt = VT_DECIMAL;
        return out;
    }
    if (vt & VT_ARRAY) {
        const VARTYPE element = vt & VT_TYPEMASK;
        if ((vt & ~(VT_ARRAY | VT_TYPEMASK)) || !storableElement(element))
            damaged();
        const uint16_t dims = data.get<uint16_t>();
        if (dims == 0 || dims > kMaxDimensions)
            damaged();
        std::vector<SAFEARRAYBOUND> bounds(dims);
        quint64 total = 1;
        // The check runs after every dimension, so total is never more than the bytes left when
        // the next 32-bit count multiplies it, which keeps the product within 64 bits. If 50
        // elements meet a second count of 3 with 100 bytes left, 150 is refused.
        for (SAFEARRAYBOUND &b : bounds) {
            b.cElements = data.get<uint32_t>();
            b.lLbound = data.get<int32_t>();
            total *= b.cElements;
            // Every element takes at least a byte, so the count is bounded by what is left.
            if (total > quint64(data.left()))
                damaged();
        }
        // SafeArrayCreate takes the bounds first dimension first, as they were read, and zeroes
        // the elements. Clearing a partly filled array after a failure thus meets empty slots, not
        // garbage.
        SAFEARRAY *array = SafeArrayCreate(element, dims, bounds.data());
        if (!array)
            fail(E_OUTOFMEMORY, QStringLiteral("There is not enough memory for the design."));
        out.vt = vt;
        out.parray = array; // owned by out from here, also when an element fails
        auto *at = static_cast<char *>(array->pvData);
        for (quint64 i = 0; i < total; ++i)
            value(element, at + i * array->cbElements);
        return out;
    }
    // VT_VARIANT stops here although value() knows it: it would write a whole VARIANT at
    // &out.llVal, where there is room for a payload alone.
    if (!VariantNumberSize(vt) && vt != VT_BSTR)
        damaged();
    value(vt, &out.llVal);
    // Set last: if value() throws, out is still empty and its destructor has nothing to free.
    out.vt = vt;
    return out;
}

hvzImage::THvzFrame StoredBodyReader::frame()
{
    hvzImage::THvzFrame f;
    f.units = data.get<int32_t>();
    if (data.get<int32_t>() != 0)
        damaged();
    for (double *d : {&f.cx, &f.cy, &f.w, &f.h, &f.rotation})
        *d = data.get<double>();
    return f;
}

hvzImage::THvzRegion StoredBodyReader::region()
{
    hvzImage::THvzRegion r;
    r.kind = data.get<int32_t>();
    if (r.kind == 1) {
        r.frame = frame();
    } else if (r.kind == 2) {
        r.count = data.get<int16_t>();
        // The count is checked before the loop because frames has a fixed size; 0 is accepted.
        if (r.count < 0 || r.count > hvzImage::THvzRegion::kMaxFrames)
            damaged();
        for (int i = 0; i < r.count; ++i)
            r.frames[i] = frame();
    } else if (r.kind != 0) {
        damaged();
    }
    return r;
}

PageSize StoredBodyReader::pageSize()
{
    PageSize s;
    s.units = data.get<int32_t>();
    if (data.get<int32_t>() != 0)
        damaged();
    for (double *d : {&s.width, &s.height, &s.rotation})
        *d = data.get<double>();
    return s;
}

HolderPlacement StoredBodyReader::placement()
{
    HolderPlacement p;
    p.fillMode = data.get<int32_t>();
    if (data.get<int32_t>() != 0)
        damaged();
    for (double *d : {&p.offsetX, &p.offsetY, &p.zoom, &p.trimX, &p.trimY, &p.alignX, &p.alignY})
        *d = data.get<double>();
    return p;
}

// Memory streams -----------------------------------------------------------------------------------

namespace {

// TRUE makes the stream own its memory block, which is freed with the last reference to the
// stream.
ComPtr<IStream> memoryStream()
{
    ComPtr<IStream> stream;
    const HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    if (FAILED(hr))
        fail(hr, QStringLiteral("There is not enough memory for the design."));
    return stream;
}

// A seek by 0 from the current place reports the position without moving it.
quint64 position(IStream *stream)
{
    ULARGE_INTEGER at{};
    const HRESULT hr = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &at);
    if (FAILED(hr))
        fail(hr, QStringLiteral("The design's memory stream failed."));
    return at.QuadPart;
}

} // namespace

QByteArray bytesSavedBy(const std::function<void(IStream *)> &save)
{
    const ComPtr<IStream> stream = memoryStream();
    save(stream.get());
    // The position gives the length, since the memory block may be larger than what was written.
    // So save must leave the stream at the end of its data.
    const quint64 size = position(stream.get());
    HGLOBAL block = nullptr;
    checked(GetHGlobalFromStream(stream.get(), &block), QStringLiteral("The design's memory stream failed."));
    const auto *bytes = static_cast<const char *>(GlobalLock(block));
    // Copies the bytes while the block is locked and the stream, which owns it, still lives.
    QByteArray out(bytes, int(size));
    GlobalUnlock(block);
    return out;
}

void loadFromBytes(const QByteArray &bytes, const std::function<void(IStream *)> &load)
{
    const ComPtr<IStream> stream = memoryStream();
    writeToStream(stream.get(), bytes, kWhat);
    // Writing left the position at the end, where load would find nothing to read.
    checked(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr),
            QStringLiteral("The design's memory stream failed."));
    load(stream.get());
    // load must stop right after the last byte: reading 36 of 40 bytes counts as damage.
    if (position(stream.get()) != quint64(bytes.size()))
        fail(HR_ERROR_INVALID_DATA, QStringLiteral("The stored %1 is damaged.").arg(kWhat));
}

} // namespace imaging
