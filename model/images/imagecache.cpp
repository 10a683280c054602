/*
 * Caches pictures by key together with their correction, chroma key and rotation, and makes the
 * processed versions when GetBitmap first asks for them. An entry holds the original, a turned and
 * corrected copy, and a copy that is also keyed; both copies start from the original. Changing a
 * setting drops the copies, and the next GetBitmap rebuilds them. m_used is the running sum of the
 * estimated bytes of all entries, so each step that adds or drops a picture must adjust it.
 * Entries with the oldest lastUse go first when the count or byte limit is reached.
 */
#include "model/images/imagecache.h"

#include "foundation/graphics/bitmapobject.h"
#include "imaging/include/hvz/bitmapadjust.h"
#include "imaging/include/hvz/bitmapchromakey.h"
#include "imaging/include/hvz/bitmaptransform.h"
#include "imaging/include/hvz/chromakeyer.h"
#include "model/images/colourbalance.h"
#include "platform/com/bstr.h"
#include "platform/com/comclasses.h"
#include "platform/com/comerror.h"

#include <cmath>

namespace {

constexpr COLORREF kWhite = 0x00FFFFFF;

bool isZero(const ColourCorrection &c)
{
    return c == ColourCorrection();
}

// The interface when the picture offers it; null when it does not; any other failure raises.
template <class I> ComPtr<I> optionalInterface(IBitmap *picture)
{
    ComPtr<I> out;
    const HRESULT hr = ComPtr<IBitmap>(picture).query(out);
    if (FAILED(hr) && hr != E_NOINTERFACE)
        RaiseComError(hr);
    return out;
}

// A new picture holding a copy of source; null when either step fails.
ComPtr<IBitmap> copyOf(IBitmap *source)
{
    // Processing changes a picture in place, so it works on a copy and the cached original stays
    // as it was added.
    ComPtr<IBitmap> copy = CreateBitmapObject();
    if (!copy || FAILED(copy->CopyFrom(source)))
        return nullptr;
    return copy;
}

Bstr profileText(const ChromaKeyParameters &key)
{
    // Latin-1 maps each byte of the profile to one character, so no byte is lost to a code page.
    return Bstr(CString(QString::fromLatin1(key.Profile.c_str())));
}

Bstr areasText(const std::vector<ChromaKeyArea> &areas)
{
    return Bstr(CString(QString::fromLatin1(FormatIntQuintuples(areas).c_str())));
}

// Keys the picture by its profile and areas; see ApplyChromaKey.
bool applyProfileKey(IBitmap *picture, const ChromaKeyParameters &key, LONG rotation)
{
    // A picture that cannot be keyed counts as success and stays unkeyed; false is kept for a call
    // that failed.
    const ComPtr<IBitmapChromaKey> keyer = optionalInterface<IBitmapChromaKey>(picture);
    if (!keyer)
        return true;
    const HRESULT keyed = keyer->ApplyProfile(profileText(key).get());
    // S_FALSE: another keyer's profile, which leaves the picture unkeyed, areas and all.
    if (keyed != S_OK)
        return SUCCEEDED(keyed);
    if (key.Opaque.empty() && key.Garbage.empty())
        return true;
    ComPtr<IBitmapChromaKeySamples> samples;
    const HRESULT hr = keyer.query(samples);
    if (hr == E_NOINTERFACE)
        return true;
    if (FAILED(hr))
        RaiseComError(hr);
    // A rotation of 900 gives 0.25 - 1 = -0.75. Zero is handled apart, as the formula would make
    // it -1.
    const float turns = rotation != 0 ? float(rotation) / 3600.0f - 1.0f : 0.0f;
    return SUCCEEDED(samples->ApplySamples(areasText(key.Opaque).get(), areasText(key.Garbage).get(), turns));
}

// The remainder with the sign of the dividend, over 360.
float hueFraction(int value)
{
    // 480 gives 120 / 360 = 0.333, and -1 stays negative as -1 / 360.
    return float(value % 360) / 360.0f;
}

bool hasKey(const ChromaKeyParameters &key)
{
    // A hue key needs a non-zero KeyColour, as ApplyChromaKey does nothing without one; a profile
    // key does not use that field.
    return key.IsOn && (key.Method == ChromaKeyParameters::ProfileKey || key.KeyColour != 0);
}

// A copy of the picture turned by the rotation; null when a step failed.
ComPtr<IBitmap> turnedCopy(IBitmap *picture, const ChromaKeyParameters &key, LONG rotation)
{
    ComPtr<IBitmap> copy = copyOf(picture);
    if (copy && rotation != 0 && !RotatePicture(copy.get(), key, rotation))
        return nullptr;
    return copy;
}

} // namespace

COLORREF ProfileKeyColour(const ChromaKeyParameters &key)
{
    ComPtr<IUnknown> object;
    // Each failure on the way to the colour ends in white, so the caller has a fill colour in any
    // case.
    if (FAILED(CoCreateInstance(CLSID_ChromaKeyer, nullptr, CLSCTX_ALL, IUnknown::iid(),
                                reinterpret_cast<void **>(object.put()))) ||
        FAILED(OleRun(object.get())))
        return kWhite;
    ComPtr<IChromaKeyer> keyer;
    if (FAILED(object.query(keyer)) || !keyer)
        return kWhite;
    const Bstr profile = profileText(key);
    COLORREF colour = kWhite;
    keyer->LoadProfile(profile.get());
    if (FAILED(keyer->GetKeyColour(&colour)))
        return kWhite;
    return colour;
}

bool RotatePicture(IBitmap *picture, const ChromaKeyParameters &key, LONG rotation)
{
    const float t = float(rotation) / 3600.0f;
    if (const ComPtr<IBitmapRotator> rotator = optionalInterface<IBitmapRotator>(picture)) {
        // The turn comes before the keying, so with a profile key the corners it bares are filled
        // with the key colour and can be keyed out with the background.
        const COLORREF fill =
            key.IsOn && key.Method == ChromaKeyParameters::ProfileKey ? ProfileKeyColour(key) : kWhite;
        return SUCCEEDED(rotator->RotateFill(t, 0, LONG(fill)));
    }
    // Without the rotator interface the picture's own Rotate is used, which takes no fill colour.
    return SUCCEEDED(picture->Rotate(t));
}

bool ApplyChromaKey(IBitmap *picture, const ChromaKeyParameters &key, LONG rotation)
{
    if (key.Method == ChromaKeyParameters::ProfileKey)
        return applyProfileKey(picture, key, rotation);
    if (key.KeyColour == 0)
        return true;
    // The key colours 1 and 2 put the base hue at 120 and 240 degrees. Colour 1 with offset 10
    // gives 130, passed as 0.361; other non-zero colours pass -1 / 360.
    const int hue = key.KeyColour == 1 ? key.HueOffset + 120 : key.KeyColour == 2 ? key.HueOffset + 240 : -1;
    return SUCCEEDED(picture->SetMaskHue(hueFraction(hue), hueFraction(key.HueTolerance), hueFraction(key.HueSoftness),
                                         key.LowThreshold, key.HighThreshold));
}

void ApplyColourCorrection(IBitmap *picture, const ColourCorrection &correction)
{
    // The table covers the first five steps. Saturation has its own call, and a picture without
    // IBitmapAdjust goes without it.
    ApplyColourTable(ComputeColourBalance(correction), picture);
    if (correction.Saturation != 0)
        if (const ComPtr<IBitmapAdjust> adjust = optionalInterface<IBitmapAdjust>(picture))
            ComCheck(adjust->SetSaturation(CorrectionToFactor(correction)));
}

UINT32 EstimateBitmapBytes(IBitmap *picture)
{
    if (!picture)
        return 0;
    LONG width = 0, height = 0;
    picture->GetWidth(&width);
    picture->GetHeight(&height);
    // Three bytes a pixel, then the extra plane, then a third of that sum for a mask. 1000 x 800
    // gives 2400000, with an extra plane 2924288, and with a mask as well 3899050.
    UINT32 n = UINT32(width) * UINT32(height) * 3u;
    VARIANT_BOOL flag = VARIANT_FALSE;
    if (SUCCEEDED(picture->HasExtraPlane(&flag)) && flag)
        n += std::min<UINT32>(n, 0x80000);
    flag = VARIANT_FALSE;
    if (SUCCEEDED(picture->HasMask(&flag)) && flag)
        n += n / 3;
    return n;
}

CImageCache::CImageCache(UINT32 maxEntries) : m_maxEntries(maxEntries) {}

void CImageCache::dropProcessed(Entry &entry)
{
    // The copies and their bytes go together, so a second call takes nothing more off m_used.
    // Where the copies are the original itself, processedBytes is 0 and the original stays
    // counted.
    entry.corrected.reset();
    entry.keyed.reset();
    entry.keyedMade = false;
    m_used -= entry.processedBytes;
    entry.processedBytes = 0;
}

void CImageCache::erase(Entries::iterator it)
{
    // The bytes are taken off while the entry still exists; erasing it invalidates the iterator.
    m_used -= it->second.imageBytes + it->second.processedBytes;
    m_entries.erase(it);
}

CImageCache::Entries::iterator CImageCache::oldest()
{
    // On an empty cache this is end(), which must not be erased, so callers check first. Of equal
    // lastUse values the first in map order wins.
    auto found = m_entries.begin();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->second.lastUse < found->second.lastUse)
            found = it;
    return found;
}

void CImageCache::evictOldest()
{
    if (!m_entries.empty())
        erase(oldest());
}

void CImageCache::trimToLimit()
{
    // An entry larger than the limit on its own stays while it is the only one.
    while (m_used > m_limit && m_entries.size() >= 2)
        erase(oldest());
}

void CImageCache::Add(const CString &key, IBitmap *picture, const ColourCorrection &correction,
                      const ChromaKeyParameters &chromaKey, LONG rotation)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        // Room is made before the insertion, so the new entry cannot be the one evicted. With a
        // maximum of 0 the cache still holds one entry.
        if (m_entries.size() >= m_maxEntries)
            evictOldest();
        it = m_entries.emplace(key, Entry()).first;
    } else {
        // The copies belong to the former picture and settings and must not outlive them.
        dropProcessed(it->second);
    }
    Entry &entry = it->second;
    entry.correction = correction;
    entry.chromaKey = chromaKey;
    entry.rotation = rotation;
    // Marked as used ahead of trimToLimit, which chooses by lastUse.
    touch(entry);
    entry.image = picture;
    // The former picture's estimate comes off first, so replacing a picture does not count it
    // twice.
    m_used -= entry.imageBytes;
    entry.imageBytes = EstimateBitmapBytes(picture);
    m_used += entry.imageBytes;
    trimToLimit();
}

bool CImageCache::loadCorrected(Entry &entry)
{
    const ChromaKeyParameters &key = entry.chromaKey;
    // With nothing to apply, all three pointers share the original. No bytes are added, as the
    // picture is already counted in imageBytes.
    if (isZero(entry.correction) && !key.IsOn && entry.rotation == 0) {
        entry.corrected = entry.image;
        entry.keyed = entry.image;
        entry.keyedMade = true;
        return true;
    }
    // On failure corrected stays null, so the next GetBitmap tries again.
    ComPtr<IBitmap> corrected = turnedCopy(entry.image.get(), key, entry.rotation);
    if (!corrected)
        return false;
    if (!isZero(entry.correction))
        ApplyColourCorrection(corrected.get(), entry.correction);
    const UINT32 bytes = EstimateBitmapBytes(corrected.get());
    entry.processedBytes += bytes;
    m_used += bytes;
    entry.corrected = corrected;
    // Without an effective key keyedMade is set while keyed stays null; GetBitmap then answers
    // with the corrected copy.
    entry.keyedMade = !hasKey(key);
    return true;
}

bool CImageCache::loadKeyed(Entry &entry)
{
    // Starts again from the original, since the corrected copy already has changed colours. A
    // failure stores nothing and leaves keyedMade false, so a later call retries.
    ComPtr<IBitmap> keyed = turnedCopy(entry.image.get(), entry.chromaKey, entry.rotation);
    if (!keyed || !ApplyChromaKey(keyed.get(), entry.chromaKey, entry.rotation))
        return false;
    // Keyed before corrected: the key works on the colours as photographed.
    if (!isZero(entry.correction))
        ApplyColourCorrection(keyed.get(), entry.correction);
    const UINT32 bytes = EstimateBitmapBytes(keyed.get());
    entry.processedBytes += bytes;
    m_used += bytes;
    entry.keyed = keyed;
    entry.keyedMade = true;
    return true;
}

ComPtr<IBitmap> CImageCache::GetBitmap(const CString &key, bool withoutKey)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return nullptr;
    Entry &entry = it->second;
    if (!entry.corrected) {
        // Clears any leftover keyed copy and its bytes, so the rebuild starts counting from zero.
        dropProcessed(entry);
        if (!loadCorrected(entry))
            return nullptr;
    }
    // The keyed copy is made on demand; callers that ask without the key do not pay for it.
    if (!withoutKey && !entry.keyedMade && !loadKeyed(entry))
        return nullptr;
    touch(entry);
    // The answer takes its own reference before trimming, which may erase entries. After
    // trimToLimit the entry reference must not be used.
    const ComPtr<IBitmap> answer = withoutKey || !entry.keyed ? entry.corrected : entry.keyed;
    trimToLimit();
    return answer;
}

ComPtr<IBitmap> CImageCache::GetImageObject(const CString &key) const
{
    // Gives the original without turn, correction or key, and does not renew lastUse.
    const auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second.image;
}

// The shared path of the three setters. An unknown key is ignored. The copies are dropped even
// when the new setting equals the old one, and no trimming is needed because m_used cannot grow
// here.
template <class Change> void CImageCache::change(const CString &key, Change apply)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    dropProcessed(it->second);
    apply(it->second);
    touch(it->second);
}

void CImageCache::SetColourCorrection(const CString &key, const ColourCorrection &correction)
{
    change(key, [&](Entry &e) { e.correction = correction; });
}

void CImageCache::SetChromaKey(const CString &key, const ChromaKeyParameters &chromaKey)
{
    change(key, [&](Entry &e) { e.chromaKey = chromaKey; });
}

void CImageCache::SetRotation(const CString &key, LONG rotation)
{
    change(key, [&](Entry &e) { e.rotation = rotation; });
}

void CImageCache::Unload(const CString &key)
{
    const auto it = m_entries.find(key);
    if (it != m_entries.end())
        erase(it);
}

void CImageCache::UnloadAll()
{
    m_entries.clear();
    // Every entry is gone, so the sum restarts at 0 without subtracting them one by one.
    m_used = 0;
}

void CImageCache::ReleaseAll()
{
    // Originals and settings stay, so GetBitmap can make the copies again.
    for (auto &[key, entry] : m_entries)
        dropProcessed(entry);
}
