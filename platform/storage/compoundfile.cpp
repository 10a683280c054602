/*
 * Turns the Stg functions into calls on cfb::Docfile, which works over a Medium made from either a
 * file name or an ILockBytes. Each create or open call checks its arguments and mode first, then
 * gets the medium, then builds the Docfile, and ends in HandRoot, which makes the root storage the
 * caller receives. An HRESULT carries the first failure through these steps, and the later ones
 * are skipped.
 */
#include "platform/storage/compoundfile.h"

#include "platform/storage/src/docfile.h"
#include "platform/storage/src/docstorage.h"

#include <QFile>

namespace {

HRESULT CheckRootMode(DWORD grfMode, bool creating)
{
    // The low two bits hold the access mode, where 3 is no valid value. The share mode is a number
    // in bits 4 to 6, not a set of flags, hence the comparison: 0x40 (deny none) passes, 0x50 is
    // refused.
    if ((grfMode & 3) == 3 || (grfMode & 0x70) > STGM_SHARE_DENY_NONE || (grfMode & STGM_CONVERT))
        return STG_E_INVALIDFLAG;
    // STGM_READ is 0, so a creating call that names no access mode is refused here too.
    if (creating && (grfMode & 3) == STGM_READ)
        return STG_E_INVALIDFLAG;
    return S_OK;
}

HRESULT HandRoot(std::shared_ptr<cfb::Docfile> file, DWORD grfMode, IStorage **out)
{
    auto *root = new cfb::DocStorage(file, 0, grfMode);
    // This reference becomes the caller's on success; when attach fails it is given back, and
    // `out` is left as the caller set it.
    root->AddRef();
    const HRESULT hr = file->attach(root);
    if (FAILED(hr)) {
        root->Release();
        return hr;
    }
    *out = root;
    return S_OK;
}

HRESULT CreateFile(const WCHAR *name, DWORD grfMode, uint16_t majorVersion, IStorage **out)
{
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!name)
        return STG_E_INVALIDNAME;
    // Checked before the medium is opened, so a refused mode neither creates a file nor empties an
    // existing one.
    HRESULT hr = CheckRootMode(grfMode, true);
    if (FAILED(hr))
        return hr;
    std::unique_ptr<Medium> medium;
    hr = OpenFileMedium(QString::fromUtf16(name), grfMode, true, grfMode & STGM_CREATE, medium);
    std::shared_ptr<cfb::Docfile> file;
    if (SUCCEEDED(hr))
        hr = cfb::Docfile::create(std::move(medium), majorVersion, grfMode, file);
    return FAILED(hr) ? hr : HandRoot(std::move(file), grfMode, out);
}

HRESULT OpenOn(std::unique_ptr<Medium> medium, DWORD grfMode, IStorage **out)
{
    std::shared_ptr<cfb::Docfile> file;
    const HRESULT hr = cfb::Docfile::open(std::move(medium), grfMode, file);
    return FAILED(hr) ? hr : HandRoot(std::move(file), grfMode, out);
}

} // namespace

HRESULT StgCreateDocfile(const WCHAR *pwcsName, DWORD grfMode, DWORD, IStorage **ppstgOpen)
{
    return CreateFile(pwcsName, grfMode, 4, ppstgOpen);
}

HRESULT StgCreateStorageEx(const WCHAR *pwcsName, DWORD grfMode, DWORD stgfmt, DWORD, STGOPTIONS *pStgOptions, void *,
                           REFIID riid, void **ppObjectOpen)
{
    if (!ppObjectOpen)
        return STG_E_INVALIDPOINTER;
    *ppObjectOpen = nullptr;
    if (riid != IStorage::iid())
        return E_NOINTERFACE;
    if (stgfmt != STGFMT_DOCFILE && stgfmt != STGFMT_STORAGE)
        return STG_E_INVALIDPARAMETER;
    const ULONG sectorSize = pStgOptions ? pStgOptions->ulSectorSize : 512;
    if (sectorSize != 512 && sectorSize != 4096)
        return STG_E_INVALIDPARAMETER;
    IStorage *storage = nullptr;
    // The sector size picks the major version: 4096 gives 4, and 512, also used without options,
    // gives 3. `storage` stays null when CreateFile fails, so the caller then gets a null object.
    const HRESULT hr = CreateFile(pwcsName, grfMode, sectorSize == 4096 ? 4 : 3, &storage);
    *ppObjectOpen = storage;
    return hr;
}

HRESULT StgOpenStorage(const WCHAR *pwcsName, IStorage *, DWORD grfMode, SNB, DWORD, IStorage **ppstgOpen)
{
    if (!ppstgOpen)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!pwcsName)
        return STG_E_INVALIDNAME;
    HRESULT hr = CheckRootMode(grfMode, false);
    std::unique_ptr<Medium> medium;
    // After a bad mode the file is not opened, and the mode's error is what the caller gets.
    if (SUCCEEDED(hr))
        hr = OpenFileMedium(QString::fromUtf16(pwcsName), grfMode, false, false, medium);
    return FAILED(hr) ? hr : OpenOn(std::move(medium), grfMode, ppstgOpen);
}

HRESULT StgCreateDocfileOnILockBytes(ILockBytes *plkbyt, DWORD grfMode, DWORD, IStorage **ppstgOpen)
{
    if (!ppstgOpen || !plkbyt)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    HRESULT hr = CheckRootMode(grfMode, true);
    std::shared_ptr<cfb::Docfile> file;
    if (SUCCEEDED(hr))
        hr = cfb::Docfile::create(MakeLockBytesMedium(plkbyt), 3, grfMode, file);
    return FAILED(hr) ? hr : HandRoot(std::move(file), grfMode, ppstgOpen);
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes *plkbyt, IStorage *, DWORD grfMode, SNB, DWORD, IStorage **ppstgOpen)
{
    if (!ppstgOpen || !plkbyt)
        return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    const HRESULT hr = CheckRootMode(grfMode, false);
    return FAILED(hr) ? hr : OpenOn(MakeLockBytesMedium(plkbyt), grfMode, ppstgOpen);
}

HRESULT StgIsStorageFile(const WCHAR *pwcsName)
{
    if (!pwcsName)
        return STG_E_INVALIDNAME;
    QFile file(QString::fromUtf16(pwcsName));
    // Tested apart from open() so that a missing file and an unreadable one give different codes.
    if (!file.exists())
        return STG_E_FILENOTFOUND;
    if (!file.open(QIODevice::ReadOnly))
        return STG_E_ACCESSDENIED;
    static const QByteArray signature("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // A file shorter than eight bytes yields a shorter array, which compares unequal and gives
    // S_FALSE. Nothing past the signature is looked at, so S_OK does not promise that
    // StgOpenStorage will succeed.
    return file.read(8) == signature ? S_OK : S_FALSE;
}
