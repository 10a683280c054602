// CDesignTemplate: the version table and the image store of the template file.
#include "templates/designimages.h"

#include "foundation/errors/myexception.h"
#include "platform/com/comerror.h"
#include "platform/com/variant.h"
#include "templates/designtemplate.h"
#include "templates/imagingobject.h"

namespace {

constexpr const char *kDesignImagesSource = "jzb/ostrel/designimages";

[[noreturn]] void raiseImagesFailure(HRESULT hr, const char *name, int line)
{
    throw CMyException(hr, name, kDesignImagesSource, line);
}

// The duplicate of a loaded image; empty when the duplicate is not a document.
ComPtr<IImageItems> duplicate(const ComPtr<IImageItems> &image)
{
    // Raised here because the query below would go through a null pointer. Callers rely on this
    // when an image was never loaded.
    if (!image)
        _com_issue_error(E_POINTER);
    ComPtr<IImage> source;
    ComCheck(image.query(source));
    ComPtr<IImage> copy;
    ComCheck(source->Clone(copy.put()));
    ComPtr<IImageItems> items;
    // E_NOINTERFACE is an accepted answer and leaves the result empty; other failures are raised.
    const HRESULT hr = copy.query(items);
    if (FAILED(hr) && hr != E_NOINTERFACE)
        RaiseComError(hr);
    return items;
}

ComPtr<IImage> asImage(const ComPtr<IImageItems> &items)
{
    ComPtr<IImage> image;
    ComCheck(items.query(image));
    return image;
}

// Rows are versions 0 to 2; columns are the variants plain, horizontal and vertical. Version 1,
// variant 2 is "Preview-Vertical". These are the names looked up in the file, so changing one
// makes images in existing files unfindable.
const char16_t *const kNames[3][3] = {
    {u"Default", u"Horizontal", u"Vertical"},
    {u"Preview", u"Preview-Horizontal", u"Preview-Vertical"},
    {u"Customer", u"Customer-Horizontal", u"Customer-Vertical"},
};

CString versionName(int version, int variant)
{
    // An empty name is how a version outside the table is reported, and callers test for it before
    // they touch the store.
    return version >= 0 && version < 3 ? CString(kNames[version][variant]) : CString();
}

} // namespace

ComPtr<IPrintScript> OpenImageStore(IStorage *storage, bool create)
{
    STATSTG stat;
    if (FAILED(storage->Stat(&stat, STATFLAG_NONAME)))
        raiseImagesFailure(E_FAIL, "E_FAIL", __LINE__);
    // The low two bits of grfMode are the access mode, where STGM_READ is 0, so a nonzero value
    // means the parent can be written. The substorage follows that mode because it cannot get more
    // access than its parent grants. Structured storage also demands exclusive sharing for nested
    // elements.
    const DWORD mode = ((stat.grfMode & 0x3) ? STGM_READWRITE : STGM_READ) | STGM_SHARE_EXCLUSIVE;
    ComPtr<IStorage> images;
    HRESULT hr = storage->OpenStorage(u"@Images", nullptr, mode, nullptr, 0, images.put());
    // Only a missing element leads to creation. With another error, STGM_CREATE could replace an
    // "@Images" that exists but could not be opened.
    if (hr == STG_E_FILENOTFOUND && create)
        hr =
            storage->CreateStorage(u"@Images", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, images.put());
    if (FAILED(hr))
        raiseImagesFailure(hr, "hr", __LINE__);
    ComPtr<IPrintScript> store;
    hr = CreateImagingObject(CLSID_PrintScript, store);
    if (FAILED(hr))
        raiseImagesFailure(hr, "hr", __LINE__);
    ComCheck(store->Attach(images.get()));
    return store;
}

bool StoreHoldsImage(IPrintScript *store, const CString &name)
{
    // Absence is a success code other than S_OK, so the check raises real errors only and the
    // comparison tells held from not held.
    const HRESULT hr = store->Exists(Variant(name));
    ComCheck(hr);
    return hr == S_OK;
}

ComPtr<IImage> LoadStoredImage(IPrintScript *store, const CString &name, bool plainLoad)
{
    // A failing Exists call also ends here, as E_INVALIDARG and not as its own error.
    if (name.IsEmpty() || store->Exists(Variant(name)) != S_OK)
        raiseImagesFailure(E_INVALIDARG, "E_INVALIDARG", __LINE__);
    ComPtr<IImage> image;
    ComPtr<IPrintScript2> shared;
    // The shared load needs the newer interface; a store without it falls back to the plain load.
    if (!plainLoad && SUCCEEDED(ComPtr<IPrintScript>(store).query(shared)) && shared)
        ComCheck(shared->Load(name.GetString(), 1, 0, image.put()));
    else
        ComCheck(store->Load(name.GetString(), image.put()));
    return image;
}

void StoreImage(IPrintScript *store, const CString &name, IImage *image)
{
    if (name.IsEmpty())
        raiseImagesFailure(E_INVALIDARG, "E_INVALIDARG", __LINE__);
    // An existing image of that name is removed first, so that Add finds the name free.
    if (StoreHoldsImage(store, name))
        ComCheck(store->Remove(name.GetString()));
    ComCheck(store->Add(name.GetString(), image, 0));
}

void RemoveStoredImage(IPrintScript *store, const CString &name)
{
    if (!name.IsEmpty() && StoreHoldsImage(store, name))
        ComCheck(store->Remove(name.GetString()));
}

CString CDesignTemplate::GetImageName(int version) const
{
    return versionName(version, 0);
}

CString CDesignTemplate::GetHorizontalImageName(int version) const
{
    return versionName(version, 1);
}

CString CDesignTemplate::GetVerticalImageName(int version) const
{
    return versionName(version, 2);
}

bool CDesignTemplate::HasOrientationVersions(int version) const
{
    const auto found = m_versions.find(version);
    return found != m_versions.end() && found->second.orientation;
}

ComPtr<IImageItems> CDesignTemplate::GetVersionImage(int version, bool fresh)
{
    return versionImage(version, fresh, &CDesignTemplate::GetImageName, &VersionEntry::plain);
}

ComPtr<IImageItems> CDesignTemplate::GetHorizontalImage(int version, bool fresh)
{
    return versionImage(version, fresh, &CDesignTemplate::GetHorizontalImageName, &VersionEntry::horizontal);
}

ComPtr<IImageItems> CDesignTemplate::GetVerticalImage(int version, bool fresh)
{
    return versionImage(version, fresh, &CDesignTemplate::GetVerticalImageName, &VersionEntry::vertical);
}

// Serves the three getters above, which pass the name function and the cache slot of their
// variant. The name function is virtual and stays so through the member pointer, so a kind that
// overrides the names gets its own images here. An empty name means the kind lacks this version
// and gives null.
ComPtr<IImageItems> CDesignTemplate::versionImage(int version, bool fresh, NameOf nameOf, ImageOf image)
{
    const CString name = (this->*nameOf)(version);
    if (name.IsEmpty())
        return nullptr;
    // Here the caller gets a newly loaded image that is not put in the cache.
    if (HandsOutOwnImages(fresh))
        return LoadImage(name, true);
    ComPtr<IImageItems> &cached = m_versions[version].*image;
    // Loaded at the first request and kept in the table. A writable template passes plainLoad as
    // true and so gets an object of its own, because edits to a shared one would show up
    // elsewhere.
    if (!cached)
        cached = LoadImage(name, m_writable);
    return cached;
}

ComPtr<IImageItems> CDesignTemplate::LoadImage(const CString &name, bool plainLoad)
{
    // The hold is taken before m_storage is examined and lasts until the function returns, so the
    // storage stays in use for the whole load.
    StorageHold hold(*this);
    if (!m_storage)
        _com_issue_error(E_POINTER);
    {
        // A probe that turns a failure to open "@Images" into E_FAIL. The inner scope matters: the
        // probe is open exclusively and must be released before OpenImageStore opens the same
        // element again.
        ComPtr<IStorage> images;
        if (FAILED(m_storage->OpenStorage(u"@Images", nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                          images.put())))
            raiseImagesFailure(E_FAIL, "E_FAIL", __LINE__);
    }
    const ComPtr<IPrintScript> store = OpenImageStore(m_storage.get(), false);
    const ComPtr<IImage> image = LoadStoredImage(store.get(), name, plainLoad);
    ComPtr<IImageItems> items;
    const HRESULT hr = image.query(items);
    if (FAILED(hr) && hr != E_NOINTERFACE)
        RaiseComError(hr);
    return items;
}

// Splits a plain version into two variants: a copy of the plain image for its own orientation, and
// a blank page with width and height exchanged for the other. Does nothing for a version that is
// not in the table. The plain image must already be loaded, otherwise E_POINTER is raised.
void CDesignTemplate::MakeOrientationVersions(int version)
{
    const auto found = m_versions.find(version);
    if (found == m_versions.end())
        return;
    VersionEntry &entry = found->second;
    ComPtr<IImageItems> blank;
    HRESULT hr = CreateImagingObject(CLSID_ImageDocument, blank);
    ComPtr<IImage> blankImage;
    if (SUCCEEDED(hr))
        hr = blank.query(blankImage);
    if (FAILED(hr))
        raiseImagesFailure(hr, "hr", __LINE__);
    if (!entry.plain)
        _com_issue_error(E_POINTER);
    PageSize size;
    ComCheck(asImage(entry.plain)->GetSize(&size));
    std::swap(size.width, size.height);
    ComCheck(blankImage->SetSize(&size));
    // Duplicated before the entry is changed, so a failure up to this point leaves the version as
    // it was.
    ComPtr<IImageItems> copy = duplicate(entry.plain);
    // The size is already swapped here. A plain page of 300 by 200 has become 200 by 300, so the
    // test holds and the copy goes to horizontal. A square page fails the test and its copy goes
    // to vertical.
    if (size.width < size.height) {
        // A landscape plain image: its copy serves landscape sources.
        entry.horizontal = copy;
        entry.vertical = blank;
    } else {
        entry.horizontal = blank;
        entry.vertical = copy;
    }
    entry.plain.reset();
    entry.orientation = true;
    SetModified();
}

void CDesignTemplate::KeepHorizontalVersion(int version)
{
    keepVersion(version, &VersionEntry::horizontal);
}

void CDesignTemplate::KeepVerticalVersion(int version)
{
    keepVersion(version, &VersionEntry::vertical);
}

// Turns an oriented version back into a plain one. The kept variant must be loaded: duplicate
// raises E_POINTER for an empty one, and it runs before the variants are dropped.
void CDesignTemplate::keepVersion(int version, ImageOf kept)
{
    VersionEntry &entry = m_versions[version];
    entry.plain = duplicate(entry.*kept);
    entry.horizontal.reset();
    entry.vertical.reset();
    entry.orientation = false;
    SetModified();
}

// Copies version 0 to the target version. Only images held in memory are duplicated, so the ones
// the copy needs must be loaded beforehand.
void CDesignTemplate::makeVersionCopy(int target)
{
    const VersionEntry &source = m_versions[0];
    VersionEntry &entry = m_versions[target];
    for (ImageOf image : {&VersionEntry::plain, &VersionEntry::horizontal, &VersionEntry::vertical}) {
        if (source.*image)
            entry.*image = duplicate(source.*image);
    }
    entry.orientation = source.orientation;
    SetModified();
}

// Erasing the entry is enough: the next write finds the version absent and removes its three names
// from the store.
void CDesignTemplate::discardVersion(int version)
{
    m_versions.erase(version);
    SetModified();
}

void CDesignTemplate::ReadVersions(IStorage *storage)
{
    const ComPtr<IPrintScript> store = OpenImageStore(storage, false);
    // Entries of a document read before (an object reused after Close) must not pass their images
    // off as this file's.
    m_versions.clear();
    for (int version = 0; version < 3; ++version) {
        const CString plain = GetImageName(version);
        if (plain.IsEmpty())
            continue;
        // Only the presence of names is recorded; the images are loaded on request. A plain image
        // takes precedence, and an oriented version counts only with both variants present.
        // Otherwise the version gets no entry.
        if (StoreHoldsImage(store.get(), plain)) {
            m_versions[version].orientation = false;
        } else if (StoreHoldsImage(store.get(), GetHorizontalImageName(version)) &&
                   StoreHoldsImage(store.get(), GetVerticalImageName(version))) {
            m_versions[version].orientation = true;
        }
    }
}

void CDesignTemplate::SaveVersions(IStorage *storage)
{
    writeVersions(storage, nullptr);
}

void CDesignTemplate::CopyVersions(IStorage *target, IStorage *source)
{
    writeVersions(target, source);
}

// Makes the target's store match the version table. A null source means saving in place, where
// images not in memory are left as they are. With a source, they are carried over from it. Nothing
// is committed here.
void CDesignTemplate::writeVersions(IStorage *target, IStorage *source)
{
    const ComPtr<IPrintScript> store = OpenImageStore(target, true);
    const ComPtr<IPrintScript> sourceStore = source ? OpenImageStore(source, false) : nullptr;
    // A loaded image is written; an unloaded one stays in the file, or is copied from the old file.
    const auto write = [&](const CString &name, const ComPtr<IImageItems> &image) {
        if (image)
            StoreImage(store.get(), name, asImage(image).get());
        else if (sourceStore && StoreHoldsImage(sourceStore.get(), name))
            StoreImage(store.get(), name, LoadStoredImage(sourceStore.get(), name, true).get());
    };
    for (int version = 0; version < 3; ++version) {
        const CString plain = GetImageName(version);
        if (plain.IsEmpty())
            continue;
        const CString horizontal = GetHorizontalImageName(version);
        const CString vertical = GetVerticalImageName(version);
        const auto found = m_versions.find(version);
        // A version without an entry does not exist, so whatever the store still holds under its
        // names goes.
        if (found == m_versions.end()) {
            for (const CString &name : {plain, horizontal, vertical})
                RemoveStoredImage(store.get(), name);
        } else if (!found->second.orientation) {
            write(plain, found->second.plain);
            RemoveStoredImage(store.get(), horizontal);
            RemoveStoredImage(store.get(), vertical);
        } else {
            // Names of the other form are removed, since ReadVersions would prefer a leftover
            // plain image. After version 0 is split, "Horizontal" and "Vertical" are written and
            // "Default" is removed.
            write(horizontal, found->second.horizontal);
            write(vertical, found->second.vertical);
            RemoveStoredImage(store.get(), plain);
        }
    }
}
