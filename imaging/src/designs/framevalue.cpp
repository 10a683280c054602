/*
 * Packs an item's frame into a VARIANT holding a byte array and unpacks it again. putFrame and
 * takeFrame use the same field offsets, so a frame survives the round trip bit for bit. The two
 * VARIANT overloads at the end wrap these conversions around the pointer overloads, which do the
 * real access, and turn the exceptions they expect into HRESULTs.
 */
#include "imaging/include/hvz/framevalue.h"

#include "imaging/include/hvz/image.h"

#include <cstddef>
#include <cstring>
#include <new>
#include <stdexcept>

namespace hvzImage {

namespace {

const THvzFrame kUnitFrame{2, 0, 0, 1, 1, 0};

// The record's fields at their offsets; the reserved bytes after the unit code stay zero.
void putFrame(const THvzFrame &frame, BYTE *bytes)
{
    std::memset(bytes, 0, kFrameValueBytes);
    std::memcpy(bytes + offsetof(THvzFrame, units), &frame.units, sizeof frame.units);
    // One copy of 40 bytes takes cx and the four doubles after it; the static_assert below keeps
    // that valid.
    std::memcpy(bytes + offsetof(THvzFrame, cx), &frame.cx, sizeof(double) * 5);
}

THvzFrame takeFrame(const BYTE *bytes)
{
    THvzFrame frame;
    std::memcpy(&frame.units, bytes + offsetof(THvzFrame, units), sizeof frame.units);
    std::memcpy(&frame.cx, bytes + offsetof(THvzFrame, cx), sizeof(double) * 5);
    return frame;
}

// Whether the array holds the record: 48 one-byte elements along its first dimension.
bool holdsFrame(SAFEARRAY *array)
{
    LONG low = 0, high = -1;
    // Any lower bound will do, as only the length counts: bounds 0 to 47 give 48. The subtraction
    // is done in LONGLONG because extreme bounds would overflow a LONG.
    return array && SafeArrayGetElemsize(array) == 1 && SUCCEEDED(SafeArrayGetLBound(array, 1, &low)) &&
           SUCCEEDED(SafeArrayGetUBound(array, 1, &high)) && LONGLONG(high) - low + 1 == kFrameValueBytes;
}

} // namespace

static_assert(offsetof(THvzFrame, rotation) - offsetof(THvzFrame, cx) == sizeof(double) * 4,
              "the five doubles of a frame lie together");

Variant MakeFrameValue(const THvzFrame &frame)
{
    SAFEARRAY *array = SafeArrayCreateVector(VT_I1, 0, kFrameValueBytes);
    if (!array)
        throw std::bad_alloc();
    void *data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) {
        SafeArrayDestroy(array);
        throw std::bad_alloc();
    }
    putFrame(frame, static_cast<BYTE *>(data));
    // Unlocked before a Variant takes the array over, since a locked array cannot be destroyed.
    SafeArrayUnaccessData(array);
    Variant value;
    value.vt = kFrameValueType;
    value.parray = array;
    return value;
}

// Follows one level of VARIANT reference, then an array held directly or by reference. A value
// that is no array throws, while an array of another shape, or a null one, reads as kUnitFrame.
THvzFrame ReadFrameValue(const VARIANT &value)
{
    const VARIANT *held = &value;
    if (held->vt == (VT_BYREF | VT_VARIANT) && held->pvarVal)
        held = held->pvarVal;
    if (!(held->vt & VT_ARRAY))
        throw std::invalid_argument("Invalid argument");
    SAFEARRAY *array = (held->vt & VT_BYREF) ? (held->pparray ? *held->pparray : nullptr) : held->parray;
    if (!holdsFrame(array))
        return kUnitFrame;
    void *data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)))
        return kUnitFrame;
    const THvzFrame frame = takeFrame(static_cast<const BYTE *>(data));
    SafeArrayUnaccessData(array);
    return frame;
}

} // namespace hvzImage

HRESULT IImageItems::GetItemFrame(const VARIANT &key, VARIANT *value)
{
    if (!value)
        return E_POINTER;
    hvzImage::THvzFrame frame;
    const HRESULT hr = GetItemFrame(key, &frame);
    if (FAILED(hr))
        return hr;
    try {
        Variant made = hvzImage::MakeFrameValue(frame);
        // The caller's old content is cleared only once the new value exists, so running out of
        // memory leaves it untouched. The VARIANT must be initialised on entry.
        const HRESULT cleared = VariantClear(value);
        if (FAILED(cleared))
            return cleared;
        *value = made.detach();
        return S_OK;
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
}

HRESULT IImageItems::SetItemFrame(const VARIANT &key, const VARIANT &value)
{
    try {
        const hvzImage::THvzFrame frame = hvzImage::ReadFrameValue(value);
        return SetItemFrame(key, &frame);
    } catch (const std::invalid_argument &) {
        return E_INVALIDARG;
    }
}
