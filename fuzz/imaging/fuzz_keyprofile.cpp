// Arbitrary bytes as a chroma-key profile text, then area texts, applied to a small picture: no crash,
// the keyer and the picture agree on whether the text is ours, a text that is not ours leaves the
// picture's colours and mask as they were, and the areas never fail on any text. Our text's canonical
// form reads back as itself, and fine tuning one of its colours answers an opacity from 0 to 1.
#include "imaging/include/hvz/bitmap.h"
#include "imaging/include/hvz/bitmapchromakey.h"
#include "imaging/include/hvz/bitmapsampler.h"
#include "imaging/include/hvz/chromakeyer.h"
#include "imaging/include/hvz/imaging.h"
#include "platform/com/bstr.h"
#include "platform/com/comclasses.h"
#include "platform/text/cstring.h"
#include "platform/com/variant.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <vector>

namespace {

constexpr LONG kSide = 7;

std::vector<LONG> colours(IBitmap *bitmap)
{
    ComPtr<IBitmapSampler> sampler;
    Variant sample;
    const CRect all{0, 0, kSide, kSide};
    if (FAILED(ComPtr<IBitmap>(bitmap).query(sampler)) || FAILED(sampler->GetSample(&all, &sample)))
        __builtin_trap();
    const auto *values = static_cast<const LONG *>(sample.parray->pvData);
    return std::vector<LONG>(values, values + kSide * kSide);
}

bool hasMask(IBitmap *bitmap)
{
    VARIANT_BOOL has = VARIANT_FALSE;
    if (FAILED(bitmap->HasMask(&has)))
        __builtin_trap();
    return has == VARIANT_TRUE;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool registered = (RegisterImagingClasses(), true);
    (void)registered;
    // The profile, then after a 0 byte the protect areas, then after another the garbage areas.
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(std::min<size_t>(size, 1 << 20)));
    const QList<QByteArray> parts = bytes.split('\0');
    const auto text = [&](int i) { return Bstr(CString(QString::fromLatin1(parts.value(i)))); };

    ComPtr<IBitmap> bitmap;
    ComPtr<IChromaKeyer> keyer;
    if (FAILED(CoCreateInstance(CLSID_Bitmap, nullptr, CLSCTX_ALL, IBitmap::iid(),
                                reinterpret_cast<void **>(bitmap.put()))) ||
        FAILED(bitmap->Create(kSide, kSide, 24, 0)) ||
        FAILED(CoCreateInstance(CLSID_ChromaKeyer, nullptr, CLSCTX_ALL, IChromaKeyer::iid(),
                                reinterpret_cast<void **>(keyer.put()))))
        __builtin_trap();
    ComPtr<IBitmapChromaKey> chromaKey;
    ComPtr<IBitmapChromaKeySamples> samples;
    if (FAILED(bitmap.query(chromaKey)) || FAILED(bitmap.query(samples)))
        __builtin_trap();

    const std::vector<LONG> before = colours(bitmap.get());
    const Bstr profile = text(0);
    const HRESULT loaded = keyer->LoadProfile(profile.get());
    const HRESULT applied = chromaKey->ApplyProfile(profile.get());
    if (applied != loaded || (applied != S_OK && applied != S_FALSE))
        __builtin_trap();
    if (applied == S_FALSE && (colours(bitmap.get()) != before || hasMask(bitmap.get())))
        __builtin_trap();
    if (applied == S_OK && !hasMask(bitmap.get()))
        __builtin_trap();
    if (loaded == S_OK) {
        ComPtr<IChromaKeyerTuning> tuning;
        BSTR canonical = nullptr, again = nullptr;
        if (FAILED(keyer.query(tuning)) || tuning->GetProfile(&canonical) != S_OK ||
            tuning->SetProfile(canonical) != S_OK || tuning->GetProfile(&again) != S_OK ||
            BstrToQString(canonical) != BstrToQString(again))
            __builtin_trap();
        SysFreeString(canonical);
        SysFreeString(again);
        COLORREF keyed = 0;
        float alpha = -1;
        const Variant colour(int32_t(qHash(bytes) & 0x00FFFFFF));
        if (tuning->Tune(colour, 0.5, -0.5, 0.25, &keyed, &alpha) != S_OK || !(alpha >= 0 && alpha <= 1))
            __builtin_trap();
    }
    const double turns = parts.size() > 3 && !parts[3].isEmpty() ? (uint8_t(parts[3][0]) - 128) / 64.0 : 0;
    if (samples->ApplySamples(text(1).get(), text(2).get(), turns) != S_OK || !hasMask(bitmap.get()))
        __builtin_trap();
    return 0;
}
