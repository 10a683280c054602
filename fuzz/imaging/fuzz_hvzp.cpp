// A picture's stored form read from arbitrary bytes, under picture limits low enough for the fuzzer's
// memory cap (a valid record may ask for 400 MP within the default ones): the load answers a result,
// never crashes, and a failure leaves the picture as it was. What loads is saved in both forms, and
// each of those records loads again. A kept JPEG file and stored JPEG pixels are decoded only when
// the pixels are needed, so the first save to need them may refuse damaged data with
// HR_ERROR_INVALID_DATA.
#include "picturefuzz.h"
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/imaging.h"
#include "imaging/include/hvz/testing.h"
#include "memorystream.h"

#include <vector>

namespace {

// The record a save writes; empty when the save refuses a kept JPEG file found damaged at its decode.
std::vector<uint8_t> savedRecord(IBitmap *bitmap)
{
    ComPtr<IStream> out = streamOver(nullptr, 0);
    const HRESULT saved = bitmap->Save(out.get(), FALSE);
    if (saved == HR_ERROR_INVALID_DATA)
        return {};
    if (FAILED(saved))
        __builtin_trap();
    return written(out.get());
}

// A record the component wrote loads again; a lossless one also saves as the same bytes (a compact
// one may hold a JPEG, whose pixels change with every encoding).
void checkRoundTrip(const std::vector<uint8_t> &record, LONG form)
{
    ComPtr<IBitmap> again = newPicture();
    if (again->PrepareLoad(form, 2) != S_OK || again->Load(streamOver(record.data(), record.size()).get(), 0) != S_OK)
        __builtin_trap();
    const std::vector<uint8_t> second = savedRecord(again.get());
    if (second.empty() || (form == 0 && second != record))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready =
        (RegisterImagingClasses(), imaging::testing::SetPictureLimits(4'000'000, 128 << 20), true);
    (void)ready;
    if (size > 0xFFFFFFFF)
        return 0;
    ComPtr<IBitmap> bitmap = newPicture();
    if (bitmap->Create(2, 1, 24, 0) != S_OK)
        __builtin_trap();
    const std::vector<uint8_t> before = savedRecord(bitmap.get());

    ComPtr<IStream> in = streamOver(data, size);
    if (FAILED(bitmap->Load(in.get(), 0))) {
        if (savedRecord(bitmap.get()) != before)
            __builtin_trap();
        return 0;
    }
    for (LONG form : {0, 1}) {
        if (bitmap->PrepareLoad(form, 2) != S_OK)
            __builtin_trap();
        const std::vector<uint8_t> record = savedRecord(bitmap.get());
        if (record.empty())
            return 0;
        checkRoundTrip(record, form);
    }
    return 0;
}
