/*
 * Shares the final-image state of a document among its pages and keeps recently made final image
 * holders for reuse. The registry holds weak pointers, so the state lives as long as a page or a
 * mode scope owns it, and its end removes its cache and registry entries. A mode scope swaps the
 * document's modes in and back out; lookups and stores in the cache do nothing unless the image's
 * owner type is in final mode. Registry and cache share one lock, while modes, identities and the
 * scope count are used without it.
 */
#include "render/pages/finalimages.h"
#include "document/document.h"
#include "platform/com/comerror.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <shared_mutex>

namespace {

// The largest number of final image holders the cache keeps.
constexpr size_t kFinalCacheEntries = 8;

// The cache is shared by the documents of the process, so the document's address is part of the
// key. Entries have to go when the final images end, since a later document may get the same
// address.
struct FinalPictureKey {
    CString background;
    CString imageKey;
    CString view;
    CTheDocument *document;

    friend bool operator==(const FinalPictureKey &a, const FinalPictureKey &b)
    {
        return a.document == b.document && a.background == b.background && a.imageKey == b.imageKey && a.view == b.view;
    }
};

struct FinalEntry {
    FinalPictureKey key;
    ComPtr<IImage> holder;
};

// Guards the registry and the cache.
std::shared_mutex &finalLock()
{
    static std::shared_mutex lock;
    return lock;
}

std::map<CTheDocument *, std::weak_ptr<CPage::FinalImages>> &registry()
{
    static std::map<CTheDocument *, std::weak_ptr<CPage::FinalImages>> documents;
    return documents;
}

// Most recently used first.
std::list<FinalEntry> &finalCache()
{
    static std::list<FinalEntry> entries;
    return entries;
}

// The caller holds finalLock, and keeps it for as long as it uses the iterator.
std::list<FinalEntry>::iterator findEntry(const FinalPictureKey &key)
{
    auto &cache = finalCache();
    return std::find_if(cache.begin(), cache.end(), [&](const FinalEntry &entry) { return entry.key == key; });
}

} // namespace

std::shared_ptr<CPage::FinalImages> CPage::GetFinalImages(CTheDocument *document)
{
    {
        std::shared_lock<std::shared_mutex> read(finalLock());
        const auto found = registry().find(document);
        if (found != registry().end())
            if (auto live = found->second.lock())
                return live;
    }
    // Another thread may have made the object between the two locks, so the entry is looked at
    // again. A document seen for the first time gets an empty weak pointer here, whose lock()
    // gives null.
    std::unique_lock<std::shared_mutex> write(finalLock());
    std::weak_ptr<FinalImages> &entry = registry()[document];
    if (auto live = entry.lock())
        return live;
    auto made = std::make_shared<FinalImages>(document);
    entry = made;
    return made;
}

CPage::FinalImages::FinalImages(CTheDocument *document) : m_document(document) {}

CPage::FinalImages::~FinalImages()
{
    // Takes the same non-recursive lock itself, so it has to run before the lock below is taken.
    ClearFinalCache();
    std::unique_lock<std::shared_mutex> write(finalLock());
    // A new final images of the document may already stand in the registry in place of this one.
    const auto found = registry().find(m_document);
    if (found != registry().end() && found->second.expired())
        registry().erase(found);
}

INT32 CPage::FinalImages::GetMode(INT32 ownerType) const
{
    // With modes {0: 2, 5: 1}, type 5 gives 1 and type 7 falls back to 2. An own entry of 0 also
    // wins over the default.
    auto found = m_modes.find(ownerType);
    if (found == m_modes.end())
        found = m_modes.find(0);
    return found == m_modes.end() ? 0 : found->second;
}

INT32 CPage::FinalImages::ownerType(const CString &imageKey) const
{
    return m_document ? m_document->GetImageMatchedObject(imageKey).type : 0;
}

bool CPage::FinalImages::FindPicture(const ImageView &image, const CString &background, ComPtr<IImage> &holder)
{
    holder = nullptr;
    if (GetMode(ownerType(image.first)) != kFinalMode)
        return false;
    // Making the entry the most recently used changes the cache: the write lock.
    std::unique_lock<std::shared_mutex> write(finalLock());
    auto &cache = finalCache();
    const auto found = findEntry({background, image.first, image.second, m_document});
    if (found == cache.end())
        return false;
    // Splicing relinks the node without copying it, so the iterator stays valid for the read
    // below.
    cache.splice(cache.begin(), cache, found);
    holder = found->holder;
    return true;
}

void CPage::FinalImages::StorePicture(const ImageView &image, const CString &background, IImage *holder)
{
    if (GetMode(ownerType(image.first)) != kFinalMode)
        return;
    std::unique_lock<std::shared_mutex> write(finalLock());
    auto &cache = finalCache();
    const FinalPictureKey key{background, image.first, image.second, m_document};
    // Removing the old entry first keeps a key in the list once, and a replacement then pushes
    // nothing out: eight entries stay eight, while a new ninth key drops the last one.
    const auto found = findEntry(key);
    if (found != cache.end())
        cache.erase(found);
    cache.push_front({key, ComPtr<IImage>(holder)});
    if (cache.size() > kFinalCacheEntries)
        cache.pop_back();
}

void CPage::FinalImages::ShareIdentity(const ImageView &image, IImage *holder)
{
    if (!holder)
        RaiseComError(E_POINTER);
    std::array<BYTE, kImageIdentityBytes> identity;
    ComCheck(holder->GetIdentity(identity.data()));
    // emplace keeps an identity that is already there, so the first holder's stays and later
    // holders are given it. The background is not part of the key: holders of one view on
    // different backgrounds share an identity.
    const auto inserted = m_identities.emplace(image, identity);
    if (inserted.second)
        return;
    ComPtr<IImageIdentity> target;
    ComCheck(ComPtr<IImage>(holder).query(target));
    ComCheck(target->SetIdentity(inserted.first->second.data()));
}

void CPage::FinalImages::ClearFinalCache()
{
    std::unique_lock<std::shared_mutex> write(finalLock());
    finalCache().remove_if([this](const FinalEntry &entry) { return entry.key.document == m_document; });
}

// ---- FinalImageModeScope ----

class CPage::FinalImageModeScope::Scope {
public:
    // m_saved is copied through m_finalImages, which therefore has to stay declared before it.
    Scope(CTheDocument *document, std::map<INT32, INT32> modes)
        : m_finalImages(CPage::GetFinalImages(document)), m_saved(m_finalImages->m_modes)
    {
        m_active = std::any_of(modes.begin(), modes.end(), [](const auto &entry) { return entry.second > 0; });
        m_finalImages->m_modes = std::move(modes);
        if (m_active)
            ++m_finalImages->m_activeScopes;
    }
    ~Scope()
    {
        // A scope without a mode above 0 is not counted. A mode 1 scope inside a mode 2 scope
        // takes the count from 1 to 2 and back to 1, so the cache lasts until the outer one ends.
        if (m_active && --m_finalImages->m_activeScopes <= 0) {
            m_finalImages->m_activeScopes = 0;
            m_finalImages->ClearFinalCache();
        }
        // Puts back the whole map found at the start, so nested scopes have to end in reverse
        // order.
        m_finalImages->m_modes = std::move(m_saved);
    }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    bool m_active = false;
    std::shared_ptr<FinalImages> m_finalImages;
    std::map<INT32, INT32> m_saved;
};

// The new map replaces the old one whole: modes set for single owner types are out of force until
// the scope ends.
CPage::FinalImageModeScope::FinalImageModeScope(CTheDocument *document, INT32 mode)
    : m_scope(std::make_shared<Scope>(document, std::map<INT32, INT32>{{0, mode}}))
{
}
