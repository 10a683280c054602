#pragma once
// The final-image state of a job document, shared by all its pages: per owner type of an image a
// final-image mode (0 none running, 1 drafts, 2 full-resolution final pictures; key 0 the default for
// every owner type without its own), which a FinalImageModeScope installs for its lifetime; the
// identity every final image holder of one (image key, view) carries; and a process-wide cache of
// the last 8 final image holders. One process-wide read-write lock guards the registry of final
// images and the cache; everything else runs on the main thread.
#include "render/pages/page.h"

#include <QObject>

#include <map>

class CPage::FinalImages : public QObject {
public:
    explicit FinalImages(CTheDocument *document);
    // Drops the document's cache entries and its registry entry.
    ~FinalImages() override;

    // The mode of the owner type, else the default under key 0, else 0.
    INT32 GetMode(INT32 ownerType) const;
    bool IsDraftMode(INT32 ownerType) const { return GetMode(ownerType) == kDraftMode; }
    // In mode 2 only: the cached holder (null when the image has no picture) and true; false when
    // the cache has no entry. A found entry becomes the most recently used.
    bool FindPicture(const ImageView &image, const CString &background, ComPtr<IImage> &holder);
    // In mode 2 only: keeps the holder (null records that the image has no picture), evicting the
    // least recently used entry beyond the eighth.
    void StorePicture(const ImageView &image, const CString &background, IImage *holder);
    // Gives the holder the identity of the first final holder of the image and view, or makes its
    // identity that one. A null holder raises E_POINTER.
    void ShareIdentity(const ImageView &image, IImage *holder);
    // Removes this document's entries from the cache.
    void ClearFinalCache();

    // Modes: 1 drafts, 2 final pictures.
    static constexpr INT32 kDraftMode = 1;
    static constexpr INT32 kFinalMode = 2;

private:
    friend class CPage;
    friend class FinalImageModeScope;

    INT32 ownerType(const CString &imageKey) const;

    CTheDocument *m_document;
    INT32 m_activeScopes = 0;
    std::map<INT32, INT32> m_modes;
    std::map<ImageView, std::array<BYTE, kImageIdentityBytes>, ImageViewLess> m_identities;
};

// Installs a final-image mode for a document while any copy of it lives; copies share one scope.
// Scopes nest: each puts back the modes it found, and the cache is cleared when the outermost scope
// that switched a mode on ends.
class CPage::FinalImageModeScope {
public:
    FinalImageModeScope(CTheDocument *document, INT32 mode);

private:
    class Scope;
    std::shared_ptr<Scope> m_scope;
};
