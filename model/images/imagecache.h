#pragma once
// CImageCache: the pictures of a job's images (or backgrounds) as a store loaded them, with the
// processed forms the windows draw: turned by the image's free rotation, chroma-keyed, then colour-
// corrected. Processing is lazy (at the first GetBitmap after a change); entries are bounded by a
// count and by a byte estimate, dropping the least recently used. Main thread only, no locks.
// "Recently" counts uses rather than clock ticks, so two uses in one millisecond stay ordered.
#include "imaging/include/hvz/bitmap.h"
#include "model/images/chromakey.h"
#include "model/images/colourcorrection.h"
#include "model/objectid.h"
#include "platform/text/cstring.h"
#include "platform/com/unknown.h"

#include <cstdint>
#include <map>

// The memory estimate of a picture: width x height x 3, plus min(that, 512 KiB) with an extra plane,
// then a third more with a mask; 0 for null. Unsigned 32-bit arithmetic.
UINT32 EstimateBitmapBytes(IBitmap *picture);

// The key colour of a profile key's profile (IChromaKeyer::GetKeyColour); white when no keyer can be
// had or it gives none.
COLORREF ProfileKeyColour(const ChromaKeyParameters &key);

// The cache's processing steps, also for a picture processed outside it (a store's full picture).
// Turns the picture by `rotation` tenths of a degree: through IBitmapRotator when offered, its
// uncovered corners white or, for a profile key that is on, the keyer's colour of the profile;
// else with IBitmap::Rotate. False when the turn fails.
bool RotatePicture(IBitmap *picture, const ChromaKeyParameters &key, LONG rotation);
// Keys the picture turned by `rotation` tenths of a degree. A hue key (key colour 1 or 2: hue centre
// first angle + 120 or + 240; each angle taken modulo 360 over 360; key colour 0 keys nothing) through
// IBitmap::SetMaskHue. A profile key through IBitmapChromaKey when the picture offers it (else the
// picture stays unkeyed), then, when the profile was ours and there are areas, through
// IBitmapChromaKeySamples with the two area texts and the turn rotation / 3600 - 1 (0 for no
// rotation). False when a keying call fails; asking for an interface failing other than with
// E_NOINTERFACE raises _com_error.
bool ApplyChromaKey(IBitmap *picture, const ChromaKeyParameters &key, LONG rotation);
// The colour table of the steps, then the saturation factor when that step is not 0 and the picture
// offers IBitmapAdjust. A failing call raises _com_error.
void ApplyColourCorrection(IBitmap *picture, const ColourCorrection &correction);

class CImageCache {
public:
    static constexpr UINT32 kDefaultLimit = 0x2000000; // 32 MiB by the estimate

    // The job stores keep 32 entries for images, 16 for each background cache.
    explicit CImageCache(UINT32 maxEntries);

    // Creates or replaces the entry: its picture, correction, chroma key and rotation (tenths of a
    // degree); an existing entry loses its processed pictures. A new entry in a full cache first
    // drops the least recently used one. Then trims to the byte limit.
    void Add(const CString &key, IBitmap *picture, const ColourCorrection &correction,
             const ChromaKeyParameters &chromaKey, LONG rotation);
    bool Contains(const CString &key) const { return m_entries.count(key) != 0; }
    // The processed picture: without the key (withoutKey), else the keyed one when there is one,
    // else the corrected one; processed first when needed (the keyed one only when asked for), then
    // the cache is trimmed. Null, without trimming, for an absent key or a processing step that failed
    // (the picture asked for then stays unprocessed and the next call tries again). A failing colour
    // table or saturation call, or an interface request failing other than with E_NOINTERFACE, raises
    // _com_error.
    ComPtr<IBitmap> GetBitmap(const CString &key, bool withoutKey);
    // The picture as added; no processing, no trimming, no use counted. Null for an absent key.
    ComPtr<IBitmap> GetImageObject(const CString &key) const;
    // For an entry that exists: drop its processed pictures and take the new setting; else nothing.
    void SetColourCorrection(const CString &key, const ColourCorrection &correction);
    void SetChromaKey(const CString &key, const ChromaKeyParameters &chromaKey);
    void SetRotation(const CString &key, LONG rotation);
    // Erases the entry (or every entry); pictures handed out keep their own references.
    void Unload(const CString &key);
    void UnloadAll();
    // Drops every entry's processed pictures; the entries and their pictures stay.
    void ReleaseAll();

    UINT32 GetUsed() const { return m_used; }
    UINT32 GetLimit() const { return m_limit; }
    int GetCount() const { return int(m_entries.size()); }

private:
    struct Entry {
        ComPtr<IBitmap> image;
        ComPtr<IBitmap> corrected; // set exactly when the entry is processed
        ComPtr<IBitmap> keyed;     // made only when asked for: the cells of the key tool never are
        bool keyedMade = false;    // keyed is made, or there is no key to make it with
        ColourCorrection correction;
        ChromaKeyParameters chromaKey;
        LONG rotation = 0;
        uint64_t lastUse = 0;
        UINT32 imageBytes = 0;
        UINT32 processedBytes = 0;
    };
    using Entries = std::map<CString, Entry, IdLess>;

    void touch(Entry &entry) { entry.lastUse = ++m_uses; }
    void dropProcessed(Entry &entry);
    void erase(Entries::iterator it);
    Entries::iterator oldest();
    void evictOldest();
    void trimToLimit();
    // Makes the corrected picture, or the keyed one; false when a step failed.
    bool loadCorrected(Entry &entry);
    bool loadKeyed(Entry &entry);
    template <class Change> void change(const CString &key, Change apply);

    UINT32 m_limit = kDefaultLimit;
    UINT32 m_used = 0;
    UINT32 m_maxEntries;
    uint64_t m_uses = 0;
    Entries m_entries;
};
